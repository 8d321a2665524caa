#pragma once
// The device's location service, polled: start it, watch its status until it runs or
// fails, read the last position, stop it.
#include <cstdint>
#include <optional>

#include "engine/services/Service.h"

namespace bw {

enum class LocationStatus { Stopped, Initialising, Running, Failed };

struct LocationData {
  double latitude = 0;   // degrees, -90..90
  double longitude = 0;  // degrees, -180..180
  double altitude = 0;   // metres
  double horizontalAccuracy = 0;  // metres
  std::int64_t timestamp = 0;     // seconds since 1970
};

// Finite numbers within the ranges above; a service reading anything else fails.
bool IsValidLocation(const LocationData& data);

class LocationService : public Service {
 public:
  // The player allows the game to use the location.
  virtual bool IsEnabledByUser() const = 0;
  // Stopped or failed -> initialising; the outcome shows in Status() after a later Pump().
  virtual void Start(double desiredAccuracyMetres = 10, double updateDistanceMetres = 10) = 0;
  virtual void Stop() = 0;
  virtual LocationStatus Status() const = 0;
  // The last position read, kept after a stop.
  virtual std::optional<LocationData> LastData() const = 0;
};

}  // namespace bw
