// The flows around a run, played on the shipped scenes by taps on their buttons: offers
// across a new day, recording and sharing a run, quitting, the rivals of the run; and
// through the program: quitting from a replayed tap, and replay files cut short.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "engine/device/Application.h"
#include "engine/device/Device.h"
#include "engine/prefs/PrefStore.h"
#include "engine/services/fakes/FakeRoomClient.h"
#include "engine/services/fakes/FakeVideoRecorder.h"
#include "engine/ui/Text.h"
#include "game/runner/HeroController.h"
#include "engine/web/FakeWebClient.h"
#include "game/core/Modules.h"
#include "game/core/SaveLoadData.h"
#include "game/localisation/AllLanguages.h"
#include "tests/support/FlowsPlay.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TempDir.h"

namespace {

const std::string kHost = "http://offers.test";
const std::string kMission = "7;2026-12-24;2;3;0;250";
const std::string kChallenge = "3;2026-12-24;RUN;1;2,5";

class FlowsTest : public bwtest::FlowsPlay {
 protected:
  void SetUp() override {
    web.RouteIgnoringQuery(kHost + "/GetMissions.php", bw::FakeWebClient::Answer::Text(kMission + "\r\n"));
    web.RouteIgnoringQuery(kHost + "/GetChallenge.php", bw::FakeWebClient::Answer::Text(kChallenge));
    bw::SetApp(&app);
  }
  void TearDown() override { bw::SetApp(nullptr); }
  bw::RecordingApplication app;
};

// ---- missions and the challenge across a new day -------------------------------------

struct DayCase {
  const char* what;
  const char* oldDay;  // "SaveOldDay" of the last start
  bool taken;          // yesterday's finished offers, sent again, are taken
};

class NewDayTest : public FlowsTest, public ::testing::WithParamInterface<DayCase> {
 protected:
  void BeforeLoading() override {
    FlowsTest::BeforeLoading();
    // Both offers were finished at the last start; the service sends the same ones again.
    SaveLoadData::SaveData("SaveDataMissionsOld", kMission, true);
    SaveLoadData::SaveData("SaveDataChallengeOld", kChallenge, true);
    SaveLoadData::SaveData("SaveOldDay", GetParam().oldDay, true);
  }
};

TEST_P(NewDayTest, YesterdaysFinishedOffersAreTakenAgainOnlyOnANewDay) {
  StartGame(kHost);
  ASSERT_TRUE(AtMenu());
  const DayCase& c = GetParam();
  EXPECT_EQ(Modules::dataMissionsUse, c.taken ? kMission : "") << c.what;
  EXPECT_EQ(Modules::dataChallengeUse, c.taken ? kChallenge : "") << c.what;
  Tap("ContainMainGame/UIMenu/ButtonMissions");
  EXPECT_EQ(Shown(At("Boxes/MissionsBox/ParentContent")), c.taken) << c.what;
  Tap("Boxes/MissionsBox/ButtonClose");
  Tap("ContainMainGame/UIMenu/ButtonChallenge");
  EXPECT_EQ(Shown(At("Boxes/ChallengeBox/ParentContent")), c.taken) << c.what;
  Tap("Boxes/ChallengeBox/ButtonClose");
  EXPECT_TRUE(AtMenu());
  EXPECT_EQ(SaveLoadData::LoadData("SaveOldDay", true), "24;12;2026");
}

INSTANTIATE_TEST_SUITE_P(Days, NewDayTest,
                         ::testing::Values(DayCase{"a new day", "23;12;2026", true},
                                           DayCase{"the same day", "24;12;2026", false}));

// ---- recording and sharing a run ------------------------------------------------------

class ShareTest : public FlowsTest {
 protected:
  void BeforeLoading() override {
    FlowsTest::BeforeLoading();
    SaveLoadData::SaveData("SaveScore", "4321", true);
  }
  void StartRun() {
    Tap("ContainMainGame/UIMenu/ButtonPlay", 1);
    for (int i = 0; i < 60 * 10 && Modules::statusGame != StatusGame::play; ++i) Frame();
    ASSERT_EQ(Modules::statusGame, StatusGame::play);
    Frames(60);
  }
  bw::FakeVideoRecorder& recorder() { return fakes.recorder; }
};

TEST_F(ShareTest, ARecordedRunIsSharedFromThePauseBoxWithTheBestScoreAndTheTakeStopped) {
  recorder().ReportReady(true);
  StartGame(kHost);
  ASSERT_TRUE(AtMenu());
  const std::string upload = "ContainMainGame/UIMenu/ButtonUploadVideo";
  EXPECT_FALSE(Pressable(upload)) << "nothing recorded yet";
  Tap("ContainMainGame/UIMenu/ButtonRecord");
  ASSERT_TRUE(recorder().IsRecording());
  EXPECT_TRUE(Pressable(upload)) << "a take waits to be shared";
  StartRun();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(Pressable("ContainMainGame/UIPlay/ButtonStopRecord")) << "the run can stop the take";
  Modules::scorePlayer = 99;  // this run's score is not what is shared
  Tap("ContainMainGame/UIPlay/ButtonPause");
  const std::string share = "Boxes/MesPauseGame/Window/ButShareVideo";
  ASSERT_TRUE(Shown(At("Boxes/MesPauseGame")));
  ASSERT_TRUE(Pressable(share)) << "the pause box offers the video";
  Tap(share);
  ASSERT_EQ(recorder().Shares().size(), 1u);
  EXPECT_EQ(recorder().Shares()[0].score.value_or(-1), 4321.0) << "the best score goes with the video";
  EXPECT_EQ(recorder().Shares()[0].title, AllLanguages::notifiTitle[Modules::indexLanguage]);
  EXPECT_FALSE(recorder().IsRecording()) << "the share stops the take first";
  EXPECT_FALSE(Pressable(share)) << "a shared video is not offered twice";
  EXPECT_EQ(page->statusRecord, 0);
}

TEST_F(ShareTest, WithoutARecorderReadyNothingRecordsAndNoBoxOffersAShare) {
  StartGame(kHost);
  ASSERT_TRUE(AtMenu());
  Tap("ContainMainGame/UIMenu/ButtonRecord");
  EXPECT_FALSE(recorder().IsRecording());
  EXPECT_EQ(page->statusRecord, 0);
  EXPECT_FALSE(Pressable("ContainMainGame/UIMenu/ButtonUploadVideo"));
  StartRun();
  if (HasFatalFailure()) return;
  EXPECT_FALSE(Shown(At("ContainMainGame/UIPlay/ButtonStopRecord")));
  Tap("ContainMainGame/UIPlay/ButtonPause");
  ASSERT_TRUE(Shown(At("Boxes/MesPauseGame")));
  EXPECT_FALSE(Pressable("Boxes/MesPauseGame/Window/ButShareVideo"));
  EXPECT_TRUE(recorder().Shares().empty());
}

// ---- rivals above 32 bits --------------------------------------------------------------

TEST_F(FlowsTest, RivalsScoresAboveThirtyTwoBitsAreKept) {
  web.RouteIgnoringQuery(kHost + "/PostScoreKx.php", bw::FakeWebClient::Answer::Text("Done"));
  web.RouteIgnoringQuery(kHost + "/GetScoreCountryKx.php",
                         bw::FakeWebClient::Answer::Text("Far;Null;5000000000\nNear;Null;2147483648\n"));
  StartGame(kHost);
  ASSERT_TRUE(AtMenu());
  Frames(120);
  ASSERT_EQ(Modules::fbNameEnemy, (std::vector<std::string>{"Far", "Near"}));
  EXPECT_FLOAT_EQ(Modules::fbHighScore[0], 5e9f);
  EXPECT_FLOAT_EQ(Modules::fbHighScore[1], 2147483648.0f);
}

// ---- an online race decided early, on the shipped scenes ------------------------------

// The other player is a scripted master on the same in-memory room service: it makes the
// room, answers the join, runs its half of the hand-shake and leaves when told to.
class ScriptedMaster {
 public:
  explicit ScriptedMaster(bw::FakeRoomCloud& cloud) : client(cloud) {
    events = client.Subscribe([this](const bw::RoomEvent& e) { OnEvent(e); });
    client.SetNickName("Rival");
    bw::ConnectSettings s;
    s.appVersion = "v1.0";
    client.Connect(s);
  }
  void Pump() {
    client.Pump();
    if (client.InLobby() && !asked) {
      asked = true;
      bw::RoomOptions o;
      o.maxPlayers = 2;
      client.CreateRoom("", o);
    }
  }
  void OnEvent(const bw::RoomEvent& e) {
    if (e.kind != bw::RoomEventKind::RemoteCall) return;
    if (e.method == "AskJoinRoom") {
      client.SendRemoteCall(1, "SendJoinRoom", bw::RpcTarget::Others, {std::string("Rival;") + std::get<std::string>(e.args[0])});
    } else if (e.method == "SendNullAvatar" || e.method == "SendSyncAvatar") {
      client.SetRoomOpen(false);
      client.InstantiateObject("PreSyncServer", bw::Vec3(0.0f), bw::Vec3(0.0f), 0);
      client.SendRemoteCall(1, "SendSyncServer", bw::RpcTarget::Others);
    } else if (e.method == "SendSyncClient") {
      client.SendRemoteCall(1, "SendStartGame", bw::RpcTarget::All);
    }
  }
  bw::FakeRoomClient client;
  bw::Subscription events;
  bool asked = false;
};

class EarlyRaceTest : public FlowsTest {
 protected:
  // Frames with the master's turn in each.
  void Play(int frames) {
    for (int i = 0; i < frames; ++i) {
      master.Pump();
      Frame();
    }
  }
  void RaceStarted() {
    StartGame(kHost);
    ASSERT_TRUE(AtMenu());
    Play(10);
    ASSERT_TRUE(master.client.InRoom());
    Tap("ContainMainGame/UIMenu/ButtonOnline", 1);
    for (int i = 0; i < 60 * 20 && Modules::statusGame != StatusGame::play; ++i) Play(1);
    ASSERT_EQ(Modules::statusGame, StatusGame::play);
    ASSERT_TRUE(Modules::startViewOnline);
  }
  // The result box comes and its button leads back to the menu.
  void ExpectResultThenMenu(const char* result) {
    for (int i = 0; i < 60 * 10 && !Shown(At("Boxes/ResultOnlineBox")); ++i) Play(1);
    ASSERT_TRUE(Shown(At("Boxes/ResultOnlineBox"))) << "no result box: the game is stuck";
    EXPECT_EQ(At("ContainMainGame/UIPlay/PanelViewEnemy/TextMessage")->GetComponent<bw::Text>()->text, result);
    std::string said = result;
    said.replace(said.find('\n'), 1, " ");
    EXPECT_EQ(At("Boxes/ResultOnlineBox/TextResult")->GetComponent<bw::Text>()->text.substr(0, said.size()), said)
        << "the box says how the race ended";
    EXPECT_FALSE(Modules::startViewOnline);
    Tap("Boxes/ResultOnlineBox/ButtonOkay", 120);
    EXPECT_TRUE(AtMenu());
  }
  ScriptedMaster master{fakes.cloud};
};

// The main page resets the opponent panel a second into the run (with rivals loaded; up
// to six without): a win that came before must still end the race.
TEST_F(EarlyRaceTest, AWinBeforeThePanelsResetStillEndsTheRaceWithItsResult) {
  web.RouteIgnoringQuery(kHost + "/PostScoreKx.php", bw::FakeWebClient::Answer::Text("Done"));
  web.RouteIgnoringQuery(kHost + "/GetScoreCountryKx.php", bw::FakeWebClient::Answer::Text("Ace;Null;900\n"));
  RaceStarted();
  if (HasFatalFailure()) return;
  ASSERT_FALSE(Modules::fbHighScore.empty());
  Play(30);
  master.client.LeaveRoom();
  ExpectResultThenMenu("YOU\nWIN");
  EXPECT_EQ(Modules::totalWin, 1);
}

// A crash before the page has put the opponent panel up still shows the loss.
TEST_F(EarlyRaceTest, ACrashBeforeTheOpponentPanelIsUpShowsTheLoss) {
  RaceStarted();
  if (HasFatalFailure()) return;
  Play(10);
  auto* hero = Modules::mainCharacter->GetComponent<HeroController>();
  hero->ColliderWithBarrier(TypeFalling::front);  // what running into a barrier does
  ExpectResultThenMenu("YOU\nLOSE");
  EXPECT_EQ(Modules::loseNow, 1);
}

// ---- quitting ---------------------------------------------------------------------------

TEST_F(FlowsTest, QuitGameInTheSettingsBoxAsksTheProgramToEnd) {
  StartGame(kHost);
  ASSERT_TRUE(AtMenu());
  Tap("ContainMainGame/UIMenu/ButtonSetting");
  ASSERT_TRUE(Shown(At("Boxes/MesSetting")));
  EXPECT_FALSE(app.QuitRequested());
  Tap("Boxes/MesSetting/ButtonQuitGame");
  EXPECT_TRUE(app.QuitRequested());
}

// Where the settings button and its box's quit button are, for a replayed tap.
struct QuitTaps {
  bw::Vec2 setting, quit;
};

class QuitPlaces : public FlowsTest {
 public:
  void TestBody() override {}
  QuitTaps Find() {
    SetUp();
    StartGame(kHost);
    QuitTaps t{Centre("ContainMainGame/UIMenu/ButtonSetting"), {}};
    Tap("ContainMainGame/UIMenu/ButtonSetting");
    t.quit = Centre("Boxes/MesSetting/ButtonQuitGame");
    TearDown();
    return t;
  }
};

// A recording's header with the given events, taken from a real recording.
std::string WithEvents(const std::filesystem::path& rec, long long frames, const std::string& events) {
  std::ifstream in(rec);
  std::ostringstream out;
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = line.substr(0, line.find(' '));
    if (key == "event" || key == "result" || key == "saved" || key == "end") continue;
    out << (key == "frames" ? "frames " + std::to_string(frames) : line) << "\n";
  }
  return out.str() + events;
}

