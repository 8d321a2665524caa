#pragma once
// Every saved value once: its key, the field it holds, the text it reads as when absent,
// and whether it is kept scrambled as well. The table drives both the saving operations
// of Modules and the loading of the saved state.
#include <functional>
#include <string>
#include <vector>

namespace SavedValues {

// When in the loading sequence a value is read (the language and version checks sit
// between the groups).
enum class Stage { Totals, Settings, Track, Guide, Missions, Bonus, Manual };

struct Entry {
  const char* key;
  const void* field;  // the Modules field, to find the entry from its saving operation
  const char* fallback;
  bool scrambled;
  Stage stage;
  std::function<std::string()> encode;
  std::function<void(const std::string&)> decode;
};

const std::vector<Entry>& Table();
// The entry of a field or key; throws std::logic_error for a value not in the table.
const Entry& Of(const void* field);
const Entry& OfKey(const std::string& key);
// Writes the field's current value under its key (both copies when scrambled).
void Save(const void* field);
// Reads the value (its fallback when absent or when the copies disagree) into the field.
void Load(const Entry& e);
void LoadStage(Stage stage);

// The fields of a ";"-separated record ("a;;b" is three), and one of them as a number (0 when
// absent or not one).
std::vector<std::string> Fields(const std::string& record);
int FieldOr0(const std::vector<std::string>& fields, std::size_t index);

}  // namespace SavedValues
