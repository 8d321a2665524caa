/*
 * Puts the game's record, share and thumbnail requests through to the current video recorder.
 * Start takes the recorder's readiness and subscribes to its events, which then keep isEnable,
 * isAvailableVideo and the thumbnail texture up to date. The operations check isEnable first and
 * return whether the recorder accepted the request.
 */
#include "game/rewards/Recorder.h"

#include "engine/image/Texture.h"
#include "engine/services/Services.h"
#include "game/core/Modules.h"
#include "game/localisation/AllLanguages.h"

BW_REGISTER_COMPONENT(Recorder)

namespace {

// Nearest-pixel copy of a top-down RGBA still into a bottom-up texture of any size.
void DrawThumbnail(const bw::VideoThumbnail& still, bw::Texture& target) {
  const int w = target.Width(), h = target.Height(), channels = target.Channels();
  // Leaving early on an empty target also keeps the divisions by w and h below valid.
  if (!still.IsValid() || w <= 0 || h <= 0) return;
  auto& out = target.Data();
  // For a target 4 rows high and a still of 8, rows 0 to 3 read still rows 6, 4, 2 and 0.
  for (int y = 0; y < h; ++y) {
    // Texture row y counts from the bottom; the still's rows from the top.
    const int sy = (h - 1 - y) * still.height / h;
    for (int x = 0; x < w; ++x) {
      const int sx = x * still.width / w;
      // The row is widened to size_t before multiplying, so the offset is not computed in int.
      const std::uint8_t* src = &still.rgba[(static_cast<std::size_t>(sy) * still.width + sx) * 4];
      std::uint8_t* dst = &out[(static_cast<std::size_t>(y) * w + x) * channels];
      // The still has four bytes per pixel, so the target may have at most four channels; with
      // three, the fourth byte is left out.
      for (int c = 0; c < channels; ++c) dst[c] = src[c];
    }
  }
}

}  // namespace

void Recorder::Awake() { Instance = this; }

void Recorder::Start() {
  bw::VideoRecorder& rec = bw::CurrentVideoRecorder();
  isEnable = rec.IsReady();
  // The callback holds a bare this pointer, so the subscription must not outlive the component;
  // OnDestroy resets it.
  events_ = rec.Subscribe([this](const bw::RecorderEvent& e) { OnEvent(e); });
}

void Recorder::OnDestroy() {
  events_.Reset();
  // Clears the pointer only if it is still ours, since a later Recorder's Awake may have replaced
  // it.
  if (Instance == this) Instance = nullptr;
}

void Recorder::OnEvent(const bw::RecorderEvent& e) {
  switch (e.kind) {
    case bw::RecorderEventKind::ReadyChanged: isEnable = e.ready; break;
    case bw::RecorderEventKind::UploadCompleted:
      // A cancelled or failed share leaves the video to share again.
      if (e.upload.status == bw::VideoUploadResult::Status::Uploaded) isAvailableVideo = false;
      break;
    case bw::RecorderEventKind::ThumbnailReady:
      // Without a target texture the thumbnail is dropped.
      if (thumbnail_) DrawThumbnail(e.thumbnail, *thumbnail_);
      break;
  }
}

bool Recorder::StartRecord() {
  if (!isEnable) return false;
  bw::VideoRecorder& rec = bw::CurrentVideoRecorder();
  // A refused start still counts as success when a recording is already going.
  const bool recording = rec.StartRecording() || rec.IsRecording();
  if (recording) isAvailableVideo = true;
  return recording;
}

bool Recorder::PauseRecord() {
  if (!isEnable) return false;
  bw::VideoRecorder& rec = bw::CurrentVideoRecorder();
  return rec.IsRecording() && !rec.IsPaused() && rec.PauseRecording();
}

bool Recorder::ResumeRecord() {
  if (!isEnable) return false;
  bw::VideoRecorder& rec = bw::CurrentVideoRecorder();
  return rec.IsPaused() && rec.ResumeRecording();
}

bool Recorder::StopRecord() {
  if (!isEnable) return false;
  bw::VideoRecorder& rec = bw::CurrentVideoRecorder();
  return rec.IsRecording() && rec.StopRecording();
}

bool Recorder::ShareRecord() {
  if (!isEnable) return false;
  bw::VideoRecorder& rec = bw::CurrentVideoRecorder();
  // The result of stopping is not checked; the return value is that of Share alone.
  if (rec.IsRecording()) rec.StopRecording();
  bw::VideoMetadata meta;
  meta.title = AllLanguages::notifiTitle[Modules::indexLanguage];
  meta.score = static_cast<double>(Modules::totalScore);
  return rec.Share(meta);
}

bool Recorder::TakeThumbnail() { return isEnable && bw::CurrentVideoRecorder().RequestThumbnail(); }

bool Recorder::PlayRecord() { return isEnable && bw::CurrentVideoRecorder().PlayLastRecording(); }

void Recorder::SetThumbnail(std::shared_ptr<bw::Texture> texture) { thumbnail_ = std::move(texture); }
