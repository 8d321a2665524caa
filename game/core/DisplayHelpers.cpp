/*
 * Changes colours, visibility and sizes of interface objects, either when called or on the
 * engine's own steps. The two button states go through one method that takes the state as a flag,
 * so both looks cover the same parts. The image check and the label sizing poll their sources, so
 * whoever changes a sprite or a text need not tell them. Handles that are not set are skipped,
 * which lets a partly wired object work with the parts it has.
 */
#include "game/core/DisplayHelpers.h"

#include "engine/base/Utf8.h"
#include "engine/graphics/Material.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/Modules.h"

BW_REGISTER_COMPONENT(ButtonStatus)
BW_REGISTER_COMPONENT(DeactiveMessageBox)
BW_REGISTER_COMPONENT(DisableMe)
BW_REGISTER_COMPONENT(AutoDisableMe)
BW_REGISTER_COMPONENT(ColorBGWinLose)
BW_REGISTER_COMPONENT(AutoScaleUILabel)

void ButtonStatus::Fields(bw::FieldVisitor& v) {
  v("myBackground", myBackground);
  v("myText", myText);
  v("myIcon", myIcon);
  v("enableColorBackground", enableColorBackground);
  v("disableColorBackground", disableColorBackground);
  v("enableColorText", enableColorText);
  v("disableColorText", disableColorText);
}

void ButtonStatus::RegisterMethods(bw::MethodBinder<ButtonStatus>& m) {
  m.Add("Enable", &ButtonStatus::Enable);
  m.Add("Disable", &ButtonStatus::Disable);
}

// The icon takes the text colours, not the background's. An object without a Button still changes
// its look; only the interactable switch is skipped.
void ButtonStatus::Apply(bool on) {
  if (auto* b = gameObject().GetComponent<bw::Button>()) b->SetInteractable(on);
  if (myBackground) myBackground->color = on ? enableColorBackground : disableColorBackground;
  if (myText) myText->color = on ? enableColorText : disableColorText;
  if (myIcon) myIcon->color = on ? enableColorText : disableColorText;
}

void ButtonStatus::Enable() { Apply(true); }
void ButtonStatus::Disable() { Apply(false); }

void DeactiveMessageBox::RegisterMethods(bw::MethodBinder<DeactiveMessageBox>& m) {
  m.Add("DeactiveBox", &DeactiveMessageBox::DeactiveBox);
  m.Add("PlayAudioShow", &DeactiveMessageBox::PlayAudioShow);
}

void DeactiveMessageBox::DeactiveBox() { gameObject().SetActive(false); }
void DeactiveMessageBox::PlayAudioShow() { Modules::PlayAudioClipFree(Modules::audioShowMessage, false); }

void DisableMe::RegisterMethods(bw::MethodBinder<DisableMe>& m) { m.Add("DisableObjects", &DisableMe::DisableObjects); }
void DisableMe::DisableObjects() { gameObject().SetActive(false); }

void AutoDisableMe::Fields(bw::FieldVisitor& v) { v("imageCheck", imageCheck); }
// Polls each physics step and hides the whole object, not just the image, once the image has a
// sprite.
void AutoDisableMe::FixedUpdate() {
  if (imageCheck && imageCheck->sprite) gameObject().SetActive(false);
}

void ColorBGWinLose::Fields(bw::FieldVisitor& v) {
  v("matBackground", matBackground);
  v("matGlow", matGlow);
  v("winBackground", winBackground);
  v("loseBackground", loseBackground);
  v("winGlow", winGlow);
  v("loseGlow", loseGlow);
}

// Writes into the shared materials themselves, so everything drawn with them changes colour
// together.
void ColorBGWinLose::SetColor(bool winStatus) {
  if (matBackground) matBackground->color = winStatus ? winBackground : loseBackground;
  if (matGlow) matGlow->color = winStatus ? winGlow : loseGlow;
}

void AutoScaleUILabel::Fields(bw::FieldVisitor& v) {
  v("widthStart", widthStart);
  v("widthPerUnit", widthPerUnit);
  v("background", background);
  v("myText", myText);
}

void AutoScaleUILabel::Start() {
  if (!myText) myText = bw::Handle<bw::Text>(gameObject().GetComponent<bw::Text>());
  auto* textRect = myText ? myText->rectTransform() : nullptr;
  // Measured once, before Update resizes anything, so the margin set in the layout is kept.
  // Without both rectangles it stays 0 and the text gets the background's full width.
  if (background && textRect) deltaWidth = background->rect().width - textRect->rect().width;
}

void AutoScaleUILabel::Update() {
  if (!background || !myText) return;
  // Counts code points, not bytes, so an accented letter encoded in two bytes adds one unit. With
  // the defaults, five characters give 100 + 5 * 7 = 135; a deltaWidth of 20 then makes the text
  // 115 wide.
  const float width = widthStart + static_cast<float>(bw::CountCodePoints(myText->text)) * widthPerUnit;
  const float height = background->rect().height;
  background->SetSizeWithCurrentAnchors(0, width);
  if (auto* textRect = myText->rectTransform()) {
    textRect->SetSizeWithCurrentAnchors(0, width - deltaWidth);
    textRect->SetSizeWithCurrentAnchors(1, height);
  }
}
