// The log's writes are held back until a commit frame: every commit must still be readable
// by another connection at once, and be in the files a killed process leaves behind.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "server/lib/WalGatherVfs.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

class Db {
 public:
  Db(const std::string& path, const char* vfs) {
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs), SQLITE_OK);
  }
  ~Db() { sqlite3_close(db_); }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  int Exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }
  std::string One(const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
      auto* t = sqlite3_column_text(s, 0);
      out = t ? reinterpret_cast<const char*>(t) : "";
    }
    sqlite3_finalize(s);
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
};

// What a killed process leaves: the database and its log as they are now, without the
// shared index, opened by a plain connection (which rebuilds the index from the log).
std::string CrashImage(const bwtest::TempDir& dir, const std::string& name) {
  const fs::path image = dir / ("crash-" + name + ".db");
  fs::remove(image);
  fs::remove(fs::path(image.string() + "-wal"));
  fs::remove(fs::path(image.string() + "-shm"));
  fs::copy_file(dir / "t.db", image);
  fs::copy_file(dir / "t.db-wal", fs::path(image.string() + "-wal"));
  return image.string();
}

struct Shape {
  const char* what;
  int cachePages;  // a small cache spills pages to the log before the commit
  int rowsPerCommit;
  int commits;
  int payload;  // bytes a row
};

TEST(WalGatherVfs, EveryCommitIsSeenAtOnceAndSurvivesAKill) {
  const Shape shapes[] = {
      {"one row a commit", 2000, 1, 40, 20},
      {"a few rows a commit", 2000, 9, 30, 40},
      {"commits larger than what is held at once", 2000, 3000, 3, 200},
      {"pages spilled and written twice in one commit", 10, 400, 4, 300},
  };
  for (const Shape& shape : shapes) {
    bwtest::TempDir dir;
    const std::string path = (dir / "t.db").string();
    Db writer(path, bws::WalGatherVfsName());
    ASSERT_EQ(writer.Exec("PRAGMA page_size = 512; PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
                          "PRAGMA wal_autocheckpoint = 0; PRAGMA cache_size = " +
                          std::to_string(shape.cachePages) +
                          "; CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT, n INTEGER)"),
              SQLITE_OK)
        << shape.what;
    Db reader(path, nullptr);
    long expected = 0;
    for (int c = 0; c < shape.commits; ++c) {
      ASSERT_EQ(writer.Exec("BEGIN"), SQLITE_OK);
      for (int r = 0; r < shape.rowsPerCommit; ++r) {
        // New rows and changes to old ones, so commits rewrite pages already in the log.
        const int key = (c * shape.rowsPerCommit + r) % (shape.rowsPerCommit * 2 + 1);
        ASSERT_EQ(writer.Exec("INSERT INTO t VALUES (" + std::to_string(key) + ", randomblob(" +
                              std::to_string(shape.payload) + "), 1) ON CONFLICT (k) DO UPDATE SET n = n + 1, v = "
                              "randomblob(" + std::to_string(shape.payload) + ")"),
                  SQLITE_OK);
        ++expected;
      }
      ASSERT_EQ(writer.Exec("COMMIT"), SQLITE_OK) << shape.what;
      ASSERT_EQ(reader.One("SELECT sum(n) FROM t"), std::to_string(expected)) << shape.what << ", commit " << c;
    }
    Db image(CrashImage(dir, "end"), nullptr);
    EXPECT_EQ(image.One("SELECT sum(n) FROM t"), std::to_string(expected)) << shape.what;
    EXPECT_EQ(image.One("PRAGMA integrity_check"), "ok") << shape.what;
  }
}

TEST(WalGatherVfs, AWriteThatFailsFailsTheCommit) {
  bwtest::TempDir dir;
  const std::string path = (dir / "t.db").string();
  Db writer(path, bws::WalGatherVfsName());
  ASSERT_EQ(writer.Exec("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                        "CREATE TABLE t (k INTEGER PRIMARY KEY, v BLOB); INSERT INTO t VALUES (1, zeroblob(10))"),
            SQLITE_OK);

  // Files may not grow past what the log is now: the next commit's frames cannot be written.
  // The writes held back go out only at the commit frame, so the failure shows there.
  const auto walSize = fs::file_size(dir / "t.db-wal");
  struct sigaction ignore {}, before {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &before);
  rlimit was{};
  getrlimit(RLIMIT_FSIZE, &was);
  rlimit small = was;
  small.rlim_cur = walSize;
  setrlimit(RLIMIT_FSIZE, &small);
  const int failed = writer.Exec("BEGIN; INSERT INTO t VALUES (2, zeroblob(3000)); COMMIT");
  setrlimit(RLIMIT_FSIZE, &was);
  sigaction(SIGXFSZ, &before, nullptr);
  writer.Exec("ROLLBACK");

  EXPECT_NE(failed, SQLITE_OK);
  Db reader(path, nullptr);
  EXPECT_EQ(reader.One("SELECT count(*) FROM t"), "1");
  // And the next commit goes through.
  ASSERT_EQ(writer.Exec("INSERT INTO t VALUES (3, zeroblob(100))"), SQLITE_OK);
  EXPECT_EQ(reader.One("SELECT group_concat(k) FROM t"), "1,3");
  Db image(CrashImage(dir, "after"), nullptr);
  EXPECT_EQ(image.One("SELECT group_concat(k) FROM t"), "1,3");
}

}  // namespace
