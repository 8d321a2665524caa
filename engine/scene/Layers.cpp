/*
 * Keeps one process-wide table of 32 layer names, where the slot index is the layer number.
 * Lookups scan it linearly, and an empty string marks a free slot.
 */
#include "engine/scene/Layers.h"

#include <array>

namespace bw {
namespace {
std::array<std::string, Layers::kCount>& Names() {
  static std::array<std::string, Layers::kCount> names = [] {
    std::array<std::string, Layers::kCount> n;
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    return n;
  }();
  return names;
}
}  // namespace

int Layers::NameToLayer(std::string_view name) {
  // Without this, an empty name would match the first free slot.
  if (name.empty()) return -1;
  auto& n = Names();
  for (int i = 0; i < kCount; ++i)
    if (n[i] == name) return i;
  return -1;
}

std::string Layers::LayerToName(int layer) {
  if (layer < 0 || layer >= kCount) return {};
  return Names()[layer];
}

int Layers::Define(std::string_view name) {
  if (name.empty()) return -1;
  if (int i = NameToLayer(name); i >= 0) return i;
  auto& n = Names();
  // Slots 0 to 7 are never handed out, even unnamed ones such as 3.
  for (int i = 8; i < kCount; ++i)
    if (n[i].empty()) {
      n[i] = std::string(name);
      return i;
    }
  return -1;
}

unsigned Layers::GetMask(std::initializer_list<std::string_view> names) {
  unsigned mask = 0;
  // "Default" and "UI" give 1 | 32 = 33.
  for (auto name : names)
    if (int i = NameToLayer(name); i >= 0) mask |= 1u << i;
  return mask;
}

}  // namespace bw
