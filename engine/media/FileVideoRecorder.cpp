#include "engine/media/FileVideoRecorder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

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
#include "engine/services/DesktopSpawn.h"

namespace bw {
namespace {

constexpr int kMaxFrameSide = 4096;

struct EncoderChoice {
  const char* codec;
  const char* extension;
};
// In order of preference; the first the libraries can encode is used.
constexpr EncoderChoice kEncoders[] = {{"libvpx-vp9", "webm"}, {"libx264", "mp4"}, {"mpeg4", "mp4"}};

std::optional<EncoderChoice> ChooseEncoder() {
  for (const auto& e : kEncoders)
    if (avcodec_find_encoder_by_name(e.codec)) return e;
  return std::nullopt;
}

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// A frame as it waits for the encoder: rows top-down, tightly packed.
struct QueuedFrame {
  int width = 0, height = 0, channels = 4;
  std::int64_t pts = 0;
  std::vector<std::uint8_t> pixels;
};

// One take, written by its own thread.
class Take {
 public:
  Take(std::filesystem::path file, EncoderChoice encoder, int fps, std::size_t capacity)
      : file_(std::move(file)), encoder_(encoder), fps_(fps), capacity_(capacity) {
    worker_ = std::thread([this] { Run(); });
  }
  ~Take() {
    Finish();
    if (worker_.joinable()) worker_.join();
  }

  // False when the queue is full: the frame is dropped.
  bool Push(QueuedFrame frame) {
    std::lock_guard lock(mutex_);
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
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  void Run() {
    for (;;) {
      QueuedFrame frame;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return finishing_ || !queue_.empty(); });
        if (queue_.empty()) break;
        frame = std::move(queue_.front());
        queue_.pop_front();
      }
      if (!failed_ && !Encode(frame)) failed_ = true;
      last_ = std::move(frame);
    }
    if (encoded_ > 0) KeepStill(last_);
    Close();
    done_ = true;
  }

