#pragma once
// The desktop stand-ins for adverts, reminders and run videos, made together for the
// program: house adverts on a steady clock, reminders through notify-send, takes written
// to `videoFolder`.
#include <filesystem>
#include <memory>

#include "engine/services/desktop/DesktopNotifications.h"
#include "engine/media/FileVideoRecorder.h"
#include "engine/services/desktop/HouseAdverts.h"

namespace bw {

struct EngineServices;

struct DesktopRewardServices {
  std::unique_ptr<HouseAdverts> adverts;
  std::unique_ptr<DesktopNotifications> notifications;
  std::unique_ptr<FileVideoRecorder> recorder;
  // Puts the three into the set (which must not outlive this object).
  void Install(EngineServices& services) const;
};

DesktopRewardServices MakeDesktopRewardServices(const std::filesystem::path& videoFolder);

}  // namespace bw
