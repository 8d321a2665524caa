// Static colliders deep in a moving hierarchy, and colliders parked with their object and
// woken again (pooled track pieces).
#include <functional>
#include <string>
#include <vector>

#include "tests/engine/physics/PhysicsFixture.h"

namespace bw::test {
namespace {

// A pool (root) holding a chunk holding a group holding the wall, as the track is built.
class Chunked : public PhysicsTest {
 protected:
  // The group and the wall sit at local zero, so the wall's centre is simply the chunk's position
  // plus the group's offset. The step at the end gets everything placed before a test moves it,
  // making each later change a move rather than a first placement.
  void SetUp() override {
    PhysicsTest::SetUp();
    pool = world.CreateObject("pool");
    chunk = world.CreateObject("chunk", pool);
    chunk->transform().SetLocalPosition({0, 0, 10});
    group = world.CreateObject("group", chunk);
    wall = Box("wall", {0, 0, 10}, {2, 2, 1}, group);
    Box("floor", {0, -1.5f, 10}, {4, 1, 20}, chunk);
    Step();
  }
  // A kinematic probe standing at p for one step: did it touch the wall?
  bool Touches(const Vec3& p) {
    // Made on first use, so tests that never call this have no extra collider. The probe is small
    // enough to stay clear of the floor when it stands at the wall's centre.
    if (!probe) {
      probe = Box("probe", p, {0.2f, 0.2f, 0.2f});
      Body(probe, false)->isKinematic = true;
    }
    probe->transform().SetPosition(p);
    // The log keeps enters from earlier calls, so a touch is read as an increase rather than as a
    // total.
    const int before = Count("probe", "CollisionEnter");
    Step();
    const bool touched = Count("probe", "CollisionEnter") > before;
    // Moved far off and stepped so that the pair ends; otherwise a second call at the same place
    // would find the old contact still going and no new enter.
    probe->transform().SetPosition({100, 100, 100});
    Step();
    return touched;
  }
  GameObject* pool = nullptr;
  GameObject* chunk = nullptr;
  GameObject* group = nullptr;
  BoxCollider* wall = nullptr;
  BoxCollider* probe = nullptr;
};

struct MoveCase {
  const char* name;
  // Each case uses the objects it needs. They are passed in because the table is built before any
  // world exists.
  std::function<void(GameObject& pool, GameObject& chunk, GameObject& group, GameObject& other)> move;
  Vec3 wallCentre;  // where the wall stands afterwards
};

class MovedAbove : public Chunked, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MovedAbove, TheWallIsHitWhereItNowStandsAndNotWhereItStood) {
  // An empty second chunk at z 40, made for every case but used just by the one that changes
  // parent.
  GameObject* other = world.CreateObject("otherChunk", pool);
  other->transform().SetLocalPosition({0, 0, 40});
  // Read before the move and compared before Touches is called, since the probe made there may
  // need a shape of its own.
  const int shapes = physics.shapesMade();
  GetParam().move(*pool, *chunk, *group, *other);
  const Vec3 at = GetParam().wallCentre;
  Step();
  // Guards the table itself: a wrong wallCentre fails here, on the transform, rather than looking
  // like a physics error further down.
  ASSERT_NEAR(wall->transform().position().z, at.z, 1e-4f) << "the case says where the wall went";
  EXPECT_EQ(physics.shapesMade(), shapes) << "a move makes no shape";

  auto hit = physics.Raycast({at.x, at.y, at.z - 20}, {0, 0, 1});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->gameObject->name(), "wall");
  // The ray starts 20 in front of the centre and the wall is 1 deep, so it meets the face at 19.5.
  // The half turn leaves this the same.
  EXPECT_NEAR(hit->distance, 20 - 0.5f, 1e-3f) << "its front face";
  EXPECT_TRUE(Touches(at)) << "a body there touches it";
  EXPECT_FALSE(Touches({0, 0, 10})) << "nothing is left where it stood";
  // Touches has left the probe at 100, 100, 100 and the floor's top is 1 below the centre, so the
  // wall must be the sole result.
  auto near = physics.OverlapSphere(at, 0.1f);
  ASSERT_EQ(near.size(), 1u);
  EXPECT_EQ(near[0], wall);
}

