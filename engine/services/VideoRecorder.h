#pragma once
// Records the game view as a video and shares it. Whether recording is possible can
// change at any time (the package reports readiness through an event); the record
// controls answer at once whether they took effect.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/services/Service.h"

namespace bw {

// What a share attaches to the video: a title, the score shown with it, and any further
// named texts.
struct VideoMetadata {
  std::string title;
  std::optional<double> score;
  std::vector<std::pair<std::string, std::string>> extra;
};

// A still of the recording: `width` x `height` pixels, 4 bytes each (RGBA), rows from the
// top.
struct VideoThumbnail {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
  bool IsValid() const {
    return width > 0 && height > 0 && rgba.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  }
};

struct VideoUploadResult {
  enum class Status { Uploaded, Cancelled, Failed };
  Status status = Status::Failed;
  std::string videoId;  // when uploaded
  std::string error;
};

enum class RecorderEventKind {
  ReadyChanged,     // ready: whether recording is possible now
  UploadCompleted,  // upload: the outcome of the last share
  ThumbnailReady,   // thumbnail
};

struct RecorderEvent {
  RecorderEventKind kind = RecorderEventKind::ReadyChanged;
  bool ready = false;
  VideoUploadResult upload;
  VideoThumbnail thumbnail;
};

inline constexpr int kMaxThumbnailSide = 2048;

class VideoRecorder : public Service, public EventSource<RecorderEvent> {
 public:
  // The device can record at all; readiness may still come later.
  virtual bool IsSupported() const = 0;
  virtual bool IsReady() const = 0;

  // Each returns whether it took effect: start when ready and idle, pause while
  // recording, resume while paused, stop while recording or paused.
  virtual bool StartRecording() = 0;
  virtual bool PauseRecording() = 0;
  virtual bool ResumeRecording() = 0;
  virtual bool StopRecording() = 0;
  virtual bool IsRecording() const = 0;  // also while paused
  virtual bool IsPaused() const = 0;
  // A stopped recording exists (kept until the next start).
  virtual bool HasRecording() const = 0;

  // Opens the sharing dialog for the last recording; the outcome comes as UploadCompleted.
  virtual bool Share(const VideoMetadata& metadata) = 0;
  // Asks for a still of the last recording; it comes as ThumbnailReady.
  virtual bool RequestThumbnail() = 0;
  virtual bool PlayLastRecording() = 0;
};

}  // namespace bw
