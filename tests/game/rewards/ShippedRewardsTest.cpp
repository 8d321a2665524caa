// The shipped reward content: each box spawned from its prefab, opened as the main page
// or the save-me box opens it, and driven through its own buttons; the adverts holder
// with its unit ids and reminder table; and the boxes spliced into the main scene as
// the scene will hold them, passing the content checker.
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/animation/AnimationSystem.h"
#include "engine/content/ContentChecker.h"
#include "engine/content/ContentLibrary.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "game/core/RunLinks.h"
#include "game/pages/PageMainGame.h"
#include "game/rewards/CallNotifications.h"
#include "game/rewards/CooldownReward.h"
#include "game/rewards/FreeRewardWait.h"
#include "game/rewards/MessageBuyKeys.h"
#include "game/rewards/MessageRate.h"
#include "game/rewards/Recorder.h"
#include "tests/game/rewards/RewardsFixture.h"
#include "tests/support/TempDir.h"

namespace rewards_test {
namespace {

using bw::AdFormat;
using bw::AdLoadAnswer;
using bw::AdWatchAnswer;

class ShippedRewardsTest : public RewardsFixture {
 protected:
  // The order matters: the input must be current before the first Frame, and the page must have
  // run that frame before a test links a box to it. Clearing the calls afterwards leaves each test
  // with only the advert requests made after set-up.
  void SetUp() override {
    RewardsFixture::SetUp();
    bw::SetCurrentInput(&input);  // the main page reads the back key each frame
    world.AddSystem(&animation);
    library = std::make_unique<bw::ContentLibrary>(world, BW_TEST_SOURCE_DIR "/data");
    page = world.CreateObject("Main Camera")->AddComponent<PageMainGame>();
    Frame();  // the page is up (and has reset its boxes) before any button is pressed
    fakes.adverts.ClearCalls();
  }
  // The library was built on the fixture's world, so it goes before the base class takes the
  // shared services away.
  void TearDown() override {
    library.reset();
    RewardsFixture::TearDown();
    bw::SetCurrentInput(nullptr);
  }
  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. A failed spawn
  // is therefore recorded but still returns null, and callers have to check the pointer
  // themselves.
  bw::GameObject* Spawn(const std::string& name) {
    bw::GameObject* o = library->Spawn(name);
    EXPECT_NE(o, nullptr) << library->errors().ToString();
    return o;
  }
  ADSController* SpawnRewardsObject() {
    bw::GameObject* o = Spawn("rewards/RewardsObject");
    if (!o) return nullptr;
    Frame();  // Start hooks the adverts and sets the reminder
    return o->GetComponent<ADSController>();
  }
  // Gives null both when the child is missing and when it has no Text, so one null check at the
  // call covers the two cases.
  static bw::Text* TextAt(bw::GameObject* root, const std::string& name) {
    bw::GameObject* o = root->FindChild(name);
    return o ? o->GetComponent<bw::Text>() : nullptr;
  }
  // Fires the button's event directly, without a pointer or a hit test. Whether a press is
  // accepted is then decided by the handler alone, which is what the early press on the video
  // button relies on. The ASSERT leaves only this helper, not the calling test.
  void Click(bw::GameObject* box, const std::string& button) {
    bw::GameObject* b = box->FindChild(button);
    ASSERT_NE(b, nullptr) << button;
    b->GetComponent<bw::Button>()->onClick.Invoke();
  }
  // Moves the wall clock and the world in step, one second at a time, with four quarter-second
  // frames after each step. Tick alone would leave now where it was, so a wait measured from a
  // saved stamp would not advance.
  void Wait(int seconds) {
    for (int i = 0; i < seconds; ++i) {
      now += std::chrono::seconds(1);
      Tick(1);
    }
  }

