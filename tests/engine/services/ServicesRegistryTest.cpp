#include <gtest/gtest.h>

#include "engine/services/ServiceFakes.h"
#include "engine/services/Services.h"

namespace bw {
namespace {

TEST(ServicesRegistry, DefaultsAreFakes) {
  EXPECT_NE(dynamic_cast<FakeAdverts*>(&CurrentAdverts()), nullptr);
  EXPECT_NE(dynamic_cast<FakeSocialNetwork*>(&CurrentSocialNetwork()), nullptr);
  EXPECT_NE(dynamic_cast<FakeRoomClient*>(&CurrentRoomClient()), nullptr);
  EXPECT_NE(dynamic_cast<FakeVideoRecorder*>(&CurrentVideoRecorder()), nullptr);
  EXPECT_NE(dynamic_cast<FakeLocalNotifications*>(&CurrentLocalNotifications()), nullptr);
  EXPECT_NE(dynamic_cast<FakeLocationService*>(&CurrentLocationService()), nullptr);
}

TEST(ServicesRegistry, ScopedFakesAreCurrentAndRestoredAfterwards) {
  Adverts* before = &CurrentAdverts();
  RoomClient* roomBefore = &CurrentRoomClient();
  {
    ScopedServiceFakes fakes;
    EXPECT_EQ(&CurrentAdverts(), &fakes.adverts);
    EXPECT_EQ(&CurrentSocialNetwork(), &fakes.social);
    EXPECT_EQ(&CurrentRoomClient(), &fakes.room);
    EXPECT_EQ(&CurrentVideoRecorder(), &fakes.recorder);
    EXPECT_EQ(&CurrentLocalNotifications(), &fakes.notifications);
    EXPECT_EQ(&CurrentLocationService(), &fakes.location);
    {
      ScopedServiceFakes inner;
      EXPECT_EQ(&CurrentAdverts(), &inner.adverts);
    }
    EXPECT_EQ(&CurrentAdverts(), &fakes.adverts);
  }
  EXPECT_EQ(&CurrentAdverts(), before);
  EXPECT_EQ(&CurrentRoomClient(), roomBefore);
}

TEST(ServicesRegistry, PumpAllDeliversForEveryCurrentService) {
  ScopedServiceFakes fakes;
  int heard = 0;
  Subscription ads = fakes.adverts.Subscribe([&](const AdEvent&) { ++heard; });
  Subscription room = fakes.room.Subscribe([&](const RoomEvent&) { ++heard; });
  Subscription rec = fakes.recorder.Subscribe([&](const RecorderEvent&) { ++heard; });
  bool initDone = false;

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

TEST(ServicesRegistry, SettingNullRestoresTheDefault) {
  Adverts& fallback = CurrentAdverts();
  FakeAdverts mine;
  SetCurrentAdverts(&mine);
  EXPECT_EQ(&CurrentAdverts(), &mine);
  SetCurrentAdverts(nullptr);
  EXPECT_EQ(&CurrentAdverts(), &fallback);
}

}  // namespace
}  // namespace bw
