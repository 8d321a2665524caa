/*
 * Swaps the six current service pointers for this object's own fakes when it is built and puts the
 * saved pointers back when it is destroyed. Nested scopes must end in reverse order of creation,
 * since each one restores whatever was current when it began.
 */
#include "engine/services/fakes/ServiceFakes.h"

namespace bw {

ScopedServiceFakes::ScopedServiceFakes()
    : previousAdverts_(CurrentServices().adverts),
      previousSocial_(CurrentServices().social),
      previousRoom_(CurrentServices().room),
      previousRecorder_(CurrentServices().recorder),
      previousNotifications_(CurrentServices().notifications),
      previousLocation_(CurrentServices().location) {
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
