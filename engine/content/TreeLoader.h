#pragma once
// Builds the objects of one content file (a scene or a prefab) in steps, so a scene
// can load over several frames. The objects are made under `under`, which must be
// inactive in the hierarchy: nothing wakes while the tree is incomplete.
//
// File format (JSON, at most 8 MiB):
//   scene  data/scenes/<Name>.json:  {"objects": [ <object>, ... ]}
//   prefab data/prefabs/<name>.json: <object>   (the root; "name" defaults to the file name)
//   <object>:
//     {"name": "Hero", "tag": "Player", "layer": "Default" (or 0..31), "active": true,
//      "transform": {"position": [x,y,z], "euler": [x,y,z], "scale": [x,y,z]},
//      "components": [{"type": "BoxCollider", "enabled": true, "fields": {"size": [1,2,1]}}],
//      "children": [ <object>, ... ]}
//   a prefab instance (a copy of data/prefabs/<prefab>.json; "name" defaults to the prefab's):
//     {"prefab": "coin", "name": "Coin 1", "transform": {...}, "active": true,
//      "overrides": [{"path": "Body/Glow", "component": "Light", "fields": {...}},
//                    {"path": "Shadow", "active": false}],
//      "components": [...], "children": [...]}   (added on top of the copy)
//   Field values: numbers; true/false; strings; vectors as [x,y(,z(,w))]; colours as
//   [r,g,b(,a)] or "#RRGGBB(AA)"; rotations as [x,y,z,w] or {"euler": [x,y,z]}; enums
//   as integers or names (see EnumNames.h); lists as arrays; records as objects.
//   References, filled in once the whole file is built:
//     "@Body/Bone/Hand"          an object, by names from the file's top: in a prefab the
//                                path starts below the root ("@" is the root itself), in a
//                                scene it starts with a root object's name
//     "@Body/Hand:BoxCollider"   the first component of that type (or a subtype) there;
//                                "@Body" in a component field takes the first that fits
//     "prefab:coin" or {"prefab": "coin"}  the prefab's template root (or the first
//                                fitting component on it)
//     "Sprite:coin"              an asset, "kind:name", through the AssetRegistry
//     null                       none
// Every problem is added to the error list with the file and the JSON pointer to the
// value; loading goes on with the next value.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/ContentErrors.h"

namespace bw {

class ContentLibrary;
class GameObject;

class TreeLoader {
 public:
  enum class Kind { Scene, Prefab };

  // `errors` and `under` must outlive the loader. `rootName` names a prefab root that
  // gives no name of its own.
  TreeLoader(ContentLibrary& library, Kind kind, std::filesystem::path file, GameObject* under,
             ContentErrors& errors, std::string rootName = {});
  ~TreeLoader();
  TreeLoader(const TreeLoader&) = delete;
  TreeLoader& operator=(const TreeLoader&) = delete;

  // Reads and parses the file. False when it cannot be used at all (missing, too
  // large, not JSON, not shaped as a scene or prefab); the reason is in the errors.
  bool Open();
  // Builds up to `maxObjects` more objects (a prefab instance counts as one); true
  // once every object is built.
  bool Build(int maxObjects);
  // Fills the references. Call once, after Build has returned true.
  void Resolve();
  // Open, Build and Resolve at once.
  bool LoadAll();

  // Whether Open reports a file that is not there as an error (it does unless told
  // otherwise; the library reports a missing prefab at the place that asked for it).
  void SetReportMissingFile(bool report);
  // Open found no file.
  bool fileMissing() const;
  bool opened() const;
  bool built() const;
  bool resolved() const;
  int totalObjects() const;
  int builtObjects() const;
  // The top-level objects made so far (those destroyed since are left out).
  std::vector<GameObject*> roots() const;
  const std::string& fileName() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bw
