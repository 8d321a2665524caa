/*
 * Turns the world's draw list into instanced OpenGL draws. Draw gathers the list, then for each
 * camera it draws picks a framebuffer and viewport, clears, and hands over to Impl, which orders
 * the list, uploads the instances in drawing order and issues opaque batches, sky, transparent
 * batches and particles in that sequence. DrawInterfaceModels reuses the list Draw gathered, so it
 * has to come later in the frame, and goes through the same DrawOrder with matrices in screen
 * pixels. Both passes share the order, the instance buffers and the GL state, so the state set at
 * the start and restored at the end of a pass matters to the next.
 */
#include "engine/render/SceneRenderer.h"

#include <epoxy/gl.h>

#include <array>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/graphics/Camera.h"
#include "engine/graphics/ParticleSystem.h"
#include "engine/graphics/RenderSettings.h"
#include "engine/render/DrawList.h"
#include "engine/render/GlProgram.h"
#include "engine/render/GlTextureCache.h"
#include "engine/render/PrimitiveMesh.h"
#include "engine/render/ShaderSources.h"
#include "engine/scene/Transform.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace bw {
namespace {

// Has to match the PrimitiveShape values: the constructor casts 0 to 5 to a shape, and DrawOrder
// indexes `meshes` by shape without a range check.
constexpr int kShapeCount = 6;

// Copied byte for byte into the instance buffer: a column-major matrix in bytes 0 to 63 and the
// colour in 64 to 79, read as attributes 3 to 7. A change of layout has to be carried into the
// offsets in DrawOrder and the shader's locations.
struct ModelInstance {
  float model[16];
  float color[4];
};
// 32 bytes per particle, read as attributes 1 and 2; the fourth float of the first is the
// particle's size.
struct ParticleInstance {
  float positionSize[4];
  float color[4];
};

struct Mesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
};

// Uniform locations of one program.
struct SceneUniforms {
  // These have no initialisers, so an instance needs `{}` and then the constructor's lookups. GL
  // ignores a uniform set at location -1, which the defaults below rely on.
  GLint view, projection, bend, fog, fogColor, color, hasTexture, texture;
  GLint yaw = -1, tile = -1, lightDirection = -1, lightColor = -1, ambient = -1, emitter = -1;
};

// A zero `fbo` means nothing has been created yet; width and height are those the storage was
// allocated with, which TargetFor compares.
struct Target {
  GLuint fbo = 0, color = 0, depth = 0;
  int width = 0, height = 0;
};

