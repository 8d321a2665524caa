#include "engine/content/EnumNames.h"

#include <map>
#include <mutex>

namespace bw {
namespace {
struct Tables {
  std::mutex mutex;
  std::map<std::pair<std::string, std::string>, EnumNameTable, std::less<>> tables;
};
Tables& Get() {
  static Tables t;
  return t;
}
}  // namespace

void RegisterEnumNames(std::string componentType, std::string field, EnumNameTable names) {
  auto& t = Get();
  std::lock_guard lock(t.mutex);
  t.tables[{std::move(componentType), std::move(field)}] = std::move(names);
}

const EnumNameTable* FindEnumNames(std::string_view componentType, std::string_view field) {
  auto& t = Get();
  std::lock_guard lock(t.mutex);
  // Tables are never removed (a second registration replaces the contents), so the
  // pointer stays good.
  for (auto& [key, table] : t.tables)
    if (key.first == componentType && key.second == field) return &table;
  return nullptr;
}

}  // namespace bw

