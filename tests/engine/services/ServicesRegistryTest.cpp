/*
 * Checks where the Current accessors find a service and what happens when there is none. They look
 * in the program's set, or in a world's own set while such a world is alive, and throw
 * MissingService for an empty place. The sets hold plain pointers to objects the tests own, so
 * each test takes its services away again before they die; one left behind would dangle and upset
 * the tests that expect nothing to be set.
 */
#include <gtest/gtest.h>

#include "engine/services/fakes/ServiceFakes.h"
#include <algorithm>
#include <string>

#include "engine/base/Random.h"
#include "engine/scene/World.h"
#include "engine/services/ServicePumpSystem.h"
#include "engine/services/Services.h"

namespace bw {
namespace {

TEST(ServicesRegistry, AServiceNobodySetIsAnErrorNotAFake) {
  // Lambdas without captures convert to plain function pointers, so one table can hold accessors
  // with different return types.
  struct Case {
    const char* what;
    void (*ask)();
  } cases[] = {
      {"adverts", [] { CurrentAdverts(); }},
      {"social network", [] { CurrentSocialNetwork(); }},
      {"room client", [] { CurrentRoomClient(); }},
      {"video recorder", [] { CurrentVideoRecorder(); }},
      {"local notifications", [] { CurrentLocalNotifications(); }},
      {"location service", [] { CurrentLocationService(); }},
      {"random source", [] { CurrentRandom(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.ask();
      // Reached only when the accessor returned. The failure is noted without throwing, so the
      // other services are still tried.
      ADD_FAILURE() << "no error";
    } catch (const MissingService& e) {
      // The message has to name the service, so that whoever forgot to set it can tell which one
      // it was.
      EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
    }
  }
  EXPECT_NO_THROW(PumpAllServices()) << "pumping skips what is not there";
}

TEST(ServicesRegistry, ScopedFakesAreCurrentAndRestoredAfterwards) {
  {
    ScopedServiceFakes fakes;
    EXPECT_EQ(&CurrentAdverts(), &fakes.adverts);
    EXPECT_EQ(&CurrentSocialNetwork(), &fakes.social);
    EXPECT_EQ(&CurrentRoomClient(), &fakes.room);
    EXPECT_EQ(&CurrentVideoRecorder(), &fakes.recorder);
    EXPECT_EQ(&CurrentLocalNotifications(), &fakes.notifications);
    EXPECT_EQ(&CurrentLocationService(), &fakes.location);
    {
      // The inner set hides the outer one, and its end must bring the outer one back rather than
      // leave the places empty.
      ScopedServiceFakes inner;
      EXPECT_EQ(&CurrentAdverts(), &inner.adverts);
    }
    EXPECT_EQ(&CurrentAdverts(), &fakes.adverts);
  }
  EXPECT_THROW(CurrentAdverts(), MissingService);
  EXPECT_THROW(CurrentRoomClient(), MissingService);
}

TEST(ServicesRegistry, PumpAllDeliversForEveryCurrentService) {
  ScopedServiceFakes fakes;
  int heard = 0;
  // The handles stay in locals to keep the listeners attached until the end of the test.
  Subscription ads = fakes.adverts.Subscribe([&](const AdEvent&) { ++heard; });
  Subscription room = fakes.room.Subscribe([&](const RoomEvent&) { ++heard; });
  Subscription rec = fakes.recorder.Subscribe([&](const RecorderEvent&) { ++heard; });
  bool initDone = false;

  // Answers are scripted on the fakes while the requests go through the accessors, so an answer
  // arrives only if both reach the same object. Each of the five services then has something
  // waiting for the single pump.
  fakes.adverts.ScriptLoad(AdFormat::Rewarded, AdLoadAnswer::Fill());
  CurrentAdverts().LoadRewarded("r");
  ConnectSettings settings;
  settings.appVersion = "v1.0";
  CurrentRoomClient().Connect(settings);
  fakes.recorder.ReportReady(true);
  CurrentSocialNetwork().Init([&] { initDone = true; });
  fakes.location.ScriptStart(LocationAnswer::Fix(1, 2));
  CurrentLocationService().Start();

  PumpAllServices();
  EXPECT_EQ(heard, 1 + 3 + 1);  // loaded; connected, lobby, room list; ready
  EXPECT_TRUE(initDone);
  EXPECT_EQ(CurrentLocationService().Status(), LocationStatus::Running);
}

TEST(ServicesRegistry, SettingNullTakesTheServiceAway) {
  FakeAdverts mine;
  SetCurrentAdverts(&mine);
  EXPECT_EQ(&CurrentAdverts(), &mine);
  // Done while mine is still alive, so the registry does not keep a pointer to a dead local.
  SetCurrentAdverts(nullptr);
  EXPECT_THROW(CurrentAdverts(), MissingService);
}

TEST(ServicesRegistry, AWorldWithItsOwnServicesIsWhatTheAccessorsAndItsPumpReach) {
  FakeAdverts programAds, worldAds;
  // The program's set gets adverts too, so the checks below can tell which of the two sets
  // answered.
  SetCurrentAdverts(&programAds);
  FakeRoomCloud cloud;
  FakeRoomClient room{cloud};
  Random random(7);
  EngineServices own;
  own.adverts = &worldAds;
  own.room = &room;
  own.random = &random;
  {
    // Making the world is enough to make its set current; no setter is called for it.
    World world(own);
    // The addresses match, so the world refers to own itself and not to a copy. That is why own is
    // declared outside this scope and outlives the world.
    EXPECT_EQ(&world.services(), &own);
    EXPECT_EQ(&CurrentAdverts(), &worldAds);
    EXPECT_EQ(&CurrentRandom(), &random);
    EXPECT_THROW(CurrentSocialNetwork(), MissingService) << "nothing comes from the program's set";

    ServicePumpSystem pump;
    world.AddSystem(&pump);
    int heard = 0;
    Subscription s = worldAds.Subscribe([&](const AdEvent&) { ++heard; });
    worldAds.ScriptLoad(AdFormat::Rewarded, AdLoadAnswer::Fill());
    worldAds.LoadRewarded("r");
    EXPECT_EQ(heard, 0);
    world.Tick(0.02f);
    EXPECT_EQ(heard, 1);
    // The pump is declared after the world and so dies first; it has to leave the world before
    // that.
    world.RemoveSystem(&pump);

    const auto missing = own.Missing();
    EXPECT_EQ(missing.front(), "preference store");
    EXPECT_EQ(std::count(missing.begin(), missing.end(), "adverts"), 0);
    // This count changes when a service is added to those that Missing() looks for.
    EXPECT_EQ(missing.size(), 9u);
  }
  // A world made without a set shares the program's.
  World plain{ProgramServices()};
  // The world with its own set has ended, so the accessors are back at the program's set, where
  // programAds is still in place.
  EXPECT_EQ(&plain.services(), &ProgramServices());
  EXPECT_EQ(&CurrentAdverts(), &programAds);
  SetCurrentAdverts(nullptr);
}

}  // namespace
}  // namespace bw
