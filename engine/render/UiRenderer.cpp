/*
 * Turns the UI system's draw list into one vertex array and an ordered list of draw commands, then
 * sends both to OpenGL. For a drawable item the Add methods first settle texture, clip and fill,
 * then open a command with Begin, then append triangles with Quad, which counts them on the newest
 * command. That order matters, because Begin decides whether the item joins the previous draw
 * call. GL drawing starts only after the whole list has been walked, when the glyph atlas and the
 * vertices are uploaded. Text layouts outlive the frame in a cache, while vertices and commands
 * are rebuilt by every Draw.
 */
#include "engine/render/UiRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/image/Sprite.h"
#include "engine/render/GlProgram.h"
#include "engine/render/GlTextureCache.h"
#include "engine/render/ShaderSources.h"
#include "engine/render/TextEngine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

namespace bw {
namespace {

// Position in area pixels, texture coordinates, place within the element (0..1) and colour. The
// constructor of Impl describes these offsets to GL, so a change here needs the same change there.
struct UiVertex {
  float x, y, u, v, lx, ly;
  float r, g, b, a;
};

// The numbers go to the shaders as uMode, so they must agree with what the shaders test.
enum Mode { kColor = 0, kPicture = 1, kGlyphs = 2 };

// A run of consecutive vertices drawn with one set of GL state. A non-zero radial[3] selects the
// radial program.
struct Command {
  int mode = kColor;
  GLuint texture = 0;
  bool clipped = false;
  UiRect clip;
  // Centre x and y within the element, start angle and sweep, both angles in degrees.
  float radial[4] = {0, 0, 0, 0};
  // 1 for clockwise or 0 for counter-clockwise, then the filled share.
  float radialFill[2] = {0, 0};
  std::size_t first = 0, count = 0;  // vertices
};

// The key holds the layout's inputs as bytes, generation is the atlas state the quads were made
// for, and frame is the last one that drew the text.
struct CachedText {
  std::string key;
  std::vector<GlyphQuad> quads;  // relative to the box's corner
  std::uint64_t generation = 0;
  std::uint64_t frame = 0;
};

// Radial commands never merge, since their centre, angles and fill are uniforms of a single draw
// call. The texture is ignored for plain colour, which binds none.
bool SameState(const Command& a, const Command& b) {
  if (a.mode != b.mode || a.clipped != b.clipped || a.radial[3] != 0 || b.radial[3] != 0) return false;
  if (a.mode != kColor && a.texture != b.texture) return false;
  return !a.clipped || a.clip == b.clip;
}

// Where a radial fill starts and how wide it sweeps, as Image::IsFilledAt reads them.
void RadialParams(const Image& image, Command& c) {
  // Clamped because it indexes the four-entry tables below.
  const int origin = std::clamp(image.fillOrigin, 0, 3);
  float cx = 0.5f, cy = 0.5f, inward = 0, span = 360;
  if (image.fillMethod == FillMethod::Radial90) {
    // The pivot is a corner, and the angle points from it to the middle of the element. Angles run
    // counter-clockwise from the right with y upwards, so corner (0, 0) looks along 45 and corner
    // (0, 1) along 315.
    static constexpr float kX[4] = {0, 0, 1, 1}, kY[4] = {0, 1, 1, 0}, kIn[4] = {45, 315, 225, 135};
    cx = kX[origin];
    cy = kY[origin];
    inward = kIn[origin];
    span = 90;
  } else if (image.fillMethod == FillMethod::Radial180) {
    // The pivot is the middle of a side, looking straight across: from (0.5, 0) that is 90,
    // upwards.
    static constexpr float kX[4] = {0.5f, 0, 0.5f, 1}, kY[4] = {0, 0.5f, 1, 0.5f}, kIn[4] = {90, 0, 270, 180};
    cx = kX[origin];
    cy = kY[origin];
    inward = kIn[origin];
    span = 180;
  } else {
    static constexpr float kStart[4] = {270, 180, 90, 0};
    inward = kStart[origin];
  }
  // The sweep is centred on the inward direction, so it starts half a span to one side. With
  // Radial90 at origin 0, clockwise starts at 45 + 45 = 90 and counter-clockwise at 45 - 45 = 0. A
  // full circle has no inward direction and takes its start from the table.
  const float start = span >= 360 ? inward : (image.fillClockwise ? inward + span / 2 : inward - span / 2);
  c.radial[0] = cx;
  c.radial[1] = cy;
  c.radial[2] = start;
  c.radial[3] = span;
  c.radialFill[0] = image.fillClockwise ? 1.0f : 0.0f;
  c.radialFill[1] = image.clampedFillAmount();
}

}  // namespace

// Holds the GL objects and the per-frame lists. The texture cache and text engine are borrowed, so
// they must outlive it.
struct UiRenderer::Impl {
  GlTextureCache& textures;
  TextEngine& text;
  GlProgram program, radialProgram;
  // Uniform locations belong to one program, so the plain (u) and radial (r) programs have their
  // own sets.
  GLint uScreen, uMode, uTexture;
  GLint rScreen, rMode, rTexture, uRadial, uRadialFill;
  GLuint vao = 0, vbo = 0, atlas = 0;
  // Size in bytes of the GL buffer's storage, which only grows.
  std::size_t capacity = 0;
  std::uint64_t atlasVersion = 0;
  std::vector<UiVertex> vertices;
  std::vector<Command> commands;
  // The address serves only as a key and is never followed. A new text at a reused address is
  // still laid out afresh when its content key differs.
  std::unordered_map<const Text*, CachedText> layouts;
  std::string key;  // kept between texts so building it allocates only when it grows
  std::uint64_t frame = 0;
  int drawCalls = 0;
  float uiScale = 1;  // screen pixels per pixel of the 480 x 800 reference screen

