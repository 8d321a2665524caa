#include "engine/content/ContentChecker.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>
#include <utility>

#include "engine/content/ContentLibrary.h"
#include "engine/content/TreeLoader.h"
#include "engine/scene/World.h"

namespace bw {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxFiles = 20000;

struct Rules {
  std::mutex mutex;
  std::vector<std::pair<std::string, ContentRule>> list;
};
Rules& TheRules() {
  static Rules r;
  return r;
}

// Content names of the .json files below `folder`, sorted, so reports read the same each run.
std::vector<std::pair<std::string, fs::path>> ListFiles(const fs::path& folder, ContentErrors& errors) {
  std::vector<std::pair<std::string, fs::path>> out;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return out;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code fileError;
    if (!it->is_regular_file(fileError) || it->path().extension() != ".json") continue;
    if (out.size() >= kMaxFiles) {
      errors.Add(folder.generic_string(), "", "more than " + std::to_string(kMaxFiles) + " files; the rest is not checked");
      break;
    }
    fs::path rel = it->path().lexically_relative(folder);
    rel.replace_extension();
    out.emplace_back(rel.generic_string(), it->path());
  }
  if (ec) errors.Add(folder.generic_string(), "", "cannot list the folder (" + ec.message() + ")");
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

void AddContentRule(std::string name, ContentRule rule) {
  auto& r = TheRules();
  std::lock_guard lock(r.mutex);
  for (auto& [n, f] : r.list)
    if (n == name) {
      f = std::move(rule);
      return;
    }
  r.list.emplace_back(std::move(name), std::move(rule));
}

void RemoveContentRule(std::string_view name) {
  auto& r = TheRules();
  std::lock_guard lock(r.mutex);
  std::erase_if(r.list, [&](auto& entry) { return entry.first == name; });
}

void CheckContent(const std::filesystem::path& dataFolder, ContentErrors& errors) {
  std::error_code ec;
  if (!fs::is_directory(dataFolder, ec)) {
    errors.Add(dataFolder.generic_string(), "", "no such folder");
    return;
  }
  World* previous = World::Current();
  {
    World world{ProgramServices()};
    ContentLibrary library(world, dataFolder);
    ContentContext context{world, library, dataFolder, {}, {}};

    for (auto& [name, path] : ListFiles(dataFolder / "prefabs", errors)) {
      const std::string file = path.generic_string();
      if (!IsValidContentName(name)) {
        errors.Add(file, "", "the file name does not make a usable prefab name");
        continue;
      }
      if (GameObject* t = library.PrefabFor(name, ContentLibrary::Use::Instance, errors, file, {}))
        context.prefabs.push_back({name, file, {t}});
    }

    // Each scene waits under a holder of its own; nothing in it wakes.
    for (auto& [name, path] : ListFiles(dataFolder / "scenes", errors)) {
      const std::string file = path.generic_string();
      if (!IsValidContentName(name)) {
        errors.Add(file, "", "the file name does not make a usable scene name");
        continue;
      }
      GameObject* holder = world.CreateObject("[Scene " + name + "]");
      holder->SetActive(false);
      TreeLoader loader(library, TreeLoader::Kind::Scene, path, holder, errors);
      if (loader.LoadAll()) context.scenes.push_back({name, file, loader.roots()});
    }

    std::vector<std::pair<std::string, ContentRule>> rules;
    {
      auto& r = TheRules();
      std::lock_guard lock(r.mutex);
      rules = r.list;
    }
    for (auto& [name, rule] : rules) {
      try {
        rule(context, errors);
      } catch (const std::exception& e) {
        errors.Add(dataFolder.generic_string(), "", "content rule '" + name + "' failed: " + e.what());
      } catch (...) {
        errors.Add(dataFolder.generic_string(), "", "content rule '" + name + "' failed");
      }
    }
  }
  World::SetCurrent(previous);
}

int CheckContent(const std::filesystem::path& dataFolder, std::ostream& out) {
  ContentErrors errors;
  CheckContent(dataFolder, errors);
  errors.Print(out);
  const std::size_t n = errors.size();
  if (n == 0)
    out << "content in " << dataFolder.generic_string() << ": no errors\n";
  else
    out << "content in " << dataFolder.generic_string() << ": " << n << (n == 1 ? " error\n" : " errors\n");
  return static_cast<int>(std::min<std::size_t>(n, std::numeric_limits<int>::max()));
}

}  // namespace bw