  bw::Input input{480, 800};
  bw::AnimationSystem animation;
  std::unique_ptr<bw::ContentLibrary> library;
  PageMainGame* page = nullptr;
};

TEST_F(ShippedRewardsTest, EachMenuBoxOpensFromItsMenuButtonAndItsCloseButtonHidesIt) {
  struct Case {
    const char* prefab;
    std::function<void(PageMainGame&, bw::GameObject*)> open;  // links the box and taps its menu button
    const std::string* title;  // the text the box writes as it opens
  };
  // The other tests here read their texts at index 0 after the reset to defaults. Index 2
  // therefore shows that the title is written in the current language as the box opens, and is not
  // simply the default text.
  Modules::indexLanguage = 2;
  const Case cases[] = {
      {"rewards/GetKeysBox",
       [](PageMainGame& p, bw::GameObject* b) {
         p.getKeysBox = PageMainGame::ObjectLink(b);
         p.ButtonKeyMenuClick();
       },
       &AllLanguages::menuGetKeys[2]},
      {"rewards/GetSkisBox",
       [](PageMainGame& p, bw::GameObject* b) {
         p.getSkisBox = PageMainGame::ObjectLink(b);
         p.ButtonSkisMenuClick();
       },
       &AllLanguages::menuGetHoverboard[2]},
      {"rewards/RateBox",
       [](PageMainGame& p, bw::GameObject* b) {
         p.rateBox = PageMainGame::ObjectLink(b);
         p.ButtonRateClick();
       },
       &AllLanguages::menuRate[2]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefab);
    bw::GameObject* box = Spawn(c.prefab);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->activeSelf()) << "a box starts hidden";
    // The link has to be set before the menu button is pressed, since the page reaches the box
    // through it; each case does both in that order.
    c.open(*page, box);
    EXPECT_TRUE(box->activeSelf());
    ASSERT_NE(TextAt(box, "TextTitle"), nullptr);
    EXPECT_EQ(TextAt(box, "TextTitle")->text, *c.title);
    Tick(1);
    EXPECT_TRUE(box->activeSelf()) << "the open animation leaves it shown";
    Click(box, "ButtonClose");
    Tick(1);
    EXPECT_FALSE(box->activeSelf()) << "the close animation hides the box";
  }
}

TEST_F(ShippedRewardsTest, TheKeyBoxCountsDownToReadyAndItsVideoButtonPaysOneKeyForAWatchedVideo) {
  ASSERT_NE(SpawnRewardsObject(), nullptr);
  bw::GameObject* box = Spawn("rewards/GetKeysBox");
  ASSERT_NE(box, nullptr);
  auto* key = box->GetComponent<CooldownKey>();
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->messageBox.get(), box);
  ASSERT_NE(key->runProgress.get(), nullptr);
  EXPECT_EQ(key->runProgress->imageType, bw::ImageType::Filled);
  // The main scene points the count at the menu's key total.
  bw::Text* menuCount = MakeText("TextTotalKeys", nullptr);
  key->textNumMenu = bw::Handle<bw::Text>(menuCount);
  page->getKeysBox = PageMainGame::ObjectLink(box);
  Modules::totalKey = 2;
  // A stamp equal to now puts the box at the very start of its wait, so the full secondsCooldown
  // has to pass.
  SaveFreeRewardStamp("GetKey", now);

  page->ButtonKeyMenuClick();
  bw::Text* status = TextAt(box, "TextStatus");
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->text, AllLanguages::menuPleaseWait[0]);
  // Stops one second short to test the boundary from both sides: the press is refused here, and
  // the single second added below makes the box ready.
  Wait(key->secondsCooldown - 1);
  EXPECT_LT(key->runProgress->fillAmount, 1);
  Click(box, "ButtonViewAds");
  EXPECT_FALSE(fakes.adverts.IsLoadWaiting(AdFormat::Rewarded)) << "no video before the wait is over";
  Wait(1);
  EXPECT_EQ(status->text, AllLanguages::menuClickView[0]);
  EXPECT_FLOAT_EQ(key->runProgress->fillAmount, 1);

  // Cleared so that the first recorded call is the one this press causes.
  fakes.adverts.ClearCalls();
  Click(box, "ButtonViewAds");
  ASSERT_TRUE(fakes.adverts.IsLoadWaiting(AdFormat::Rewarded));
  EXPECT_FALSE(fakes.adverts.Calls().empty());
  EXPECT_NE(fakes.adverts.Calls()[0].find("house-reward"), std::string::npos)
      << "the video comes from the shipped unit: " << fakes.adverts.Calls()[0];
  // The video takes two scripted answers, one for the load and one for the watching. Frame pumps
  // the services before it ticks the world, and the two frames let the load arrive and the video
  // be shown. AnswerWatch is asserted because it has to find a video waiting for its answer.
  fakes.adverts.AnswerLoad(AdFormat::Rewarded, AdLoadAnswer::Fill());
  Frame();
  Frame();
  ASSERT_TRUE(fakes.adverts.AnswerWatch(AdWatchAnswer::Watched("key", 1)));
  Frame();
  Frame();
  // Two keys held at the start plus the one earned make three, and the menu text has to follow the
  // total without the page being reopened.
  EXPECT_EQ(Modules::totalKey, 3);
  EXPECT_EQ(menuCount->text, "3");
  EXPECT_EQ(status->text, AllLanguages::menuPleaseWait[0]) << "the wait starts again";
}

