/*
 * Accepts a location whose numbers are all finite and in range; the finite test also stops an
 * infinite accuracy, which `>= 0` would pass.
 */
#include "engine/services/LocationService.h"

#include <cmath>

namespace bw {

bool IsValidLocation(const LocationData& d) {
  return std::isfinite(d.latitude) && std::isfinite(d.longitude) && std::isfinite(d.altitude) &&
         std::isfinite(d.horizontalAccuracy) && d.latitude >= -90 && d.latitude <= 90 && d.longitude >= -180 &&
         d.longitude <= 180 && d.horizontalAccuracy >= 0;
}

}  // namespace bw
