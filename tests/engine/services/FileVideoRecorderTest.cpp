/*
 * Records synthetic frames with FileVideoRecorder and checks the files by decoding them again with
 * the FFmpeg libraries. Frames carry their own timestamps, so takes and pauses need no real time.
 * A worker writes the take, which is why tests stop the recording and call WaitUntilFinished
 * before reading the file, and call Pump before looking at events. Later tests cover the encoder
 * module: when it is loaded, and how recording turns off if it or the folder cannot be used.
 */
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/base/Log.h"
#include "engine/image/Texture.h"
#include "engine/media/FileVideoRecorder.h"

namespace {

namespace fs = std::filesystem;

// Opens the file with the libraries and decodes every frame of its video stream.
struct Decoded {
  // Stays false on each early return of Decode, so a file that cannot be read shows up as zero
  // frames and not as a crash.
  bool opened = false;
  std::string codec;
  int width = 0, height = 0;
  int frames = 0;
};

// Picks the best video stream, feeds its packets to a decoder and counts the frames that come
// back.
Decoded Decode(const fs::path& file) {
  Decoded d;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, file.string().c_str(), nullptr, nullptr) < 0) return d;
  // Holds the address of the pointer, since avformat_close_input takes a pointer to a pointer.
  // This closes the file on every return below; freeCtx, declared later, runs before it.
  std::unique_ptr<AVFormatContext*, void (*)(AVFormatContext**)> closeFormat(&format, avformat_close_input);
  if (avformat_find_stream_info(format, nullptr) < 0) return d;
  const AVCodec* codec = nullptr;
  const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (stream < 0 || !codec) return d;
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  std::unique_ptr<AVCodecContext*, void (*)(AVCodecContext**)> freeCtx(&ctx, avcodec_free_context);
  avcodec_parameters_to_context(ctx, format->streams[stream]->codecpar);
  if (avcodec_open2(ctx, codec, nullptr) < 0) return d;
  d.opened = true;
  d.codec = codec->name;
  d.width = ctx->width;
  d.height = ctx->height;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  // One packet may yield no frame or several, so it receives until the decoder has no more to
  // give.
  auto drain = [&] {
    while (avcodec_receive_frame(ctx, frame) >= 0) ++d.frames;
  };
  while (av_read_frame(format, packet) >= 0) {
    // Packets of other streams are skipped, but still unreferenced below, as av_read_frame hands
    // over a new reference each time.
    if (packet->stream_index == stream && avcodec_send_packet(ctx, packet) >= 0) drain();
    av_packet_unref(packet);
  }
  // A null packet tells the decoder that the input has ended, so it gives out frames it was
  // holding back. Without this the count could fall short.
  avcodec_send_packet(ctx, nullptr);
  drain();
  av_frame_free(&frame);
  av_packet_free(&packet);
  return d;
}

// A moving gradient, so each frame differs from the last.
bw::Texture Synthetic(int w, int h, int t, bw::PixelFormat format = bw::PixelFormat::RGBA8) {
  bw::Texture tex(w, h, format);
  const int ch = tex.Channels();
  auto& px = tex.Data();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * ch];
      // Wraps at 256: x = 63 and t = 1 give 252 + 8 = 260, stored as 4.
      p[0] = static_cast<std::uint8_t>((x * 4 + t * 8) & 0xFF);
      p[1] = static_cast<std::uint8_t>((y * 4) & 0xFF);
      p[2] = static_cast<std::uint8_t>(t * 20);
      // An RGB8 pixel has three bytes, so a fourth write would land in the next pixel, or past the
      // end at the last one.
      if (ch == 4) p[3] = 255;
    }
  return tex;
}

