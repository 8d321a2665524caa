#pragma once
// A scripted location service. A start either takes the answer scripted for it or
// stays initialising until the test answers; a start without the player's permission
// fails.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "engine/services/LocationService.h"

namespace bw {

struct LocationAnswer {
  bool fails = false;
  LocationData data;
  static LocationAnswer Fix(double latitude, double longitude) {
    LocationAnswer a;
    a.data.latitude = latitude;
    a.data.longitude = longitude;
    return a;
  }
  static LocationAnswer Failure() { return {true, {}}; }
};

class FakeLocationService final : public LocationService {
 public:
  void Pump() override { queue_.Run(); }

  bool IsEnabledByUser() const override { return enabledByUser_; }
  void Start(double desiredAccuracyMetres = 10, double updateDistanceMetres = 10) override;
  void Stop() override;
  LocationStatus Status() const override { return status_; }
  std::optional<LocationData> LastData() const override { return last_; }

  // Test side.
  const std::vector<std::string>& Calls() const { return calls_.Lines(); }
  void ClearCalls() { calls_.Clear(); }
  void SetEnabledByUser(bool enabled) { enabledByUser_ = enabled; }
  void ScriptStart(LocationAnswer answer) { scripted_.push_back(std::move(answer)); }
  // Answers the start that waits; false when none does.
  bool AnswerStart(LocationAnswer answer);
  bool IsStartWaiting() const { return status_ == LocationStatus::Initialising && !answerPosted_; }
  // A new position while running.
  void MoveTo(LocationData data);

 private:
  void PostAnswer(LocationAnswer answer);

  CallLog calls_;
  DeliveryQueue queue_;
  bool enabledByUser_ = true;
  LocationStatus status_ = LocationStatus::Stopped;
  std::optional<LocationData> last_;
  std::uint64_t generation_ = 0;  // a stop drops answers to the start before it
  bool answerPosted_ = false;
  std::deque<LocationAnswer> scripted_;
};

}  // namespace bw
