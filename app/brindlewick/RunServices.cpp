/*
 * Builds the run's services and gathers their addresses into one set, which is valid only while
 * this object lives.
 */
#include "app/brindlewick/RunServices.h"

#include <exception>
#include <stdexcept>

#include "engine/base/Random.h"

RunServices::RunServices(const std::filesystem::path& folder, const std::string& roomsHost, int roomsPort)
    : device(folder), social(folder / "social.json"), room(roomsHost, roomsPort) {
  try {
    prefs = bw::OpenSqlitePrefStore(folder / "prefs.sqlite");
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("cannot start without a preference store: ") + e.what());
  }
  // Filled last, since prefs.get() is null until the store has been opened.
  set = {prefs.get(), &device, &app, &input, &web, &bw::Random::Global(), &adverts, &social, &room,
         &recorder, &notifications, &location};
}
