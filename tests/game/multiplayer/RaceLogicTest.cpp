// The room manager and the boxes on the in-memory room service: names, the milestone
// table, the count-down's life, matchmaking's requests, the lobby and the room box.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RaceDevice.h"
#include "engine/image/ImageCodec.h"
#include "engine/image/Sprite.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "engine/image/Texture.h"
#include "engine/scene/GameObject.h"
#include "engine/services/fakes/FakeRoomClient.h"
#include "engine/ui/InputField.h"
#include "engine/web/FakeWebClient.h"
#include "engine/web/WebClient.h"
#include "game/core/SaveLoadData.h"
#include "game/multiplayer/MessageNetwork.h"
#include "game/multiplayer/OnlineNames.h"
#include "game/multiplayer/RaceRewards.h"
#include "game/multiplayer/SendViewEnemy.h"

namespace {

using racetest::RaceDevice;

TEST(OnlineNamesTest, NamesKeepToTheSaveLettersWithoutTheListSeparator) {
  struct Case {
    const char* name;
    bool valid;
  };
  // The rows mark the edges: 16 letters pass and 17 fail. The semicolon is refused because it
  // separates the names in the player list; spaces, angle and square brackets, an accented letter
  // and the empty name fail too.
  const Case cases[] = {
      {"Play123", true},        {"a-b.c,d/e", true},   {"Bo;b", false},  {"<b>Ann</b>", false},
      {"Ann Lee", false},       {"", false},           {"Zoë", false},   {"ABCDEFGHIJKLMNOP", true},
      {"ABCDEFGHIJKLMNOPQ", false}, {"[ff0000]x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(OnlineNames::IsValid(c.name), c.valid) << c.name;
  EXPECT_EQ(OnlineNames::Trim("  Ann \t"), "Ann");
  EXPECT_EQ(OnlineNames::ImportDataArray({}, ";"), "");
  EXPECT_EQ(OnlineNames::ImportDataArray({"A", "B"}, ";"), "A;B");
  // The empty part between two separators is kept, so "A;;B" gives three entries and later ones
  // keep their positions.
  EXPECT_EQ(OnlineNames::ExportDataArray("A;;B", ";"), (std::vector<std::string>{"A", "", "B"}));
}

TEST(RaceRewardsTest, MilestonesPaySixteenThousandInAllWhateverTheOrder) {
  struct Case {
    int totalWin, bonusWin, coins, after;
    const char* title;
  };
  // A row gives total wins, milestones already paid, coins due now, milestones paid afterwards and
  // the title. The steps are 1000 at 3 wins, 5000 at 10 and 10000 at 30, and missed ones are made
  // up: 10 wins with none paid give 1000 + 5000 = 6000, and 30 wins with one paid give 5000 +
  // 10000 = 15000. Above 100 wins nothing is paid, even if no milestone was taken.
  const Case cases[] = {
      {2, 0, 0, 0, ""},       {3, 0, 1000, 1, "3"},   {4, 1, 0, 1, ""},       {9, 0, 1000, 1, "3"},
      {10, 0, 6000, 2, "10"}, {10, 1, 5000, 2, "10"}, {11, 2, 0, 2, ""},      {30, 0, 16000, 3, "30"},
      {30, 1, 15000, 3, "30"}, {30, 2, 10000, 3, "30"}, {31, 3, 0, 3, ""},   {100, 2, 10000, 3, "30"},
      {101, 0, 0, 0, ""},
  };
  for (const auto& c : cases) {
    const auto m = RaceRewards::ForWin(c.totalWin, c.bonusWin);
    EXPECT_EQ(m.bonusCoins, c.coins) << c.totalWin << "/" << c.bonusWin;
    EXPECT_EQ(m.bonusWinAfter, c.after) << c.totalWin << "/" << c.bonusWin;
    EXPECT_EQ(m.title, c.title) << c.totalWin << "/" << c.bonusWin;
  }
}

// Ann and Bob are two devices in one process on one in-memory room service. Nothing moves unless a
// test runs frames, so each test decides how far matchmaking or the race gets. Tests that need a
// fresh pair call TearDown() and then SetUp() themselves.
class RaceLogicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    annClient = std::make_unique<bw::FakeRoomClient>(cloud);
    bobClient = std::make_unique<bw::FakeRoomClient>(cloud);
    ann = std::make_unique<RaceDevice>(*annClient, "Ann", "device-ann-01");
    bob = std::make_unique<RaceDevice>(*bobClient, "Bob", "device-bob-02");
  }
  // The devices go first because each holds a reference to its room client, and the next SetUp()
  // replaces those clients.
  void TearDown() override {
    bob.reset();
    ann.reset();
  }
  void Round(float dt = 0.1f) {
    ann->Frames(1, dt);
    bob->Frames(1, dt);
  }
  // The condition is tested before each round, so one that already holds costs no frame, and once
  // more after the last round. The default of 400 rounds at 0.1 is 40 seconds of game time.
  bool PumpUntil(const std::function<bool()>& done, int rounds = 400) {
    for (int i = 0; i < rounds; ++i) {
      if (done()) return true;
      Round();
    }
    return done();
  }
  // Ann is waited into a room before Bob starts to look, which makes her the master and leads Bob
  // to her room. Bob's own list is the one waited for, as it fills only after Ann has answered
  // him.
  void Meet() {
    ann->OpenFindBox();
    ASSERT_TRUE(PumpUntil([&] { return annClient->InRoom(); }));
    bob->OpenFindBox();
    ASSERT_TRUE(PumpUntil([&] { return bob->With([] { return Modules::listNamePlayer.size() == 2; }); }));
  }
  // Modules holds the state of whichever device ran last, so the flag has to be read through
  // With(), which first brings this device's state in.
  static bool Racing(RaceDevice& d) {
    return d.With([] { return Modules::startViewOnline; });
  }

  // Declared before the clients and devices so that it is destroyed after them.
  bw::FakeRoomCloud cloud;
  std::unique_ptr<bw::FakeRoomClient> annClient, bobClient;
  std::unique_ptr<RaceDevice> ann, bob;
};

TEST_F(RaceLogicTest, AStoredNameIsCleanedBeforeItTravelsAndAReceivedOneIsChecked) {
  struct Case {
    const char* stored;
    const char* listed;
  };
  // Only the characters that are not allowed are dropped, not whole tags: "<i>Bob</i>" loses its
  // angle brackets and becomes "iBob/i", since the slash is a valid letter.
  const Case cases[] = {{"Bo;b", "Bob"}, {"<i>Bob</i>", "iBob/i"}, {"Bob Lee", "BobLee"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    TearDown();
    SetUp();
    // Set after the device is built and before the meeting, because the name is cleaned on its way
    // into the room. The cleaned form also replaces the stored one, which the last check of the
    // loop reads.
    bob->Run([&] { Modules::namePlayOnline = c.stored; });
    Meet();
    ann->With([&] { EXPECT_EQ(Modules::listNamePlayer, (std::vector<std::string>{"Ann", c.listed})); });
    bob->With([&] { EXPECT_EQ(Modules::namePlayOnline, c.listed); });
  }

  // A joiner without the game's own checks: a name that would split the list is not
  // taken; a sound one is, once.
  TearDown();
  SetUp();
  ann->OpenFindBox();
  ASSERT_TRUE(PumpUntil([&] { return annClient->InRoom(); }));
  // Eve is a bare room client with no device around it, so the test has to pump her between the
  // steps itself.
  bw::FakeRoomClient eve(cloud);
  bw::ConnectSettings s;
  s.appVersion = NetworkMagnager::kGameVersion;
  ASSERT_TRUE(eve.Connect(s));
  eve.Pump();
  ASSERT_TRUE(eve.JoinRoom(annClient->CurrentRoom()->name));
  eve.Pump();
  // The order matters: the two refused names come first and would take the free place if they were
  // accepted. "Mal" is sound in itself and shows that a second request after "Eve" changes
  // nothing.
  for (const char* name : {"Eve;Mal", "[b]Eve", "Eve", "Mal"})
    eve.SendRemoteCall(1, "AskJoinRoom", bw::RpcTarget::Master, {std::string(name)});
  for (int i = 0; i < 3; ++i) ann->Frames(1);
  ann->With([] { EXPECT_EQ(Modules::listNamePlayer, (std::vector<std::string>{"Ann", "Eve"})); });
}

TEST_F(RaceLogicTest, TheCountDownEndsWithItsRoomAndStartsNothing) {
  Meet();
  // Waiting for "2" makes sure the count is under way when Bob cancels. The text belongs to Ann's
  // own scene object and not to Modules, so it can be read without With().
  ASSERT_TRUE(PumpUntil([&] { return ann->countText->text == "2"; }));
  bob->Run([&] { bob->manager->CancelRoom(); });
  // 80 rounds are 8 seconds of game time, which gives a count-down left running the chance to show
  // itself.
  for (int i = 0; i < 80; ++i) Round();
  EXPECT_FALSE(annClient->InRoom()) << "the one left behind leaves too";
  EXPECT_TRUE(cloud.Rooms().empty());
  EXPECT_FALSE(Racing(*ann));
  EXPECT_FALSE(Racing(*bob));
  ann->With([&] {
    EXPECT_FALSE(ann->findBox->gameObject().activeSelf());
    EXPECT_FALSE(ann->findBox->IsInvoking()) << "no count-down or check is left running";
    EXPECT_EQ(Modules::loseNow + Modules::winNow + Modules::failNow, 0);
  });
  // Reopened, the box starts over from 3.
  ann->OpenFindBox();
  EXPECT_EQ(ann->findBox->countTime, 3);
}

// In both halves a room comes into being while the box is closed; what differs is who asked for
// it. A closed box alone must therefore not make the manager leave, or rooms made from the lobby
// would be lost.
TEST_F(RaceLogicTest, ABoxClosedWhileItsRoomIsMadeLeavesItButALobbyRoomStays) {
  ann->OpenFindBox();
  // The random join fails and the create goes out; the box closes before it lands.
  ASSERT_TRUE(PumpUntil([&] { return !cloud.Rooms().empty(); }));
  ann->Run([&] { ann->findBox->ButtonCloseBox(); });
  for (int i = 0; i < 5; ++i) Round();
  EXPECT_FALSE(annClient->InRoom());
  EXPECT_TRUE(cloud.Rooms().empty());

  // The box stays closed; a room made from the lobby is kept.
  ann->Run([&] { ASSERT_TRUE(ann->manager->CreateNamedRoom("Lobby1")); });
  for (int i = 0; i < 5; ++i) Round();
  EXPECT_TRUE(annClient->InRoom());
  ann->With([] { EXPECT_EQ(Modules::listNamePlayer, (std::vector<std::string>{"Ann"})); });
}

// The kick comes right after the meeting, while the count-down has not yet started the race, so
// both players part without a win or a loss.
TEST_F(RaceLogicTest, AKickSendsTheSecondPlayerAwayOnlyBeforeTheRace) {
  Meet();
  ann->Run([&] { ann->manager->KickPlayer(); });
  for (int i = 0; i < 5; ++i) Round();
  EXPECT_FALSE(bobClient->InRoom());
  EXPECT_FALSE(annClient->InRoom()) << "the master leaves the room it is left alone in";
  ann->With([] { EXPECT_EQ(Modules::loseNow + Modules::winNow, 0); });
  bob->With([] { EXPECT_EQ(Modules::loseNow + Modules::winNow, 0); });
}

TEST_F(RaceLogicTest, ALostLinkWhileWaitingCountsNothingAndDuringTheRaceALossAndABreakOff) {
  ann->OpenFindBox();
  ASSERT_TRUE(PumpUntil([&] { return annClient->InRoom(); }));
  cloud.DropClient(*annClient);
  for (int i = 0; i < 5; ++i) Round();
  ann->With([] { EXPECT_EQ(Modules::failNow + Modules::loseNow, 0); });

  // Win, loss and break-off counts live in each device's state, so a new pair starts the second
  // half from zero.
  TearDown();
  SetUp();
  Meet();
  ASSERT_TRUE(PumpUntil([&] { return Racing(*ann) && Racing(*bob); }));
  cloud.DropClient(*annClient);
  // Both flags are waited for because the two sides learn of the drop separately. Ann's single
  // lost link is booked twice, as a break-off and as a loss, while Bob gets the win.
  ASSERT_TRUE(PumpUntil([&] { return !Racing(*ann) && !Racing(*bob); }));
  ann->With([] {
    EXPECT_EQ(Modules::failNow, 1);
    EXPECT_EQ(Modules::loseNow, 1);
  });
  bob->With([] { EXPECT_EQ(Modules::winNow, 1); });
}

TEST_F(RaceLogicTest, FallingOffTheTrackEndsTheRunLocallyAndGivesTheOpponentTheWin) {
  Meet();
  ASSERT_TRUE(PumpUntil([&] { return Racing(*ann) && Racing(*bob); }));
  // What the hero's fall-out check does: the race flag off, the room left, the run over.
  ann->Run([&] {
    // The flag is cleared before the room is left. A link lost while it is still on counts as a
    // loss, as the lost-link test shows, and a fall must not.
    Modules::startViewOnline = false;
    Modules::statusGame = StatusGame::over;
    annClient->LeaveRoom();
  });
  // Only Bob is waited for, as Ann's flag was cleared by hand above.
  ASSERT_TRUE(PumpUntil([&] { return !Racing(*bob); }));
  bob->With([] { EXPECT_EQ(Modules::winNow, 1); });
  ann->With([] {
    EXPECT_EQ(Modules::loseNow + Modules::winNow + Modules::failNow, 0) << "no race result for a fall";
    EXPECT_FALSE(Modules::resultOnlineBox->activeSelf());
  });
}

TEST_F(RaceLogicTest, TheMastersHandShakeCallsRepeatedChangeNothing) {
  Meet();
  ASSERT_TRUE(PumpUntil([&] { return Racing(*ann) && Racing(*bob); }));
  // This counts the rooms in the cloud; the stream objects are checked through each client further
  // down.
  const auto objectsBefore = cloud.Rooms().size();
  // Ann is the master, so these calls cannot be turned down for coming from the wrong sender; they
  // must be harmless because the race already runs. The list with a third name shows that Bob's
  // player list no longer changes either.
  ann->Run([&] {
    for (const char* call : {"SendSyncServer", "SendStartGame"})
      annClient->SendRemoteCall(1, call, bw::RpcTarget::All);
    annClient->SendRemoteCall(1, "SendJoinRoom", bw::RpcTarget::Others, {std::string("Ann;Bob;Eve")});
    ann->manager->StartGame();
  });
  for (int i = 0; i < 5; ++i) Round();
  EXPECT_EQ(cloud.Rooms().size(), objectsBefore);
  EXPECT_EQ(annClient->Objects().size(), 2u) << "one stream object each, no more";
  EXPECT_EQ(bobClient->Objects().size(), 2u);
  bob->With([] { EXPECT_EQ(Modules::listNamePlayer, (std::vector<std::string>{"Ann", "Bob"})); });
  EXPECT_TRUE(Racing(*ann));
  EXPECT_TRUE(Racing(*bob));
}

TEST_F(RaceLogicTest, TheOlderSenderSendsToTheOtherPlayerOnlyAndTakesOnlySoundFrames) {
  std::map<RaceDevice*, SendViewEnemy*> senders;
  for (RaceDevice* d : {ann.get(), bob.get()}) {
    // The one frame after this work lets the component start its repeated sending. Without it, the
    // CancelInvoke() on Bob's copy below could come before there is anything to cancel.
    d->Run([&] {
      bw::GameObject* o = d->world->CreateObject("SendViewEnemy");
      auto* s = o->AddComponent<SendViewEnemy>();
      s->myRender = d->render;
      s->myImage = o->AddComponent<bw::RawImage>();
      senders[d] = s;
    }, 1);
  }
  // Only Ann's copy sends.
  bob->Run([&] { senders[bob.get()]->CancelInvoke(); });
  Meet();
  ASSERT_TRUE(PumpUntil([&] { return Racing(*ann) && Racing(*bob); }));
  // The count so far is noted and the call log emptied, so the checks below see only the next ten
  // rounds.
  const int before = senders[bob.get()]->FramesShown();
  annClient->ClearCalls();
  for (int i = 0; i < 10; ++i) Round();
  // Ten rounds should bring about ten frames; asking for eight leaves room for frames still on
  // their way at either end.
  EXPECT_GE(senders[bob.get()]->FramesShown() - before, 8);
  EXPECT_EQ(senders[ann.get()]->FramesShown(), 0) << "a sender never shows its own frames";
  for (const auto& call : annClient->Calls()) {
    if (call.find("SendImage") != std::string::npos) {
      EXPECT_NE(call.find("Others"), std::string::npos) << call;
    }
  }
  bob->With([&] { EXPECT_EQ(senders[bob.get()]->myImage->texture, senders[bob.get()]->receiveImage); });

  // Frames of another size, too large or not pictures are dropped; the last good one stays.
  ann->Run([&] { senders[ann.get()]->CancelInvoke(); });
  // Ann's repeated sending was stopped first, or her next good frame would change both values.
  // They are compared separately because a bad frame might go uncounted and still have overwritten
  // the pixels.
  const auto good = senders[bob.get()]->receiveImage->Data();
  const int shown = senders[bob.get()]->FramesShown();
  bw::Texture wide(61, 80, bw::PixelFormat::RGB8);
  // Each entry is unfit in its own way: a real JPEG of the wrong width, 40,960 bytes of filler,
  // and two bytes that are no picture.
  for (const bw::NetBytes& bad : {bw::EncodeJpeg(wide, 75), bw::NetBytes(40 * 1024, 0xff), bw::NetBytes{1, 2}})
    annClient->SendRemoteCall(2, "SendImage", bw::RpcTarget::Others, {bad});
  for (int i = 0; i < 3; ++i) Round();
  EXPECT_EQ(senders[bob.get()]->FramesShown(), shown);
  EXPECT_EQ(senders[bob.get()]->receiveImage->Data(), good);
}

TEST_F(RaceLogicTest, APictureFromTheOtherPlayerIsDecodedOnlyWithinItsLimits) {
  Meet();
  // The colours change from pixel to pixel so that the JPEG has real detail to store. Red grows by
  // 37 a column and wraps at 255: column 7 gets 259 % 255 = 4.
  auto jpegOf = [](int w, int h, int quality) {
    bw::Texture t(w, h, bw::PixelFormat::RGB8);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) t.SetPixel(x, y, bw::Color{(x * 37 % 255) / 255.0f, (y * 91 % 255) / 255.0f, 0.5f, 1});
    return bw::EncodeJpeg(t, quality);
  };
  struct Case {
    const char* what;
    bw::NetValues args;
    bool taken;
  };
  // A picture that would decode, but is padded past the cap.
  auto padded = jpegOf(128, 128, 75);
  // One byte over the cap is enough. The first case accepts the same picture without padding, so
  // only the added length can be the reason for the refusal.
  padded.resize(NetworkMagnager::kMaxAvatarBytes + 1, 0);
  // The 300 x 100 picture is too large in one direction only, so a check of width alone or of area
  // would not do for both sides. The last case carries a good picture with one value too many.
  const Case cases[] = {
      {"a 128 x 128 picture", {jpegOf(128, 128, 75)}, true},
      {"larger than 256 pixels", {jpegOf(300, 100, 75)}, false},
      {"more than 64 KB", {padded}, false},
      {"not a picture", {bw::NetBytes{1, 2, 3}}, false},
      {"text instead of bytes", {std::string("hello")}, false},
      {"two arguments", {jpegOf(32, 32, 75), 1}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied before each case, so a sprite found afterwards can only come from this case's call.
    ann->Run([] { Modules::fbEnemyAvatar = nullptr; });
    bob->Run([&] { bobClient->SendRemoteCall(1, "SendSyncAvatar", bw::RpcTarget::Others, c.args); });
    // Rounds of zero length deliver the messages without moving game time on, so the count-down
    // does not advance while the cases run.
    for (int i = 0; i < 3; ++i) Round(0.0f);
    ann->With([&] { EXPECT_EQ(Modules::fbEnemyAvatar != nullptr, c.taken); });
  }
}

TEST_F(RaceLogicTest, TheWinsPanelCountsOncePerRaceAndPaysItsMilestones) {
  struct Case {
    int totalWinBefore, bonusWinBefore, coins;
    const char* title;
    int bonusWinAfter;
    bool saved;
  };
  // The bonus counts the win being shown: 9 wins before make 10, and with one milestone paid that
  // gives 5000. From 29 with none paid, all three fall due: 1000 + 5000 + 10000 = 16000. At 100
  // the total stays put and nothing is written.
  const Case cases[] = {
      {2, 0, 1000, "WIN 3 TIMES", 1, true}, {3, 1, 0, "", 1, true}, {9, 1, 5000, "WIN 10 TIMES", 2, true},
      {29, 0, 16000, "WIN 30 TIMES", 3, true}, {100, 3, 0, "", 3, false},
  };
  ann->Run([&] {
    auto* avatar = ann->world->CreateObject("AvatarEnemy", &ann->panel->gameObject());
    ann->panel->avatarEnemy = avatar->AddComponent<bw::Image>();
    Modules::iconAvatarNull = bw::Sprite::Create(std::make_shared<bw::Texture>(8, 8, bw::PixelFormat::RGB8), {0, 0, 8, 8});
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.totalWinBefore);
    ann->Run([&] {
      Modules::totalWin = c.totalWinBefore;
      Modules::bonusWin = c.bonusWinBefore;
      // A known line is stored before each case, so the check at the end can tell what the panel
      // left in the store.
      Modules::bonusFirst = 5;
      Modules::SaveBonusWinFirst();
      // The win count runs on from row to row, so each row compares against its own starting
      // value.
      const int wins = Modules::winNow;
      ann->panel->gameObject().SetActive(true);
      ann->panel->ResetView();
      EXPECT_EQ(ann->panel->avatarEnemy->sprite, Modules::iconAvatarNull) << "no picture came: the placeholder";
      // Only the first call after ResetView() counts. The second would add a win and the third a
      // loss if the panel did not remember that this race already has its result.
      ann->panel->StartView(true);
      ann->panel->StartView(true);
      ann->panel->StartView(false);
      EXPECT_EQ(Modules::winNow, wins + 1) << "one result per race";
      EXPECT_EQ(Modules::loseNow, 0);
      EXPECT_EQ(ann->panel->bonusCoins, c.coins);
      EXPECT_EQ(ann->panel->stringTitle, c.title);
      EXPECT_EQ(Modules::bonusWin, c.bonusWinAfter);
      const int total = std::min(c.totalWinBefore + 1, 100);
      EXPECT_EQ(Modules::totalWin, total);
      // The stored line is bonusFirst, bonusWin and totalWin joined by semicolons; the first row
      // ends as "5;1;3".
      const std::string expected = c.saved ? "5;" + std::to_string(c.bonusWinAfter) + ";" + std::to_string(total)
                                           : "5;" + std::to_string(c.bonusWinBefore) + ";" + std::to_string(c.totalWinBefore);
      EXPECT_EQ(SaveLoadData::LoadData("SaveBonusWinFirst", true), expected);
    });
  }
  ann->Run([&] {
    // Without this reset the loss would be taken for another result of the race already counted.
    ann->panel->ResetView();
    ann->panel->StartView(false);
    EXPECT_EQ(Modules::loseNow, 1);
    EXPECT_EQ(ann->panel->textMessage->text, "YOU\nLOSE");
  });
}

TEST_F(RaceLogicTest, TheLobbyListsTenRoomsAndSavesTrimmedNames) {
  // Twelve rooms made by other players.
  std::vector<std::unique_ptr<bw::FakeRoomClient>> others;
  // Two rooms more than the list shows, so the limit of ten is really reached. The clients stay in
  // the vector to the end of the test to keep their rooms occupied.
  for (int i = 0; i < 12; ++i) {
    others.push_back(std::make_unique<bw::FakeRoomClient>(cloud));
    bw::ConnectSettings s;
    s.appVersion = NetworkMagnager::kGameVersion;
    others.back()->Connect(s);
    others.back()->Pump();
    bw::RoomOptions o;
    o.maxPlayers = 2;
    others.back()->CreateRoom(i == 0 ? "<b>big</b>" : "Room" + std::to_string(i), o);
  }
  bw::GameObject* lobbyObject = nullptr;
  MessageNetwork* lobby = nullptr;
  bw::GameObject* list = nullptr;
  ann->Run([&] {
    bw::World& w = *ann->world;
    lobbyObject = w.CreateObject("MessageNetwork");
    lobby = lobbyObject->AddComponent<MessageNetwork>();
    list = w.CreateObject("ContentListRoom", lobbyObject);
    // This item serves as the template: the list adds entries named "Room" beside it, and it must
    // be hidden itself.
    bw::GameObject* item = w.CreateObject("Item", list);
    w.CreateObject("Member", item)->AddComponent<bw::Text>();
    w.CreateObject("Name", item)->AddComponent<bw::Text>();
    item->AddComponent<ButtonRoom>();
    lobby->contentListRoom = list;
    for (auto* input : {&lobby->inputNamePlay, &lobby->inputNameRoom}) {
      bw::GameObject* o = w.CreateObject("Input", lobbyObject);
      *input = o->AddComponent<bw::InputField>();
      bw::GameObject* ph = w.CreateObject("Placeholder", o);
      (*input)->placeholder = ph->AddComponent<bw::Text>();
    }
    // The frames run after this work, 40 of them or 4 seconds, which gives the link time to come
    // up and the list time to fill.
    ann->manager->Connect();
    lobby->CallStart();
  }, 40);
  ann->With([&] {
    int entries = 0;
    for (const auto& child : list->children()) entries += child->name() == "Room";
    EXPECT_EQ(entries, 10);
    EXPECT_FALSE(list->FindChild("Item")->activeSelf());
    bw::Text* first = list->FindChild("Room")->FindChild("Name")->GetComponent<bw::Text>();
    EXPECT_EQ(first->visibleText(), "<b>big</b>") << "a room name is shown as written, not as markup";
    // One player, the room's maker, out of the two places set in maxPlayers.
    EXPECT_EQ(list->FindChild("Room")->FindChild("Member")->GetComponent<bw::Text>()->text, "1/2");
  });

  // A name that is empty or could corrupt the list flashes its input red and sends nothing.
  for (const char* bad : {"   ", "Ann;Bob"}) {
    SCOPED_TRACE(bad);
    ann->Run([&] {
      // Three spaces are empty once trimmed, and "Ann;Bob" contains the list separator.
      lobby->inputNamePlay->SetText(bad);
      lobby->ButtonCreateRoom();
      // The red is checked in the same turn as the click, before any frame runs. The 12 frames
      // that follow, 1.2 seconds, must bring the original colour back.
      EXPECT_EQ(lobby->inputNamePlay->placeholder->color, (bw::Color{1, 0, 0, 1}));
      EXPECT_EQ(Modules::namePlayOnline, "Ann");
    }, 12);
    ann->With([&] { EXPECT_EQ(lobby->inputNamePlay->placeholder->color, lobby->originColorPlay); });
  }
  EXPECT_FALSE(annClient->InRoom());

  ann->Run([&] {
    lobby->inputNamePlay->SetText("  Annie ");
    lobby->inputNameRoom->SetText(" Track7 ");
    lobby->ButtonCreateRoom();
  }, 3);
  ann->With([&] {
    EXPECT_EQ(Modules::namePlayOnline, "Annie");
    EXPECT_EQ(Modules::nameRoomOnline, "Track7");
    EXPECT_EQ(SaveLoadData::LoadData("NetworkNamePlay", false), "Annie");
  });
  ASSERT_TRUE(annClient->InRoom());
  EXPECT_EQ(annClient->CurrentRoom()->name, " Track7 ") << "the room keeps the name as typed";
}

TEST_F(RaceLogicTest, TheRankingTabShowsTheBoardOnceThePostHasEnded) {
  using Answer = bw::FakeWebClient::Answer;
  struct Case {
    const char* what;
    Answer post, board;
    bool shown;
  };
  // The post's answer does not decide whether the board appears; the board's own answer does. The
  // text "null" stands for no board and leaves the loading text up.
  const Case cases[] = {
      {"stored post", Answer::Text("Done"), Answer::Text("Ann;Null;3\nBob;Null;1"), true},
      {"refused post: the board still comes", Answer::Text("Error"), Answer::Text("Ann;Null;3"), true},
      {"no board yet", Answer::Text("Done"), Answer::Text("null"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The web client reads this variable as its clock, so answers arrive only as the loop below
    // moves it on, 2 seconds in all.
    double now = 0;
    bw::FakeWebClient web([&] { return now; });
    ann->services.web = &web;
    bw::SetWeb(&web);
    MessageNetwork* lobby = nullptr;
    ann->Run([&] {
      Modules::linkPost = "http://scores.test/PostScoreKx.php";
      Modules::linkGetDataMultiplayer = "http://scores.test/GetDataMultiplayerKx.php";
      web.Route(Modules::linkPost, c.post);
      web.Route(Modules::linkGetDataMultiplayer, c.board);
      bw::World& w = *ann->world;
      bw::GameObject* o = w.CreateObject("MessageNetwork");
      lobby = o->AddComponent<MessageNetwork>();
      lobby->contentFullB = w.CreateObject("ContentFullB", o);
      lobby->loadingTextB = w.CreateObject("LoadingTextB", o);
      bw::GameObject* board = w.CreateObject("ListTempMultiPlayer");
      bw::GameObject* content = w.CreateObject("Content", board);
      bw::GameObject* item = w.CreateObject("Item", content);
      for (const char* name : {"Name", "Score", "Index"}) w.CreateObject(name, item)->AddComponent<bw::Text>();
      // The template is inactive and lies outside ContentFullB, so the panel checked below must
      // have been placed there by the ranking code.
      board->SetActive(false);
      lobby->listTempMultiPlayer = board;
      lobby->ButtonRanking();
    });
    for (int i = 0; i < 20; ++i) {
      now += 0.1;
      // Run() does its work before the frame, so an answer delivered by Poll() can be handled in
      // the same round.
      ann->Run([&] { web.Poll(); }, 1);
    }
    ann->With([&] {
      EXPECT_EQ(static_cast<bool>(lobby->panelTopMultiPlayer), c.shown);
      EXPECT_EQ(lobby->loadingTextB->activeSelf(), !c.shown);
      EXPECT_EQ(lobby->contentFullB->activeSelf(), c.shown);
      if (c.shown) {
        EXPECT_EQ(lobby->panelTopMultiPlayer->parent(), lobby->contentFullB.get());
      }
    });
    // Both pointers are cleared before the local web client goes out of scope at the end of this
    // case.
    ann->services.web = nullptr;
    bw::SetWeb(nullptr);
    // The frame after Destroy() lets the removal finish before the next case builds its own lobby.
    ann->Run([&] { ann->world->Destroy(&lobby->gameObject()); }, 1);
  }
}

}  // namespace
