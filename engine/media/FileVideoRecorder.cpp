/*
 * Records submitted frames to a video file on a worker thread and reports results as events. A
 * started take owns a bounded queue and a thread: SubmitFrame numbers, flips and queues a frame,
 * and the thread passes it to the encoder module. Stopping just marks the take finished; a later
 * Pump, a new start or WaitUntilFinished joins the thread, copies its results into Impl and
 * completes a waiting share. While a take runs, the threads share the queue and finishing flag
 * under a mutex, plus a few atomics. Events are posted to queue_ and go out when Pump runs it.
 */
#include "engine/media/FileVideoRecorder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/base/Log.h"
#include "engine/image/Texture.h"
#include "engine/media/VideoEncoder.h"
#include "engine/media/VideoEncoderModule.h"
#include "engine/services/desktop/DesktopSpawn.h"

namespace bw {
namespace {

// Bounds the memory of a queued frame: 4096 x 4096 RGBA is 64 MiB, and the queue can hold several.
constexpr int kMaxFrameSide = 4096;

// A frame as it waits for the encoder: rows top-down, tightly packed.
struct QueuedFrame {
  int width = 0, height = 0, channels = 4;
  std::int64_t pts = 0;
  std::vector<std::uint8_t> pixels;
};

// One take: its frames wait in a bounded queue for its own thread, which hands them to the
// module's encoder.
class Take {
 public:
  // Takes `encoder`, the module's, made by `api`.
  Take(const BwVideoEncoderApi& api, BwVideoEncoder* encoder, std::size_t capacity)
      : api_(api), encoder_(encoder), capacity_(capacity) {
    // Started in the constructor body, once the mutex, queue and flags that Run uses have been
    // initialised.
    worker_ = std::thread([this] { Run(); });
  }
  // Frames already queued are still encoded, so this blocks until the worker has drained the queue
  // and closed the file.
  ~Take() {
    Finish();
    if (worker_.joinable()) worker_.join();
  }

  // False when the queue is full: the frame is dropped.
  bool Push(QueuedFrame frame) {
    std::lock_guard lock(mutex_);
    // finishing_ is tested under the same lock the worker takes, so no frame can slip in after the
    // worker has seen an empty queue and left its loop.
    if (queue_.size() >= capacity_ || finishing_) return false;
    queue_.push_back(std::move(frame));
    wake_.notify_one();
    return true;
  }
  void Finish() {
    std::lock_guard lock(mutex_);
    finishing_ = true;
    wake_.notify_one();
  }
  bool Done() const { return done_.load(); }
  void Join() {
    if (worker_.joinable()) worker_.join();
  }
  std::size_t Encoded() const { return encoded_.load(); }
  bool Failed() const { return failed_.load(); }
  // What went wrong first (after Join): the worker keeps it for the main thread to log.
  const std::string& Error() const { return error_; }
  // The last frame encoded as a top-down RGBA still (after Join).
  const VideoThumbnail& LastStill() const { return still_; }

