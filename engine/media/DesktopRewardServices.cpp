/*
 * Makes three desktop services, the recorder with every option but its folder left at the default.
 * Install hands out plain pointers while the unique_ptrs keep ownership, so moving the struct
 * leaves those pointers valid.
 */
#include "engine/media/DesktopRewardServices.h"

#include "engine/services/Services.h"

namespace bw {

void DesktopRewardServices::Install(EngineServices& services) const {
  services.adverts = adverts.get();
  services.notifications = notifications.get();
  services.recorder = recorder.get();
}

DesktopRewardServices MakeDesktopRewardServices(const std::filesystem::path& videoFolder) {
  DesktopRewardServices s;
  s.adverts = HouseAdverts::ForThisDesktop();
  s.notifications = DesktopNotifications::ForThisDesktop();
  FileVideoRecorderOptions options;
  options.folder = videoFolder;
  s.recorder = std::make_unique<FileVideoRecorder>(options);
  return s;
}

}  // namespace bw
