// Models of the progression pickups and prizes, built from primitives: the six mission
// items, the challenge letters A to Z (a 5 x 7 grid of blocks each) and the box prizes.
#include <array>
#include <string>

#include "engine/model/ModelDescription.h"
#include "game/world/ModelTable.h"

namespace {
using bw::Color;
using bw::PrimitiveShape;
using bw::Vec3;

// Rows from the top, five columns each, '#' a block.
constexpr std::array<std::array<const char*, 7>, 26> kLetters = {{
    {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"},  // A
    {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "},
    {" ####", "#    ", "#    ", "#    ", "#    ", "#    ", " ####"},
    {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "},
    {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"},
    {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "},
    {" ####", "#    ", "#    ", "#  ##", "#   #", "#   #", " ### "},
    {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"},
    {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "#####"},
    {"  ###", "    #", "    #", "    #", "    #", "#   #", " ### "},
    {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"},
    {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"},
    {"#   #", "## ##", "# # #", "#   #", "#   #", "#   #", "#   #"},
    {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"},
    {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "},
    {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "},
    {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"},
    {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"},
    {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "},
    {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "},
    {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "},
    {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "},
    {"#   #", "#   #", "#   #", "# # #", "# # #", "## ##", "#   #"},
    {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"},
    {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "},
    {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"},
}};

constexpr Color kLetterColor{1, 0.85f, 0.15f, 1};
constexpr float kCell = 0.22f;

void Letter(bw::ModelDescription& m, const std::array<const char*, 7>& rows) {
  for (int r = 0; r < 7; ++r)
    for (int c = 0; c < 5; ++c)
      if (rows[static_cast<std::size_t>(r)][c] == '#')
        m.AddPart("Block", PrimitiveShape::Box, kLetterColor,
                  Vec3((static_cast<float>(c) - 2) * kCell, (3 - static_cast<float>(r)) * kCell + 1, 0), Vec3(0),
                  Vec3(kCell * 0.95f, kCell * 0.95f, kCell));
}

// Does its work in the constructor, so that creating the one object below registers every model.
// Each builder is a function that adds parts with a position, a rotation in degrees and a scale.
struct Registrar {
  Registrar() {
    using M = bw::ModelDescription;
    for (std::size_t i = 0; i < kLetters.size(); ++i) {
      // Index 0 gives progression/LetterA and 25 gives progression/LetterZ, so the order of
      // kLetters decides which shape a name gets.
      const std::string name = std::string("progression/Letter") + static_cast<char>('A' + i);
      // The index is captured by value because the builder can run after the loop has ended.
      // kLetters has static storage and needs no capture.
      world::RegisterModel(name, [i](M& m) { Letter(m, kLetters[i]); });
    }
    // The six mission items: a cup, a gem, a can, a bell, a star and a boot.
    world::RegisterModel("progression/Mission0", [](M& m) {
      m.AddPart("Cup", PrimitiveShape::Cylinder, Color{0.95f, 0.75f, 0.2f, 1}, Vec3(0, 1, 0), Vec3(0), Vec3(0.6f, 0.5f, 0.6f));
      m.AddPart("Foot", PrimitiveShape::Box, Color{0.6f, 0.4f, 0.1f, 1}, Vec3(0, 0.45f, 0), Vec3(0), Vec3(0.5f, 0.1f, 0.5f));
    });
    world::RegisterModel("progression/Mission1", [](M& m) {
      // Tilted by 45 degrees about two axes, so the plain cube stands on a corner and reads as a
      // cut stone.
      m.AddPart("Gem", PrimitiveShape::Box, Color{0.2f, 0.9f, 0.8f, 1}, Vec3(0, 1, 0), Vec3(45, 0, 45), Vec3(0.6f));
    });
    world::RegisterModel("progression/Mission2", [](M& m) {
      m.AddPart("Can", PrimitiveShape::Cylinder, Color{0.85f, 0.2f, 0.25f, 1}, Vec3(0, 1, 0), Vec3(0), Vec3(0.45f, 0.7f, 0.45f));
      // Set 0.38 above the can's centre and slightly narrower than the can, so it shows as a
      // separate rim.
      m.AddPart("Lid", PrimitiveShape::Cylinder, Color{0.8f, 0.8f, 0.85f, 1}, Vec3(0, 1.38f, 0), Vec3(0), Vec3(0.42f, 0.05f, 0.42f));
    });
    world::RegisterModel("progression/Mission3", [](M& m) {
      m.AddPart("Bell", PrimitiveShape::Sphere, Color{0.9f, 0.8f, 0.3f, 1}, Vec3(0, 1.1f, 0), Vec3(0), Vec3(0.7f, 0.8f, 0.7f));
      // Centred 0.4 below the bell's centre, half the bell's height of 0.8, so the lower part of
      // the clapper hangs out.
      m.AddPart("Clapper", PrimitiveShape::Sphere, Color{0.4f, 0.3f, 0.1f, 1}, Vec3(0, 0.7f, 0), Vec3(0), Vec3(0.2f));
    });
    world::RegisterModel("progression/Mission4", [](M& m) {
      // Three bars through one centre at 0, 60 and 120 degrees; each has two ends, which gives six
      // evenly spaced points.
      for (int k = 0; k < 3; ++k)
        m.AddPart("Arm", PrimitiveShape::Box, Color{1, 0.95f, 0.3f, 1}, Vec3(0, 1, 0), Vec3(0, 0, 60.0f * static_cast<float>(k)),
                  Vec3(1.0f, 0.2f, 0.15f));
    });
    world::RegisterModel("progression/Mission5", [](M& m) {
      m.AddPart("Leg", PrimitiveShape::Box, Color{0.45f, 0.3f, 0.7f, 1}, Vec3(0, 1.1f, 0), Vec3(0), Vec3(0.3f, 0.6f, 0.3f));
      // Reaches from z -0.15 to 0.55, flush with the back of the leg and sticking out in front.
      // Its top at y 0.85 overlaps the leg's lower end at 0.8, so no gap shows.
      m.AddPart("Toe", PrimitiveShape::Box, Color{0.45f, 0.3f, 0.7f, 1}, Vec3(0, 0.75f, 0.2f), Vec3(0), Vec3(0.3f, 0.2f, 0.7f));
    });
    // The box page: the closed box, its aura and the five prizes.
    world::RegisterModel("progression/ClosedBox", [](M& m) {
      // From here on the models are built around the origin and not around y 1. CreateItemBonus
      // puts a prize at local position 0, so an offset inside a model shows directly on the page.
      m.AddPart("Box", PrimitiveShape::Box, Color{0.5f, 0.2f, 0.7f, 1}, Vec3(0), Vec3(0), Vec3(2));
      // Slightly wider than the box, 0.025 on each side, so the faces don't coincide and flicker.
      m.AddPart("Band", PrimitiveShape::Box, Color{1, 0.82f, 0.1f, 1}, Vec3(0), Vec3(0), Vec3(2.05f, 0.4f, 2.05f));
    });
    world::RegisterModel("progression/Aura", [](M& m) {
      // Turned about x so that the flat side of the disc faces along z, with an alpha of one half.
      m.AddPart("Ring", PrimitiveShape::Cylinder, Color{1, 1, 0.7f, 0.5f}, Vec3(0), Vec3(90, 0, 0), Vec3(3.5f, 0.05f, 3.5f));
    });
    world::RegisterModel("progression/PrizeCoins", [](M& m) {
      // The coins lie at y 0, 0.15, 0.3 and 0.45, so the stack grows upward from the origin.
      for (int k = 0; k < 4; ++k)
        m.AddPart("Coin", PrimitiveShape::Cylinder, Color{1, 0.82f, 0.1f, 1}, Vec3(0, 0.15f * static_cast<float>(k), 0), Vec3(0),
                  Vec3(0.9f, 0.07f, 0.9f));
    });
    world::RegisterModel("progression/PrizeKeys", [](M& m) {
      m.AddPart("Ring", PrimitiveShape::Cylinder, Color{0.2f, 0.6f, 1, 1}, Vec3(0, 0.5f, 0), Vec3(0, 0, 90), Vec3(0.6f, 0.1f, 0.6f));
      // The shaft runs from y -0.8 to 0.2, where it meets the lower edge of the ring centred at
      // 0.5.
      m.AddPart("Shaft", PrimitiveShape::Box, Color{0.2f, 0.6f, 1, 1}, Vec3(0, -0.3f, 0), Vec3(0), Vec3(0.15f, 1, 0.15f));
    });
    world::RegisterModel("progression/PrizeHoverboards", [](M& m) {
      // The quarter turn about x lays the long side along z and the thin side upward, so the board
      // lies flat.
      m.AddPart("Deck", PrimitiveShape::Capsule, Color{0.95f, 0.4f, 0.2f, 1}, Vec3(0), Vec3(90, 0, 0), Vec3(0.6f, 1.2f, 0.15f));
    });
    world::RegisterModel("progression/PrizeHeadStarts", [](M& m) {
      m.AddPart("Body", PrimitiveShape::Capsule, Color{0.95f, 0.6f, 0.1f, 1}, Vec3(0), Vec3(0, 0, 90), Vec3(0.6f, 1, 0.6f));
      // Sits on the -x end of the body, which the quarter turn about z has laid along the x axis.
      m.AddPart("Flame", PrimitiveShape::Sphere, Color{1, 0.3f, 0.1f, 1}, Vec3(-0.9f, 0, 0), Vec3(0), Vec3(0.4f));
    });
    world::RegisterModel("progression/PrizeScoreBoosters", [](M& m) {
      m.AddPart("Arrow", PrimitiveShape::Box, Color{0.9f, 0.3f, 0.9f, 1}, Vec3(0, 0.2f, 0), Vec3(0), Vec3(0.3f, 1, 0.3f));
      // A square turned by 45 degrees: its lower corner reaches to about y 0.38, inside the shaft
      // that ends at 0.7, and its upper corner forms the tip.
      m.AddPart("Head", PrimitiveShape::Box, Color{0.9f, 0.3f, 0.9f, 1}, Vec3(0, 0.8f, 0), Vec3(0, 0, 45), Vec3(0.6f, 0.6f, 0.3f));
    });
  }
};
// Nothing calls this object; its constructor runs during static initialisation. kLetters is
// constexpr and therefore ready by then, and RegisterModel has to be usable that early.
const Registrar kRegistrar;
}  // namespace
