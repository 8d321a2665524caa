// Ghost races on the shipped scenes, driven by input: the leaderboard page's ghost button
// races a recording of the built-in player in a second world of this process; the
// opponent panel shows the ghost's picture and distance; the first to crash loses, the
// same way every time, and the race counters stay as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/brindlewick/Bot.cpp"
#include "app/brindlewick/GameSession.cpp"
#include "app/brindlewick/GhostWorld.cpp"
#include "app/brindlewick/Replay.cpp"
#include "app/brindlewick/ReplayUpload.cpp"
#include "app/verify/ReplayPack.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/multiplayer/GhostRace.h"
#include "game/online/PageAchievement.h"
#include "game/multiplayer/NetworkMagnager.h"
#include "game/multiplayer/RunEffectViewEnemy.h"
#include "tests/support/FlowsPlay.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TempDir.h"

namespace {

const char* kGhostButton = "ContainAchievement/MainCamera/ButtonGhostRace";
const char* kResultOk = "Boxes/ResultOnlineBox/ButtonOkay";

// The built-in player's run, recorded once by the program; and (made once a world is
// there) the same start with no input after the tap on Play: a runner that crashes at
// the first obstacle.
struct Recordings {
  bwtest::TempDir dir;
  std::string bot, idle;
  std::string error;
  Recordings() {
    bot = (dir.path() / "bot.rec").string();
    idle = (dir.path() / "idle.rec").string();
    std::string out;
    if (bwtest::RunGameProgram("--headless --bot --runs 1 --seconds 240 --seed 5 --record " + bot, &out) != 0) {
      error = out;
      return;
    }
  }
};

Recordings& Shared() {
  static Recordings r;
  return r;
}

class GhostPlayTest : public bwtest::FlowsPlay {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Shared().error.empty()) << Shared().error;
    GhostWorld::Install();
  }
  // The recording's input up to the end of its guided start, and nothing after.
  void MakeIdleRecording() {
    if (std::filesystem::exists(Shared().idle)) return;
    long long cut = 0;
    {
      GhostWorld probe(Shared().bot);
      std::string why;
      ASSERT_TRUE(probe.Begin(&why)) << why;
      while (probe.InGuide() && probe.frame() < 60 * 120) probe.Step();
      ASSERT_FALSE(probe.InGuide());
      cut = probe.frame() + 30;
    }
    Recording r = ReadRecording(Shared().bot);
    std::erase_if(r.events, [cut](const InputEvent& e) { return e.frame >= cut; });
    WriteRecording(Shared().idle, r);
  }
  void TearDown() override {
    GhostRaces::SetSource(nullptr);
    GhostRaces::SetRunnerMaker({});
  }

  // A finger on the button for a frame, then lifted, as a person taps.
  void Touch(const std::string& path) {
    ASSERT_TRUE(Shown(At(path))) << path;
    const bw::Vec2 p = Centre(path);
    input.QueueTouch(0, bw::TouchAction::Down, p);
    Frame();
    input.QueueTouch(0, bw::TouchAction::Up, p);
    Frame();
  }

  struct Outcome {
    bool won = false;
    long long ghostFrames = 0;
    double ghostDistance = 0;
    long long raceFrames = 0;
    bool distanceShown = false;  // the panel's text matched the ghost's distance, above 0
    bool pictureShown = false;
    std::vector<double> distanceByFrame;  // the ghost's distance after each of its frames
  };

  // From the menu: the leaderboard, its ghost button, the race until its result box.
  Outcome Race(bool botPlays) {
    Outcome o;
    Tap("ContainMainGame/UIMenu/ButtonRanking", 180);  // the page has come in
    EXPECT_TRUE(Pressable(kGhostButton));
    Touch(kGhostButton);
    GhostRace* race = GhostRace::Current();
    EXPECT_NE(race, nullptr);
    if (!race) return o;
    EXPECT_EQ(race->failure(), "");
    InputFeed feed(input, false);
    Bot bot(feed);
    auto* panel = Modules::panelViewEnemy->GetComponent<RunEffectViewEnemy>();
    bw::Image* live = NetworkMagnager::Current()->imageShowLive.get();
    long long frame = 0;
    for (; frame < 60 * 240 && !Shown(At(kResultOk)); ++frame) {
      if (botPlays) bot.Think(frame, false);
      Frame();
      if ((race = GhostRace::Current()) == nullptr) continue;
      o.won = race->playerWon();
      o.ghostFrames = race->ghostFrames();
      o.ghostDistance = race->ghostDistance();
      if (static_cast<long long>(o.distanceByFrame.size()) < o.ghostFrames) o.distanceByFrame.push_back(o.ghostDistance);
      if (race->stage() != GhostRace::Stage::Idle && panel->textDistance &&
          panel->textDistance->gameObject().activeInHierarchy() && o.ghostDistance > 1) {
        const std::string expected = std::to_string(std::llround(o.ghostDistance)) + " m";
        EXPECT_EQ(panel->textDistance->text, expected);
        o.distanceShown = o.distanceShown || panel->textDistance->text == expected;
      }
      if (race->picturesShown() > 0 && live && live->sprite) o.pictureShown = true;
      // Nothing covers the ghost's picture once it has come .
      if (race->stage() == GhostRace::Stage::Racing && race->picturesShown() > 0) {
        EXPECT_FALSE(Shown(panel->imageLoading.get()));
      }
    }
    o.raceFrames = frame;
    EXPECT_TRUE(Shown(At(kResultOk))) << "no result after " << frame << " frames";
    EXPECT_EQ(panel->mesWin, o.won);
    Tap(kResultOk, 120);
    EXPECT_TRUE(AtMenu());
    EXPECT_EQ(GhostRace::Current(), nullptr);
    return o;
  }
};

