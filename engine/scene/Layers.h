#pragma once
// Layers by name (32 of them), shared by the scene and the physics masks.
#include <string>
#include <string_view>

namespace bw {

class Layers {
 public:
  static constexpr int kCount = 32;
  // Index of a named layer, or -1 when no layer has that name.
  static int NameToLayer(std::string_view name);
  static std::string LayerToName(int layer);
  // Index of the layer, defining it in the first free slot when new; -1 when full.
  static int Define(std::string_view name);
  // A mask of the named layers; unknown names add nothing.
  static unsigned GetMask(std::initializer_list<std::string_view> names);
};

}  // namespace bw
