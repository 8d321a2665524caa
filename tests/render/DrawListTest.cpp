/*
 * Builds small worlds of model renderers and particle systems and checks which of them a camera
 * draws, and in what order. Each test places its objects along z, gathers the world into the draw
 * list, then has the list fill an order for the fixture's camera. That order holds indices into
 * the gathered list rather than copies, so a check has to look up each index there. Gathering must
 * follow the scene's last change, and ordering must follow gathering.
 */
#include <gtest/gtest.h>

#include "engine/graphics/Camera.h"
#include "engine/graphics/ParticleSystem.h"
#include "engine/model/ModelRenderer.h"
#include "engine/render/DrawList.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"

namespace {

using bw::Vec3;

struct DrawListTest : ::testing::Test {
  // With the camera at z = -10, an object at z = 5 is 15 away, the figure the grouping test
  // expects as the nearest distance.
  DrawListTest() { cam->transform().SetPosition({0, 0, -10}); }
  bw::ModelRenderer* At(float z, std::shared_ptr<bw::Material> m, bw::PrimitiveShape shape = bw::PrimitiveShape::Box,
                        int layer = 0) {
    auto model = bw::ModelDescription::Create("m");
    model->AddPart("p", shape);
    auto* r = world.CreateObject("r")->AddComponent<bw::ModelRenderer>();
    r->gameObject().SetLayer(layer);
    r->transform().SetPosition({0, 0, z});
    r->SetModel(model);
    r->SetSharedMaterial(std::move(m));
    return r;
  }
  // The z of each drawn part, in drawing order.
  std::vector<float> Order(std::uint32_t from, std::uint32_t to) const {
    // The fourth column of the model matrix holds the translation, so its z is the world position
    // given to At.
    std::vector<float> z;
    for (std::uint32_t i = from; i < to; ++i) z.push_back(list.models()[order.models[i]].model[3].z);
    return z;
  }
  // The world is declared before the camera because members initialise in declaration order and
  // the camera is created inside it.
  bw::World world{bw::ProgramServices()};
  bw::Camera* cam = world.CreateObject("cam")->AddComponent<bw::Camera>();
  std::shared_ptr<bw::Material> stone = bw::Material::Create("stone"), wood = bw::Material::Create("wood");
  std::shared_ptr<bw::Material> glass = [] {
    auto m = bw::Material::Create("glass");
    m->blend = bw::MaterialBlend::Transparent;
    return m;
  }();
  bw::DrawList list;
  bw::DrawList::CameraOrder order;
};

TEST_F(DrawListTest, OpaquePartsGroupByMaterialAndShapeNearestGroupFirst) {
  At(30, stone);
  At(5, wood);
  At(10, stone);
  At(20, wood, bw::PrimitiveShape::Sphere);
  At(40, wood);
  At(15, nullptr);  // the default material
  list.Gather(world);
  list.OrderFor(*cam, order);
  ASSERT_EQ(order.opaqueCount, 6u);
  // wood boxes (nearest 5), stone boxes (10), default (15), wood spheres (20).
  ASSERT_EQ(order.opaque.size(), 4u);
  // Groups sort by their nearest member, so the wood box at 40 still draws before the stone box at
  // 10: its group starts at 5.
  const std::uint32_t counts[] = {2, 2, 1, 1};
  for (std::size_t b = 0; b < 4; ++b) {
    EXPECT_EQ(order.opaque[b].count, counts[b]);
    const bw::ModelDraw& first = list.models()[order.models[order.opaque[b].first]];
    for (std::uint32_t k = 0; k < order.opaque[b].count; ++k) {
      const bw::ModelDraw& d = list.models()[order.models[order.opaque[b].first + k]];
      EXPECT_EQ(d.material, first.material);
      EXPECT_EQ(d.shape, first.shape);
    }
  }
  EXPECT_FLOAT_EQ(order.opaque[0].nearest, 15);
  EXPECT_EQ(list.models()[order.models[order.opaque[2].first]].material, &bw::DefaultMaterial());
}

TEST_F(DrawListTest, TransparentPartsDrawAfterTheOpaqueOnesFarthestFirst) {
  At(12, glass);
  At(30, glass);
  At(8, stone);
  At(20, glass);
  list.Gather(world);
  list.OrderFor(*cam, order);
  EXPECT_EQ(order.opaqueCount, 1u);
  // Slot 0 holds the one opaque part, so the transparent ones fill slots 1 to 3.
  EXPECT_EQ(Order(1, 4), (std::vector<float>{30, 20, 12}));
}

TEST_F(DrawListTest, HiddenPartsDisabledRenderersAndCulledLayersAreLeftOut) {
  auto* shown = At(1, stone);
  At(2, stone)->SetEnabled(false);
  At(3, stone)->gameObject().SetActive(false);
  At(4, stone, bw::PrimitiveShape::Box, 5);
  auto* posed = At(6, stone);
  auto two = bw::ModelDescription::Create("two");
  two->AddPart("a", bw::PrimitiveShape::Box);
  two->AddPart("b", bw::PrimitiveShape::Box, {}, Vec3(0, 1, 0));
  posed->SetModel(two);
  posed->GetPart("b")->SetActive(false);
  cam->cullingMask = ~(1 << 5);
  list.Gather(world);
  list.OrderFor(*cam, order);
  EXPECT_EQ(Order(0, static_cast<std::uint32_t>(order.models.size())), (std::vector<float>{1, 6}));
  // The three are the parts at z = 1 and 4 and part "a" at 6.
  EXPECT_EQ(list.models().size(), 3u);  // the culled layer is gathered, the camera skips it
  (void)shown;
}

TEST_F(DrawListTest, ParticleSystemsWithParticlesDrawFarthestFirst) {
  // The depths are out of order so that creation order cannot pass for sorted order.
  for (float z : {5.0f, 25.0f, 15.0f}) {
    auto* p = world.CreateObject("fx")->AddComponent<bw::ParticleSystem>();
    p->transform().SetPosition({0, 0, z});
    p->Emit(3);
  }
  world.CreateObject("idle")->AddComponent<bw::ParticleSystem>()->Clear();
  list.Gather(world);
  list.OrderFor(*cam, order);
  ASSERT_EQ(order.particles.size(), 3u);
  std::vector<float> z;
  for (std::uint32_t i : order.particles) z.push_back(list.particles()[i].system->transform().position().z);
  EXPECT_EQ(z, (std::vector<float>{25, 15, 5}));
  EXPECT_EQ(list.particles()[0].material, &bw::DefaultParticleMaterial());
}

}  // namespace
