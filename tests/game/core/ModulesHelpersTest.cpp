/*
 * Checks helper functions of Modules one at a time: item times, number parsing and the conversion
 * of seconds to steps, then the helpers that search and change a tree of scene objects. The tree
 * tests share a fixture that holds only a world, in which each test builds the few named objects
 * it needs. Modules keeps its values in static fields, so a test that changes them has to put the
 * defaults back.
 */
#include <gtest/gtest.h>

#include "engine/scene/Layers.h"
#include "engine/scene/Renderer.h"
#include "engine/scene/World.h"
#include "game/core/Modules.h"

namespace {

// Three upgrade levels are raised and the others stay as ResetToDefaults leaves them, so the table
// mixes upgraded ranges with plain ones. In each pair x is the lower end of the time range and y
// the upper.
TEST(ModulesHelpersTest, GetTimeItemUseAddsTheUpgradeToBothEnds) {
  Modules::ResetToDefaults();
  Modules::levelUpgradeSkis = 2;
  Modules::levelUpgradeMagnet = 10;
  Modules::levelUpgradeCable = 1;
  struct Case {
    TypeItems item;
    bw::Vec2 expected;
  } cases[] = {{TypeItems::hoverboard, {16, 18}}, {TypeItems::magnet, {35, 40}}, {TypeItems::balloon, {16, 18}},
               {TypeItems::hoverbike, {8, 13}},   {TypeItems::sneaker, {5, 10}}};
  for (const auto& c : cases) {
    const bw::Vec2 r = Modules::GetTimeItemUse(c.item);
    EXPECT_FLOAT_EQ(r.x, c.expected.x) << static_cast<int>(c.item);
    EXPECT_FLOAT_EQ(r.y, c.expected.y) << static_cast<int>(c.item);
  }
  // The levels are static and would otherwise leak into the next test in the same process.
  Modules::ResetToDefaults();
}

TEST(ModulesHelpersTest, IntParseFastReadsDigitsAndNeverOverflowsUndefinedly) {
  struct Case {
    const char* text;
    int expected;
  } cases[] = {{"0", 0}, {"007", 7}, {"", 0}, {"5000", 5000}, {"2147483647", 2147483647}};
  // Leading zeros are harmless, an empty text counts as 0, and the largest int still parses
  // exactly.
  for (const auto& c : cases) EXPECT_EQ(Modules::IntParseFast(c.text), c.expected) << c.text;
  // Far too long for an int: wraps (the sanitizer would stop a signed overflow).
  (void)Modules::IntParseFast(std::string(400, '9'));
  (void)Modules::IntParseFast("\xff\xfe-x");
}

// With the world's step of 0.02 s, one second is 50 steps and 90 seconds are 4500. A negative time
// gives 0 steps, not a negative count.
TEST(ModulesHelpersTest, SecondsToTimePerFrameCountsFixedStepsRoundedUp) {
  bw::World world{bw::ProgramServices()};
  for (auto [seconds, steps] : {std::pair{0, 0}, {1, 50}, {3, 150}, {10, 500}, {90, 4500}, {1000, 50000}, {-2, 0}}) {
    EXPECT_EQ(Modules::SecondsToTimePerFrame(seconds), steps) << seconds;
  }
  // The step length is taken from the world's clock: 1 / 0.03 is 33.3, which rounds up to 34, so
  // an item never lasts shorter than its seconds.
  world.time().fixedDeltaTime = 0.03f;
  EXPECT_EQ(Modules::SecondsToTimePerFrame(1), 34);
}

class SceneHelpersTest : public ::testing::Test {
 protected:
  bw::GameObject* Make(const std::string& name, bw::GameObject* parent = nullptr) {
    return world.CreateObject(name, parent);
  }
  bw::World world{bw::ProgramServices()};
};

// The Bone under A lies one level deeper than the one under B. A search level by level would find
// B's first, so getting A's proves that a whole branch is finished before the next child is tried.
TEST_F(SceneHelpersTest, GetChildGameObjectSearchesDepthFirstInChildOrder) {
  auto* root = Make("Hero");
  auto* a = Make("A", root);
  auto* b = Make("B", root);
  auto* boneUnderA = Make("Bone", Make("Deep", a));
  Make("Bone", b);
  EXPECT_EQ(Modules::GetChildGameObject(root, "Bone"), boneUnderA);
  EXPECT_EQ(Modules::GetChildGameObject(root, "Hero"), nullptr) << "the object itself is not tested";
  EXPECT_EQ(Modules::GetChildGameObject(root, "B"), b);
  EXPECT_EQ(Modules::GetChildGameObject(root, "Nope"), nullptr);
}

TEST_F(SceneHelpersTest, SetLayerWithAndWithoutChildren) {
  const int terrain = bw::Layers::Define("Vok-Terrain");
  auto* root = Make("root");
  auto* child = Make("child", root);
  auto* grand = Make("grand", child);
  Modules::SetLayer(root, "Vok-Terrain", false);
  EXPECT_EQ(root->layer(), terrain);
  EXPECT_EQ(child->layer(), 0);
  Modules::SetLayer(root, "Vok-Terrain", true);
  EXPECT_EQ(grand->layer(), terrain);
}

// The list names the children to stop at, and the flag is the new enabled state. Shadow has no
// renderer of its own, so the check looks at the one below it.
TEST_F(SceneHelpersTest, SetAllRendererSkipsStoppedSubtrees) {
  auto* root = Make("root");
  auto* keep = Make("Shadow", root);
  auto* keepChild = Make("inner", keep);
  auto* other = Make("Body", root);
  auto* rRoot = root->AddComponent<bw::Renderer>();
  auto* rKeepChild = keepChild->AddComponent<bw::Renderer>();
  auto* rOther = other->AddComponent<bw::Renderer>();
  Modules::SetAllRenderer(&root->transform(), {"Shadow"}, false);
  EXPECT_FALSE(rRoot->enabled());
  EXPECT_FALSE(rOther->enabled());
  EXPECT_TRUE(rKeepChild->enabled()) << "a stopped child is skipped with its whole subtree";
}

TEST_F(SceneHelpersTest, SetModelUseItemAttachesACopyToTheBone) {
  auto* hero = Make("Hero");
  auto* bone = Make("HandR", Make("Arm", hero));
  hero->transform().SetPosition({0, 0, 5});
  auto* magnet = Make("Magnet");
  magnet->transform().SetLocalScale({2, 2, 2});
  auto* setup = magnet->AddComponent<ItemAddHero>();
  // Each entry holds a hero code, a bone name, then position, angles and scale. The entry for 002
  // comes first with other numbers, so a lookup that ignored the code would show up in the checks.
  setup->setupItem = {{"002", "HandR", {9, 9, 9}, {0, 0, 0}, {1, 1, 1}},
                      {"001", "HandR", {0, 0.5f, 0}, {0, 90, 0}, {0.5f, 1, 2}}};
  const std::size_t before = world.roots().size();

  // Two ways to get none: code 007 has no entry, while 009 has one that names a bone the hero
  // lacks.
  EXPECT_EQ(Modules::SetModelUseItem(&hero->transform(), "007", magnet, "ItemMagnet", true), nullptr);
  setup->setupItem.push_back({"009", "NoSuchBone", {}, {}, {1, 1, 1}});
  EXPECT_EQ(Modules::SetModelUseItem(&hero->transform(), "009", magnet, "ItemMagnet", true), nullptr);
  EXPECT_EQ(world.roots().size(), before) << "nothing is created when it returns none";
  EXPECT_EQ(bone->childCount(), 0);

  bw::GameObject* copy = Modules::SetModelUseItem(&hero->transform(), "001", magnet, "ItemMagnet", true);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name(), "ItemMagnet");
  EXPECT_EQ(copy->parent(), bone);
  EXPECT_FLOAT_EQ(copy->transform().localPosition().y, 0.5f);
  EXPECT_FLOAT_EQ(copy->transform().localEulerAngles().y, 90);
  // The entry's scale multiplies the model's own scale of 2: 2 * 0.5 = 1 in x and 2 * 2 = 4 in z.
  EXPECT_FLOAT_EQ(copy->transform().localScale().x, 1.0f);
  EXPECT_FLOAT_EQ(copy->transform().localScale().z, 4.0f);
  EXPECT_NE(copy->GetComponent<ItemAddHero>(), setup) << "the copy has its own components";

  // Hiding only switches the copy off and leaves it on the bone, so the removal below can still
  // find it by name. The handle turns empty once the tick has carried out the destruction.
  EXPECT_EQ(Modules::HideModelUseItem(&hero->transform(), "ItemMagnet"), copy);
  EXPECT_FALSE(copy->activeSelf());
  bw::Handle<bw::GameObject> h(copy);
  Modules::RemoveModelUseItem(&hero->transform(), "ItemMagnet");
  world.Tick(0.02f);
  EXPECT_FALSE(h);
}

}  // namespace