TEST_F(GhostPlayTest, AGhostRaceEndsTheSameWayEveryTimeAndLeavesTheRaceCountersAlone) {
  struct Case {
    const char* name;
    bool idleGhost;  // the ghost runs straight into the first obstacle
    bool botPlays;   // the player is the built-in player (else nobody touches the screen)
    bool wins;
  };
  const Case cases[] = {
      {"an idle player against the built-in player's run loses", false, false, false},
      {"the built-in player against an idle run wins", true, true, true},
  };
  StartGame();
  MakeIdleRecording();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GhostRaces::SetSource(std::make_shared<LocalGhostSource>(c.idleGhost ? Shared().idle : Shared().bot));
    Modules::totalWin = 2;  // the next counted win would pay the 3-win bonus
    Modules::bonusWin = 0;
    Modules::SaveBonusWinFirst();
    const std::string savedWins = SaveLoadData::LoadData("SaveBonusWinFirst", true);
    const int winNow = Modules::winNow, loseNow = Modules::loseNow, failNow = Modules::failNow;

    const Outcome first = Race(c.botPlays);
    const Outcome second = Race(c.botPlays);
    EXPECT_EQ(first.won, c.wins);
    EXPECT_EQ(second.won, first.won);
    // The player's own runs differ (the track goes on from where the last run left it);
    // the ghost's run is the same, frame by frame.
    const std::size_t common = std::min(first.distanceByFrame.size(), second.distanceByFrame.size());
    EXPECT_GT(common, 60u);
    for (std::size_t i = 0; i < common; ++i) {
      ASSERT_EQ(first.distanceByFrame[i], second.distanceByFrame[i]) << i;
    }
    if (c.idleGhost) {
      EXPECT_EQ(second.ghostFrames, first.ghostFrames);  // its crash decided both races
    }
    EXPECT_TRUE(first.distanceShown);
    EXPECT_TRUE(first.pictureShown);

    EXPECT_EQ(Modules::totalWin, 2);
    EXPECT_EQ(Modules::bonusWin, 0);
    EXPECT_EQ(Modules::winNow, winNow);
    EXPECT_EQ(Modules::loseNow, loseNow);
    EXPECT_EQ(Modules::failNow, failNow);
    EXPECT_EQ(SaveLoadData::LoadData("SaveBonusWinFirst", true), savedWins);
  }
}

TEST_F(GhostPlayTest, AGhostOfOtherContentOrNoRecordingStartsNoRaceAndThePageStays) {
  const std::string missing = (Shared().dir.path() / "none.rec").string();
  Recording other = ReadRecording(Shared().bot);
  other.contentDigest = "0000000000000000";
  const std::string otherFile = (Shared().dir.path() / "other.rec").string();
  WriteRecording(otherFile, other);
  struct Case {
    std::string file;
    const char* why;
  } cases[] = {{missing, "no recording"}, {otherFile, "other content"}};
  StartGame();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    GhostRaces::SetSource(std::make_shared<LocalGhostSource>(c.file));
    Tap("ContainMainGame/UIMenu/ButtonRanking", 180);
    Touch(kGhostButton);
    Frames(120);
    GhostRace* race = GhostRace::Current();
    ASSERT_NE(race, nullptr);
    EXPECT_EQ(race->stage(), GhostRace::Stage::Failed);
    EXPECT_NE(race->failure().find(c.why), std::string::npos) << race->failure();
    EXPECT_FALSE(Modules::startViewOnline);
    EXPECT_TRUE(Shown(At("ContainAchievement")));
    EXPECT_EQ(Modules::statusGame, StatusGame::menu);
    Tap("ContainAchievement/MainCamera/ButtonHome", 120);
    EXPECT_TRUE(AtMenu());
  }
}

