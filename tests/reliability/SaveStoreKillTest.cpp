// The save store under SIGKILL. A child process saves through the game's own saving
// operations (Modules::Save*) and reports each step on a pipe once its call has
// returned; the driver kills it at a random moment, then starts the game on the same
// store (Modules::LoadDataSave) and checks that
//   - every value reported saved reads back (lost otherwise),
//   - the file is whole and the two copies of every scrambled value agree,
//   - an operation that writes several values is there whole or not at all.
// The kill comes after a random number of reports, or after a random number of writes
// to the store's files (seen through inotify), which lands it anywhere: inside one
// commit, or between the commits of an operation that writes several values.
// The number of kills is BW_KILLS (100 by default; scripts/killtest.sh runs more).
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/base/Random.h"
#include "engine/device/Device.h"
#include "engine/prefs/PrefStore.h"
#include "engine/services/Services.h"
#include "engine/time/Calendar.h"
#include "game/core/Modules.h"
#include "game/core/SaveLoadData.h"
#include "game/localisation/AllLanguages.h"
#include "tests/reliability/StoreChecks.h"
#include "tests/support/TempDir.h"

namespace {

using Rng = std::mt19937_64;
using Values = std::vector<std::string>;

// The clock the saving and loading code sees: fixed, so the new-day rule of loading
// never fires part-way, and set by the date-stamp operation to the stamp it writes.
bw::DateTime clockNow{2026, 6, 15, 12, 30, 0};

int Pick(Rng& rng, int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }

// Text the scrambled copies keep exactly: the store's 67-character alphabet.
std::string Word(Rng& rng, int maxLength) {
  std::string s;
  const int n = Pick(rng, 1, maxLength);
  for (int i = 0; i < n; ++i) s += SaveLoadData::banKyTu[static_cast<std::size_t>(Pick(rng, 0, 66))];
  return s;
}
std::string Code(Rng& rng) { return "00" + std::to_string(Pick(rng, 1, 9)); }

std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ";" : "") + items[i];
  return out;
}

std::string Scrambled(const char* key) { return SaveLoadData::LoadData(key, true); }

// One saving operation: what it writes (each part read back as text after loading),
// how a step draws new values, how they are put in the game's fields, and the call.
struct Operation {
  const char* name;
  std::vector<std::function<std::string()>> parts;
  std::function<Values(Rng&)> draw;
  std::function<void(const Values&)> apply;
  std::function<void()> save;
};

// One int field saved on its own.
Operation IntOp(const char* name, int& field, void (*save)(), int low, int high) {
  return {name,
          {[&field] { return std::to_string(field); }},
          [low, high](Rng& rng) { return Values{std::to_string(Pick(rng, low, high))}; },
          [&field](const Values& v) { field = std::stoi(v[0]); },
          save};
}
Operation TextOp(const char* name, std::string& field, void (*save)(), std::function<std::string(Rng&)> make) {
  return {name,
          {[&field] { return field; }},
          [make](Rng& rng) { return Values{make(rng)}; },
          [&field](const Values& v) { field = v[0]; },
          save};
}

