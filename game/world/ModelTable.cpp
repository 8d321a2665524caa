/*
 * Keeps a table of model builders by name and lets the asset registry build a model from it on
 * request. RegisterModel fills the table and, on its first call, installs the single loader. The
 * loader looks the name up, builds a fresh description and hands it back. One mutex guards the
 * table for all three paths.
 */
#include "game/world/ModelTable.h"

#include <map>
#include <mutex>

#include "engine/content/AssetRegistry.h"
#include "engine/model/ModelDescription.h"

namespace world {
namespace {
struct Table {
  std::mutex mutex;
  std::map<std::string, ModelBuilder, std::less<>> builders;
};
Table& TheTable() {
  // Created on first use, so a registration made during another file's static initialisation finds
  // a ready table.
  static Table table;
  return table;
}
// One loader serves every model of the table.
void EnsureLoader() {
  static std::once_flag once;
  std::call_once(once, [] {
    bw::AssetRegistry::Get().AddLoader(bw::ModelDescription::kAssetKind,
                                       [](std::string_view name, std::string& error) -> std::shared_ptr<bw::Asset> {
                                         ModelBuilder build;
                                         {
                                           Table& t = TheTable();
                                           std::lock_guard lock(t.mutex);
                                           auto it = t.builders.find(name);
                                           if (it == t.builders.end()) {
                                             error = "no model of that name";
                                             return nullptr;
                                           }
                                           // The builder is copied so it can run after the lock is
                                           // released: one that itself calls RegisterModel or
                                           // ModelNames would otherwise block on the mutex.
                                           build = it->second;
                                         }
                                         auto model = bw::ModelDescription::Create(std::string(name));
                                         build(*model);
                                         return model;
                                       });
  });
}
}  // namespace

void RegisterModel(std::string name, ModelBuilder build) {
  EnsureLoader();
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  t.builders[std::move(name)] = std::move(build);
}

std::vector<std::string> ModelNames() {
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  std::vector<std::string> out;
  // The map is ordered, so the names come out sorted.
  for (auto& [n, _] : t.builders) out.push_back(n);
  return out;
}
}  // namespace world
