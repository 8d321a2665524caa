/*
 * Builds the list of supported languages from one prepared entry and applies the player's choice.
 * Each entry's button is given its language index and a handle to this box, and a click sends
 * ChangeLanguage back to the box by name. The new index goes into Modules first, and then the
 * setting box, the pause box and the main game are told to redraw before the box closes.
 */
#include "game/pages/LanguageBox.h"

#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/core/Modules.h"
#include "game/core/RunLinks.h"
#include "game/core/UiHelpers.h"
#include "game/localisation/AllLanguages.h"
#include "game/localisation/LanguageFonts.h"

BW_REGISTER_COMPONENT(ButtonLanguage)
BW_REGISTER_COMPONENT(MessageListLanguage)

void ButtonLanguage::Fields(bw::FieldVisitor& v) {
  v("indexLang", indexLang);
  v("listLanguageBox", listLanguageBox);
}

void ButtonLanguage::ClickButton() {
  if (listLanguageBox) listLanguageBox->SendMessage("ChangeLanguage", indexLang);
}

void ButtonLanguage::RegisterMethods(bw::MethodBinder<ButtonLanguage>& m) {
  m.Add("ClickButton", &ButtonLanguage::ClickButton);
}

void MessageListLanguage::Fields(bw::FieldVisitor& v) {
  v("settingBox", settingBox);
  v("pauseBox", pauseBox);
  v("contentList", contentList);
  v("textTitle", textTitle);
}

void MessageListLanguage::RegisterMethods(bw::MethodBinder<MessageListLanguage>& m) {
  m.Add("StartShowMessage", &MessageListLanguage::StartShowMessage);
  m.Add("ChangeLanguage", &MessageListLanguage::ChangeLanguage);
  m.Add("CloseListLanguage", &MessageListLanguage::CloseListLanguage);
}

void MessageListLanguage::StartShowMessage() {
  SetLanguageText(textTitle.get(), AllLanguages::menuLanguage[Modules::indexLanguage]);
  if (!contentList) return;
  bw::GameObject* list = contentList.get();
  bw::GameObject* item = list->FindChild(kItemName);
  // Old copies are gathered first and destroyed afterwards, because destroying a child while
  // walking the list would change it underfoot. The template is kept by its name.
  std::vector<bw::GameObject*> stale;
  for (const auto& child : list->children())
    if (child->name() != kItemName && !child->isDestroying()) stale.push_back(child.get());
  for (auto* child : stale) world().DestroyImmediate(child);
  if (!item) return;

  for (int i = 0; i < kLanguageCount; ++i) {
    // A language beyond the end of listSupport counts as unsupported.
    const bool supported = static_cast<std::size_t>(i) < AllLanguages::listSupport.size() &&
                           AllLanguages::listSupport[static_cast<std::size_t>(i)];
    if (!supported) continue;
    bw::GameObject* entry = item;
    // The template itself serves as the entry of language 0. Later languages get a copy with the
    // index added to the name, such as "Item 2", which is how the next opening tells them from the
    // template.
    if (i > 0) {
      entry = world().Instantiate(*item, bw::Vec3(0), glm::quat(1, 0, 0, 0), nullptr);
      entry->SetParent(list, false);
      entry->SetName(std::string(kItemName) + " " + std::to_string(i));
    }
    if (auto* avatar = entry->FindChild("Avatar")) {
      if (auto* image = avatar->GetComponent<bw::Image>()) {
        auto flag = IconLang(i);
        image->sprite = flag;
        // A copy can carry the flag already set on the template, so a language without a flag
        // hides the image rather than showing the wrong one.
        image->SetEnabled(flag != nullptr);
      }
    }
    if (auto* name = entry->FindChild("Name")) {
      if (auto* text = name->GetComponent<bw::Text>()) {
        if (auto font = FontLangA(i)) text->font = std::move(font);
        text->SetPlainText(static_cast<std::size_t>(i) < AllLanguages::listLanguage.size()
                               ? AllLanguages::listLanguage[static_cast<std::size_t>(i)]
                               : std::string());
      }
    }
    if (auto* button = entry->GetComponent<ButtonLanguage>()) {
      button->indexLang = i;
      button->listLanguageBox = bw::Handle<bw::GameObject>(&gameObject());
    }
  }
}

void MessageListLanguage::ChangeLanguage(int indexLang) {
  if (indexLang < 0 || indexLang >= kLanguageCount) return;
  // Must be set before the messages below, since captions are looked up by this index when the
  // receivers redraw.
  Modules::indexLanguage = indexLang;
  Modules::SaveSettingValue();
  if (settingBox) settingBox->SendMessage("StartShowMessage");
  if (pauseBox) pauseBox->SendMessage("UpdateLanguages");
  if (Modules::containMainGame) Modules::containMainGame->SendMessage("ChangeAllLanguage");
  CloseListLanguage();
}

void MessageListLanguage::CloseListLanguage() {
  if (auto* animator = GetComponent<bw::Animator>()) animator->SetTrigger("TriClose");
  Modules::PlayAudioClipFree(Modules::audioButton, false);
}

void MessageListLanguage::Update() {
  // The back key is asked for only while the box is active, so a hidden box does not take it from
  // others.
  if (gameObject().activeInHierarchy() && RunLinks::TakeBackKey()) CloseListLanguage();
}
