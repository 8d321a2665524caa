// The track's models: primitives with colours, sized in world units (lanes 5 apart).
#include "engine/model/ModelDescription.h"
#include "game/world/ModelTable.h"

namespace {
using bw::Color;
using bw::PrimitiveShape;
using bw::Vec3;

// Channels run from 0 to 1 in the order red, green, blue, alpha.
constexpr Color kRoad{0.32f, 0.31f, 0.30f, 1};
constexpr Color kRail{0.55f, 0.45f, 0.35f, 1};
constexpr Color kWall{0.62f, 0.58f, 0.52f, 1};
constexpr Color kGold{1, 0.82f, 0.1f, 1};
constexpr Color kRed{0.85f, 0.15f, 0.12f, 1};
constexpr Color kWhite{0.95f, 0.95f, 0.95f, 1};
constexpr Color kDark{0.15f, 0.15f, 0.18f, 1};

// Shared shape of the power pickups: a coloured capsule with a white ball above it. Only the body
// colour tells them apart, so a change here alters all the models that call it; the balloon is
// built separately.
void Power(bw::ModelDescription& m, Color c) {
  m.AddPart("Body", PrimitiveShape::Capsule, c, Vec3(0), Vec3(0), Vec3(0.8f, 0.5f, 0.8f));
  m.AddPart("Glow", PrimitiveShape::Sphere, kWhite, Vec3(0, 0.7f, 0), Vec3(0), Vec3(0.4f));
}

// Each registration pairs a model path with a builder that captures nothing, so a builder depends
// only on the constants above and can run at any later time.
struct Registrar {
  Registrar() {
    using M = bw::ModelDescription;
    world::RegisterModel("world/Ground", [](M& m) {
      // The box is centred on the origin, so its 1 unit of height puts the road surface at y =
      // 0.5, and its length runs from z = -20 to 20.
      m.AddPart("Road", PrimitiveShape::Box, kRoad, Vec3(0), Vec3(0), Vec3(16, 1, 40));
      for (int lane = -1; lane <= 1; ++lane) {
        // Lane centres fall at x = -5, 0 and 5, with a rail 0.8 to either side: 4.2 and 5.8 for
        // the right lane. A rail 0.1 high centred at 0.55 rests exactly on the surface at 0.5. The
        // part names repeat for each lane, so they do not identify a single rail.
        const float x = 5.0f * static_cast<float>(lane);
        m.AddPart("RailL", PrimitiveShape::Box, kRail, Vec3(x - 0.8f, 0.55f, 0), Vec3(0), Vec3(0.15f, 0.1f, 40));
        m.AddPart("RailR", PrimitiveShape::Box, kRail, Vec3(x + 0.8f, 0.55f, 0), Vec3(0), Vec3(0.15f, 0.1f, 40));
      }
    });
    world::RegisterModel("world/BonusGround", [](M& m) {
      // Width and height match the normal ground, which keeps the surface at the same y = 0.5;
      // only the length is shorter, 8 instead of 40.
      m.AddPart("Road", PrimitiveShape::Box, Color{0.9f, 0.75f, 0.2f, 1}, Vec3(0), Vec3(0), Vec3(16, 1, 8));
    });
    world::RegisterModel("world/SideWall", [](M& m) {
      // Centred on its origin, so it reaches from y = -3 to 3 and has to be placed 3 above the
      // level it should stand on.
      m.AddPart("Wall", PrimitiveShape::Box, kWall, Vec3(0), Vec3(0), Vec3(1, 6, 40));
    });
    world::RegisterModel("world/Building", [](M& m) {
      // Raising the centre by half the height puts the base at y = 0, so the model is placed by
      // its foot. The roof, 1 high at 16.5, starts where the block ends at 16.
      m.AddPart("Block", PrimitiveShape::Box, Color{0.45f, 0.55f, 0.7f, 1}, Vec3(0, 8, 0), Vec3(0), Vec3(8, 16, 12));
      m.AddPart("Roof", PrimitiveShape::Box, kDark, Vec3(0, 16.5f, 0), Vec3(0), Vec3(8.5f, 1, 12.5f));
    });
    world::RegisterModel("world/Tree", [](M& m) {
      m.AddPart("Trunk", PrimitiveShape::Cylinder, Color{0.4f, 0.26f, 0.13f, 1}, Vec3(0, 2, 0), Vec3(0), Vec3(0.8f, 2, 0.8f));
      m.AddPart("Crown", PrimitiveShape::Sphere, Color{0.2f, 0.55f, 0.2f, 1}, Vec3(0, 5.5f, 0), Vec3(0), Vec3(4));
    });
    world::RegisterModel("world/LowBarrier", [](M& m) {
      // The board spans y = 0.7 to 1.3, and the legs, 0.7 high and centred at 0.35, end at its
      // lower edge.
      m.AddPart("Board", PrimitiveShape::Box, kWhite, Vec3(0, 1, 0), Vec3(0), Vec3(3.6f, 0.6f, 0.3f));
      // The board's front face is at z = -0.15, and the stripe fills -0.17 to -0.15. Lying in
      // front of the face keeps the two from flickering through each other.
      m.AddPart("Stripe", PrimitiveShape::Box, kRed, Vec3(0, 1, -0.16f), Vec3(0), Vec3(1.2f, 0.6f, 0.02f));
      m.AddPart("LegL", PrimitiveShape::Box, kDark, Vec3(-1.5f, 0.35f, 0), Vec3(0), Vec3(0.2f, 0.7f, 0.2f));
      m.AddPart("LegR", PrimitiveShape::Box, kDark, Vec3(1.5f, 0.35f, 0), Vec3(0), Vec3(0.2f, 0.7f, 0.2f));
    });
    world::RegisterModel("world/RollBar", [](M& m) {
      // The bar covers y = 2.0 to 3.2, leaving the space below 2 open between the posts.
      m.AddPart("Bar", PrimitiveShape::Box, Color{1, 0.55f, 0.1f, 1}, Vec3(0, 2.6f, 0), Vec3(0), Vec3(4, 1.2f, 0.4f));
      m.AddPart("PostL", PrimitiveShape::Box, kDark, Vec3(-1.9f, 1.3f, 0), Vec3(0), Vec3(0.2f, 2.6f, 0.2f));
      m.AddPart("PostR", PrimitiveShape::Box, kDark, Vec3(1.9f, 1.3f, 0), Vec3(0), Vec3(0.2f, 2.6f, 0.2f));
    });
    world::RegisterModel("world/Train", [](M& m) {
      m.AddPart("Car", PrimitiveShape::Box, Color{0.2f, 0.45f, 0.8f, 1}, Vec3(0, 2.5f, 0), Vec3(0), Vec3(4, 5, 20));
      // The car is 20 long, so its front face is at z = -10; the window's centre lies just beyond
      // it so that the pane shows.
      m.AddPart("Window", PrimitiveShape::Box, Color{0.7f, 0.85f, 1, 1}, Vec3(0, 3.5f, -10.01f), Vec3(0), Vec3(3, 1.2f, 0.05f));
      m.AddPart("Roof", PrimitiveShape::Box, kDark, Vec3(0, 5.05f, 0), Vec3(0), Vec3(3.8f, 0.1f, 19.8f));
    });
    world::RegisterModel("world/Lamp", [](M& m) {
      m.AddPart("Lamp", PrimitiveShape::Sphere, Color{1, 0.95f, 0.5f, 1}, Vec3(0), Vec3(0), Vec3(0.6f));
    });
    world::RegisterModel("world/Ramp", [](M& m) {
      // Tilted by 14 degrees, a slab 20.6 long covers about 20 units of z (20.6 × cos 14°) and
      // climbs about 5 (20.6 × sin 14°). Centred at 2.5 it runs from roughly 0 to 5, the height of
      // the train's car. Length, angle and centre must change together.
      m.AddPart("Slope", PrimitiveShape::Box, Color{0.5f, 0.5f, 0.55f, 1}, Vec3(0, 2.5f, 0), Vec3(-14, 0, 0), Vec3(4, 0.4f, 20.6f));
    });
    world::RegisterModel("world/SkisWall", [](M& m) {
      m.AddPart("Wall", PrimitiveShape::Box, Color{0.55f, 0.3f, 0.6f, 1}, Vec3(0, 2, 0), Vec3(0), Vec3(4, 4, 1));
      m.AddPart("Sign", PrimitiveShape::Box, kWhite, Vec3(0, 2.5f, -0.51f), Vec3(0), Vec3(2, 1, 0.02f));
    });
    world::RegisterModel("world/TunnelMark", [](M& m) {
      // The arch spans y = 7 to 9 and the pillars reach 8, so they overlap. The pillars' outer
      // sides at x = 8.5 are flush with the arch, which is 17 wide.
      m.AddPart("Arch", PrimitiveShape::Box, kDark, Vec3(0, 8, 0), Vec3(0), Vec3(17, 2, 2));
      m.AddPart("PillarL", PrimitiveShape::Box, kDark, Vec3(-8, 4, 0), Vec3(0), Vec3(1, 8, 2));
      m.AddPart("PillarR", PrimitiveShape::Box, kDark, Vec3(8, 4, 0), Vec3(0), Vec3(1, 8, 2));
    });
    world::RegisterModel("world/SlowCone", [](M& m) {
      m.AddPart("Cone", PrimitiveShape::Cylinder, Color{1, 0.45f, 0.05f, 1}, Vec3(0, 0.5f, 0), Vec3(0), Vec3(0.8f, 0.5f, 0.8f));
      m.AddPart("Band", PrimitiveShape::Cylinder, kWhite, Vec3(0, 0.6f, 0), Vec3(0), Vec3(0.85f, 0.08f, 0.85f));
    });
    world::RegisterModel("world/Pit", [](M& m) {
      // The hole is a thin dark plate at ground level, not an opening in the road. Its near edge
      // is at z = -1.5, and the sign stands just before it.
      m.AddPart("Hole", PrimitiveShape::Box, kDark, Vec3(0, 0.02f, 0), Vec3(0), Vec3(4, 0.05f, 3));
      m.AddPart("Sign", PrimitiveShape::Box, kRed, Vec3(0, 1.5f, -1.6f), Vec3(0), Vec3(3, 1, 0.1f));
    });
    world::RegisterModel("world/Fence", [](M& m) {
      m.AddPart("Rail", PrimitiveShape::Box, kWall, Vec3(0, 1, 0), Vec3(0), Vec3(0.3f, 0.2f, 12));
      m.AddPart("Post", PrimitiveShape::Box, kDark, Vec3(0, 0.8f, 0), Vec3(0), Vec3(0.3f, 1.6f, 0.3f));
    });
    world::RegisterModel("world/Coin", [](M& m) {
      // The quarter turn about z stands the disc on its edge with its flat faces towards the
      // sides. The token below turns about x instead, so its faces point along z.
      m.AddPart("Disc", PrimitiveShape::Cylinder, kGold, Vec3(0), Vec3(0, 0, 90), Vec3(0.8f, 0.06f, 0.8f));
    });
    world::RegisterModel("world/Key", [](M& m) {
      m.AddPart("Ring", PrimitiveShape::Cylinder, Color{0.2f, 0.6f, 1, 1}, Vec3(0, 0.4f, 0), Vec3(0, 0, 90), Vec3(0.5f, 0.08f, 0.5f));
      m.AddPart("Shaft", PrimitiveShape::Box, Color{0.2f, 0.6f, 1, 1}, Vec3(0, -0.3f, 0), Vec3(0), Vec3(0.12f, 0.8f, 0.12f));
    });
    world::RegisterModel("world/PowerSneaker", [](M& m) { Power(m, Color{0.2f, 0.9f, 0.3f, 1}); });
    world::RegisterModel("world/PowerMagnet", [](M& m) { Power(m, kRed); });
    world::RegisterModel("world/PowerJetpack", [](M& m) { Power(m, Color{0.6f, 0.6f, 0.65f, 1}); });
    world::RegisterModel("world/PowerTrampoline", [](M& m) { Power(m, Color{0.2f, 0.8f, 0.9f, 1}); });
    world::RegisterModel("world/PowerXPoint", [](M& m) { Power(m, Color{0.9f, 0.3f, 0.9f, 1}); });
    world::RegisterModel("world/PowerHoverbike", [](M& m) { Power(m, Color{0.95f, 0.6f, 0.1f, 1}); });
    world::RegisterModel("world/PowerBalloon", [](M& m) {
      m.AddPart("Balloon", PrimitiveShape::Sphere, kRed, Vec3(0, 0.5f, 0), Vec3(0), Vec3(1.2f, 1.5f, 1.2f));
      m.AddPart("String", PrimitiveShape::Box, kWhite, Vec3(0, -0.6f, 0), Vec3(0), Vec3(0.03f, 0.8f, 0.03f));
    });
    world::RegisterModel("world/MysteryBox", [](M& m) {
      m.AddPart("Box", PrimitiveShape::Box, Color{0.5f, 0.2f, 0.7f, 1}, Vec3(0), Vec3(0), Vec3(1));
      m.AddPart("Mark", PrimitiveShape::Box, kGold, Vec3(0, 0, -0.51f), Vec3(0), Vec3(0.3f, 0.6f, 0.02f));
    });
    world::RegisterModel("world/Token", [](M& m) {
      m.AddPart("Token", PrimitiveShape::Cylinder, kWhite, Vec3(0), Vec3(90, 0, 0), Vec3(0.9f, 0.1f, 0.9f));
    });
    world::RegisterModel("world/Gate", [](M& m) {
      m.AddPart("Ring", PrimitiveShape::Cylinder, Color{0.3f, 1, 0.6f, 1}, Vec3(0, 3, 0), Vec3(90, 0, 0), Vec3(4, 0.2f, 4));
    });
    world::RegisterModel("world/BonusBox", [](M& m) {
      // The chest ends at y = 1.5 and the lid starts at 1.45; the small overlap and the lid's
      // larger outline leave no gap between them.
      m.AddPart("Chest", PrimitiveShape::Box, Color{0.6f, 0.35f, 0.1f, 1}, Vec3(0, 0.75f, 0), Vec3(0), Vec3(2.5f, 1.5f, 1.6f));
      m.AddPart("Lid", PrimitiveShape::Box, kGold, Vec3(0, 1.6f, 0), Vec3(0), Vec3(2.6f, 0.3f, 1.7f));
    });
    world::RegisterModel("world/Sparkle", [](M& m) {
      m.AddPart("Star", PrimitiveShape::Quad, kWhite, Vec3(0), Vec3(0), Vec3(1.2f));
    });
    world::RegisterModel("world/Sky", [](M& m) {
      m.AddPart("Dome", PrimitiveShape::Sphere, Color{0.55f, 0.75f, 0.95f, 1}, Vec3(0), Vec3(0), Vec3(900));
    });
  }
};
// Its construction at static initialisation registers all the models above.
const Registrar registrar;
}  // namespace
