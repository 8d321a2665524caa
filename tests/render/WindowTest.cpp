// Pictures drawn in a real (hidden) window. Run under a display: scripts/test-window.sh
// starts Xvfb; without a display these tests are skipped.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "engine/animation/Animation.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/content/ContentLibrary.h"
#include "engine/content/SceneManager.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/ParticleSystem.h"
#include "engine/graphics/RenderSettings.h"
#include "engine/image/ImageCodec.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/model/ModelRenderer.h"
#include "engine/render/GameWindow.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "tests/support/TempDir.h"

namespace {

using bw::Color;
using bw::Vec3;

// The weights add up to 1, so white gives 1, black 0 and a grey its own level.
float Luma(Color c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }
// Alpha is not compared. The default tolerance is about 20 of 255 levels in each channel, enough
// for rounding and slight blending.
bool Near(Color a, Color b, float tolerance = 0.08f) {
  return std::abs(a.r - b.r) < tolerance && std::abs(a.g - b.g) < tolerance && std::abs(a.b - b.b) < tolerance;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { Open(false); }
  // Called by SetUp for desktop GL and again by a test that wants ES. Only the window is replaced
  // on the second call; the world, its systems and the UI stay. The skip returns from this
  // function alone, but it also marks the test as skipped, so its body does not run after SetUp.
  void Open(bool es) {
    if (!bw::GlWindow::DisplayAvailable()) GTEST_SKIP() << "no display (scripts/test-window.sh runs these under Xvfb)";
    // The UI doubles as the mark of a first call: without this check a second Open would add the
    // same systems to the world again.
    if (!ui) {
      // Canvases read the screen's size from the current input.
      bw::SetCurrentInput(&input);
      world.AddSystem(&inputSystem);
      ui = std::make_unique<bw::UiSystem>(world);
      ui->SetInput(&input);
      world.AddSystem(&particles);
    }
    bw::WindowOptions o;
    o.hidden = true;
    o.vsync = false;
    o.openGlEs = es;
    // Released first, because make_unique would otherwise build the new window and its GL context
    // while the old one was still open.
    window.reset();
    window = std::make_unique<bw::GameWindow>(world, input, o);
    window->SetUi(ui.get());
  }
  void TearDown() override {
    // The window was given a plain pointer to the UI, so it goes first. The current input is
    // cleared because it points at a member of this fixture, which is about to be destroyed.
    window.reset();
    ui.reset();
    bw::SetCurrentInput(nullptr);
  }

  // A lit box of that colour and material.
  bw::ModelRenderer* Box(Vec3 at, Vec3 scale, std::shared_ptr<bw::Material> m) {
    // The size goes into the part, not the object's transform, so every box needs a model of its
    // own.
    auto model = bw::ModelDescription::Create("box");
    model->AddPart("Box", bw::PrimitiveShape::Box, {}, Vec3(0), Vec3(0), scale);
    auto* r = world.CreateObject("box")->AddComponent<bw::ModelRenderer>();
    r->transform().SetPosition(at);
    r->SetModel(model);
    r->SetSharedMaterial(std::move(m));
    return r;
  }
  // Tests that turn world points into pixels get this camera back through Camera::Main.
  bw::Camera* MainCamera(Vec3 at, Vec3 euler, Color background) {
    auto* cam = world.CreateObject("cam")->AddComponent<bw::Camera>();
    cam->gameObject().SetTag("MainCamera");
    cam->transform().SetPosition(at);
    cam->transform().SetEulerAngles(euler);
    cam->backgroundColor = background;
    return cam;
  }
  std::shared_ptr<bw::Texture> Shot(int frames = 2) {
    // Time moves on by a fixed 1/60 s per frame, so the frame count also sets how far animations
    // get: 45 frames are 0.75 s.
    for (int i = 0; i < frames; ++i) window->Frame(1.0f / 60.0f);
    auto shot = window->Capture();
    // Nothing the renderer asked of GL was refused (a wrong enum or a format the
    // context lacks shows here before it shows as a wrong picture).
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    return shot;
  }

  // The same 480 x 800 as the captured picture, which the pixel positions in the tests rely on.
  bw::Input input{480, 800};
  bw::World world{bw::ProgramServices()};
  bw::InputSystem inputSystem{&input};
  bw::ParticleUpdateSystem particles;
  std::unique_ptr<bw::UiSystem> ui;
  std::unique_ptr<bw::GameWindow> window;
};

TEST_F(WindowTest, ThreeLanesSeenFromAboveShowAsThreeBandsWithTheLightOnThem) {
  const Color sky{0.1f, 0.1f, 0.3f, 1};
  MainCamera({0, 20, 0}, {90, 0, 0}, sky);  // straight down, +z up the screen
  const Color lanes[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  for (int i = 0; i < 3; ++i) {
    auto m = bw::Material::Create("lane", lanes[i]);
    // Unlit, so the colour on the screen can be compared directly with the material's.
    m->shading = bw::MaterialShading::Unlit;
    // The centres are -3, 0 and 3 and each lane is 2 wide, so they cover -4 to -2, -1 to 1 and 2
    // to 4, with gaps one unit wide.
    Box({-3.0f + 3.0f * static_cast<float>(i), 0, 0}, {2, 0.2f, 40}, m);
  }
  auto shot = Shot();
  ASSERT_EQ(shot->Width(), 480);
  ASSERT_EQ(shot->Height(), 800);
  // A row across the middle crosses red, green, blue from left to right, with the
  // sky between them.
  std::vector<int> order;
  // A lane is noted only when it differs from the last one noted, so a band many pixels wide
  // counts once, while a colour that came back after another would show up as an extra entry.
  for (int x = 0; x < 480; ++x) {
    const Color c = shot->GetPixel(x, 400);
    for (int i = 0; i < 3; ++i)
      if (Near(c, lanes[i]) && (order.empty() || order.back() != i)) order.push_back(i);
  }
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(Near(shot->GetPixel(2, 400), sky));
  EXPECT_TRUE(Near(shot->GetPixel(240 + 36, 400), sky));  // the gap between two lanes
}

// Phones have OpenGL ES 3.0: the same shaders build there and draw the same picture.
TEST_F(WindowTest, TheShadersBuildAndDrawUnderOpenGlEsToo) {
  // SetUp has already opened a desktop GL window; this swaps it for an ES one before anything is
  // put in the scene.
  Open(true);
  ASSERT_TRUE(window->window().isES()) << window->Describe();
  MainCamera({0, 0, -5}, {0, 0, 0}, {0, 0, 0, 1});
  // No shading is chosen, unlike the unlit boxes of other tests, so the red is checked only within
  // loose bounds.
  auto red = bw::Material::Create("red", {1, 0, 0, 1});
  Box({0, 0, 0}, {2, 2, 2}, red);
  // Placed between the camera at z = -5 and the box, so particle drawing runs under ES as well and
  // Shot's GL error check covers it.
  auto* fx = world.CreateObject("fx")->AddComponent<bw::ParticleSystem>();
  fx->transform().SetPosition({0, 0, -2});
  auto shot = Shot();
  const Color centre = shot->GetPixel(240, 400);
  EXPECT_GT(centre.r, 0.3f);
  EXPECT_LT(centre.g, 0.3f);
  EXPECT_TRUE(Near(shot->GetPixel(5, 5), {0, 0, 0, 1}));
}

TEST_F(WindowTest, FogCoversFarThingsAndTheBendMovesThemSideways) {
  // Also the camera's background, so a fully fogged box cannot be told from the empty space around
  // it.
  const Color fog{0.9f, 0.9f, 0.9f, 1};
  auto* settings = world.CreateObject("look")->AddComponent<bw::RenderSettings>();
  settings->look.fog = true;
  settings->look.fogColor = fog;
  settings->look.fogStartDistance = 10;
  // The camera stands at the origin looking along +z: the box at 8 lies before the start at 10,
  // the one at 80 at twice the end distance.
  settings->look.fogEndDistance = 40;
  MainCamera({0, 0, 0}, {0, 0, 0}, fog);
  auto red = bw::Material::Create("red", {1, 0, 0, 1});
  red->shading = bw::MaterialShading::Unlit;
  Box({0, 2, 8}, {1, 1, 1}, red);    // before the fog starts
  Box({0, -2, 80}, {6, 6, 1}, red);  // past its end
  auto shot = Shot();
  // Projects a world point to a fraction of the screen and then to a pixel. It holds shot by
  // reference, so after the second Shot() below the same lambda reads the new picture.
  auto at = [&](Vec3 p) {
    const Vec3 v = bw::Camera::Main(world)->WorldToViewportPoint(p, 480.0f / 800.0f);
    return shot->GetPixel(static_cast<int>(v.x * 480), static_cast<int>(v.y * 800));
  };
  EXPECT_TRUE(Near(at({0, 2, 8}), {1, 0, 0, 1}));
  EXPECT_TRUE(Near(at({0, -2, 80}), fog));

  // Bent: the far box leaves its place, the near one (inside the bias) stays.
  settings->look.fog = false;
  // Fog had to go off first: with it the far box would have the background's colour wherever it
  // stood.
  settings->look.bend = {2, 0};
  settings->look.bias = {20, 20};
  shot = Shot();
  EXPECT_TRUE(Near(at({0, 2, 8}), {1, 0, 0, 1}));
  EXPECT_FALSE(Near(at({0, -2, 80}), {1, 0, 0, 1}));
  // CurvedOffset gives the shift expected at that distance; with the camera at the origin the
  // distance is simply z = 80. Finding red there shows that the picture and this function agree on
  // the bend.
  const Vec3 moved = Vec3(0, -2, 80) + bw::CurvedOffset(settings->look, 80);
  EXPECT_TRUE(Near(at(moved), {1, 0, 0, 1}));
}

TEST_F(WindowTest, TransparencyBlendsOverWhatIsBehindAndTheBlobShadowDarkensTheGround) {
  MainCamera({0, 10, 0}, {90, 0, 0}, {0, 0, 0, 1});
  auto white = bw::Material::Create("white", {1, 1, 1, 1});
  white->shading = bw::MaterialShading::Unlit;
  // The slab is 0.1 thick, so its top is at y = 0.05. The shadow quad at 0.06 lies just above it
  // and does not fight it for depth.
  Box({0, 0, 0}, {20, 0.1f, 30}, white);
  auto glass = bw::Material::Create("glass", {0, 0, 1, 0.5f});
  glass->shading = bw::MaterialShading::Unlit;
  glass->blend = bw::MaterialBlend::Transparent;
  Box({-2, 2, 0}, {1.5f, 0.1f, 1.5f}, glass);
  auto blob = bw::Material::Create("blob", {0, 0, 0, 0.8f});
  blob->shading = bw::MaterialShading::BlobShadow;
  blob->blend = bw::MaterialBlend::Transparent;
  auto quad = bw::ModelDescription::Create("quad");
  // Turned by 90 degrees to lie flat under the camera. At 2 units wide around x = 2 it spans x
  // from 1 to 3.
  quad->AddPart("Q", bw::PrimitiveShape::Quad, {}, Vec3(0), Vec3(90, 0, 0), Vec3(2));
  auto* shadow = world.CreateObject("shadow")->AddComponent<bw::ModelRenderer>();
  shadow->transform().SetPosition({2, 0.06f, 0});
  shadow->SetModel(quad);
  shadow->SetSharedMaterial(blob);
  auto shot = Shot();
  auto at = [&](Vec3 p) {
    const Vec3 v = bw::Camera::Main(world)->WorldToViewportPoint(p, 480.0f / 800.0f);
    return shot->GetPixel(static_cast<int>(v.x * 480), static_cast<int>(v.y * 800));
  };
  // 0.5 * (0, 0, 1) + 0.5 * (1, 1, 1) = (0.5, 0.5, 1).
  EXPECT_TRUE(Near(at({-2, 2, 0}), {0.5f, 0.5f, 1, 1}));  // half blue over white
  // With the quad ending at x = 3, the point 2.8 is just inside its edge and 3.3 is on bare
  // ground.
  const Color centre = at({2, 0.06f, 0}), rim = at({2.8f, 0.06f, 0}), outside = at({3.3f, 0.06f, 0});
  // Black at alpha 0.8 over white leaves 0.2 at full strength, so 0.4 allows for some fading even
  // at the centre.
  EXPECT_LT(Luma(centre), 0.4f);
  EXPECT_GT(Luma(rim), Luma(centre));  // soft towards the edge
  EXPECT_TRUE(Near(outside, {1, 1, 1, 1}));
}

// A clip poses the parts of a model by name; the picture follows the pose.
TEST_F(WindowTest, APartPosedByAClipIsDrawnWhereTheClipPutsIt) {
  // A local that the world only points to, so it must be taken out again at the end of the test,
  // before it is destroyed.
  bw::AnimationSystem animation;
  world.AddSystem(&animation);
  MainCamera({0, 0, -10}, {0, 0, 0}, {0, 0, 0, 1});
  auto model = bw::ModelDescription::Create("arm");
  model->AddPart("Body", bw::PrimitiveShape::Box, {0, 0, 1, 1});
  model->AddPart("Hand", bw::PrimitiveShape::Box, {1, 1, 0, 1}, Vec3(0, 2, 0));
  auto unlit = bw::Material::Create("unlit");
  unlit->shading = bw::MaterialShading::Unlit;
  auto* r = world.CreateObject("arm")->AddComponent<bw::ModelRenderer>();
  r->SetModel(model);
  r->SetSharedMaterial(unlit);
  auto clip = bw::AnimationClip::Create("wave", 1, bw::WrapMode::ClampForever);
  // The first key equals the part's place in the model, so starting the clip causes no jump. The
  // last key is at 0.5 s of a clip 1 s long.
  clip->Track("Hand").PositionKey(0, {0, 2, 0}).PositionKey(0.5f, {3, 0, 0});
  clip->Finish();
  auto* anim = r->gameObject().AddComponent<bw::Animation>();
  anim->AddClip(clip);
  // Takes the picture as an argument, since this test compares one from before the clip with one
  // from after.
  auto at = [&](const std::shared_ptr<bw::Texture>& shot, Vec3 p) {
    const Vec3 v = bw::Camera::Main(world)->WorldToViewportPoint(p, 480.0f / 800.0f);
    return shot->GetPixel(static_cast<int>(v.x * 480), static_cast<int>(v.y * 800));
  };
  auto before = Shot();
  EXPECT_TRUE(Near(at(before, {0, 2, 0}), {1, 1, 0, 1}));
  ASSERT_TRUE(anim->Play("wave"));
  // 45 frames are 0.75 s, past the last key, so the hand rests at (3, 0, 0) and the check does not
  // depend on exact timing.
  auto after = Shot(45);
  EXPECT_TRUE(Near(at(after, {3, 0, 0}), {1, 1, 0, 1}));
  // The old place must be empty, or the hand would have been drawn twice; the body, which has no
  // track, must not have moved.
  EXPECT_TRUE(Near(at(after, {0, 2, 0}), {0, 0, 0, 1}));
  EXPECT_TRUE(Near(at(after, {0, 0, 0}), {0, 0, 1, 1}));
  world.RemoveSystem(&animation);
}

TEST_F(WindowTest, ACameraWithATargetDrawsIntoItsRenderTexture) {
  MainCamera({0, 0, -5}, {0, 0, 0}, {0, 0, 0, 1});
  auto target = std::make_shared<bw::RenderTexture>(60, 80);
  auto* race = world.CreateObject("race")->AddComponent<bw::Camera>();
  race->transform().SetPosition({0, 0, -5});
  // Both cameras stand at the same point and see the same box, so only the background tells them
  // apart: blue in the target's corner shows that this camera drew it, not the main one with its
  // black.
  race->backgroundColor = {0, 0, 1, 1};
  race->targetTexture = target;
  race->depth = -1;
  auto red = bw::Material::Create("red", {1, 0, 0, 1});
  red->shading = bw::MaterialShading::Unlit;
  Box({0, 0, 0}, {1, 1, 1}, red);
  Shot(1);
  // (30, 40) is the middle of the 60 x 80 target, where the box is.
  EXPECT_TRUE(Near(target->GetPixel(30, 40), {1, 0, 0, 1}));
  EXPECT_TRUE(Near(target->GetPixel(1, 1), {0, 0, 1, 1}));
}

TEST_F(WindowTest, TheHudTextStandsOutFromItsPanel) {
  MainCamera({0, 0, 0}, {0, 0, 0}, {0.2f, 0.4f, 0.8f, 1});
  bw::GameObject* canvas = world.CreateObject("Canvas");
  canvas->AddComponent<bw::Canvas>();
  canvas->AddComponent<bw::CanvasScaler>();
  bw::GameObject* panel = world.CreateObject("Panel", canvas);
  auto* rt = panel->AddComponent<bw::RectTransform>();
  // Anchored to both upper corners with the pivot on the top edge, so a sizeDelta of (0, 80) means
  // the full width and 80 high: rows 720 to 799, the ones counted below.
  rt->anchorMin = {0, 1};
  rt->anchorMax = {1, 1};
  rt->pivot = {0.5f, 1};
  rt->sizeDelta = {0, 80};
  panel->AddComponent<bw::Image>()->color = {0, 0, 0, 1};
  bw::GameObject* label = world.CreateObject("Label", panel);
  label->AddComponent<bw::RectTransform>()->FillParent();
  auto* text = label->AddComponent<bw::Text>();
  // Colour markup, Latin, Arabic and Japanese in one line. The checks count pixels only, so they
  // do not tell whether every glyph is the right one.
  text->text = "<color=#FFFF00>Score</color> 123 مرحبا 日本";
  text->fontSize = 40;
  text->alignment = bw::TextAnchor::MiddleCenter;
  auto shot = Shot();
  int lit = 0, dark = 0, yellow = 0;
  for (int y = 720; y < 800; ++y)
    for (int x = 0; x < 480; ++x) {
      const Color c = shot->GetPixel(x, y);
      // Levels from 0.05 to 0.6 count as neither lit nor dark, which leaves out the blended edges
      // of the glyphs. Pure yellow has a luma of about 0.89, so it counts as lit too.
      if (Luma(c) > 0.6f) ++lit;
      if (Luma(c) < 0.05f) ++dark;
      if (c.r > 0.8f && c.g > 0.8f && c.b < 0.3f) ++yellow;
    }
  EXPECT_GT(lit, 300);
  // Half of the panel's 38400 pixels: the text may cover some of the panel but must not swamp it.
  EXPECT_GT(dark, 480 * 80 / 2);
  EXPECT_GT(yellow, 50);
  // Below the panel the scene's background shows.
  EXPECT_TRUE(Near(shot->GetPixel(240, 400), {0.2f, 0.4f, 0.8f, 1}));
}

TEST_F(WindowTest, ImagesFillTexturesShowAndMasksClip) {
  MainCamera({0, 0, 0}, {0, 0, 0}, {0, 0, 0, 1});
  bw::GameObject* canvas = world.CreateObject("Canvas");
  canvas->AddComponent<bw::Canvas>();
  canvas->AddComponent<bw::CanvasScaler>();
  // An element at (x, y) of the 480 x 800 reference, w x h, from the lower left.
  auto element = [&](const char* name, bw::GameObject* parent, float x, float y, float w, float h) {
    bw::GameObject* g = world.CreateObject(name, parent);
    auto* rt = g->AddComponent<bw::RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
    rt->anchoredPosition = {x, y};
    rt->sizeDelta = {w, h};
    return g;
  };
  auto* half = element("half", canvas, 0, 700, 200, 50)->AddComponent<bw::Image>();
  half->color = {1, 0, 0, 1};
  half->imageType = bw::ImageType::Filled;
  half->fillMethod = bw::FillMethod::Horizontal;
  // Half of 200 fills x from 0 to 100, so the checks at 50 and 150 fall on either side of the
  // border.
  half->fillAmount = 0.5f;
  auto* radial = element("radial", canvas, 300, 600, 100, 100)->AddComponent<bw::Image>();
  radial->color = {0, 1, 0, 1};
  radial->imageType = bw::ImageType::Filled;
  radial->fillMethod = bw::FillMethod::Radial360;
  radial->fillOrigin = 2;  // from the top, clockwise: a quarter covers the upper right
  // The square's centre is (350, 650); the three points checked are 25 away from it both ways, in
  // three different quarters.
  radial->fillAmount = 0.25f;
  // Two texels, green and then blue, stretched over 200 pixels. The checks sit close to the ends,
  // with a wider tolerance, because filtering may mix the colours in between.
  auto tex = std::make_shared<bw::Texture>(2, 1, bw::PixelFormat::RGB8);
  tex->SetPixel(0, 0, {0, 1, 0, 1});
  tex->SetPixel(1, 0, {0, 0, 1, 1});
  auto* raw = element("raw", canvas, 0, 500, 200, 50)->AddComponent<bw::RawImage>();
  raw->texture = tex;
  bw::GameObject* mask = element("mask", canvas, 0, 300, 100, 100);
  mask->AddComponent<bw::RectMask>();
  // The mask starts at (0, 300), so this image spans x from -50 to 350 and y from 250 to 450. The
  // points (150, 350) and (50, 280) lie inside it but outside the mask, so black there can only
  // come from clipping.
  element("big", mask, -50, -50, 400, 200)->AddComponent<bw::Image>()->color = {1, 1, 0, 1};
  auto shot = Shot();
  // Canvas units are pixels on a 480 x 800 window.
  EXPECT_TRUE(Near(shot->GetPixel(50, 725), {1, 0, 0, 1}));
  EXPECT_TRUE(Near(shot->GetPixel(150, 725), {0, 0, 0, 1}));
  EXPECT_TRUE(Near(shot->GetPixel(375, 675), {0, 1, 0, 1}));  // upper right quarter
  EXPECT_TRUE(Near(shot->GetPixel(325, 625), {0, 0, 0, 1}));  // lower left: not yet filled
  EXPECT_TRUE(Near(shot->GetPixel(325, 675), {0, 0, 0, 1}));  // upper left: not yet filled
  EXPECT_TRUE(Near(shot->GetPixel(10, 525), {0, 1, 0, 1}, 0.15f));
  EXPECT_TRUE(Near(shot->GetPixel(190, 525), {0, 0, 1, 1}, 0.15f));
  EXPECT_TRUE(Near(shot->GetPixel(50, 350), {1, 1, 0, 1}));
  EXPECT_TRUE(Near(shot->GetPixel(150, 350), {0, 0, 0, 1}));  // the mask cut it off
  EXPECT_TRUE(Near(shot->GetPixel(50, 280), {0, 0, 0, 1}));
}

// The program itself: --screenshot on our test scene writes a picture with the
// lanes and the HUD in it.
TEST_F(WindowTest, TheProgramWritesAScreenshotOfTheScene) {
  bwtest::TempDir dir;
  const auto content = dir / "content";
  std::filesystem::copy(BW_TEST_SOURCE_DIR "/data", content, std::filesystem::copy_options::recursive);
  // Copied second and allowed to overwrite, so where both folders hold a file of the same name,
  // the test's own version is used.
  std::filesystem::copy(BW_TEST_SOURCE_DIR "/tests/render/data", content,
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  const auto png = dir / "shot.png";
  // The paths are quoted because a shell runs this line and they may contain spaces. Both output
  // streams go to the log, which the next check prints if the program fails.
  const std::string cmd = std::string("\"") + BW_TEST_APP + "\" --content \"" + content.string() + "\" --data-dir \"" +
                          (dir / "home").string() + "\" --scene LookTest --frames 20 --screenshot \"" + png.string() +
                          "\" > \"" + (dir / "log").string() + "\" 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << std::ifstream(dir / "log").rdbuf();
  std::ifstream in(png, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being read as a function
  // declaration.
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const bw::ImageResult img = bw::DecodeImage(bytes);
  ASSERT_TRUE(img.texture) << "not a picture";
  const bw::Texture& t = *img.texture;
  ASSERT_EQ(t.Width(), 480);
  ASSERT_EQ(t.Height(), 800);
  // Every fourth pixel both ways gives 120 * 200 = 24000 samples, each packed into 24 bits. A
  // blank or flatly coloured picture stays far below the 200 different colours asked for.
  std::set<std::uint32_t> colours;
  for (int y = 0; y < t.Height(); y += 4)
    for (int x = 0; x < t.Width(); x += 4) {
      const Color c = t.GetPixel(x, y);
      colours.insert((bw::ToByte(c.r) << 16) | (bw::ToByte(c.g) << 8) | bw::ToByte(c.b));
    }
  EXPECT_GT(colours.size(), 200u);
  // The top bar: dark panel with light score text.
  int lit = 0;
  for (int y = 740; y < 790; ++y)
    for (int x = 0; x < 200; ++x) lit += Luma(t.GetPixel(x, y)) > 0.8f;
  EXPECT_GT(lit, 100);
  // Row 795 is inside the bar and row 700 below it; comparing the two in one column needs no fixed
  // sky colour.
  EXPECT_LT(Luma(t.GetPixel(230, 795)), Luma(t.GetPixel(230, 700)) - 0.3f);  // the bar against the sky
  // The road's grey and its white stripes cross the row under the hero.
  int grey = 0, white = 0;
  // Rows count from the bottom, so row 20 is close to the lower edge of the picture.
  for (int x = 0; x < 480; ++x) {
    const Color c = t.GetPixel(x, 20);
    // Nearly equal channels mean a grey of some level, which keeps coloured things out of both
    // counts. The levels between 0.6 and 0.85 are left out below, so blended stripe edges count as
    // neither road nor stripe.
    const bool neutral = std::abs(c.r - c.g) < 0.06f && std::abs(c.g - c.b) < 0.08f;
    grey += neutral && c.r > 0.2f && c.r < 0.6f;
    white += neutral && c.r > 0.85f;
  }
  EXPECT_GT(grey, 100);
  EXPECT_GT(white, 3);
}

}  // namespace