// None of the moves touches the wall's own transform, so its new place must come from an ancestor.
// The expected centres follow from the chunk's start at z 10: moving the pool to 5 gives 15, for
// instance.
INSTANTIATE_TEST_SUITE_P(Placement, MovedAbove,
                         ::testing::Values(MoveCase{"grandparentMoves",
                                                    [](auto&, auto& chunk, auto&, auto&) {
                                                      chunk.transform().SetLocalPosition({3, 0, -2});
                                                    },
                                                    {3, 0, -2}},
                                           MoveCase{"grandparentTranslatedTenTimes",
                                                    [](auto&, auto& chunk, auto&, auto&) {
                                                      // Ten moves with no step between them must add up:
                                                      // 10 - 10 * 1.5 = -5.
                                                      for (int i = 0; i < 10; ++i)
                                                        chunk.transform().Translate({0, 0, -1.5f}, Space::World);
                                                    },
                                                    {0, 0, -5}},
                                           MoveCase{"poolMoves",
                                                    [](auto& pool, auto&, auto&, auto&) {
                                                      pool.transform().SetPosition({0, 0, 5});
                                                    },
                                                    {0, 0, 15}},
                                           MoveCase{"groupMovesInsideTheChunk",
                                                    [](auto&, auto&, auto& group, auto&) {
                                                      group.transform().SetLocalPosition({-4, 0, 0});
                                                    },
                                                    {-4, 0, 10}},
                                           MoveCase{"chunkTurnsHalfRound",
                                                    [](auto&, auto& chunk, auto&, auto&) {
                                                      // The wall's centre lies on the axis of the turn, so
                                                      // it ends at the chunk's origin. The box is
                                                      // symmetric, so its extents stay the same too.
                                                      chunk.transform().SetLocalPosition({0, 0, 0});
                                                      chunk.transform().SetLocalEulerAngles({0, 180, 0});
                                                    },
                                                    {0, 0, 0}},
                                           MoveCase{"groupGoesToAnotherChunk",
                                                    [](auto&, auto&, auto& group, auto& other) {
                                                      // With false the local placement is kept, so the
                                                      // group jumps from z 10 to the other chunk's 40.
                                                      group.SetParent(&other, false);
                                                    },
                                                    {0, 0, 40}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Chunked, ABodyStandingOnAMovedChunkStandsOnItsNewTop) {
  // At z 12 the hero stands clear of the wall, whose back is at 10.5, and drops onto the floor
  // alone.
  BoxCollider* hero = Box("hero", {0, 0, 12}, {1, 1, 1});
  Body(hero);
  Step(50);
  EXPECT_NEAR(hero->transform().position().y, -0.5f, 2e-3f) << "on the floor's top at -1";
  chunk->transform().SetLocalPosition({0, 0.6f, 10});  // the floor's top rises to -0.4, into the hero
  Step(10);
  // The floor must push the hero out of itself: the new top at -0.4 plus half the hero's height
  // gives 0.1.
  EXPECT_NEAR(hero->transform().position().y, 0.1f, 2e-3f);
}

// A chunk whose insides move step after step (coins spinning in a row) is split into
// groups of its own; a coin shown only afterwards, deep in it, and the chunk moved along
// the track afterwards, are each hit where they now stand.
TEST_F(Chunked, AChunkSplitByItsSpinningCoinsPlacesACoinShownLaterAndFollowsTheChunk) {
  GameObject* row = world.CreateObject("row", world.CreateObject("coins", chunk));
  BoxCollider* coin = Box("coin", {3, 0, 12}, {0.5f, 0.5f, 0.5f}, row);
  BoxCollider* later = Box("later", {-3, 0, 14}, {0.5f, 0.5f, 0.5f}, row);
  // Switched off before the first step, so it is absent while the chunk is being split and has to
  // find its place afterwards.
  later->gameObject().SetActive(false);
  Step();
  for (int i = 0; i < 30; ++i) {
    // One small turn per step, so the coin counts as moving over and over while its neighbours
    // stay still.
    coin->transform().SetLocalEulerAngles({0, 12.0f * static_cast<float>(i), 0});
    Step();
  }
  later->gameObject().SetActive(true);
  // Waking and moving both happen before the step, so the coin shown last must end up with the
  // chunk's new placement rather than the one it was woken at.
  chunk->transform().SetLocalPosition({0, 0, 40});  // 30 further on
  Step();
  struct Case {
    const char* name;
    Vec3 from;
    // Chunk-local depths are 0, 2 and 4, so at z 40 the centres stand at 40, 42 and 44, and each
    // ray starts 20 or 10 short of its own.
    float distance;
  } cases[] = {
      {"wall", {0, 0, 20}, 20 - 0.5f},
      {"coin", {3, 0, 32}, 10 - 0.25f},
      {"later", {-3, 0, 34}, 10 - 0.25f},
  };
  for (const Case& c : cases) {
    auto hit = physics.Raycast(c.from, {0, 0, 1});
    ASSERT_TRUE(hit) << c.name;
    EXPECT_EQ(hit->gameObject->name(), c.name);
    // The tolerance is wide because the coin stops at 29 * 12 = 348 degrees. Turned 12 degrees
    // from square, its face lies 0.25 / cos 12 = 0.2556 from the centre instead of 0.25.
    EXPECT_NEAR(hit->distance, c.distance, 2e-2f) << c.name;
  }
  // The ray covers z 4 to 19, and so passes 14, where the coin would be had it kept the chunk's
  // old position.
  EXPECT_FALSE(physics.Raycast({-3, 0, 4}, {0, 0, 1}, 15)) << "nothing left where the shown coin would have stood";
}

TEST_F(PhysicsTest, AColliderPutUnderABodyMovesWithItAndBackUnderARootStaysPut) {
  Box("ground", {0, 0, 0}, {10, 1, 10});
  BoxCollider* body = Box("body", {0, 3, 0}, {1, 1, 1});
  Body(body);
  BoxCollider* part = Box("part", {3, 3, 0}, {1, 1, 1});
  // Lets the part be placed as a static collider first, so the new parent has to turn it into a
  // part of the body.
  Step();
  part->gameObject().SetParent(&body->gameObject(), false);
  part->transform().SetLocalPosition({3, 0, 0});  // level with the body, which has begun to fall
  // The ground's top is at 0.5, so the body comes to rest at 1.0 and the part, held level with it,
  // does too. At x 3 the part is still over the ground, which ends at 5, and so makes its own
  // contact.
  Step(100);
  EXPECT_NEAR(part->transform().position().y, 1.0f, 2e-3f) << "fell with the body onto the ground";
  EXPECT_EQ(Count("part", "CollisionEnter"), 1);
  EXPECT_EQ(part->attachedRigidbody(), body->attachedRigidbody());

  const Vec3 rest = part->transform().position();
  // With true the world placement is kept, so any movement after this would mean the part still
  // follows the body.
  part->gameObject().SetParent(nullptr, true);
  body->transform().SetPosition({0, 5, 0});
  Step(10);
  // Near rather than equal, because changing parent works out the local placement anew and may
  // round.
  EXPECT_NEAR(glm::length(part->transform().position() - rest), 0, 1e-5f) << "static again";
  // The part has not moved off the ground; the contact ends because neither side has a body any
  // longer.
  EXPECT_EQ(Count("part", "CollisionExit"), 1) << "two statics do not touch";
}

// ---- parked and woken ------------------------------------------------------------------------

// Counts its own enables and disables.
class Lamp : public Component {
  BW_COMPONENT(Lamp, Component)
 public:
  void OnEnable() override { ++enables; }
  void OnDisable() override { ++disables; }
  // Adding the component to an active object already counts as one enable.
  int enables = 0, disables = 0;
};
BW_DEFINE_COMPONENT_TYPE(Lamp)

// A game collider that takes OnEnable and OnDisable for itself without calling its base.
class SelfishBox : public BoxCollider {
  BW_COMPONENT(SelfishBox, BoxCollider)
 public:
  void OnEnable() override { ++enables; }
  void OnDisable() override { ++disables; }
  int enables = 0, disables = 0;
};
BW_DEFINE_COMPONENT_TYPE(SelfishBox)

enum class Park { Chunk, Object };

struct ParkCase {
  const char* name;
  // Chunk switches off the wall's parent and Object the wall's own object; both must behave alike.
  Park how;
  bool selfish;  // the wall is a SelfishBox
};

class Parked : public PhysicsTest, public ::testing::WithParamInterface<ParkCase> {};

TEST_P(Parked, WokenItIsHitAndHeardAgainWithoutANewShape) {
  const ParkCase& c = GetParam();
  GameObject* pool = world.CreateObject("pool");
  GameObject* chunk = world.CreateObject("chunk", pool);
  GameObject* holder = world.CreateObject("wall", chunk);
  holder->transform().SetPosition({0, 0, 5});
  BoxCollider* wall = c.selfish ? holder->AddComponent<SelfishBox>() : holder->AddComponent<BoxCollider>();
  Listen(holder, "wall");
  Lamp* lamp = holder->AddComponent<Lamp>();
  BoxCollider* probe = Box("probe", {0, 0, 5.2f}, {0.4f, 0.4f, 0.4f});
  Body(probe, false)->isKinematic = true;
  Step();
  ASSERT_EQ(Count("probe", "CollisionEnter"), 1);
  // Read after the first step, when the wall and the probe have been placed, so any later rise
  // would come from the waking.
  const int shapes = physics.shapesMade();
  const int colliders = physics.colliderCount();

  GameObject* parked = c.how == Park::Chunk ? chunk : holder;
  parked->SetActive(false);
  const auto past = physics.Raycast({0, 0, 0}, {0, 0, 1});
  // Either answer will do: the ray may go on to the probe, which still stands behind, or hit
  // nothing. What matters is that it does not report the wall's object.
  EXPECT_TRUE(!past || past->gameObject != holder) << "a parked wall is not hit";
  // Asked without a step, so parking has to take the collider out of the count at once.
  EXPECT_EQ(physics.colliderCount(), colliders - 1);
  Step(3);
  EXPECT_EQ(Count("probe"), 1) << "parking ends the pair without a word";

  // Woken somewhere else along the track, as a pooled chunk is.
  chunk->transform().SetLocalPosition({0, 0, 20});
  // The wall keeps its local z of 5 under a chunk now at 20, so it will wake at 25; the probe goes
  // to 25.2 to overlap it as before.
  probe->transform().SetPosition({0, 0, 25.2f});
  parked->SetActive(true);
  auto hit = physics.Raycast({0, 0, 15}, {0, 0, 1});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->gameObject, holder) << "seen at once where it now stands";
  // The front face is at 24.5 and the ray starts at 15.
  EXPECT_NEAR(hit->distance, 9.5f, 1e-4f);
  Step();
  // Parking ended the old pair, so the overlap at the new place is a fresh enter for both sides.
  EXPECT_EQ(Count("probe", "CollisionEnter"), 2) << "heard again";
  EXPECT_EQ(Count("wall", "CollisionEnter"), 2);
  EXPECT_EQ(physics.shapesMade(), shapes) << "nothing made again";
  EXPECT_EQ(physics.colliderCount(), colliders);
  EXPECT_EQ(lamp->enables, 2) << "the first enable and the wake";
  EXPECT_EQ(lamp->disables, 1);
  // The collider's overrides must have run just as the lamp's did, and the hits and contacts above
  // must hold even though they pass nothing on to the base.
  if (auto* selfish = dynamic_cast<SelfishBox*>(wall)) {
    EXPECT_EQ(selfish->enables, 2);
    EXPECT_EQ(selfish->disables, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Placement, Parked,
                         ::testing::Values(ParkCase{"chunkParked", Park::Chunk, false},
                                           ParkCase{"objectParked", Park::Object, false},
                                           ParkCase{"gameColliderWithItsOwnEnable", Park::Chunk, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// What happens to a woken chunk of several walls before the first query of the frame.
enum class AfterWake { Nothing, MovedAgain, OneParkedAgain, Destroyed };

struct WakeCase {
  const char* name;
  AfterWake after;
};

class WokenChunk : public PhysicsTest, public ::testing::WithParamInterface<WakeCase> {};

TEST_P(WokenChunk, TheFirstQueryAfterAWakeSeesEveryWallWhereItStands) {
  GameObject* pool = world.CreateObject("pool");
  GameObject* chunk = world.CreateObject("chunk", pool);
  std::vector<GameObject*> walls;
  // Lanes are 2 apart and walls 1 wide, so a ray down one lane cannot meet a neighbour. Each wall
  // has a parent of its own, two levels below the pool.
  for (int i = 0; i < 3; ++i) {
    GameObject* lane = world.CreateObject("lane", chunk);
    lane->transform().SetLocalPosition({static_cast<float>(i * 2), 0, 0});
    walls.push_back(&Box("wall" + std::to_string(i), {static_cast<float>(i * 2), 0, 5}, {1, 1, 1}, lane)->gameObject());
  }
  Step();
  chunk->SetActive(false);
  Step();
  // Moved while inactive, then woken: the walls have to appear at 20 + 5 = 25 without ever being
  // seen at the old 5.
  chunk->transform().SetLocalPosition({0, 0, 20});
  chunk->SetActive(true);
  float z = 25;
  switch (GetParam().after) {
    case AfterWake::Nothing: break;
    case AfterWake::MovedAgain:
      // A second move before anything has asked for the first placement, so the wake must not fix
      // the walls at 25.
      chunk->transform().SetLocalPosition({0, 0, 40});
      z = 45;
      break;
    case AfterWake::OneParkedAgain: walls[1]->SetActive(false); break;
    // The pointers in walls dangle after this; the loop below works from lane numbers alone.
    case AfterWake::Destroyed: world.DestroyImmediate(chunk); break;
  }
  for (int i = 0; i < 3; ++i) {
    const Vec3 from{static_cast<float>(i * 2), 0, 0};
    const bool there = GetParam().after != AfterWake::Destroyed && !(GetParam().after == AfterWake::OneParkedAgain && i == 1);
    const auto hit = physics.Raycast(from, {0, 0, 1});
    // An assertion rather than an expectation, because hit is dereferenced next whenever a wall
    // should be there.
    ASSERT_EQ(hit.has_value(), there) << "lane " << i;
    if (there) {
      EXPECT_NEAR(hit->distance, z - 0.5f, 1e-4f) << "lane " << i;
    }
    // The ray and the overlap are separate queries, and both must answer correctly before any step
    // has run since the wake.
    const bool overlaps = !physics.OverlapSphere(from + Vec3(0, 0, z), 0.1f).empty();
    EXPECT_EQ(overlaps, there) << "lane " << i;
  }
  Step();
  EXPECT_EQ(physics.colliderCount(), GetParam().after == AfterWake::Destroyed ? 0
                                     : GetParam().after == AfterWake::OneParkedAgain ? 2 : 3);
}

INSTANTIATE_TEST_SUITE_P(Placement, WokenChunk,
                         ::testing::Values(WakeCase{"queriedAtOnce", AfterWake::Nothing},
                                           WakeCase{"movedAgainFirst", AfterWake::MovedAgain},
                                           WakeCase{"oneParkedAgainFirst", AfterWake::OneParkedAgain},
                                           WakeCase{"destroyedFirst", AfterWake::Destroyed}),
                         [](const auto& info) { return std::string(info.param.name); });

// While a chunk is parked, a body may come to be above its colliders (on the chunk, or on
// the object it is woken under): woken, they are the body's parts, not static walls.
TEST_F(PhysicsTest, AWokenColliderFindsABodyThatCameAboveItWhileItWasParked) {
  // Both ways a body can arrive are tried in one world, so each pass has to clear up after itself.
  for (const bool onChunk : {true, false}) {
    SCOPED_TRACE(onChunk ? "body on the chunk" : "body on the new parent");
    GameObject* pool = world.CreateObject("pool");
    GameObject* cart = world.CreateObject("cart");
    GameObject* chunk = world.CreateObject("chunk", pool);
    BoxCollider* wall = Box("wall", {0, 0, 5}, {1, 1, 1}, chunk);
    Step();
    chunk->SetActive(false);
    Rigidbody* rb = (onChunk ? chunk : cart)->AddComponent<Rigidbody>();
    rb->isKinematic = true;
    // The cart and the pool both stand at the origin, so the wall stays at z 5 and the same ray
    // serves both passes.
    if (!onChunk) chunk->transform().SetParent(&cart->transform(), false);
    chunk->SetActive(true);
    const auto hit = physics.Raycast({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, wall);
    // No step has run since the wake, so the body must be found by the time of the query.
    EXPECT_EQ(hit->rigidbody, rb) << "a part of the body";
    // Both roots must go, as the chunk is under the pool in one pass and under the cart in the
    // other. A wall left behind would stand in the way of the next pass's ray.
    world.DestroyImmediate(pool);
    world.DestroyImmediate(cart);
  }
}

TEST_F(PhysicsTest, ADisabledBodyLeavesItsCollidersStaticAndTakesThemBackWhenEnabled) {
  Box("ground", {0, 0, 0}, {10, 1, 10});
  BoxCollider* box = Box("body", {0, 3, 0}, {1, 1, 1});
  Rigidbody* rb = Body(box);
  Step(10);
  const float falling = box->transform().position().y;
  // Makes sure the body really was moving, so that standing still after the disable means
  // something.
  ASSERT_LT(falling, 3.0f);
  rb->SetEnabled(false);
  Step(10);
  EXPECT_EQ(box->transform().position().y, falling) << "static: nothing moves it";
  EXPECT_EQ(box->attachedRigidbody(), nullptr);
  rb->SetEnabled(true);
  Step(100);
  EXPECT_NEAR(box->transform().position().y, 1.0f, 2e-3f) << "a body again: it fell onto the ground";
  // The body was stopped in mid-air before it had landed, so the one enter belongs to the landing
  // after it was enabled again.
  EXPECT_EQ(Count("body", "CollisionEnter"), 1);
}

}  // namespace
}  // namespace bw::test
