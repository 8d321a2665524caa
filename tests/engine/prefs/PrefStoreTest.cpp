// Behaviour both stores share: the in-memory one must answer exactly as the file does.
#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/prefs/PrefStore.h"
#include "engine/services/Services.h"
#include "tests/support/TempDir.h"

namespace bw {
namespace {

using namespace std::string_literals;

enum class Kind { Memory, Sqlite };
// GoogleTest finds this overload by argument-dependent lookup. PrintToString in the suite's name
// generator goes through it, so the text ends up in the test names and has to stay distinct for
// each kind and free of spaces and punctuation.
void PrintTo(Kind kind, std::ostream* os) { *os << (kind == Kind::Memory ? "Memory" : "Sqlite"); }

// Every TEST_P body below runs once for each Kind, each time on a store that SetUp has just made,
// so no entry carries over from one test to the next.
class PrefStoreTest : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    store_ = GetParam() == Kind::Memory ? MakeMemoryPrefStore()
                                        : OpenSqlitePrefStore(folder_ / "prefs.sqlite");
  }
  PrefStore& store() { return *store_; }

 private:
  // Declared before store_ on purpose: members are destroyed in reverse order, so the store goes
  // first, while the folder object its file lives in still exists.
  bwtest::TempDir folder_;
  std::unique_ptr<PrefStore> store_;
};

TEST_P(PrefStoreTest, StringsRoundTripByteForByte) {
  // The s suffix on the NUL text builds a std::string of the full length; a plain literal would
  // stop at the NUL. The last value is exactly kMaxPrefValueBytes long, so the limit itself still
  // counts as allowed.
  const std::vector<std::string> values = {
      "",
      "plain",
      "001;003;007",
      "Grüße, 日本語, emoji \xF0\x9F\x8F\x83",
      "nul\0inside"s,
      "line\nbreak\ttab",
      std::string(kMaxPrefValueBytes, 'x'),
  };
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Each value gets its own key, "s0" to "s6", so a read cannot succeed on what an earlier round
    // left behind.
    const std::string key = "s" + std::to_string(i);
    store().SetString(key, values[i]);
    EXPECT_TRUE(store().HasKey(key)) << key;
    EXPECT_EQ(store().GetString(key), values[i]) << key;
  }
}

TEST_P(PrefStoreTest, EmptyViewsAreEmptyTextsNotNothing) {
  // A default string_view has no data pointer at all; it still means "".
  store().SetString("empty", std::string_view{});
  EXPECT_EQ(store().GetString("empty"), "");
  // The empty key is a valid key, and a default view and "" must name the same entry.
  store().SetInt(std::string_view{}, 5);
  EXPECT_EQ(store().GetInt(""), 5);
  EXPECT_TRUE(store().HasKey(std::string_view{}));
}

TEST_P(PrefStoreTest, IntegersRoundTrip) {
  // The two extremes catch a store that narrows or wraps the number; 0 and -1 catch one that uses
  // them to mean "no value".
  for (int v : {0, 1, -1, 1000, INT_MAX, INT_MIN}) {
    store().SetInt("n", v);
    EXPECT_EQ(store().GetInt("n"), v);
    // The fallback may only show when the key is absent, so a stored 0 must come back as 0 and not
    // as 5.
    EXPECT_EQ(store().GetInt("n", 5), v);
  }
}

TEST_P(PrefStoreTest, MissingKeyReadsAsAbsent) {
  EXPECT_FALSE(store().HasKey("never"));
  EXPECT_EQ(store().GetString("never"), std::nullopt);
  EXPECT_EQ(store().GetInt("never"), std::nullopt);
  EXPECT_EQ(store().GetString("never", "fallback"), "fallback");
  EXPECT_EQ(store().GetInt("never", 17), 17);
}

TEST_P(PrefStoreTest, EachKeyHoldsOneKind) {
  // No conversion between the kinds: digits stored as text are not an integer.
  store().SetString("k", "12");
  EXPECT_EQ(store().GetInt("k"), std::nullopt);
  EXPECT_EQ(store().GetInt("k", 3), 3);

  // A write of the other kind replaces the entry instead of adding a second one beside it, so the
  // text "12" is gone afterwards.
  store().SetInt("k", 12);
  EXPECT_EQ(store().GetInt("k"), 12);
  EXPECT_EQ(store().GetString("k"), std::nullopt);
  EXPECT_EQ(store().GetString("k", "none"), "none");

  store().SetString("k", "back");
  EXPECT_EQ(store().GetString("k"), "back");
  EXPECT_EQ(store().GetInt("k"), std::nullopt);
}

TEST_P(PrefStoreTest, OverwritingKeepsTheLastValue) {
  store().SetString("name", "first");
  store().SetString("name", "second");
  store().SetInt("count", 1);
  store().SetInt("count", 2);
  EXPECT_EQ(store().GetString("name"), "second");
  EXPECT_EQ(store().GetInt("count"), 2);
}

