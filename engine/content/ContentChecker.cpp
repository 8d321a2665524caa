/*
 * Loads the prefabs and scenes below a data folder into a temporary world and gathers their
 * problems in one error list. CheckContent takes the files in name order, prefabs before scenes,
 * and hands the trees that loaded to the registered rules. Those rules live in one process-wide
 * list behind a mutex. The last part adds a rule of its own, "interface", which looks at texts and
 * buttons.
 */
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
// The list is built on first use, so a rule added during static initialisation, as kInterfaceRules
// is, finds it ready.
Rules& TheRules() {
  static Rules r;
  return r;
}

// Content names of the .json files below `folder`, sorted, so reports read the same each run.
std::vector<std::pair<std::string, fs::path>> ListFiles(const fs::path& folder, ContentErrors& errors) {
  std::vector<std::pair<std::string, fs::path>> out;
  std::error_code ec;
  // A folder that is not there gives an empty list and no error, so content may have no scenes or
  // no prefabs.
  if (!fs::is_directory(folder, ec)) return out;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    // A separate error code, because a failure on one entry must not end the loop, which stops on
    // ec.
    std::error_code fileError;
    if (!it->is_regular_file(fileError) || it->path().extension() != ".json") continue;
    if (out.size() >= kMaxFiles) {
      errors.Add(folder.generic_string(), "", "more than " + std::to_string(kMaxFiles) + " files; the rest is not checked");
      break;
    }
    // Below the scenes folder, chunks/forest_01.json becomes "chunks/forest_01".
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
  // A replaced rule keeps its place in the list, and so its turn when the rules run.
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
  // Remembered so it can be made current again once the inner block has destroyed the library and
  // the temporary world. The library refers to the world, so it is declared after it and destroyed
  // first.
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
      // A prefab that cannot be loaded gives null and stays out of the context, so rules meet only
      // loaded templates.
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
      // This must come before the loader runs, or objects could be built under an active holder.
      holder->SetActive(false);
      TreeLoader loader(library, TreeLoader::Kind::Scene, path, holder, errors);
      if (loader.LoadAll()) context.scenes.push_back({name, file, loader.roots()});
    }

    // The rules run from a copy, with the mutex released. A rule that adds or removes rules would
    // otherwise lock the same mutex twice.
    std::vector<std::pair<std::string, ContentRule>> rules;
    {
      auto& r = TheRules();
      std::lock_guard lock(r.mutex);
      rules = r.list;
    }
    for (auto& [name, rule] : rules) {
      // A rule that throws becomes one more error, and the rules after it still run.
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
  // The size includes errors dropped past the list's cap, so 1200 problems count as 1200 although
  // the list holds 1000.
  const std::size_t n = errors.size();
  if (n == 0)
    out << "content in " << dataFolder.generic_string() << ": no errors\n";
  else
    out << "content in " << dataFolder.generic_string() << ": " << n << (n == 1 ? " error\n" : " errors\n");
  return static_cast<int>(std::min<std::size_t>(n, std::numeric_limits<int>::max()));
}

}  // namespace bw

// ---- rules of the interface that need no running game --------------------------------

#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextMeasure.h"

namespace bw {
namespace {

// Joins names from the object upwards and leaves out the topmost one, which has no parent: Title
// in Canvas in a holder gives "/Canvas/Title". An object without a parent gives its own name, and
// null gives an empty path.
std::string PathIn(const GameObject* o) {
  std::string path;
  for (; o && o->parent(); o = o->parent()) path = "/" + o->name() + path;
  return path.empty() && o ? "/" + o->name() : path;
}

// Both tests must hold: a '<' that comes through the reader unchanged is not markup, and a change
// to a text without any '<' is not counted.
bool HasMarkupTag(const std::string& text) {
  // What the rich-text reader would take as markup, and a plain text shows as written.
  return RunsToString(ParseRichText(text, Color{1, 1, 1, 1})) != text &&
         text.find('<') != std::string::npos;
}

void CheckInterface(const LoadedContent& c, ContentErrors& errors) {
  std::vector<Text*> texts;
  std::vector<Button*> buttons;
  for (GameObject* root : c.roots) {
    if (!root) continue;
    root->GetComponentsInChildren<Text>(texts, true);
    root->GetComponentsInChildren<Button>(buttons, true);
  }
  for (const Text* t : texts) {
    const std::string where = PathIn(&t->gameObject());
    if (!t->richText && HasMarkupTag(t->text))
      errors.Add(c.file, where, "Text: colour markup in a plain text shows as written (turn richText on)");
    // A text authored in a rectangle of fixed size must fit it at its own size.
    const auto* rt = t->gameObject().GetComponent<RectTransform>();
    // Where the two anchors differ, the size depends on the parent, so sizeDelta alone is not the
    // box and the text is skipped.
    if (!rt || t->text.empty() || rt->anchorMin != rt->anchorMax) continue;
    const Vec2 box = rt->sizeDelta;
    const Vec2 need = EstimateTextFit(*t, box.x);
    // Two units of slack are allowed each way: in a box 100 wide, a need of 102 passes and 103 is
    // reported. The message cuts fractions off, so 102.6 prints as 102.
    if (need.x > box.x + 2 || need.y > box.y + 2)
      errors.Add(c.file, where,
                 "Text: \"" + t->visibleText() + "\" needs " + std::to_string(static_cast<int>(need.x)) + " x " +
                     std::to_string(static_cast<int>(need.y)) + " in a rectangle of " +
                     std::to_string(static_cast<int>(box.x)) + " x " + std::to_string(static_cast<int>(box.y)));
  }
  // A button a player can see carries a label or an icon: a text or a picture of its own
  // (its face with a sprite, or a part below it, which pages may fill in later). A tap
  // area stretched over its whole parent is no button a player looks for.
  for (const Button* b : buttons) {
    const auto* rt = b->gameObject().GetComponent<RectTransform>();
    if (rt && rt->anchorMin == Vec2(0, 0) && rt->anchorMax == Vec2(1, 1)) continue;
    std::vector<Graphic*> parts;
    b->gameObject().GetComponentsInChildren<Graphic>(parts, true);
    bool seen = false, labelled = false;
    for (const Graphic* g : parts) {
      // A button whose graphics all have an alpha of 0.02 or less counts as unseen and is not
      // reported.
      if (g->color.a > 0.02f) seen = true;
      const bool own = &g->gameObject() == &b->gameObject();
      // Any graphic below the button counts as a label, even an empty or transparent one; on the
      // button itself only a text or an image with a sprite does.
      if (!own || dynamic_cast<const Text*>(g)) labelled = true;
      if (auto* im = dynamic_cast<const Image*>(g); im && im->sprite) labelled = true;
    }
    if (seen && !labelled) errors.Add(c.file, PathIn(&b->gameObject()), "Button: neither a label nor an icon");
  }
}

// Initialising this constant is what registers the rule; its value carries nothing.
const bool kInterfaceRules = [] {
  AddContentRule("interface", [](const ContentContext& ctx, ContentErrors& errors) {
    for (const auto& c : ctx.scenes) CheckInterface(c, errors);
    for (const auto& c : ctx.prefabs) CheckInterface(c, errors);
  });
  return true;
}();

}  // namespace
}  // namespace bw
