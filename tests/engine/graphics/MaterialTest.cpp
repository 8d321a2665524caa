/*
 * Checks who shares a material and who owns a copy, and how material, render texture and model
 * files are read. A renderer starts out on the shared material, and its first call to material()
 * gives it a private copy that later calls reuse, until another shared material is set. The parser
 * tests feed in JSON text directly and expect either a filled object or null. The content tests
 * write files to a temporary folder and load them through the asset registry, which hands the same
 * material to every mention of a name.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/base/Paths.h"
#include "engine/content/AssetRegistry.h"
#include "engine/content/ContentLibrary.h"
#include "engine/graphics/GraphicsAssets.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/ParticleSystem.h"
#include "engine/model/ModelRenderer.h"
#include "engine/scene/World.h"
#include "tests/support/TempDir.h"

namespace {

using bw::Color;
using bw::Material;
using bw::ModelRenderer;

constexpr Color kRed{1, 0, 0, 1};
constexpr Color kBlue{0, 0, 1, 0.5f};

// Three renderers on one material. The members below are initialised before the constructor body
// runs, so road and the world already exist when the body uses them.
struct ThreeRenderers : ::testing::Test {
  ThreeRenderers() {
    road->SetFloat("_Rotation", 10);
    // Taken by reference to the pointer, so that the assignment fills the array and not a loop
    // copy.
    for (auto*& r : renderers) {
      r = world.CreateObject("r")->AddComponent<ModelRenderer>();
      r->SetSharedMaterial(road);
    }
  }
  bw::World world{bw::ProgramServices()};
  std::shared_ptr<Material> road = Material::Create("road", Color{0.5f, 0.5f, 0.5f, 1});
  ModelRenderer* renderers[3] = {};
};

TEST_F(ThreeRenderers, RecolouringOneRendererLeavesTheSharedMaterialAndTheOthersAlone) {
  // This first call to material() makes the copy, and the next line changes that same copy. From
  // here on sharedMaterial() returns the copy too, so it means "the material in use", not "the one
  // held in common".
  renderers[0]->material().color = kRed;
  renderers[0]->material().SetFloat("_Rotation", 90);

  EXPECT_EQ(renderers[0]->sharedMaterial()->color, kRed);
  EXPECT_FLOAT_EQ(renderers[0]->sharedMaterial()->GetFloat("_Rotation"), 90);
  EXPECT_NE(renderers[0]->sharedMaterial(), road);
  EXPECT_EQ(renderers[0]->sharedMaterial()->name, "road (Instance)");
  EXPECT_TRUE(renderers[0]->hasOwnMaterial());
  for (int i : {1, 2}) {
    EXPECT_EQ(renderers[i]->sharedMaterial(), road);
    EXPECT_FALSE(renderers[i]->hasOwnMaterial());
  }
  EXPECT_EQ(road->color, (Color{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_FLOAT_EQ(road->GetFloat("_Rotation"), 10);
  // Asking again changes the same copy, not a new one.
  Material* own = &renderers[0]->material();
  renderers[0]->material().color = kBlue;
  EXPECT_EQ(&renderers[0]->material(), own);
}

TEST_F(ThreeRenderers, ChangingTheSharedMaterialReachesEveryRendererThatStillSharesIt) {
  // Called only for its effect: renderer 0 now has its own copy and no longer follows road.
  renderers[0]->material();
  road->color = kBlue;
  EXPECT_EQ(renderers[1]->sharedMaterial()->color, kBlue);
  EXPECT_EQ(renderers[2]->sharedMaterial()->color, kBlue);
  // The copy was taken while road was still grey, so it keeps that grey.
  EXPECT_NE(renderers[0]->sharedMaterial()->color, kBlue);
}

TEST_F(ThreeRenderers, SwappingTheMaterialDropsTheOwnCopy) {
  // Gives the renderer a red copy first, so that a wrong carry-over after the swap would show as
  // red where blue is expected.
  renderers[0]->material().color = kRed;
  auto glass = Material::Create("glass", kBlue);
  renderers[0]->SetSharedMaterial(glass);
  EXPECT_EQ(renderers[0]->sharedMaterial(), glass);
  EXPECT_FALSE(renderers[0]->hasOwnMaterial());
  // The next change copies the swapped-in material, not the old copy.
  renderers[0]->material().SetColor("_Glow", kRed);
  EXPECT_EQ(renderers[0]->sharedMaterial()->color, kBlue);
  // The glow colour went into the copy of glass. Had it been written to glass itself, every other
  // user of glass would have changed.
  EXPECT_FALSE(glass->HasColor("_Glow"));
}

TEST_F(ThreeRenderers, ACopiedRendererDoesNotChangeWithTheOriginalsOwnMaterial) {
  renderers[0]->material().color = kRed;
  // The original is on its own red material at this moment, and the copied renderer starts out
  // with that look.
  bw::GameObject* copy = world.Instantiate(renderers[0]->gameObject());
  auto* copied = copy->GetComponent<ModelRenderer>();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->sharedMaterial()->color, kRed);

  renderers[0]->material().color = kBlue;
  // Both sides are changed after copying, to test both directions: the copy must stay red when the
  // original turns blue, and the original must keep the 10 it got from road when the copy is set
  // to 45.
  copied->material().SetFloat("_Rotation", 45);
  EXPECT_EQ(copied->sharedMaterial()->color, kRed);
  EXPECT_EQ(renderers[0]->sharedMaterial()->color, kBlue);
  EXPECT_FLOAT_EQ(renderers[0]->sharedMaterial()->GetFloat("_Rotation"), 10);
}

TEST(MaterialTest, PropertiesReadBackAndMissingOnesHaveDefaults) {
  auto m = Material::Create("sky");
  EXPECT_FALSE(m->HasFloat("_Rotation"));
  EXPECT_FLOAT_EQ(m->GetFloat("_Rotation"), 0);
  // Reading a property that was never set gives a default, 0 or a default Color, and no error.
  // HasFloat is the way to tell a missing value from a real 0.
  EXPECT_EQ(m->GetColor("_Tint"), Color{});
  m->SetFloat("_Rotation", 12.5f);
  m->SetFloat("_Rotation", 13.5f);
  m->SetColor("_Tint", kRed);
  EXPECT_FLOAT_EQ(m->GetFloat("_Rotation"), 13.5f);
  // Setting a name twice replaces the value, so one entry remains.
  EXPECT_EQ(m->floats().size(), 1u);
  EXPECT_EQ(m->GetColor("_Tint"), kRed);
}

TEST(MaterialFileTest, ReadsEveryKeyAndRefusesWrongOnes) {
  std::string error;
  // Enum values may be given by name ("Unlit") or by number (2 for Additive). In the colour text
  // the last pair is alpha: hex 80 is 128, so 128 / 255. A list of three numbers gets alpha 1.
  auto m = bw::ParseMaterial("glass",
                             R"({"color": "#FF000080", "shading": "Unlit", "blend": 2, "renderQueue": 5,
                                 "floats": {"_Rotation": 30}, "colors": {"_Glow": [0, 1, 0]}})",
                             error);
  ASSERT_NE(m, nullptr) << error;
  EXPECT_EQ(m->name, "glass");
  EXPECT_FLOAT_EQ(m->color.r, 1);
  EXPECT_NEAR(m->color.a, 128 / 255.0f, 1e-6f);
  EXPECT_EQ(m->shading, bw::MaterialShading::Unlit);
  EXPECT_EQ(m->blend, bw::MaterialBlend::Additive);
  EXPECT_TRUE(m->isTransparent());
  EXPECT_EQ(m->renderQueue, 5);
  EXPECT_FLOAT_EQ(m->GetFloat("_Rotation"), 30);
  EXPECT_EQ(m->GetColor("_Glow"), (Color{0, 1, 0, 1}));

  const struct {
    const char* text;
    const char* why;
  } bad[] = {
      {"[1, 2]", "expected an object"},
      {"{", "not JSON"},
      {R"({"colour": "#FFFFFF"})", "unknown key"},
      {R"({"color": "#FFF"})", "color"},
      {R"({"color": [1, 1]})", "color"},
      {R"({"blend": "Glow"})", "blend"},
      {R"({"shading": 7})", "shading"},
      {R"({"floats": {"_Rotation": "fast"}})", "floats/_Rotation"},
      {R"({"colors": {"_Glow": 3}})", "colors/_Glow"},
      {R"({"texture": "Sprite:x"})", "texture"},
      {R"({"renderQueue": 1.5})", "renderQueue"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.text);
    // Cleared for each case, so a message left by the previous one cannot satisfy the search
    // below.
    error.clear();
    EXPECT_EQ(bw::ParseMaterial("m", c.text, error), nullptr);
    // The message has to name the key at fault, and a nested one by its path, as in
    // "floats/_Rotation", so that an author can find it in the file.
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
  }
}

TEST(RenderTextureFileTest, SidesMustBeWholeNumbersInRange) {
  std::string error;
  auto t = bw::ParseRenderTexture("raceView", R"({"width": 60, "height": 80})", error);
  ASSERT_NE(t, nullptr) << error;
  EXPECT_EQ(t->Width(), 60);
  EXPECT_EQ(t->Height(), 80);
  EXPECT_EQ(t->name, "raceView");
  // In turn: a missing side, a zero side, one above the upper limit, a fraction and an unknown
  // key. Each must give null.
  for (const char* text : {R"({"width": 60})", R"({"width": 0, "height": 80})", R"({"width": 60, "height": 5000})",
                           R"({"width": 60.5, "height": 80})", R"({"width": 60, "height": 80, "depth": 1})"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(bw::ParseRenderTexture("x", text, error), nullptr);
  }
}

TEST(ModelFileTest, PartsReadWithTheirShapesAndPlacesAndWrongOnesAreRefused) {
  std::string error;
  auto m = bw::ParseModel("hero", R"({"parts": [
      {"name": "Body", "shape": "Capsule", "color": "#FF0000", "position": [0, 1, 0], "scale": [1, 0.5, 1]},
      {"name": "Head", "shape": 2, "rotation": [0, 90, 0], "parentName": "Body"}]})", error);
  ASSERT_NE(m, nullptr) << error;
  ASSERT_EQ(m->parts.size(), 2u);
  EXPECT_EQ(m->parts[0].shape, bw::PrimitiveShape::Capsule);
  EXPECT_EQ(m->parts[0].color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(m->parts[0].position, bw::Vec3(0, 1, 0));
  EXPECT_EQ(m->parts[1].shape, bw::PrimitiveShape::Sphere);
  // The file names the parent as text, and ParentOf turns that into an index: part 1 has "Body" as
  // its parent, which is part 0.
  EXPECT_EQ(m->ParentOf(1), 0);

  // Unknown keys are refused at both levels, in the file and within a part. That includes
  // "parent", as the accepted key is "parentName".
  for (const char* text : {R"({})", R"({"parts": {}})", R"({"parts": [], "extra": 1})", R"({"parts": [3]})",
                           R"({"parts": [{"shape": "Cone"}]})", R"({"parts": [{"shape": 9}]})",
                           R"({"parts": [{"position": [1, 2]}]})", R"({"parts": [{"size": [1, 1, 1]}]})",
                           R"({"parts": [{"parent": "Body"}]})"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(bw::ParseModel("m", text, error), nullptr);
  }
}

// Content names materials as "Material:name"; every mention shares one material.
class MaterialContentTest : public ::testing::Test {
 protected:
  // The content folder is one setting for the whole process, so the old value is kept and put back
  // in TearDown.
  void SetUp() override {
    previous_ = bw::ContentFolder();
    bw::SetContentFolder(dir.path());
  }
  void TearDown() override {
    bw::SetContentFolder(previous_);
    // Loaded assets stay in the registry beyond a test. Without this a later test could be handed
    // a material read from a folder that is no longer in use.
    bw::AssetRegistry::Get().ForgetLoaded();
  }
  void Write(const std::string& relative, const std::string& text) {
    const auto path = dir.path() / relative;
    std::filesystem::create_directories(path.parent_path());
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before anything reads it.
    std::ofstream(path, std::ios::binary) << text;
  }
  bwtest::TempDir dir;
  std::filesystem::path previous_;
};

TEST_F(MaterialContentTest, RenderersNamingTheSameMaterialShareIt) {
  Write("materials/road.json", R"({"color": "#808080"})");
  Write("materials/spark.json", R"({"blend": "Additive", "shading": "Unlit"})");
  Write("scenes/Look.json", R"({"objects": [
      {"name": "A", "components": [{"type": "ModelRenderer", "fields": {"material": "Material:road"}}]},
      {"name": "B", "components": [{"type": "ModelRenderer", "fields": {"material": "Material:road"}}]},
      {"name": "Fx", "components": [{"type": "ParticleSystem", "fields": {"material": "Material:spark"}}]}]})");
  bw::World world{bw::ProgramServices()};
  bw::ContentLibrary library(world, dir.path());
  bw::ContentErrors errors;
  bw::GameObject* holder = world.CreateObject("holder");
  holder->SetActive(false);
  auto roots = library.LoadSceneObjects("Look", holder, errors);
  // Checked before the roots are used: a failed load would make the index accesses below
  // meaningless, and the first error says what went wrong.
  ASSERT_TRUE(errors.empty()) << errors.all().front().ToString();
  ASSERT_EQ(roots.size(), 3u);
  auto* a = roots[0]->GetComponent<ModelRenderer>();
  auto* b = roots[1]->GetComponent<ModelRenderer>();
  ASSERT_NE(a->sharedMaterial(), nullptr);
  // Compares pointers, not contents: two materials read separately from the same file would look
  // alike but fail here.
  EXPECT_EQ(a->sharedMaterial(), b->sharedMaterial());
  EXPECT_EQ(a->sharedMaterial()->name, "road");
  EXPECT_EQ(roots[2]->GetComponent<bw::ParticleSystem>()->sharedMaterial()->blend, bw::MaterialBlend::Additive);
}

TEST_F(MaterialContentTest, AMissingOrBrokenMaterialIsAContentError) {
  Write("materials/broken.json", R"({"blend": "Sparkly"})");
  // Three ways to fail: no such file, a file with an unknown blend word, and a name that leads out
  // of the materials folder. Each gives null and a reason in why.
  for (const char* name : {"absent", "broken", "../escape"}) {
    SCOPED_TRACE(name);
    std::string why;
    EXPECT_EQ(bw::AssetRegistry::Get().Find("Material", name, &why), nullptr);
    EXPECT_FALSE(why.empty());
  }
}

}  // namespace
