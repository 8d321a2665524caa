#pragma once
// The engine's services for one program: the preference store, the device and the
// application around the program (pages, quitting), input, the
// web client, the random source and the outside services. The program (or a test)
// makes them and hands them to its World; nothing stands in for one that is missing:
// asking for it throws MissingService, and the program refuses to start without it.
//
// The accessors below read the current World's services (World::Current()); with no
// World, or a World made without a set of its own, they read the program's set
// (ProgramServices()), which is what the Set... functions and a test's fakes fill in.
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/services/Adverts.h"
#include "engine/services/LocalNotifications.h"
#include "engine/services/LocationService.h"
#include "engine/services/RoomClient.h"
#include "engine/services/SocialNetwork.h"
#include "engine/services/VideoRecorder.h"

namespace bw {

class Application;
class Device;
class Input;
class PrefStore;
class Random;
class WebClient;

// Not owned: each must outlive its use here.
struct EngineServices {
  PrefStore* prefs = nullptr;
  Device* device = nullptr;
  Application* app = nullptr;
  Input* input = nullptr;
  WebClient* web = nullptr;
  Random* random = nullptr;
  Adverts* adverts = nullptr;
  SocialNetwork* social = nullptr;
  RoomClient* room = nullptr;
  VideoRecorder* recorder = nullptr;
  LocalNotifications* notifications = nullptr;
  LocationService* location = nullptr;

  // What each missing one is called ("preference store", "adverts", ...), in this order.
  std::vector<std::string> Missing() const;
  // Pumps every outside service that is set; the frame does this once, at its start.
  void PumpOutsideServices() const;
};

// A service was asked for and none is set.
class MissingService : public std::runtime_error {
 public:
  explicit MissingService(const std::string& what);
};

// The set used with no World and by Worlds made without one of their own.
EngineServices& ProgramServices();
// The current World's set, else the program's.
EngineServices& CurrentServices();

Adverts& CurrentAdverts();
SocialNetwork& CurrentSocialNetwork();
RoomClient& CurrentRoomClient();
VideoRecorder& CurrentVideoRecorder();
LocalNotifications& CurrentLocalNotifications();
LocationService& CurrentLocationService();
Random& CurrentRandom();

// Into the current set; nullptr takes the service away again.
void SetCurrentAdverts(Adverts* service);
void SetCurrentSocialNetwork(SocialNetwork* service);
void SetCurrentRoomClient(RoomClient* service);
void SetCurrentVideoRecorder(VideoRecorder* service);
void SetCurrentLocalNotifications(LocalNotifications* service);
void SetCurrentLocationService(LocationService* service);
void SetCurrentRandom(Random* random);

// Pumps every outside service of the current set once.
void PumpAllServices();

}  // namespace bw
