// The queries that walk without making a list find what the listing ones list first.
#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/World.h"

namespace {

// Carries an id so that a walk can be compared as a plain list of numbers.
class Mark : public bw::Component {
  BW_COMPONENT(Mark, bw::Component)
 public:
  int id = 0;
};
BW_DEFINE_COMPONENT_TYPE(Mark)

class LoudMark : public Mark {
  BW_COMPONENT(LoudMark, Mark)
};
BW_DEFINE_COMPONENT_TYPE(LoudMark)

class QueriesTest : public ::testing::Test {
 protected:
  // Returns the base pointer for a loud mark too, so the id is set the same way whichever type was
  // added.
  Mark* Add(bw::GameObject* g, int id, bool loud = false) {
    Mark* m = loud ? g->AddComponent<LoudMark>() : g->AddComponent<Mark>();
    m->id = id;
    return m;
  }
  // The listing side of the comparison: collects the pointers, then keeps only their ids in the
  // order given.
  std::vector<int> Listed(bool includeInactive) {
    std::vector<Mark*> out;
    root->GetComponentsInChildren(out, includeInactive);
    std::vector<int> ids;
    for (Mark* m : out) ids.push_back(m->id);
    return ids;
  }
  // The walking side: gives the id of the first mark that is at least `atLeast`, or -1 for none,
  // an id no mark here has.
  int Found(bool includeInactive, int atLeast = 0) {
    Mark* m = root->FindComponentInChildren<Mark>([atLeast](const Mark& k) { return k.id >= atLeast; }, includeInactive);
    return m ? m->id : -1;
  }

  bw::World world{bw::ProgramServices()};
  // Declared after `world` because its initializer calls it.
  bw::GameObject* root = world.CreateObject("root");
};

TEST_F(QueriesTest, ComponentsBelowAreFoundInTheOrderTheyAreListed) {
  bw::GameObject* off = world.CreateObject("off", root);
  bw::GameObject* on = world.CreateObject("on", root);
  // Never switched off itself: it turns inactive through its parent, so ids 1 and 2 must drop out
  // together.
  bw::GameObject* below = world.CreateObject("below", off);
  Add(off, 1);
  Add(below, 2, true);
  Add(on, 3);
  Add(on, 4, true);
  world.Destroy(Add(root, 9));  // being destroyed: left out at once
  off->SetActive(false);

  // Depth first: `below` (2) comes before `on` (3, 4) although it was created later.
  EXPECT_EQ(Listed(true), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(Listed(false), (std::vector<int>{3, 4}));
  EXPECT_EQ(Found(true), 1);
  EXPECT_EQ(Found(false), 3);
  EXPECT_EQ(Found(true, 2), 2) << "a subclass answers for its base";
  // Mark 3 is met first but fails the predicate, so the walk goes on.
  EXPECT_EQ(Found(false, 4), 4);
  EXPECT_EQ(Found(true, 5), -1);

  std::vector<int> visited;
  on->ForEachComponent<Mark>([&](Mark& m) {
    visited.push_back(m.id);
    if (m.id == 3) Add(on, 5);  // one added during the walk is visited too
  });
  EXPECT_EQ(visited, (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(on->GetComponents<LoudMark>().size(), 1u);
}

TEST_F(QueriesTest, TheObjectFoundByTagIsTheFirstListedAndActive) {
  bw::GameObject* hidden = world.CreateObject("hidden", root);
  // `deep` sits two levels under the root, while `later` is a root of its own.
  bw::GameObject* deep = world.CreateObject("deep", world.CreateObject("middle", root));
  bw::GameObject* later = world.CreateObject("later");
  for (bw::GameObject* g : {hidden, deep, later}) g->SetTag("Camera");
  hidden->SetActive(false);
  auto all = world.FindGameObjectsWithTag("Camera");
  ASSERT_EQ(all, (std::vector<bw::GameObject*>{deep, later}));
  EXPECT_EQ(world.FindWithTag("Camera"), deep);
  deep->SetActive(false);
  EXPECT_EQ(world.FindWithTag("Camera"), later);
  EXPECT_EQ(world.FindWithTag("Nobody"), nullptr);
}

}  // namespace
