#pragma once
// A fresh set of fakes made current for the life of the object, the previous services
// restored afterwards: each test starts from clean services and scripts them here.
#include "engine/services/fakes/FakeAdverts.h"
#include "engine/services/fakes/FakeLocalNotifications.h"
#include "engine/services/fakes/FakeLocationService.h"
#include "engine/services/fakes/FakeRoomClient.h"
#include "engine/services/fakes/FakeSocialNetwork.h"
#include "engine/services/fakes/FakeVideoRecorder.h"
#include "engine/services/Services.h"

namespace bw {

class ScopedServiceFakes {
 public:
  ScopedServiceFakes();
  ~ScopedServiceFakes();
  ScopedServiceFakes(const ScopedServiceFakes&) = delete;
  ScopedServiceFakes& operator=(const ScopedServiceFakes&) = delete;

  FakeAdverts adverts;
  FakeSocialNetwork social;
  FakeRoomCloud cloud;  // before the client, which it must outlive
  FakeRoomClient room{cloud};
  FakeVideoRecorder recorder;
  FakeLocalNotifications notifications;
  FakeLocationService location;

 private:
  Adverts* previousAdverts_;
  SocialNetwork* previousSocial_;
  RoomClient* previousRoom_;
  VideoRecorder* previousRecorder_;
  LocalNotifications* previousNotifications_;
  LocationService* previousLocation_;
};

}  // namespace bw
