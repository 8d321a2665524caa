/*
 * Finds shared assets by kind and name: first those added in code, then those already loaded, and
 * last by asking the kind's loaders in turn. A loader's result is cached for later look-ups. One
 * mutex guards all three maps, and Find releases it while loaders run.
 */
#include "engine/content/AssetRegistry.h"

namespace bw {
namespace {
std::string Key(std::string_view kind, std::string_view name) {
  std::string k(kind);
  k += ':';
  k += name;
  return k;
}
}  // namespace

AssetRegistry& AssetRegistry::Get() {
  static AssetRegistry registry;
  return registry;
}

void AssetRegistry::AddLoader(std::string kind, Loader loader) {
  std::lock_guard lock(mutex_);
  loaders_[std::move(kind)].push_back(std::move(loader));
}

void AssetRegistry::RemoveLoader(std::string_view kind) {
  std::lock_guard lock(mutex_);
  // Assets these loaders already made stay cached and can still be found.
  if (auto it = loaders_.find(kind); it != loaders_.end()) loaders_.erase(it);
}

bool AssetRegistry::HasKind(std::string_view kind) const {
  std::lock_guard lock(mutex_);
  return loaders_.find(kind) != loaders_.end();
}

std::vector<std::string> AssetRegistry::Kinds() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (auto& [k, _] : loaders_) out.push_back(k);
  return out;
}

void AssetRegistry::Add(std::shared_ptr<Asset> asset) {
  if (!asset) return;
  std::lock_guard lock(mutex_);
  // The key is fixed from the name at this moment; renaming the asset later does not move it. An
  // asset already under the key is replaced.
  added_[Key(asset->AssetKind(), asset->name)] = std::move(asset);
}

void AssetRegistry::Remove(std::string_view kind, std::string_view name) {
  std::lock_guard lock(mutex_);
  const std::string key = Key(kind, name);
  if (auto it = added_.find(key); it != added_.end()) added_.erase(it);
  // Whoever holds the asset keeps it alive; the next Find asks the loaders again.
  if (auto it = assets_.find(key); it != assets_.end()) assets_.erase(it);
}

std::shared_ptr<Asset> AssetRegistry::Find(std::string_view kind, std::string_view name, std::string* error) {
  std::string why;
  const std::string key = Key(kind, name);
  std::vector<Loader> loaders;
  {
    std::lock_guard lock(mutex_);
    if (auto it = added_.find(key); it != added_.end()) return it->second;
    if (auto it = assets_.find(key); it != assets_.end()) return it->second;
    auto l = loaders_.find(kind);
    if (l == loaders_.end()) {
      if (error) *error = "no asset kind '" + std::string(kind) + "'";
      return nullptr;
    }
    // A copy, so loaders can be added or removed while this look-up runs unlocked.
    loaders = l->second;
  }
  // Loaders run unlocked: one may look up other assets (a sprite its texture).
  std::shared_ptr<Asset> asset;
  for (const Loader& loader : loaders) {
    std::string reason;
    asset = loader(name, reason);
    if (asset) break;
    // Reasons are joined with "; " and reported only if every loader fails.
    if (!reason.empty()) why += (why.empty() ? "" : "; ") + reason;
  }
  if (!asset) {
    if (error) *error = why.empty() ? "no " + std::string(kind) + " named '" + std::string(name) + "'" : why;
    return nullptr;
  }
  std::lock_guard lock(mutex_);
  // Another thread may have loaded the same asset meanwhile. emplace keeps the first one, and both
  // callers get that object.
  auto [it, inserted] = assets_.emplace(key, asset);
  return it->second;
}

void AssetRegistry::ForgetLoaded() {
  std::lock_guard lock(mutex_);
  assets_.clear();
}

}  // namespace bw
