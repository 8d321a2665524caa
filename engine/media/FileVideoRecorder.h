#pragma once
// Records frames of the game view to a video file on this machine and "shares" a take by
// saving a copy with its metadata in a JSON file beside it. The encoder is a module of
// its own (engine/media/VideoEncoder.h) that the first take loads: until then the
// recorder is ready when the module's file is there, and a module that does not load
// turns recording off (the take does not start and ReadyChanged reports false).
// Encoding runs on a worker thread; the frame only copies pixels into a bounded queue,
// and a frame that finds the queue full is dropped rather than waited for.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/services/VideoRecorder.h"

namespace bw {

class Texture;

struct FileVideoRecorderOptions {
  std::filesystem::path folder;       // where takes are written
  std::filesystem::path shareFolder;  // where shares are saved; empty: folder / "shared"
  int framesPerSecond = 30;
  std::size_t queueFrames = 8;
  std::string player = "xdg-open";    // opens the last take; empty: only logged
  std::filesystem::path encoderModule;  // empty: the one beside the program
};

class FileVideoRecorder final : public VideoRecorder {
 public:
  explicit FileVideoRecorder(FileVideoRecorderOptions options);
  ~FileVideoRecorder() override;
  FileVideoRecorder(const FileVideoRecorder&) = delete;
  FileVideoRecorder& operator=(const FileVideoRecorder&) = delete;

  // Delivers readiness, finished takes, shares and thumbnails.
  void Pump() override;

  bool IsSupported() const override;
  bool IsReady() const override { return ready_; }
  bool StartRecording() override;
  bool PauseRecording() override;
  bool ResumeRecording() override;
  bool StopRecording() override;
  bool IsRecording() const override { return mode_ != Mode::Idle; }
  bool IsPaused() const override { return mode_ == Mode::Paused; }
  bool HasRecording() const override;
  bool Share(const VideoMetadata& metadata) override;
  bool RequestThumbnail() override;
  bool PlayLastRecording() override;

  // One frame of the game view (RGBA8 or RGB8, rows bottom-up) at `seconds` of the
  // caller's unscaled clock. Frames closer together than one frame of the video rate are
  // skipped. False when not taken (not recording, paused, skipped, queue full, refused).
  bool SubmitFrame(const Texture& frame, double seconds);
  // Whether a frame at `seconds` would be taken: the caller reads the window's pixels
  // back only then.
  bool WantsFrame(double seconds) const;

  // The encoder in use ("libvpx-vp9", "libx264", "mpeg4"); empty until a take has loaded
  // the module, and when it has none.
  const std::string& EncoderName() const;
  // The file of the last take (complete once it has finished).
  const std::filesystem::path& LastRecording() const;
  std::size_t DroppedFrames() const;
  std::size_t EncodedFrames() const;
  // Blocks until the take that was stopped has been written (tests, program end).
  void WaitUntilFinished();

 private:
  struct Impl;
  enum class Mode { Idle, Recording, Paused };

  std::int64_t FrameNumber(double seconds) const;
  bool LoadEncoder();
  void FinishTakeIfDone(bool wait);
  void CompleteShare();

  std::unique_ptr<Impl> impl_;
  DeliveryQueue queue_;
  bool ready_ = false;
  Mode mode_ = Mode::Idle;
};

}  // namespace bw
