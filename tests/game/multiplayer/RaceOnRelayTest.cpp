// Two game clients race through a real relay on the loopback: each has its own world and
// state, and the test pumps the relay and both devices until a condition holds.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "RaceDevice.h"
#include "engine/image/ImageCodec.h"
#include "engine/image/Sprite.h"
#include "engine/image/Texture.h"
#include "engine/scene/GameObject.h"
#include "engine/services/rooms/EnetRoomClient.h"
#include "game/multiplayer/OnlineRaceRun.h"
#include "server/rooms/RoomRelay.h"

namespace {

using racetest::RaceDevice;

// Both clients talk to the relay over real sockets, but the relay runs only when the test pumps
// it. Messages may therefore need a varying number of rounds, and tests wait for conditions
// instead of counting rounds up to an event.
class RaceOnRelayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    relay = std::make_unique<bw::rooms::RoomRelay>(bw::rooms::RelayOptions{});
    // Started before the clients are built, as they need its port.
    ASSERT_TRUE(relay->Start()) << relay->Error();
    annClient = std::make_unique<bw::EnetRoomClient>("127.0.0.1", relay->Port());
    bobClient = std::make_unique<bw::EnetRoomClient>("127.0.0.1", relay->Port());
    ann = std::make_unique<RaceDevice>(*annClient, "Ann", "device-ann-01");
    bob = std::make_unique<RaceDevice>(*bobClient, "Bob", "device-bob-02");
  }
  void TearDown() override {
    bob.reset();
    ann.reset();
  }
  // The relay goes first so that what the clients sent in the last round can reach both devices in
  // this one. The null checks allow a round when a device has been torn down.
  void Round() {
    relay->Pump(1);
    if (ann) ann->Frames(1, 0.05f);
    if (bob) bob->Frames(1, 0.05f);
  }
  // 4000 rounds at 0.05 are 200 seconds of game time, a wide limit because socket delivery does
  // not follow game time.
  bool PumpUntil(const std::function<bool()>& done, int rounds = 4000) {
    for (int i = 0; i < rounds; ++i) {
      if (done()) return true;
      Round();
    }
    return done();
  }
  static bool Racing(RaceDevice& d) {
    return d.With([] { return Modules::startViewOnline; });
  }
  static bool ResultShown(RaceDevice& d) {
    return d.With([] { return OnlineRaceRun::Result() != OnlineRaceRun::Outcome::None; });
  }
  static std::string ResultOf(RaceDevice& d) {
    return d.With([] { return std::string(OnlineRaceRun::ResultName(OnlineRaceRun::Result())); });
  }
  // Both meet through matchmaking and the race starts on both; the count-down figures
  // the master's box showed are kept.
  void MeetAndStart() {
    // Ann begins alone and is waited into her room, so she is the master in every test that starts
    // this way.
    ASSERT_TRUE(ann->With([] { return OnlineRaceRun::Begin(); }));
    ASSERT_TRUE(PumpUntil([&] { return annClient->InRoom(); }));
    ASSERT_TRUE(bob->With([] { return OnlineRaceRun::Begin(); }));
    std::string last;
    ASSERT_TRUE(PumpUntil([&] {
      const std::string now = ann->countText->text;
      // The text stands for many rounds, so it is noted only when it changes: reading "3", "3",
      // "2" stores "3", "2".
      if (!now.empty() && now != last) countDown.push_back(last = now);
      return Racing(*ann) && Racing(*bob);
    }));
    // Put into play by hand so that a later check for the stopped state sees a real change.
    ann->Run([] { Modules::statusGame = StatusGame::play; });
    bob->Run([] { Modules::statusGame = StatusGame::play; });
  }
  void WithCoins(RaceDevice& d, int coins) {
    d.Run([&] { Modules::coinPlayer = coins; });
  }

  std::unique_ptr<bw::rooms::RoomRelay> relay;
  std::unique_ptr<bw::EnetRoomClient> annClient, bobClient;
  std::unique_ptr<RaceDevice> ann, bob;
  // Not cleared by SetUp(), so it grows if a test meets twice; the test that reads it meets once.
  std::vector<std::string> countDown;
};

