/*
 * Each component here works on its own and keeps its settings in public fields, which Fields
 * passes to the visitor under their own names. Where RegisterMethods is present, it binds methods
 * to names so that they can be called by string; SetColor is reached only through a direct call.
 * Renaming a field or method means keeping its string in step with whatever data uses it.
 */
#pragma once
// Small display components the pages share: a button's enabled look, objects that hide
// themselves, the win and lose colours of the race result, and a label whose background
// grows with its text.
#include <memory>

#include "engine/base/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace bw {
class Image;
class Text;
class Material;
class RectTransform;
}  // namespace bw

class ButtonStatus : public bw::Component {
  BW_COMPONENT(ButtonStatus, bw::Component)
 public:
  bw::Handle<bw::Image> myBackground;
  bw::Handle<bw::Text> myText;
  bw::Handle<bw::Image> myIcon;
  // Multiplying nothing, these replace the current colours outright, so a tint set elsewhere is
  // lost at the next Enable or Disable.
  bw::Color enableColorBackground{1, 1, 1, 1}, disableColorBackground{0.5f, 0.5f, 0.5f, 1};
  bw::Color enableColorText{1, 1, 1, 1}, disableColorText{0.7f, 0.7f, 0.7f, 1};

  void Fields(bw::FieldVisitor& v) override;
  static void RegisterMethods(bw::MethodBinder<ButtonStatus>& m);
  void Enable();
  void Disable();

 private:
  void Apply(bool on);
};

class DeactiveMessageBox : public bw::Component {
  BW_COMPONENT(DeactiveMessageBox, bw::Component)
 public:
  static void RegisterMethods(bw::MethodBinder<DeactiveMessageBox>& m);
  void DeactiveBox();
  void PlayAudioShow();
};

class DisableMe : public bw::Component {
  BW_COMPONENT(DisableMe, bw::Component)
 public:
  static void RegisterMethods(bw::MethodBinder<DisableMe>& m);
  void DisableObjects();
};

class AutoDisableMe : public bw::Component {
  BW_COMPONENT(AutoDisableMe, bw::Component)
 public:
  bw::Handle<bw::Image> imageCheck;
  void Fields(bw::FieldVisitor& v) override;
  void FixedUpdate() override;
};

class ColorBGWinLose : public bw::Component {
  BW_COMPONENT(ColorBGWinLose, bw::Component)
 public:
  // Shared ownership: the component keeps its materials alive, and a null one is skipped by
  // SetColor.
  std::shared_ptr<bw::Material> matBackground, matGlow;
  bw::Color winBackground{0, 0.6f, 0, 1}, loseBackground{0.6f, 0, 0, 1}, winGlow{0, 1, 0, 1}, loseGlow{1, 0, 0, 1};
  void Fields(bw::FieldVisitor& v) override;
  void SetColor(bool winStatus);
};

class AutoScaleUILabel : public bw::Component {
  BW_COMPONENT(AutoScaleUILabel, bw::Component)
 public:
  float widthStart = 100;
  float widthPerUnit = 7;
  bw::Handle<bw::RectTransform> background;
  // May be left unset; Start then takes the Text on the same object.
  bw::Handle<bw::Text> myText;
  // Background width minus text width, worked out in Start and not passed to the visitor.
  float deltaWidth = 0;
  void Fields(bw::FieldVisitor& v) override;
  void Start() override;
  void Update() override;
};
