// What only the file store promises: values outlive the store object and the process.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "engine/prefs/PrefStore.h"
#include "tests/support/KilledChild.h"
#include "tests/support/TempDir.h"

namespace bw {
namespace {

class SqlitePrefStoreTest : public ::testing::Test {
 protected:
  bwtest::TempDir folder_;
  const std::filesystem::path file_ = folder_ / "prefs.sqlite";
};

TEST_F(SqlitePrefStoreTest, ReopeningKeepsWritesAndDeletes) {
  {
    auto store = OpenSqlitePrefStore(file_);
    store->SetString("SaveCoin", "250");
    store->SetInt("SaveVersionCode", 7);
    store->SetString("SaveKey", "3");
    store->SetInt("SaveKey", 4);  // replaced by the other kind
    store->SetString("gone", "x");
    store->DeleteKey("gone");
  }
  {
    auto store = OpenSqlitePrefStore(file_);
    EXPECT_EQ(store->GetString("SaveCoin"), "250");
    EXPECT_EQ(store->GetInt("SaveVersionCode"), 7);
    EXPECT_EQ(store->GetInt("SaveKey"), 4);
    EXPECT_EQ(store->GetString("SaveKey"), std::nullopt);
    EXPECT_FALSE(store->HasKey("gone"));
    store->DeleteAll();
  }
  auto store = OpenSqlitePrefStore(file_);
  EXPECT_FALSE(store->HasKey("SaveCoin"));
  EXPECT_FALSE(store->HasKey("SaveVersionCode"));
}

TEST_F(SqlitePrefStoreTest, CreatesMissingFolders) {
  const auto nested = folder_ / "a" / "b" / "prefs.sqlite";
  OpenSqlitePrefStore(nested)->SetInt("n", 1);
  EXPECT_EQ(OpenSqlitePrefStore(nested)->GetInt("n"), 1);
}

TEST_F(SqlitePrefStoreTest, OpenFailuresNameTheFileAndTheReason) {
  std::ofstream(folder_ / "garbage.sqlite") << "this is not a database, only forty bytes or so of text";
  std::ofstream(folder_ / "plain-file") << "x";
  std::filesystem::create_directory(folder_ / "a-folder");

  struct Case {
    std::filesystem::path file;
    std::string reason;
  };
  const Case cases[] = {
      {folder_ / "garbage.sqlite", "file is not a database"},
      {folder_ / "a-folder", "unable to open database file"},
      {folder_ / "plain-file" / "prefs.sqlite", "cannot create its folder"},
  };
  for (const Case& c : cases) {
    try {
      OpenSqlitePrefStore(c.file);
      ADD_FAILURE() << "opened " << c.file;
    } catch (const std::runtime_error& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(c.file.string()), std::string::npos) << what;
      EXPECT_NE(what.find(c.reason), std::string::npos) << what;
    }
  }
}

// The file is outside input too: entries written by another tool into a table without
// the store's checks must read as absent, not as something converted.
TEST_F(SqlitePrefStoreTest, EntriesOfOtherTypesReadAsAbsent) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
  const char* sql =
      "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;"
      "INSERT INTO prefs VALUES ('real', 1.5), ('blob', x'3132'), ('null', NULL),"
      " ('wide', 4294967296), ('text', 'ok'), ('int', 9);";
  char* error = nullptr;
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << error;
  sqlite3_close(db);

  auto store = OpenSqlitePrefStore(file_);
  for (const char* key : {"real", "blob", "null", "wide"}) {
    EXPECT_EQ(store->GetInt(key), std::nullopt) << key;
    EXPECT_EQ(store->GetString(key), std::nullopt) << key;
  }
  EXPECT_EQ(store->GetString("text"), "ok");
  EXPECT_EQ(store->GetInt("int"), 9);
}

// A value written right before the process is killed is on disk: the child writes and
// is killed while its store is still open.
TEST_F(SqlitePrefStoreTest, WritesSurviveAKilledProcess) {
  {
    auto store = OpenSqlitePrefStore(file_);
    store->SetString("SaveCoin", "10");
    store->SetInt("SaveKeyTemp", 1);
  }  // no connection may cross the fork

  std::string why;
  ASSERT_TRUE(bwtest::RunThenKill(
      [&] {
        auto store = OpenSqlitePrefStore(file_);
        store->SetString("SaveCoin", "999");
        store->SetInt("SaveVersionCode", 12);
        store->DeleteKey("SaveKeyTemp");
        store.release();  // still open when the kill comes
      },
      &why))
      << why;

  auto store = OpenSqlitePrefStore(file_);
  EXPECT_EQ(store->GetString("SaveCoin"), "999");
  EXPECT_EQ(store->GetInt("SaveVersionCode"), 12);
  EXPECT_FALSE(store->HasKey("SaveKeyTemp"));
}

}  // namespace
}  // namespace bw
