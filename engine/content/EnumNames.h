#pragma once
// Names for enum fields, so content can write "kind": "Train" instead of 3. A table
// belongs to a component type and a field name (for fields of records and list
// items, the name of that field inside its record). Without a table, enum fields
// take integers only.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bw {

using EnumNameTable = std::vector<std::pair<std::string, int>>;

void RegisterEnumNames(std::string componentType, std::string field, EnumNameTable names);
// The table for that field, or null.
const EnumNameTable* FindEnumNames(std::string_view componentType, std::string_view field);

}  // namespace bw
