#include "app/brindlewick/ReplayUpload.h"

#include "app/verify/ReplayPack.h"
#include "engine/device/Device.h"
#include "engine/web/WebClient.h"
#include "engine/web/WebRequest.h"
#include "game/core/Modules.h"
#include "game/online/LeaderboardProtocol.h"
#include "game/online/PageAchievement.h"

namespace {
// The server's cap on the deflated file (46 KiB, so the form stays under 64 KiB).
constexpr std::size_t kMaxPacked = 46 * 1024;
}  // namespace

std::string ReplayAddress(const std::string& scorePostAddress) {
  const std::size_t slash = scorePostAddress.rfind('/');
  return (slash == std::string::npos ? std::string() : scorePostAddress.substr(0, slash + 1)) + "PostReplay.php";
}

std::shared_ptr<bw::WebRequest> PostReplay(const std::string& recordingText, long long score) {
  const std::string device = bw::CurrentDevice().UniqueIdentifier();
  if (device == "Null") return nullptr;
  const std::string packed = bwreplay::Pack(recordingText);
  if (packed.size() > kMaxPacked) return nullptr;
  bw::RequestOptions o;
  o.timeoutSeconds = 20;
  o.maxBytes = 4096;
  return bw::Web().PostForm(ReplayAddress(Modules::linkPost),
                            {{"idUser", online::PlayerKey(device)},
                             {"score", std::to_string(score)},
                             {"replay", bwreplay::EncodeBase64(packed)}},
                            o);
}

void ReplayKeeper::RunEnded(long long score, long long bestBefore, std::string recordingText) {
  if (score <= bestBefore || score <= score_) return;
  score_ = score;
  text_ = std::move(recordingText);
}

std::shared_ptr<bw::WebRequest> ReplayKeeper::ScorePosted(long long score, bool done) {
  if (!done || text_.empty() || score != score_) return nullptr;
  auto request = PostReplay(text_, score_);
  text_.clear();
  score_ = 0;
  return request;
}

namespace {
std::shared_ptr<bw::WebRequest>& Sending() {
  static std::shared_ptr<bw::WebRequest> sending;
  return sending;
}
}  // namespace

ReplayKeeper& GameReplays() {
  static ReplayKeeper keeper;
  return keeper;
}

void InstallReplayUpload() {
  PageAchievement::SetScorePostAnswered([](long long score, bool done) {
    if (auto upload = GameReplays().ScorePosted(score, done)) Sending() = std::move(upload);
  });
}

std::shared_ptr<bw::WebRequest> LastReplayUpload() { return Sending(); }
