#pragma once
// Assets by kind and name, as content refers to them ("Sprite:coin"). Each asset
// kind registers how to find or load its assets; a found asset is kept, so every
// reference to "Sprite:coin" shares one object.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Asset.h"

namespace bw {

class AssetRegistry {
 public:
  // Finds or loads the named asset of its kind; on failure returns null and may say why.
  using Loader = std::function<std::shared_ptr<Asset>(std::string_view name, std::string& error)>;

  static AssetRegistry& Get();

  // Several loaders may serve a kind (models made in code and models read from files);
  // they are asked in the order they were added, and the first to find the name wins.
  void AddLoader(std::string kind, Loader loader);
  // Every loader of the kind.
  void RemoveLoader(std::string_view kind);
  bool HasKind(std::string_view kind) const;
  std::vector<std::string> Kinds() const;

  // An asset made in code, found under its own kind and name before any loader is asked.
  void Add(std::shared_ptr<Asset> asset);
  void Remove(std::string_view kind, std::string_view name);

  // The asset, or null with the reason in `error`.
  std::shared_ptr<Asset> Find(std::string_view kind, std::string_view name, std::string* error = nullptr);

  // Forgets every asset a loader made (loaders stay), so the next look-up loads again.
  // Those added in code stay: nothing could make them again.
  void ForgetLoaded();

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::vector<Loader>, std::less<>> loaders_;
  std::map<std::string, std::shared_ptr<Asset>, std::less<>> added_;   // "kind:name", made in code
  std::map<std::string, std::shared_ptr<Asset>, std::less<>> assets_;  // "kind:name", loaded
};

}  // namespace bw
