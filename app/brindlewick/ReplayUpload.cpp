/*
 * Sends the replay of a best run to the server and brings back other players' replays to race as
 * ghosts. A finished run is kept in one shared keeper until its score post is answered; the
 * handler installed here then uploads it and holds the request. Ghosts go the other way: Fetch
 * posts a request and Poll, which must be called repeatedly, unpacks a finished answer into a file
 * and calls back.
 */
#include "app/brindlewick/ReplayUpload.h"

#include <fstream>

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
  // At the cap, 47104 packed bytes become 62808 base64 characters. The size is tested before the
  // text grows by that third.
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
  // With a best of 500 and a 700 held, a run of 600 is dropped, and so is a second 700: the first
  // replay of a score stays.
  if (score <= bestBefore || score <= score_) return;
  score_ = score;
  text_ = std::move(recordingText);
}

std::shared_ptr<bw::WebRequest> ReplayKeeper::ScorePosted(long long score, bool done) {
  // A failed post leaves the replay held, so a later successful post of the same score can still
  // send it.
  if (!done || text_.empty() || score != score_) return nullptr;
  auto request = PostReplay(text_, score_);
  // Cleared even when PostReplay returned null, so a replay that cannot be sent is not tried
  // again.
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
    // A null result leaves the previous upload in place for LastReplayUpload.
    if (auto upload = GameReplays().ScorePosted(score, done)) Sending() = std::move(upload);
  });
}

std::shared_ptr<bw::WebRequest> LastReplayUpload() { return Sending(); }

std::string GhostAddress(const std::string& boardAddress) {
  const std::size_t slash = boardAddress.rfind('/');
  return (slash == std::string::npos ? std::string() : boardAddress.substr(0, slash + 1)) + "GetGhostReplay.php";
}

std::string ServerGhostSource::Key(const GhostRow& row) {
  return row.board + " " + row.country + " " + std::to_string(row.rank) + " " + std::to_string(row.score);
}

void ServerGhostSource::Fetch(const GhostRow& row, std::function<void(const GhostFetch&)> done) {
  const std::string key = Key(row);
  if (last_ && key == lastKey_) {
    const GhostFetch f = *last_;
    // Copied and reset before the callback, so a Fetch of the same row from inside it asks the
    // server anew.
    last_.reset();
    return done(f);
  }
  bw::RequestOptions o;
  o.timeoutSeconds = 20;
  o.maxBytes = 128 * 1024;  // the packed cap, in base64
  auto request = bw::Web().PostForm(GhostAddress(Modules::linkGet),
                                    {{"board", row.board}, {"country", row.country}, {"rank", std::to_string(row.rank)}},
                                    o);
  pending_.push_back({key, std::move(request), std::move(done)});
}

void ServerGhostSource::Poll() {
  std::vector<Pending> due;
  for (auto it = pending_.begin(); it != pending_.end();) {
    // A null request counts as finished and ends below as an error, so its caller still gets an
    // answer.
    if (it->request && !it->request->IsDone()) {
      ++it;
      continue;
    }
    due.push_back(std::move(*it));
    it = pending_.erase(it);
  }
  // Callbacks run only after pending_ has been walked, because one may call Fetch, whose push_back
  // would invalidate the iterator.
  for (Pending& p : due) {
    GhostFetch f;
    const auto packed = p.request && !p.request->HasError() ? bwreplay::DecodeBase64(p.request->Text()) : std::nullopt;
    try {
      if (!packed) throw bwreplay::PackError("no verified run to race");
      const std::string text = bwreplay::Unpack(*packed);
      // A failure here is not tested: the file then fails to open and the check after writing
      // reports it.
      std::error_code ec;
      std::filesystem::create_directories(folder_, ec);
      const std::filesystem::path file = folder_ / "ghost.rec";
      std::ofstream out(file, std::ios::trunc | std::ios::binary);
      out << text;
      if (!out) throw bwreplay::PackError("cannot write " + file.string());
      f.recordingFile = file.string();
    } catch (const bwreplay::PackError& e) {
      f.error = e.what();
    }
    lastKey_ = p.key;
    // Stored before the callback, errors included, so a Fetch of this row made within it is
    // answered at once.
    last_ = f;
    p.done(f);
  }
}
