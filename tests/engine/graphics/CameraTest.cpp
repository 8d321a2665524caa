/*
 * Checks the camera's geometry by projecting known world points and comparing the result with
 * values worked out by hand. Points pass through the view matrix, which comes from the transform,
 * and then the projection, to give a viewport position from 0 to 1 with the distance ahead as z.
 * The remaining tests cover the pixel rectangle, drawing order, main camera lookup and layer mask.
 * Each test gets a new world and camera from the fixture, so settings do not carry over.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/graphics/Camera.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"

namespace {

using bw::Camera;
using bw::Vec3;

struct CameraFixture : ::testing::Test {
  bw::World world{bw::ProgramServices()};
  Camera* cam = world.CreateObject("cam")->AddComponent<Camera>();
};

TEST_F(CameraFixture, WorldPointsLandWhereThePerspectiveViewSeesThem) {
  cam->fieldOfView = 90;
  cam->transform().SetPosition({0, 1, -10});
  const float aspect = 480.0f / 800.0f;
  // The field of view is vertical, so the aspect narrows the width: tan 45° is 1, times 0.6 gives
  // 0.6. At distance 10 the right edge is at x = 6.
  const float halfWidth = std::tan(glm::radians(45.0f)) * aspect;  // at distance 1
  const struct {
    const char* what;
    Vec3 world;
    Vec3 viewport;
  } cases[] = {
      {"straight ahead", {0, 1, 0}, {0.5f, 0.5f, 10}},
      {"top edge of the view", {0, 11, 0}, {0.5f, 1, 10}},
      {"bottom edge", {0, -9, 0}, {0.5f, 0, 10}},
      {"right edge", {10 * halfWidth, 1, 0}, {1, 0.5f, 10}},
      {"halfway left", {-5 * halfWidth, 1, 0}, {0.25f, 0.5f, 10}},
      {"behind", {0, 1, -20}, {0.5f, 0.5f, -10}},
  };
  // At distance 10 a 90 degree view reaches 10 up, so y = 1 + 10 = 11 is the top edge. For
  // "halfway left", x = -3 within -6 to 6 gives 0.25. Behind the camera z turns negative.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Vec3 v = cam->WorldToViewportPoint(c.world, aspect);
    EXPECT_NEAR(v.x, c.viewport.x, 1e-4f);
    EXPECT_NEAR(v.y, c.viewport.y, 1e-4f);
    EXPECT_NEAR(v.z, c.viewport.z, 1e-4f);
  }
}

TEST_F(CameraFixture, TheViewFollowsTheCamerasTurnAndIgnoresItsScale) {
  cam->transform().SetPosition({5, 0, 0});
  cam->transform().SetEulerAngles({0, 90, 0});  // looking along +x
  // If scale entered the view matrix, the point 10 ahead would no longer measure 10.
  cam->transform().SetLocalScale({3, 3, 3});
  const Vec3 ahead = cam->WorldToViewportPoint({15, 0, 0}, 1);
  EXPECT_NEAR(ahead.x, 0.5f, 1e-4f);
  EXPECT_NEAR(ahead.y, 0.5f, 1e-4f);
  EXPECT_NEAR(ahead.z, 10, 1e-4f);
  // +z is then on the camera's left.
  EXPECT_LT(cam->WorldToViewportPoint({15, 0, 2}, 1).x, 0.5f);
}

TEST_F(CameraFixture, DepthMapsTheClipPlanesToMinusOneAndOne) {
  cam->nearClipPlane = 0.5f;
  cam->farClipPlane = 200;
  const glm::mat4 vp = cam->ProjectionMatrix(1) * cam->ViewMatrix();
  for (auto [z, ndc] : {std::pair{0.5f, -1.0f}, std::pair{200.0f, 1.0f}}) {
    const glm::vec4 clip = vp * glm::vec4(0, 0, z, 1);
    // Dividing by w turns clip space into the -1 to 1 range.
    EXPECT_NEAR(clip.z / clip.w, ndc, 1e-4f);
  }
}

TEST_F(CameraFixture, AnOrthographicViewKeepsSizesWhateverTheDistance) {
  cam->orthographic = true;
  // The size is half the view's height, and aspect 0.5 makes half the width 2, so (2, 4) is the
  // top right corner at either distance.
  cam->orthographicSize = 4;
  for (float z : {2.0f, 50.0f}) {
    const Vec3 v = cam->WorldToViewportPoint({2, 4, z}, 0.5f);
    EXPECT_NEAR(v.x, 1.0f, 1e-4f);
    EXPECT_NEAR(v.y, 1.0f, 1e-4f);
  }
}

TEST_F(CameraFixture, DegeneratePlanesAndAnglesStillGiveAFiniteMatrix) {
  cam->nearClipPlane = 0;
  cam->farClipPlane = -1;
  cam->fieldOfView = 0;
  const glm::mat4 p = cam->ProjectionMatrix(0);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_TRUE(std::isfinite(p[i][j]));
}

TEST_F(CameraFixture, TheViewportRectangleIsClampedToTheTarget) {
  const struct {
    bw::Vec4 rect;
    bw::PixelRect pixels;
  } cases[] = {
      {{0, 0, 1, 1}, {0, 0, 60, 80}},
      {{0.5f, 0.25f, 0.5f, 0.5f}, {30, 20, 30, 40}},
      {{0.75f, -0.5f, 1, 1}, {45, 0, 15, 40}},
      {{2, 2, 1, 1}, {60, 80, 0, 0}},
  };
  // In the third case x runs from 45 and is cut at 60, leaving 15, while y from -40 to 40 is cut
  // to 0 to 40. A rectangle wholly outside becomes empty.
  for (const auto& c : cases) {
    cam->rect = c.rect;
    EXPECT_EQ(cam->PixelViewport(60, 80), c.pixels);
  }
  cam->rect = {0, 0, 0.5f, 1};
  EXPECT_FLOAT_EQ(cam->Aspect(480, 800), 240.0f / 800.0f);
  // An empty rectangle has no height to divide by, so the aspect falls back to 1.
  cam->rect = {2, 2, 1, 1};
  EXPECT_FLOAT_EQ(cam->Aspect(480, 800), 1);
}

TEST_F(CameraFixture, CamerasDrawInDepthOrderAndTheMainOneIsFoundByTag) {
  cam->depth = 5;
  Camera* back = world.CreateObject("back")->AddComponent<Camera>();
  back->depth = -1;
  Camera* off = world.CreateObject("off")->AddComponent<Camera>();
  off->SetEnabled(false);
  Camera* ui = world.CreateObject("ui")->AddComponent<Camera>();
  ui->depth = 5;
  // The disabled camera is left out, and the two of depth 5 stay in creation order.
  EXPECT_EQ(Camera::AllByDepth(world), (std::vector<Camera*>{back, cam, ui}));
  EXPECT_EQ(Camera::Main(world), nullptr);
  ui->gameObject().SetTag("MainCamera");
  EXPECT_EQ(Camera::Main(world), ui);
}

TEST_F(CameraFixture, TheCullingMaskPicksLayers) {
  cam->cullingMask = (1 << 0) | (1 << 5);
  EXPECT_TRUE(cam->DrawsLayer(0));
  EXPECT_TRUE(cam->DrawsLayer(5));
  EXPECT_FALSE(cam->DrawsLayer(4));
  // A 32-bit mask has layers 0 to 31, so 32 is answered with false.
  EXPECT_FALSE(cam->DrawsLayer(32));
  cam->cullingMask = -1;
  EXPECT_TRUE(cam->DrawsLayer(31));
}

}  // namespace