std::string TapAt(long long frame, bw::Vec2 p) {
  std::ostringstream s;
  s << "event " << frame << " 0 5 " << p.x << " " << p.y << "\n"
    << "event " << frame + 2 << " 2 5 " << p.x << " " << p.y << "\n";
  return s.str();
}

class ProgramFlows : public ::testing::Test {
 protected:
  // A short headless run of the built-in player, recorded.
  std::filesystem::path Recorded() {
    const auto rec = dir / "run.rec";
    std::string out;
    EXPECT_EQ(bwtest::RunGameProgram("--headless --bot --runs 1 --seconds 3 --data-dir \"" + (dir / "home").string() +
                                         "\" --record \"" + rec.string() + "\"",
                                     &out),
              0)
        << out;
    return rec;
  }
  int Replay(const std::string& text, std::string* out) {
    const auto file = dir / "play.rec";
    std::ofstream(file) << text;
    return bwtest::RunGameProgram("--headless --replay \"" + file.string() + "\"", out);
  }
  bwtest::TempDir dir;
};

TEST_F(ProgramFlows, ATapOnQuitGameEndsTheProgram) {
  QuitTaps taps;
  {
    QuitPlaces places;
    taps = places.Find();
  }
  ASSERT_GT(taps.quit.x, 0) << "no quit button";
  const auto rec = Recorded();
  // The menu is up well before frame 600; the settings box opens, then QUIT GAME.
  const std::string text = WithEvents(rec, 3000, TapAt(600, taps.setting) + TapAt(700, taps.quit) + "end\n");
  std::string out;
  EXPECT_EQ(Replay(text, &out), 0) << out;
  EXPECT_NE(out.find("quit at frame 703"), std::string::npos) << out;
}