// Blended materials are still depth tested but write no depth, so overlapping ones do not cut each
// other out. Additive leaves the destination alpha alone, while ordinary blending accumulates it:
// alpha 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75.
void SetBlend(MaterialBlend blend) {
  if (blend == MaterialBlend::Opaque) {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    return;
  }
  glEnable(GL_BLEND);
  glDepthMask(GL_FALSE);
  if (blend == MaterialBlend::Additive)
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
  else
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace

// A model program for one kind of material: lit, unlit or blob shadow, with a
// texture or without.
struct ModelVariant {
  GlProgram program;
  SceneUniforms u{};
  bool framed = false;  // this camera's uniforms are set
};
constexpr int kVariants = 6;
// The constructor undoes this sum with v / 2 and v % 2 when it writes the defines, so the two have
// to change together. Shading 1 with a texture is 1 * 2 + 1 = 3, and 3 gives back SHADING 1 and
// TEXTURED 1.
int VariantOf(const Material& m, bool textured) { return static_cast<int>(m.shading) * 2 + (textured ? 1 : 0); }

struct SceneRenderer::Impl {
  // Held by reference, so the cache has to outlive the renderer.
  GlTextureCache& textures;
  std::array<ModelVariant, kVariants> variants;
  GlProgram particleProgram;
  SceneUniforms pu{};
  GlProgram skyProgram;
  GLint skyInverse = -1, skyEye = -1, skyHorizon = -1, skyZenith = -1;
  // Has no attributes; the sky's vertices come from gl_VertexID, but a core profile still refuses
  // to draw without a vertex array bound.
  GLuint skyVao = 0;
  // The sky of the camera being drawn (set by Draw for a camera that shows one).
  bool skyWanted = false;
  glm::mat4 skyInverseMatrix{1};
  Vec3 skyEyePosition{0}, skyHorizonColor{0}, skyZenithColor{0};
  std::array<Mesh, kShapeCount> meshes{};
  Mesh particleQuad;
  GLuint instanceVbo = 0, particleVbo = 0;
  // Counted in bytes, not in elements.
  std::size_t instanceCapacity = 0, particleCapacity = 0;
  std::vector<ModelInstance> instances;
  std::vector<ParticleInstance> particleData;
  // Keyed by the address of the render texture, not by its contents.
  std::unordered_map<const RenderTexture*, Target> targets;
  DrawList list;
  DrawList::CameraOrder order;
  std::vector<Camera*> cameras;
  std::vector<glm::mat4> placed;  // interface models' matrices, in screen pixels

  Impl(bool es, GlTextureCache& t)
      : textures(t),
        particleProgram(shaders::kParticleVertex, shaders::kParticleFragment, es),
        skyProgram(shaders::kSkyVertex, shaders::kSkyFragment, es) {
    skyInverse = skyProgram.Uniform("uInverse");
    skyEye = skyProgram.Uniform("uEye");
    skyHorizon = skyProgram.Uniform("uHorizon");
    skyZenith = skyProgram.Uniform("uZenith");
    glGenVertexArrays(1, &skyVao);
    auto common = [](const GlProgram& p, SceneUniforms& u) {
      u.view = p.Uniform("uView");
      u.projection = p.Uniform("uProjection");
      u.bend = p.Uniform("uBend");
      u.fog = p.Uniform("uFog");
      u.fogColor = p.Uniform("uFogColor");
      u.color = p.Uniform("uColor");
      u.hasTexture = p.Uniform("uHasTexture");
      u.texture = p.Uniform("uTexture");
    };
    for (int v = 0; v < kVariants; ++v) {
      ModelVariant& mv = variants[static_cast<std::size_t>(v)];
      const std::string defines =
          "#define SHADING " + std::to_string(v / 2) + "\n#define TEXTURED " + std::to_string(v % 2) + "\n";
      // The same two sources are compiled six times, with the defines choosing the branch at
      // compile time.
      mv.program = GlProgram(shaders::kModelVertex, shaders::kModelFragment, es, defines);
      common(mv.program, mv.u);
      mv.u.yaw = mv.program.Uniform("uYaw");
      mv.u.tile = mv.program.Uniform("uTile");
      mv.u.lightDirection = mv.program.Uniform("uLightDirection");
      mv.u.lightColor = mv.program.Uniform("uLightColor");
      mv.u.ambient = mv.program.Uniform("uAmbient");
    }
    common(particleProgram, pu);
    pu.emitter = particleProgram.Uniform("uEmitter");

    glGenBuffers(1, &instanceVbo);
    glGenBuffers(1, &particleVbo);
    // Uploaded in enum order, so a shape's value is its index in `meshes`.
    for (int s = 0; s < kShapeCount; ++s) UploadMesh(meshes[static_cast<std::size_t>(s)], BuildPrimitiveMesh(static_cast<PrimitiveShape>(s)));
    MeshData quad;
    // A unit square centred on the origin, which the shader scales by the particle's size. The
    // normal and uv only fill out MeshVertex: UploadQuad keeps x and y, and the shader gets the uv
    // by adding 0.5 to the corner.
    for (Vec2 c : {Vec2(-0.5f, -0.5f), Vec2(0.5f, -0.5f), Vec2(0.5f, 0.5f), Vec2(-0.5f, 0.5f)})
      quad.vertices.push_back({Vec3(c, 0), Vec3(0, 0, 1), c + Vec2(0.5f)});
    quad.indices = {0, 1, 2, 0, 2, 3};
    UploadQuad(quad);
  }

  // The GL context has to be current here too, since every name is deleted through it.
  ~Impl() {
    for (Mesh& m : meshes) Free(m);
    Free(particleQuad);
    glDeleteBuffers(1, &instanceVbo);
    glDeleteBuffers(1, &particleVbo);
    glDeleteVertexArrays(1, &skyVao);
    for (auto& [_, t] : targets) FreeTarget(t);
  }

  static void Free(Mesh& m) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  // Leaves the old names in `t`, so the caller must overwrite them or drop the entry, as TargetFor
  // and the destructor do.
  static void FreeTarget(Target& t) {
    glDeleteFramebuffers(1, &t.fbo);
    glDeleteTextures(1, &t.color);
    glDeleteRenderbuffers(1, &t.depth);
  }

  void UploadMesh(Mesh& m, const MeshData& data) {
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)), data.vertices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &m.ibo);
    // The index buffer binding is stored in the bound vertex array, so this has to happen between
    // binding `m.vao` and unbinding it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint16_t)), data.indices.data(), GL_STATIC_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    // The instance attributes (four matrix columns and a colour) advance once per instance. Their
    // pointers are left unset here because the offset changes with each batch; DrawOrder sets them
    // just before drawing.
    for (GLuint a = 3; a <= 7; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
    m.indexCount = static_cast<GLsizei>(data.indices.size());
    // Unbound so that a later index buffer binding cannot end up in this mesh.
    glBindVertexArray(0);
  }

  void UploadQuad(const MeshData& data) {
    Mesh& m = particleQuad;
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    std::vector<float> corners;
    // Two floats per corner go in, to match the vec2 at location 0 of the particle shader.
    for (const MeshVertex& v : data.vertices) {
      corners.push_back(v.position.x);
      corners.push_back(v.position.y);
    }
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(corners.size() * sizeof(float)), corners.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glGenBuffers(1, &m.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint16_t)), data.indices.data(), GL_STATIC_DRAW);
    // Position with size, and colour, once per particle; DrawOrder points them at each system's
    // part of the buffer.
    for (GLuint a = 1; a <= 2; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
    m.indexCount = 6;
    glBindVertexArray(0);
  }

  // Grows a stream buffer to hold `bytes`, then fills it.
  static void Stream(GLuint vbo, std::size_t& capacity, const void* data, std::size_t bytes) {
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    if (bytes > capacity) {
      // At least doubles, so a slowly growing scene reallocates rarely: 11 models need 880 bytes,
      // and with a capacity of 800 the buffer becomes 1600. The buffer keeps its name but loses
      // its contents, which is fine as they are rewritten next.
      capacity = std::max(bytes, capacity * 2);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    }
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
  }

  Target& TargetFor(const RenderTexture& rt) {
    // A texture seen for the first time gets an empty entry here, whose zero `fbo` sends it on to
    // creation below.
    Target& t = targets[&rt];
    // This path binds nothing, while the creating path leaves the new framebuffer bound, so the
    // caller binds `fbo` itself either way.
    if (t.fbo && t.width == rt.Width() && t.height == rt.Height()) return t;
    if (t.fbo) FreeTarget(t);
    t.width = rt.Width();
    t.height = rt.Height();
    glGenTextures(1, &t.color);
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter expects mipmaps, and this texture has a single level.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glGenRenderbuffers(1, &t.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, t.width, t.height);
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    return t;
  }

  void SetMaterial(const SceneUniforms& u, const Material& m, GLuint tex, bool model) {
    // glUniform writes to the program in use, so the program `u` belongs to must already be
    // current.
    glUniform4f(u.color, m.color.r, m.color.g, m.color.b, m.color.a);
    // The model shaders have no uHasTexture; there the choice is compiled in as TEXTURED.
    if (u.hasTexture >= 0) glUniform1i(u.hasTexture, tex ? 1 : 0);
    if (tex) {
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, tex);
      glUniform1i(u.texture, 0);
    }
    if (model) {
      // The material holds degrees, the shader takes radians. A tile of 0 makes the shader keep
      // the mesh's own uv, which is what an untextured model gets.
      glUniform1f(u.yaw, glm::radians(m.GetFloat("_Rotation")));
      glUniform1f(u.tile, tex ? m.GetFloat("_Tile") : 0.0f);
    }
    SetBlend(m.blend);
    // Shadows lie on the ground they darken; the negative offset pulls them slightly towards the
    // viewer so the depth test does not make them flicker against it. Other materials switch it
    // off again, as the state would otherwise carry over.
    if (m.shading == MaterialShading::BlobShadow) {
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(-1, -2);
    } else {
      glDisable(GL_POLYGON_OFFSET_FILL);
    }
  }

  void Frame(const SceneUniforms& u, const GlProgram& p, const glm::mat4& view, const glm::mat4& proj,
             const RenderLook& look, bool additive) {
    p.Use();
    glUniformMatrix4fv(u.view, 1, GL_FALSE, glm::value_ptr(view));
    glUniformMatrix4fv(u.projection, 1, GL_FALSE, glm::value_ptr(proj));
    // The shader shifts a point by bend * past² / 1000, where past is its depth beyond the bias.
    // At depth 120 with a bias of 20, past is 100 and the shift is 10 times the bend.
    glUniform4f(u.bend, look.bend.x, look.bend.y, look.bias.x, look.bias.y);
    // Fog rises linearly between the two distances: with 50 and 150, a point at 100 is half
    // fogged. The last component is rewritten for each material by DrawOrder.
    glUniform4f(u.fog, look.fog ? 1.0f : 0.0f, look.fogStartDistance, look.fogEndDistance, additive ? 1.0f : 0.0f);
    glUniform3f(u.fogColor, look.fogColor.r, look.fogColor.g, look.fogColor.b);
  }

  void DrawCamera(const Camera& cam, const RenderLook& look, float aspect, SceneStats& stats, bool sky) {
    // Fills `order` with indices into the list, so Gather must have run for this world first.
    list.OrderFor(cam, order);
    const glm::mat4 view = cam.ViewMatrix(), proj = cam.ProjectionMatrix(aspect);
    skyWanted = sky;
    if (sky) {
      // Takes the corners of the far plane back to world space, where the sky shader subtracts the
      // eye to get each ray.
      skyInverseMatrix = glm::inverse(proj * view);
      skyEyePosition = cam.transform().position();
      skyHorizonColor = Vec3(look.fogColor.r, look.fogColor.g, look.fogColor.b);
      skyZenithColor = Vec3(cam.backgroundColor.r, cam.backgroundColor.g, cam.backgroundColor.b);
    }
    DrawOrder(view, proj, look, stats, nullptr);
    // DrawInterfaceModels calls DrawOrder directly and must not inherit this camera's sky.
    skyWanted = false;
  }

  // The sky over what the opaque models left: at the far plane, under the depth test.
  void DrawSky(SceneStats& stats) {
    skyProgram.Use();
    glUniformMatrix4fv(skyInverse, 1, GL_FALSE, glm::value_ptr(skyInverseMatrix));
    glUniform3f(skyEye, skyEyePosition.x, skyEyePosition.y, skyEyePosition.z);
    glUniform3f(skyHorizon, skyHorizonColor.x, skyHorizonColor.y, skyHorizonColor.z);
    glUniform3f(skyZenith, skyZenithColor.x, skyZenithColor.y, skyZenithColor.z);
    glDisable(GL_BLEND);
    // The full-screen triangle runs (-1,-1), (3,-1), (-1,3), counter-clockwise, which counts as a
    // back face under the GL_CW set by Draw and would be culled.
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_FALSE);
    glBindVertexArray(skyVao);
    // Its depth is exactly 1, equal to the cleared depth, so it passes only because Draw sets
    // GL_LEQUAL.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    ++stats.drawCalls;
  }

  // The models of `order`; `placed`, when given, holds their matrices in the order's own order.
  void DrawOrder(const glm::mat4& view, const glm::mat4& proj, const RenderLook& look, SceneStats& stats,
                 const glm::mat4* placed) {
    // Every instance of this camera in drawing order, in one upload.
    instances.resize(order.models.size());
    for (std::size_t k = 0; k < order.models.size(); ++k) {
      const ModelDraw& d = list.models()[order.models[k]];
      std::memcpy(instances[k].model, glm::value_ptr(placed ? placed[k] : d.model), sizeof instances[k].model);
      instances[k].color[0] = d.color.r;
      instances[k].color[1] = d.color.g;
      instances[k].color[2] = d.color.b;
      instances[k].color[3] = d.color.a;
    }
    Stream(instanceVbo, instanceCapacity, instances.data(), instances.size() * sizeof(ModelInstance));

    // Normalising a zero vector would give NaN; such a light shines straight down instead.
    const Vec3 light = glm::length(look.lightDirection) > 0 ? glm::normalize(look.lightDirection) : Vec3(0, -1, 0);
    // Programs keep their uniforms between cameras, so each variant has to be set up again on its
    // first use here.
    for (ModelVariant& v : variants) v.framed = false;
    const Material* bound = nullptr;
    // Opaque models go first because transparent ones write no depth and need theirs to be hidden
    // correctly. The sky comes between, so transparent models blend over it.
    for (const auto* batches : {&order.opaque, &order.transparent}) {
      if (batches == &order.transparent && skyWanted) {
        DrawSky(stats);
        bound = nullptr;  // the next batch puts its program and material back
      }
      for (const DrawBatch& b : *batches) {
        const ModelDraw& first = list.models()[order.models[b.first]];
        // Neighbouring batches with the same material object skip the program and state changes.
        if (first.material != bound) {
          const GLuint tex = textures.Get(first.material->mainTexture);
          // Chosen by the texture the cache returned, so a result of 0 falls back to the
          // untextured program.
          ModelVariant& v = variants[static_cast<std::size_t>(VariantOf(*first.material, tex != 0))];
          if (!v.framed) {
            Frame(v.u, v.program, view, proj, look, false);
            glUniform3f(v.u.lightDirection, light.x, light.y, light.z);
            glUniform3f(v.u.lightColor, look.lightColor.r, look.lightColor.g, look.lightColor.b);
            glUniform3f(v.u.ambient, look.ambientLight.r, look.ambientLight.g, look.ambientLight.b);
            v.framed = true;
          } else {
            v.program.Use();
          }
          SetMaterial(v.u, *first.material, tex, true);
          // Added light fades to nothing in the fog rather than to the fog's colour.
          glUniform4f(v.u.fog, look.fog ? 1.0f : 0.0f, look.fogStartDistance, look.fogEndDistance,
                      first.material->blend == MaterialBlend::Additive ? 1.0f : 0.0f);
          bound = first.material;
        }
        const Mesh& mesh = meshes[static_cast<std::size_t>(first.shape)];
        glBindVertexArray(mesh.vao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        const auto stride = static_cast<GLsizei>(sizeof(ModelInstance));
        // The batch's start is put into the attribute pointers. With `first` at 10 the base is
        // 800: the matrix columns start at 800, 816, 832 and 848, and the colour at 864.
        const std::size_t base = static_cast<std::size_t>(b.first) * sizeof(ModelInstance);
        for (GLuint col = 0; col < 4; ++col)
          glVertexAttribPointer(3 + col, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + col * 16));
        glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + 64));
        glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_SHORT, nullptr, static_cast<GLsizei>(b.count));
        ++stats.drawCalls;
        stats.instances += static_cast<int>(b.count);
      }
    }

    if (order.particles.empty()) return;
    // Particles of every system in one upload, one draw per system.
    std::size_t total = 0;
    for (std::uint32_t i : order.particles) total += list.particles()[i].system->particles().size();
    particleData.resize(total);
    std::size_t k = 0;
    // Has to visit the systems in the same order as the drawing loop below, whose running offset
    // finds each system's block.
    for (std::uint32_t i : order.particles) {
      const ParticleSystem& ps = *list.particles()[i].system;
      for (const Particle& p : ps.particles()) {
        const Color c = ps.ColorOf(p);
        particleData[k++] = {{p.position.x, p.position.y, p.position.z, ps.SizeOf(p)}, {c.r, c.g, c.b, c.a}};
      }
    }
    Stream(particleVbo, particleCapacity, particleData.data(), particleData.size() * sizeof(ParticleInstance));
    Frame(pu, particleProgram, view, proj, look, false);
    glDisable(GL_CULL_FACE);  // billboards are built in eye space, where the z flip does not apply
    glBindVertexArray(particleQuad.vao);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
    std::size_t offset = 0;
    for (std::uint32_t i : order.particles) {
      const ParticleDraw& d = list.particles()[i];
      const std::size_t n = d.system->particles().size();
      SetMaterial(pu, *d.material, textures.Get(d.material->mainTexture), false);
      // Particles blend and leave depth alone even when their material is not transparent, which
      // their faded edges need. It has to follow SetMaterial, which sets the blend from the
      // material.
      if (!d.material->isTransparent()) SetBlend(MaterialBlend::Transparent);
      glUniform4f(pu.fog, look.fog ? 1.0f : 0.0f, look.fogStartDistance, look.fogEndDistance,
                  d.material->blend == MaterialBlend::Additive ? 1.0f : 0.0f);
      glUniformMatrix4fv(pu.emitter, 1, GL_FALSE, glm::value_ptr(d.system->DrawMatrix()));
      const auto stride = static_cast<GLsizei>(sizeof(ParticleInstance));
      // After a system of 100 particles the next one starts at 100 * 32 = 3200 bytes, with its
      // colours from 3216.
      const std::size_t base = offset * sizeof(ParticleInstance);
      glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base));
      glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + 16));
      glDrawElementsInstanced(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr, static_cast<GLsizei>(n));
      offset += n;
      ++stats.drawCalls;
      stats.particles += static_cast<int>(n);
    }
    // Culling goes back on for the next camera, whose models rely on it.
    glEnable(GL_CULL_FACE);
  }
};

