// The shipped scenes, headless: every menu button is tapped through the interface (a
// touch at the button's centre), opens its real page or box, and the page's own way
// back returns to the menu. Web answers are scripted; the clock is a fixed 60 Hz.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "engine/animation/AnimationSystem.h"
#include "engine/base/Paths.h"
#include "engine/base/Random.h"
#include "engine/content/ContentLibrary.h"
#include "engine/content/ObjectPool.h"
#include "engine/content/SceneManager.h"
#include "engine/device/Device.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/prefs/PrefStore.h"
#include "engine/scene/World.h"
#include "engine/services/fakes/ServiceFakes.h"
#include "engine/time/Calendar.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "engine/web/FakeWebClient.h"
#include "engine/web/WebPollSystem.h"
#include "game/core/Modules.h"
#include "game/core/SaveLoadData.h"
#include "game/localisation/AllLanguages.h"
#include "game/online/PageAchievement.h"
#include "game/online/SocialBoxes.h"
#include "game/pages/LanguageBox.h"
#include "game/pages/Loading.h"
#include "game/pages/MessageSetting.h"
#include "game/pages/PageMainGame.h"
#include "game/pages/StandIns.h"
#include "game/progression/OfferController.h"
#include "game/progression/PageConstructHero.h"
#include "game/progression/PageShopItems.h"
#include "game/world/GameLayers.h"
#include "game/world/ItemInformation.h"
#include "game/world/PooledCopies.h"
#include "tests/support/GameSceneStack.h"

namespace {

const std::string kHost = "http://offers.test";
// id; day; kind 2 (of the six); 3 to collect; reward kind 0 (coins); 250 of them.
const std::string kMission = "7;2026-12-24;2;3;0;250";

class MenuPagesTest : public ::testing::Test, protected bwtest::GameSceneStack {
 protected:
  MenuPagesTest() : GameSceneStack(11, true) {}
  void SetUp() override {
    web.RouteIgnoringQuery(kHost + "/GetMissions.php", bw::FakeWebClient::Answer::Text(kMission + "\r\n"));
    web.RouteIgnoringQuery(kHost + "/GetChallenge.php", bw::FakeWebClient::Answer::Text("3;2026-12-24;RUN;1;2,5"));

    // A returning player: the guided first run, which shows no pickups, is behind them.
    SaveLoadData::khoaBiMat = SaveLoadData::KeyForDevice(device.UniqueIdentifier());
    SaveLoadData::SaveData("SaveGameGuide", "NO", true);
    BeforeLoading();
    ASSERT_TRUE(scenes->LoadScene("Loading"));
    Modules::linkGetMissions = kHost + "/GetMissions.php";
    Modules::linkGetChallenge = kHost + "/GetChallenge.php";
    for (int i = 0; i < 60 * 30 && world.sceneName() != "MainGame"; ++i) Frame();
    ASSERT_EQ(world.sceneName(), "MainGame");
    Frames(30);
    page = PageMainGame::Current();
    ASSERT_NE(page, nullptr);
    canvas = world.Find("UI");
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(AtMenu());
    ExpectButtonsReachable(At("ContainMainGame/UIMenu"));
  }
  // Saved state of an earlier session.
  virtual void BeforeLoading() {}

  void Frame() {
    now += 1.0 / 60;
    world.Tick(1.0f / 60);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }

  // An object below the canvas by its path of names ("Boxes/MesSetting/ButtonClose").
  bw::GameObject* At(const std::string& path) const {
    return bwtest::FindPath(canvas, path);
  }
  static bool Shown(const bw::GameObject* o) { return o && o->activeInHierarchy(); }

  // A finger down and up at the button's centre, then time for the box to animate.
  void Tap(bw::GameObject* button, int framesAfter = 60) {
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(Shown(button)) << button->name() << " is not on the screen";
    auto* rt = button->GetComponent<bw::RectTransform>();
    ASSERT_NE(rt, nullptr);
    const bw::Vec2 p = rt->ScreenRect().center();
    input.QueueTouch(0, bw::TouchAction::Down, p);
    input.QueueTouch(0, bw::TouchAction::Up, p);
    Frames(framesAfter);
  }
  void Tap(const std::string& path, int framesAfter = 60) { Tap(At(path), framesAfter); }

  // A tap at the centre of each button on view reaches that button, not something over it.
  void ExpectButtonsReachable(bw::GameObject* root) {
    std::vector<bw::Button*> buttons;
    root->GetComponentsInChildren<bw::Button>(buttons);
    for (bw::Button* b : buttons) {
      auto* rt = b->gameObject().GetComponent<bw::RectTransform>();
      if (!rt || !b->enabled()) continue;
      bw::Graphic* hit = ui->Raycast(rt->ScreenRect().center());
      bool reached = false;
      for (bw::GameObject* o = hit ? &hit->gameObject() : nullptr; o && !reached; o = o->parent())
        reached = o == &b->gameObject();
      EXPECT_TRUE(reached) << b->gameObject().name() << " is covered by "
                           << (hit ? hit->gameObject().name() : std::string("nothing"));
    }
  }