  Impl(bool es, GlTextureCache& t, TextEngine& e)
      : textures(t),
        text(e),
        program(shaders::kUiVertex, shaders::kUiFragment, es),
        radialProgram(shaders::kUiVertex, shaders::kUiRadialFragment, es) {
    uScreen = program.Uniform("uScreen");
    uMode = program.Uniform("uMode");
    uTexture = program.Uniform("uTexture");
    rScreen = radialProgram.Uniform("uScreen");
    rMode = radialProgram.Uniform("uMode");
    rTexture = radialProgram.Uniform("uTexture");
    uRadial = radialProgram.Uniform("uRadial");
    uRadialFill = radialProgram.Uniform("uRadialFill");
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    // Must be bound before the attribute calls below, which record the current array buffer in the
    // vertex array object. Draw then needs only to bind that object to get the whole layout back.
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    const auto stride = static_cast<GLsizei>(sizeof(UiVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, lx)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, r)));
    glBindVertexArray(0);
    glGenTextures(1, &atlas);
  }
  // The GL context that made these objects must be current here.
  ~Impl() {
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    glDeleteTextures(1, &atlas);
  }

  // Must run before Quad, which adds to the last command. When the state matches the last command,
  // the new vertices simply extend it.
  void Begin(Command c) {
    c.first = vertices.size();
    c.count = 0;
    if (!commands.empty() && SameState(commands.back(), c)) return;
    // The last command got no vertices, as happens with a text that has no glyphs, so the new one
    // takes its place.
    if (!commands.empty() && commands.back().count == 0) commands.pop_back();
    commands.push_back(c);
  }

  // A rectangle as two triangles; local coordinates run 0..1 across `whole`.
  void Quad(const UiRect& r, float u0, float v0, float u1, float v1, const Color& c, const UiRect& whole) {
    // An element without width or height would divide by zero, so its local coordinate becomes 0.
    auto lx = [&](float x) { return whole.width > 0 ? (x - whole.x) / whole.width : 0.0f; };
    auto ly = [&](float y) { return whole.height > 0 ? (y - whole.y) / whole.height : 0.0f; };
    const float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
    const UiVertex a{x0, y0, u0, v0, lx(x0), ly(y0), c.r, c.g, c.b, c.a};
    const UiVertex b{x1, y0, u1, v0, lx(x1), ly(y0), c.r, c.g, c.b, c.a};
    const UiVertex d{x1, y1, u1, v1, lx(x1), ly(y1), c.r, c.g, c.b, c.a};
    const UiVertex e{x0, y1, u0, v1, lx(x0), ly(y1), c.r, c.g, c.b, c.a};
    // The corners are written out six times over two triangles because there is no index buffer.
    // The shared diagonal runs from a to d.
    for (const UiVertex& v : {a, b, d, a, d, e}) vertices.push_back(v);
    commands.back().count += 6;
  }

  // Works in a fixed order: find the sprite's part of its texture, fit the shape, cut by the fill,
  // then draw. The command is a copy, so changes to it stay with this image.
  void AddImage(const Image& image, const UiDrawItem& item, Command base) {
    UiRect r = item.screenRect;
    UiRect whole = r;  // what a radial fill turns about
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    if (image.sprite && image.sprite->texture) {
      const Texture& t = *image.sprite->texture;
      base.mode = kPicture;
      base.texture = textures.Get(image.sprite->texture);
      const PixelRect& pr = image.sprite->rect;
      // Pixels become fractions of the texture: a sprite at x 32, 16 wide, in a texture 128 wide
      // spans 0.25 to 0.375.
      u0 = static_cast<float>(pr.x) / static_cast<float>(t.Width());
      v0 = static_cast<float>(pr.y) / static_cast<float>(t.Height());
      u1 = static_cast<float>(pr.x + pr.w) / static_cast<float>(t.Width());
      v1 = static_cast<float>(pr.y + pr.h) / static_cast<float>(t.Height());
      if (image.preserveAspect && pr.w > 0 && pr.h > 0 && r.width > 0 && r.height > 0) {
        // The largest rectangle of the sprite's shape, centred in the element.
        const float aspect = static_cast<float>(pr.w) / static_cast<float>(pr.h);
        // A square sprite in a 200 x 100 element has 2 > 1, so the width becomes 100 and x moves
        // by 50.
        if (r.width / r.height > aspect) {
          const float w = r.height * aspect;
          r.x += (r.width - w) * 0.5f;
          r.width = w;
        } else {
          const float h = r.width / aspect;
          r.y += (r.height - h) * 0.5f;
          r.height = h;
        }
      }
    }
    // Taken after the shape is fitted but before a fill cuts the rectangle, so local coordinates
    // still refer to the full image.
    whole = r;
    if (image.imageType == ImageType::Filled) {
      const float f = image.clampedFillAmount();
      // An empty fill draws nothing at all, the icon included.
      if (f <= 0) return;
      // Origin 1 fills from the far end: the right, or the top for a vertical fill.
      const bool flip = std::clamp(image.fillOrigin, 0, 3) == 1;
      if (image.fillMethod == FillMethod::Horizontal) {
        // Rectangle and texture are cut by the same share, so the picture is revealed rather than
        // squeezed. At 200 wide and 0.25 filled, w is 50; from the far end x also moves by 150 and
        // the last quarter of the texture is used.
        const float w = r.width * f, du = (u1 - u0) * f;
        if (flip) {
          r.x += r.width - w;
          u0 = u1 - du;
        } else {
          u1 = u0 + du;
        }
        r.width = w;
      } else if (image.fillMethod == FillMethod::Vertical) {
        const float h = r.height * f, dv = (v1 - v0) * f;
        if (flip) {
          r.y += r.height - h;
          v0 = v1 - dv;
        } else {
          v1 = v0 + dv;
        }
        r.height = h;
      } else if (f < 1) {
        // Only a partial radial fill needs the other program; a full one stays a plain quad that
        // can share a draw call.
        RadialParams(image, base);
      }
    }
    // Comes after the last change to the command, since its state decides whether it merges.
    Begin(base);
    const Sprite* sprite = image.sprite.get();
    if (sprite && sprite->texture && image.imageType == ImageType::Sliced && sprite->HasBorder()) {
      AddSliced(*sprite, r, item.color);
    } else if (sprite && sprite->texture && image.imageType == ImageType::Tiled) {
      AddTiled(*sprite, r, item.color);
    } else {
      Quad(r, u0, v0, u1, v1, item.color, whole);
    }
    if (image.icon && image.icon->texture) AddIcon(image, item);
  }

  // The image's icon in its part of the image's rectangle, centred and keeping its shape;
  // it takes the image's alpha (a fading box fades its icons) but not its colour.
  void AddIcon(const Image& image, const UiDrawItem& item) {
    const Sprite& icon = *image.icon;
    const UiRect& r = item.screenRect;
    // iconRect holds fractions of the image's rectangle: offset in x and y, size in z and w. On a
    // 200 x 100 image, (0.25, 0.1, 0.5, 0.8) gives a 100 x 80 box at offset (50, 10).
    UiRect box{r.x + r.width * image.iconRect.x, r.y + r.height * image.iconRect.y, r.width * image.iconRect.z,
               r.height * image.iconRect.w};
    const PixelRect& pr = icon.rect;
    // Empty sizes would divide by zero in the aspect tests below.
    if (pr.w <= 0 || pr.h <= 0 || box.width <= 0 || box.height <= 0) return;
    const float aspect = static_cast<float>(pr.w) / static_cast<float>(pr.h);
    if (box.width / box.height > aspect) {
      const float w = box.height * aspect;
      box.x += (box.width - w) * 0.5f;
      box.width = w;
    } else {
      const float h = box.width / aspect;
      box.y += (box.height - h) * 0.5f;
      box.height = h;
    }
    // A fresh command that takes over only the clip, so a radial fill on the image does not cut
    // its icon.
    Command c;
    c.clipped = item.clipped;
    c.clip = item.clipRect;
    c.mode = kPicture;
    c.texture = textures.Get(icon.texture);
    Begin(c);
    const Texture& t = *icon.texture;
    const float tw = static_cast<float>(t.Width()), th = static_cast<float>(t.Height());
    // Disabled buttons grey their icon a little, as their tint does the rest.
    const Color tint{image.tint.r, image.tint.g, image.tint.b, item.color.a};
    Quad(box, static_cast<float>(pr.x) / tw, static_cast<float>(pr.y) / th, static_cast<float>(pr.x + pr.w) / tw,
         static_cast<float>(pr.y + pr.h) / th, tint, box);
  }

  // Texture coordinates of a sprite's pixel edges.
  struct SpriteUv {
    // Four edges each way: outer, end of the first border, start of the second border, outer.
    float u[4], v[4];
  };
  SpriteUv EdgesOf(const Sprite& sprite) const {
    const Texture& t = *sprite.texture;
    const PixelRect& pr = sprite.rect;
    const float tw = static_cast<float>(t.Width()), th = static_cast<float>(t.Height());
    const Vec4 b = sprite.border;
    // The border is x left, y bottom, z right, w top, in sprite pixels. A sprite at x 10, 30 wide,
    // with borders 4 and 6 in a texture 100 wide gives 0.10, 0.14, 0.34, 0.40.
    return SpriteUv{{static_cast<float>(pr.x) / tw, (static_cast<float>(pr.x) + b.x) / tw,
                     (static_cast<float>(pr.x + pr.w) - b.z) / tw, static_cast<float>(pr.x + pr.w) / tw},
                    {static_cast<float>(pr.y) / th, (static_cast<float>(pr.y) + b.y) / th,
                     (static_cast<float>(pr.y + pr.h) - b.w) / th, static_cast<float>(pr.y + pr.h) / th}};
  }

  // Nine pieces: corners keep their size (scaled with the interface, shrunk together when
  // the rectangle is smaller than both borders), edges stretch one way, the middle both.
  void AddSliced(const Sprite& sprite, const UiRect& r, const Color& color) {
    const SpriteUv e = EdgesOf(sprite);
    // Only the size on screen is scaled; the texture edges above stay in sprite pixels.
    const Vec4 b = sprite.border * uiScale;
    // Borders of 20 and 30 in a width of 25 give 0.5, so they are drawn 10 and 15 wide and the
    // middle column vanishes.
    const float sx = (b.x + b.z) > r.width && (b.x + b.z) > 0 ? r.width / (b.x + b.z) : 1.0f;
    const float sy = (b.y + b.w) > r.height && (b.y + b.w) > 0 ? r.height / (b.y + b.w) : 1.0f;
    const float xs[4] = {r.x, r.x + b.x * sx, r.x + r.width - b.z * sx, r.x + r.width};
    const float ys[4] = {r.y, r.y + b.y * sy, r.y + r.height - b.w * sy, r.y + r.height};
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        // Columns and rows of no size, such as a missing border or a squeezed-out middle, add no
        // vertices.
        if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
        Quad({xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]}, e.u[i], e.v[j], e.u[i + 1], e.v[j + 1], color, r);
      }
  }

  // The sprite's middle repeated at its own size (scaled with the interface) from the
  // lower-left corner; the last row and column are cut to the rectangle.
  void AddTiled(const Sprite& sprite, const UiRect& r, const Color& color) {
    const SpriteUv e = EdgesOf(sprite);
    const float tw = (static_cast<float>(sprite.rect.w) - sprite.border.x - sprite.border.z) * uiScale;
    const float th = (static_cast<float>(sprite.rect.h) - sprite.border.y - sprite.border.w) * uiScale;
    // A tile below one pixel is drawn once, stretched. This also guards the loops below, which
    // would not end with a step of zero or less.
    if (tw < 1 || th < 1) {
      Quad(r, e.u[1], e.v[1], e.u[2], e.v[2], color, r);
      return;
    }
    for (float y = r.y; y < r.y + r.height; y += th) {
      const float h = std::min(th, r.y + r.height - y);
      for (float x = r.x; x < r.x + r.width; x += tw) {
        const float w = std::min(tw, r.x + r.width - x);
        // A cut tile shows only its matching share of the texture. Tiles of 40 across 100 come out
        // 40, 40 and 20 wide, and the last uses half the middle's u range.
        Quad({x, y, w, h}, e.u[1], e.v[1], e.u[1] + (e.u[2] - e.u[1]) * (w / tw), e.v[1] + (e.v[2] - e.v[1]) * (h / th),
             color, r);
      }
    }
  }

  void AddRawImage(const RawImage& image, const UiDrawItem& item, Command base) {
    if (image.texture) {
      base.mode = kPicture;
      base.texture = textures.Get(image.texture);
      // Without a texture handle the quad falls back to its plain colour.
      if (!base.texture) base.mode = kColor;
    }
    Begin(base);
    // Used unclamped, so coordinates outside 0..1 are left to the texture's wrap mode.
    const UiRect& uv = image.uvRect;
    Quad(item.screenRect, uv.x, uv.y, uv.x + uv.width, uv.y + uv.height, item.color, item.screenRect);
  }

  // Lays the text out relative to its box and adds the box's corner when drawing, so a text that
  // only moves keeps its cached quads.
  void AddText(const Text& t, const UiDrawItem& item, Command base) {
    const UiGeometry geo = ComputeGeometry(t.gameObject());
    const float scale = geo.canvas ? geo.canvas->scaleFactor() : 1.0f;
    TextStyle style;
    style.pixelSize = static_cast<float>(t.fontSize) * scale;
    style.scale = scale;
    style.lineSpacing = t.lineSpacing;
    style.alignment = t.alignment;
    style.bold = t.fontStyle == FontStyle::Bold || t.fontStyle == FontStyle::BoldAndItalic;
    style.italic = t.fontStyle == FontStyle::Italic || t.fontStyle == FontStyle::BoldAndItalic;
    const UiRect& box = item.screenRect;
    key.assign(t.text);
    key += t.richText ? '\1' : '\2';
    const Color c = item.color;
    // The raw bytes of each float go into the key, which makes the comparison exact and avoids
    // formatting numbers. The box's size is included but its position is not.
    for (float v : {c.r, c.g, c.b, c.a, style.pixelSize, style.scale, style.lineSpacing, box.width, box.height}) {
      char buf[sizeof(float)];
      std::memcpy(buf, &v, sizeof v);
      key.append(buf, sizeof buf);
    }
    key += static_cast<char>(t.alignment);
    key += static_cast<char>(t.fontStyle);
    // A text seen for the first time gets an entry with an empty key. The built key always has
    // bytes in it, so the test below fails to match and the layout runs.
    CachedText& cached = layouts[&t];
    // Cached quads hold atlas coordinates, so they are also remade when the atlas generation
    // changes.
    if (cached.key != key || cached.generation != text.atlasGeneration()) {
      cached.quads.clear();
      text.Layout(t.runs(), style, UiRect{0, 0, box.width, box.height}, cached.quads);
      cached.key = key;
      // Read after Layout, so it belongs to the quads just made.
      cached.generation = text.atlasGeneration();
    }
    cached.frame = frame;
    base.mode = kGlyphs;
    // Texts share this one texture and carry colour in their vertices, so neighbours with the same
    // clip become one draw call.
    base.texture = atlas;
    Begin(base);
    // A soft dark shadow under light text keeps it readable over the moving scene.
    const float shadow = std::max(1.0f, uiScale * 1.5f);
    // Shadows go in a pass of their own, before the glyphs, so that no shadow falls on a
    // neighbouring letter of this text.
    for (const GlyphQuad& q : cached.quads) {
      const float light = q.color.r * 0.3f + q.color.g * 0.59f + q.color.b * 0.11f;
      // Dark glyphs get no shadow: pure red weighs 0.3 and is skipped, while yellow weighs 0.89
      // and gets one.
      if (light < 0.55f) continue;
      // Follows the glyph's alpha, so the shadow fades with the text.
      const Color dark{0.02f, 0.04f, 0.12f, q.color.a * 0.6f};
      Quad({box.x + q.x0 + shadow * 0.6f, box.y + q.y0 - shadow, q.x1 - q.x0, q.y1 - q.y0}, q.u0, q.v0, q.u1, q.v1, dark,
           box);
    }
    for (const GlyphQuad& q : cached.quads)
      Quad({box.x + q.x0, box.y + q.y0, q.x1 - q.x0, q.y1 - q.y0}, q.u0, q.v0, q.u1, q.v1, q.color, box);
  }

  // Sends the whole atlas again whenever its version has changed. It runs after the texts are laid
  // out, so that the glyphs they use are in the upload.
  void UploadAtlas() {
    if (atlasVersion == text.atlasVersion()) return;
    atlasVersion = text.atlasVersion();
    glBindTexture(GL_TEXTURE_2D, atlas);
    // The atlas has one byte per pixel and rows without padding, while GL by default expects rows
    // aligned to four bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, TextEngine::kAtlasSize, TextEngine::kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE,
                 text.atlas().data());
    // The default minifying filter needs mipmaps, and without them the texture would count as
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
};

