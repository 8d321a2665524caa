// The runner's models: hero and chaser body parts, boards, worn items, the chaser's car,
// the blob shadow and the balloon the hero holds, built from primitives.
#include "engine/model/ModelDescription.h"
#include "game/world/ModelTable.h"

namespace {
using bw::Color;
using bw::PrimitiveShape;
using bw::Vec3;

// Colours shared by the parts below, opaque because their alpha is 1.
constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kDark{0.12f, 0.12f, 0.15f, 1};
constexpr Color kSkin{0.95f, 0.78f, 0.62f, 1};

// The constructor does the registering, so creating one instance adds the models under their
// names.
struct Registrar {
  Registrar() {
    using M = bw::ModelDescription;
    // Parts are white so that each body's tint gives its colours.
    world::RegisterModel("runner/Torso", [](M& m) {
      // The centre is raised by half of the 0.8 height, which puts the model's origin at the base
      // of the chest.
      m.AddPart("Chest", PrimitiveShape::Box, kWhite, Vec3(0, 0.4f, 0), Vec3(0), Vec3(0.7f, 0.8f, 0.4f));
    });
    world::RegisterModel("runner/Head", [](M& m) {
      m.AddPart("Face", PrimitiveShape::Sphere, kSkin, Vec3(0, 0.25f, 0), Vec3(0), Vec3(0.5f));
      // Slightly wider than the face, 0.52 against 0.5, so that the rim stands out.
      m.AddPart("Cap", PrimitiveShape::Cylinder, kWhite, Vec3(0, 0.5f, 0), Vec3(0), Vec3(0.52f, 0.12f, 0.52f));
    });
    world::RegisterModel("runner/Limb", [](M& m) {
      // The shape hangs below the origin, so turning its bone swings it from the upper end.
      m.AddPart("Limb", PrimitiveShape::Capsule, kWhite, Vec3(0, -0.4f, 0), Vec3(0), Vec3(0.22f, 0.45f, 0.22f));
    });
    world::RegisterModel("runner/Board", [](M& m) {
      m.AddPart("Deck", PrimitiveShape::Box, kWhite, Vec3(0), Vec3(0), Vec3(0.7f, 0.1f, 1.8f));
      // The glow reaches up to -0.06 and the deck down to -0.05, so it hangs just below without
      // overlapping.
      m.AddPart("Glow", PrimitiveShape::Box, Color{0.3f, 0.9f, 1, 1}, Vec3(0, -0.08f, 0), Vec3(0), Vec3(0.5f, 0.04f, 1.5f));
    });
    world::RegisterModel("runner/Shoe", [](M& m) {
      m.AddPart("Shoe", PrimitiveShape::Box, Color{0.2f, 0.9f, 0.3f, 1}, Vec3(0, 0, 0.08f), Vec3(0), Vec3(0.28f, 0.18f, 0.45f));
      m.AddPart("Spring", PrimitiveShape::Cylinder, Color{0.9f, 0.9f, 0.2f, 1}, Vec3(0, -0.14f, 0), Vec3(0), Vec3(0.2f, 0.1f, 0.2f));
    });
    world::RegisterModel("runner/MagnetItem", [](M& m) {
      m.AddPart("Arc", PrimitiveShape::Box, Color{0.85f, 0.1f, 0.1f, 1}, Vec3(0), Vec3(0), Vec3(0.5f, 0.15f, 0.15f));
      m.AddPart("PoleL", PrimitiveShape::Box, Color{0.8f, 0.8f, 0.85f, 1}, Vec3(-0.2f, 0.2f, 0), Vec3(0), Vec3(0.12f, 0.3f, 0.15f));
      m.AddPart("PoleR", PrimitiveShape::Box, Color{0.8f, 0.8f, 0.85f, 1}, Vec3(0.2f, 0.2f, 0), Vec3(0), Vec3(0.12f, 0.3f, 0.15f));
    });
    world::RegisterModel("runner/JetpackItem", [](M& m) {
      // Both passes use the same part names, so a name alone does not tell left from right.
      for (float x : {-0.15f, 0.15f}) {
        m.AddPart("Tank", PrimitiveShape::Cylinder, Color{0.7f, 0.7f, 0.75f, 1}, Vec3(x, 0, 0), Vec3(0), Vec3(0.22f, 0.35f, 0.22f));
        m.AddPart("Flame", PrimitiveShape::Sphere, Color{1, 0.5f, 0.1f, 1}, Vec3(x, -0.45f, 0), Vec3(0), Vec3(0.15f, 0.3f, 0.15f));
      }
    });
    world::RegisterModel("runner/HoverbikeItem", [](M& m) {
      m.AddPart("Frame", PrimitiveShape::Box, Color{0.9f, 0.3f, 0.6f, 1}, Vec3(0), Vec3(0), Vec3(0.8f, 0.3f, 2.2f));
      // The turn of 90 about z lays the upright cylinder across the bike, while the jet's turn
      // about x points it along the length.
      m.AddPart("Bar", PrimitiveShape::Cylinder, kDark, Vec3(0, 0.6f, 0.9f), Vec3(0, 0, 90), Vec3(0.08f, 0.5f, 0.08f));
      m.AddPart("Jet", PrimitiveShape::Cylinder, Color{0.3f, 0.9f, 1, 1}, Vec3(0, -0.25f, -0.9f), Vec3(90, 0, 0), Vec3(0.3f, 0.2f, 0.3f));
    });
    world::RegisterModel("runner/Shadow", [](M& m) {
      // Thin and partly transparent, so the ground shows through the disc.
      m.AddPart("Blob", PrimitiveShape::Cylinder, Color{0, 0, 0, 0.4f}, Vec3(0), Vec3(0), Vec3(1.2f, 0.01f, 1.2f));
    });
    world::RegisterModel("runner/PoliceCar", [](M& m) {
      m.AddPart("Body", PrimitiveShape::Box, kWhite, Vec3(0, 0.7f, 0), Vec3(0), Vec3(2.2f, 0.9f, 4.4f));
      m.AddPart("Cabin", PrimitiveShape::Box, kDark, Vec3(0, 1.4f, -0.2f), Vec3(0), Vec3(2, 0.6f, 2.2f));
      // The cabin's roof is at 1.4 + 0.3 = 1.7, and so is the underside of the lights at 1.8 -
      // 0.1, so they rest on it.
      m.AddPart("LightRed", PrimitiveShape::Box, Color{1, 0.1f, 0.1f, 1}, Vec3(-0.3f, 1.8f, -0.2f), Vec3(0), Vec3(0.4f, 0.2f, 0.3f));
      m.AddPart("LightBlue", PrimitiveShape::Box, Color{0.1f, 0.3f, 1, 1}, Vec3(0.3f, 1.8f, -0.2f), Vec3(0), Vec3(0.4f, 0.2f, 0.3f));
      // The two loops give four wheels, turned so that their axles run across the car. The centre
      // height of 0.35 is half the 0.7 diameter, so they touch the ground at y = 0.
      for (float x : {-1.0f, 1.0f})
        for (float z : {-1.4f, 1.4f})
          m.AddPart("Wheel", PrimitiveShape::Cylinder, kDark, Vec3(x, 0.35f, z), Vec3(0, 0, 90), Vec3(0.7f, 0.25f, 0.7f));
    });
  }
};
const Registrar kRegistrar;
}  // namespace