// A row's button on the world board races that player's verified run, as the server hands
// it out; a row whose run the server does not have leaves the page as it is.
TEST_F(GhostPlayTest, ARowsButtonRacesThatPlayersVerifiedRunFromTheServer) {
  const std::string host = "http://ghosts.test";
  std::ifstream in(Shared().bot);
  const std::string botText{std::istreambuf_iterator<char>(in), {}};
  using Answer = bw::FakeWebClient::Answer;
  web.RouteIgnoringQuery(host + "/GetScoreKx.php", Answer::Text("Ann;Null;5000\nBob;Null;300"));
  web.RouteIgnoringQuery(host + "/GetGhostReplay.php", Answer::HttpError(404, "Error"));
  web.RouteIgnoringQuery(host + "/PostScoreKx.php", Answer::Text("Done"));
  StartGame(host);
  Modules::linkGet = host + "/GetScoreKx.php";
  GhostRaces::SetSource(std::make_shared<ServerGhostSource>(Shared().dir.path() / "ghosts"));
  Tap("ContainMainGame/UIMenu/ButtonRanking", 180);
  Tap("ContainAchievement/MainCamera/TabWorld", 60);
  auto* pageA = Modules::containAchievement->FindDescendant("MainCamera")->GetComponent<PageAchievement>();
  ASSERT_NE(pageA, nullptr);
  ASSERT_TRUE(pageA->worldArea.panelTop);
  bw::GameObject* content = pageA->worldArea.panelTop->FindDescendant("Content");
  ASSERT_NE(content, nullptr);
  ASSERT_EQ(content->childCount(), 2);
  // Each row's button, in the current language.
  std::vector<bw::GameObject*> buttons;
  for (int i = 0; i < 2; ++i) buttons.push_back(content->GetChild(i)->FindDescendant("ButtonGhost"));
  for (bw::GameObject* b : buttons) {
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(Shown(b));
    EXPECT_EQ(b->FindDescendant("TextGhost")->GetComponent<bw::Text>()->text,
              AllLanguages::topRaceGhost[Modules::indexLanguage]);
  }
  auto press = [&](bw::GameObject* button) {
    const bw::Vec2 p = button->GetComponent<bw::RectTransform>()->ScreenRect().center();
    input.QueueTouch(0, bw::TouchAction::Down, p);
    Frame();
    input.QueueTouch(0, bw::TouchAction::Up, p);
    Frames(60);
  };
  // Bob's run is not to be had: the page stays, saying nothing.
  web.ClearCalls();
  press(buttons[1]);
  bool asked = false;
  for (const auto& call : web.Calls()) {
    if (call.url != host + "/GetGhostReplay.php") continue;
    asked = true;
    EXPECT_EQ(call.fields, (bw::FormFields{{"board", "world"}, {"country", ""}, {"rank", "2"}}));
  }
  EXPECT_TRUE(asked);
  EXPECT_TRUE(Shown(At("ContainAchievement")));
  EXPECT_FALSE(Modules::startViewOnline);
  // Ann's run comes: the race against it starts from the menu and ends as the built-in
  // player's run beats an idle player.
  web.RouteIgnoringQuery(host + "/GetGhostReplay.php",
                         Answer::Text(bwreplay::EncodeBase64(bwreplay::Pack(botText))));
  press(buttons[0]);
  GhostRace* race = GhostRace::Current();
  ASSERT_NE(race, nullptr);
  EXPECT_EQ(race->failure(), "");
  EXPECT_FALSE(Shown(At("ContainAchievement")));
  long long frame = 0;
  for (; frame < 60 * 240 && !Shown(At(kResultOk)); ++frame) Frame();
  ASSERT_TRUE(Shown(At(kResultOk)));
  EXPECT_FALSE(Modules::panelViewEnemy->GetComponent<RunEffectViewEnemy>()->mesWin);
  Tap(kResultOk, 120);
  EXPECT_TRUE(AtMenu());
}

TEST_F(GhostPlayTest, WithoutAGhostSourceTheLeaderboardHasNoGhostButton) {
  StartGame();
  Tap("ContainMainGame/UIMenu/ButtonRanking");
  EXPECT_FALSE(Shown(At(kGhostButton)));
}

}  // namespace