std::vector<Operation> Operations() {
  using M = Modules;
  std::vector<Operation> ops;
  ops.push_back({"SaveScore",
                 {[] { return std::to_string(static_cast<long long>(M::totalScore)); }},
                 [](Rng& rng) { return Values{std::to_string(Pick(rng, 0, 5'000'000))}; },
                 [](const Values& v) { M::totalScore = static_cast<float>(std::stoi(v[0])); },
                 M::SaveScore});
  ops.push_back(IntOp("SaveCoin", M::totalCoin, M::SaveCoin, 0, 2'000'000'000));
  ops.push_back(IntOp("SaveKey", M::totalKey, M::SaveKey, 0, 999));
  ops.push_back(IntOp("SaveSkis", M::totalSkis, M::SaveSkis, 0, 999));
  ops.push_back(IntOp("SaveHeadStart", M::totalHeadStart, M::SaveHeadStart, 0, 10));
  ops.push_back(IntOp("SaveScoreBooster", M::totalScoreBooster, M::SaveScoreBooster, 0, 7));
  ops.push_back(IntOp("SaveLevelRocket", M::levelUpgradeRocket, M::SaveLevelRocket, 0, 10));
  ops.push_back(IntOp("SaveLevelMagnet", M::levelUpgradeMagnet, M::SaveLevelMagnet, 0, 10));
  ops.push_back(IntOp("SaveRateGame", M::clickRate, M::SaveRateGame, 0, 1));
  ops.push_back(IntOp("SaveIndexRunTerrain", M::indexRunTerrain, M::SaveIndexRunTerrain, 0, 40));
  ops.push_back(TextOp("SaveBodyHero", M::codeHeroUse, M::SaveBodyHero, Code));
  ops.push_back(TextOp("SaveSkisHero", M::codeSkisUse, M::SaveSkisHero, Code));
  ops.push_back(TextOp("SaveGameGuide", M::gameGuide, M::SaveGameGuide,
                       [](Rng& rng) { return std::string(Pick(rng, 0, 1) ? "YES" : "NO"); }));
  ops.push_back(TextOp("SaveDataMissions", M::dataMissionsUse, M::SaveDataMissions,
                       [](Rng& rng) { return Word(rng, 40); }));
  ops.push_back(TextOp("SaveNetworkNamePlay", M::namePlayOnline, M::SaveNetworkNamePlay,
                       [](Rng& rng) { return Word(rng, 12); }));
  ops.push_back({"SavePointRunTerrain",
                 {[] { return std::to_string(bw::RoundToInt64(M::pointRunTerrain * 1000.0)); }},
                 [](Rng& rng) { return Values{std::to_string(Pick(rng, -100'000, 100'000))}; },
                 [](const Values& v) { M::pointRunTerrain = static_cast<float>(std::stoi(v[0])) / 1000.0f; },
                 M::SavePointRunTerrain});
  ops.push_back({"SaveListHeroUnlock",
                 {[] { return Join(M::listHeroUnlock); }},
                 [](Rng& rng) {
                   std::vector<std::string> codes;
                   for (int i = Pick(rng, 1, 6); i > 0; --i) codes.push_back(Code(rng));
                   return Values{Join(codes)};
                 },
                 [](const Values& v) {
                   M::listHeroUnlock.clear();
                   for (std::size_t at = 0, next;; at = next + 1) {
                     next = v[0].find(';', at);
                     M::listHeroUnlock.push_back(v[0].substr(at, next - at));
                     if (next == std::string::npos) break;
                   }
                 },
                 M::SaveListHeroUnlock});
  // Three numbers in one record.
  ops.push_back({"SaveBonusWinFirst",
                 {[] { return std::to_string(M::bonusFirst); }, [] { return std::to_string(M::bonusWin); },
                  [] { return std::to_string(M::totalWin); }},
                 [](Rng& rng) {
                   return Values{std::to_string(Pick(rng, 0, 1)), std::to_string(Pick(rng, 0, 50)),
                                 std::to_string(Pick(rng, 0, 9999))};
                 },
                 [](const Values& v) {
                   M::bonusFirst = std::stoi(v[0]);
                   M::bonusWin = std::stoi(v[1]);
                   M::totalWin = std::stoi(v[2]);
                 },
                 M::SaveBonusWinFirst});
  // Eight settings stored together. The sky effect is not read at loading, so it is
  // read from the store.
  ops.push_back({"SaveSettingValue",
                 {[] { return std::to_string(M::indexLanguage); }, [] { return std::to_string(M::volumeBackground); },
                  [] { return std::to_string(M::volumeAction); }, [] { return std::to_string(M::reducedEffect); },
                  [] { return Scrambled("SaveSkyEffect"); }, [] { return std::to_string(M::valueSensitivity); },
                  [] { return std::to_string(M::countryEnemy); }, [] { return std::to_string(M::curvedWorld); }},
                 [](Rng& rng) {
                   Values v{std::to_string(Pick(rng, 0, kLanguageCount - 1))};
                   for (int i = 0; i < 7; ++i) v.push_back(std::to_string(Pick(rng, 0, i == 4 ? 100 : 2)));
                   return v;
                 },
                 [](const Values& v) {
                   M::indexLanguage = std::stoi(v[0]);
                   M::volumeBackground = std::stoi(v[1]);
                   M::volumeAction = std::stoi(v[2]);
                   M::reducedEffect = std::stoi(v[3]);
                   M::skyEffect = std::stoi(v[4]);
                   M::valueSensitivity = std::stoi(v[5]);
                   M::countryEnemy = std::stoi(v[6]);
                   M::curvedWorld = std::stoi(v[7]);
                 },
                 M::SaveSettingValue});
  // A date stamp: six plain integer entries.
  auto stampPart = [](int bw::DateTime::*part) {
    return [part] { return std::to_string(Modules::LoadOldDateTime("KillStamp").*part); };
  };
  ops.push_back({"SaveNewDateTime",
                 {stampPart(&bw::DateTime::year), stampPart(&bw::DateTime::month), stampPart(&bw::DateTime::day),
                  stampPart(&bw::DateTime::hour), stampPart(&bw::DateTime::minute), stampPart(&bw::DateTime::second)},
                 [](Rng& rng) {
                   return Values{std::to_string(Pick(rng, 2020, 2030)), std::to_string(Pick(rng, 1, 12)),
                                 std::to_string(Pick(rng, 1, 28)),      std::to_string(Pick(rng, 0, 23)),
                                 std::to_string(Pick(rng, 0, 59)),      std::to_string(Pick(rng, 0, 59))};
                 },
                 [](const Values& v) {
                   clockNow = {std::stoi(v[0]), std::stoi(v[1]), std::stoi(v[2]),
                               std::stoi(v[3]), std::stoi(v[4]), std::stoi(v[5])};
                 },
                 [] { Modules::SaveNewDateTime("KillStamp"); }});
  return ops;
}

// Step i of a round: which operation, with what values. The child and the driver
// draw the same steps from the round's seed.
struct Step {
  std::size_t op;
  Values values;
};
Step StepOf(const std::vector<Operation>& ops, std::uint64_t seed, std::size_t index) {
  Rng rng(seed * 1'000'003 + index);
  const auto op = static_cast<std::size_t>(Pick(rng, 0, static_cast<int>(ops.size()) - 1));
  return {op, ops[op].draw(rng)};
}

struct Figures {
  int kills = 0;
  long stepsReported = 0;
  int appliedUnreported = 0;  // killed after a save's write, before its report
  int lost = 0;
  int halfApplied = 0;
  int copiesDisagree = 0;
  int notWhole = 0;  // SQLite's integrity check failed
  std::vector<std::string> problems;  // the first few, for the failure message
};

class SaveStoreKillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bw::SetLocalNowProvider([] { return clockNow; });
    bw::SetCurrentDevice(&device);
    AllLanguages::EnsureLoaded();
    Modules::ResetToDefaults();
  }
  void TearDown() override {
    bw::SetCurrentRandom(nullptr);
    bw::SetPrefs(nullptr);
    bw::SetCurrentDevice(nullptr);
    bw::SetLocalNowProvider({});
    Modules::ResetToDefaults();
  }

  // Starts the game on the store as it was left, as a fresh program would.
  void StartGame(std::unique_ptr<bw::PrefStore>& store) {
    store = bw::OpenSqlitePrefStore(file);
    bw::SetPrefs(store.get());
    bw::SetCurrentRandom(&bw::Random::Global());
    clockNow = kToday;
    Modules::ResetToDefaults();
    Modules::LoadDataSave();
  }
  void CloseStore(std::unique_ptr<bw::PrefStore>& store) {
    bw::SetCurrentRandom(nullptr);
    bw::SetPrefs(nullptr);
    store.reset();
  }

  // What the parts of every operation read now.
  std::vector<Values> ReadAll() const {
    std::vector<Values> out;
    for (const Operation& op : ops) {
      Values v;
      for (auto& part : op.parts) v.push_back(part());
      out.push_back(std::move(v));
    }
    return out;
  }

  // In the child: save step after step, reporting each once its call has returned.
  [[noreturn]] void SaveForever(std::uint64_t seed, int reportFd) {
    auto store = bw::OpenSqlitePrefStore(file);
    bw::SetPrefs(store.get());
    bw::SetCurrentRandom(&bw::Random::Global());
    for (std::size_t i = 0;; ++i) {
      const Step step = StepOf(ops, seed, i);
      ops[step.op].apply(step.values);
      ops[step.op].save();
      const std::string line = std::to_string(i) + " " + ops[step.op].name + " " + Join(step.values) + "\n";
      if (write(reportFd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(3);
    }
  }

  // When a round's child is killed: after this many reports, or this many writes to
  // the store's files, whichever comes first (a negative count never comes).
  struct KillAt {
    int reports = -1;
    int writes = -1;
  };

  // One round: a child saves until killed; the game then starts on the store and every
  // operation's parts are checked against `expected`, which is brought up to date.
  void Round(std::uint64_t seed, KillAt at, std::vector<Values>& expected, Figures& f) {
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, dir.path().c_str(), IN_MODIFY), 0);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipeFds[0]);
      close(watch);
      try {
        SaveForever(seed, pipeFds[1]);
      } catch (...) {
        _exit(2);
      }
    }
    close(pipeFds[1]);
    std::string reports;
    int writes = 0;
    auto lines = [&] { return static_cast<int>(std::count(reports.begin(), reports.end(), '\n')); };
    auto readReports = [&] {
      char buffer[4096];
      ssize_t n;
      do n = read(pipeFds[0], buffer, sizeof buffer);
      while (n < 0 && errno == EINTR);
      if (n > 0) reports.append(buffer, static_cast<std::size_t>(n));
      return n > 0;
    };
    auto countWrites = [&] {
      alignas(inotify_event) char buffer[4096];
      ssize_t n;
      while ((n = read(watch, buffer, sizeof buffer)) > 0) {
        for (char* p = buffer; p < buffer + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len) {
          ++writes;
        }
      }
    };
    bool open = true;
    while (open && !(at.reports >= 0 && lines() >= at.reports) && !(at.writes >= 0 && writes >= at.writes)) {
      pollfd fds[2] = {{pipeFds[0], POLLIN, 0}, {watch, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents & POLLIN) countWrites();
      if (fds[0].revents & (POLLIN | POLLHUP)) open = readReports();
    }
    kill(child, SIGKILL);
    while (readReports()) {
    }
    close(pipeFds[0]);
    close(watch);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
    ++f.kills;

    // Everything reported is durable; only the next step may be part-way.
    const auto reported = static_cast<std::size_t>(lines());
    f.stepsReported += static_cast<long>(reported);
    for (std::size_t i = 0; i < reported; ++i) {
      const Step s = StepOf(ops, seed, i);
      expected[s.op] = s.values;
    }
    const Step next = StepOf(ops, seed, reported);

    if (const std::string check = bwtest::IntegrityCheck(file); check != "ok") {
      ++f.notWhole;
      f.problems.push_back("integrity check: " + check);
    }
    std::unique_ptr<bw::PrefStore> store;
    StartGame(store);
    const std::vector<Values> loaded = ReadAll();
    f.copiesDisagree += bwtest::CountDisagreeingCopies(*store, f.problems);
    CloseStore(store);

    for (std::size_t op = 0; op < ops.size(); ++op) {
      if (op == next.op) {
        // Each part is the old value or the new one; all old or all new is whole.
        std::size_t asBefore = 0, asNext = 0, neither = 0;
        for (std::size_t p = 0; p < loaded[op].size(); ++p) {
          const bool before = loaded[op][p] == expected[op][p];
          const bool now = loaded[op][p] == next.values[p];
          asBefore += before;
          asNext += now;
          neither += !before && !now;
        }
        const std::size_t n = loaded[op].size();
        if (asNext == n && asBefore != n) ++f.appliedUnreported;
        if (asBefore == n || asNext == n) continue;
        ++(neither ? f.lost : f.halfApplied);
        f.problems.push_back(std::string(ops[op].name) + (neither ? " lost: " : " half applied: ") +
                             Join(loaded[op]) + " (before " + Join(expected[op]) + ", being written " +
                             Join(next.values) + ")");
      } else if (loaded[op] != expected[op]) {
        ++f.lost;
        f.problems.push_back(std::string(ops[op].name) + " lost: read " + Join(loaded[op]) + ", saved " +
                             Join(expected[op]));
      }
    }
    expected = loaded;  // the next round starts from what is there
  }

  static constexpr bw::DateTime kToday{2026, 6, 15, 12, 30, 0};
  bwtest::TempDir dir;
  const std::filesystem::path file = dir / "prefs.sqlite";
  bw::FixedDevice device{"k1ll3d", bw::SystemLanguage::English};
  const std::vector<Operation> ops = Operations();
};