  bool AtMenu() const {
    return Modules::statusGame == StatusGame::menu && Shown(At("ContainMainGame/UIMenu")) &&
           page->CheckNoMessageShow();
  }

  PageMainGame* page = nullptr;
  bw::GameObject* canvas = nullptr;
};

TEST_F(MenuPagesTest, EachMenuButtonOpensItsRealPageOrBoxAndItsWayBackReturnsToTheMenu) {
  using Check = std::function<bool(bw::GameObject*)>;
  struct Case {
    const char* button;  // under ContainMainGame/UIMenu
    const char* opened;  // the page container or the box
    const char* back;    // the control that returns to the menu
    Check real;          // the opened thing is the real one
    bool reachable;      // every button on view takes a tap at its centre
  };
  const Case cases[] = {
      {"ButtonShop", "ContainShopItem", "ContainShopItem/MainCamera/ButtonHome",
       // The upgrades lie under the buy panel until the Upgrades tab hides it.
       [](bw::GameObject* o) { return o->FindChild("MainCamera")->GetComponent<PageShopItems>() != nullptr; },
       false},
      {"ButtonHero", "ContainHeroConstruct", "ContainHeroConstruct/MainCamera/ButtonHome",
       [](bw::GameObject* o) { return o->FindChild("MainCamera")->GetComponent<PageConstructHero>() != nullptr; },
       true},
      {"ButtonRanking", "ContainAchievement", "ContainAchievement/MainCamera/ButtonHome",
       [](bw::GameObject* o) { return o->FindChild("MainCamera")->GetComponent<PageAchievement>() != nullptr; },
       true},
      {"ButtonMissions", "Boxes/MissionsBox", "Boxes/MissionsBox/ButtonClose",
       [](bw::GameObject* o) {
         auto* buttons = o->GetComponent<OfferBoxButtons>();
         return buttons && dynamic_cast<MissionsController*>(buttons->Controller()) != nullptr;
       },
       true},
      {"ButtonChallenge", "Boxes/ChallengeBox", "Boxes/ChallengeBox/ButtonClose",
       [](bw::GameObject* o) {
         auto* buttons = o->GetComponent<OfferBoxButtons>();
         return buttons && dynamic_cast<ChallengeController*>(buttons->Controller()) != nullptr;
       },
       true},
      {"ButtonSetting", "Boxes/MesSetting", "Boxes/MesSetting/ButtonClose",
       [](bw::GameObject* o) { return o->GetComponent<MessageSetting>() != nullptr; },
       true},
      // The sharing hero is not yet received and invitation coins are left today: the boxes open.
      {"ButtonShare", "Boxes/ShareFBBox", "Boxes/ShareFBBox/ButtonClose",
       [](bw::GameObject* o) { return o->GetComponent<MessageShareFB>() != nullptr; },
       true},
      {"ButtonInvite", "Boxes/InviteFBBox", "Boxes/InviteFBBox/ButtonClose",
       [](bw::GameObject* o) { return o->GetComponent<MessageInviteFB>() != nullptr; },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    Tap(std::string("ContainMainGame/UIMenu/") + c.button);
    bw::GameObject* opened = At(c.opened);
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(Shown(opened));
    EXPECT_TRUE(c.real(opened));
    EXPECT_EQ(opened->GetComponentInChildren<StandInPage>(true), nullptr);
    EXPECT_EQ(opened->GetComponentInChildren<StandInBox>(true), nullptr);
    if (c.reachable) ExpectButtonsReachable(opened);
    Tap(c.back);
    EXPECT_FALSE(Shown(opened));
    EXPECT_TRUE(AtMenu());
  }
}

TEST_F(MenuPagesTest, TheSettingsLanguageButtonOpensTheListAndAChoiceRelabelsWhatIsOpen) {
  Tap("ContainMainGame/UIMenu/ButtonSetting");
  Tap("Boxes/MesSetting/ButtonLanguage");
  bw::GameObject* list = At("Boxes/ListLanguageBox");
  ASSERT_TRUE(Shown(list));
  ASSERT_NE(list->GetComponent<MessageListLanguage>(), nullptr);
  Frames(30);  // the new entries are laid out
  ExpectButtonsReachable(list);
  bw::GameObject* content = At("Boxes/ListLanguageBox/ContentList");
  int entries = 0;
  for (const auto& child : content->children()) entries += child->GetComponent<ButtonLanguage>() != nullptr;
  EXPECT_EQ(entries, kLanguageCount);
  // Each entry shows its language's flag from the loading scene's resources.
  for (const auto& child : content->children()) {
    const auto* flag = child->FindChild("Avatar")->GetComponent<bw::Image>();
    const int lang = child->GetComponent<ButtonLanguage>()->indexLang;
    EXPECT_EQ(flag->sprite, AllLanguages::listIconLang[static_cast<std::size_t>(lang)]) << lang;
    EXPECT_NE(flag->sprite, nullptr) << lang;
  }

  bw::GameObject* french = nullptr;
  for (const auto& child : content->children())
    if (child->GetComponent<ButtonLanguage>()->indexLang == 2) french = child.get();
  ASSERT_NE(french, nullptr);
  Tap(french);
  EXPECT_EQ(Modules::indexLanguage, 2);
  EXPECT_FALSE(Shown(list));
  EXPECT_TRUE(Shown(At("Boxes/MesSetting"))) << "the settings box stays, relabelled";
  EXPECT_EQ(At("Boxes/MesSetting/TextTitle")->GetComponent<bw::Text>()->text, AllLanguages::menuSetting[2]);
  EXPECT_EQ(At("ContainMainGame/UIMenu/TextTapToPlay")->GetComponent<bw::Text>()->text, AllLanguages::menuTapToPlay[2])
      << "the main page answers the language box";
  Tap("Boxes/MesSetting/ButtonClose");
  EXPECT_TRUE(AtMenu());
}

TEST_F(MenuPagesTest, TheMissionsBoxTakesAndAbandonsTheFetchedOffer) {
  Tap("ContainMainGame/UIMenu/ButtonMissions");
  ASSERT_TRUE(Shown(At("Boxes/MissionsBox/ParentContent"))) << "the offer fetched at the reset is on view";
  EXPECT_EQ(At("Boxes/MissionsBox/ParentContent/NumRequire")->GetComponent<bw::Text>()->text, "x3");
  EXPECT_EQ(At("Boxes/MissionsBox/ParentContent/NumResult")->GetComponent<bw::Text>()->text, "x250");
  EXPECT_EQ(At("Boxes/MissionsBox/ParentContent/IconRequire")->GetComponent<bw::Image>()->sprite,
            Modules::listMissions[2].icon);
  auto caption = [&] { return At("Boxes/MissionsBox/ButtonApplyCancel/Label")->GetComponent<bw::Text>()->text; };
  // The first start of the day takes the offer at once; the player abandons it and takes it again.
  EXPECT_EQ(caption(), AllLanguages::menuCancel[Modules::indexLanguage]);
  EXPECT_EQ(Modules::dataMissionsUse, kMission) << "the record in use has no line end";
  Tap("Boxes/MissionsBox/ButtonApplyCancel");
  EXPECT_TRUE(Modules::dataMissionsUse.empty());
  EXPECT_EQ(Modules::indexItemMissions, -1);
  ASSERT_EQ(caption(), AllLanguages::menuApply[Modules::indexLanguage]) << "a new fetch puts the offer up again";
  Tap("Boxes/MissionsBox/ButtonApplyCancel");
  EXPECT_EQ(Modules::dataMissionsUse, kMission);
  EXPECT_EQ(Modules::indexItemMissions, 2);
  EXPECT_EQ(Modules::totalItemMissions, 3);
  Tap("Boxes/MissionsBox/ButtonClose");
  EXPECT_TRUE(AtMenu());
}

// A mission already in force when the game starts, and the track saved just before the
// chunk that carries a mission pickup: the reset's track shows the pickup with the
// mission's own model, and a run goes by it.
class MissionInForceTest : public MenuPagesTest {
 protected:
  void BeforeLoading() override {
    SaveLoadData::SaveData("SaveDataMissions", kMission, true);
    SaveLoadData::SaveData("SaveIndexRunTerrain", "2", true);
  }
};

TEST_F(MissionInForceTest, ItsPickupIsOnTheTrack) {
  ASSERT_EQ(Modules::dataMissionsUse, kMission);
  auto pickups = [&] {
    std::vector<ItemInformation*> shown;
    world.ForEachEnabled(ItemInformation::StaticType(), true, [&shown](bw::Component* c) {
      auto* item = static_cast<ItemInformation*>(c);
      if (item->typeItem == TypeItems::missions && item->startNow) shown.push_back(item);
    });
    return shown;
  };
  const auto shown = pickups();
  ASSERT_FALSE(shown.empty()) << "no mission pickup was put on the track";
  ASSERT_TRUE(shown.front()->meshShow);
  EXPECT_EQ(shown.front()->meshShow->name().rfind(Modules::listMissions[2].model->name(), 0), 0u)
      << shown.front()->meshShow->name();

  Tap("ContainMainGame/UIMenu/ButtonPlay", 1);
  for (int i = 0; i < 120 && Modules::statusGame == StatusGame::menu; ++i) Frame();
  ASSERT_EQ(Modules::statusGame, StatusGame::start);
  EXPECT_EQ(Modules::indexItemMissions, 2);
  EXPECT_EQ(Modules::totalItemMissions, 3);
  EXPECT_FALSE(pickups().empty()) << "the run starts with the pickup ahead";
}

}  // namespace
