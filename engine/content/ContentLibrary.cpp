/*
 * Turns prefab files into sleeping template objects, kept by name, and copies them into the world
 * on request. PrefabFor does the loading through a TreeLoader, which can ask for further prefabs
 * and so enter it again; the Loading state and the loading_ stack catch cycles and too deep
 * nesting. Prefab adds logging and stores the errors, and Spawn copies the template it returns.
 * Scenes get a fresh TreeLoader each time and are not cached.
 */
#include "engine/content/ContentLibrary.h"

#include <limits>

#include "engine/base/Log.h"
#include "engine/scene/World.h"

namespace bw {
namespace {

constexpr std::size_t kMaxNameLength = 200;
// Prefabs inside prefabs inside prefabs...; deeper than this is a mistake.
constexpr std::size_t kMaxPrefabNesting = 16;

bool NameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.' || c == ' ';
}

std::string Quote(std::string_view s) {
  // Appended piece by piece: GCC 12 warns falsely on "'" + string in release builds.
  std::string out(1, '\'');
  // Cut short so that an overlong name cannot flood the report.
  out += s.substr(0, kMaxNameLength);
  out += '\'';
  return out;
}

}  // namespace

bool IsValidContentName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameLength) return false;
  std::size_t start = 0;
  // The <= gives a trailing slash one more, empty part: "a/" is refused, while "a" ends after its
  // only part.
  while (start <= name.size()) {
    std::size_t slash = name.find('/', start);
    if (slash == std::string_view::npos) slash = name.size();
    const std::string_view part = name.substr(start, slash - start);
    // Empty parts rule out leading and double slashes, and refusing the dot names keeps a name
    // from stepping up out of its folder.
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part)
      if (!NameChar(c)) return false;
    start = slash + 1;
  }
  return true;
}

ContentLibrary::ContentLibrary(World& world, std::filesystem::path dataFolder)
    : world_(world), folder_(std::move(dataFolder)) {}

ContentLibrary::~ContentLibrary() {
  // The holder takes the templates with it; when the world went first it is gone already.
  if (GameObject* h = holder_.get()) world_.DestroyImmediate(h);
}

std::filesystem::path ContentLibrary::PrefabFile(std::string_view name) const {
  return folder_ / "prefabs" / (std::string(name) + ".json");
}

std::filesystem::path ContentLibrary::SceneFile(std::string_view name) const {
  return folder_ / "scenes" / (std::string(name) + ".json");
}

GameObject* ContentLibrary::Holder() {
  if (GameObject* h = holder_.get(); h && !h->isDestroying()) return h;
  // Templates went with an old holder; forget them.
  for (auto it = prefabs_.begin(); it != prefabs_.end();) {
    // Only finished entries that lost their template are dropped. Failed ones stay so their files
    // are not read again, and Loading ones still belong to a call further up the stack.
    if (it->second.state == State::Ready && !it->second.root)
      it = prefabs_.erase(it);
    else
      ++it;
  }
  GameObject* h = world_.CreateObject("[Prefabs]");
  // Put to sleep before any template is placed under it, so templates do not wake.
  h->SetActive(false);
  world_.DontDestroyOnLoad(h);
  holder_ = h;
  return h;
}

// Writes the cycle from its first member on: with a, b and c loading, a request for b gives "b ->
// c -> b".
std::string ContentLibrary::Chain(std::string_view from) const {
  std::string s;
  bool on = false;
  for (auto& n : loading_) {
    on = on || n == from;
    if (on) s += n + " -> ";
  }
  return s + std::string(from);
}

