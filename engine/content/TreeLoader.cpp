/*
 * Turns a prefab or scene file in JSON into live objects, in three steps that must run in order.
 * Open reads and checks the file and makes no objects, Build makes them a slice at a time from a
 * stack of waiting JSON nodes, and Resolve points reference fields at their targets, which may
 * stand later in the file than the field. Field values pass from a component's field list through
 * ReadValue to the Read overload for that kind of field. A bad value is reported with its JSON
 * pointer and skipped, so one load can show many problems.
 */
#include "engine/content/TreeLoader.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/base/Percent.h"
#include "engine/content/AssetRegistry.h"
#include "engine/content/ContentLibrary.h"
#include "engine/content/EnumNames.h"
#include "engine/scene/Layers.h"
#include "engine/scene/World.h"

namespace bw {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// 8 MiB, or 8388608 bytes. ReadCapped allows a file of exactly this size and refuses one byte
// more.
constexpr std::uintmax_t kMaxFileBytes = 8u << 20;
// Leaves room for the deepest legal object tree. In a scene, an object at depth d opens JSON level
// 3 + 2d (the scene, its list, then an object and a children list per step), so the deepest one,
// at depth 47, is level 97, and 31 levels remain for its components and fields.
constexpr int kMaxJsonDepth = 128;
constexpr int kMaxObjectDepth = 48;
constexpr int kMaxObjectsPerFile = 100000;
constexpr std::size_t kMaxListItems = 10000;
constexpr std::size_t kMaxStringBytes = 64 * 1024;
constexpr std::size_t kMaxNameBytes = 256;

// One token of a JSON pointer.
std::string Escape(std::string_view key) {
  // Goes character by character, so a '~' written as part of an escape is not escaped again:
  // "a/b~c" becomes "a~1b~0c".
  std::string s;
  for (char c : key) {
    if (c == '~')
      s += "~0";
    else if (c == '/')
      s += "~1";
    else
      s += c;
  }
  return s;
}

const char* Describe(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::object: return "an object";
    case json::value_t::array: return "a list";
    case json::value_t::string: return "a string";
    case json::value_t::boolean: return "true/false";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float: return "a number";
    default: return "something else";
  }
}

std::string Quote(std::string_view s) {
  // Names in messages are cut short; the file is there to read the rest.
  constexpr std::size_t kShown = 80;
  if (s.size() > kShown) return "'" + std::string(s.substr(0, kShown)) + "...'";
  return "'" + std::string(s) + "'";
}

std::string TypeNameOf(const Object* o) {
  if (auto* c = dynamic_cast<const Component*>(o)) return c->type().name;
  return "GameObject";
}

bool ReadNumber(const json& v, float& out) {
  if (!v.is_number()) return false;
  const double d = v.get<double>();
  // Checked while still a double, since converting a value outside float's range is undefined.
  // 1e39 is refused here. On failure `out` is left as it was.
  if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) return false;
  out = static_cast<float>(d);
  return true;
}

// The size is checked before anything is written, but a bad item further on leaves `out` partly
// filled. Callers therefore read into a local array and copy it to the field only on success.
bool ReadNumbers(const json& v, std::size_t n, float* out) {
  if (!v.is_array() || v.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (!ReadNumber(v[i], out[i])) return false;
  return true;
}

bool ReadInt(const json& v, int& out) {
  // Unsigned comes first because the library stores non-negative integers that way and
  // is_number_integer is true for them too. Read as signed, 18446744073709551615 would turn into
  // -1 and pass.
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(INT_MAX)) return false;
    out = static_cast<int>(u);
    return true;
  }
  if (v.is_number_integer()) {
    const auto i = v.get<std::int64_t>();
    if (i < INT_MIN || i > INT_MAX) return false;
    out = static_cast<int>(i);
    return true;
  }
  if (v.is_number_float()) {
    const double d = v.get<double>();
    // Whole numbers written as floats are accepted, so 3.0 gives 3 and 1e2 gives 100, while 2.5 is
    // refused. The range is checked before the cast, which would be undefined outside it.
    if (!std::isfinite(d) || d != std::floor(d) || d < INT_MIN || d > INT_MAX) return false;
    out = static_cast<int>(d);
    return true;
  }
  return false;
}

