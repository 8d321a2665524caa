/*
 * Exercises the settings box and the language list that opens over it: what they display, what
 * they store, and how they pass a language change to the pages behind. The fixture builds both
 * boxes by hand with in-memory preferences, a fixed device and a recording application, so tests
 * can read back stored keys, opened addresses and quit requests. Controls are pressed by calling
 * their click methods; the change then goes through Modules to the store and back to the labels.
 * The back key is the exception: it travels through the queued input and the world's input system.
 * Counting components stand in for the main and pause pages.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/device/Application.h"
#include "engine/device/Device.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/prefs/PrefStore.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/core/Modules.h"
#include "game/core/SaveLoadData.h"
#include "game/localisation/AllLanguages.h"
#include "game/pages/LanguageBox.h"
#include "game/pages/MessageSetting.h"

namespace {

// Counts the refreshes the language box asks of the pages behind it.
class RefreshCounter : public bw::Component {
  BW_COMPONENT(RefreshCounter, bw::Component)
 public:
  // Separate counters for the two calls show which page was asked for which refresh, and that it
  // was asked once.
  int updates = 0;
  int changes = 0;
  void UpdateLanguages() { ++updates; }
  void ChangeAllLanguage() { ++changes; }
  // Binds each method to a name so it can be called by that name. The strings must match what the
  // language box asks for, or the counters would stay at zero.
  static void RegisterMethods(bw::MethodBinder<RefreshCounter>& m) {
    m.Add("UpdateLanguages", &RefreshCounter::UpdateLanguages);
    m.Add("ChangeAllLanguage", &RefreshCounter::ChangeAllLanguage);
  }
};
BW_REGISTER_COMPONENT(RefreshCounter)

constexpr float kFrame = 1.0f / 60.0f;

// Owns the two boxes, the pages behind them and the fakes they talk to. The settings box starts
// shown and the language box hidden.
class SettingsBoxTest : public ::testing::Test {
 protected:
  // Fakes and defaults come first and the boxes last, since the language box is linked to the
  // settings box and to the pause page and needs both to exist.
  void SetUp() override {
    store = bw::MakeMemoryPrefStore();
    bw::SetPrefs(store.get());
    bw::SetCurrentDevice(&device);
    bw::SetCurrentInput(&input);
    bw::SetApp(&app);
    // Lets Tick take in the queued keys. PressBack relies on it, as the tests here never begin an
    // input frame themselves.
    world.AddSystem(&inputSystem);
    Modules::ResetToDefaults();
    // Loads the game's own language data, so labels are compared with the loaded tables and only a
    // few short words are written out in the tests.
    AllLanguages::Load(std::filesystem::path(BW_TEST_SOURCE_DIR) / "data" / "languages.json");
    // The key is derived from the fixed device's identifier, so it is the same in each run.
    SaveLoadData::khoaBiMat = SaveLoadData::KeyForDevice(device.UniqueIdentifier());

    // One sound player and the button clip, so a test can hear the button sound.
    auto* speaker = world.CreateObject("Speaker")->AddComponent<bw::AudioSource>();
    Modules::audioSource = {bw::Handle<bw::AudioSource>(speaker)};
    // Half a second is many frames long, so the clip is still playing when a test asks right after
    // a press.
    Modules::audioButton = bw::AudioClip::Create("button", 0.5f);

    auto* main = world.CreateObject("MainGame");
    mainPage = main->AddComponent<RefreshCounter>();
    Modules::containMainGame = bw::Handle<bw::GameObject>(main);
    pause = world.CreateObject("PauseBox")->AddComponent<RefreshCounter>();

    BuildSettingsBox();
    BuildLanguageBox();
  }
  // Clears the global pointers while the fixture's device, input, application and store are still
  // alive; they are destroyed after this returns.
  void TearDown() override {
    Modules::ResetToDefaults();
    bw::SetApp(nullptr);
    bw::SetCurrentInput(nullptr);
    bw::SetCurrentDevice(nullptr);
    bw::SetPrefs(nullptr);
  }

  bw::Text* MakeText(const std::string& name, bw::GameObject* parent) {
    return world.CreateObject(name, parent)->AddComponent<bw::Text>();
  }
  // Creates the settings box with one text for each label the tests read, plus the flag, the
  // slider and the object switched by the curved world setting.
  void BuildSettingsBox() {
    bw::GameObject* box = world.CreateObject("SettingBox");
    setting = box->AddComponent<MessageSetting>();
    // The hidden-box test switches this object off and on and reads a trigger afterwards, so the
    // animator's state has to outlast that.
    box->AddComponent<bw::Animator>()->keepStateOnDisable = true;
    auto link = [&](bw::Handle<bw::Text>& field, const std::string& name) {
      field = bw::Handle<bw::Text>(MakeText(name, box));
    };
    link(setting->valueLanguage, "valueLanguage");
    link(setting->valueVolumeBG, "valueVolumeBG");
    link(setting->valueVolumeAT, "valueVolumeAT");
    link(setting->valueReducedEffect, "valueReducedEffect");
    link(setting->valueSkyEffect, "valueSkyEffect");
    link(setting->valueCountryEnemy, "valueCountryEnemy");
    link(setting->valueCurvedWorld, "valueCurvedWorld");
    link(setting->textTitle, "textTitle");
    link(setting->textBGMusic, "textBGMusic");
    link(setting->textCompetitor, "textCompetitor");
    setting->iconFlag = bw::Handle<bw::Image>(world.CreateObject("Flag", box)->AddComponent<bw::Image>());
    slider = world.CreateObject("Slider", box)->AddComponent<bw::Slider>();
    setting->sliderSensitivity = bw::Handle<bw::Slider>(slider);
    curved = world.CreateObject("CurvedLook");
    setting->curvedWorld = bw::Handle<bw::GameObject>(curved);
  }
  // Must run after BuildSettingsBox, because it links the two boxes in both directions. It ends by
  // hiding the list, so a test has to open it.
  void BuildLanguageBox() {
    bw::GameObject* box = world.CreateObject("ListLanguage");
    languages = box->AddComponent<MessageListLanguage>();
    box->AddComponent<bw::Animator>();
    languages->settingBox = bw::Handle<bw::GameObject>(&setting->gameObject());
    languages->pauseBox = bw::Handle<bw::GameObject>(&pause->gameObject());
    languages->textTitle = bw::Handle<bw::Text>(MakeText("Title", box));
    content = world.CreateObject("Content", box);
    languages->contentList = bw::Handle<bw::GameObject>(content);
    // The one entry placed here is the model for the list; its children are looked up by the names
    // Avatar and Name. Once the box has opened, the count of entries equals the number of
    // languages, with no extra one for the model.
    bw::GameObject* item = world.CreateObject("Item", content);
    item->AddComponent<ButtonLanguage>();
    world.CreateObject("Avatar", item)->AddComponent<bw::Image>();
    MakeText("Name", item);
    setting->listLanguages = bw::Handle<bw::GameObject>(box);
    box->SetActive(false);
  }
  // The marker for a missing key lets a test tell a setting that was never written from one stored
  // with some value.
  std::string Stored(const std::string& key) { return store->GetString(key, "<absent>"); }
  bool ButtonSoundPlayed() { return Modules::audioSource[0]->isPlaying(); }
  void StopSound() { Modules::audioSource[0]->Stop(); }
  void Frame() { world.Tick(kFrame); }
  // Press and release each get a frame of their own, so the key is up again at the end and a
  // second call counts as a new press.
  void PressBack() {
    input.QueueKey(bw::Key::Escape, true);
    Frame();
    input.QueueKey(bw::Key::Escape, false);
    Frame();
  }
  // Counts live entries only. A refill may leave old ones waiting to be destroyed, and counting
  // those would make the list look too long.
  int Entries() {
    int n = 0;
    for (const auto& c : content->children())
      if (!c->isDestroying()) ++n;
    return n;
  }

  std::unique_ptr<bw::PrefStore> store;
  bw::FixedDevice device{"a1b2c3d4e5f6", bw::SystemLanguage::English};
  bw::Input input;
  bw::RecordingApplication app;
  bw::World world{bw::ProgramServices()};
  bw::InputSystem inputSystem{&input};
  MessageSetting* setting = nullptr;
  MessageListLanguage* languages = nullptr;
  RefreshCounter* mainPage = nullptr;
  RefreshCounter* pause = nullptr;
  bw::Slider* slider = nullptr;
  bw::GameObject* curved = nullptr;
  bw::GameObject* content = nullptr;
};

TEST_F(SettingsBoxTest, OpeningShowsEverySettingInTheCurrentLanguage) {
  Modules::indexLanguage = 2;  // French
  // These values are put straight into Modules, without pressing anything, so the labels must be
  // read from there when the box opens.
  Modules::volumeAction = 0;
  Modules::reducedEffect = 1;
  Modules::countryEnemy = 0;
  setting->StartShowMessage();
  EXPECT_EQ(setting->valueLanguage->text, "FR");
  EXPECT_EQ(setting->textTitle->text, AllLanguages::menuSetting[2]);
  EXPECT_EQ(setting->textCompetitor->text, AllLanguages::menuCompititor[2]);
  EXPECT_EQ(setting->valueVolumeBG->text, AllLanguages::menuOn[2]);
  EXPECT_EQ(setting->valueVolumeAT->text, AllLanguages::menuOff[2]);
  EXPECT_EQ(setting->valueReducedEffect->text, AllLanguages::menuMedium[2]);
  EXPECT_EQ(setting->valueSkyEffect->text, AllLanguages::menuOff[2]);
  EXPECT_EQ(setting->valueCountryEnemy->text, AllLanguages::menuFriend[2]);
  // The slider runs from 0 to 1 while the setting is a whole number out of 100, so the default of
  // 60 appears as 0.6.
  EXPECT_FLOAT_EQ(slider->value(), 0.6f);
  // Filling the slider stores nothing.
  EXPECT_EQ(Stored("SaveSensitivity"), "<absent>");
  // No flags were handed over: the flag shows nothing rather than reading past the list.
  EXPECT_FALSE(setting->iconFlag->enabled());
}

TEST_F(SettingsBoxTest, EachControlChangesItsSettingAndStoresAllAtOnce) {
  struct Case {
    const char* control;
    std::function<void(MessageSetting&)> press;
    const char* key;
    std::vector<std::string> storedAfterEachPress;
  };
  // The lists give the stored value after each press in turn, starting from the defaults. Switches
  // go from 1 to 0 and back. The effects level runs downwards and wraps: from 0 it goes to 2, then
  // 1, then 0, then 2 again.
  const std::vector<Case> cases = {
      {"music", [](MessageSetting& m) { m.ButtonVolumeBGClick(); }, "SaveSetVolumeBG", {"0", "1"}},
      {"sounds", [](MessageSetting& m) { m.ButtonVolumeATClick(); }, "SaveSetVolumeAT", {"0", "1"}},
      {"effects", [](MessageSetting& m) { m.ButtonReducedEffects(); }, "SaveReducedEffect", {"2", "1", "0", "2"}},
      {"rivals", [](MessageSetting& m) { m.ButtonCountryEnemy(); }, "SaveCountryEnemy", {"0", "1"}},
      {"curved world", [](MessageSetting& m) { m.ButtonCurvedWorld(); }, "SaveCurvedWorld", {"0", "1"}},
  };
  for (const auto& c : cases) {
    for (const auto& expected : c.storedAfterEachPress) {
      c.press(*setting);
      EXPECT_EQ(Stored(c.key), expected) << c.control;
      // Every press writes all eight settings, the language among them.
      EXPECT_EQ(Stored("SaveSetLanguage"), "EN") << c.control;
      EXPECT_EQ(Stored("SaveSkyEffect"), "0") << c.control;
    }
  }
  // The effects cycle shows Low, Medium, High in turn; it ended on Low.
  EXPECT_EQ(setting->valueReducedEffect->text, "Low");
  // The switch was pressed twice above, so the object is back on; one more press must turn off
  // both the object and its label.
  EXPECT_TRUE(curved->activeSelf());
  setting->ButtonCurvedWorld();
  EXPECT_FALSE(curved->activeSelf());
  EXPECT_EQ(setting->valueCurvedWorld->text, "Off");
}

TEST_F(SettingsBoxTest, AnUnknownEffectsLevelShowsHighAndBecomesLow) {
  // 7 lies outside the levels 0 to 2 that the button steps through. It is displayed like level 0,
  // and the next press goes to 2 just as it does from 0.
  Modules::reducedEffect = 7;
  setting->StartShowMessage();
  EXPECT_EQ(setting->valueReducedEffect->text, "High");
  setting->ButtonReducedEffects();
  EXPECT_EQ(Modules::reducedEffect, 2);
}

TEST_F(SettingsBoxTest, TheSliderStoresItsValueRoundedHalfToEven) {
  struct Case {
    float value;
    int stored;
  };
  // The two halves tell the rounding rules apart. 0.545 gives 54.5 and goes down to the even 54,
  // where rounding halves up would give 55; 0.555 gives 55.5 and goes up to the even 56. The ends
  // 0 and 1 map to 0 and 100.
  for (const Case c : {Case{0.6f, 60}, Case{0.545f, 54}, Case{0.0f, 0}, Case{1.0f, 100}, Case{0.555f, 56}}) {
    // Setting the value and reporting the change are two steps here, with the handler called by
    // hand. Storing happens in the handler.
    slider->SetValue(c.value);
    setting->SliderSensitivity();
    EXPECT_EQ(Modules::valueSensitivity, c.stored) << c.value;
    EXPECT_EQ(Stored("SaveSensitivity"), std::to_string(c.stored)) << c.value;
  }
}

TEST_F(SettingsBoxTest, TheButtonSoundFollowsTheNewGameSoundsSetting) {
  // The new setting has to be in force before the click sound is considered: switching off is
  // silent, switching on is heard.
  setting->ButtonVolumeATClick();  // sounds now off
  EXPECT_FALSE(ButtonSoundPlayed());
  setting->ButtonVolumeATClick();  // back on
  EXPECT_TRUE(ButtonSoundPlayed());
}

TEST_F(SettingsBoxTest, PrivacyPageAndQuitGoThroughTheApplication) {
  setting->ButtonPrivacyPolicy();
  ASSERT_EQ(app.openedUrls().size(), 1u);
  // Searching backwards from position 0 can match only at the very start, so this checks the
  // prefix of the address without fixing the rest.
  EXPECT_EQ(app.openedUrls()[0].rfind("http", 0), 0u);
  setting->ButtonQuitGame();
  EXPECT_TRUE(app.QuitRequested());
}

TEST_F(SettingsBoxTest, ChoosingALanguageStoresItAndRefreshesTheThreePagesAtOnce) {
  setting->StartShowMessage();
  setting->ButtonLanguageClick();
  ASSERT_TRUE(languages->gameObject().activeSelf());
  // The box is open while the language changes, and its labels must follow without being opened
  // again.
  languages->ChangeLanguage(7);  // Japanese
  EXPECT_EQ(Modules::indexLanguage, 7);
  EXPECT_EQ(Stored("SaveSetLanguage"), "JP");
  EXPECT_EQ(setting->valueLanguage->text, "JP");
  EXPECT_EQ(setting->textTitle->text, AllLanguages::menuSetting[7]);
  EXPECT_EQ(pause->updates, 1);
  EXPECT_EQ(mainPage->changes, 1);
  // Out of range choices change nothing.
  languages->ChangeLanguage(11);
  // Valid indexes run from 0 to 10, so 11 and -1 are the nearest values outside on either side.
  // The pause page's counter staying at 1 shows that no refresh was sent for them.
  languages->ChangeLanguage(-1);
  EXPECT_EQ(Modules::indexLanguage, 7);
  EXPECT_EQ(pause->updates, 1);
}

TEST_F(SettingsBoxTest, TheLanguageBoxListsEachLanguageOnceHoweverOftenItOpens) {
  languages->gameObject().SetActive(true);
  // Opening fills the list again each time. The frame after it lets replaced entries go, and the
  // count must not grow from one opening to the next.
  for (int open = 0; open < 3; ++open) {
    languages->StartShowMessage();
    Frame();
    EXPECT_EQ(Entries(), kLanguageCount) << "opening " << open;
  }
  // Each entry names its language and chooses it.
  std::vector<int> chosen;
  for (const auto& c : content->children()) {
    if (c->isDestroying()) continue;
    auto* button = c->GetComponent<ButtonLanguage>();
    ASSERT_NE(button, nullptr);
    const auto* name = c->FindChild("Name")->GetComponent<bw::Text>();
    EXPECT_EQ(name->text, AllLanguages::listLanguage[static_cast<std::size_t>(button->indexLang)]);
    chosen.push_back(button->indexLang);
  }
  // Both the order and the completeness matter: one entry for each index, in the order of the
  // language table.
  EXPECT_EQ(chosen, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  // A language marked as not offered gets no entry.
  AllLanguages::listSupport[3] = false;
  languages->StartShowMessage();
  Frame();
  // Leaving out index 3 must shorten the list by one and not leave an empty entry.
  EXPECT_EQ(Entries(), kLanguageCount - 1);
}

TEST_F(SettingsBoxTest, TheBackKeyClosesOnlyTheTopmostBox) {
  // Both boxes are shown: the language box over the settings box.
  setting->ButtonLanguageClick();
  StopSound();
  PressBack();
  // A close shows as a trigger on the box's own animator, so comparing the two animators tells
  // which box took the key.
  EXPECT_TRUE(languages->GetComponent<bw::Animator>()->IsTriggerSet("TriClose"));
  EXPECT_FALSE(setting->GetComponent<bw::Animator>()->IsTriggerSet("TriClose"));
  // With the language box gone, the next press closes the settings box.
  languages->gameObject().SetActive(false);
  PressBack();
  EXPECT_TRUE(setting->GetComponent<bw::Animator>()->IsTriggerSet("TriClose"));
}

TEST_F(SettingsBoxTest, TheBackKeyDoesNothingToAHiddenBox) {
  setting->gameObject().SetActive(false);
  PressBack();
  // The box is shown again only after the key has come and gone, so a trigger found now would mean
  // that the press had reached it while hidden.
  setting->gameObject().SetActive(true);
  EXPECT_FALSE(setting->GetComponent<bw::Animator>()->IsTriggerSet("TriClose"));
}

}  // namespace
