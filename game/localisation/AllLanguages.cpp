// The language table file, data/languages.json (UTF-8):
//
//   {
//     "languages": [ {"name": "English", "code": "EN", "supported": true}, ... ],
//     "texts": { "menuWaitMoment": ["<EN>", "<RU>", ... 11 texts], ... },
//     "items": { "heroInfoHero": [ ["<EN>", ... 11 texts], ... one per item ], ... }
//   }
//
// "languages" has exactly kLanguageCount entries in table order, each with a unique
// two-letter upper-case code. "texts" holds every key of BW_LANGUAGE_KEYS and "items"
// every list of BW_LANGUAGE_ITEM_LISTS (at least one item each). Texts may contain
// the markers {gameName} and {coinBonusInvite}, replaced at load with the options.
// The file ships with the game but is read as untrusted input: everything is checked,
// and a bad file leaves the previously loaded table untouched.
#include "game/localisation/AllLanguages.h"

#include <cstdint>
#include <fstream>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/base/Log.h"
#include "engine/base/Paths.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr std::uintmax_t kMaxFileBytes = 4u * 1024u * 1024u;
constexpr std::size_t kMaxItemsPerList = 256;
// Counted in bytes, not characters: a Cyrillic letter takes two bytes in UTF-8, so the limit
// allows 2048 of them.
constexpr std::size_t kMaxTextBytes = 4096;

// A function-local static is created on first use, so the mutex exists even if a load starts
// during the initialisation of another file's statics.
std::mutex& LoadMutex() {
  static std::mutex mutex;
  return mutex;
}

// Read and written only while LoadMutex is held. It is never set back to false, so a failed reload
// leaves the earlier table marked as loaded.
bool& LoadedFlag() {
  static bool loaded = false;
  return loaded;
}

[[noreturn]] void Fail(const fs::path& file, const std::string& what) {
  throw std::runtime_error(file.string() + ": " + what);
}

std::string ReadCapped(const fs::path& file) {
  std::error_code ec;
  // The error_code form does not throw for file errors, so a missing file is reported through Fail
  // like the other problems.
  const auto size = fs::file_size(file, ec);
  if (ec) Fail(file, "cannot read the file (" + ec.message() + ")");
  if (size > kMaxFileBytes) Fail(file, "file is too large (" + std::to_string(size) + " bytes)");

  std::ifstream in(file, std::ios::binary);
  if (!in) Fail(file, "cannot open the file");
  // The size above can be stale or meaningless for special files; the read is capped too.
  std::string text;
  // Asks for one byte more than allowed: if that byte arrives, the file is too large. A smaller
  // file ends the read early and sets the stream's fail bit, which is normal here, so only bad()
  // is treated as an error and gcount() gives the true length.
  text.resize(static_cast<std::size_t>(kMaxFileBytes) + 1);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad()) Fail(file, "read error");
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > kMaxFileBytes) Fail(file, "file is too large");
  return text;
}

// Replaces every marker in one pass, so a value that itself contains a marker is
// not expanded again.
void Splice(std::string& text, std::string_view marker, std::string_view value) {
  for (std::size_t at = text.find(marker); at != std::string::npos;
       at = text.find(marker, at + value.size())) {
    text.replace(at, marker.size(), value);
  }
}

class Reader {
 public:
  // The path is kept by reference and must outlive the reader, while the two marker values are
  // held as its own strings.
  Reader(const fs::path& file, const AllLanguagesLoadOptions& options)
      : file_(file), gameName_(options.gameName), coins_(std::to_string(options.coinBonusInvite)) {}

  const json& Member(const json& object, const char* name, const std::string& where) const {
    // In this library find() on a value that is not an object returns end(), so a wrong type is
    // reported as a missing member too. The returned reference points into the parsed document and
    // is valid only as long as that lives.
    auto it = object.find(name);
    if (it == object.end()) Fail(file_, where + "'" + name + "' is missing");
    return *it;
  }