 private:
  void Run() {
    QueuedFrame last;
    for (;;) {
      QueuedFrame frame;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return finishing_ || !queue_.empty(); });
        // The wait ends with an empty queue only when finishing_ is set, so this is the exit;
        // frames queued before Finish are encoded first.
        if (queue_.empty()) break;
        frame = std::move(queue_.front());
        queue_.pop_front();
      }
      // After a failure the worker keeps taking frames off the queue without encoding them, so it
      // still reaches the exit above.
      if (!failed_) {
        if (api_.encode(encoder_, frame.pixels.data(), frame.width, frame.height, frame.channels, frame.pts))
          ++encoded_;
        else
          failed_ = true;
      }
      last = std::move(frame);
    }
    if (encoded_ > 0) KeepStill(last);
    if (!api_.close(encoder_)) failed_ = true;
    // The text belongs to the encoder and is valid only until the next call, so it is copied after
    // close, which may itself fail, and before destroy.
    error_ = api_.error(encoder_);
    api_.destroy(encoder_);
    // Set last: a main thread that sees Done() can join without waiting for encoding or closing.
    done_ = true;
  }

  // Every `step`-th pixel, so the still fits within the largest thumbnail.
  void KeepStill(const QueuedFrame& f) {
    // Division rounded up, so the longer side cannot exceed the limit. If the limit were 256, a
    // 1920x1080 frame would give (1920 + 255) / 256 = 8 and a still of 240x135.
    const int step = (std::max(f.width, f.height) + kMaxThumbnailSide - 1) / kMaxThumbnailSide;
    still_.width = f.width / step;
    still_.height = f.height / step;
    still_.rgba.resize(static_cast<std::size_t>(still_.width) * still_.height * 4);
    for (int y = 0; y < still_.height; ++y) {
      for (int x = 0; x < still_.width; ++x) {
        const std::uint8_t* src = &f.pixels[(static_cast<std::size_t>(y * step) * f.width + x * step) * f.channels];
        std::uint8_t* dst = &still_.rgba[(static_cast<std::size_t>(y) * still_.width + x) * 4];
        for (int c = 0; c < 3; ++c) dst[c] = src[c];
        // RGB frames carry no alpha, so their still is made opaque.
        dst[3] = f.channels == 4 ? src[3] : 255;
      }
    }
  }

  // A reference to the module's own table, so the module must stay loaded for as long as the take
  // exists.
  const BwVideoEncoderApi& api_;
  BwVideoEncoder* encoder_;  // the worker's own
  std::size_t capacity_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<QueuedFrame> queue_;
  bool finishing_ = false;
  // Atomic because the main thread may poll these while the worker runs, without taking the mutex.
  std::atomic<bool> done_{false};
  std::atomic<bool> failed_{false};
  std::atomic<std::size_t> encoded_{0};

  // The still and the error text are written by the worker without a lock; the join is what makes
  // them ready for the main thread to read.
  VideoThumbnail still_;
  std::string error_;

  std::thread worker_;
};

// Local time to the second, 19 characters plus the terminator. Two takes within one second get the
// same text, so StartRecording appends a counter.
std::string TakeName() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "run-%Y%m%d-%H%M%S", &tm);
  return text;
}

}  // namespace

struct FileVideoRecorder::Impl {
  explicit Impl(FileVideoRecorderOptions o) : options(std::move(o)), module(options.encoderModule) {}
  FileVideoRecorderOptions options;
  // Declared before the take: its encoder's code lives in the module.
  VideoEncoderModule module;
  const BwVideoEncoderApi* api = nullptr;  // once the first take has loaded the module
  std::string encoderName;
  bool supported = false;
  std::unique_ptr<Take> take;
  std::filesystem::path lastFile;
  bool hasRecording = false;
  std::size_t dropped = 0;
  std::size_t encoded = 0;
  int takeCount = 0;
  // Frame times of the take: pts = floor((seconds - offset) * fps).
  std::optional<double> offset;
  // -1 means no frame yet, which makes the first frame of a take number 0.
  std::int64_t lastPts = -1;
  VideoThumbnail still;
  // Set from an accepted Share until CompleteShare takes it; meanwhile a second Share is refused.
  std::optional<VideoMetadata> pendingShare;
  ChildProcesses children;
};