// SetUp only clears the folder and does not create it, so in the recording tests the recorder has
// to make it.
class FileVideoRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("bw-video-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
  }
  void TearDown() override { fs::remove_all(folder); }
  // Through the module the program uses, loaded by the first take.
  std::unique_ptr<bw::FileVideoRecorder> Make(std::size_t queue = 64, fs::path module = BW_TEST_VIDEO_MODULE) {
    bw::FileVideoRecorderOptions o;
    o.folder = folder;
    // A video frame lasts 0.1 s, which is the step between the timestamps the tests submit.
    o.framesPerSecond = 10;
    // The default of 64 is larger than any take here apart from the dropping test, so the other
    // tests lose no frames to a full queue.
    o.queueFrames = queue;
    o.player.clear();
    o.encoderModule = std::move(module);
    auto r = std::make_unique<bw::FileVideoRecorder>(o);
    // Subscribed before the pump below, so a recorder that is ready has its ready event at
    // events[0] when a test begins.
    subscription = r->Subscribe([this](const bw::RecorderEvent& e) { events.push_back(e); });
    r->Pump();
    return r;
  }
  fs::path folder;
  std::vector<bw::RecorderEvent> events;
  bw::Subscription subscription;
};

TEST_F(FileVideoRecorderTest, RecordsSyntheticFramesToAFileThatDecodes) {
  auto rec = Make();
  ASSERT_TRUE(rec->IsSupported()) << "no encoder installed";
  ASSERT_TRUE(rec->IsReady());
  ASSERT_TRUE(rec->StartRecording());
  int taken = 0;
  // SubmitFrame returns whether the frame was taken, and each true adds one.
  for (int i = 0; i < 12; ++i) taken += rec->SubmitFrame(Synthetic(64, 48, i), i * 0.1);
  ASSERT_TRUE(rec->PauseRecording());
  EXPECT_FALSE(rec->WantsFrame(5.0));
  EXPECT_FALSE(rec->SubmitFrame(Synthetic(64, 48, 50), 5.0)) << "paused: no frame taken";
  ASSERT_TRUE(rec->ResumeRecording());
  // The clock jumps from 1.1 to 20.0 across the pause. The file must still decode to 12 + 6 = 18
  // frames, so the gap is not filled.
  for (int i = 0; i < 6; ++i) taken += rec->SubmitFrame(Synthetic(64, 48, i), 20.0 + i * 0.1);
  // Sooner than one video frame after the last: skipped, and the caller is told not to
  // read the window back.
  EXPECT_FALSE(rec->WantsFrame(20.52));
  EXPECT_FALSE(rec->SubmitFrame(Synthetic(64, 48, 0), 20.52));
  // The last frame was taken at 20.5: 20.52 is only 0.02 s later, while 20.6 is a full frame
  // later.
  EXPECT_TRUE(rec->WantsFrame(20.6));
  EXPECT_EQ(taken, 18);
  ASSERT_TRUE(rec->StopRecording());
  // The worker may still be encoding after StopRecording, so the count and the file are read only
  // after this.
  rec->WaitUntilFinished();
  ASSERT_TRUE(rec->HasRecording());
  EXPECT_EQ(rec->EncodedFrames(), 18u);

  const Decoded d = Decode(rec->LastRecording());
  ASSERT_TRUE(d.opened) << rec->LastRecording();
  EXPECT_EQ(d.frames, 18);
  EXPECT_EQ(d.width, 64);
  EXPECT_EQ(d.height, 48);
  // The container depends on which encoder was found, so the test asks for its name.
  EXPECT_EQ(rec->LastRecording().extension(), rec->EncoderName() == "libvpx-vp9" ? ".webm" : ".mp4");
}

TEST_F(FileVideoRecorderTest, OddAndChangingFrameSizesAndRgbFramesStillMakeOneVideo) {
  auto rec = Make();
  ASSERT_TRUE(rec->StartRecording());
  // The first frame sets the size of the video: 33x21 is cut to the even 32x20, and the 80x60
  // frame after it has to fit that.
  EXPECT_TRUE(rec->SubmitFrame(Synthetic(33, 21, 0), 0.0));
  EXPECT_TRUE(rec->SubmitFrame(Synthetic(80, 60, 1, bw::PixelFormat::RGB8), 0.1));
  // Refused frames leave the take running; the file ends up with just the two good ones.
  EXPECT_FALSE(rec->SubmitFrame(bw::Texture(1, 1, bw::PixelFormat::RGBA8), 0.2)) << "too small to encode";
  EXPECT_FALSE(rec->SubmitFrame(bw::Texture(5000, 4, bw::PixelFormat::RGBA8), 0.3)) << "too large";
  ASSERT_TRUE(rec->StopRecording());
  rec->WaitUntilFinished();
  const Decoded d = Decode(rec->LastRecording());
  EXPECT_EQ(d.frames, 2);
  EXPECT_EQ(d.width, 32) << "even sides, from the first frame";
  EXPECT_EQ(d.height, 20);
}