TEST_F(ShippedRewardsTest, TheNotEnoughKeysBoxShowsTheCostAndApplyContinuesOrCancelEndsTheRun) {
  // The held keys are given relative to the cost so the cases stay on the boundary whatever the
  // cost is: for a cost of 5 they would be 5, 4 and 9 keys.
  struct Case {
    const char* button;
    int keysOverCost;  // keys held when the button is pressed, against the cost
    bool continued;
  };
  const Case cases[] = {
      {"ButtonApply", 0, true},     // keys came in meanwhile: the continue goes ahead
      {"ButtonApply", -1, false},   // still short: the run ends
      {"ButtonCancel", 4, false},   // the player gives up even with keys
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " " + std::to_string(c.keysOverCost));
    bw::GameObject* box = Spawn("rewards/NotEnoughKeysBox");
    ASSERT_NE(box, nullptr);
    // The page reaches the two texts by the same paths as in the main scene.
    page->textNeedKeys = bw::Handle<bw::Text>(TextAt(box, "TextNeedKeys"));
    page->textTotalKeySave = bw::Handle<bw::Text>(TextAt(box, "TextTotalKeySave"));
    ASSERT_TRUE(page->textNeedKeys && page->textTotalKeySave);
    // The rounds share one set of game state, and the round before may have left the run continued
    // or already ended, so each starts from a reset game that is over with no keys.
    Modules::ResetGame();
    Modules::bonusFirst = 1;
    Modules::statusGame = StatusGame::over;
    Modules::totalKey = 0;

    // As the save-me box opens it when the keys fall short.
    box->SetActive(true);
    box->SendMessage("CallStart");
    RunLinks::Trigger(box, "TriOpen");
    // Read from the game's own rule so that the expected text and the key counts below follow it
    // if the cost changes.
    const int cost = static_cast<int>(Modules::CostSaveMe());
    EXPECT_EQ(page->textNeedKeys->text, AllLanguages::playKeyNeed[0] + " " + std::to_string(cost));
    EXPECT_EQ(page->textTotalKeySave->text, "0");

    // The keys change only after the box has opened with none, so Apply has to look at the total
    // when it is pressed and not at what it was on opening.
    Modules::totalKey = cost + c.keysOverCost;
    Click(box, c.button);
    EXPECT_EQ(Modules::statusGame == StatusGame::play, c.continued);
    EXPECT_EQ(Modules::gameOverHandled, !c.continued);
    if (c.continued) {
      EXPECT_EQ(Modules::totalKey, 0) << "the continue is paid for";
    }
    // No frame runs between the press and this check, so the box has to be hidden by the press
    // itself; the menu boxes are given a second to animate shut.
    EXPECT_FALSE(box->activeSelf());
  }
}

TEST_F(ShippedRewardsTest, TheRateBoxButtonOpensTheStorePageAndClosesTheBox) {
  bw::GameObject* box = Spawn("rewards/RateBox");
  ASSERT_NE(box, nullptr);
  page->rateBox = PageMainGame::ObjectLink(box);
  Modules::linkStoreGame = "https://store.example.org/brindlewick";
  page->ButtonRateClick();
  EXPECT_EQ(TextAt(box->FindChild("ButtonRate"), "TextButton")->text, AllLanguages::menuButtonRate[0]);
  Click(box, "ButtonRate");
  // Comparing the whole list also fails if the page is opened twice.
  EXPECT_EQ(app.openedUrls(), (std::vector<std::string>{"https://store.example.org/brindlewick"}));
  EXPECT_EQ(Modules::clickRate, 1);
  Tick(1);
  EXPECT_FALSE(box->activeSelf());
}

TEST_F(ShippedRewardsTest, TheRewardsObjectBecomesTheAdvertAndRecorderControllerAndSetsTheSundayFirstReminder) {
  // Wednesday 2026-03-04 12:00: four days on is Sunday, whose reminder is at 10:00.
  now = kStart + std::chrono::hours(24 * 3);
  ADSController* ads = SpawnRewardsObject();
  ASSERT_NE(ads, nullptr);
  EXPECT_EQ(ADSController::Instance, ads);
  EXPECT_EQ(Recorder::Instance, ads->gameObject().GetComponent<Recorder>());
  auto* calls = ads->gameObject().GetComponent<CallNotifications>();
  ASSERT_NE(calls, nullptr);
  ASSERT_EQ(calls->dayOfWeek.size(), 7u);
  EXPECT_EQ(calls->dayOfWeek[0].dayName, "Sunday");
  const auto pending = fakes.notifications.Pending();
  ASSERT_EQ(pending.size(), 1u);
  // Four full days would give Sunday 12:00; two hours less gives 10:00, which is 94 hours from
  // now.
  EXPECT_EQ(pending[0].notification.fireTime, now + std::chrono::hours(4 * 24 - 2));

  ads->RequestInterstitial(false);
  ASSERT_FALSE(fakes.adverts.Calls().empty());
  // Looks at the last call, since the controller may have made others while starting.
  EXPECT_NE(fakes.adverts.Calls().back().find("house-interstitial"), std::string::npos) << fakes.adverts.Calls().back();
}

