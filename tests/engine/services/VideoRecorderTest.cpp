/*
 * Drives a fake video recorder through readiness, recording, sharing and thumbnails, checking both
 * its immediate answers and the events it sends. Controls and requests return a bool at once,
 * while readiness, upload results and thumbnails reach the subscriber as events when Pump runs.
 * The fixture collects those events, so a test acts, pumps, then inspects what arrived. Most
 * controls need a ready recorder first, and sharing or asking for a thumbnail also needs a
 * finished take.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/services/fakes/FakeVideoRecorder.h"

namespace bw {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class VideoRecorderTest : public ::testing::Test {
 protected:
  VideoRecorderTest() {
    sub_ = rec.Subscribe([this](const RecorderEvent& e) { events.push_back(e); });
  }
  // Clears the readiness event it causes, so a later check for one event counts only what the test
  // itself triggered.
  void MakeReady() {
    rec.ReportReady(true);
    rec.Pump();
    events.clear();
  }
  FakeVideoRecorder rec;
  std::vector<RecorderEvent> events;

 private:
  // Declared last, so it is destroyed first, before the vector its callback writes to and the
  // recorder it came from.
  Subscription sub_;
};

TEST_F(VideoRecorderTest, ReadinessChangesWithItsEvent) {
  EXPECT_FALSE(rec.StartRecording());
  rec.ReportReady(true);
  // The report alone changes nothing; the state flips in Pump, together with the event.
  EXPECT_FALSE(rec.IsReady());
  rec.Pump();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, RecorderEventKind::ReadyChanged);
  EXPECT_TRUE(events[0].ready);
  EXPECT_TRUE(rec.IsReady());
}

// Each step: the control used, whether it takes effect, and the state afterwards.
TEST_F(VideoRecorderTest, ControlsFollowTheRecordingState) {
  MakeReady();
  struct Step {
    const char* name;
    std::function<bool()> control;
    bool takes;
    bool recording, paused, hasRecording;
  };
  // The steps share one recorder, so each starts from the state the previous one left and their
  // order matters. A paused take still counts as recording: after "pause" both flags are true, and
  // stopping from there leaves both false with a take kept.
  const Step steps[] = {
      {"pause before start", [&] { return rec.PauseRecording(); }, false, false, false, false},
      {"stop with nothing recorded", [&] { return rec.StopRecording(); }, false, false, false, false},
      {"start", [&] { return rec.StartRecording(); }, true, true, false, false},
      {"start again", [&] { return rec.StartRecording(); }, false, true, false, false},
      {"resume while recording", [&] { return rec.ResumeRecording(); }, false, true, false, false},
      {"pause", [&] { return rec.PauseRecording(); }, true, true, true, false},
      {"pause while paused", [&] { return rec.PauseRecording(); }, false, true, true, false},
      {"resume", [&] { return rec.ResumeRecording(); }, true, true, false, false},
      {"pause again", [&] { return rec.PauseRecording(); }, true, true, true, false},
      {"stop while paused", [&] { return rec.StopRecording(); }, true, false, false, true},
      {"play", [&] { return rec.PlayLastRecording(); }, true, false, false, true},
      {"a new start drops the old take", [&] { return rec.StartRecording(); }, true, true, false, false},
      {"play while recording", [&] { return rec.PlayLastRecording(); }, false, true, false, false},
  };
  for (const auto& s : steps) {
    EXPECT_EQ(s.control(), s.takes) << s.name;
    EXPECT_EQ(rec.IsRecording(), s.recording) << s.name;
    EXPECT_EQ(rec.IsPaused(), s.paused) << s.name;
    EXPECT_EQ(rec.HasRecording(), s.hasRecording) << s.name;
  }
  // Play was tried twice, but the try during recording was refused and must not be counted.
  EXPECT_EQ(rec.PlayCount(), 1);
}

TEST_F(VideoRecorderTest, UnsupportedDeviceRecordsNothing) {
  rec.SetSupported(false);
  rec.ReportReady(true);
  rec.Pump();
  // Even a report of readiness is swallowed when the device is unsupported.
  EXPECT_THAT(events, IsEmpty());
  EXPECT_FALSE(rec.IsReady());
  EXPECT_FALSE(rec.StartRecording());
  EXPECT_FALSE(rec.Share({"Brindlewick", 12345.0, {}}));
  EXPECT_FALSE(rec.RequestThumbnail());
  EXPECT_FALSE(rec.PlayLastRecording());
}

TEST_F(VideoRecorderTest, LosingReadinessEndsTheTakeAndKeepsIt) {
  MakeReady();
  rec.StartRecording();
  rec.ReportReady(false);
  rec.Pump();
  EXPECT_FALSE(rec.IsRecording());
  EXPECT_TRUE(rec.HasRecording());
}

TEST_F(VideoRecorderTest, ShareCarriesTheMetadataAndAnswersWithTheUpload) {
  MakeReady();
  EXPECT_FALSE(rec.Share({"Brindlewick", 1.0, {}}));  // nothing recorded yet
  rec.StartRecording();
  rec.StopRecording();
  ASSERT_TRUE(rec.Share({"Brindlewick", 12345.0, {{"lang", "en"}}}));
  EXPECT_FALSE(rec.Share({"again", {}, {}}));  // the dialog is open
  // Of three calls so far only one was accepted, and refused ones leave no entry.
  ASSERT_EQ(rec.Shares().size(), 1u);
  EXPECT_EQ(rec.Shares()[0].score, 12345.0);
  ASSERT_TRUE(rec.AnswerUpload({VideoUploadResult::Status::Uploaded, "vid-9", {}}));
  // The answer is queued until Pump.
  EXPECT_THAT(events, IsEmpty());
  rec.Pump();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, RecorderEventKind::UploadCompleted);
  EXPECT_EQ(events[0].upload.status, VideoUploadResult::Status::Uploaded);
  EXPECT_EQ(events[0].upload.videoId, "vid-9");
  EXPECT_TRUE(rec.Share({"again", {}, {}}));
}

TEST_F(VideoRecorderTest, OversizedAnswersAndMetadataAreRefused) {
  MakeReady();
  rec.StartRecording();
  rec.StopRecording();
  EXPECT_FALSE(rec.Share({std::string(2000, 't'), {}, {}}));
  // Scripted before sharing, so no separate answer is needed. The overlong id turns the scripted
  // success into a failure event.
  rec.ScriptUpload({VideoUploadResult::Status::Uploaded, std::string(1000, 'v'), {}});
  ASSERT_TRUE(rec.Share({"ok", {}, {}}));
  rec.Pump();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].upload.status, VideoUploadResult::Status::Failed);
}

TEST_F(VideoRecorderTest, ThumbnailArrivesAsPixels) {
  MakeReady();
  EXPECT_FALSE(rec.RequestThumbnail());
  rec.StartRecording();
  rec.StopRecording();
  // Two by one pixels at four bytes each makes the eight bytes given; the 2 by 2 still below would
  // need sixteen but has three.
  VideoThumbnail still{2, 1, {1, 2, 3, 4, 5, 6, 7, 8}};
  rec.SetThumbnail(still);
  ASSERT_TRUE(rec.RequestThumbnail());
  rec.Pump();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, RecorderEventKind::ThumbnailReady);
  EXPECT_EQ(events[0].thumbnail.rgba, still.rgba);

  rec.SetThumbnail({2, 2, {1, 2, 3}});  // pixels do not match the size
  EXPECT_FALSE(rec.RequestThumbnail());
}

}  // namespace
}  // namespace bw
