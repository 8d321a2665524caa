#pragma once
// The scene's look as a whole: linear fog, the light, and the curved-world bend that
// the vertex shader applies. A scene carries one RenderSettings component; the last
// enabled one wins, and a world without one draws with the defaults below.
//
// The bend: a vertex at distance d in front of the camera is moved by
//   x += bend.x * max(0, d - bias.x)^2 / 1000,  y += bend.y * max(0, d - bias.y)^2 / 1000
// so the road stays straight up to the bias distance and then curves away sideways
// (bend.x) and down or up (bend.y).
#include "engine/base/Math.h"
#include "engine/scene/Component.h"

namespace bw {

struct RenderLook {
  bool fog = false;
  Color fogColor{0.75f, 0.85f, 0.95f, 1};
  float fogStartDistance = 0;
  float fogEndDistance = 300;
  Color ambientLight{0.45f, 0.45f, 0.5f, 1};
  Vec3 lightDirection{-0.3f, -1.0f, 0.45f};  // the way the light travels
  Color lightColor{0.85f, 0.85f, 0.8f, 1};
  Vec2 bend{0, 0};
  Vec2 bias{0, 0};

  void Fields(FieldVisitor& v);
};

// How far a vertex d units in front of the camera is moved by the bend (z is 0).
Vec3 CurvedOffset(const RenderLook& look, float distance);
// How much of the fog colour covers a point d units away: 0 before the start,
// 1 past the end, linear between (0 when fog is off).
float FogAmount(const RenderLook& look, float distance);

class RenderSettings : public Component {
  BW_COMPONENT(RenderSettings, Component)

 public:
  RenderLook look;

  // The look the world draws with now.
  static const RenderLook& Current(World& world);
  // The component whose look is drawn, or null.
  static RenderSettings* Active(World& world);

  void Fields(FieldVisitor& v) override { look.Fields(v); }
};

}  // namespace bw
