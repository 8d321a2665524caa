#pragma once
// Automatic layout for lists and rows. A layout group places its active children
// one after another; a size fitter makes an object as big as what it holds. The UI
// system runs the layout once per frame before hits and again before drawing; call
// LayoutNow() to see a change at once.
#include "engine/base/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/Text.h"

namespace bw {

// Sizes the layout uses for this object in place of its own; -1 leaves one unset.
class LayoutElement : public Component {
  BW_COMPONENT(LayoutElement, Component)
 public:
  bool ignoreLayout = false;
  float minWidth = -1;
  float minHeight = -1;
  float preferredWidth = -1;
  float preferredHeight = -1;

  void Fields(FieldVisitor& v) override;
};

struct Padding {
  float left = 0, right = 0, top = 0, bottom = 0;
  void Fields(FieldVisitor& v) {
    v("left", left);
    v("right", right);
    v("top", top);
    v("bottom", bottom);
  }
};

// Children along one axis (0 = a row left to right, 1 = a column top to bottom).
// A controlled size comes from the child's preferred size; force-expand shares the
// space left over (along the axis) or fills the width across it.
class LayoutGroup : public Component {
  BW_COMPONENT(LayoutGroup, Component)
 public:
  Padding padding;
  float spacing = 0;
  TextAnchor childAlignment = TextAnchor::UpperLeft;
  bool childControlWidth = true;
  bool childControlHeight = true;
  bool childForceExpandWidth = true;
  bool childForceExpandHeight = false;
  bool reverseArrangement = false;

  void Fields(FieldVisitor& v) override;

  virtual int axis() const = 0;
  // What the children need, padding included.
  float PreferredSize(int onAxis) const;
  // Places the children in this object's rectangle.
  void Arrange();
};

class VerticalLayoutGroup : public LayoutGroup {
  BW_COMPONENT(VerticalLayoutGroup, LayoutGroup)
 public:
  int axis() const override { return 1; }
};

class HorizontalLayoutGroup : public LayoutGroup {
  BW_COMPONENT(HorizontalLayoutGroup, LayoutGroup)
 public:
  int axis() const override { return 0; }
};

enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };

class ContentSizeFitter : public Component {
  BW_COMPONENT(ContentSizeFitter, Component)
 public:
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;

  void Fields(FieldVisitor& v) override;
  void Fit();
};

// The size layout gives an object on an axis: its LayoutElement's, else what its
// layout group needs, else its current size.
float PreferredSizeOf(const GameObject& object, int axis);
float MinSizeOf(const GameObject& object, int axis);
// Fitters and groups of the tree, parents before children.
void LayoutNow(GameObject& root);

}  // namespace bw
