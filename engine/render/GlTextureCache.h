#pragma once
// GL copies of textures. A texture is uploaded when first drawn; small ones (the
// size of fetched pictures and of the opponent's view, which change in place) are
// checked for changes each time they are drawn and uploaded again when they did.
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/image/Texture.h"

namespace bw {

class GlTextureCache {
 public:
  GlTextureCache() = default;
  ~GlTextureCache();
  GlTextureCache(const GlTextureCache&) = delete;
  GlTextureCache& operator=(const GlTextureCache&) = delete;

  // The GL texture showing it now, or 0 for an empty one.
  unsigned Get(const std::shared_ptr<Texture>& texture);
  // Frees the copies of textures that no one holds any more.
  void Sweep();
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::weak_ptr<Texture> source;
    unsigned id = 0;
    int width = 0, height = 0;
    std::uint64_t hash = 0;
  };
  std::unordered_map<const Texture*, Entry> entries_;
};

// FNV-1a over the bytes; how the cache tells that a small texture changed.
std::uint64_t HashBytes(const std::uint8_t* data, std::size_t size);

}  // namespace bw