TEST_F(FileVideoRecorderTest, AFullQueueDropsFramesInsteadOfWaiting) {
  // Room for one waiting frame, so submitting outruns the encoder.
  auto rec = Make(1);
  ASSERT_TRUE(rec->StartRecording());
  int taken = 0;
  // Far more than one queued frame can hold while the worker encodes.
  for (int i = 0; i < 200; ++i) taken += rec->SubmitFrame(Synthetic(256, 256, i), i * 0.1);
  ASSERT_TRUE(rec->StopRecording());
  rec->WaitUntilFinished();
  // How many are taken depends on timing, so only sums are checked: each of the 200 frames was
  // either taken or dropped, and each one taken reaches the file.
  EXPECT_EQ(static_cast<std::size_t>(taken) + rec->DroppedFrames(), 200u);
  EXPECT_EQ(rec->EncodedFrames(), static_cast<std::size_t>(taken));
  EXPECT_EQ(Decode(rec->LastRecording()).frames, taken);
}

TEST_F(FileVideoRecorderTest, SharingSavesACopyWithItsMetadataBesideIt) {
  auto rec = Make();
  EXPECT_FALSE(rec->Share({"Brindlewick", 10.0, {}})) << "nothing recorded yet";
  ASSERT_TRUE(rec->StartRecording());
  for (int i = 0; i < 5; ++i) rec->SubmitFrame(Synthetic(32, 32, i), i * 0.1);
  // Refused during a take, even though frames have already been submitted.
  EXPECT_FALSE(rec->Share({"Brindlewick", 10.0, {}})) << "not while recording";
  ASSERT_TRUE(rec->StopRecording());
  // Asked for before the take has been written: it completes once it has.
  ASSERT_TRUE(rec->Share({"Brindlewick \"run\"", 4321.0, {{"hero", "Ana"}}}));
  // Waiting lets the take be written and the pending share finish; the pump then delivers the
  // event.
  rec->WaitUntilFinished();
  rec->Pump();
  ASSERT_EQ(events.size(), 2u);  // ready, then the upload
  const auto& upload = events[1];
  ASSERT_EQ(upload.kind, bw::RecorderEventKind::UploadCompleted);
  ASSERT_EQ(upload.upload.status, bw::VideoUploadResult::Status::Uploaded) << upload.upload.error;
  // The video id doubles as the file name inside the shared folder, and the metadata file differs
  // from it only in its extension.
  const fs::path video = folder / "shared" / upload.upload.videoId;
  EXPECT_EQ(Decode(video).frames, 5);
  fs::path side = video;
  side.replace_extension(".json");
  std::ifstream in(side);
  const auto j = nlohmann::json::parse(in);
  // The quotes in the name must survive being written as JSON and parsed back.
  EXPECT_EQ(j["name"], "Brindlewick \"run\"");
  EXPECT_EQ(j["score"], 4321.0);
  EXPECT_EQ(j["extra"]["hero"], "Ana");
  EXPECT_EQ(j["file"], upload.upload.videoId);
  EXPECT_EQ(j["frames"], 5);
}

TEST_F(FileVideoRecorderTest, TheThumbnailIsTheLastFrameTopRowFirst) {
  auto rec = Make();
  // With no frame recorded yet there is nothing to make a still from.
  EXPECT_FALSE(rec->RequestThumbnail());
  ASSERT_TRUE(rec->StartRecording());
  bw::Texture frame(4, 2, bw::PixelFormat::RGBA8);
  frame.SetPixel(0, 1, {1, 0, 0, 1});  // top-left red (row 1 is the top: rows count from the bottom)
  rec->SubmitFrame(frame, 0);
  rec->StopRecording();
  rec->WaitUntilFinished();
  ASSERT_TRUE(rec->RequestThumbnail());
  rec->Pump();
  ASSERT_EQ(events.back().kind, bw::RecorderEventKind::ThumbnailReady);
  const auto& still = events.back().thumbnail;
  ASSERT_TRUE(still.IsValid());
  EXPECT_EQ(still.rgba[0], 255);
  // A row is 4 pixels of 4 bytes, so byte 16 starts the second row, the lower one here. Had the
  // rows not been flipped, the red would be at this byte and not at byte 0.
  EXPECT_EQ(still.rgba[4 * 4], 0) << "the bottom-left is black";
}