GameObject* ContentLibrary::PrefabFor(std::string_view name, Use use, ContentErrors& errors, const std::string& file,
                                      const PathOfError& whereFn) {
  // The place is worked out only when an error is added; without a function it is empty, meaning
  // the whole file.
  auto where = [&whereFn] { return whereFn ? whereFn() : std::string(); };
  if (!IsValidContentName(name)) {
    errors.Add(file, where(), Quote(name) + " is not a usable prefab name");
    return nullptr;
  }
  if (auto it = prefabs_.find(name); it != prefabs_.end()) {
    Entry& e = it->second;
    switch (e.state) {
      case State::Ready:
        if (GameObject* root = e.root.get(); root && !root->isDestroying()) return root;
        prefabs_.erase(it);  // the template was destroyed: load it again
        break;
      case State::Failed:
        // The file's own errors were reported when it was read; a direct request adds nothing.
        if (e.missing || file != PrefabFile(name).generic_string()) errors.Add(file, where(), e.failure);
        return nullptr;
      case State::Loading: {
        // A reference needs only the object's address, so it may point at a template that is still
        // being built. An instance would copy an unfinished template into itself, so it is
        // reported as a cycle.
        if (use == Use::Reference) {
          if (GameObject* root = e.root.get()) return root;
          // The entry gets its root only after Build; until then the loader is asked for it.
          if (e.loader) {
            auto roots = e.loader->roots();
            if (!roots.empty()) return roots.front();
          }
        }
        errors.Add(file, where(), "prefab cycle: " + Chain(name));
        return nullptr;
      }
    }
  }
  // Counts the prefabs being loaded at this moment, not all those loaded. The refused one gets no
  // entry, so a later request from a shallower place can still load it.
  if (loading_.size() >= kMaxPrefabNesting) {
    errors.Add(file, where(), "prefabs nested more than " + std::to_string(kMaxPrefabNesting) + " deep at " +
                                Quote(name));
    return nullptr;
  }

  const std::filesystem::path path = PrefabFile(name);
  const std::string key(name);
  // For "props/crate" the loader is given "crate", the part after the last slash.
  const std::size_t slash = key.rfind('/');
  TreeLoader loader(*this, TreeLoader::Kind::Prefab, path, Holder(), errors,
                    slash == std::string::npos ? key : key.substr(slash + 1));
  // Entered before the file is opened, so a nested request for the same name finds it Loading
  // instead of starting again. The loader pointer is to a local object and must be cleared before
  // this call returns.
  prefabs_[key] = Entry{State::Loading, {}, &loader, {}, false};
  loading_.push_back(key);
  loader.SetReportMissingFile(false);  // reported below, at the place that asked
  const bool ok = loader.Open();
  if (ok) {
    loader.Build(std::numeric_limits<int>::max());
    auto roots = loader.roots();
    // Entries are looked up again: loading other prefabs adds to the map.
    if (!roots.empty()) prefabs_[key].root = roots.front();
    loader.Resolve();
  }
  // Reached whether or not the file opened, so each push has its pop.
  loading_.pop_back();
  Entry& e = prefabs_[key];
  e.loader = nullptr;
  if (loader.fileMissing()) {
    e.state = State::Failed;
    // Marks a failure that the file itself cannot have reported, so later requests repeat it
    // whoever asks.
    e.missing = true;
    e.failure = "no prefab named " + Quote(name) + " (" + path.generic_string() + " does not exist)";
    errors.Add(file, where(), e.failure);
    return nullptr;
  }
  // The file may open and still leave no living root, which also counts as a failure.
  if (!ok || !e.root) {
    e.state = State::Failed;
    e.failure = "prefab " + Quote(name) + " could not be loaded (" + path.generic_string() + ")";
    // A prefab asked for by its own file name already has the loader's errors; only another file
    // gets this extra line.
    if (file != path.generic_string()) errors.Add(file, where(), e.failure);
    return nullptr;
  }
  e.state = State::Ready;
  return e.root.get();
}

GameObject* ContentLibrary::Prefab(std::string_view name) {
  // A template already loaded is found without building its file name.
  if (auto it = prefabs_.find(name); it != prefabs_.end() && it->second.state == State::Ready)
    if (GameObject* root = it->second.root.get(); root && !root->isDestroying()) return root;
  ContentErrors found;
  // Asks in the name of the prefab's own file, so a file that failed before is not logged again on
  // each call, unless it was missing.
  GameObject* t = PrefabFor(name, Use::Instance, found, PrefabFile(name).generic_string(), {});
  for (auto& e : found.all()) DebugLog(e.ToString());
  errors_.Append(found);
  return t;
}

GameObject* ContentLibrary::Spawn(std::string_view name, GameObject* parent) {
  GameObject* t = Prefab(name);
  return t ? world_.Instantiate(*t, parent, false) : nullptr;
}

GameObject* ContentLibrary::Spawn(std::string_view name, const Vec3& position, const glm::quat& rotation,
                                  GameObject* parent) {
  GameObject* t = Prefab(name);
  if (!t) return nullptr;
  // World::Instantiate wakes a copy before it moves it; this copy is placed while it
  // still sleeps under the holder, so Awake and OnEnable see where it stands.
  world_.BeginSceneBuild();
  // Every path from BeginSceneBuild must reach EndSceneBuild, so the null check comes before the
  // pair.
  GameObject* copy = world_.Instantiate(*t, Holder(), false);
  copy->transform().SetPosition(position);
  copy->transform().SetRotation(rotation);
  copy->SetParent(parent, true);
  world_.EndSceneBuild();
  return copy;
}

void ContentLibrary::Clear() {
  for (auto& [name, e] : prefabs_)
    if (GameObject* root = e.root.get(); root && e.state == State::Ready) world_.DestroyImmediate(root);
  // Failed entries go too, so a file mended since then is read afresh.
  prefabs_.clear();
}

std::vector<std::string> ContentLibrary::LoadedPrefabs() const {
  std::vector<std::string> out;
  for (auto& [name, e] : prefabs_)
    if (e.state == State::Ready && e.root) out.push_back(name);
  return out;
}

std::unique_ptr<TreeLoader> ContentLibrary::OpenScene(std::string_view name, GameObject* under,
                                                      ContentErrors& errors) {
  if (!IsValidContentName(name)) {
    // An unusable name makes no file path, so the error names the scenes folder itself, the parent
    // of "scenes/.json".
    errors.Add(SceneFile("").parent_path().generic_string(), "", Quote(name) + " is not a usable scene name");
    return nullptr;
  }
  return std::make_unique<TreeLoader>(*this, TreeLoader::Kind::Scene, SceneFile(name), under, errors);
}

std::vector<GameObject*> ContentLibrary::LoadSceneObjects(std::string_view name, GameObject* under,
                                                          ContentErrors& errors) {
  auto loader = OpenScene(name, under, errors);
  // An empty list can mean failure; the reason is then in errors.
  if (!loader || !loader->LoadAll()) return {};
  return loader->roots();
}

}  // namespace bw
