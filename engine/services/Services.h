#pragma once
// The process-wide current implementation of each outside service. Until one is set
// (and after setting nullptr) each is a scripted fake that lives as long as the
// process, so code run without start-up never meets a missing service.
#include "engine/services/Adverts.h"
#include "engine/services/LocalNotifications.h"
#include "engine/services/LocationService.h"
#include "engine/services/RoomClient.h"
#include "engine/services/SocialNetwork.h"
#include "engine/services/VideoRecorder.h"

namespace bw {

Adverts& CurrentAdverts();
SocialNetwork& CurrentSocialNetwork();
RoomClient& CurrentRoomClient();
VideoRecorder& CurrentVideoRecorder();
LocalNotifications& CurrentLocalNotifications();
LocationService& CurrentLocationService();

// Not owned; the object must outlive its use as the current one.
void SetCurrentAdverts(Adverts* service);
void SetCurrentSocialNetwork(SocialNetwork* service);
void SetCurrentRoomClient(RoomClient* service);
void SetCurrentVideoRecorder(VideoRecorder* service);
void SetCurrentLocalNotifications(LocalNotifications* service);
void SetCurrentLocationService(LocationService* service);

// Pumps every current service once; the frame loop calls it once per frame.
void PumpAllServices();

}  // namespace bw