// RTLD_NOLOAD returns a handle only if the module is already in the process and never loads it.
// Such a handle still counts as a reference, so it is closed again.
bool ModuleLoaded() {
  void* handle = dlopen(BW_TEST_VIDEO_MODULE, RTLD_LAZY | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

TEST_F(FileVideoRecorderTest, TheEncoderModuleIsLoadedByTheFirstTakeOnly) {
  // In a fresh process of its own: once loaded, the module stays for the process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The "threadsafe" style runs the test program anew for the child, so modules loaded by earlier
  // tests are absent. The exit code tells which step failed: 1 not ready or loaded too early, 2 no
  // start, 3 not loaded by the start.
  EXPECT_EXIT(
      {
        auto rec = Make();
        const bool readyUnloaded = rec->IsReady() && !ModuleLoaded();
        const bool started = rec->StartRecording();
        std::exit(!readyUnloaded ? 1 : !started ? 2 : !ModuleLoaded() ? 3 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

// The recording fails in the open: no take starts, the game is told recording is off, and
// the log says why.
TEST_F(FileVideoRecorderTest, AMissingOrBrokenEncoderModuleMeansNoRecording) {
  // One way for the module to be unusable, with what the recorder says before trying it and the
  // log text expected afterwards.
  struct Case {
    const char* name;
    const char* contents;  // null: no file at all
    bool readyFirst;       // a file is there, so the recorder is ready until it loads
    const char* logged;
  };
  const Case cases[] = {
      {"missing", nullptr, false, "no encoder module at"},
      {"not a module", "not a shared object\n", true, "the encoder module did not load"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    fs::create_directories(folder);
    const fs::path module = folder / "brindlewick-video.so";
    // Clears what the previous case may have left, as both use the same path.
    fs::remove(module);
    if (c.contents) std::ofstream(module) << c.contents;
    std::vector<std::string> log;
    bw::SetLogSink([&](std::string_view line) { log.emplace_back(line); });
    auto rec = Make(64, module);
    // Results are gathered first and checked after the sink is removed. A failing ASSERT returns
    // from the test, and a sink still set would then refer to a log that no longer exists.
    const bool readyFirst = rec->IsReady();
    const bool started = rec->StartRecording();
    const bool supported = rec->IsSupported(), ready = rec->IsReady();
    rec->Pump();
    const bool startedLater = rec->StartRecording();
    bw::SetLogSink({});

    EXPECT_EQ(readyFirst, c.readyFirst);
    EXPECT_FALSE(started);
    EXPECT_FALSE(startedLater) << "recording stays off";
    EXPECT_FALSE(supported);
    EXPECT_FALSE(ready);
    EXPECT_FALSE(rec->HasRecording());
    // A module file that exists gives a ready event from Make and then one that takes it back;
    // with no file the recorder was never ready, so there is nothing to report.
    ASSERT_EQ(events.size(), c.readyFirst ? 2u : 0u);
    if (c.readyFirst) {
      EXPECT_FALSE(events.back().ready) << "the game is told that recording is off";
    }
    // One line although StartRecording was called twice: the second attempt does not log again.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find(c.logged), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("recording is off"), std::string::npos) << log[0];
    for (const auto& entry : fs::directory_iterator(folder)) EXPECT_EQ(entry.path(), module) << "no take written";
  }
}

TEST_F(FileVideoRecorderTest, AFolderThatCannotBeMadeMeansNoRecording) {
  // A plain file already has the name, so no folder can be created there. It lies beside the
  // fixture's folder, where TearDown does not reach, so the test removes it itself.
  std::ofstream(folder.string() + "-file") << "x";
  bw::FileVideoRecorderOptions o;
  o.folder = folder.string() + "-file";  // a file, not a folder
  bw::FileVideoRecorder rec(o);
  rec.Pump();
  EXPECT_FALSE(rec.IsSupported());
  EXPECT_FALSE(rec.IsReady());
  EXPECT_FALSE(rec.StartRecording());
  fs::remove(folder.string() + "-file");
}

}  // namespace