  bool Open(int width, int height) {
    // yuv420p wants even sides.
    width_ = std::max(2, width & ~1);
    height_ = std::max(2, height & ~1);
    if (avformat_alloc_output_context2(&format_, nullptr, nullptr, file_.string().c_str()) < 0 || !format_) {
      Fail("Video: no container for " + file_.string());
      return false;
    }
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder_.codec);
    stream_ = codec ? avformat_new_stream(format_, nullptr) : nullptr;
    codecContext_ = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!stream_ || !codecContext_) return false;
    codecContext_->width = width_;
    codecContext_->height = height_;
    codecContext_->pix_fmt = AV_PIX_FMT_YUV420P;
    codecContext_->time_base = AVRational{1, fps_};
    codecContext_->framerate = AVRational{fps_, 1};
    codecContext_->gop_size = fps_ * 2;
    codecContext_->bit_rate = 4'000'000;
    codecContext_->thread_count = 2;
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) codecContext_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* opts = nullptr;
    if (std::string_view(encoder_.codec) == "libvpx-vp9") {
      av_dict_set(&opts, "deadline", "realtime", 0);
      av_dict_set(&opts, "cpu-used", "8", 0);
      av_dict_set(&opts, "row-mt", "1", 0);
    } else if (std::string_view(encoder_.codec) == "libx264") {
      av_dict_set(&opts, "preset", "veryfast", 0);
    }
    int rc = avcodec_open2(codecContext_, codec, &opts);
    av_dict_free(&opts);
    if (rc < 0) {
      Fail("Video: the encoder did not open: " + AvError(rc));
      return false;
    }
    if (avcodec_parameters_from_context(stream_->codecpar, codecContext_) < 0) return false;
    stream_->time_base = codecContext_->time_base;
    if (!(format_->oformat->flags & AVFMT_NOFILE) &&
        (rc = avio_open(&format_->pb, file_.string().c_str(), AVIO_FLAG_WRITE)) < 0) {
      Fail("Video: cannot write " + file_.string() + ": " + AvError(rc));
      return false;
    }
    if ((rc = avformat_write_header(format_, nullptr)) < 0) {
      Fail("Video: header not written: " + AvError(rc));
      return false;
    }
    headerWritten_ = true;
    yuv_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!yuv_ || !packet_) return false;
    yuv_->format = AV_PIX_FMT_YUV420P;
    yuv_->width = width_;
    yuv_->height = height_;
    return av_frame_get_buffer(yuv_, 0) >= 0;
  }

  bool Encode(const QueuedFrame& f) {
    if (!codecContext_ && !Open(f.width, f.height)) return false;
    const AVPixelFormat src = f.channels == 4 ? AV_PIX_FMT_RGBA : AV_PIX_FMT_RGB24;
    // A change of window size is scaled to the size the take began with.
    scaler_ = sws_getCachedContext(scaler_, f.width, f.height, src, width_, height_, AV_PIX_FMT_YUV420P,
                                   SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler_ || av_frame_make_writable(yuv_) < 0) return false;
    const std::uint8_t* planes[1] = {f.pixels.data()};
    const int strides[1] = {f.width * f.channels};
    sws_scale(scaler_, planes, strides, 0, f.height, yuv_->data, yuv_->linesize);
    yuv_->pts = f.pts;
    if (!Send(yuv_)) return false;
    ++encoded_;
    return true;
  }

  // Every `step`-th pixel, so the still fits within the largest thumbnail.
  void Fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
  }

  void KeepStill(const QueuedFrame& f) {
    const int step = (std::max(f.width, f.height) + kMaxThumbnailSide - 1) / kMaxThumbnailSide;
    still_.width = f.width / step;
    still_.height = f.height / step;
    still_.rgba.resize(static_cast<std::size_t>(still_.width) * still_.height * 4);
    for (int y = 0; y < still_.height; ++y) {
      for (int x = 0; x < still_.width; ++x) {
        const std::uint8_t* src = &f.pixels[(static_cast<std::size_t>(y * step) * f.width + x * step) * f.channels];
        std::uint8_t* dst = &still_.rgba[(static_cast<std::size_t>(y) * still_.width + x) * 4];
        for (int c = 0; c < 3; ++c) dst[c] = src[c];
        dst[3] = f.channels == 4 ? src[3] : 255;
      }
    }
  }

  bool Send(AVFrame* frame) {
    int rc = avcodec_send_frame(codecContext_, frame);
    if (rc < 0) {
      Fail("Video: encoding failed: " + AvError(rc));
      return false;
    }
    while ((rc = avcodec_receive_packet(codecContext_, packet_)) >= 0) {
      av_packet_rescale_ts(packet_, codecContext_->time_base, stream_->time_base);
      packet_->stream_index = stream_->index;
      rc = av_interleaved_write_frame(format_, packet_);
      if (rc < 0) {
        Fail("Video: writing failed: " + AvError(rc));
        return false;
      }
    }
    return rc == AVERROR(EAGAIN) || rc == AVERROR_EOF;
  }

  void Close() {
    if (codecContext_ && headerWritten_ && !failed_) {
      if (!Send(nullptr)) failed_ = true;
    }
    if (headerWritten_ && av_write_trailer(format_) < 0) failed_ = true;
    if (format_ && !(format_->oformat->flags & AVFMT_NOFILE) && format_->pb) avio_closep(&format_->pb);
    sws_freeContext(scaler_);
    av_frame_free(&yuv_);
    av_packet_free(&packet_);
    avcodec_free_context(&codecContext_);
    avformat_free_context(format_);
    format_ = nullptr;
  }

  std::filesystem::path file_;
  EncoderChoice encoder_;
  int fps_;
  std::size_t capacity_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<QueuedFrame> queue_;
  bool finishing_ = false;
  std::atomic<bool> done_{false};
  std::atomic<bool> failed_{false};
  std::atomic<std::size_t> encoded_{0};

  // The worker's own.
  AVFormatContext* format_ = nullptr;
  AVStream* stream_ = nullptr;
  AVCodecContext* codecContext_ = nullptr;
  SwsContext* scaler_ = nullptr;
  AVFrame* yuv_ = nullptr;
  AVPacket* packet_ = nullptr;
  bool headerWritten_ = false;
  int width_ = 0, height_ = 0;
  VideoThumbnail still_;
  QueuedFrame last_;
  std::string error_;

  std::thread worker_;
};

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
  FileVideoRecorderOptions options;
  std::optional<EncoderChoice> encoder;
  std::string encoderName;
  std::unique_ptr<Take> take;
  std::filesystem::path lastFile;
  bool hasRecording = false;
  std::size_t dropped = 0;
  std::size_t encoded = 0;
  int takeCount = 0;
  // Frame times of the take: pts = floor((seconds - offset) * fps).
  std::optional<double> offset;
  std::int64_t lastPts = -1;
  VideoThumbnail still;
  std::optional<VideoMetadata> pendingShare;
  ChildProcesses children;
};

