// The video encoder module: VP9 in WebM, else H.264 in MP4, else plain MPEG-4 video in MP4,
// whichever FFmpeg's installed libraries can encode. Built as a module on its own, linked
// to nothing of the engine; the program loads it on the first take.
#include "engine/media/VideoEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <filesystem>
#include <new>
#include <string>

namespace bw {
namespace {

struct EncoderChoice {
  const char* codec;
  const char* extension;
};
// In order of preference.
constexpr EncoderChoice kEncoders[] = {{"libvpx-vp9", "webm"}, {"libx264", "mp4"}, {"mpeg4", "mp4"}};

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Writes one video file. Nothing is opened until the first Encode, which supplies the size; after
// any failure Encode refuses further frames, and Close or the destructor releases what had been
// opened.
class FfmpegFileEncoder {
 public:
  FfmpegFileEncoder(std::filesystem::path file, std::string codec, int fps)
      : file_(std::move(file)), codec_(std::move(codec)), fps_(fps) {}
  ~FfmpegFileEncoder() { Release(); }
  FfmpegFileEncoder(const FfmpegFileEncoder&) = delete;
  FfmpegFileEncoder& operator=(const FfmpegFileEncoder&) = delete;

  bool Encode(const std::uint8_t* pixels, int width, int height, int channels, std::int64_t pts) {
    if (failed_) return false;
    if (!pixels || width < 1 || height < 1 || (channels != 3 && channels != 4)) return Failed("Video: not a frame");
    // Open records its own, more exact reason first, and Failed keeps that one. A half-finished
    // Open is not used again, because failed_ stops the next call.
    if (!codecContext_ && !Open(width, height)) return Failed("Video: the encoder did not open");
    const AVPixelFormat src = channels == 4 ? AV_PIX_FMT_RGBA : AV_PIX_FMT_RGB24;
    // A change of window size is scaled to the size the take began with.
    scaler_ = sws_getCachedContext(scaler_, width, height, src, width_, height_, AV_PIX_FMT_YUV420P,
                                   SWS_BILINEAR, nullptr, nullptr, nullptr);
    // The encoder may still hold a reference to the previous picture; this gives the frame a
    // buffer of its own before it is overwritten.
    if (!scaler_ || av_frame_make_writable(yuv_) < 0) return Failed("Video: no scaler for the frame");
    const std::uint8_t* planes[1] = {pixels};
    const int strides[1] = {width * channels};
    sws_scale(scaler_, planes, strides, 0, height, yuv_->data, yuv_->linesize);
    yuv_->pts = pts;
    return Send(yuv_) || Failed("Video: encoding failed");
  }

  // A take without frames never opened anything, so this returns true and leaves no file. After a
  // failed encode the result is false, but the trailer is still attempted if the header was
  // written.
  bool Close() {
    bool ok = !failed_;
    if (codecContext_ && headerWritten_ && ok) ok = Send(nullptr);
    if (headerWritten_ && av_write_trailer(format_) < 0) ok = Failed("Video: the trailer was not written");
    headerWritten_ = false;
    Release();
    return ok;
  }

  const std::string& Error() const { return error_; }

 private:
  // Keeps the first reason; always false, to return.
  bool Failed(std::string why) {
    failed_ = true;
    if (error_.empty()) error_ = std::move(why);
    return false;
  }