  TextList Texts(const json& value, const std::string& where) const {
    if (!value.is_array()) Fail(file_, where + " is not a list of texts");
    // A text belongs to a language by position alone, so a list that is one short would leave a
    // language without its text or shift the ones after the gap.
    if (value.size() != static_cast<std::size_t>(kLanguageCount)) {
      Fail(file_, where + " has " + std::to_string(value.size()) + " texts, expected " +
                      std::to_string(kLanguageCount));
    }
    TextList list;
    for (int i = 0; i < kLanguageCount; ++i) {
      const json& entry = value[static_cast<std::size_t>(i)];
      if (!entry.is_string()) Fail(file_, where + " text " + std::to_string(i) + " is not a string");
      std::string text = entry.get<std::string>();
      // Checked before the markers are replaced, so a stored text can end up longer than the
      // limit.
      if (text.size() > kMaxTextBytes) Fail(file_, where + " text " + std::to_string(i) + " is too long");
      // The game name goes in first, so a {coinBonusInvite} marker inside the name itself is
      // replaced by the second call.
      Splice(text, "{gameName}", gameName_);
      Splice(text, "{coinBonusInvite}", coins_);
      list.texts()[static_cast<std::size_t>(i)] = std::move(text);
    }
    return list;
  }

  TextList Key(const json& texts, const char* key) const {
    return Texts(Member(texts, key, "texts: key "), std::string("key '") + key + "'");
  }

  std::vector<TextList> Items(const json& items, const char* key) const {
    const json& value = Member(items, key, "items: key ");
    const std::string where = std::string("key '") + key + "'";
    if (!value.is_array()) Fail(file_, where + " is not a list of items");
    if (value.empty()) Fail(file_, where + " has no items");
    if (value.size() > kMaxItemsPerList) Fail(file_, where + " has too many items");
    std::vector<TextList> result;
    result.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
      // The location grows with each level, so a message can read "key 'heroInfoHero' item 2 text
      // 4 is too long".
      result.push_back(Texts(value[i], where + " item " + std::to_string(i)));
    }
    return result;
  }

 private:
  const fs::path& file_;
  std::string gameName_;
  std::string coins_;
};

// Everything a load produces, built aside and committed only when the whole file is good.
struct Table {
  // The first three lists run in parallel: the same index means the same language in each, so they
  // must be filled together.
  std::vector<bool> support;
  std::vector<std::string> names;
  std::vector<std::string> codes;
// The key lists are macros that apply the macro they are given to each key. A key added to
// BW_LANGUAGE_KEYS thereby gains a member here and is also read and committed below, with no
// further edits in these functions.
#define BW_TABLE_TEXT(key) TextList key;
  BW_LANGUAGE_KEYS(BW_TABLE_TEXT)
#undef BW_TABLE_TEXT
#define BW_TABLE_ITEMS(key) std::vector<TextList> key;
  BW_LANGUAGE_ITEM_LISTS(BW_TABLE_ITEMS)
#undef BW_TABLE_ITEMS
};

bool IsUpperCode(const std::string& code) {
  // Plain ASCII comparisons keep the result independent of the locale; "En" and "ENG" both fail.
  return code.size() == 2 && code[0] >= 'A' && code[0] <= 'Z' && code[1] >= 'A' && code[1] <= 'Z';
}

void ReadLanguages(const fs::path& file, const Reader& reader, const json& root, Table& table) {
  const json& languages = reader.Member(root, "languages", "");
  if (!languages.is_array()) Fail(file, "'languages' is not a list");
  if (languages.size() != static_cast<std::size_t>(kLanguageCount)) {
    Fail(file, "'languages' has " + std::to_string(languages.size()) + " entries, expected " +
                   std::to_string(kLanguageCount));
  }
  std::set<std::string> seen;
  for (std::size_t i = 0; i < languages.size(); ++i) {
    const json& language = languages[i];
    const std::string where = "'languages' entry " + std::to_string(i);
    if (!language.is_object()) Fail(file, where + " is not an object");
    const json& name = reader.Member(language, "name", where + ": ");
    const json& code = reader.Member(language, "code", where + ": ");
    const json& supported = reader.Member(language, "supported", where + ": ");
    // The type test has to come first, because get_ref throws the library's own exception when the
    // value is not a string.
    if (!name.is_string() || name.get_ref<const std::string&>().empty() ||
        name.get_ref<const std::string&>().size() > kMaxTextBytes) {
      Fail(file, where + " has a bad name");
    }
    if (!code.is_string() || !IsUpperCode(code.get<std::string>())) {
      Fail(file, where + " code is not two upper-case letters");
    }
    if (!supported.is_boolean()) Fail(file, where + " 'supported' is not true or false");
    // insert() reports false for a code already present. A repeated code could never be selected,
    // since IndexOfCode stops at the first match.
    if (!seen.insert(code.get<std::string>()).second) {
      Fail(file, where + " repeats the code " + code.get<std::string>());
    }
    table.names.push_back(name.get<std::string>());
    table.codes.push_back(code.get<std::string>());
    table.support.push_back(supported.get<bool>());
  }
}

