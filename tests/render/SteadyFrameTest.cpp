// Drawing a scene that does not change allocates nothing once the buffers have grown.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/graphics/Camera.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/ParticleSystem.h"
#include "engine/model/ModelRenderer.h"
#include "engine/render/GlTextureCache.h"
#include "engine/render/GlWindow.h"
#include "engine/render/SceneRenderer.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"

namespace {
// Atomic because the replaced operators serve every thread of the process. The count only grows,
// so a test reads it before and after and takes the difference.
std::atomic<long> allocations{0};
}  // namespace

// Every allocation of the program is counted; the tests look at the count between frames.
void* operator new(std::size_t n) {
  ++allocations;
  // malloc(0) may return null, which would look like running out of memory; one byte always gives
  // operator new the distinct pointer it owes.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Goes through the single-object form, so an array is counted once.
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  ++allocations;  // stable sorts and partitions ask for their buffers this way
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return operator new(n, std::nothrow); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
// Memory from the operators above comes from malloc, so the matching deletes must go to free,
// whichever form the compiler picks.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(SteadyFrameTest, ASceneThatDoesNotChangeDrawsWithoutAllocating) {
  if (!bw::GlWindow::DisplayAvailable()) GTEST_SKIP() << "no display";
  bw::WindowOptions o;
  o.hidden = true;
  o.vsync = false;
  bw::GlWindow window(o);
  bw::GlTextureCache textures;
  bw::SceneRenderer renderer(window.isES(), textures);
  bw::World world{bw::ProgramServices()};
  bw::ParticleUpdateSystem particles;
  world.AddSystem(&particles);
  auto* cam = world.CreateObject("cam")->AddComponent<bw::Camera>();
  cam->transform().SetPosition({0, 3, -8});
  auto target = std::make_shared<bw::RenderTexture>(60, 80);
  // A second camera with its own target puts off-screen drawing under the same rule.
  auto* race = world.CreateObject("race")->AddComponent<bw::Camera>();
  race->targetTexture = target;
  auto model = bw::ModelDescription::Create("m");
  model->AddPart("a", bw::PrimitiveShape::Box);
  model->AddPart("b", bw::PrimitiveShape::Sphere, {}, bw::Vec3(0, 1, 0));
  auto glass = bw::Material::Create("glass", {1, 1, 1, 0.5f});
  glass->blend = bw::MaterialBlend::Transparent;
  // Forty objects of two parts make 80 boxes and spheres; i = 0, 3, ... 39 turns 14 objects to
  // glass, so opaque and blended drawing both run.
  for (int i = 0; i < 40; ++i) {
    auto* r = world.CreateObject("r")->AddComponent<bw::ModelRenderer>();
    r->transform().SetPosition({static_cast<float>(i % 5) - 2.0f, 0, static_cast<float>(i)});
    r->SetModel(model);
    if (i % 3 == 0) r->SetSharedMaterial(glass);
  }
  auto* fx = world.CreateObject("fx")->AddComponent<bw::ParticleSystem>();
  fx->rateOverTime = 100;
  fx->maxParticles = 50;
  const bw::PixelRect screen{0, 0, 480, 800};
  // Two seconds of warm-up: at 100 particles a second the limit of 50 is reached after about half
  // a second, well before counting starts.
  for (int i = 0; i < 120; ++i) {
    world.Tick(1.0f / 60.0f);
    renderer.Draw(world, screen);
  }
  long drawing = 0;
  for (int i = 0; i < 60; ++i) {
    world.Tick(1.0f / 60.0f);
    // Read after Tick, so what the world's update allocates is left out and only Draw is measured.
    const long before = allocations.load();
    renderer.Draw(world, screen);
    drawing += allocations.load() - before;
  }
  EXPECT_EQ(drawing, 0);
  // Guards against passing by drawing nothing: one pass over the models gives 80 instances, so
  // more than that must have been drawn.
  EXPECT_GT(renderer.stats().instances, 80);
  EXPECT_EQ(fx->particleCount(), 50);
}

}  // namespace