// The entries the main scene takes in place of its stand-in boxes, with the menu counts
// the free-reward boxes update.
nlohmann::json SplicedEntry(const std::string& name) {
  using nlohmann::json;
  // The two boxes differ only in the component that is overridden and the menu text it is linked
  // to. The explicit json::array keeps the single override as a list of one, which the test below
  // indexes as overrides[0].
  if (name == "GetKeysBox" || name == "GetSkisBox") {
    const bool keys = name == "GetKeysBox";
    return {{"prefab", "rewards/" + name},
            {"name", name},
            {"overrides",
             json::array({{{"component", keys ? "CooldownKey" : "CooldownSkis"},
                           {"fields",
                            {{"textNumMenu", keys ? "@UI/ContainMainGame/UIMenu/TextTotalKeys:Text"
                                                  : "@UI/ContainMainGame/UIMenu/TextTotalSkis:Text"}}}}})}};
  }
  if (name == "MesNotEnoughKey") return {{"prefab", "rewards/NotEnoughKeysBox"}, {"name", name}};
  if (name == "RateBox") return {{"prefab", "rewards/RateBox"}, {"name", name}};
  // Becomes a JSON null, which tells the caller to leave that child as it is.
  return nullptr;
}

TEST(ShippedRewardsSceneTest, TheMainSceneWithTheRewardPrefabsSplicedInPassesTheChecker) {
  bwtest::TempDir dir;
  // The test rewrites the scene file, so it works on a copy and leaves the source data untouched.
  std::filesystem::copy(BW_TEST_SOURCE_DIR "/data", dir.path(), std::filesystem::copy_options::recursive);
  const auto scenePath = dir / "scenes/MainGame.json";
  nlohmann::json scene = nlohmann::json::parse(std::ifstream(scenePath));
  int replaced = 0;
  for (auto& root : scene["objects"]) {
    if (root.value("name", "") != "UI") continue;
    for (auto& child : root["children"]) {
      if (child.value("name", "") != "Boxes") continue;
      for (auto& b : child["children"]) {
        nlohmann::json entry = SplicedEntry(b.value("name", ""));
        if (entry.is_null()) continue;
        // b refers into the scene, so this replaces the child in place and the list keeps its
        // length while it is being walked.
        b = entry;
        ++replaced;
      }
    }
  }
  // Without this count a renamed box would be skipped silently, and the checker would pass a scene
  // that never held the prefabs.
  ASSERT_EQ(replaced, 4) << "the four stand-in boxes are in the scene";
  scene["objects"].push_back({{"prefab", "rewards/RewardsObject"}, {"name", "RewardsObject"}});
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // the checker reads it.
  std::ofstream(scenePath, std::ios::trunc) << scene.dump(1);

  bw::ContentErrors errors;
  bw::CheckContent(dir.path(), errors);
  EXPECT_EQ(errors.ToString(), "");

  // A reference that leads nowhere is caught, so a clean report means the links hold.
  for (auto& root : scene["objects"]) {
    // The spliced entries kept their names, so the same walk finds the key box again in the scene
    // held in memory. Only its text link is changed, which ties the new error to that one
    // reference.
    if (root.value("name", "") != "UI") continue;
    for (auto& child : root["children"]) {
      if (child.value("name", "") != "Boxes") continue;
      for (auto& b : child["children"])
        if (b.value("name", "") == "GetKeysBox")
          b["overrides"][0]["fields"]["textNumMenu"] = "@UI/ContainMainGame/UIMenu/NoSuchText:Text";
    }
  }
  std::ofstream(scenePath, std::ios::trunc) << scene.dump(1);
  bw::ContentErrors broken;
  bw::CheckContent(dir.path(), broken);
  EXPECT_NE(broken.ToString().find("NoSuchText"), std::string::npos) << broken.ToString();
}

}  // namespace
}  // namespace rewards_test
