/*
 * Drives the Recorder component against a scripted recorder service. The service's reports and
 * answers arrive when a frame pumps it, so a test that sends one runs a frame before looking at
 * the component. Recording, stopping, sharing and thumbnails are then judged by what the component
 * returns and by what reached the service.
 */
#include <functional>

#include "engine/image/Texture.h"
#include "game/rewards/Recorder.h"
#include "tests/game/rewards/RewardsFixture.h"

namespace rewards_test {
namespace {

class RecorderTest : public RewardsFixture {
 protected:
  void SetUp() override {
    RewardsFixture::SetUp();
    recorder = world.CreateObject("Recorder")->AddComponent<Recorder>();
    Frame();  // Start subscribes
  }
  // A report waits in the service until the next pump, so the frame is what brings it to the
  // component.
  void Ready(bool ready) {
    fakes.recorder.ReportReady(ready);
    Frame();
  }
  Recorder* recorder = nullptr;
};

TEST_F(RecorderTest, NothingWorksUntilTheRecorderReportsReady) {
  // Even a report of ready must not enable the component while the device does not support
  // recording.
  fakes.recorder.SetSupported(false);
  Ready(true);
  EXPECT_FALSE(recorder->isEnable);
  EXPECT_FALSE(recorder->StartRecord());
  EXPECT_FALSE(recorder->PauseRecord());
  EXPECT_FALSE(recorder->ResumeRecord());
  EXPECT_FALSE(recorder->StopRecord());
  EXPECT_FALSE(recorder->ShareRecord());
  EXPECT_FALSE(recorder->TakeThumbnail());
  EXPECT_FALSE(recorder->PlayRecord());
  EXPECT_FALSE(recorder->isAvailableVideo);
  EXPECT_TRUE(fakes.recorder.Calls().empty()) << "nothing reaches the recorder";
}

TEST_F(RecorderTest, EachControlAnswersByTheStateItFinds) {
  Ready(true);
  ASSERT_TRUE(recorder->isEnable);
  struct Step {
    const char* what;
    std::function<bool(Recorder&)> op;
    bool answer;
  };
  // The rows run in order on one recorder, and each starts from the state the row before left:
  // idle, recording, paused, recording again, stopped. Moving or removing a row changes the
  // answers of those after it.
  const Step steps[] = {
      {"stop with nothing recorded", [](Recorder& r) { return r.StopRecord(); }, false},
      {"resume while idle", [](Recorder& r) { return r.ResumeRecord(); }, false},
      {"pause while idle", [](Recorder& r) { return r.PauseRecord(); }, false},
      {"start", [](Recorder& r) { return r.StartRecord(); }, true},
      {"resume while recording", [](Recorder& r) { return r.ResumeRecord(); }, false},
      {"pause", [](Recorder& r) { return r.PauseRecord(); }, true},
      {"pause while paused", [](Recorder& r) { return r.PauseRecord(); }, false},
      {"resume", [](Recorder& r) { return r.ResumeRecord(); }, true},
      {"stop", [](Recorder& r) { return r.StopRecord(); }, true},
      {"stop again", [](Recorder& r) { return r.StopRecord(); }, false},
      {"play", [](Recorder& r) { return r.PlayRecord(); }, true},
      {"thumbnail", [](Recorder& r) { return r.TakeThumbnail(); }, true},
  };
  for (const Step& s : steps) EXPECT_EQ(s.op(*recorder), s.answer) << s.what;
  EXPECT_TRUE(recorder->isAvailableVideo) << "stays shareable after the stop";
  EXPECT_EQ(fakes.recorder.PlayCount(), 1);
}

TEST_F(RecorderTest, SharingWhileRecordingStopsFirstAndCarriesTheBestScore) {
  Ready(true);
  Modules::totalScore = 4321;
  Modules::scorePlayer = 17;  // the last run's score is not what is shared
  Modules::indexLanguage = 1;
  // No StopRecord follows, so the share itself has to end the take.
  ASSERT_TRUE(recorder->StartRecord());
  EXPECT_TRUE(recorder->ShareRecord());
  EXPECT_FALSE(fakes.recorder.IsRecording()) << "the take was stopped before the share";
  ASSERT_EQ(fakes.recorder.Shares().size(), 1u);
  EXPECT_EQ(fakes.recorder.Shares()[0].title, AllLanguages::notifiTitle[1]);
  EXPECT_EQ(fakes.recorder.Shares()[0].score, 4321.0);
}

TEST_F(RecorderTest, OnlyACompletedUploadUsesTheVideoUp) {
  Ready(true);
  using Status = bw::VideoUploadResult::Status;
  // Every round records a new take, since a completed upload leaves none to share. A cancelled or
  // failed upload keeps the video, so the player can try again.
  for (auto [status, stillAvailable] : {std::pair{Status::Cancelled, true}, {Status::Failed, true}, {Status::Uploaded, false}}) {
    ASSERT_TRUE(recorder->StartRecord());
    ASSERT_TRUE(recorder->StopRecord());
    ASSERT_TRUE(recorder->ShareRecord());
    fakes.recorder.AnswerUpload({status, status == Status::Uploaded ? "v-1" : "", ""});
    Frame();
    EXPECT_EQ(recorder->isAvailableVideo, stillAvailable) << static_cast<int>(status);
  }
}

TEST_F(RecorderTest, ThumbnailsAreDrawnIntoTheGivenTextureRightWayUp) {
  Ready(true);
  // A 2 x 2 still, top row red, bottom row blue.
  bw::VideoThumbnail still{2, 2, {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255}};
  fakes.recorder.SetThumbnail(still);
  // Twice the still's size each way, so each still pixel covers a block of 2 x 2. The test keeps
  // its own share of the texture to read it afterwards.
  auto target = std::make_shared<bw::Texture>(4, 4, bw::PixelFormat::RGBA8);
  recorder->SetThumbnail(target);
  recorder->StartRecord();
  recorder->StopRecord();
  ASSERT_TRUE(recorder->TakeThumbnail());
  Frame();
  // Texture rows count from the bottom, so y = 3 is the top row, while the still's bytes begin
  // with its top row. A copy without the flip would put blue here.
  EXPECT_EQ(target->GetPixel(0, 3).r, 1.0f) << "the top row is red";
  EXPECT_EQ(target->GetPixel(3, 0).b, 1.0f) << "the bottom row is blue";
}

}  // namespace
}  // namespace rewards_test
