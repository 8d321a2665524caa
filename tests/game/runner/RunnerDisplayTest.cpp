/*
 * Checks the display helpers around the hero: the ground shadow, the board on the back, the look
 * of the chosen board, the height fog and the curved world. Each test adds the component to the
 * rig's scene, sets the Modules values it reads, then steps frames or triggers it directly and
 * looks at the visible result. Run state is shared through Modules::statusGame, so a test sets it
 * before the step that should react to it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/graphics/Material.h"
#include "engine/graphics/RenderSettings.h"
#include "engine/model/ModelDescription.h"
#include "engine/model/ModelRenderer.h"
#include "engine/scene/GameObject.h"
#include "game/runner/ChangeHeightFog.h"
#include "game/runner/CurvedController.h"
#include "game/runner/RunnerDisplay.h"
#include "game/runner/ShadowFixed.h"
#include "tests/game/runner/HeroRig.h"

using runnertest::HeroRig;

namespace {

// The rig is a member, so its constructor has already reset Modules when SetUp runs and the page
// set here stays in place for the test.
class RunnerDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page = rig.world.CreateObject("ContainMainGame");
    Modules::containMainGame = page;
  }
  HeroRig rig;
  bw::GameObject* page = nullptr;
};

TEST_F(RunnerDisplayTest, ShadowIsMadeOnTheFirstFrameWithGroundAndNeverWithout) {
  bw::GameObject* blob = rig.world.CreateObject("Blob");
  blob->SetActive(false);
  auto* shadow = rig.heroObj->AddComponent<ShadowFixed>();
  shadow->fakeShadow = blob;
  shadow->pointRaycast = rig.rayPoint;
  // With the ground inactive the ray from the hero has nothing to hit, so five frames must pass
  // without a shadow being made.
  rig.ground->SetActive(false);
  rig.Frames(5);
  EXPECT_FALSE(shadow->shadowShow);
  rig.ground->SetActive(true);
  // The hero may have dropped while there was no ground, so it is put back on the surface before
  // the ray is cast again.
  rig.heroObj->transform().SetPosition({0, 0, 0});
  rig.Frames(1);
  ASSERT_TRUE(shadow->shadowShow);
  EXPECT_EQ(shadow->shadowShow->parent(), page);
  // The ground's top is at 0, so the shadow floats 0.1 above it.
  EXPECT_NEAR(shadow->shadowShow->transform().position().y, 0.1f, 1e-4f);
  Modules::statusGame = StatusGame::bonusEffect;
  rig.Frames(1);
  EXPECT_FALSE(shadow->shadowShow->activeSelf());
  Modules::statusGame = StatusGame::play;
  rig.Frames(1);  // shown again, placed on the next frame
  EXPECT_TRUE(shadow->shadowShow->activeSelf());
}

TEST_F(RunnerDisplayTest, BoardOnTheBackShowsOnlyWhileNoneIsRiddenAndOneIsOwned) {
  bw::GameObject* bone = rig.world.CreateObject("BoneSkis", rig.heroObj);
  bw::GameObject* back = rig.world.CreateObject("BoardOnBack", rig.heroObj);
  auto* check = rig.heroObj->AddComponent<CheckUseSkis>();
  check->boneControllSkis = bone;
  check->meshShowSkis = back;
  Modules::totalSkis = 1;
  rig.Frames(2);
  EXPECT_TRUE(back->activeSelf());
  rig.world.CreateObject("Skis", bone);
  rig.Frames(2);
  EXPECT_FALSE(back->activeSelf());
  // With the ridden board gone, only the count of 0 owned boards can keep the one on the back
  // hidden.
  rig.world.Destroy(bone->GetChild(0));
  Modules::totalSkis = 0;
  rig.Frames(2);
  EXPECT_FALSE(back->activeSelf());
}

TEST_F(RunnerDisplayTest, BoardTakesTheLookOfTheChosenBoard) {
  bw::GameObject* board = rig.world.CreateObject("Board");
  auto* renderer = board->AddComponent<bw::ModelRenderer>();
  bw::GameObject* looks = rig.world.CreateObject("Looks", board);
  // The look is applied when this object is switched on, so it stays off until the list and the
  // chosen code are ready.
  looks->SetActive(false);
  auto* change = looks->AddComponent<ChangeMeshHoverboard>();
  // The first entry is red and is not the chosen one, so a lookup that merely took the first entry
  // would fail the check.
  change->listHoverboard.push_back({"001", nullptr, {1, 0, 0, 1}});
  change->listHoverboard.push_back({"002", bw::ModelDescription::Create("Other"), {0, 0, 1, 1}});
  Modules::codeSkisUse = "002";
  looks->SetActive(true);
  EXPECT_EQ(renderer->tint, (bw::Color{0, 0, 1, 1}));
  ASSERT_TRUE(renderer->model);
  EXPECT_EQ(renderer->model->name, "Other");
  looks->SetActive(false);
  Modules::codeSkisUse = "009";  // no entry: nothing changes
  looks->SetActive(true);
  EXPECT_EQ(renderer->tint, (bw::Color{0, 0, 1, 1}));
}

TEST_F(RunnerDisplayTest, FogThinsAndTheBackdropFadesWithTheHerosHeight) {
  auto* settings = rig.camera->AddComponent<bw::RenderSettings>();
  auto* fog = rig.camera->AddComponent<ChangeHeightFog>();
  fog->matBGFakeCity = bw::Material::Create("City");
  Modules::statusGame = StatusGame::flyScene;
  // Start distance and alpha shrink in proportion to height up to 50: at 25, half is left, 35 of
  // 70 and 0.5 of 1. The end distance halves as well, 130 to 65, but stops at 30. Above 50 nothing
  // changes further.
  const struct {
    float y, start, end, alpha;
  } cases[] = {{0, 70, 130, 1}, {25, 35, 65, 0.5f}, {50, 0, 30, 0}, {80, 0, 30, 0}};
  for (const auto& c : cases) {
    rig.heroObj->transform().SetPosition({0, c.y, 0});
    // Called directly so that the height just set is the one used, with no physics step moving the
    // hero in between.
    fog->FixedUpdate();
    EXPECT_FLOAT_EQ(settings->look.fogStartDistance, c.start) << c.y;
    EXPECT_FLOAT_EQ(settings->look.fogEndDistance, c.end) << c.y;
    EXPECT_FLOAT_EQ(fog->matBGFakeCity->color.a, c.alpha) << c.y;
  }
  // The hero is still at height 80, so the full distances and the opaque white can only come from
  // the reset.
  fog->ResetValue();
  EXPECT_EQ(settings->look.fogStartDistance, 70);
  EXPECT_EQ(fog->matBGFakeCity->color, (bw::Color{1, 1, 1, 1}));
}

TEST_F(RunnerDisplayTest, CurvedWorldDriftsTheSceneBendWithinItsBounds) {
  auto* settings = rig.camera->AddComponent<bw::RenderSettings>();
  bw::GameObject* obj = rig.world.CreateObject("Curved");
  auto* curved = obj->AddComponent<CurvedController>();
  curved->minXBend = -2;
  curved->maxXBend = 2;
  curved->minYBias = 10;
  curved->maxYBias = 40;
  curved->yBias = 10;
  // The range reaches to both sides of zero, so the drift can go either way.
  curved->speedXBend = curved->speedYBias = {-0.5f, 0.5f};
  Modules::statusGame = StatusGame::play;
  float lowest = 0, highest = 0;
  // Ten seconds of frames give the bend time to visit both sides of zero, which the lowest and
  // highest values confirm afterwards; a bend stuck on one side would fail.
  for (int i = 0; i < 600; ++i) {
    rig.Frames(1);
    ASSERT_EQ(settings->look.bend.x, curved->xBend);
    ASSERT_EQ(settings->look.bias.y, curved->yBias);
    ASSERT_GE(curved->xBend, -2);
    ASSERT_LE(curved->xBend, 2);
    ASSERT_GE(curved->yBias, 10);
    ASSERT_LE(curved->yBias, 40);
    lowest = std::min(lowest, curved->xBend);
    highest = std::max(highest, curved->xBend);
  }
  EXPECT_LT(lowest, 0);
  EXPECT_GT(highest, 0);
  // Outside play the bend holds still.
  Modules::statusGame = StatusGame::pause;
  const float held = curved->xBend;
  rig.Frames(30);
  EXPECT_EQ(curved->xBend, held);
}

}  // namespace
