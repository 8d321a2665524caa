#pragma once
// The shop's entries: single-use items bought one at a time and upgrades of the
// power-ups' durations, each bound to one item code.
#include <cstdint>

#include "engine/base/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace bw {
class Text;
class Image;
}  // namespace bw

namespace ShopRules {
// Single-use codes: 2 hoverboard, 3 mystery box, 4 head start, 5 score booster.
inline constexpr int kHoverboard = 2, kMysteryBox = 3, kHeadStart = 4, kScoreBooster = 5;
// The count of a single-use item and its limit; null for codes without one.
int* ItemCount(int code);
int ItemLimit(int code);
void SaveItemCount(int code);
// Upgrade codes 0 jetpack, 1 sneakers, 2 magnet, 3 multiplier, 4 hoverbike, 5 hoverboard.
int* UpgradeLevel(int code);
void SaveUpgradeLevel(int code);
// 250 x 2^(level + 1), capped.
std::int64_t UpgradePrice(int level, std::int64_t maxCost);
}  // namespace ShopRules

class ButtonBuyItem : public bw::Component {
  BW_COMPONENT(ButtonBuyItem, bw::Component)
 public:
  int codeItem = 2;
  bw::Handle<bw::Text> textCost, textNote, textCoin;
  bw::Color colorNotCoin{1, 0, 0, 1};
  bw::Color originColorNote{1, 1, 1, 1};
  void Fields(bw::FieldVisitor& v) override;
  static void RegisterMethods(bw::MethodBinder<ButtonBuyItem>& m);
  void Start() override;
  void ButtonClick();
  void ReturnValueTotal();

 private:
  void ShowMessage(const std::string& text);
};

class BuyItemController : public bw::Component {
  BW_COMPONENT(BuyItemController, bw::Component)
 public:
  int codeItem = 2;
  bw::Handle<bw::Text> textTotal;
  void Fields(bw::FieldVisitor& v) override;
  static void RegisterMethods(bw::MethodBinder<BuyItemController>& m);
  void Start() override { LoadDataNow(); }
  void LoadDataNow();
};

class ButtonUpgradesItem : public bw::Component {
  BW_COMPONENT(ButtonUpgradesItem, bw::Component)
 public:
  int codeItem = 0;
  bw::Handle<bw::GameObject> progressBox;
  bw::Handle<bw::Text> textCost, textNote, textCoin;
  bw::Color colorError{1, 0, 0, 1};
  bw::Color originColorNote{1, 1, 1, 1};
  void Fields(bw::FieldVisitor& v) override;
  static void RegisterMethods(bw::MethodBinder<ButtonUpgradesItem>& m);
  void Start() override;
  void ButtonClick();
  void ReturnValueTotal();
  void ShowError(std::string errorData);
};

class UpgradesController : public bw::Component {
  BW_COMPONENT(UpgradesController, bw::Component)
 public:
  int codeItem = 0;
  bw::Handle<bw::Image> progressBox;
  bw::Handle<bw::Text> textCost, textNote;
  int maxCost = 256000;
  void Fields(bw::FieldVisitor& v) override;
  static void RegisterMethods(bw::MethodBinder<UpgradesController>& m);
  void Start() override;
  void LoadDataNow();
  // The price of the next level as the entry shows it.
  std::int64_t NextPrice() const;
};
