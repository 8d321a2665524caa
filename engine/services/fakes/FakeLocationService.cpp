/*
 * Simulates a location service that moves from Initialising to Running or Failed when an answer is
 * delivered in Pump(). A generation number, raised by each accepted Start and each Stop, is copied
 * into queued answers and moves so that stale ones are ignored.
 */
#include "engine/services/fakes/FakeLocationService.h"

#include <utility>

namespace bw {

void FakeLocationService::Start(double desiredAccuracyMetres, double updateDistanceMetres) {
  (void)desiredAccuracyMetres;
  (void)updateDistanceMetres;
  calls_.Record("Start");
  if (status_ == LocationStatus::Initialising || status_ == LocationStatus::Running) return;
  ++generation_;
  status_ = LocationStatus::Initialising;
  answerPosted_ = false;
  // A refusal by the player leaves the scripted answers in place for a later start.
  if (!enabledByUser_) {
    PostAnswer(LocationAnswer::Failure());
  } else if (!scripted_.empty()) {
    LocationAnswer answer = std::move(scripted_.front());
    scripted_.pop_front();
    PostAnswer(std::move(answer));
  }
}

// last_ is kept, so the last known position can still be read after a stop.
void FakeLocationService::Stop() {
  calls_.Record("Stop");
  ++generation_;
  status_ = LocationStatus::Stopped;
  answerPosted_ = false;
}

bool FakeLocationService::AnswerStart(LocationAnswer answer) {
  if (!IsStartWaiting()) return false;
  PostAnswer(std::move(answer));
  return true;
}

void FakeLocationService::PostAnswer(LocationAnswer answer) {
  answerPosted_ = true;
  queue_.Post([this, generation = generation_, answer = std::move(answer)] {
    if (generation != generation_ || status_ != LocationStatus::Initialising) return;
    answerPosted_ = false;
    // An invalid position fails the start just as a scripted failure does, and last_ keeps its
    // earlier value.
    if (answer.fails || !IsValidLocation(answer.data)) {
      status_ = LocationStatus::Failed;
      return;
    }
    status_ = LocationStatus::Running;
    last_ = answer.data;
  });
}

void FakeLocationService::MoveTo(LocationData data) {
  queue_.Post([this, generation = generation_, data] {
    // Status is checked at delivery, not at the call: a move made while still initialising counts
    // if the start has succeeded by then.
    if (generation != generation_ || status_ != LocationStatus::Running || !IsValidLocation(data)) return;
    last_ = data;
  });
}

}  // namespace bw
