#pragma once
// A scripted recorder for tests: the test decides whether the device supports
// recording, when it becomes ready, what a share's upload answers and what still the
// thumbnail shows.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "engine/services/VideoRecorder.h"

namespace bw {

class FakeVideoRecorder final : public VideoRecorder {
 public:
  void Pump() override { queue_.Run(); }

  bool IsSupported() const override { return supported_; }
  bool IsReady() const override { return ready_; }
  bool StartRecording() override;
  bool PauseRecording() override;
  bool ResumeRecording() override;
  bool StopRecording() override;
  bool IsRecording() const override { return mode_ != Mode::Idle; }
  bool IsPaused() const override { return mode_ == Mode::Paused; }
  bool HasRecording() const override { return hasRecording_; }
  bool Share(const VideoMetadata& metadata) override;
  bool RequestThumbnail() override;
  bool PlayLastRecording() override;

  // Test side.
  const std::vector<std::string>& Calls() const { return calls_.Lines(); }
  void ClearCalls() { calls_.Clear(); }
  // Unsupported also makes it unready at once, as a device without a recorder never was.
  void SetSupported(bool supported);
  // Readiness changes when the ReadyChanged event is delivered.
  void ReportReady(bool ready);
  // The still that thumbnails show; an invalid one makes thumbnail requests fail.
  void SetThumbnail(VideoThumbnail thumbnail) { thumbnail_ = std::move(thumbnail); }

  void ScriptUpload(VideoUploadResult result) { scriptedUploads_.push_back(std::move(result)); }
  // Ends the share dialog that waits; false when none does.
  bool AnswerUpload(VideoUploadResult result);
  bool IsShareWaiting() const { return shareWaiting_; }
  const std::vector<VideoMetadata>& Shares() const { return shares_; }
  int PlayCount() const { return plays_; }

 private:
  enum class Mode { Idle, Recording, Paused };
  void PostUpload(VideoUploadResult result);

  CallLog calls_;
  DeliveryQueue queue_;
  bool supported_ = true;
  bool ready_ = false;
  Mode mode_ = Mode::Idle;
  bool hasRecording_ = false;
  bool shareWaiting_ = false;
  bool shareAnswerPosted_ = false;
  int plays_ = 0;
  VideoThumbnail thumbnail_{2, 2, std::vector<std::uint8_t>(16, 0x80)};
  std::deque<VideoUploadResult> scriptedUploads_;
  std::vector<VideoMetadata> shares_;
};

}  // namespace bw