TEST_F(SaveStoreKillTest, NothingReportedSavedIsLostAndNoWriteIsHalfApplied) {
  int kills = 100;
  if (const char* env = std::getenv("BW_KILLS")) kills = std::max(1, std::atoi(env));

  // Every operation once with known values, so each part has a value to keep. As in
  // the game, loading comes first (it sets the device's scrambling key).
  std::vector<Values> expected;
  {
    std::unique_ptr<bw::PrefStore> store;
    StartGame(store);
    Rng rng(7);
    for (const Operation& op : ops) {
      const Values v = op.draw(rng);
      op.apply(v);
      op.save();
    }
    CloseStore(store);
    StartGame(store);
    expected = ReadAll();
    CloseStore(store);
  }

  Figures f;
  Rng moments(20261224);
  for (int round = 0; round < kills && !HasFatalFailure(); ++round) {
    // Mostly after some writes; sometimes right after a report, or at once (while
    // the store opens).
    KillAt at;
    switch (Pick(moments, 0, 9)) {
      case 0: at.reports = 0; break;
      case 1: case 2: at.reports = Pick(moments, 1, 25); break;
      default: at.writes = Pick(moments, 1, 120); break;
    }
    Round(static_cast<std::uint64_t>(round) + 1, at, expected, f);
  }

  std::cout << "kills " << f.kills << ", saves reported " << f.stepsReported << ", saves applied but not yet reported "
            << f.appliedUnreported << ", values lost " << f.lost << ", writes half applied "
            << f.halfApplied << ", copies disagreeing " << f.copiesDisagree << ", files not whole " << f.notWhole
            << "\n";
  std::string first;
  for (std::size_t i = 0; i < f.problems.size() && i < 10; ++i) first += "\n  " + f.problems[i];
  EXPECT_EQ(f.kills, kills);
  EXPECT_EQ(f.lost, 0) << first;
  EXPECT_EQ(f.halfApplied, 0) << first;
  EXPECT_EQ(f.copiesDisagree, 0) << first;
  EXPECT_EQ(f.notWhole, 0) << first;
}

}  // namespace