TEST_P(PrefStoreTest, DeleteKeyRemovesOnlyThatKey) {
  // "SaveCoin" is a prefix of "SaveCoinmh", so a delete that matched by prefix would take both.
  store().SetString("SaveCoin", "10");
  store().SetString("SaveCoinmh", "x");
  store().SetInt("SaveVersionCode", 4);

  store().DeleteKey("SaveCoin");
  store().DeleteKey("SaveVersionCode");
  store().DeleteKey("not there");  // no effect, no error

  EXPECT_FALSE(store().HasKey("SaveCoin"));
  EXPECT_EQ(store().GetString("SaveCoin"), std::nullopt);
  EXPECT_FALSE(store().HasKey("SaveVersionCode"));
  EXPECT_EQ(store().GetInt("SaveVersionCode"), std::nullopt);
  EXPECT_EQ(store().GetString("SaveCoinmh"), "x");
}

TEST_P(PrefStoreTest, DeleteAllEmptiesTheStoreAndItStaysUsable) {
  store().SetString("a", "1");
  store().SetInt("b", 2);
  store().DeleteAll();
  EXPECT_FALSE(store().HasKey("a"));
  EXPECT_FALSE(store().HasKey("b"));

  // Writing again shows that DeleteAll removes the entries but leaves the store ready for use, and
  // Flush must be callable on both kinds without disturbing what is stored.
  store().SetInt("b", 3);
  store().Flush();
  EXPECT_EQ(store().GetInt("b"), 3);
}

TEST_P(PrefStoreTest, KeysAreStoredLiterally) {
  // Keys come from outside: none of them may act as SQL, a pattern or a terminator,
  // and keys that differ in any byte are different keys.
  const std::vector<std::string> keys = {
      "'",
      "\"",
      "''",
      "a' OR '1'='1",
      "x'); DROP TABLE prefs; --",
      "\"; DELETE FROM prefs; --",
      "%",
      "_",
      "*",
      "?1",
      "",
      " ",
      "key",
      "Key",
      "key ",
      "key\0tail"s,
      "ключ",
  };
  // All keys are written before the first is read, so that a collision shows. If case were
  // ignored, "Key" (#13) would overwrite "key" (#12), which would then read "v13" instead of
  // "v12".
  for (std::size_t i = 0; i < keys.size(); ++i) store().SetString(keys[i], "v" + std::to_string(i));
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(store().GetString(keys[i]), "v" + std::to_string(i)) << "key #" << i;
  }
  EXPECT_FALSE(store().HasKey("a"));     // not matched by "%" or "_"
  // These four bytes lie between the stored "key" and "key\0tail"; neither neighbour may answer
  // for them.
  EXPECT_FALSE(store().HasKey("key\0"s));  // the NUL is part of the key, not its end

  // Taken as a pattern, "%" would delete every entry; "_" and "key" still being there rules that
  // out.
  store().DeleteKey("%");
  EXPECT_FALSE(store().HasKey("%"));
  EXPECT_TRUE(store().HasKey("_"));
  EXPECT_TRUE(store().HasKey("key"));
}

TEST_P(PrefStoreTest, OversizedWritesAreRefusedAndChangeNothing) {
  const std::string longest_key(kMaxPrefKeyBytes, 'k');
  store().SetInt(longest_key, 1);
  EXPECT_EQ(store().GetInt(longest_key), 1);

  // One byte over the limit is enough for both setters to throw. HasKey does not throw for such a
  // key but answers false.
  const std::string too_long_key(kMaxPrefKeyBytes + 1, 'k');
  EXPECT_THROW(store().SetInt(too_long_key, 1), std::length_error);
  EXPECT_THROW(store().SetString(too_long_key, "v"), std::length_error);
  EXPECT_FALSE(store().HasKey(too_long_key));

  store().SetString("big", "before");
  // The refusal has to come before the old entry is touched, or "before" would be lost together
  // with the rejected value.
  EXPECT_THROW(store().SetString("big", std::string(kMaxPrefValueBytes + 1, 'x')),
               std::length_error);
  EXPECT_EQ(store().GetString("big"), "before");
}

INSTANTIATE_TEST_SUITE_P(Stores, PrefStoreTest, ::testing::Values(Kind::Memory, Kind::Sqlite),
                         [](const auto& test) { return ::testing::PrintToString(test.param); });

TEST(ProcessPrefs, WithoutAStoreSavingIsAnErrorNotSilentlyLost) {
  // The current store is process-wide state, so the test clears it first instead of relying on
  // what ran earlier.
  SetPrefs(nullptr);
  EXPECT_THROW(Prefs().SetInt("SaveTotalUseGame", 3), MissingService);
  EXPECT_THROW(Prefs(), MissingService);

  auto mine = MakeMemoryPrefStore();
  // SetPrefs gets a plain pointer and mine keeps the ownership, so Prefs() hands back this very
  // object and writes through it can be read from mine.
  SetPrefs(mine.get());
  EXPECT_EQ(&Prefs(), mine.get());
  Prefs().SetString("CodeCountry", "DE");
  EXPECT_EQ(mine->GetString("CodeCountry"), "DE");

  // Has to happen before mine goes out of scope; otherwise the process-wide pointer would refer to
  // a destroyed store in later tests.
  SetPrefs(nullptr);
  EXPECT_THROW(Prefs(), MissingService);
}

}  // namespace
}  // namespace bw