// Needs a current GL context, as Impl creates its GL objects at once.
UiRenderer::UiRenderer(bool es, GlTextureCache& textures, TextEngine& text)
    : impl_(std::make_unique<Impl>(es, textures, text)) {}
// Defined here because unique_ptr can delete Impl only where that type is complete.
UiRenderer::~UiRenderer() = default;
int UiRenderer::drawCalls() const { return impl_->drawCalls; }

void UiRenderer::Draw(const UiSystem& ui, PixelRect area) {
  Impl& s = *impl_;
  ++s.frame;
  s.vertices.clear();
  s.commands.clear();
  s.drawCalls = 0;
  // The tighter direction decides: an area of 960 x 1200 gives min(2, 1.5) = 1.5.
  s.uiScale = std::min(static_cast<float>(area.w) / 480.0f, static_cast<float>(area.h) / 800.0f);
  if (!(s.uiScale > 0)) s.uiScale = 1;
  const ComponentType& imageType = Image::StaticType();
  const ComponentType& rawType = RawImage::StaticType();
  const ComponentType& textType = Text::StaticType();
  for (const UiDrawItem& item : ui.lastDrawList()) {
    // Fully transparent items are skipped, so a text faded out completely also loses its cached
    // layout.
    if (!item.graphic || item.color.a <= 0) continue;
    Command base;
    base.clipped = item.clipped;
    base.clip = item.clipRect;
    // The type test decides which static cast is valid. A graphic of another kind draws nothing.
    const ComponentType& type = item.graphic->type();
    if (type.IsA(textType))
      s.AddText(static_cast<const Text&>(*item.graphic), item, base);
    else if (type.IsA(imageType))
      s.AddImage(static_cast<const Image&>(*item.graphic), item, base);
    else if (type.IsA(rawType))
      s.AddRawImage(static_cast<const RawImage&>(*item.graphic), item, base);
  }
  // Layouts of texts that were not drawn this frame go.
  std::erase_if(s.layouts, [&](const auto& e) { return e.second.frame != s.frame; });
  // Leaves before touching GL state, with the draw call count at 0.
  if (s.vertices.empty()) return;

  s.UploadAtlas();
  glBindVertexArray(s.vao);
  glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
  const std::size_t bytes = s.vertices.size() * sizeof(UiVertex);
  if (bytes > s.capacity) {
    // At least doubling keeps reallocations rare: from 1000 bytes, a need of 1200 gives 2000 and a
    // need of 5000 gives 5000. The old contents are lost, which is fine because the upload below
    // rewrites what is drawn.
    s.capacity = std::max(bytes, s.capacity * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.capacity), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), s.vertices.data());

  glViewport(area.x, area.y, area.w, area.h);
  // List order alone decides what lies on top, so depth must not reject anything.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha uses a factor of one so that an opaque target stays opaque: 0.5 over 1 gives 0.5 + 0.5 =
  // 1, where the colour factors would leave 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // The plain program comes last so that it is the one in use when the loop starts, matching
  // radial = false below.
  for (const GlProgram* p : {&s.radialProgram, &s.program}) {
    p->Use();
    glUniform2f(p == &s.program ? s.uScreen : s.rScreen, static_cast<float>(area.w), static_cast<float>(area.h));
    glUniform1i(p == &s.program ? s.uTexture : s.rTexture, 0);
  }
  glActiveTexture(GL_TEXTURE0);
  bool radial = false;
  for (const Command& c : s.commands) {
    // Begin drops an empty command only when another follows, so the last one can still be empty.
    if (c.count == 0) continue;
    const bool wantsRadial = c.radial[3] > 0;
    if (wantsRadial != radial) {
      (wantsRadial ? s.radialProgram : s.program).Use();
      radial = wantsRadial;
    }
    if (radial) {
      glUniform1i(s.rMode, c.mode);
      glUniform4f(s.uRadial, c.radial[0], c.radial[1], c.radial[2], c.radial[3]);
      glUniform2f(s.uRadialFill, c.radialFill[0], c.radialFill[1]);
    } else {
      glUniform1i(s.uMode, c.mode);
    }
    if (c.mode != kColor) glBindTexture(GL_TEXTURE_2D, c.texture);
    if (c.clipped) {
      glEnable(GL_SCISSOR_TEST);
      // The clip grows outwards to whole pixels: x 10.3 with width 20.4 becomes 10 to 31, a width
      // of 21. The scissor counts from the window's corner, hence the area's offset, and GL
      // rejects negative sizes, hence the floor of 0.
      const int x = static_cast<int>(std::floor(c.clip.x)), y = static_cast<int>(std::floor(c.clip.y));
      glScissor(area.x + x, area.y + y, std::max(0, static_cast<int>(std::ceil(c.clip.x + c.clip.width)) - x),
                std::max(0, static_cast<int>(std::ceil(c.clip.y + c.clip.height)) - y));
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(c.first), static_cast<GLsizei>(c.count));
    ++s.drawCalls;
  }
  // A scissor left on would also limit later clears. Depth testing and face culling stay off after
  // the call.
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
}

}  // namespace bw
