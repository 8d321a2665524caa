/*
 * Serves a ghost recording from a local file and holds the three program-wide hooks a ghost race
 * needs: runner maker, source and starter. Each hook sits in a function-local static, built at
 * first use, so setting one during another file's static initialisation works.
 */
#include "game/online/GhostRaces.h"

#include <filesystem>
#include <utility>

void LocalGhostSource::Fetch(const GhostRow&, std::function<void(const GhostFetch&)> done) {
  GhostFetch f;
  std::error_code ec;
  // With an error_code, a file system failure counts as "no file" instead of throwing.
  if (file_.empty() || !std::filesystem::is_regular_file(file_, ec))
    f.error = "no recording at '" + file_ + "'";
  else
    f.recordingFile = file_;
  done(f);
}

namespace GhostRaces {
namespace {
GhostRunnerMaker& Maker() {
  static GhostRunnerMaker maker;
  return maker;
}
std::shared_ptr<GhostSource>& SourceSlot() {
  static std::shared_ptr<GhostSource> source;
  return source;
}
Starter& StarterSlot() {
  static Starter starter = nullptr;
  return starter;
}
}  // namespace

void SetRunnerMaker(GhostRunnerMaker maker) { Maker() = std::move(maker); }
const GhostRunnerMaker& RunnerMaker() { return Maker(); }
void SetSource(std::shared_ptr<GhostSource> source) { SourceSlot() = std::move(source); }
GhostSource* Source() { return SourceSlot().get(); }
void SetStarter(Starter starter) { StarterSlot() = starter; }
bool Available() { return Maker() && SourceSlot() && StarterSlot(); }
// Available is tested first, so an unset starter is not called.
bool Start(bw::World& world, const GhostRow& row) { return Available() && StarterSlot()(world, row); }

}  // namespace GhostRaces
