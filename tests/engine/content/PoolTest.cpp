// Pooled copies of a prefab: parked and woken rather than destroyed and rebuilt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/ObjectPool.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "tests/engine/content/ContentFixture.h"

namespace {

// Counts its own lifecycle calls and updates.
class PoolProbe : public bw::Component {
  // The counters are raised by the calls in this class alone, so each one tells how often the
  // engine really ran that step on this copy.
  BW_COMPONENT(PoolProbe, bw::Component)
 public:
  int awakes = 0, enables = 0, disables = 0, starts = 0, updates = 0, destroys = 0;
  int value = 0;
  // Only value is offered to the loader, so prefab text can set it while the counters of a new
  // copy start from zero.
  void Fields(bw::FieldVisitor& v) override { v("value", value); }
  void Awake() override { ++awakes; }
  void OnEnable() override { ++enables; }
  void Start() override { ++starts; }
  void Update() override { ++updates; }
  void OnDisable() override { ++disables; }
  void OnDestroy() override { ++destroys; }
};
BW_REGISTER_COMPONENT(PoolProbe)

// A chunk: a floor and an obstacle with colliders, a probe on the root and one on a child.
constexpr const char* kChunk = R"({"name": "Chunk",
  "components": [{"type": "PoolProbe", "fields": {"value": 7}}, {"type": "BoxCollider", "fields": {"size": [4, 1, 10]}}],
  "children": [
    {"name": "Obstacle", "transform": {"position": [0, 1, 2]},
     "components": [{"type": "PoolProbe"}, {"type": "BoxCollider", "fields": {"size": [1, 1, 1]}}]}]})";

// Puts the chunk prefab into the library before each test, so the pool can make copies by its key.
class PoolTest : public ctest::ContentFixture {
 protected:
  void SetUp() override {
    ContentFixture::SetUp();
    Prefab("chunks/A00", kChunk);
  }
  // Every tick is a fiftieth of a second; the tests count ticks, not time.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Tick(1.0f / 50.0f);
  }
  // Lists the root's probe ahead of the child's, which the check of probes[0] for the value 7
  // relies on. The pointers stay usable while a copy is parked, because parking does not destroy
  // it.
  static std::vector<PoolProbe*> Probes(bw::GameObject& g) {
    std::vector<PoolProbe*> out;
    g.GetComponentsInChildren<PoolProbe>(out, true);
    return out;
  }

  // Derived members go before the base class in destruction, pool first and then physics, so both
  // are gone before the world and library they were built from.
  bw::PhysicsWorld physics{world};
  bw::ObjectPool pool{library};
};

TEST_F(PoolTest, APrewarmedCopySleepsUntilAcquiredAndCostsNoUpdates) {
  // Prewarm takes a number to reach, not a number to add, and answers with the parked count:
  // asking for one while two are parked leaves two.
  EXPECT_EQ(pool.Prewarm("chunks/A00", 2), 2);
  EXPECT_EQ(pool.Prewarm("chunks/A00", 1), 2) << "prewarming never drops parked copies";
  EXPECT_EQ(pool.parkedCount("chunks/A00"), 2);
  Frames(3);
  // Parked copies hang under the pool's holder, so its children are the two copies made above.
  for (auto& child : pool.holder()->children())
    for (PoolProbe* p : Probes(*child)) {
      // A copy that was never acquired has not been active, so even Awake is still to come.
      EXPECT_EQ(p->awakes, 0);
      EXPECT_EQ(p->updates, 0);
    }
  EXPECT_TRUE(errors.empty());
}

