/*
 * Checks models made of primitive parts, first as plain descriptions and then as live objects. A
 * ModelDescription holds the parts and works out their parents, matrices and bounds; ModelRenderer
 * turns it into child objects named after the parts. Clips then move those objects by name, and
 * the renderer's bounds follow them. The Runner model is shared by most of the renderer tests, so
 * its numbers come back in their expected values.
 */
#include <gtest/gtest.h>

#include "engine/animation/Animation.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/model/ModelRenderer.h"
#include "engine/scene/World.h"

namespace {

using bw::PrimitiveShape;
using bw::Vec3;

// Compares with a small tolerance, since rotated corners do not come out exact in floats.
void ExpectVec(const Vec3& got, const Vec3& want) {
  EXPECT_NEAR(got.x, want.x, 1e-4f);
  EXPECT_NEAR(got.y, want.y, 1e-4f);
  EXPECT_NEAR(got.z, want.z, 1e-4f);
}

// The bounds are the axis-aligned box around the part after scale, rotation and offset. For the
// turned box, 2 x 1 x 4 has half sizes 1, 0.5 and 2; a quarter turn about y swaps x and z, which
// gives 2, 0.5 and 1.
TEST(ModelBoundsTest, BoundsCoverThePartsWithTheirOffsetsRotationsAndScales) {
  struct Case {
    const char* what;
    PrimitiveShape shape;
    Vec3 position, rotation, scale;
    Vec3 min, max;
  };
  const Case cases[] = {
      {"unit box", PrimitiveShape::Box, Vec3(0), Vec3(0), Vec3(1), Vec3(-0.5f), Vec3(0.5f)},
      {"moved, scaled box", PrimitiveShape::Box, Vec3(1, 2, 3), Vec3(0), Vec3(2, 1, 4), Vec3(0, 1.5f, 1),
       Vec3(2, 2.5f, 5)},
      {"box turned a quarter about y", PrimitiveShape::Box, Vec3(0), Vec3(0, 90, 0), Vec3(2, 1, 4), Vec3(-2, -0.5f, -1),
       Vec3(2, 0.5f, 1)},
      {"cylinder is 2 tall", PrimitiveShape::Cylinder, Vec3(0, 1, 0), Vec3(0), Vec3(1), Vec3(-0.5f, 0, -0.5f),
       Vec3(0.5f, 2, 0.5f)},
      {"capsule laid down", PrimitiveShape::Capsule, Vec3(0), Vec3(0, 0, 90), Vec3(1), Vec3(-1, -0.5f, -0.5f),
       Vec3(1, 0.5f, 0.5f)},
      {"plane is flat 10x10", PrimitiveShape::Plane, Vec3(0), Vec3(0), Vec3(0.1f), Vec3(-0.5f, 0, -0.5f),
       Vec3(0.5f, 0, 0.5f)},
      {"quad stands in x-y", PrimitiveShape::Quad, Vec3(0, 0, 2), Vec3(0), Vec3(3), Vec3(-1.5f, -1.5f, 2),
       Vec3(1.5f, 1.5f, 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto m = bw::ModelDescription::Create("m");
    m->AddPart("p", c.shape, {}, c.position, c.rotation, c.scale);
    const bw::Bounds b = m->LocalBounds();
    ExpectVec(b.min(), c.min);
    ExpectVec(b.max(), c.max);
  }
}

// A small runner: a body, a head on it, and an arm hanging from the body by name.
std::shared_ptr<bw::ModelDescription> Runner() {
  auto m = bw::ModelDescription::Create("Runner");
  m->AddPart("Body", PrimitiveShape::Box, {1, 0, 0, 1}, Vec3(0, 1, 0), Vec3(0), Vec3(1, 2, 1));
  // The last argument is the parent's index, so the head hangs from part 0, the body. The body's
  // scale of 2 in y stretches whatever hangs from it.
  m->AddPart("Head", PrimitiveShape::Sphere, {1, 1, 1, 1}, Vec3(0, 0.75f, 0), Vec3(0), Vec3(0.5f, 0.25f, 0.5f), 0);
  auto& arm = m->AddPart("Arm", PrimitiveShape::Capsule, {0, 0, 1, 1}, Vec3(1, 0, 0), Vec3(0), Vec3(0.2f, 0.25f, 0.2f));
  arm.parentName = "Body";
  return m;
}

TEST(ModelBoundsTest, ChildPartsArePlacedInTheirParentsSpace) {
  auto m = Runner();
  EXPECT_EQ(m->ParentOf(1), 0);
  EXPECT_EQ(m->ParentOf(2), 0) << "a parent given by name";
  // Head: body space y 0.75 is model y 1 + 0.75 * 2; its 0.5 across scaled by the body.
  const bw::Bounds head = bw::PrimitiveBounds(PrimitiveShape::Sphere).Transformed(m->PartMatrix(1));
  ExpectVec(head.center, Vec3(0, 2.5f, 0));
  ExpectVec(head.extents, Vec3(0.25f, 0.25f, 0.25f));
  // The body gives the lower corner and z. The arm reaches furthest in x, at 1 + 0.5 * 0.2 = 1.1,
  // and the head's top is highest, at 2.5 + 0.25 = 2.75.
  const bw::Bounds all = m->LocalBounds();
  ExpectVec(all.min(), Vec3(-0.5f, 0, -0.5f));
  ExpectVec(all.max(), Vec3(1.1f, 2.75f, 0.5f));
}

// Part 0 names the later part b both by index and by name, and neither counts. As a parent has to
// come earlier in the list, a chain of parents can never form a loop. An index past the end also
// reads as -1.
TEST(ModelBoundsTest, AParentThatIsNotAnEarlierPartReadsAsNone) {
  auto m = bw::ModelDescription::Create("m");
  m->AddPart("a", PrimitiveShape::Box, {}, Vec3(0), Vec3(0), Vec3(1), 1);
  m->AddPart("b", PrimitiveShape::Box, {}, Vec3(0), Vec3(0), Vec3(1), 0);
  m->parts[0].parentName = "b";
  EXPECT_EQ(m->ParentOf(0), -1);
  EXPECT_EQ(m->ParentOf(1), 0);
  EXPECT_EQ(m->ParentOf(7), -1);
}

class ModelRendererTest : public ::testing::Test {
 protected:
  void SetUp() override { world.AddSystem(&system); }
  // Declared before the world, so it is destroyed after the world that holds a pointer to it.
  bw::AnimationSystem system;
  bw::World world{bw::ProgramServices()};
};

TEST_F(ModelRendererTest, MakesChildObjectsNamedAfterThePartsAndBoundsFollowTheObject) {
  auto* hero = world.CreateObject("hero");
  auto* r = hero->AddComponent<bw::ModelRenderer>();
  r->SetModel(Runner());
  ASSERT_EQ(r->partCount(), 3);
  bw::GameObject* body = hero->FindChild("Body");
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->FindChild("Head"), r->GetPart("Head"));
  EXPECT_EQ(body->FindChild("Arm"), r->GetPart(2));
  // The part's own scale, without the body's, because the object sits under the body and gets that
  // from its parent.
  ExpectVec(r->GetPart("Arm")->transform().localScale(), Vec3(0.2f, 0.25f, 0.2f));

  hero->transform().SetPosition(Vec3(0, 0, 10));
  hero->transform().SetLocalScale(Vec3(2));
  // The model's box from (-0.5, 0, -0.5) to (1.1, 2.75, 0.5), doubled by the scale and then moved
  // 10 along z.
  const bw::Bounds b = r->bounds();
  ExpectVec(b.min(), Vec3(-1, 0, 9));
  ExpectVec(b.max(), Vec3(2.2f, 5.5f, 11));

  r->tint = {0.5f, 1, 1, 0.5f};
  // The tint multiplies the part's colour channel by channel, alpha included: red (1, 0, 0, 1)
  // becomes (0.5, 0, 0, 0.5).
  EXPECT_EQ(r->PartColor(0), (bw::Color{0.5f, 0, 0, 0.5f}));
}

TEST_F(ModelRendererTest, ACopyReusesItsCopiedPartsAndAnotherModelReplacesThem) {
  auto* hero = world.CreateObject("hero");
  hero->AddComponent<bw::ModelRenderer>()->SetModel(Runner());
  bw::GameObject* copy = world.Instantiate(*hero);
  auto* r = copy->GetComponent<bw::ModelRenderer>();
  // Instantiate copies the part objects along with the hero. The copied renderer has to take those
  // over; building its own would leave two bodies.
  ASSERT_EQ(copy->childCount(), 1);
  EXPECT_EQ(copy->GetChild(0)->childCount(), 2) << "no second set of parts";
  EXPECT_EQ(r->GetPart("Head")->parent(), copy->GetChild(0));

  auto crate = bw::ModelDescription::Create("Crate");
  crate->AddPart("Body", PrimitiveShape::Box);
  r->SetModel(crate);
  // The old parts are counted only after a tick, by which time they have left the object.
  world.Tick(0.02f);
  ASSERT_EQ(copy->childCount(), 1);
  EXPECT_EQ(copy->GetChild(0)->childCount(), 0) << "parts the new model lacks are gone";
  // The part named Body stood at y 1 in the runner; it now has the crate's position.
  ExpectVec(copy->GetChild(0)->transform().localPosition(), Vec3(0));
}

TEST_F(ModelRendererTest, AClipPosesThePartsByName) {
  auto* hero = world.CreateObject("hero");
  auto* r = hero->AddComponent<bw::ModelRenderer>();
  r->SetModel(Runner());
  auto* anim = hero->AddComponent<bw::Animation>();
  auto wave = bw::AnimationClip::Create("wave", 1.0f, bw::WrapMode::Loop);
  // A track can give just the part's name, as here, or its path from the renderer's object, as for
  // the head.
  wave->Track("Arm").EulerKey(0, Vec3(0, 0, 0)).EulerKey(1, Vec3(0, 0, 90));
  wave->Track("Body/Head").PositionKey(0, Vec3(0, 0.75f, 0)).PositionKey(1, Vec3(0, 1.75f, 0));
  anim->AddClip(wave);
  const float headTopBefore = r->bounds().max().y;
  anim->Play("wave");
  // Five ticks of 0.1 s reach the middle of the one second clip: 45 of 90 degrees, and 0.75 + 0.5
  // = 1.25 for the head.
  for (int i = 0; i < 5; ++i) world.Tick(0.1f);
  EXPECT_NEAR(r->GetPart("Arm")->transform().localEulerAngles().z, 45, 1e-3f);
  EXPECT_NEAR(r->GetPart("Head")->transform().localPosition().y, 1.25f, 1e-5f);
  // The head rose by 0.5 in the body's space, and the body's scale of 2 makes that 1.0 in the
  // world.
  EXPECT_NEAR(r->bounds().max().y, headTopBefore + 1.0f, 1e-4f) << "bounds follow the posed parts";
  r->BuildParts();
  EXPECT_NEAR(r->GetPart("Head")->transform().localPosition().y, 0.75f, 1e-5f) << "building again undoes the pose";
}

}  // namespace
