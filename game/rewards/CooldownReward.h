#pragma once
// The two free-reward boxes of the menu: after a wait of `secondsCooldown` a rewarded
// video gives a free key (CooldownKey) or free hoverboards (CooldownSkis).
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace bw {
class Button;
class GameObject;
class Image;
class Text;
}  // namespace bw
class TextList;

class CooldownReward : public bw::Component {
  BW_COMPONENT(CooldownReward, bw::Component)
 public:
  int secondsCooldown = 15;
  bw::Handle<bw::Image> runProgress;
  bw::Handle<bw::Text> textNumMenu;
  bw::Handle<bw::GameObject> messageBox;
  bool allowClick = false;
  bw::Handle<bw::Text> textTitle, textInfo, textStatus;
  bw::Handle<bw::Button> buttonViewAds;  // greyed out while the wait runs

  void Fields(bw::FieldVisitor& v) override;
  void OnDisable() override;

  // Also "CallStart", the main page's name for opening a box.
  void ShowMessageBox();
  void UpdateTime();
  void ButtonViewAdsClick();
  void CallReward(bool obj);
  void ButtonCloseClick();
  static void RegisterMethods(bw::MethodBinder<CooldownReward>& m);

 protected:
  // What each box gives and shows.
  struct Kind {
    const char* stamp;       // "GetKey" / "GetSkis"
    const char* item;        // Modules::itemBonusViewAds
    const TextList* title;
    const TextList* info;
  };
  virtual Kind kind() const = 0;
  virtual int Stock() const = 0;

 private:
  void ShowStatus(bool ready);
};

class CooldownKey : public CooldownReward {
  BW_COMPONENT(CooldownKey, CooldownReward)
 protected:
  Kind kind() const override;
  int Stock() const override;
};

class CooldownSkis : public CooldownReward {
  BW_COMPONENT(CooldownSkis, CooldownReward)
 protected:
  Kind kind() const override;
  int Stock() const override;
};
