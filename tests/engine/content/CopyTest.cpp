// Copies of loaded prefabs: every reference that pointed inside the template points
// at the copy's own part, references to the outside stay, destroyed ones read none.
#include <gtest/gtest.h>

#include "tests/engine/content/ContentFixture.h"

namespace ctest {
namespace {

using bw::GameObject;

// Loads one prefab whose probe refers to parts of its own tree through single fields, a list, a
// record and a list of records. The tests then copy it and compare the references with the parts
// found by walking the copy.
class CopyTest : public ContentFixture {
 protected:
  void SetUp() override {
    ContentFixture::SetUp();
    // Paths in a prefab start below its root, so "@Body/Arm" is a grandchild and a bare "@" is the
    // root itself. The part after the colon picks a component; without one, a component field such
    // as limb still accepts an object path.
    Prefab("robot", R"({"name": "Robot",
      "components": [{"type": "TestProbe", "fields": {
        "target": "@Body/Arm",
        "limb": "@Body/Arm/Hand:TestHand",
        "parts": ["@Body", "@Body/Arm", "@Body/Arm/Hand", "@"],
        "socket": {"label": "grip", "at": "@Body/Arm/Hand", "limb": "@Body/Arm:TestLimb"},
        "sockets": [{"at": "@Body"}, {"limb": "@Body/Arm/Hand"}]}}],
      "children": [{"name": "Body", "children": [
        {"name": "Arm", "components": [{"type": "TestLimb", "fields": {"id": 1}}], "children": [
          {"name": "Hand", "components": [{"type": "TestHand", "fields": {"id": 2}}]}]}]}]})");
    robot = library.Prefab("robot");
    ASSERT_TRUE(robot);
    ASSERT_TRUE(library.errors().empty()) << library.errors().ToString();
  }

  struct Parts {
    GameObject* root;
    GameObject* body;
    GameObject* arm;
    GameObject* hand;
    TestLimb* armLimb;
    TestHand* handLimb;
    TestProbe* probe;
  };
  // Finds the parts by name from the given root, independently of the references under test. A
  // missing link leaves the later pointers null instead of crashing, and ExpectOwnParts reports
  // it.
  static Parts PartsOf(GameObject* root) {
    Parts p{root, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    p.body = root->FindChild("Body");
    p.arm = p.body ? p.body->FindChild("Arm") : nullptr;
    p.hand = p.arm ? p.arm->FindChild("Hand") : nullptr;
    p.armLimb = p.arm ? p.arm->GetComponent<TestLimb>() : nullptr;
    p.handLimb = p.hand ? p.hand->GetComponent<TestHand>() : nullptr;
    p.probe = root->GetComponent<TestProbe>();
    return p;
  }
  // Every reference of the probe points at the parts of `p` (and `outside` at `outside`).
  static void ExpectOwnParts(const Parts& p, GameObject* outside) {
    // A fatal assertion here leaves this helper but not the test that called it, so the caller
    // goes on to its next line.
    ASSERT_TRUE(p.probe && p.hand && p.handLimb && p.armLimb);
    const TestProbe& pr = *p.probe;
    EXPECT_EQ(pr.target.get(), p.arm);
    EXPECT_EQ(pr.limb.get(), p.handLimb);
    ASSERT_EQ(pr.parts.size(), 4u);
    EXPECT_EQ(pr.parts[0].get(), p.body);
    EXPECT_EQ(pr.parts[1].get(), p.arm);
    EXPECT_EQ(pr.parts[2].get(), p.hand);
    EXPECT_EQ(pr.parts[3].get(), p.root);
    EXPECT_EQ(pr.socket.label, "grip");
    EXPECT_EQ(pr.socket.at.get(), p.hand);
    EXPECT_EQ(pr.socket.limb.get(), p.armLimb);
    ASSERT_EQ(pr.sockets.size(), 2u);
    EXPECT_EQ(pr.sockets[0].at.get(), p.body);
    EXPECT_EQ(pr.sockets[1].limb.get(), p.handLimb);
    EXPECT_EQ(pr.outside.get(), outside);
  }

  GameObject* robot = nullptr;
};

TEST_F(CopyTest, TemplateReferencesPointAtTheTemplatesOwnParts) { ExpectOwnParts(PartsOf(robot), nullptr); }

TEST_F(CopyTest, TwoCopiesEachPointAtTheirOwnPartsAndShareOutsideReferences) {
  GameObject* lamp = world.CreateObject("Lamp");
  // Set on the template before spawning, so that both copies inherit it. The lamp is not below the
  // robot, so copying must keep the pointer as it is.
  PartsOf(robot).probe->outside = lamp;  // a reference out of the tree

  GameObject* a = library.Spawn("robot");
  GameObject* b = library.Spawn("robot", bw::Vec3(5, 0, 0), glm::quat(1, 0, 0, 0));
  ASSERT_TRUE(a && b);
  const Parts pa = PartsOf(a), pb = PartsOf(b);
  {
    SCOPED_TRACE("first copy");
    ExpectOwnParts(pa, lamp);
  }
  {
    SCOPED_TRACE("second copy");
    ExpectOwnParts(pb, lamp);
  }
  EXPECT_NE(pa.hand, pb.hand);
  EXPECT_EQ(pa.handLimb->id, 2) << "plain fields are copied too";
  EXPECT_EQ(b->transform().position(), bw::Vec3(5, 0, 0));
  ExpectOwnParts(PartsOf(robot), lamp);  // the template is untouched

  // A copy of a copy points at its own parts as well.
  GameObject* c = world.Instantiate(*a);
  // The copy was made from a, not from the template. A pointer left on a's arm or hand would fail
  // here even though it lies outside the template.
  ExpectOwnParts(PartsOf(c), lamp);
}

TEST_F(CopyTest, DestroyedTargetsReadAsNone) {
  GameObject* lamp = world.CreateObject("Lamp");
  PartsOf(robot).probe->outside = lamp;
  GameObject* a = library.Spawn("robot");
  GameObject* b = library.Spawn("robot");
  const Parts pa = PartsOf(a), pb = PartsOf(b);

  world.Destroy(pa.hand);
  world.Destroy(lamp);
  // The checks come after a tick, so that the requested destruction has been carried out by then.
  world.Tick(0.02f);

  // The hand was reached through the object and through its component, from a field, a list, a
  // record and a record in a list. These references must read as none, not as stale pointers.
  EXPECT_FALSE(pa.probe->limb);
  EXPECT_FALSE(pa.probe->parts[2]);
  EXPECT_FALSE(pa.probe->socket.at);
  EXPECT_FALSE(pa.probe->sockets[1].limb);
  EXPECT_EQ(pa.probe->target.get(), pa.arm) << "the rest stays";
  EXPECT_EQ(pb.probe->limb.get(), pb.handLimb) << "the other copy keeps its hand";
  EXPECT_FALSE(pa.probe->outside);
  EXPECT_FALSE(pb.probe->outside);

  // Copying an object whose references are gone gives a copy whose references are gone.
  GameObject* c = world.Instantiate(*a);
  // The hand is gone from a, so pc.hand and pc.handLimb are null here and ExpectOwnParts could not
  // be used.
  const Parts pc = PartsOf(c);
  EXPECT_FALSE(pc.probe->limb);
  EXPECT_FALSE(pc.probe->outside);
  EXPECT_EQ(pc.probe->target.get(), pc.arm);
}

}  // namespace
}  // namespace ctest