FileVideoRecorder::FileVideoRecorder(FileVideoRecorderOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  if (impl_->options.framesPerSecond < 1) impl_->options.framesPerSecond = 30;
  if (impl_->options.queueFrames < 1) impl_->options.queueFrames = 1;
  if (impl_->options.shareFolder.empty()) impl_->options.shareFolder = impl_->options.folder / "shared";
  av_log_set_level(AV_LOG_ERROR);  // the libraries speak only of errors
  impl_->encoder = ChooseEncoder();
  if (impl_->encoder) impl_->encoderName = impl_->encoder->codec;
  std::error_code ec;
  std::filesystem::create_directories(impl_->options.folder, ec);
  if (ec) {
    DebugLog("Video: cannot use " + impl_->options.folder.string() + ": " + ec.message());
    impl_->encoder.reset();
  }
  if (!impl_->encoder) {
    DebugLog("Video: no video encoder is installed; recording is off");
    return;
  }
  queue_.Post([this] {
    ready_ = true;
    RecorderEvent e;
    e.kind = RecorderEventKind::ReadyChanged;
    e.ready = true;
    Emit(e);
  });
}

FileVideoRecorder::~FileVideoRecorder() {
  if (impl_->take) impl_->take->Finish();
  impl_->take.reset();  // joins the worker
}

bool FileVideoRecorder::IsSupported() const { return impl_->encoder.has_value(); }
bool FileVideoRecorder::HasRecording() const { return impl_->hasRecording; }
const std::string& FileVideoRecorder::EncoderName() const { return impl_->encoderName; }
const std::filesystem::path& FileVideoRecorder::LastRecording() const { return impl_->lastFile; }
std::size_t FileVideoRecorder::DroppedFrames() const { return impl_->dropped; }
std::size_t FileVideoRecorder::EncodedFrames() const { return impl_->encoded; }

bool FileVideoRecorder::StartRecording() {
  if (!ready_ || mode_ != Mode::Idle) return false;
  // A take still being written finishes first.
  FinishTakeIfDone(true);
  Impl& m = *impl_;
  std::string name = TakeName() + "-" + std::to_string(++m.takeCount);
  m.lastFile = m.options.folder / (name + "." + m.encoder->extension);
  m.take = std::make_unique<Take>(m.lastFile, *m.encoder, m.options.framesPerSecond, m.options.queueFrames);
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

bool FileVideoRecorder::StopRecording() {
  if (mode_ == Mode::Idle) return false;
  mode_ = Mode::Idle;
  if (impl_->take) impl_->take->Finish();
  return true;
}

std::int64_t FileVideoRecorder::FrameNumber(double seconds) const {
  const Impl& m = *impl_;
  const int fps = m.options.framesPerSecond;
  // After a start or a resume the next frame follows the last one without a gap.
  const double offset = m.offset ? *m.offset : seconds - static_cast<double>(m.lastPts + 1) / fps;
  return static_cast<std::int64_t>(std::floor((seconds - offset) * fps + 1e-6));
}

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
  if (!m.take->Push(std::move(q))) {
    ++m.dropped;
    return false;
  }
  m.lastPts = pts;
  return true;
}

void FileVideoRecorder::FinishTakeIfDone(bool wait) {
  Impl& m = *impl_;
  if (!m.take || mode_ != Mode::Idle) return;
  if (!wait && !m.take->Done()) return;
  m.take->Finish();
  m.take->Join();
  m.encoded = m.take->Encoded();
  m.hasRecording = !m.take->Failed() && m.encoded > 0;
  m.still = m.take->LastStill();
  if (m.take->Failed() || !m.take->Error().empty())
    DebugLog("Video: the take " + m.lastFile.string() + " could not be written: " + m.take->Error());
  m.take.reset();
  if (m.pendingShare) CompleteShare();
}

void FileVideoRecorder::WaitUntilFinished() { FinishTakeIfDone(true); }

void FileVideoRecorder::Pump() {
  FinishTakeIfDone(false);
  impl_->children.Reap();
  queue_.Run();
}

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

bool FileVideoRecorder::PlayLastRecording() {
  Impl& m = *impl_;
  if (!m.hasRecording || mode_ != Mode::Idle) return false;
  const std::string player = FindProgram(m.options.player);
  if (player.empty() || !m.children.Spawn({player, m.lastFile.string()}))
    DebugLog("Video: the last take is " + m.lastFile.string());
  return true;
}

}  // namespace bw
