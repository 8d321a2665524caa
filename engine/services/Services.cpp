/*
 * Resolves which set of services is in force and hands out its members. Getters and setters both
 * go through CurrentServices() on every call, so a setter changes only the set in force at that
 * moment, and a getter may answer differently once the current World changes. A getter throws on
 * an empty slot, while pumping passes over it.
 */
#include "engine/services/Services.h"

#include "engine/scene/World.h"

namespace bw {
namespace {

// `what` lands in the middle of the exception's sentence, so pass a bare noun phrase: "random
// source" gives "no random source is set (...)".
template <class T>
T& Require(T* service, const char* what) {
  if (!service) throw MissingService(what);
  return *service;
}

}  // namespace

MissingService::MissingService(const std::string& what)
    : std::runtime_error("no " + what + " is set (the program makes one at start; a test sets its own)") {}

std::vector<std::string> EngineServices::Missing() const {
  std::vector<std::string> out;
  // Taking const void* lets one check serve unrelated pointer types, including those the header
  // only forward-declares.
  auto check = [&out](const void* p, const char* what) {
    if (!p) out.emplace_back(what);
  };
  check(prefs, "preference store");
  check(device, "device");
  check(app, "application");
  check(input, "input");
  check(web, "web client");
  check(random, "random source");
  check(adverts, "adverts");
  check(social, "social network");
  check(room, "room client");
  check(recorder, "video recorder");
  check(notifications, "local notifications");
  check(location, "location service");
  return out;
}

// Each pointer is tested just before its own call, so a service taken out of this set during an
// earlier Pump() is skipped in the same pass.
void EngineServices::PumpOutsideServices() const {
  if (room) room->Pump();
  if (social) social->Pump();
  if (adverts) adverts->Pump();
  if (recorder) recorder->Pump();
  if (notifications) notifications->Pump();
  if (location) location->Pump();
}

EngineServices& ProgramServices() {
  // Made on the first call with every pointer null, then shared by all callers until the program
  // exits.
  static EngineServices services;
  return services;
}

EngineServices& CurrentServices() {
  World* w = World::Current();
  return w ? w->services() : ProgramServices();
}

Adverts& CurrentAdverts() { return Require(CurrentServices().adverts, "adverts service"); }
SocialNetwork& CurrentSocialNetwork() { return Require(CurrentServices().social, "social network"); }
RoomClient& CurrentRoomClient() { return Require(CurrentServices().room, "room client"); }
VideoRecorder& CurrentVideoRecorder() { return Require(CurrentServices().recorder, "video recorder"); }
LocalNotifications& CurrentLocalNotifications() {
  return Require(CurrentServices().notifications, "local notifications service");
}
LocationService& CurrentLocationService() { return Require(CurrentServices().location, "location service"); }
Random& CurrentRandom() { return Require(CurrentServices().random, "random source"); }

void SetCurrentAdverts(Adverts* service) { CurrentServices().adverts = service; }
void SetCurrentSocialNetwork(SocialNetwork* service) { CurrentServices().social = service; }
void SetCurrentRoomClient(RoomClient* service) { CurrentServices().room = service; }
void SetCurrentVideoRecorder(VideoRecorder* service) { CurrentServices().recorder = service; }
void SetCurrentLocalNotifications(LocalNotifications* service) { CurrentServices().notifications = service; }
void SetCurrentLocationService(LocationService* service) { CurrentServices().location = service; }
void SetCurrentRandom(Random* random) { CurrentServices().random = random; }

void PumpAllServices() { CurrentServices().PumpOutsideServices(); }

}  // namespace bw
