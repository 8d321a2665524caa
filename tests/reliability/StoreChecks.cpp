/*
 * Looks for damage in a save store at two levels: the saved values, compared copy with copy
 * through an open PrefStore, and the SQLite file itself, read over a connection of its own.
 */
#include "tests/reliability/StoreChecks.h"

#include <sqlite3.h>

#include "engine/prefs/PrefStore.h"
#include "game/core/SaveLoadData.h"
#include "game/core/SavedValues.h"

namespace bwtest {

int CountDisagreeingCopies(const bw::PrefStore& store, std::vector<std::string>& problems) {
  int n = 0;
  for (const SavedValues::Entry& e : SavedValues::Table()) {
    if (!e.scrambled) continue;
    const std::string plain = store.GetString(e.key, "");
    // The second copy sits under the key with "mh" appended: for a key "abc" that is "abcmh".
    const std::string copy = store.GetString(std::string(e.key) + "mh", "");
    // An empty value scrambles to an empty copy.
    const bool agree = plain.empty() ? copy.empty() : SaveLoadData::LoadData(e.key, true) == plain;
    if (!agree) {
      ++n;
      problems.push_back(std::string(e.key) + ": copies '" + plain + "' and '" + copy + "' disagree");
    }
  }
  return n;
}

std::string IntegrityCheck(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    const std::string why = db ? sqlite3_errmsg(db) : "cannot open";
    // SQLite can hand back a connection even when opening fails, so it is closed here too, after
    // its message has been copied; closing null does nothing.
    sqlite3_close_v2(db);
    return why;
  }
  std::string result;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK) {
    // A damaged file can give several rows, joined here as "a; b".
    while (sqlite3_step(s) == SQLITE_ROW) {
      if (!result.empty()) result += "; ";
      result += reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    }
  } else {
    result = sqlite3_errmsg(db);
  }
  sqlite3_finalize(s);
  sqlite3_close_v2(db);
  return result;
}

}  // namespace bwtest