TEST_F(RaceOnRelayTest, PlayersMeetTradeNamesAndPicturesCountDownAndStartTogether) {
  // Given before the meeting, since pictures are traded there. Bob gets none, so one test covers
  // both a picture and the lack of one.
  ann->GivePicture({1, 0, 0, 1});
  MeetAndStart();
  EXPECT_EQ(countDown, (std::vector<std::string>{"3", "2", "1", "0"}));
  for (RaceDevice* d : {ann.get(), bob.get()}) {
    d->With([&] {
      EXPECT_EQ(Modules::listNamePlayer, (std::vector<std::string>{"Ann", "Bob"}));
      EXPECT_FALSE(d->findBox->gameObject().activeSelf()) << "the start hides the matchmaking box";
      EXPECT_TRUE(d->cameraObject->activeSelf());
      EXPECT_TRUE(d->manager->syncWrite);
      EXPECT_TRUE(d->manager->syncRead) << "each device reads the other's stream";
    });
  }
  EXPECT_TRUE(annClient->IsMasterClient());
  EXPECT_FALSE(annClient->CurrentRoom()->isOpen) << "nobody joins a race under way";
  bob->With([&] {
    ASSERT_TRUE(Modules::fbEnemyAvatar);
    EXPECT_EQ(Modules::fbEnemyAvatar->texture->Width(), 64);
    EXPECT_EQ(bob->findBox->enemyAvatar->sprite, Modules::fbEnemyAvatar);
  });
  ann->With([] { EXPECT_FALSE(Modules::fbEnemyAvatar) << "Bob has no picture and said so"; });

  // Live pictures flow both ways, each into one sprite reused for every frame.
  auto shown = [](RaceDevice& d) {
    // syncRead is the other player's stream object on this device, so this counts the pictures
    // that arrived, not those sent.
    return d.With([&] { return d.manager->syncRead->GetComponent<SendViewEnemyNew>()->FramesShown(); });
  };
  ASSERT_TRUE(PumpUntil([&] { return shown(*ann) >= 3 && shown(*bob) >= 3; }));
  auto sprite = bob->liveImage->sprite;
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->texture->Width(), 60);
  EXPECT_EQ(sprite->texture->Height(), 80);
  // One more frame has to arrive before the sprites are compared, or finding the same sprite would
  // not show that it was reused.
  const int before = shown(*bob);
  ASSERT_TRUE(PumpUntil([&] { return shown(*bob) > before; }));
  EXPECT_EQ(bob->liveImage->sprite, sprite);
}

TEST_F(RaceOnRelayTest, TheFirstToCrashLosesAndTheOtherWinsInBothOrders) {
  for (bool masterCrashes : {true, false}) {
    SCOPED_TRACE(masterCrashes ? "the master crashes first" : "the second player crashes first");
    TearDown();
    SetUp();
    MeetAndStart();
    // Taken after SetUp(), which replaces both devices; references from before it would dangle.
    RaceDevice& loser = masterCrashes ? *ann : *bob;
    RaceDevice& winner = masterCrashes ? *bob : *ann;
    // Different amounts, so that coins banked on the wrong device would show.
    WithCoins(loser, 7);
    WithCoins(winner, 11);
    loser.Crash();
    ASSERT_TRUE(PumpUntil([&] { return ResultShown(loser) && ResultShown(winner); }));
    // The winner crashing afterwards changes nothing: the race is over.
    winner.Crash();
    // 50 rounds, or 2.5 seconds of game time, give the late crash time to have an effect if it
    // could.
    for (int i = 0; i < 50; ++i) Round();
    loser.With([] {
      EXPECT_EQ(Modules::loseNow, 1);
      EXPECT_EQ(Modules::winNow, 0);
      EXPECT_EQ(Modules::failNow, 0);
      EXPECT_FALSE(Modules::startViewOnline);
      EXPECT_EQ(Modules::statusGame, StatusGame::stop);
    });
    winner.With([] {
      EXPECT_EQ(Modules::winNow, 1);
      EXPECT_EQ(Modules::loseNow, 0);
      EXPECT_EQ(Modules::totalWin, 1);
      EXPECT_FALSE(Modules::startViewOnline);
    });
    EXPECT_FALSE(annClient->InRoom());
    EXPECT_FALSE(bobClient->InRoom());
    EXPECT_EQ(ResultOf(loser), "lose");
    EXPECT_EQ(ResultOf(winner), "win");
    // The result box banks each run once.
    for (RaceDevice* d : {&loser, &winner}) {
      // The run is ended twice, through Finish() and through the result box's button. The totals
      // must still be 7 and 11, not 14 and 22.
      d->Run([] { OnlineRaceRun::Finish(); });
      d->ClickResultOkay();
    }
    loser.With([] { EXPECT_EQ(Modules::totalCoin, 7); });
    winner.With([] { EXPECT_EQ(Modules::totalCoin, 11); });
  }
}

TEST_F(RaceOnRelayTest, AVanishedOpponentGivesTheWinAndTheLostLinkCountsABreakOff) {
  MeetAndStart();
  // The relay cuts Bob off without his asking. His side books a loss and a break-off, while Ann,
  // whose own link held, books just a win.
  ASSERT_TRUE(relay->DropClient("Bob"));
  ASSERT_TRUE(PumpUntil([&] { return ResultShown(*ann) && ResultShown(*bob); }));
  ann->With([] {
    EXPECT_EQ(Modules::winNow, 1);
    EXPECT_EQ(Modules::failNow, 0);
  });
  bob->With([] {
    EXPECT_EQ(Modules::loseNow, 1);
    EXPECT_EQ(Modules::failNow, 1);
    EXPECT_EQ(Modules::statusGame, StatusGame::stop) << "the hero does not run on after a lost race";
  });
}