SceneRenderer::SceneRenderer(bool es, GlTextureCache& textures) : impl_(std::make_unique<Impl>(es, textures)) {}
// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares it.
SceneRenderer::~SceneRenderer() = default;

void SceneRenderer::Draw(World& world, PixelRect screen) {
  // Cleared once per frame; DrawInterfaceModels adds to the same counts afterwards.
  stats_ = {};
  Impl& s = *impl_;
  s.list.Gather(world);
  const RenderLook& look = RenderSettings::Current(world);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // The view flips z, so faces wound counter-clockwise in the world show clockwise.
  glFrontFace(GL_CW);
  Camera::AllByDepth(world, s.cameras);
  for (Camera* cam : s.cameras) {
    PixelRect vp;
    RenderTexture* target = cam->targetTexture.get();
    if (target) {
      // A framebuffer cannot be complete with an empty attachment, so such a camera is skipped.
      if (target->Width() <= 0 || target->Height() <= 0) continue;
      Target& t = s.TargetFor(*target);
      glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
      vp = cam->PixelViewport(t.width, t.height);
    } else {
      glBindFramebuffer(GL_FRAMEBUFFER, screenFbo_);
      vp = cam->PixelViewport(screen.w, screen.h);
      // The camera's viewport is relative to the game area, which may not start at the window's
      // corner.
      vp.x += screen.x;
      vp.y += screen.y;
    }
    // Also keeps the aspect ratio below from dividing by zero.
    if (vp.w <= 0 || vp.h <= 0) continue;
    glViewport(vp.x, vp.y, vp.w, vp.h);
    // glClear ignores the viewport but obeys the scissor, so this keeps one camera's clear out of
    // the others' areas.
    glEnable(GL_SCISSOR_TEST);
    glScissor(vp.x, vp.y, vp.w, vp.h);
    // A depth clear does nothing while depth writes are off, and the previous camera may have
    // ended on a transparent material.
    glDepthMask(GL_TRUE);
    if (cam->clearFlags == CameraClear::SolidColor) {
      const Color& c = cam->backgroundColor;
      glClearColor(c.r, c.g, c.b, c.a);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (cam->clearFlags == CameraClear::DepthOnly) {
      glClear(GL_DEPTH_BUFFER_BIT);
    }
    // A camera showing the run (on the screen, in fog, clearing to its colour) gets a sky.
    const bool sky = !target && look.fog && cam->clearFlags == CameraClear::SolidColor;
    s.DrawCamera(*cam, look, static_cast<float>(vp.w) / static_cast<float>(vp.h), stats_, sky);
    glDisable(GL_SCISSOR_TEST);
    if (target) {
      glPixelStorei(GL_PACK_ALIGNMENT, 4);
      // Reads the whole texture, not just the viewport, while its framebuffer is still bound, and
      // waits for the GPU to finish. Pixels() must hold width * height * 4 bytes, 131072 for 256
      // by 128; the bottom row comes first.
      glReadPixels(0, 0, target->Width(), target->Height(), GL_RGBA, GL_UNSIGNED_BYTE, target->Pixels().data());
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, screenFbo_);
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDepthMask(GL_TRUE);
}

}  // namespace bw

namespace bw {

void SceneRenderer::DrawInterfaceModels(World& world, const UiSystem& ui, PixelRect screen) {
  Impl& s = *impl_;
  // Replaces the last camera's order but still points into the list from Draw.
  s.list.OrderInterface(s.order);
  if (s.order.models.empty()) return;
  // Each model keeps its place relative to the element it stands in; the element's
  // rectangle gives the screen place and the size (a unit is 0.8 of its height).
  s.placed.resize(s.order.models.size());
  const GameObject* anchor = nullptr;
  glm::mat4 toScreen(0);
  for (std::size_t k = 0; k < s.order.models.size(); ++k) {
    const ModelDraw& d = s.list.models()[s.order.models[k]];
    // Models of one element that follow each other share the matrix. A null anchor matches the
    // starting value and keeps the zero matrix, which collapses the model to a point.
    if (d.uiAnchor != anchor) {
      anchor = d.uiAnchor;
      toScreen = glm::mat4(0);  // not drawn unless the element shows
      bool shown = false;
      UiRect rect, clip;
      bool clipped = false;
      for (const UiDrawItem& item : ui.lastDrawList())
        if (item.graphic && &item.graphic->gameObject() == anchor) {
          shown = true;
          rect = item.screenRect;
          clipped = item.clipped;
          clip = item.clipRect;
          break;
        }
      // Only the centre is tested against the clip, so a model stays whole until half its element
      // has scrolled out, then disappears at once.
      const Vec2 centre(rect.x + rect.width * 0.5f, rect.y + rect.height * 0.5f);
      if (clipped && (centre.x < clip.x || centre.x > clip.x + clip.width || centre.y < clip.y ||
                      centre.y > clip.y + clip.height))
        shown = false;
      if (shown) {
        // An element 200 pixels high gives 160 pixels to a unit.
        const float unit = rect.height * 0.8f;
        // Read from the right: world space to the anchor's own space, scaled to pixels, then moved
        // to the centre of the rectangle. The inverse cancels the anchor's own place in the world.
        toScreen = glm::translate(glm::mat4(1), Vec3(centre, 0)) * glm::scale(glm::mat4(1), Vec3(unit)) *
                   glm::inverse(anchor->transform().localToWorldMatrix());
      }
    }
    s.placed[k] = toScreen * d.model;
  }
  glViewport(screen.x, screen.y, screen.w, screen.h);
  glEnable(GL_SCISSOR_TEST);
  glScissor(screen.x, screen.y, screen.w, screen.h);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  // Without this the scene's depth would hide the models; among themselves they still need the
  // depth test.
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);
  // Seen from the front as a camera looking along +z sees it: the view flips z.
  const glm::mat4 view = glm::scale(glm::mat4(1), Vec3(1, 1, -1));
  // One unit is one pixel, with the origin at the bottom left, and models have 4000 pixels of
  // depth either way before they are clipped.
  const glm::mat4 proj = glm::ortho(0.0f, static_cast<float>(screen.w), 0.0f, static_cast<float>(screen.h), -4000.0f, 4000.0f);
  // A copy, since the fog and bend are switched off for this pass alone.
  RenderLook look = RenderSettings::Current(world);
  look.fog = false;
  look.bend = Vec2(0);
  look.bias = Vec2(0);
  s.DrawOrder(view, proj, look, stats_, s.placed.data());
  glDisable(GL_SCISSOR_TEST);
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  // Draw turns the depth test back on at the start of the next frame.
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
}

}  // namespace bw