bool ReadHexColor(std::string_view s, Color& out) {
  if (s.size() != 7 && s.size() != 9) return false;
  if (s[0] != '#') return false;
  float c[4] = {1, 1, 1, 1};
  // Seven characters give three rounds and nine give four, so alpha stays 1 when it is not
  // written. "#FF8000" becomes 1, 128/255 (about 0.502), 0, 1.
  for (std::size_t i = 0; i * 2 + 1 < s.size(); ++i) {
    const int hi = HexDigit(s[1 + i * 2]), lo = HexDigit(s[2 + i * 2]);
    if (hi < 0 || lo < 0) return false;
    c[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  // Written only once every digit has been accepted, because the caller passes the field itself
  // and a bad colour must leave it unchanged.
  out = {c[0], c[1], c[2], c[3]};
  return true;
}

// The library's message without its "[json.exception...] " prefix.
std::string Plain(const nlohmann::json::exception& e) {
  std::string what = e.what();
  if (auto at = what.find("] "); at != std::string::npos) what.erase(0, at + 2);
  return what;
}

// The JSON pointer to the value the parser was reading when it gave up. Parsing again
// with every key tracked costs more than a plain parse, so it is done only then.
std::string PathWhereParsingStops(const std::string& text) {
  // One open container on the way to the current value. The levels still open when the parser
  // throws spell out the path.
  struct Level {
    bool list;
    std::size_t next;  // in a list: the index of the value being read
    std::string key;   // in an object: the key of the value being read
  };
  std::vector<Level> levels;
  // Only lists count their finished values; in an object the next key event replaces the key.
  auto valueDone = [&levels] {
    if (!levels.empty() && levels.back().list) ++levels.back().next;
  };
  try {
    // Values are kept, as a value dropped from a dropped container is never reported;
    // deeper than the limit the places are not followed (that file is refused anyway).
    const json ignored = json::parse(text, [&](int depth, json::parse_event_t event, json& parsed) {
      switch (event) {
        case json::parse_event_t::object_start: levels.push_back({false, 0, {}}); break;
        case json::parse_event_t::array_start: levels.push_back({true, 0, {}}); break;
        case json::parse_event_t::key:
          if (!levels.empty() && parsed.is_string()) levels.back().key = parsed.get<std::string>();
          break;
        case json::parse_event_t::object_end:
        case json::parse_event_t::array_end:
          // The finished container is popped first, so that valueDone counts it as one value of
          // the list around it.
          if (!levels.empty()) levels.pop_back();
          valueDone();
          break;
        case json::parse_event_t::value: valueDone(); break;
      }
      return depth <= kMaxJsonDepth;
    });
    (void)ignored;
  } catch (const json::exception&) {
  }
  std::string path;
  for (auto& l : levels) {
    path += '/';
    path += l.list ? std::to_string(l.next) : Escape(l.key);
  }
  return path;
}

// Reads the whole file, refusing anything over the cap (the size on disk can be stale,
// so the read itself is capped too). One open, one fstat, the reads: a small file costs
// a few system calls and a buffer of its own size.
bool ReadCapped(const fs::path& file, std::string& text, std::string& why, bool& absent) {
  // Non-blocking, so a FIFO put in place of a file cannot hang the open.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // ENOTDIR means that a part of the path that should be a folder is something else, so the file
  // cannot exist there either. Other failures, such as missing permission, are not "absent" and
  // are reported even when missing files are not.
  absent = fd < 0 && (errno == ENOENT || errno == ENOTDIR);
  if (fd < 0) {
    why = absent ? "no such file" : std::string("cannot open the file (") + std::strerror(errno) + ")";
    return false;
  }
  // Closes the descriptor on every return below.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    why = std::string("cannot read the file (") + std::strerror(errno) + ")";
    return false;
  }
  // A folder can also be opened for reading, and the non-blocking open lets a FIFO through, so the
  // kind is checked on the open descriptor.
  if (!S_ISREG(st.st_mode)) {
    why = "not a regular file";
    return false;
  }
  const auto size = static_cast<std::uintmax_t>(st.st_size);
  if (size > kMaxFileBytes) {
    why = "file is too large (" + std::to_string(size) + " bytes, at most " + std::to_string(kMaxFileBytes) + ")";
    return false;
  }
  // Its own size and one byte more, to see whether it grew since; a file that grew is
  // read on in pieces, still up to the cap.
  std::size_t have = 0;
  // A 100-byte file gets a 101-byte buffer: the first read usually brings 100 bytes and the next
  // one, with a byte still free, returns 0 and ends the loop without another resize.
  text.resize(static_cast<std::size_t>(size) + 1);
  while (true) {
    // There is always room for at least one byte here, as a full buffer is enlarged below or
    // refused. Hence a result of 0 can only mean the end of the file.
    const ssize_t n = ::read(fd, text.data() + have, text.size() - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      why = std::string("read error (") + std::strerror(errno) + ")";
      return false;
    }
    if (n == 0) break;  // the end
    have += static_cast<std::size_t>(n);
    // The buffer may grow to one byte over the cap, and it is that extra byte that shows the file
    // is too large.
    if (have > kMaxFileBytes) {
      why = "file is too large (at most " + std::to_string(kMaxFileBytes) + " bytes)";
      return false;
    }
    if (have == text.size())
      text.resize(std::min<std::size_t>(text.size() + (64u << 10), static_cast<std::size_t>(kMaxFileBytes) + 1));
  }
  text.resize(have);
  return true;
}

// How deep arrays and objects nest in the text (strings skipped), without parsing it.
int NestingDepth(std::string_view text) {
  // Text that is not valid JSON may give an odd number, even leave depth negative; that does no
  // harm, as the parser still judges whatever passes the limit. {"a": "[["} counts as 1.
  int depth = 0, deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Skips the character after a backslash, so an escaped quote does not end the string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

bool AllowedKey(std::string_view key, std::initializer_list<std::string_view> allowed) {
  return std::find(allowed.begin(), allowed.end(), key) != allowed.end();
}

// A direct child by name; two of that name make the path ambiguous.
GameObject* ChildNamed(const std::vector<GameObject*>& among, std::string_view name, std::string& why) {
  GameObject* found = nullptr;
  for (GameObject* g : among) {
    // Objects already being destroyed neither match nor make a name ambiguous.
    if (g->name() != name || g->isDestroying()) continue;
    if (found) {
      why = "two objects are named " + Quote(name);
      return nullptr;
    }
    found = g;
  }
  if (!found) why = "no object named " + Quote(name);
  return found;
}

std::vector<GameObject*> ChildrenOf(const GameObject& g) {
  std::vector<GameObject*> out;
  for (auto& c : g.children()) out.push_back(c.get());
  return out;
}

// Follows names joined by '/' down from a set of objects.
GameObject* WalkPath(std::vector<GameObject*> level, std::string_view path, std::string& why) {
  GameObject* at = nullptr;
  while (true) {
    // For "Cab/Door" the first round finds Cab among the given objects, and the second finds Door
    // among Cab's children. A slash at the start or end, or two in a row, yields an empty part and
    // an error.
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    if (part.empty()) {
      why = "empty name in the path";
      return nullptr;
    }
    at = ChildNamed(level, part, why);
    if (!at) return nullptr;
    if (slash == std::string_view::npos) return at;
    path.remove_prefix(slash + 1);
    level = ChildrenOf(*at);
  }
}

Component* FirstComponentOf(const GameObject& g, const ComponentType& type) {
  for (auto& c : g.components())
    if (!c->isDestroying() && c->type().IsA(type)) return c.get();
  return nullptr;
}

Component* FirstAccepted(const GameObject& g, bool (*accepts)(const Object*)) {
  for (auto& c : g.components())
    if (!c->isDestroying() && accepts(c.get())) return c.get();
  return nullptr;
}

// "@path" or "@path:Type", split into its parts.
struct ObjectPath {
  std::string path;  // without the '@'
  std::string type;  // empty: the object itself
};
ObjectPath SplitObjectPath(std::string_view text) {
  // The caller must have checked for the leading '@'; it is removed without looking.
  text.remove_prefix(1);
  ObjectPath p;
  const std::size_t lastSlash = text.rfind('/');
  // Only a colon after the last slash starts the type. "@Cab/Door:Light" gives the path "Cab/Door"
  // and the type "Light"; "@:Light" gives an empty path, which in a prefab means its root.
  const std::size_t colon = text.find(':', lastSlash == std::string_view::npos ? 0 : lastSlash);
  if (colon == std::string_view::npos) {
    p.path = std::string(text);
  } else {
    p.path = std::string(text.substr(0, colon));
    p.type = std::string(text.substr(colon + 1));
  }
  return p;
}

}  // namespace

// The loader's whole state between calls. Work, PendingRef and ups keep bare pointers to values
// inside doc, so once Open has parsed it, doc must not be changed or replaced.
struct TreeLoader::Impl {
  struct Work {
    const json* node;
    // A handle, since a background load spans several frames and the parent may be destroyed in
    // between.
    Handle<GameObject> parent;
    int depth;
  };
  // A reference field waiting for the tree to be complete.
  struct PendingRef {
    Handle<Component> owner;  // the field lives in this component
    // Points at the handle inside the component's own data, perhaps in an item of a list field. It
    // is good only while the owner lives and that list is not resized.
    HandleBase* handle;
    bool wantsGameObject;
    bool (*accepts)(const Object*);
    std::string typeName;
    std::string text;         // "@path[:Type]" or the prefab name
    bool prefab;
    const json* node;         // the value, for an error
  };
  // Where a field value is being read, for enum names and reference owners.
  struct FieldContext {
    Component* owner;
    // Borrowed from the field list being read, so a context must not be kept after that read.
    std::string_view field;
  };

  // `file` is made from the member `path`, as f has been moved from by then. Members are
  // initialised in the order they are declared, so path has to stay declared before file.
  Impl(ContentLibrary& lib, Kind k, fs::path f, GameObject* u, ContentErrors& e, std::string rn)
      : library(lib), world(lib.world()), kind(k), path(std::move(f)), file(path.generic_string()), under(u),
        errors(e), rootName(std::move(rn)) {}

  ContentLibrary& library;
  World& world;
  Kind kind;
  fs::path path;
  std::string file;
  Handle<GameObject> under;
  // Belongs to the caller and must outlive the loader.
  ContentErrors& errors;
  std::string rootName;

  json doc;
  bool reportMissing = true;
  bool missing = false;
  bool opened = false;
  bool failed = false;
  bool built = false;
  bool resolved = false;
  // Objects counted in the file by Open, the denominator for progress.
  int total = 0;
  int count = 0;
  // Nodes still to build, the next one at the back.
  std::vector<Work> stack;
  // The objects made at depth 0, where ResolvePath starts its walks.
  std::vector<Handle<GameObject>> roots;
  std::vector<PendingRef> pending;

  void ErrorAt(const std::string& where, std::string message) { errors.Add(file, where, std::move(message)); }
  // At a value of the document; its JSON pointer is worked out only now. Only a json
  // will do: a text would quietly become one and be found nowhere in the document.
  template <class J>
    requires std::same_as<J, json>
  void Error(const J& node, std::string message) {
    errors.Add(file, PathOf(node), std::move(message));
  }

  // Each value's container and its key or index there; made at the first error.
  struct Up {
    const json* container;
    const std::string* key;  // null in a list
    std::size_t index;
  };
  std::unordered_map<const json*, Up> ups;

  std::string PathOf(const json& node) {
    if (ups.empty()) {
      // An explicit list of containers to visit replaces recursion. The whole document is indexed
      // at the first error, so a file with many errors pays for it once.
      std::vector<const json*> todo{&doc};
      while (!todo.empty()) {
        const json* c = todo.back();
        todo.pop_back();
        if (c->is_object()) {
          for (auto it = c->begin(); it != c->end(); ++it) {
            ups[&*it] = Up{c, &it.key(), 0};
            todo.push_back(&*it);
          }
        } else if (c->is_array()) {
          for (std::size_t i = 0; i < c->size(); ++i) {
            ups[&(*c)[i]] = Up{c, nullptr, i};
            todo.push_back(&(*c)[i]);
          }
        }
      }
    }
    std::vector<const Up*> chain;
    // Climbs from the value to its containers. The document itself has no entry, so the climb
    // stops there and its own path is empty. The chain comes out innermost first, which is why it
    // is read backwards below.
    for (auto it = ups.find(&node); it != ups.end(); it = ups.find(it->second.container)) chain.push_back(&it->second);
    std::string path;
    for (auto i = chain.rbegin(); i != chain.rend(); ++i) {
      path += '/';
      path += (*i)->key ? Escape(*(*i)->key) : std::to_string((*i)->index);
    }
    return path;
  }
  // For the library, which reports at the place that asked for a prefab.
  PathOfError PlaceOf(const json& node) {
    // The returned function refers to this loader and to the node, so it may be called only while
    // the loader exists.
    return [this, &node] { return PathOf(node); };
  }

  // ---- opening -----------------------------------------------------------------

  bool Open() {
    // A second call does not read the file again; it repeats the first result.
    if (opened) return !failed;
    opened = true;
    // Counts as failed until the very end, so the early returns below need not set it.
    failed = true;
    if (!under) {
      ErrorAt("", "nowhere to build the objects");
      return false;
    }
    std::string text, why;
    if (!ReadCapped(path, text, why, missing)) {
      // A missing file can be kept quiet through SetReportMissingFile; the result is still false
      // and `missing` is set for the caller to see.
      if (!missing || reportMissing) ErrorAt("", why);
      return false;
    }
    // Counted before parsing, so the parse needs no callback (a plain parse is faster).
    const int deepest = NestingDepth(text);
    try {
      // Text nested too deep is never parsed; doc stays null and the error follows below, outside
      // the try.
      if (deepest <= kMaxJsonDepth) doc = json::parse(text);
    } catch (const json::parse_error& e) {
      ErrorAt("", "not valid JSON: " + Plain(e));
      return false;
    } catch (const json::exception& e) {
      // A number beyond double's range, and the like: reported where it stands.
      ErrorAt(PathWhereParsingStops(text), "not a usable value: " + Plain(e));
      return false;
    }
    if (deepest > kMaxJsonDepth) {
      ErrorAt("", "nested more than " + std::to_string(kMaxJsonDepth) + " levels deep");
      return false;
    }
    if (kind == Kind::Scene) {
      if (!doc.is_object()) {
        ErrorAt("", "a scene must be an object with \"objects\"");
        return false;
      }
      // Unknown keys are reported but do not stop the scene from loading.
      for (auto& [key, value] : doc.items())
        if (key != "objects") Error(value, "unknown key " + Quote(key) + " (a scene has only \"objects\")");
      auto it = doc.find("objects");
      if (it == doc.end() || !it->is_array()) {
        ErrorAt("/objects", it == doc.end() ? "missing: a scene needs a list of objects" : "expected a list of objects");
        return false;
      }
      const json& list = *it;
      for (std::size_t i = 0; i < list.size(); ++i) total += Count(list[i], 0);
      // Pushed last to first, because Build takes from the back: for A, B, C the stack holds C, B,
      // A, and A is built first.
      for (std::size_t i = list.size(); i-- > 0;) stack.push_back({&list[i], under, 0});
    } else {
      if (!doc.is_object()) {
        ErrorAt("", "a prefab must be an object (its root)");
        return false;
      }
      total = Count(doc, 0);
      stack.push_back({&doc, under, 0});
    }
    // Checked before anything is built, so a file over the limit leaves no objects behind. The cap
    // on file size keeps the sum well within an int.
    if (total > kMaxObjectsPerFile) {
      ErrorAt("", "more than " + std::to_string(kMaxObjectsPerFile) + " objects");
      stack.clear();
      return false;
    }
    failed = false;
    // A scene with an empty list has nothing to build, so Resolve may follow at once.
    built = stack.empty();
    return true;
  }

  // Counts each entry, even one that is not an object, because Build spends one step on it too. A
  // root with two children, one of which has a child, gives 4. The depth limit also bounds the
  // recursion.
  static int Count(const json& node, int depth) {
    int n = 1;
    if (!node.is_object() || depth >= kMaxObjectDepth) return n;
    auto it = node.find("children");
    if (it != node.end() && it->is_array())
      for (const json& child : *it) n += Count(child, depth + 1);
    return n;
  }

  // ---- building ----------------------------------------------------------------

  bool Build(int maxObjects) {
    if (!opened || failed || built) return built;
    // At least one object is built per call, even for a count of 0 or less, so repeated calls
    // always come to an end.
    for (int i = 0; i < std::max(1, maxObjects) && !stack.empty(); ++i) {
      // Taken off the stack before BuildOne, which pushes the children: that may reallocate the
      // vector and would leave a reference to its last item dangling.
      Work w = std::move(stack.back());
      stack.pop_back();
      BuildOne(w);
      ++count;
    }
    built = stack.empty();
    if (built) count = total;  // objects skipped for errors count as done
    return built;
  }

  // An empty result means the name was bad and has already been reported; the caller falls back to
  // another name without a second message.
  std::string ReadName(const json& v) {
    if (!v.is_string()) {
      Error(v, std::string("expected a name, got ") + Describe(v));
      return {};
    }
    const std::string name = v.get<std::string>();
    if (name.empty() || name.size() > kMaxNameBytes) {
      Error(v, "a name must have 1 to " + std::to_string(kMaxNameBytes) + " characters");
      return {};
    }
    if (name.find_first_of("/:") != std::string::npos) {
      Error(v, "a name cannot contain '/' or ':' (they separate names in references): " + Quote(name));
      return {};
    }
    return name;
  }

  // Makes one object and queues its children for later steps. Apart from a lost parent or a node
  // that is no object, errors here skip only the part concerned, and the object is still made so
  // that its children have somewhere to go.
  void BuildOne(const Work& w) {
    GameObject* parent = w.parent.get();
    if (!parent) {
      Error(*w.node, "its parent was destroyed while the file was loading");
      return;
    }
    const json& n = *w.node;
    if (!n.is_object()) {
      Error(n, std::string("expected an object, got ") + Describe(n));
      return;
    }
    const auto prefabKey = n.find("prefab");
    const bool instance = prefabKey != n.end();
    for (auto& [key, value] : n.items()) {
      if (AllowedKey(key, {"name", "tag", "layer", "active", "transform", "components", "children", "prefab"}))
        continue;
      if (key == "overrides" && instance) continue;
      Error(value, key == "overrides" ? "overrides belong to prefab instances (\"prefab\": name)"
                                                 : "unknown key " + Quote(key));
    }

    std::string name;
    if (auto it = n.find("name"); it != n.end()) name = ReadName(*it);

    GameObject* g = nullptr;
    if (instance) {
      std::string prefab;
      if (!prefabKey->is_string())
        Error(*prefabKey, std::string("expected a prefab name, got ") + Describe(*prefabKey));
      else
        prefab = prefabKey->get<std::string>();
      // The template is loaded here in full if this is its first use, so a single step of Build
      // may take much longer than the others. Its problems go to the same error list.
      GameObject* original =
          prefab.empty() ? nullptr
                         : library.PrefabFor(prefab, ContentLibrary::Use::Instance, errors, file, PlaceOf(*prefabKey));
      if (original) {
        g = world.Instantiate(*original, parent, false);
        g->SetName(name.empty() ? original->name() : name);
      } else {
        // A stand-in keeps the rest of the file in shape, so later errors still make sense.
        std::string fallback = name.empty() ? prefab.substr(prefab.rfind('/') + 1) : name;
        // rfind gives npos when there is no slash, and npos + 1 wraps to 0, so the whole name is
        // kept: "cars/Bus" gives "Bus", and "Bus" stays "Bus". A colon is refused because it would
        // read as the start of a type in a reference.
        if (fallback.empty() || fallback.find(':') != std::string::npos) fallback = "Missing prefab";
        g = world.CreateObject(fallback, parent);
      }
    } else {
      if (name.empty()) {
        // Only the root of a prefab may go without a name, and only if the loader was given one
        // for it.
        if (w.depth == 0 && kind == Kind::Prefab && !rootName.empty()) {
          name = rootName;
        } else {
          // Reported only when the key is absent; ReadName has already complained about a bad one.
          if (n.find("name") == n.end()) Error(n, "missing \"name\"");
          name = "GameObject";
        }
      }
      g = world.CreateObject(name, parent);
    }
    if (w.depth == 0) roots.emplace_back(g);

    if (auto it = n.find("tag"); it != n.end()) {
      if (!it->is_string() || it->get_ref<const std::string&>().empty() ||
          it->get_ref<const std::string&>().size() > kMaxNameBytes)
        Error(*it, "expected a tag name");
      else
        g->SetTag(it->get<std::string>());
    }
    if (auto it = n.find("layer"); it != n.end()) ReadLayer(*g, *it);
    if (auto it = n.find("active"); it != n.end()) {
      if (!it->is_boolean())
        Error(*it, std::string("expected true or false, got ") + Describe(*it));
      else
        g->SetActive(it->get<bool>());
    }
    if (auto it = n.find("transform"); it != n.end()) ReadTransform(*g, *it);
    // Overrides come before this node's own components and children, so their paths and types find
    // only what the prefab brought along.
    if (instance)
      if (auto it = n.find("overrides"); it != n.end()) ReadOverrides(*g, *it);
    if (auto it = n.find("components"); it != n.end()) ReadComponents(*g, *it);

    if (auto it = n.find("children"); it != n.end()) {
      if (!it->is_array()) {
        Error(*it, std::string("expected a list of objects, got ") + Describe(*it));
      } else if (!it->empty() && w.depth + 1 >= kMaxObjectDepth) {
        // The object itself stays; only its children are left out.
        Error(*it, "objects nested more than " + std::to_string(kMaxObjectDepth) + " levels deep");
      } else {
        // Backwards again, so the first child is next off the stack. Its whole subtree is built
        // before its sibling, which gives the order of the file.
        for (std::size_t i = it->size(); i-- > 0;)
          stack.push_back({&(*it)[i], Handle<GameObject>(g), w.depth + 1});
      }
    }
  }

  void ReadLayer(GameObject& g, const json& v) {
    // -1 stands for "no usable layer". Every error path ends with it, and the object then keeps
    // the layer it has.
    int layer = -1;
    if (v.is_string()) {
      layer = Layers::NameToLayer(v.get_ref<const std::string&>());
      if (layer < 0) Error(v, "no layer named " + Quote(v.get_ref<const std::string&>()));
    } else if (ReadInt(v, layer)) {
      if (layer < 0 || layer >= Layers::kCount) {
        Error(v, "a layer number is 0 to " + std::to_string(Layers::kCount - 1));
        layer = -1;
      }
    } else {
      Error(v, std::string("expected a layer name, got ") + Describe(v));
    }
    if (layer >= 0) g.SetLayer(layer);
  }

  void ReadTransform(GameObject& g, const json& v) {
    if (!v.is_object()) {
      Error(v, std::string("expected an object with position, euler, scale; got ") + Describe(v));
      return;
    }
    Transform& t = g.transform();
    for (auto& [key, value] : v.items()) {
      // Each of the three is read on its own, so a bad one leaves just that part unchanged. For a
      // prefab instance, keys not given keep the template's values.
      float xyz[3];

      if (!AllowedKey(key, {"position", "euler", "scale"})) {
        Error(value, "unknown key " + Quote(key) + " (a transform has position, euler, scale)");
      } else if (!ReadNumbers(value, 3, xyz)) {
        Error(value, "expected 3 numbers");
      } else if (key == "position") {
        t.SetLocalPosition(Vec3(xyz[0], xyz[1], xyz[2]));
      } else if (key == "euler") {
        t.SetLocalEulerAngles(Vec3(xyz[0], xyz[1], xyz[2]));
      } else {
        t.SetLocalScale(Vec3(xyz[0], xyz[1], xyz[2]));
      }
    }
  }

  // Reports its own errors, so callers simply skip the entry on null.
  const ComponentType* FindType(const json& v) {
    if (!v.is_string()) {
      Error(v, std::string("expected a component type name, got ") + Describe(v));
      return nullptr;
    }
    const auto& name = v.get_ref<const std::string&>();
    const ComponentType* type = ComponentRegistry::Get().Find(name);
    if (!type) Error(v, "unknown component type " + Quote(name));
    return type;
  }

  void ReadComponents(GameObject& g, const json& list) {
    if (!list.is_array()) {
      Error(list, std::string("expected a list of components, got ") + Describe(list));
      return;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
      const json& item = list[i];

      if (!item.is_object()) {
        Error(item, std::string("expected a component object, got ") + Describe(item));
        continue;
      }
      for (auto& [key, value] : item.items())
        if (!AllowedKey(key, {"type", "enabled", "fields"})) Error(value, "unknown key " + Quote(key));
      auto typeKey = item.find("type");
      if (typeKey == item.end()) {
        Error(item, "missing \"type\"");
        continue;
      }
      const ComponentType* type = FindType(*typeKey);
      if (!type) continue;
      // A type without a create function is abstract and cannot be added.
      Component* c = type->create ? g.AddComponent(*type) : nullptr;
      if (!c) {
        Error(*typeKey, "component type " + Quote(type->name) + " cannot be added (it is abstract)");
        continue;
      }
      if (auto it = item.find("enabled"); it != item.end()) {
        if (!it->is_boolean())
          Error(*it, std::string("expected true or false, got ") + Describe(*it));
        else
          c->SetEnabled(it->get<bool>());
      }
      if (auto it = item.find("fields"); it != item.end()) ReadComponentFields(*c, *it);
    }
  }

  void ReadOverrides(GameObject& instance, const json& list) {
    if (!list.is_array()) {
      Error(list, std::string("expected a list of overrides, got ") + Describe(list));
      return;
    }
    // Each list field is sized once; a second override of the same component could
    // resize a list that has references waiting in it.
    std::set<const Component*> overridden;
    // An entry whose path or component cannot be found is dropped whole, its "active" included.
    // Good entries before and after it still count.
    for (std::size_t i = 0; i < list.size(); ++i) {
      const json& item = list[i];

      if (!item.is_object()) {
        Error(item, std::string("expected an override object, got ") + Describe(item));
        continue;
      }
      for (auto& [key, value] : item.items())
        if (!AllowedKey(key, {"path", "component", "fields", "active"}))
          Error(value, "unknown key " + Quote(key) + " (an override has path, component, fields, active)");
      GameObject* target = &instance;
      if (auto it = item.find("path"); it != item.end()) {
        if (!it->is_string()) {
          Error(*it, std::string("expected a path of names, got ") + Describe(*it));
          continue;
        }
        const auto& p = it->get_ref<const std::string&>();
        if (!p.empty()) {
          std::string why;
          // The walk starts at the instance's children, so the path leaves out the root's name,
          // and renaming the instance does not break it. An empty path means the instance itself.
          target = WalkPath(ChildrenOf(instance), p, why);
          if (!target) {
            Error(*it, "no object " + Quote(p) + " in the prefab instance: " + why);
            continue;
          }
        }
      }
      auto comp = item.find("component");
      auto fields = item.find("fields");
      if (comp != item.end()) {
        const ComponentType* type = FindType(*comp);
        if (!type) continue;
        Component* c = FirstComponentOf(*target, *type);
        if (!c) {
          Error(*comp, Quote(target->name()) + " has no " + type->name);
          continue;
        }
        // Compares the component found, not the text, so two entries that reach it through
        // different type names, say its own and its base's, are caught as well.
        if (!overridden.insert(c).second) {
          Error(item, "the same component is overridden twice");
          continue;
        }
        if (fields != item.end()) ReadComponentFields(*c, *fields);
      } else if (fields != item.end()) {
        Error(*fields, "fields need a \"component\"");
      }
      // Needs no "component": an override may do nothing but switch an object on or off.
      if (auto it = item.find("active"); it != item.end()) {
        if (!it->is_boolean())
          Error(*it, std::string("expected true or false, got ") + Describe(*it));
        else
          target->SetActive(it->get<bool>());
      }
    }
  }

  // ---- fields ------------------------------------------------------------------

  void ReadComponentFields(Component& c, const json& v) {
    // The component lists its fields as pointers into itself, so the Read overloads write straight
    // into it.
    CollectFields fields;
    c.Fields(fields);
    ReadFieldObject(fields.fields, v, &c, c.type().name);
  }

  // Serves both components and records. `ownerName` is used in messages only, while `owner` stays
  // the component even inside nested records. Fields the file does not mention keep their values.
  void ReadFieldObject(const std::vector<NamedField>& fields, const json& v,
                       Component* owner, const std::string& ownerName) {
    if (!v.is_object()) {
      Error(v, std::string("expected an object of fields, got ") + Describe(v));
      return;
    }
    for (auto it = v.begin(); it != v.end(); ++it) {
      // Plain names rather than a structured binding, which clang 14 cannot capture in a lambda.
      const std::string& key = it.key();
      const json& value = *it;
      auto f = std::find_if(fields.begin(), fields.end(), [&key](const NamedField& nf) { return nf.name == key; });
      if (f == fields.end()) {
        Error(value, ownerName + " has no field " + Quote(key));
        continue;
      }
      ReadValue(f->ref, value, FieldContext{owner, f->name});
    }
  }

  void ReadValue(const FieldRef& ref, const json& v, const FieldContext& ctx) {
    // The stored alternative picks the Read overload. A new kind of field needs its own overload,
    // or this does not compile.
    std::visit([&](const auto& r) { Read(r, v, ctx); }, static_cast<const FieldRef::variant&>(ref));
  }

  void Read(int* p, const json& v, const FieldContext&) {
    // ReadInt writes only on success, so a wrong value leaves the field as it was; the overloads
    // for other plain values keep to the same rule.
    if (!ReadInt(v, *p)) Error(v, std::string("expected a whole number, got ") + Describe(v));
  }
  void Read(float* p, const json& v, const FieldContext&) {
    if (!ReadNumber(v, *p))
      Error(v, v.is_number() ? "number out of range" : std::string("expected a number, got ") + Describe(v));
  }
  void Read(bool* p, const json& v, const FieldContext&) {
    if (!v.is_boolean())
      Error(v, std::string("expected true or false, got ") + Describe(v));
    else
      *p = v.get<bool>();
  }
  void Read(std::string* p, const json& v, const FieldContext&) {
    if (!v.is_string())
      Error(v, std::string("expected a string, got ") + Describe(v));
    else if (v.get_ref<const std::string&>().size() > kMaxStringBytes)
      Error(v, "string longer than " + std::to_string(kMaxStringBytes) + " bytes");
    else
      *p = v.get<std::string>();
  }
  void Read(Vec2* p, const json& v, const FieldContext&) {
    float f[2];
    if (!ReadNumbers(v, 2, f))
      Error(v, "expected 2 numbers");
    else
      *p = Vec2(f[0], f[1]);
  }
  void Read(Vec3* p, const json& v, const FieldContext&) {
    float f[3];
    if (!ReadNumbers(v, 3, f))
      Error(v, "expected 3 numbers");
    else
      *p = Vec3(f[0], f[1], f[2]);
  }
  void Read(Vec4* p, const json& v, const FieldContext&) {
    float f[4];
    if (!ReadNumbers(v, 4, f))
      Error(v, "expected 4 numbers");
    else
      *p = Vec4(f[0], f[1], f[2], f[3]);
  }
  void Read(Color* p, const json& v, const FieldContext&) {
    float f[4] = {1, 1, 1, 1};
    if (v.is_string() && ReadHexColor(v.get_ref<const std::string&>(), *p)) return;
    // A list of three leaves f[3] at 1, so the colour is opaque. With four items the first call
    // fails on the size alone, before it writes anything.
    if (v.is_array() && (ReadNumbers(v, 3, f) || ReadNumbers(v, 4, f))) {
      *p = {f[0], f[1], f[2], f[3]};
      return;
    }
    Error(v, "expected a colour: [r, g, b], [r, g, b, a] or \"#RRGGBB\", \"#RRGGBBAA\"");
  }
  void Read(glm::quat* p, const json& v, const FieldContext&) {
    float f[4];
    if (v.is_object() && v.size() == 1 && v.contains("euler")) {
      if (ReadNumbers(v["euler"], 3, f)) {
        *p = EulerToQuat(Vec3(f[0], f[1], f[2]));
        return;
      }
    } else if (ReadNumbers(v, 4, f)) {
      // The file has w last, but glm's constructor takes it first.
      glm::quat q(f[3], f[0], f[1], f[2]);
      const float len = glm::length(q);
      // Any usable length is scaled to 1: [0, 0, 0, 2] has length 2 and becomes the identity. A
      // length near zero has no direction to keep, and huge numbers can make it infinite; both are
      // refused.
      if (len > 1e-6f && std::isfinite(len)) {
        *p = q / len;
        return;
      }
    }
    Error(v, "expected a rotation: [x, y, z, w] (not all zero) or {\"euler\": [x, y, z]}");
  }
  void Read(const EnumRef& e, const json& v, const FieldContext& ctx) {
    // Looked up by the component's type even for a field inside a record, with the innermost field
    // name.
    const EnumNameTable* table = ctx.owner ? FindEnumNames(ctx.owner->type().name, ctx.field) : nullptr;
    // Call this only when there is a table, as it is used without a check.
    auto choices = [&] {
      std::string s;
      for (auto& [n, _] : *table) s += (s.empty() ? "" : ", ") + n;
      return s;
    };
    int value = 0;
    if (v.is_string() && table) {
      const auto& name = v.get_ref<const std::string&>();
      auto it = std::find_if(table->begin(), table->end(), [&](auto& nv) { return nv.first == name; });
      if (it == table->end()) {
        Error(v, "no value " + Quote(name) + " (one of " + choices() + ")");
        return;
      }
      e.set(e.p, it->second);
    } else if (ReadInt(v, value)) {
      // With a table, numbers must be in it too, so a number cannot bring in a value that has no
      // name. Without one, any int is taken.
      if (table && std::none_of(table->begin(), table->end(), [&](auto& nv) { return nv.second == value; })) {
        Error(v, std::to_string(value) + " is not a value of this field (" + choices() + ")");
        return;
      }
      e.set(e.p, value);
    } else {
      Error(v, std::string(table ? "expected a value name or number, got " : "expected a whole number, got ") +
                       Describe(v));
    }
  }
  void Read(const ObjectRefSlot& s, const json& v, const FieldContext& ctx) {
    if (v.is_null()) {
      // null clears the reference at once, which lets an override remove one that the template
      // had.
      s.handle->Reset();
      return;
    }
    // Only the form of the text is checked now. The target may not be built yet, so the lookup is
    // left to Resolve.
    PendingRef ref{Handle<Component>(ctx.owner), s.handle, s.wantsGameObject, s.accepts, s.typeName, {}, false,
                   &v};
    if (v.is_object() && v.size() == 1 && v.contains("prefab") && v["prefab"].is_string()) {
      ref.text = v["prefab"].get<std::string>();
      ref.prefab = true;
    } else if (v.is_string() && v.get_ref<const std::string&>().rfind("prefab:", 0) == 0) {
      // 7 is the length of "prefab:".
      ref.text = v.get<std::string>().substr(7);
      ref.prefab = true;
    } else if (v.is_string() && v.get_ref<const std::string&>().rfind('@', 0) == 0) {
      ref.text = v.get<std::string>();
      const ObjectPath p = SplitObjectPath(ref.text);
      if (!p.type.empty()) {
        if (s.wantsGameObject) {
          Error(v, "expected a GameObject, " + Quote(ref.text) + " names a component");
          return;
        }
        // The type must be known already, so a misspelt one is reported here and never reaches
        // Resolve.
        if (!ComponentRegistry::Get().Find(p.type)) {
          Error(v, "unknown component type " + Quote(p.type) + " in " + Quote(ref.text));
          return;
        }
      }
    } else {
      Error(v, std::string("expected a reference to a ") + s.typeName +
                       " (\"@path\", \"@path:Type\", \"prefab:name\" or null), got " + Describe(v));
      return;
    }
    // Cleared before waiting, so that a reference that fails to resolve ends up empty and does not
    // keep the template's old target. A malformed value returns earlier and leaves the field
    // alone.
    s.handle->Reset();
    pending.push_back(std::move(ref));
  }
  void Read(const AssetSlot& s, const json& v, const FieldContext&) {
    if (v.is_null()) {
      s.set(s.p, nullptr);
      return;
    }
    const std::string* text = v.is_string() ? &v.get_ref<const std::string&>() : nullptr;
    const std::size_t colon = text ? text->find(':') : std::string::npos;
    // Both sides of the colon must have text: "mesh:" and ":wheel" are refused. A value that is
    // not a string also ends up here, with colon at npos, so `text` is not used while null.
    if (colon == std::string::npos || colon == 0 || colon + 1 == text->size()) {
      Error(v, std::string("expected an asset as \"") + s.kind + ":name\" or null, got " +
                       (text ? Quote(*text) : std::string(Describe(v))));
      return;
    }
    // Split at the first colon; any later ones belong to the name.
    const std::string kind = text->substr(0, colon), name = text->substr(colon + 1);
    std::string why;
    std::shared_ptr<Asset> asset = AssetRegistry::Get().Find(kind, name, &why);
    if (!asset) {
      Error(v, "asset " + Quote(*text) + " not found: " + why);
      return;
    }
    if (!s.set(s.p, asset))
      Error(v, std::string("expected a ") + s.kind + ", " + Quote(*text) + " is a " + asset->AssetKind());
  }
  void Read(const ListRef& l, const json& v, const FieldContext& ctx) {
    if (!v.is_array()) {
      Error(v, std::string("expected a list, got ") + Describe(v));
      return;
    }
    if (v.size() > kMaxListItems) {
      Error(v, "more than " + std::to_string(kMaxListItems) + " items");
      return;
    }
    // The list gets its final size before any item is read, because references in the items leave
    // pointers to their handles in `pending`, and a later resize could move them.
    l.resize(l.p, v.size());
    // Items share the list's context, so a list of enums uses the table registered for the list
    // field.
    for (std::size_t i = 0; i < v.size(); ++i) ReadValue(l.at(l.p, i), v[i], ctx);
  }
  // The record lists its own fields, and ReadFieldObject then gives each a context with its inner
  // name. The component stays the owner, so references inside the record are dropped if it is
  // destroyed.
  void Read(const RecordRef& r, const json& v, const FieldContext& ctx) {
    CollectFields fields;
    r.fields(r.p, fields);
    ReadFieldObject(fields.fields, v, ctx.owner, std::string(ctx.field));
  }

  // ---- references ---------------------------------------------------------------

  void Resolve() {
    // Does nothing before the last object is built, as a path could then miss its target, and
    // nothing the second time.
    if (resolved || !built || failed) return;
    resolved = true;
    // Resolving may load other prefabs, which never add to this list; still, index.
    for (std::size_t i = 0; i < pending.size(); ++i) {
      PendingRef& r = pending[i];
      // With its component destroyed, the handle's address is no longer valid and must not be
      // touched.
      if (!r.owner) continue;
      Object* target = r.prefab ? ResolvePrefab(r) : ResolvePath(r);
      if (!target) continue;
      // Catches a target that exists but does not fit the field, such as "@Cab:Light" in a field
      // that wants another type. The handle stays empty then.
      if (!r.accepts(target)) {
        Error(*r.node, "expected a " + r.typeName + ", " + Quote(r.prefab ? "prefab:" + r.text : r.text) + " is a " +
                           TypeNameOf(target));
        continue;
      }
      r.handle->SetObject(target);
    }
    pending.clear();
  }

  Object* ResolvePrefab(const PendingRef& r) {
    GameObject* t = library.PrefabFor(r.text, ContentLibrary::Use::Reference, errors, file, PlaceOf(*r.node));
    // When there is no template, PrefabFor has been given the error list and the place to report
    // at, so nothing is added here.
    if (!t || r.wantsGameObject) return t;
    // Only the root of the template is searched; a component on one of its children is not found.
    Component* c = FirstAccepted(*t, r.accepts);
    if (!c) Error(*r.node, "prefab " + Quote(r.text) + " has no " + r.typeName + " on its root");
    return c;
  }

  Object* ResolvePath(const PendingRef& r) {
    const ObjectPath p = SplitObjectPath(r.text);
    GameObject* g = nullptr;
    std::string why;
    std::vector<GameObject*> top;
    // Roots destroyed since they were built are left out, so a path cannot lead through them.
    for (auto& h : roots)
      if (h) top.push_back(h.get());
    // In a prefab, paths start below the root and a bare "@" is the root itself. In a scene they
    // start with a top-level name. A door on a bus is thus "@Door" inside the prefab and
    // "@Bus/Door" in a scene.
    if (kind == Kind::Prefab) {
      GameObject* root = top.empty() ? nullptr : top.front();
      if (!root)
        why = "the prefab has no root";
      else
        g = p.path.empty() ? root : WalkPath(ChildrenOf(*root), p.path, why);
    } else if (p.path.empty()) {
      why = "a scene path starts with the name of a top-level object";
    } else {
      g = WalkPath(top, p.path, why);
    }
    if (!g) {
      Error(*r.node, "reference " + Quote(r.text) + " does not resolve: " + why);
      return nullptr;
    }
    if (!p.type.empty()) {
      const ComponentType* type = ComponentRegistry::Get().Find(p.type);
      // With a named type, the first component of that type is taken, whether or not it suits the
      // field; Resolve checks that afterwards.
      Component* c = type ? FirstComponentOf(*g, *type) : nullptr;
      if (!c) Error(*r.node, "reference " + Quote(r.text) + " does not resolve: " + Quote(g->name()) + " has no " + p.type);
      return c;
    }
    if (r.wantsGameObject) return g;
    // Without a type in the text, the field's own check picks the first component that fits.
    Component* c = FirstAccepted(*g, r.accepts);
    if (!c) Error(*r.node, "reference " + Quote(r.text) + " does not resolve: " + Quote(g->name()) + " has no " + r.typeName);
    return c;
  }
};

TreeLoader::TreeLoader(ContentLibrary& library, Kind kind, std::filesystem::path file, GameObject* under,
                       ContentErrors& errors, std::string rootName)
    : impl_(std::make_unique<Impl>(library, kind, std::move(file), under, errors, std::move(rootName))) {}

TreeLoader::~TreeLoader() = default;

bool TreeLoader::Open() { return impl_->Open(); }
bool TreeLoader::Build(int maxObjects) { return impl_->Build(maxObjects); }
void TreeLoader::Resolve() { impl_->Resolve(); }

// True means that the file could be used, not that it had no errors: problems with single objects
// or fields are found only in the error list.
bool TreeLoader::LoadAll() {
  if (!Open()) return false;
  Build(INT_MAX);
  Resolve();
  return true;
}

// Has an effect only when called before Open.
void TreeLoader::SetReportMissingFile(bool report) { impl_->reportMissing = report; }
bool TreeLoader::fileMissing() const { return impl_->missing; }
// True only after a successful Open, unlike the inner flag, which is also set when opening failed.
bool TreeLoader::opened() const { return impl_->opened && !impl_->failed; }
bool TreeLoader::built() const { return impl_->built; }
bool TreeLoader::resolved() const { return impl_->resolved; }
int TreeLoader::totalObjects() const { return impl_->total; }
int TreeLoader::builtObjects() const { return impl_->count; }
const std::string& TreeLoader::fileName() const { return impl_->file; }

// Leaves out roots destroyed since, so the result may be shorter than the file's list.
std::vector<GameObject*> TreeLoader::roots() const {
  std::vector<GameObject*> out;
  for (auto& h : impl_->roots)
    if (h) out.push_back(h.get());
  return out;
}

}  // namespace bw