// An extra key is only logged, so a file with more texts than the game uses still loads; a key
// that is missing stops the load in Reader::Member.
void LogUnknownKeys(const fs::path& file, const json& object, const std::set<std::string>& known) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (!known.count(it.key())) bw::DebugLog(file.string() + ": unknown key '" + it.key() + "' ignored");
  }
}

// The caller must hold LoadMutex. The mutex is not recursive, so calling Load, EnsureLoaded or
// IsLoaded from in here would block forever.
void LoadUnlocked(const fs::path& file, const AllLanguagesLoadOptions& options) {
  const std::string text = ReadCapped(file);
  // Declared outside the try block because the references taken below point into it until the last
  // text has been read.
  json root;
  try {
    root = json::parse(text);
  } catch (const json::exception& e) {
    Fail(file, std::string("not valid JSON: ") + e.what());
  }
  if (!root.is_object()) Fail(file, "the top level is not an object");

  const Reader reader(file, options);
  Table table;
  ReadLanguages(file, reader, root, table);

  const json& texts = reader.Member(root, "texts", "");
  if (!texts.is_object()) Fail(file, "'texts' is not an object");
// #key turns the macro argument into the name looked up in the JSON, so a member and its key in
// the file must be spelled the same.
#define BW_READ_TEXT(key) table.key = reader.Key(texts, #key);
  BW_LANGUAGE_KEYS(BW_READ_TEXT)
#undef BW_READ_TEXT

  const json& items = reader.Member(root, "items", "");
  if (!items.is_object()) Fail(file, "'items' is not an object");
#define BW_READ_ITEMS(key) table.key = reader.Items(items, #key);
  BW_LANGUAGE_ITEM_LISTS(BW_READ_ITEMS)
#undef BW_READ_ITEMS

#define BW_KEY_NAME(key) #key,
  LogUnknownKeys(file, texts, {BW_LANGUAGE_KEYS(BW_KEY_NAME)});
  LogUnknownKeys(file, items, {BW_LANGUAGE_ITEM_LISTS(BW_KEY_NAME)});
#undef BW_KEY_NAME

  // No check follows this point, so a rejected file never gets this far. IndexOfCode and ItemText
  // read the lists without the mutex, so a reload must not run while another thread uses them.
  AllLanguages::gameName = options.gameName;
  AllLanguages::listSupport = std::move(table.support);
  AllLanguages::listLanguage = std::move(table.names);
  AllLanguages::listLangShort = std::move(table.codes);
#define BW_COMMIT(key) AllLanguages::key = std::move(table.key);
  BW_LANGUAGE_KEYS(BW_COMMIT)
  BW_LANGUAGE_ITEM_LISTS(BW_COMMIT)
#undef BW_COMMIT
  LoadedFlag() = true;
}

}  // namespace

// Reads the file even if a table is already loaded, which makes it the way to apply different
// options.
void AllLanguages::Load(const std::filesystem::path& file, const AllLanguagesLoadOptions& options) {
  std::lock_guard lock(LoadMutex());
  LoadUnlocked(file, options);
}

// The flag is tested and the file loaded under one lock, so two threads cannot both load. A table
// that is already there is kept whatever options it was loaded with. After a failed first load the
// flag is still false and the next call tries again.
void AllLanguages::EnsureLoaded() {
  std::lock_guard lock(LoadMutex());
  if (LoadedFlag()) return;
  LoadUnlocked(bw::ContentFolder() / "languages.json", AllLanguagesLoadOptions{});
}

bool AllLanguages::IsLoaded() {
  std::lock_guard lock(LoadMutex());
  return LoadedFlag();
}

// The match is exact, so "en" does not find "EN". Before the first load the list is empty and the
// result is -1.
int AllLanguages::IndexOfCode(std::string_view code) {
  for (std::size_t i = 0; i < listLangShort.size(); ++i) {
    if (listLangShort[i] == code) return static_cast<int>(i);
  }
  return -1;
}

const std::string& AllLanguages::ItemText(const std::vector<TextList>& list, std::size_t item, int language) {
  // Static so that the reference returned for a bad item or language stays valid after the call. A
  // normal result refers into the given list and lasts only until that list changes, for instance
  // by a reload.
  static const std::string empty;
  if (item >= list.size() || language < 0 || language >= kLanguageCount) return empty;
  return list[item][language];
}