TEST_F(PoolTest, ParkedAndWokenAChunkGetsOneDisableAndOneEnableAndKeepsWorking) {
  pool.Prewarm("chunks/A00", 1);
  bw::GameObject* track = world.CreateObject("Track");
  bw::GameObject* chunk = pool.Acquire("chunks/A00", bw::Vec3(0, 0, 20), glm::quat(1, 0, 0, 0), track);
  ASSERT_NE(chunk, nullptr);
  EXPECT_EQ(pool.parkedCount("chunks/A00"), 0);
  EXPECT_EQ(pool.liveCount("chunks/A00"), 1);
  EXPECT_EQ(chunk->parent(), track);
  EXPECT_TRUE(chunk->activeInHierarchy());
  // The rotation passed above is the identity, as glm::quat takes w first.
  EXPECT_EQ(chunk->transform().position(), bw::Vec3(0, 0, 20));
  Frames(2);
  const auto probes = Probes(*chunk);
  ASSERT_EQ(probes.size(), 2u);
  for (PoolProbe* p : probes) {
    EXPECT_EQ(p->awakes, 1);
    EXPECT_EQ(p->enables, 1);
    EXPECT_EQ(p->starts, 1);
    // Two ticks give two updates, so Start and the first Update share a tick.
    EXPECT_EQ(p->updates, 2);
  }
  EXPECT_EQ(probes[0]->value, 7);
  // The chunk was moved by its transform, so poses are brought over to the physics world before
  // the ray is cast. The ray falls at z 22, which is the chunk's 20 plus the obstacle's 2, and the
  // floor covers 15 to 25 there as well.
  physics.SyncTransforms();
  ASSERT_TRUE(physics.Raycast(bw::Vec3(0, 10, 22), bw::Vec3(0, -1, 0)).has_value());

  ASSERT_TRUE(pool.Release(chunk));
  EXPECT_FALSE(pool.Release(chunk)) << "a parked copy cannot be parked twice";
  EXPECT_FALSE(chunk->activeInHierarchy());
  EXPECT_EQ(pool.parkedCount("chunks/A00"), 1);
  Frames(3);
  // These pointers were taken before the release; reading them now works because the components
  // were kept.
  for (PoolProbe* p : probes) {
    EXPECT_EQ(p->disables, 1);
    EXPECT_EQ(p->updates, 2) << "a parked copy gets no updates";
    EXPECT_EQ(p->destroys, 0);
  }

  // Woken elsewhere: the same objects, placed before they wake, one more OnEnable.
  bw::GameObject* again = pool.Acquire("chunks/A00", bw::Vec3(0, 0, 80), glm::quat(1, 0, 0, 0), track);
  EXPECT_EQ(again, chunk);
  EXPECT_EQ(again->transform().position(), bw::Vec3(0, 0, 80));
  Frames(1);
  for (PoolProbe* p : probes) {
    // The counts run on from the first use: enables go from 1 to 2 and updates from 2 to 3, while
    // Awake and Start are not repeated.
    EXPECT_EQ(p->awakes, 1);
    EXPECT_EQ(p->enables, 2);
    EXPECT_EQ(p->disables, 1);
    EXPECT_EQ(p->starts, 1);
    EXPECT_EQ(p->updates, 3);
  }
  physics.SyncTransforms();
  EXPECT_TRUE(physics.Raycast(bw::Vec3(0, 10, 82), bw::Vec3(0, -1, 0)).has_value()) << "the colliders moved along";
  // With the chunk at 80 its floor covers z 75 to 85, so a hit at 22 would mean a collider stayed
  // at the old place.
  EXPECT_FALSE(physics.Raycast(bw::Vec3(0, 10, 22), bw::Vec3(0, -1, 0)).has_value());
}

TEST_F(PoolTest, AnEmptyPoolMakesCopiesAndRefusesStrangers) {
  bw::GameObject* a = pool.Acquire("chunks/A00", bw::Vec3(0), glm::quat(1, 0, 0, 0));
  bw::GameObject* b = pool.Acquire("chunks/A00", bw::Vec3(1), glm::quat(1, 0, 0, 0));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->name(), "Chunk");
  EXPECT_EQ(pool.liveCount("chunks/A00"), 2);

  bw::GameObject* stranger = world.CreateObject("Stranger");
  // A refused object must be left as it was, so the stranger is checked to be still active.
  EXPECT_FALSE(pool.Release(stranger));
  EXPECT_TRUE(stranger->activeInHierarchy());
  EXPECT_FALSE(pool.Release(nullptr));

  // An unknown key yields a null copy and a parked count of zero, not an exception.
  EXPECT_EQ(pool.Acquire("chunks/none", bw::Vec3(0), glm::quat(1, 0, 0, 0)), nullptr);
  EXPECT_EQ(pool.Prewarm("chunks/none", 3), 0);

  // A copy destroyed while out is forgotten; the pool makes a new one.
  world.Destroy(a);
  Frames(1);
  // Read after a tick, when the destroyed copy has dropped out: two live copies less one.
  EXPECT_EQ(pool.liveCount("chunks/A00"), 1);
  EXPECT_TRUE(pool.Release(b));
  pool.Clear();
  EXPECT_EQ(pool.parkedCount("chunks/A00"), 0);
  Frames(1);
  // Clear empties the pool without closing it, and the next Acquire builds a fresh copy.
  EXPECT_NE(pool.Acquire("chunks/A00", bw::Vec3(0), glm::quat(1, 0, 0, 0)), nullptr);
}

TEST_F(PoolTest, ParkedCopiesSurviveASceneUnload) {
  pool.Prewarm("chunks/A00", 1);
  bw::GameObject* c = pool.Acquire("chunks/A00", bw::Vec3(0), glm::quat(1, 0, 0, 0));
  pool.Release(c);
  world.UnloadScene();
  EXPECT_EQ(pool.parkedCount("chunks/A00"), 1);
  // The pointer is compared, not just checked for null, so a copy rebuilt after the unload would
  // not do.
  EXPECT_EQ(pool.Acquire("chunks/A00", bw::Vec3(0), glm::quat(1, 0, 0, 0)), c);
}

}  // namespace
