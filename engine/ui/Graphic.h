#pragma once
// Things the UI draws. Every graphic can take hits (raycastTarget); an invisible
// one (alpha 0) still does, which is how a full-screen tap catcher works.
#include <memory>

#include "engine/base/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/RectTransform.h"

namespace bw {

class Sprite;
class Texture;

class Graphic : public Component {
  BW_COMPONENT(Graphic, Component)
 public:
  Color color;
  bool raycastTarget = true;
  // The state colour a selectable gives it; multiplies `color` when drawn, never saved.
  Color tint;

  void Fields(FieldVisitor& v) override;

  RectTransform* rectTransform() const { return GetComponent<RectTransform>(); }
  // color x tint x the alpha of the groups above.
  Color DrawColor() const;
};

enum class ImageType { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
enum class FillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };

// Fill origins by method. Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
// Radial90 (a corner): 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right.
// Radial180 and Radial360 (an edge): 0 bottom, 1 left, 2 top, 3 right.
class Image : public Graphic {
  BW_COMPONENT(Image, Graphic)
 public:
  std::shared_ptr<Sprite> sprite;
  ImageType imageType = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  int fillOrigin = 0;
  float fillAmount = 1;  // 0..1
  bool fillClockwise = true;
  bool preserveAspect = false;
  // A picture drawn over the image (a button's icon), keeping its shape, in iconRect:
  // x, y, width, height in 0..1 of the image's rectangle from its lower-left corner.
  std::shared_ptr<Sprite> icon;
  Vec4 iconRect{0.15f, 0.15f, 0.7f, 0.7f};

  void Fields(FieldVisitor& v) override;

  float clampedFillAmount() const;
  // Whether the point, in 0..1 across the rectangle, shows. Always true unless Filled.
  bool IsFilledAt(Vec2 uv) const;
};

class RawImage : public Graphic {
  BW_COMPONENT(RawImage, Graphic)
 public:
  std::shared_ptr<Texture> texture;
  UiRect uvRect{0, 0, 1, 1};  // the part of the texture shown, in 0..1

  void Fields(FieldVisitor& v) override;
};

}  // namespace bw
