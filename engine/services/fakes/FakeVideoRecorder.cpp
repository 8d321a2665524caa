/*
 * Simulates a video recorder for tests as a small state machine of idle, recording and paused,
 * plus a flag for whether a finished take exists. Recording calls change the state at once and
 * return false when the state does not allow them. Readiness, upload results and thumbnails
 * instead arrive as events, emitted from `queue_` when Pump runs it. A take must be stopped before
 * it can be shared or played.
 */
#include "engine/services/fakes/FakeVideoRecorder.h"

#include <utility>

namespace bw {
namespace {

constexpr std::size_t kMaxMetadataTextBytes = 1024;
constexpr std::size_t kMaxMetadataEntries = 32;
constexpr std::size_t kMaxVideoIdBytes = 256;

// The caps are inclusive: a title of 1024 bytes fits and one of 1025 does not. Empty keys are
// refused, while empty values and titles pass.
bool FitsCaps(const VideoMetadata& m) {
  if (m.title.size() > kMaxMetadataTextBytes || m.extra.size() > kMaxMetadataEntries) return false;
  for (const auto& [key, value] : m.extra) {
    if (key.empty() || key.size() > kMaxMetadataTextBytes || value.size() > kMaxMetadataTextBytes) return false;
  }
  return true;
}

}  // namespace

void FakeVideoRecorder::SetSupported(bool supported) {
  supported_ = supported;
  // Takes effect without an event and leaves `hasRecording_` as it is. Turning support back on
  // does not restore readiness; that takes another ReportReady.
  if (!supported) {
    ready_ = false;
    mode_ = Mode::Idle;
  }
}

void FakeVideoRecorder::ReportReady(bool ready) {
  if (ready && !supported_) return;
  queue_.Post([this, ready] {
    // Support is read again here because SetSupported(false) may have been called since the post.
    ready_ = ready && supported_;
    if (!ready_ && mode_ != Mode::Idle) {
      // Losing the recorder ends the take; what was recorded so far is kept.
      mode_ = Mode::Idle;
      hasRecording_ = true;
    }
    RecorderEvent e;
    e.kind = RecorderEventKind::ReadyChanged;
    e.ready = ready_;
    Emit(e);
  });
}

bool FakeVideoRecorder::StartRecording() {
  calls_.Record("StartRecording");
  if (!ready_ || mode_ != Mode::Idle) return false;
  mode_ = Mode::Recording;
  // Starting a new take gives up the previous one, so sharing and playing fail until this one
  // ends.
  hasRecording_ = false;
  return true;
}

bool FakeVideoRecorder::PauseRecording() {
  calls_.Record("PauseRecording");
  if (mode_ != Mode::Recording) return false;
  mode_ = Mode::Paused;
  return true;
}

bool FakeVideoRecorder::ResumeRecording() {
  calls_.Record("ResumeRecording");
  if (mode_ != Mode::Paused) return false;
  mode_ = Mode::Recording;
  return true;
}

bool FakeVideoRecorder::StopRecording() {
  calls_.Record("StopRecording");
  if (mode_ == Mode::Idle) return false;
  mode_ = Mode::Idle;
  hasRecording_ = true;
  return true;
}

bool FakeVideoRecorder::Share(const VideoMetadata& metadata) {
  calls_.Record("Share", {metadata.title});
  // One share at a time: it blocks the next from the moment it waits until its upload event is
  // delivered.
  if (!hasRecording_ || mode_ != Mode::Idle || shareWaiting_ || shareAnswerPosted_ || !FitsCaps(metadata)) {
    return false;
  }
  shares_.push_back(metadata);
  if (!scriptedUploads_.empty()) {
    VideoUploadResult result = std::move(scriptedUploads_.front());
    scriptedUploads_.pop_front();
    PostUpload(std::move(result));
  } else {
    shareWaiting_ = true;
  }
  return true;
}

bool FakeVideoRecorder::AnswerUpload(VideoUploadResult result) {
  if (!shareWaiting_) return false;
  shareWaiting_ = false;
  PostUpload(std::move(result));
  return true;
}

void FakeVideoRecorder::PostUpload(VideoUploadResult result) {
  if (result.status == VideoUploadResult::Status::Uploaded && result.videoId.size() > kMaxVideoIdBytes) {
    result = VideoUploadResult{VideoUploadResult::Status::Failed, {}, "invalid answer"};
  }
  shareAnswerPosted_ = true;
  queue_.Post([this, result = std::move(result)] {
    // Cleared before Emit, so a handler of the event can share again.
    shareAnswerPosted_ = false;
    RecorderEvent e;
    e.kind = RecorderEventKind::UploadCompleted;
    e.upload = result;
    Emit(e);
  });
}

bool FakeVideoRecorder::RequestThumbnail() {
  calls_.Record("RequestThumbnail");
  if (!hasRecording_ || !thumbnail_.IsValid() || thumbnail_.width > kMaxThumbnailSide ||
      thumbnail_.height > kMaxThumbnailSide) {
    return false;
  }
  // The still is copied now, so a later SetThumbnail does not alter a thumbnail already requested.
  queue_.Post([this, still = thumbnail_] {
    RecorderEvent e;
    e.kind = RecorderEventKind::ThumbnailReady;
    e.thumbnail = still;
    Emit(e);
  });
  return true;
}

bool FakeVideoRecorder::PlayLastRecording() {
  calls_.Record("PlayLastRecording");
  if (!hasRecording_ || mode_ != Mode::Idle) return false;
  ++plays_;
  return true;
}

}  // namespace bw