TEST_F(ProgramFlows, AReplayFileCutShortOrOnlyItsHeaderIsRefusedAsIncomplete) {
  const auto rec = Recorded();
  std::ifstream in(rec);
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(whole.size(), 200u);
  const std::string header = WithEvents(rec, 180, "");
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"only its header", header},
      {"cut short", whole.substr(0, whole.size() - 40)},
      {"cut inside its header", whole.substr(0, whole.find("seconds"))},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_NE(Replay(c.text, &out), 0) << c.what << "\n" << out;
    EXPECT_NE(out.find("incomplete recording"), std::string::npos) << c.what << "\n" << out;
  }
  std::string out;
  EXPECT_EQ(Replay(whole, &out), 0) << out;
  EXPECT_NE(out.find("matches"), std::string::npos) << out;
}

// The program on a data folder whose last start was an earlier day, with yesterday's
// finished offers sent again by a service on loopback: the start-up takes them, and so
// keeps them saved (a second read of the saved state on the same day refused them).
TEST_F(ProgramFlows, ANewDaysStartTakesYesterdaysFinishedOffersAgain) {
  const auto folder = dir / "home";
  auto withStore = [&](const std::function<void()>& work) {
    bw::DesktopDevice device(folder);
    bw::SetCurrentDevice(&device);
    auto store = bw::OpenSqlitePrefStore(folder / "prefs.sqlite");
    bw::SetPrefs(store.get());
    SaveLoadData::khoaBiMat = SaveLoadData::KeyForDevice(device.UniqueIdentifier());
    work();
    bw::SetPrefs(nullptr);
    bw::SetCurrentDevice(nullptr);
  };
  std::filesystem::create_directories(folder);
  withStore([] {
    SaveLoadData::SaveData("SaveGameGuide", "NO", true);
    SaveLoadData::SaveData("SaveOldDay", "1;1;2000", true);
    SaveLoadData::SaveData("SaveDataMissionsOld", kMission, true);
    SaveLoadData::SaveData("SaveDataChallengeOld", kChallenge, true);
  });
  httplib::Server service;
  auto answer = [](const std::string& text) {
    return [text](const httplib::Request&, httplib::Response& r) { r.set_content(text, "text/plain"); };
  };
  service.Post("/GetMissions.php", answer(kMission));
  service.Post("/GetChallenge.php", answer(kChallenge));
  const int port = service.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread serving([&] { service.listen_after_bind(); });
  std::string out;
  const int code = bwtest::RunGameProgram("--headless --bot --runs 1 --seconds 6 --data-dir \"" + folder.string() + "\"",
                                          &out, "BRINDLEWICK_HOST=http://127.0.0.1:" + std::to_string(port));
  service.stop();
  serving.join();
  ASSERT_EQ(code, 0) << out;
  std::string missions, challenge;
  withStore([&] {
    missions = SaveLoadData::LoadData("SaveDataMissions", true);
    challenge = SaveLoadData::LoadData("SaveDataChallenge", true);
  });
  EXPECT_EQ(missions, kMission) << out;
  EXPECT_EQ(challenge, kChallenge) << out;
}

}  // namespace
