// A flat quad in the world is always a picture (a sparkle, a glint): drawn without a
// texture it shows as a plain white square. Checked on the shipped scenes, loaded and
// played through input: every model renderer of the game, shown or waiting in a pool,
// and every part the renderer is given to draw during a run.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/model/ModelRenderer.h"
#include "engine/render/DrawList.h"
#include "tests/support/RunPlay.h"

namespace {

class WorldPictures : public ::testing::Test, protected bwtest::RunPlay {};

bool HasQuad(const bw::ModelDescription& m) {
  for (const auto& part : m.parts)
    if (part.shape == bw::PrimitiveShape::Quad) return true;
  return false;
}

std::string PathOf(const bw::GameObject& o) {
  std::string path = o.name();
  for (const bw::GameObject* p = o.parent(); p; p = p->parent()) path = p->name() + "/" + path;
  return path;
}

TEST_F(WorldPictures, EveryFlatQuadOfTheShippedGameCarriesATexture) {
  LoadToMenu();
  int quads = 0;
  std::set<std::string> bare;
  for (bw::Component* c : world.components()) {
    auto* r = dynamic_cast<bw::ModelRenderer*>(c);
    if (!r || !r->model || !HasQuad(*r->model)) continue;
    ++quads;
    const auto& m = r->sharedMaterial();
    if (!m || !m->mainTexture) bare.insert(PathOf(r->gameObject()));
  }
  EXPECT_GT(quads, 0) << "the shipped scene has no quads at all: the check sees nothing";
  for (const std::string& path : bare) ADD_FAILURE() << path << " draws a quad without a picture";

  // During a run, with coins picked up and their effects playing.
  StartRun();
  bw::DrawList list;
  const int coinsBefore = Modules::coinPlayer;
  for (int f = 0; f < 60 * 25 && Modules::statusGame == StatusGame::play; ++f) {
    if (f % 20 == 5) Swipe(f % 40 == 5 ? Way::Left : Way::Right);
    Frame();
    list.Gather(world);
    for (const bw::ModelDraw& d : list.models()) {
      if (d.shape != bw::PrimitiveShape::Quad) continue;
      ASSERT_NE(d.material->mainTexture, nullptr) << "frame " << f << ": a quad drawn as a plain square";
    }
  }
  EXPECT_GT(Modules::coinPlayer, coinsBefore) << "no coins were picked up, so no effect played";
}

}  // namespace
