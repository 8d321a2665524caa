#include "engine/render/GlTextureCache.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <vector>

namespace bw {
namespace {
constexpr int kWatchedPixels = 128 * 128;

// The halved copies of a bound texture down to one pixel, each pixel the mean of four.
// Made here rather than by glGenerateMipmap: a software driver makes them with a blit
// whose shaders it compiles first, and keeps them.
void UploadSmallerCopies(const Texture& texture) {
  const int channels = texture.Channels();
  const GLenum format = channels == 4 ? GL_RGBA : GL_RGB;
  const GLint internal = channels == 4 ? GL_RGBA8 : GL_RGB8;
  std::vector<std::uint8_t> from(texture.Data().begin(), texture.Data().end()), to;
  int w = texture.Width(), h = texture.Height();
  for (int level = 1; w > 1 || h > 1; ++level) {
    const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
    to.assign(static_cast<std::size_t>(nw) * static_cast<std::size_t>(nh) * static_cast<std::size_t>(channels), 0);
    for (int y = 0; y < nh; ++y)
      for (int x = 0; x < nw; ++x)
        for (int c = 0; c < channels; ++c) {
          int sum = 0;
          for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) {
              const int sx = std::min(w - 1, x * 2 + dx), sy = std::min(h - 1, y * 2 + dy);
              sum += from[(static_cast<std::size_t>(sy) * static_cast<std::size_t>(w) + static_cast<std::size_t>(sx)) *
                              static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
            }
          to[(static_cast<std::size_t>(y) * static_cast<std::size_t>(nw) + static_cast<std::size_t>(x)) *
                 static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = static_cast<std::uint8_t>((sum + 2) / 4);
        }
    glTexImage2D(GL_TEXTURE_2D, level, internal, nw, nh, 0, format, GL_UNSIGNED_BYTE, to.data());
    from.swap(to);
    w = nw;
    h = nh;
  }
}
}  // namespace

std::uint64_t HashBytes(const std::uint8_t* data, std::size_t size) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
  return h;
}

GlTextureCache::~GlTextureCache() {
  for (auto& [_, e] : entries_) glDeleteTextures(1, &e.id);
}

unsigned GlTextureCache::Get(const std::shared_ptr<Texture>& texture) {
  if (!texture || texture->Width() <= 0 || texture->Height() <= 0) return 0;
  Entry& e = entries_[texture.get()];
  const bool sameSource = !e.source.owner_before(texture) && !texture.owner_before(e.source) && !e.source.expired();
  const bool watched = texture->Width() * texture->Height() <= kWatchedPixels;
  const std::uint64_t hash = watched ? HashBytes(texture->Data().data(), texture->Data().size()) : 0;
  if (e.id && sameSource && e.width == texture->Width() && e.height == texture->Height() && e.hash == hash)
    return e.id;
  if (!e.id) glGenTextures(1, &e.id);
  e.source = texture;
  e.width = texture->Width();
  e.height = texture->Height();
  e.hash = hash;
  glBindTexture(GL_TEXTURE_2D, e.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const bool rgba = texture->Format() == PixelFormat::RGBA8;
  glTexImage2D(GL_TEXTURE_2D, 0, rgba ? GL_RGBA8 : GL_RGB8, e.width, e.height, 0, rgba ? GL_RGBA : GL_RGB,
               GL_UNSIGNED_BYTE, texture->Data().data());
  if (texture->repeat) {
    // Tiles seen far off and at a slant: the smaller copies keep them from shimmering.
    // They are painted about as fine as the screen shows them near, so the nearest
    // texel of the nearest copy will do, at a quarter of the reads of a filtered one.
    UploadSmallerCopies(*texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  return e.id;
}

void GlTextureCache::Sweep() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.source.expired()) {
      glDeleteTextures(1, &it->second.id);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace bw
