/*
 * Checks how transforms turn local values into world ones, and how the object tree, name and tag
 * lookups, layers and copies behave around them. Each test builds its own world, places objects in
 * it and compares what they report with values worked out by hand. The cached world values are
 * checked differently: a table of changes is applied above a leaf, whose values are then compared
 * with a matrix rebuilt from local values alone. Version counters are read before and after, to
 * show which changes they notice. The last test copies an object and checks both its placement and
 * what it sees on waking.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/scene/Layers.h"
#include "engine/scene/World.h"

namespace {

// Allows a small error on each axis, since rotations and matrix products round. `what` names the
// failing case.
void ExpectNear(const bw::Vec3& a, const bw::Vec3& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

class TransformTest : public ::testing::Test {
 protected:
  bw::World world{bw::ProgramServices()};
};

TEST_F(TransformTest, EulerAnglesReadBackAsSet) {
  auto& t = world.CreateObject("t")->transform();
  // Compared exactly, so the angles must be remembered as given and not derived from the rotation:
  // -30 and 400 lie outside [0, 360), and at a pitch of 90 yaw and roll can no longer be told
  // apart.
  for (bw::Vec3 e : {bw::Vec3(0, 270, 0), bw::Vec3(-30, 0, 0), bw::Vec3(400, 10, 5), bw::Vec3(90, 45, 0)}) {
    t.SetLocalEulerAngles(e);
    EXPECT_EQ(t.localEulerAngles(), e);
    EXPECT_EQ(t.eulerAngles(), e) << "a root's world angles are its own";
  }
  // Angles derived from a rotation come back in [0, 360) and rebuild the same rotation.
  const glm::quat q = bw::EulerToQuat({20, 250, -40});
  // Setting a rotation must replace the remembered angles, so the getter now has to derive them.
  t.SetLocalRotation(q);
  const bw::Vec3 e = t.localEulerAngles();
  for (float a : {e.x, e.y, e.z}) {
    EXPECT_GE(a, 0);
    EXPECT_LT(a, 360);
  }
  // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1.
  EXPECT_NEAR(std::fabs(glm::dot(bw::EulerToQuat(e), q)), 1.0f, 1e-5f);
}

TEST_F(TransformTest, EulerOrderIsZThenXThenY) {
  // Yaw 90 turns forward (+z) to +x; pitch 90 turns it down to -y.
  ExpectNear(bw::EulerToQuat({0, 90, 0}) * bw::Vec3(0, 0, 1), {1, 0, 0}, "yaw");
  ExpectNear(bw::EulerToQuat({90, 0, 0}) * bw::Vec3(0, 0, 1), {0, -1, 0}, "pitch");
  // Pitch goes first and turns +z to -y, which yaw leaves alone. In the other order yaw would give
  // +x, which pitch leaves alone.
  ExpectNear(bw::EulerToQuat({90, 90, 0}) * bw::Vec3(0, 0, 1), {0, -1, 0}, "pitch then yaw");
  // Roll turns +x to +y, which yaw leaves alone. Yaw first would give -z instead.
  ExpectNear(bw::EulerToQuat({0, 90, 90}) * bw::Vec3(1, 0, 0), {0, 1, 0}, "roll then yaw");
}

TEST_F(TransformTest, WorldValuesComposeThroughParents) {
  auto* parent = world.CreateObject("parent");
  auto* child = world.CreateObject("child", parent);
  parent->transform().SetPosition({10, 0, 0});
  parent->transform().SetLocalEulerAngles({0, 90, 0});
  parent->transform().SetLocalScale({2, 2, 2});
  // Scaled to (0, 0, 2), turned by the yaw to (2, 0, 0), then moved by the parent's 10 to (12, 0,
  // 0).
  child->transform().SetLocalPosition({0, 0, 1});
  ExpectNear(child->transform().position(), {12, 0, 0}, "scaled and turned");
  ExpectNear(child->transform().forward(), {1, 0, 0}, "forward follows the parent");
  // Undoes the parent in reverse: less its position this is (0, 5, 0), the yaw leaves that as it
  // is, and the scale of 2 halves it to 2.5.
  child->transform().SetPosition({10, 5, 0});
  ExpectNear(child->transform().localPosition(), {0, 2.5f, 0}, "world set through the parent");
  ExpectNear(child->transform().InverseTransformPoint(child->transform().TransformPoint({1, 2, 3})), {1, 2, 3},
             "round trip");
}

TEST_F(TransformTest, ReparentingKeepsOrDropsTheWorldPlacement) {
  auto* a = world.CreateObject("a");
  auto* b = world.CreateObject("b");
  b->transform().SetPosition({5, 0, 0});
  b->transform().SetLocalEulerAngles({0, 180, 0});
  auto* c = world.CreateObject("c", a);
  c->transform().SetLocalPosition({1, 2, 3});

  // `a` stands at the origin, so the world place is (1, 2, 3). Under `b` it becomes (-4, 2, 3)
  // after the shift by 5 and (4, 2, -3) after the half turn.
  c->SetParent(b, true);
  ExpectNear(c->transform().position(), {1, 2, 3}, "kept");
  EXPECT_EQ(c->parent(), b);
  EXPECT_EQ(a->childCount(), 0);

  c->SetParent(a, false);
  ExpectNear(c->transform().localPosition(), {4, 2, -3}, "local values carried over");  // as they were under b
  ExpectNear(c->transform().position(), c->transform().localPosition(), "a root parent: world = local");

  // An object that loses its parent joins the roots at the end.
  c->SetParent(nullptr, true);
  EXPECT_EQ(c->parent(), nullptr);
  EXPECT_EQ(world.roots().back().get(), c);
}

TEST_F(TransformTest, ReparentingUnderItsOwnChildIsRefused) {
  auto* a = world.CreateObject("a");
  auto* b = world.CreateObject("b", a);
  // Accepting this would close a loop in the tree, and any walk up the parents would never end.
  // Both links must stay as they were.
  a->SetParent(b);
  EXPECT_EQ(a->parent(), nullptr);
  EXPECT_EQ(b->parent(), a);
}

TEST_F(TransformTest, ChildrenKeepTheirOrderAndFindByNameAndPath) {
  auto* root = world.CreateObject("root");
  auto* first = world.CreateObject("Item", root);
  auto* second = world.CreateObject("Item", root);
  auto* deep = world.CreateObject("Label", second);
  EXPECT_EQ(root->GetChild(0), first);
  EXPECT_EQ(root->GetChild(1), second);
  EXPECT_EQ(root->FindChild("Item"), first);
  // A path takes the first match at each step and does not go back to try the second Item,
  // although that one has a Label.
  EXPECT_EQ(root->transform().Find("Item/Label"), nullptr) << "the path goes through the first Item";
  EXPECT_EQ(second->transform().Find("Label"), &deep->transform());
  // Searches below the direct children, so it reaches the Label that the path missed.
  EXPECT_EQ(root->FindDescendant("Label"), deep);
  // Moving one child to the front shifts the other from 0 to 1.
  second->transform().SetSiblingIndex(0);
  EXPECT_EQ(root->GetChild(0), second);
  EXPECT_EQ(first->transform().GetSiblingIndex(), 1);
}

TEST_F(TransformTest, TagsLayersAndFindSeeOnlyActiveObjects) {
  const int barrier = bw::Layers::Define("Vok-Barrier");
  EXPECT_EQ(bw::Layers::Define("Vok-Barrier"), barrier) << "defining twice gives the same layer";
  EXPECT_EQ(bw::Layers::NameToLayer("Default"), 0);
  EXPECT_EQ(bw::Layers::NameToLayer("Nope"), -1);
  // One bit for each known layer: Default is layer 0 and gives 1. The unknown name adds nothing;
  // its -1 must not be used as a shift.
  EXPECT_EQ(bw::Layers::GetMask({"Default", "Vok-Barrier", "Nope"}), 1u | (1u << barrier));
  auto* g = world.CreateObject("Police");
  g->SetTag("Enemy");
  EXPECT_EQ(world.FindWithTag("Enemy"), g);
  EXPECT_EQ(world.Find("Police"), g);
  g->SetActive(false);
  EXPECT_EQ(world.Find("Police"), nullptr);
  EXPECT_EQ(world.FindWithTag("Enemy"), nullptr);
}

// ---- cached world values ------------------------------------------------------------------

// The world matrix built from scratch, through every parent.
glm::mat4 Uncached(const bw::Transform& t) {
  // Read from right to left: a point is scaled, then rotated, then moved. Another order would let
  // the scale or the rotation act on the position too.
  const glm::mat4 local = glm::translate(glm::mat4(1), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
                          glm::scale(glm::mat4(1), t.localScale());
  // Uses only local values on the way up, so a stale world value cannot slip into the expected
  // result.
  return t.parent() ? Uncached(*t.parent()) * local : local;
}

// glm indexes a matrix by column first, then by row.
void ExpectSameMatrix(const glm::mat4& a, const glm::mat4& b, const std::string& what) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(a[c][r], b[c][r], 1e-4f) << what << " [" << c << "][" << r << "]";
}

// One row of the table below: a change to make, and whether it counts as one below the top.
struct Change {
  // Becomes the test's name, so it must be unique and hold only letters, digits and underscores.
  const char* name;
  std::function<void(bw::GameObject& top, bw::GameObject& middle, bw::GameObject& other)> apply;
  // Rows that give `middle` another parent leave this false, as the top's belowVersion is expected
  // to stand still for them.
  bool belowTop = false;  // the change is made under the top object
};

class CachedWorldValues : public TransformTest, public ::testing::WithParamInterface<Change> {};

// Three levels and a bystander; every world value is read first (so it is cached), then
// one change is made above the leaf, and the leaf must read as if nothing were cached.
TEST_P(CachedWorldValues, FollowEveryChangeAbove) {
  auto* top = world.CreateObject("top");
  auto* middle = world.CreateObject("middle", top);
  auto* leaf = world.CreateObject("leaf", middle);
  auto* other = world.CreateObject("other");
  top->transform().SetPosition({1, 2, 3});
  middle->transform().SetLocalEulerAngles({0, 30, 0});
  middle->transform().SetLocalScale({2, 2, 2});
  leaf->transform().SetLocalPosition({0, 0, 1});
  other->transform().SetPosition({-4, 0, 7});
  other->transform().SetLocalEulerAngles({10, 0, 45});
  // Without these reads nothing would be cached yet, and a missed invalidation would go unseen.
  for (auto* g : {top, middle, leaf, other}) (void)g->transform().position();
  // Taken after the setup and the reads, so that only the change under test can move them.
  const std::uint64_t belowBefore = top->transform().belowVersion();
  const std::uint64_t leafBefore = leaf->transform().version();

  GetParam().apply(*top, *middle, *other);

  const bw::Transform& t = leaf->transform();
  ExpectSameMatrix(t.localToWorldMatrix(), Uncached(t), "matrix");
  ExpectSameMatrix(t.worldToLocalMatrix(), glm::inverse(Uncached(t)), "inverse");
  // The fourth column of the matrix is where the object's origin lands in the world.
  ExpectNear(t.position(), bw::Vec3(Uncached(t)[3]), "position");
  ExpectNear(t.TransformPoint({1, 1, 1}), bw::Vec3(Uncached(t) * glm::vec4(1, 1, 1, 1)), "a point");
  // The third column is the turned z axis; scale stretches it, so it is normalized first.
  ExpectNear(t.forward(), glm::normalize(bw::Vec3(Uncached(t)[2])), "forward");
  // The length of each column is the scale along that axis. A length has no sign, hence the
  // absolute value in the comparison.
  const bw::Vec3 scale(glm::length(bw::Vec3(Uncached(t)[0])), glm::length(bw::Vec3(Uncached(t)[1])),
                       glm::length(bw::Vec3(Uncached(t)[2])));
  ExpectNear(glm::abs(t.lossyScale()), scale, "scale");
  // The version counts the leaf's own changes only, so it cannot serve to tell that something
  // above has moved.
  EXPECT_EQ(t.version(), leafBefore) << "the leaf's own values did not change";
  if (GetParam().belowTop) {
    EXPECT_GT(top->transform().belowVersion(), belowBefore) << "a change below the top";
  } else {
    EXPECT_EQ(top->transform().belowVersion(), belowBefore) << "nothing changed below the top";
  }
}

// Four rows change the top, five change the local values of `middle` and pass true, and three give
// it another parent. The generic lambdas name just the objects they use, and the last lambda turns
// each row's name into the test's.
INSTANTIATE_TEST_SUITE_P(
    Transforms, CachedWorldValues,
    ::testing::Values(
        Change{"topPosition", [](auto& top, auto&, auto&) { top.transform().SetPosition({5, -1, 9}); }},
        Change{"topTranslate",
               [](auto& top, auto&, auto&) { top.transform().Translate({0, 0, -3}, bw::Space::World); }},
        Change{"topRotation",
               [](auto& top, auto&, auto&) { top.transform().SetRotation(bw::EulerToQuat({0, 0, 90})); }},
        Change{"topScale", [](auto& top, auto&, auto&) { top.transform().SetLocalScale({1, 3, 1}); }},
        Change{"middleLocalPosition",
               [](auto&, auto& mid, auto&) { mid.transform().SetLocalPosition({0, 4, 0}); }, true},
        Change{"middleEuler",
               [](auto&, auto& mid, auto&) { mid.transform().SetLocalEulerAngles({45, 0, 0}); }, true},
        Change{"middleRotate", [](auto&, auto& mid, auto&) { mid.transform().Rotate({0, 90, 0}); }, true},
        Change{"middleCopiesTheBystander",
               [](auto&, auto& mid, auto& other) { mid.transform().CopyLocalFrom(other.transform()); }, true},
        Change{"middleLooksAt", [](auto&, auto& mid, auto&) { mid.transform().LookAt({10, 10, 10}); }, true},
        Change{"middleMovesUnderTheBystanderKeepingItsPlace",
               [](auto&, auto& mid, auto& other) { mid.SetParent(&other, true); }},
        Change{"middleMovesUnderTheBystanderKeepingItsValues",
               [](auto&, auto& mid, auto& other) { mid.SetParent(&other, false); }},
        Change{"middleBecomesARoot", [](auto&, auto& mid, auto&) { mid.SetParent(nullptr, false); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransformTest, ReadingChangesNoVersionAndReparentingMovesTheHierarchyVersion) {
  auto* a = world.CreateObject("a");
  auto* b = world.CreateObject("b", a);
  b->transform().SetLocalPosition({1, 0, 0});
  const std::uint64_t version = b->transform().version();
  // Belongs to no single transform, so it is read through the class.
  const std::uint64_t hierarchy = bw::Transform::hierarchyVersion();
  (void)b->transform().position();
  (void)b->transform().rotation();
  EXPECT_EQ(b->transform().version(), version);
  EXPECT_EQ(bw::Transform::hierarchyVersion(), hierarchy) << "setting values is no reparenting";
  // Leaving the parent moves both counters, even though `a` stands at the origin and the position
  // of `b` stays (1, 0, 0).
  b->SetParent(nullptr);
  EXPECT_GT(bw::Transform::hierarchyVersion(), hierarchy);
  EXPECT_GT(b->transform().version(), version);
  ExpectNear(b->transform().position(), {1, 0, 0}, "kept its place");
}

}  // namespace

namespace {

class Waker : public bw::Component {
  BW_COMPONENT(Waker, bw::Component)
 public:
  // Starts at a value no placement here gives, so an Awake that never ran would show.
  bw::Vec3 seenAtAwake{-1, -1, -1};
  void Awake() override { seenAtAwake = transform().position(); }
};
BW_REGISTER_COMPONENT(Waker)

TEST(InstantiateTest, ACopyWakesWhereItIsPlacedAndKeepsTheOriginalsWorldPlacement) {
  bw::World world{bw::ProgramServices()};
  auto* holder = world.CreateObject("holder");
  holder->transform().SetPosition({10, 0, 0});
  auto* original = world.CreateObject("coin", holder);
  original->transform().SetLocalPosition({1, 0, 0});
  original->AddComponent<Waker>();

  // glm's constructor takes w first, so this is no rotation. The placement must be applied before
  // Awake runs, or the copy would see another position.
  auto* placed = world.Instantiate(*original, bw::Vec3(0, 0, 50), glm::quat(1, 0, 0, 0));
  EXPECT_EQ(placed->GetComponent<Waker>()->seenAtAwake, bw::Vec3(0, 0, 50)) << "Awake sees its position";

  // The original stands at 10 + 1 = 11 through its holder. The copy has no parent, so its local
  // position has to become 11 and not stay 1.
  auto* plain = world.Instantiate(*original);
  EXPECT_EQ(plain->transform().position(), bw::Vec3(11, 0, 0)) << "a root copy stands where the original stands";

  auto* other = world.CreateObject("other");
  other->transform().SetPosition({0, 5, 0});
  // Keeps the world place under a parent at (0, 5, 0), so the local position works out as (11, -5,
  // 0).
  auto* kept = world.Instantiate(*original, other, true);
  EXPECT_EQ(kept->transform().position(), bw::Vec3(11, 0, 0));
  // Keeps the local (1, 0, 0) instead, which the parent's position turns into (1, 5, 0).
  auto* local = world.Instantiate(*original, other, false);
  EXPECT_EQ(local->transform().localPosition(), bw::Vec3(1, 0, 0));
  EXPECT_EQ(local->transform().position(), bw::Vec3(1, 5, 0));
}

}  // namespace
