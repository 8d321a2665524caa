#pragma once
// The two plain records of the pool: one terrain scene's chunk codes in running order,
// and the pooled chunk instances of that scene (entry j is the instance for code j).
#include <string>
#include <vector>

#include "engine/scene/Fields.h"
#include "engine/scene/Object.h"

namespace bw {
class GameObject;
}

struct ListCodeTerrain {
  std::vector<std::string> listTerrain;
  ListCodeTerrain() = default;
  explicit ListCodeTerrain(std::vector<std::string> codes) : listTerrain(std::move(codes)) {}
  void Fields(bw::FieldVisitor& v) { v("listTerrain", listTerrain); }
};

struct ListUseTerrain {
  std::vector<bw::Handle<bw::GameObject>> listTerrain;
  ListUseTerrain() = default;
  explicit ListUseTerrain(std::vector<bw::Handle<bw::GameObject>> chunks) : listTerrain(std::move(chunks)) {}
};