TEST_F(RaceOnRelayTest, ForgedCallsFromTheSecondPlayerAreIgnored) {
  ann->OpenFindBox();
  ASSERT_TRUE(PumpUntil([&] { return annClient->InRoom(); }));
  bob->OpenFindBox();
  ASSERT_TRUE(PumpUntil([&] {
    return ann->With([] { return Modules::listNamePlayer.size() == 2; }) &&
           bob->With([] { return Modules::listNamePlayer.size() == 2; });
  }));
  const int calls = 6;
  bobClient->SendRemoteCall(1, "SendKickPlayer", bw::RpcTarget::Others, {std::string("Ann")});
  // This one goes to All, so Bob's own device receives it too and must not start on it either.
  bobClient->SendRemoteCall(1, "SendStartGame", bw::RpcTarget::All);
  bobClient->SendRemoteCall(1, "SendSyncServer", bw::RpcTarget::Others);
  bobClient->SendRemoteCall(1, "SendJoinRoom", bw::RpcTarget::Others, {std::string("Bob;Ann")});
  bobClient->SendRemoteCall(1, "AskJoinRoom", bw::RpcTarget::Master, {std::string("Eve")});
  // A number where a name is expected: the argument's type has to be checked before it is used.
  bobClient->SendRemoteCall(1, "AskJoinRoom", bw::RpcTarget::Master, {42});
  int seen = 0;
  const std::set<std::string> forged = {"SendKickPlayer", "SendStartGame", "SendSyncServer", "SendJoinRoom",
                                         "AskJoinRoom"};
  // Ann's client counts the forged calls as they arrive. Without waiting for all six, the checks
  // below could pass merely because nothing had been delivered yet.
  auto count = annClient->Subscribe([&](const bw::RoomEvent& e) {
    seen += e.kind == bw::RoomEventKind::RemoteCall && e.senderId == bobClient->LocalPlayerId() &&
            forged.contains(e.method);
  });
  ASSERT_TRUE(PumpUntil([&] { return seen >= calls; }, 1000));
  EXPECT_TRUE(annClient->InRoom()) << "a kick from the second player is not obeyed";
  ann->With([] {
    EXPECT_FALSE(Modules::startViewOnline);
    EXPECT_EQ(Modules::listNamePlayer, (std::vector<std::string>{"Ann", "Bob"}));
  });
  bob->With([] { EXPECT_FALSE(Modules::startViewOnline) << "a start only counts from the master"; });

  // The race still starts as it should, and once it runs the master's kick is refused.
  ASSERT_TRUE(PumpUntil([&] { return Racing(*ann) && Racing(*bob); }));
  // The kick is tried twice, through the manager and as a direct call from the master, so the
  // refusal cannot rest on the manager alone; Bob's side must turn it down too.
  ann->Run([&] {
    ann->manager->KickPlayer();
    annClient->SendRemoteCall(1, "SendKickPlayer", bw::RpcTarget::Others, {std::string("Bob")});
  });
  for (int i = 0; i < 100; ++i) Round();
  EXPECT_TRUE(bobClient->InRoom());
  EXPECT_TRUE(Racing(*bob));
}

TEST_F(RaceOnRelayTest, AFrameOfTheWrongSizeOrTooLargeIsRefusedAndTheLastGoodOneStays) {
  MeetAndStart();
  auto* reader = bob->With([&] { return bob->manager->syncRead->GetComponent<SendViewEnemyNew>(); });
  ASSERT_TRUE(PumpUntil([&] { return reader->FramesShown() >= 1; }));
  const auto good = reader->receiveImage->Data();
  const auto sprite = bob->liveImage->sprite;

  // The client lists both players' objects, so Ann's own is found by its owner; 0 means none was
  // found.
  int annObject = 0;
  for (const auto& o : annClient->Objects())
    if (o.ownerId == annClient->LocalPlayerId()) annObject = o.id;
  ASSERT_NE(annObject, 0);
  // One pixel wider than the 60 x 80 of a live picture.
  bw::Texture wide(61, 80, bw::PixelFormat::RGB8);
  std::vector<bw::NetBytes> frames = {bw::EncodeJpeg(wide, 75), bw::NetBytes(40 * 1024, 0xff), bw::NetBytes{0xff, 0xd8, 1}};
  std::size_t next = 0;
  // Ann's object now writes one bad frame per call and then nothing, so no good picture follows to
  // cover up the effect of a bad one.
  annClient->SetStreamHandler(annObject, [&](bw::NetStream& s) {
    if (next < frames.size()) s.Write(frames[next++]);
  });
  // Exactly three: each frame is refused once, and nothing else is.
  ASSERT_TRUE(PumpUntil([&] { return reader->FramesRefused() == 3; }));
  EXPECT_EQ(reader->receiveImage->Data(), good);
  EXPECT_EQ(bob->liveImage->sprite, sprite);
}

}  // namespace