  bool Open(int width, int height) {
    // yuv420p wants even sides.
    width_ = std::max(2, width & ~1);
    // 1081 & ~1 is 1080, and a side of 1 becomes 2. The picture is scaled to this size, not
    // cropped.
    height_ = std::max(2, height & ~1);
    if (avformat_alloc_output_context2(&format_, nullptr, nullptr, file_.string().c_str()) < 0 || !format_)
      return Failed("Video: no container for " + file_.string());
    const AVCodec* codec = avcodec_find_encoder_by_name(codec_.c_str());
    stream_ = codec ? avformat_new_stream(format_, nullptr) : nullptr;
    codecContext_ = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!stream_ || !codecContext_) return Failed("Video: no encoder " + codec_);
    codecContext_->width = width_;
    codecContext_->height = height_;
    codecContext_->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one frame, so the caller's frame numbers serve directly as timestamps.
    codecContext_->time_base = AVRational{1, fps_};
    codecContext_->framerate = AVRational{fps_, 1};
    // At most two seconds between key frames, 60 frames at 30 fps, which bounds how far a player
    // has to decode when seeking.
    codecContext_->gop_size = fps_ * 2;
    codecContext_->bit_rate = 4'000'000;
    codecContext_->thread_count = 2;
    // Containers such as MP4 keep the codec's headers in the file header, not in the stream. The
    // flag has to be set before the codec is opened.
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) codecContext_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* opts = nullptr;
    if (codec_ == "libvpx-vp9") {
      av_dict_set(&opts, "deadline", "realtime", 0);
      av_dict_set(&opts, "cpu-used", "8", 0);
      av_dict_set(&opts, "row-mt", "1", 0);
    } else if (codec_ == "libx264") {
      av_dict_set(&opts, "preset", "veryfast", 0);
    }
    int rc = avcodec_open2(codecContext_, codec, &opts);
    // avcodec_open2 leaves the options it did not use in the dictionary, so it is freed before the
    // result is checked.
    av_dict_free(&opts);
    if (rc < 0) return Failed("Video: the encoder did not open: " + AvError(rc));
    // Must follow the opening of the codec, which fills in the header data copied here.
    if (avcodec_parameters_from_context(stream_->codecpar, codecContext_) < 0)
      return Failed("Video: no stream parameters");
    // Only a request: avformat_write_header may choose another time base, which is why Send
    // rescales every packet.
    stream_->time_base = codecContext_->time_base;
    if (!(format_->oformat->flags & AVFMT_NOFILE) &&
        (rc = avio_open(&format_->pb, file_.string().c_str(), AVIO_FLAG_WRITE)) < 0)
      return Failed("Video: cannot write " + file_.string() + ": " + AvError(rc));
    if ((rc = avformat_write_header(format_, nullptr)) < 0) return Failed("Video: header not written: " + AvError(rc));
    headerWritten_ = true;
    yuv_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!yuv_ || !packet_) return Failed("Video: out of memory");
    yuv_->format = AV_PIX_FMT_YUV420P;
    yuv_->width = width_;
    yuv_->height = height_;
    return av_frame_get_buffer(yuv_, 0) >= 0 || Failed("Video: out of memory");
  }

  // Hands over one frame, or null to flush, then writes every packet that is ready. A frame may
  // yield no packet at once, as encoders can hold frames back.
  bool Send(AVFrame* frame) {
    int rc = avcodec_send_frame(codecContext_, frame);
    if (rc < 0) return Failed("Video: encoding failed: " + AvError(rc));
    while ((rc = avcodec_receive_packet(codecContext_, packet_)) >= 0) {
      // For a stream counted in milliseconds, frame 3 at 30 fps becomes timestamp 100.
      av_packet_rescale_ts(packet_, codecContext_->time_base, stream_->time_base);
      packet_->stream_index = stream_->index;
      // Takes over the packet's data and leaves the packet blank, so it can be reused in the next
      // round.
      rc = av_interleaved_write_frame(format_, packet_);
      if (rc < 0) return Failed("Video: writing failed: " + AvError(rc));
    }
    // EAGAIN means the encoder wants more input and EOF that the flush is complete; both are the
    // normal ends of the loop.
    return rc == AVERROR(EAGAIN) || rc == AVERROR_EOF || Failed("Video: encoding failed: " + AvError(rc));
  }

  // Runs after Close and again in the destructor. The FFmpeg calls given a pointer's address reset
  // it to null, the others need it done by hand. The file is closed first because it is reached
  // through format_, which also owns stream_.
  void Release() {
    if (format_ && !(format_->oformat->flags & AVFMT_NOFILE) && format_->pb) avio_closep(&format_->pb);
    sws_freeContext(scaler_);
    scaler_ = nullptr;
    av_frame_free(&yuv_);
    av_packet_free(&packet_);
    avcodec_free_context(&codecContext_);
    avformat_free_context(format_);
    format_ = nullptr;
    stream_ = nullptr;
  }

  std::filesystem::path file_;
  std::string codec_;
  int fps_;
  AVFormatContext* format_ = nullptr;
  AVStream* stream_ = nullptr;
  AVCodecContext* codecContext_ = nullptr;
  SwsContext* scaler_ = nullptr;
  AVFrame* yuv_ = nullptr;
  AVPacket* packet_ = nullptr;
  bool headerWritten_ = false;
  bool failed_ = false;
  int width_ = 0, height_ = 0;
  std::string error_;
};

// The codec and container chosen once, when the module is loaded.
struct Choice {
  std::string codec, extension;
};

// The static lives as long as the module's data, so the table can point into its strings.
const Choice& Chosen() {
  static const Choice choice = [] {
    av_log_set_level(AV_LOG_ERROR);  // the libraries speak only of errors
    for (const auto& e : kEncoders)
      if (avcodec_find_encoder_by_name(e.codec)) return Choice{e.codec, e.extension};
    return Choice{};
  }();
  return choice;
}

}  // namespace
}  // namespace bw

struct BwVideoEncoder {
  bw::FfmpegFileEncoder encoder;
};

namespace {

BwVideoEncoder* Create(const char* file, int framesPerSecond) {
  const bw::Choice& c = bw::Chosen();
  if (c.codec.empty() || !file || framesPerSecond < 1) return nullptr;
  // The encoder can be neither copied nor moved, so it is constructed in place inside the struct.
  // A failed allocation gives null, which the recorder treats as a failed start.
  return new (std::nothrow) BwVideoEncoder{bw::FfmpegFileEncoder(file, c.codec, framesPerSecond)};
}

bool Encode(BwVideoEncoder* e, const std::uint8_t* pixels, int width, int height, int channels, std::int64_t pts) {
  return e->encoder.Encode(pixels, width, height, channels, pts);
}

bool Close(BwVideoEncoder* e) { return e->encoder.Close(); }
// Points into the encoder's own string, so it must be copied before Destroy.
const char* Error(const BwVideoEncoder* e) { return e->encoder.Error().c_str(); }
void Destroy(BwVideoEncoder* e) { delete e; }

}  // namespace

// C linkage and default visibility let dlsym find this by its plain name. The initialisers follow
// the field order of BwVideoEncoderApi, and the version tells the loader whether both sides agree
// on that layout.
extern "C" __attribute__((visibility("default"))) const BwVideoEncoderApi* BwVideoEncoderModule() {
  static const BwVideoEncoderApi api = [] {
    const bw::Choice& c = bw::Chosen();
    return BwVideoEncoderApi{bw::kVideoEncoderApiVersion,
                             c.codec.empty() ? nullptr : c.codec.c_str(),
                             c.codec.empty() ? nullptr : c.extension.c_str(),
                             Create, Encode, Close, Error, Destroy};
  }();
  return &api;
}