// Repairs unusable option values first. If the folder cannot be made or the module file is absent,
// it returns early with supported and ready_ false, so StartRecording refuses from then on.
FileVideoRecorder::FileVideoRecorder(FileVideoRecorderOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {
  FileVideoRecorderOptions& o = impl_->options;
  if (o.framesPerSecond < 1) o.framesPerSecond = 30;
  if (o.queueFrames < 1) o.queueFrames = 1;
  if (o.shareFolder.empty()) o.shareFolder = o.folder / "shared";
  std::error_code ec;
  std::filesystem::create_directories(o.folder, ec);
  if (ec) {
    DebugLog("Video: cannot use " + o.folder.string() + ": " + ec.message() + "; recording is off");
    return;
  }
  // The module itself is loaded by the first take.
  if (!impl_->module.Present()) {
    DebugLog("Video: no encoder module at " + impl_->module.File().string() + "; recording is off");
    return;
  }
  impl_->supported = true;
  // ready_ turns true when the queue runs, not here, so a start before the first Pump is refused.
  queue_.Post([this] {
    ready_ = true;
    RecorderEvent e;
    e.kind = RecorderEventKind::ReadyChanged;
    e.ready = true;
    Emit(e);
  });
}

bool FileVideoRecorder::LoadEncoder() {
  Impl& m = *impl_;
  if (m.api) return true;
  const BwVideoEncoderApi* api = m.module.Load();
  // The null test on api must come first, since the second test reads through it.
  const std::string why = !api         ? "the encoder module did not load: " + m.module.Error()
                          : !api->codec ? "no video encoder is installed"
                                        : "";
  if (why.empty()) {
    m.api = api;
    m.encoderName = api->codec;
    return true;
  }
  // Recording is off from now on, and the game is told so.
  DebugLog("Video: " + why + "; recording is off");
  m.supported = false;
  // Cleared at once, not in the posted event, so another StartRecording is refused straight away
  // and the load is not attempted again.
  ready_ = false;
  queue_.Post([this] {
    RecorderEvent e;
    e.kind = RecorderEventKind::ReadyChanged;
    e.ready = false;
    Emit(e);
  });
  return false;
}

FileVideoRecorder::~FileVideoRecorder() {
  if (impl_->take) impl_->take->Finish();
  impl_->take.reset();  // joins the worker
}

bool FileVideoRecorder::IsSupported() const { return impl_->supported; }
bool FileVideoRecorder::HasRecording() const { return impl_->hasRecording; }
const std::string& FileVideoRecorder::EncoderName() const { return impl_->encoderName; }
const std::filesystem::path& FileVideoRecorder::LastRecording() const { return impl_->lastFile; }
std::size_t FileVideoRecorder::DroppedFrames() const { return impl_->dropped; }
std::size_t FileVideoRecorder::EncodedFrames() const { return impl_->encoded; }

// Can block while an earlier take is being written. That take is finished before anything is
// reset, because a share waiting on it still needs the old lastFile and frame count.
bool FileVideoRecorder::StartRecording() {
  if (!ready_ || mode_ != Mode::Idle) return false;
  // A take still being written finishes first.
  FinishTakeIfDone(true);
  if (!LoadEncoder()) return false;
  Impl& m = *impl_;
  std::string name = TakeName() + "-" + std::to_string(++m.takeCount);
  const std::filesystem::path file = m.options.folder / (name + "." + m.api->extension);
  BwVideoEncoder* encoder = m.api->create(file.c_str(), m.options.framesPerSecond);
  if (!encoder) {
    DebugLog("Video: no encoder for " + file.string());
    return false;
  }
  // State changes only from here on, so a start that fails to get an encoder leaves the previous
  // recording available.
  m.lastFile = file;
  m.take = std::make_unique<Take>(*m.api, encoder, m.options.queueFrames);
  m.hasRecording = false;
  m.dropped = m.encoded = 0;
  m.offset.reset();
  m.lastPts = -1;
  m.still = {};
  m.pendingShare.reset();
  mode_ = Mode::Recording;
  return true;
}

bool FileVideoRecorder::PauseRecording() {
  if (mode_ != Mode::Recording) return false;
  mode_ = Mode::Paused;
  return true;
}

bool FileVideoRecorder::ResumeRecording() {
  if (mode_ != Mode::Paused) return false;
  mode_ = Mode::Recording;
  // The pause leaves no gap: the next frame follows the last one.
  impl_->offset.reset();
  return true;
}

// Does not wait for the file: the take stays in place while its worker drains the queue, and
// HasRecording stays false until the take is collected.
bool FileVideoRecorder::StopRecording() {
  if (mode_ == Mode::Idle) return false;
  mode_ = Mode::Idle;
  if (impl_->take) impl_->take->Finish();
  return true;
}

// Maps the caller's clock to a frame number. At 30 fps with lastPts 59 and a resume at 10.0 s, the
// offset is 10 - 60/30 = 8, so that frame is number 60. A frame at 10.02 s gives 60.6, again 60,
// and is skipped; one at 10.04 s gives 61.
std::int64_t FileVideoRecorder::FrameNumber(double seconds) const {
  const Impl& m = *impl_;
  const int fps = m.options.framesPerSecond;
  // After a start or a resume the next frame follows the last one without a gap.
  const double offset = m.offset ? *m.offset : seconds - static_cast<double>(m.lastPts + 1) / fps;
  // The small addition keeps a product that rounding left just under a whole number, such as
  // 59.9999999999, from being floored to the frame before.
  return static_cast<std::int64_t>(std::floor((seconds - offset) * fps + 1e-6));
}

// Checks mode, clock and frame number; the frame's size and room in the queue are tested by
// SubmitFrame.
bool FileVideoRecorder::WantsFrame(double seconds) const {
  return mode_ == Mode::Recording && impl_->take && std::isfinite(seconds) && FrameNumber(seconds) > impl_->lastPts;
}

bool FileVideoRecorder::SubmitFrame(const Texture& frame, double seconds) {
  Impl& m = *impl_;
  if (mode_ != Mode::Recording || !m.take) return false;
  const int w = frame.Width(), h = frame.Height();
  if (w < 2 || h < 2 || w > kMaxFrameSide || h > kMaxFrameSide || !std::isfinite(seconds)) return false;
  const std::int64_t pts = FrameNumber(seconds);
  if (pts <= m.lastPts) return false;  // sooner than the next frame of the video
  // Fixed before the push, so a dropped frame leaves a gap in the numbering and later frames keep
  // their true time. If frame 0 is dropped, a frame 1/30 s later at 30 fps is still number 1.
  if (!m.offset) m.offset = seconds - static_cast<double>(m.lastPts + 1) / m.options.framesPerSecond;
  QueuedFrame q;
  q.width = w;
  q.height = h;
  q.channels = frame.Channels();
  q.pts = pts;
  q.pixels.resize(frame.Data().size());
  // The texture's rows run bottom-up; the video's top-down.
  const std::size_t row = frame.RowBytes();
  for (int y = 0; y < h; ++y)
    std::copy_n(frame.Data().data() + static_cast<std::size_t>(h - 1 - y) * row, row,
                q.pixels.data() + static_cast<std::size_t>(y) * row);
  // lastPts stays as it was on a drop, so another frame for the same number may still be taken.
  if (!m.take->Push(std::move(q))) {
    ++m.dropped;
    return false;
  }
  m.lastPts = pts;
  return true;
}

// Collects a stopped take; does nothing while recording or paused. Without `wait` it returns
// unless the worker is done, so Pump does not stall on encoding.
void FileVideoRecorder::FinishTakeIfDone(bool wait) {
  Impl& m = *impl_;
  if (!m.take || mode_ != Mode::Idle) return;
  if (!wait && !m.take->Done()) return;
  m.take->Finish();
  m.take->Join();
  m.encoded = m.take->Encoded();
  m.hasRecording = !m.take->Failed() && m.encoded > 0;
  // Copied out, since the take that holds it is destroyed below.
  m.still = m.take->LastStill();
  if (m.take->Failed() || !m.take->Error().empty())
    DebugLog("Video: the take " + m.lastFile.string() + " could not be written: " + m.take->Error());
  m.take.reset();
  // Comes last because CompleteShare reads hasRecording and encoded, which were set just above.
  if (m.pendingShare) CompleteShare();
}

void FileVideoRecorder::WaitUntilFinished() { FinishTakeIfDone(true); }

// Finishing comes before the queue runs, so the result of a share completed here can go out in the
// same call.
void FileVideoRecorder::Pump() {
  FinishTakeIfDone(false);
  impl_->children.Reap();
  queue_.Run();
}

// True means the request was accepted, not that it succeeded; the outcome arrives as an
// UploadCompleted event. A take that is still being written may be shared too.
bool FileVideoRecorder::Share(const VideoMetadata& metadata) {
  Impl& m = *impl_;
  if (mode_ != Mode::Idle || m.pendingShare || (!m.hasRecording && !m.take)) return false;
  m.pendingShare = metadata;
  // Shared once the take has been written.
  if (!m.take) CompleteShare();
  return true;
}

void FileVideoRecorder::CompleteShare() {
  Impl& m = *impl_;
  VideoMetadata meta = std::move(*m.pendingShare);
  m.pendingShare.reset();
  VideoUploadResult result;
  if (!m.hasRecording) {
    result.status = VideoUploadResult::Status::Failed;
    result.error = "no recording";
  } else {
    std::error_code ec;
    std::filesystem::create_directories(m.options.shareFolder, ec);
    const std::filesystem::path video = m.options.shareFolder / m.lastFile.filename();
    // The copy keeps the take's file name, so sharing the same take again replaces the earlier
    // copy. Each step runs only while ec is clear, and the first error becomes the result's text.
    if (!ec) std::filesystem::copy_file(m.lastFile, video, std::filesystem::copy_options::overwrite_existing, ec);
    if (!ec) {
      nlohmann::json j;
      j["name"] = meta.title;
      if (meta.score) j["score"] = *meta.score;
      for (const auto& [key, value] : meta.extra) j["extra"][key] = value;
      j["file"] = video.filename().string();
      j["encoder"] = m.encoderName;
      j["frames"] = m.encoded;
      j["framesPerSecond"] = m.options.framesPerSecond;
      std::filesystem::path side = video;
      // Same name as the video with another extension: a take ending in "-1.webm" gets a file
      // ending in "-1.json".
      side.replace_extension(".json");
      std::ofstream out(side, std::ios::trunc);
      out << j.dump(2) << '\n';
      if (!out) ec = std::make_error_code(std::errc::io_error);
    }
    if (ec) {
      result.status = VideoUploadResult::Status::Failed;
      result.error = ec.message();
    } else {
      result.status = VideoUploadResult::Status::Uploaded;
      result.videoId = video.filename().string();
    }
  }
  queue_.Post([this, result = std::move(result)] {
    RecorderEvent e;
    e.kind = RecorderEventKind::UploadCompleted;
    e.upload = result;
    Emit(e);
  });
}

// Served from the still kept in memory, without opening the video. The event carries its own copy,
// so a new take that clears the still does not affect it.
bool FileVideoRecorder::RequestThumbnail() {
  Impl& m = *impl_;
  if (!m.hasRecording || !m.still.IsValid() || m.still.width > kMaxThumbnailSide || m.still.height > kMaxThumbnailSide)
    return false;
  queue_.Post([this, still = m.still] {
    RecorderEvent e;
    e.kind = RecorderEventKind::ThumbnailReady;
    e.thumbnail = still;
    Emit(e);
  });
  return true;
}

// Returns true even when no player is found or it cannot be started; the file's path is then
// logged instead.
bool FileVideoRecorder::PlayLastRecording() {
  Impl& m = *impl_;
  if (!m.hasRecording || mode_ != Mode::Idle) return false;
  const std::string player = FindProgram(m.options.player);
  if (player.empty() || !m.children.Spawn({player, m.lastFile.string()}))
    DebugLog("Video: the last take is " + m.lastFile.string());
  return true;
}

}  // namespace bw
