#pragma once
// The hero and hoverboard page: a scrolling list of each catalogue with turning
// thumbnails, a large view of the entry shown, and a buy button that buys a locked entry
// with coins or makes an owned one the current choice.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace bw {
class Text;
class Image;
class Sprite;
class AudioClip;
}  // namespace bw

// Turns a hoverboard thumbnail about its own z axis while its entry is open.
class RotateZModels : public bw::Component {
  BW_COMPONENT(RotateZModels, bw::Component)
 public:
  float speedRotate = 100;
  bool startStatus = false;
  bw::Vec3 originAngle{0, 0, 0};
  void Fields(bw::FieldVisitor& v) override;
  void FixedUpdate() override;
  void StartRotate() { startStatus = true; }
  void StopRotate();
};

// A list entry: its open and closed looks, and the forwarding of its tap to the page.
class ChangeImageClick : public bw::Component {
  BW_COMPONENT(ChangeImageClick, bw::Component)
 public:
  std::string codeObject;
  std::shared_ptr<bw::Sprite> spriteFrontButton, spriteOriginButton;
  bw::Color colorFontButton{1, 1, 1, 1}, colorOriginButton{1, 1, 1, 1};
  void Fields(bw::FieldVisitor& v) override;
  static void RegisterMethods(bw::MethodBinder<ChangeImageClick>& m);
  void ButtonClick(std::string nameFunction);
  void OpenImageFront();
  void CloseImageFront();
  bool isOpen() const { return open_; }

 private:
  bool open_ = false;
};

// Turns its object about its own vertical axis in unscaled time: the hero page's stage.
class Turntable : public bw::Component {
  BW_COMPONENT(Turntable, bw::Component)
 public:
  float degreesPerSecond = 35;
  void Fields(bw::FieldVisitor& v) override;
  void Update() override;
};

class PageConstructHero : public bw::Component {
  BW_COMPONENT(PageConstructHero, bw::Component)
 public:
  bw::Handle<bw::Text> textKey, textCoin, textHighScore;
  bw::Handle<bw::GameObject> panelBuyHero, panelBuySkis;
  bw::Handle<bw::Text> textValueHero, textValueSkis, textNoteHero, textNoteSkis;
  bw::Handle<bw::GameObject> contentHero, contentSkis, itemTempHero, itemTempSkis;
  bw::Vec3 pointShowHero{0, 0, 0}, pointShowSkis{0, 0, 0}, pointShowThumHero{0, 0, 0}, pointShowThumSkis{0, 0, 0};
  bw::Vec3 scaleShowHero{1, 1, 1}, scaleShowSkis{1, 1, 1}, scaleShowThumHero{1, 1, 1}, scaleShowThumSkis{1, 1, 1};
  bw::Color colorError{1, 0, 0, 1};
  std::vector<float> valueScrollHero, valueScrollSkis;
  std::vector<std::shared_ptr<bw::AudioClip>> audioHero;
  bw::Handle<bw::Image> iconHeroSale, iconSkisSale;
  bw::Color colorOriginButBuyHero{1, 1, 1, 1}, colorOriginButBuySkis{1, 1, 1, 1};
  std::string valueOriginButBuyHero = "10000", valueOriginButBuySkis = "10000";
  bw::Handle<bw::GameObject> heroChooseShow;
  // Where the large view stands on the page (an element of the page, turning on a
  // Turntable); none: in the page container at the show points, as world positions.
  bw::Handle<bw::GameObject> stageShow;
  std::string codeHeroChoose = "001", codeSkisChoose = "001";
  int indexChooseHero = 0, indexChooseSkis = 0;
  bool mesLoadListHero = false, mesLoadListSkis = false;
  int runLoadListHero = 0, runLoadListSkis = 0;
  bool showErrorHero = false, showErrorSkis = false;
  bw::Handle<bw::Text> textCharactersA, textCharactersB, textHoverboardA, textHoverboardB, textPlay;

  void Fields(bw::FieldVisitor& v) override;
  static void RegisterMethods(bw::MethodBinder<PageConstructHero>& m);
  void FixedUpdate() override;
  void Update() override;

  void CallStart();
  void ChangeAllLanguage();
  void ButtonBuyHeroClick(bool playAudio);
  void ButtonBuySkisClick(bool playAudio);
  void ButtonHeroClick(std::string codeHero);
  void ButtonSkisClick(std::string codeSkis);
  void ButtonCoinHeroClick();
  void ButtonCoinSkisClick();
  void ButtonPlayClick();
  void ButtonGoHomeClick();
  void ButtonRankClick();
  void LoadListHero();
  void LoadListSkis();
  void LoadHeroChoose();
  void PlaceShow(bw::GameObject* show, bw::Vec3 point);
  void LoadSkisChoose();
  void ResetButtonListHero(const std::string& codeActive);
  void ResetButtonListSkis(const std::string& codeActive);
  void ShowMessageErrorHero(std::string textError);
  void ShowMessageErrorSkis(std::string textError);
  void ResetValueOriginHero();
  void ResetValueOriginSkis();
  void PlayAudioHero(const std::shared_ptr<bw::AudioClip>& audioPlay);

  // A catalogue price in whole coins; none when it is not a usable price (negative or
  // not finite), so such an entry cannot be bought.
  static std::optional<int> PriceOf(float cost);

 private:
  void AddEntryHero();
  void AddEntrySkis();
  void ScrollTo(const bw::Handle<bw::GameObject>& content, const std::vector<float>& values, int index);
};
