#pragma once
// The replay of a personal best on its way to the leaderboard's verify workers: kept when
// the run beats the best, sent to PostReplay.php (beside the score post's address) once the
// score post that carried the new best is answered "Done".
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/online/GhostRaces.h"

namespace bw {
class WebRequest;
}

// "http://host/PostScoreKx.php" -> "http://host/PostReplay.php".
std::string ReplayAddress(const std::string& scorePostAddress);

// Posts the recording (deflated, base64) as the device's hashed id with `score` as the
// score post sent it. Null when the device has no identifier or the replay is over the cap.
std::shared_ptr<bw::WebRequest> PostReplay(const std::string& recordingText, long long score);

class ReplayKeeper {
 public:
  // A run ended with `score` against the best before it; keeps the replay of a new best.
  void RunEnded(long long score, long long bestBefore, std::string recordingText);
  // The score post of `score` was answered; on "Done" the kept replay of that score goes.
  // Returns the upload, or null when there is nothing to send.
  std::shared_ptr<bw::WebRequest> ScorePosted(long long score, bool done);
  bool Holding() const { return !text_.empty(); }

 private:
  long long score_ = 0;
  std::string text_;
};

// The program's keeper of its best run's replay (fed by BestRunKeeper).
ReplayKeeper& GameReplays();
// The leaderboard page's score posts hand their answers to GameReplays(), which sends the
// kept replay of a best once its post is "Done". The upload in flight is held here.
void InstallReplayUpload();
// The last replay sent (null before the first).
std::shared_ptr<bw::WebRequest> LastReplayUpload();

// "http://host/GetScoreKx.php" -> "http://host/GetGhostReplay.php".
std::string GhostAddress(const std::string& boardAddress);

// Ghosts from the server: a row's verified replay from GetGhostReplay.php (beside the world
// board's address), unpacked into a file of `folder`. What the last fetch found (the file,
// or why there is none) is handed out once more at once: the race that follows the page's
// fetch asks for the same row.
class ServerGhostSource final : public GhostSource {
 public:
  explicit ServerGhostSource(std::filesystem::path folder) : folder_(std::move(folder)) {}
  void Fetch(const GhostRow& row, std::function<void(const GhostFetch&)> done) override;
  void Poll() override;

 private:
  static std::string Key(const GhostRow& row);
  struct Pending {
    std::string key;
    std::shared_ptr<bw::WebRequest> request;
    std::function<void(const GhostFetch&)> done;
  };
  std::filesystem::path folder_;
  std::vector<Pending> pending_;
  std::string lastKey_;
  std::optional<GhostFetch> last_;
};
