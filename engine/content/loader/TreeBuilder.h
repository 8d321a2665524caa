#pragma once
// The objects of one content file from its tree: names, tags, layers, transforms, prefab
// instances with their overrides, components (their fields through the FieldDecoder) and
// children, a few objects at a time. Objects nested too deep, and files with too many,
// are cut off with an error.
#include <string>
#include <vector>

#include "engine/content/TreeLoader.h"
#include "engine/content/loader/ContentDocument.h"
#include "engine/scene/GameObject.h"

namespace bw {
class ContentLibrary;
class World;
}  // namespace bw

namespace bw::loader {

class FieldDecoder;

inline constexpr int kMaxObjectDepth = 48;
inline constexpr int kMaxObjectsPerFile = 100000;
inline constexpr std::size_t kMaxNameBytes = 256;

class TreeBuilder {
 public:
  // `rootName` names a prefab root that gives no name of its own.
  TreeBuilder(ContentLibrary& library, ContentDocument& doc, FieldDecoder& fields, TreeLoader::Kind kind,
              std::string rootName);
  TreeBuilder(const TreeBuilder&) = delete;
  TreeBuilder& operator=(const TreeBuilder&) = delete;

  // Checks that the document is shaped as a scene or a prefab and lines its objects up
  // to be made under `under`; false, with the reason in the errors, when it is not.
  bool Plan(GameObject& under);
  // Makes up to `maxObjects` more objects (at least one); true once every one is made.
  bool Step(int maxObjects);
  bool done() const { return stack_.empty(); }
  int total() const { return total_; }
  int made() const { return made_; }
  // The top-level objects made so far and still there.
  std::vector<GameObject*> roots() const;

 private:
  struct Work {
    const Json* node;
    Handle<GameObject> parent;
    int depth;
  };
  static int Count(const Json& node, int depth);
  void BuildOne(const Work& w);
  std::string ReadName(const Json& v);
  void ReadLayer(GameObject& g, const Json& v);
  void ReadTransform(GameObject& g, const Json& v);
  const ComponentType* FindType(const Json& v);
  void ReadComponents(GameObject& g, const Json& list);
  void ReadOverrides(GameObject& instance, const Json& list);

  ContentLibrary& library_;
  World& world_;
  ContentDocument& doc_;
  FieldDecoder& fields_;
  TreeLoader::Kind kind_;
  std::string rootName_;
  int total_ = 0;
  int made_ = 0;
  std::vector<Work> stack_;
  std::vector<Handle<GameObject>> roots_;
};

}  // namespace bw::loader
