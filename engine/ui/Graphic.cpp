#include "engine/ui/Graphic.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/image/Sprite.h"
#include "engine/image/Texture.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiFields.h"

namespace bw {

void Graphic::Fields(FieldVisitor& v) {
  v("color", color);
  v("raycastTarget", raycastTarget);
}

Color Graphic::DrawColor() const {
  const float groupAlpha = GroupStateOf(gameObject()).alpha;
  return {color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a * groupAlpha};
}

void Image::Fields(FieldVisitor& v) {
  Graphic::Fields(v);
  v.Visit("sprite", ui_detail::AssetField(sprite, "Sprite"));
  v("imageType", imageType);
  v("fillMethod", fillMethod);
  v("fillOrigin", fillOrigin);
  v("fillAmount", fillAmount);
  v("fillClockwise", fillClockwise);
  v("preserveAspect", preserveAspect);
  v.Visit("icon", ui_detail::AssetField(icon, "Sprite"));
  v("iconRect", iconRect);
}

float Image::clampedFillAmount() const {
  return std::isfinite(fillAmount) ? std::clamp(fillAmount, 0.0f, 1.0f) : 0.0f;
}

namespace {

// Degrees in [0, 360).
float Wrap360(float deg) {
  float d = std::fmod(deg, 360.0f);
  return d < 0 ? d + 360.0f : d;
}

}  // namespace

bool Image::IsFilledAt(Vec2 uv) const {
  if (imageType != ImageType::Filled) return true;
  const float fill = clampedFillAmount();
  if (fill <= 0) return false;
  if (fill >= 1) return true;
  const int origin = std::clamp(fillOrigin, 0, 3);
  switch (fillMethod) {
    case FillMethod::Horizontal:
      return origin == 1 ? uv.x >= 1 - fill : uv.x <= fill;
    case FillMethod::Vertical:
      return origin == 1 ? uv.y >= 1 - fill : uv.y <= fill;
    default:
      break;
  }

  // Radial: a sweep about a centre, starting on one side of the filled sector and
  // turning clockwise or not. `inward` points from the centre into the rectangle.
  Vec2 centre(0.5f);
  float inward = 0;
  float span = 360;
  if (fillMethod == FillMethod::Radial90) {
    static constexpr Vec2 kCorners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    static constexpr float kInward[4] = {45, 315, 225, 135};
    centre = kCorners[origin];
    inward = kInward[origin];
    span = 90;
  } else if (fillMethod == FillMethod::Radial180) {
    static constexpr Vec2 kEdges[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
    static constexpr float kInward[4] = {90, 0, 270, 180};
    centre = kEdges[origin];
    inward = kInward[origin];
    span = 180;
  } else {
    // The sweep starts at the edge named by the origin and goes round the centre.
    static constexpr float kStart[4] = {270, 180, 90, 0};
    inward = kStart[origin];
    span = 360;
  }
  const Vec2 d = uv - centre;
  if (d.x == 0 && d.y == 0) return true;
  const float angle = std::atan2(d.y, d.x) * 180.0f / std::numbers::pi_v<float>;
  // For the partial discs the sweep starts at one rim of the sector.
  const float start = span >= 360 ? inward : (fillClockwise ? inward + span / 2 : inward - span / 2);
  // Clockwise in a y-up space is a falling angle.
  const float turned = Wrap360(fillClockwise ? start - angle : angle - start);
  return turned <= fill * span + 1e-3f;
}

void RawImage::Fields(FieldVisitor& v) {
  Graphic::Fields(v);
  v.Visit("texture", ui_detail::AssetField(texture, "Texture"));
  v("uvRect", uvRect);
}

BW_DEFINE_COMPONENT_TYPE(Graphic)
BW_REGISTER_COMPONENT(Image)
BW_REGISTER_COMPONENT(RawImage)

static const ui_detail::EnumNames kImageTypeNames("Image", "imageType",
                                                  {{"Simple", 0}, {"Sliced", 1}, {"Tiled", 2}, {"Filled", 3}});
static const ui_detail::EnumNames kFillMethodNames(
    "Image", "fillMethod",
    {{"Horizontal", 0}, {"Vertical", 1}, {"Radial90", 2}, {"Radial180", 3}, {"Radial360", 4}});

}  // namespace bw
