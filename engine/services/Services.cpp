#include "engine/services/Services.h"

#include "engine/services/ServiceFakes.h"

namespace bw {
namespace {

// Built on first use and never destroyed, so services stay usable during static
// destruction of other objects.
struct Defaults {
  FakeAdverts adverts;
  FakeSocialNetwork social;
  FakeRoomCloud cloud;
  FakeRoomClient room{cloud};
  FakeVideoRecorder recorder;
  FakeLocalNotifications notifications;
  FakeLocationService location;
};

Defaults& TheDefaults() {
  static Defaults* defaults = new Defaults();
  return *defaults;
}

Adverts* gAdverts = nullptr;
SocialNetwork* gSocial = nullptr;
RoomClient* gRoom = nullptr;
VideoRecorder* gRecorder = nullptr;
LocalNotifications* gNotifications = nullptr;
LocationService* gLocation = nullptr;

}  // namespace

Adverts& CurrentAdverts() { return gAdverts ? *gAdverts : TheDefaults().adverts; }
SocialNetwork& CurrentSocialNetwork() { return gSocial ? *gSocial : TheDefaults().social; }
RoomClient& CurrentRoomClient() { return gRoom ? *gRoom : TheDefaults().room; }
VideoRecorder& CurrentVideoRecorder() { return gRecorder ? *gRecorder : TheDefaults().recorder; }
LocalNotifications& CurrentLocalNotifications() { return gNotifications ? *gNotifications : TheDefaults().notifications; }
LocationService& CurrentLocationService() { return gLocation ? *gLocation : TheDefaults().location; }

void SetCurrentAdverts(Adverts* service) { gAdverts = service; }
void SetCurrentSocialNetwork(SocialNetwork* service) { gSocial = service; }
void SetCurrentRoomClient(RoomClient* service) { gRoom = service; }
void SetCurrentVideoRecorder(VideoRecorder* service) { gRecorder = service; }
void SetCurrentLocalNotifications(LocalNotifications* service) { gNotifications = service; }
void SetCurrentLocationService(LocationService* service) { gLocation = service; }

void PumpAllServices() {
  CurrentRoomClient().Pump();
  CurrentSocialNetwork().Pump();
  CurrentAdverts().Pump();
  CurrentVideoRecorder().Pump();
  CurrentLocalNotifications().Pump();
  CurrentLocationService().Pump();
}

ScopedServiceFakes::ScopedServiceFakes()
    : previousAdverts_(gAdverts),
      previousSocial_(gSocial),
      previousRoom_(gRoom),
      previousRecorder_(gRecorder),
      previousNotifications_(gNotifications),
      previousLocation_(gLocation) {
  SetCurrentAdverts(&adverts);
  SetCurrentSocialNetwork(&social);
  SetCurrentRoomClient(&room);
  SetCurrentVideoRecorder(&recorder);
  SetCurrentLocalNotifications(&notifications);
  SetCurrentLocationService(&location);
}

ScopedServiceFakes::~ScopedServiceFakes() {
  SetCurrentAdverts(previousAdverts_);
  SetCurrentSocialNetwork(previousSocial_);
  SetCurrentRoomClient(previousRoom_);
  SetCurrentVideoRecorder(previousRecorder_);
  SetCurrentLocalNotifications(previousNotifications_);
  SetCurrentLocationService(previousLocation_);
}

}  // namespace bw
