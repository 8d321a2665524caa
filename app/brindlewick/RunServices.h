#pragma once
// Every service the engine offers the game, made once for the run. Rooms go through our
// room relay; the social network is the desktop one kept in a file of the user's data
// folder. Adverts, recording, reminders and location have no real provider on this
// machine: their stand-ins are chosen here, openly, rather than found as a fallback.
// The program and its headless benchmark both make their set here.
#include <filesystem>
#include <memory>
#include <string>

#include "engine/device/Application.h"
#include "engine/device/Device.h"
#include "engine/input/Input.h"
#include "engine/prefs/PrefStore.h"
#include "engine/services/Services.h"
#include "engine/services/desktop/LocalSocialNetwork.h"
#include "engine/services/fakes/ServiceFakes.h"
#include "engine/services/rooms/EnetRoomClient.h"
#include "engine/web/CurlWebClient.h"

struct RunServices {
  // The social file sits in the data folder (LocalSocialNetwork::DefaultFile() unless
  // --data-dir moves the folder). Throws when the preference store cannot be opened.
  RunServices(const std::filesystem::path& folder, const std::string& roomsHost, int roomsPort);
  RunServices(const RunServices&) = delete;
  RunServices& operator=(const RunServices&) = delete;

  bw::DesktopDevice device;
  bw::DesktopApplication app;
  std::unique_ptr<bw::PrefStore> prefs;
  bw::Input input;
  bw::CurlWebClient web;
  bw::FakeAdverts adverts;
  bw::LocalSocialNetwork social;
  bw::EnetRoomClient room;
  bw::FakeVideoRecorder recorder;
  bw::FakeLocalNotifications notifications;
  bw::FakeLocationService location;
  bw::EngineServices set;
};
