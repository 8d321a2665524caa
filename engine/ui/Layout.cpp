/*
 * Measures UI objects and writes the resulting sizes and positions into their RectTransforms.
 * Measuring is recursive: SizeOf asks a layout group what it needs, and GroupSize asks SizeOf
 * about the children whose size the group controls. Fit and Arrange turn those numbers into
 * RectTransform fields, and LayoutNow runs them over a tree. Parents go before children because a
 * child's rectangle is derived from its parent's. No measurement is kept between calls, so each
 * pass works from the current fields.
 */
#include "engine/ui/Layout.h"

#include <algorithm>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFields.h"

namespace bw {
namespace {

// Skips disabled components, so a later enabled one of the same type still counts. Null when there
// is none.
template <class T>
T* LiveComponent(const GameObject& o) {
  T* live = nullptr;
  o.ForEachComponent<T>([&live](T& c) {
    if (!live && c.isActiveAndEnabled()) live = &c;
  });
  return live;
}

// In a canvas this is the resolved rectangle, with any stretch from the anchors included.
// Elsewhere there is no parent rectangle to resolve against, so sizeDelta alone stands in.
float CurrentSize(const GameObject& o, int axis) {
  const UiGeometry g = ComputeGeometry(o);
  if (g.canvas) return g.rect.size()[axis];
  if (auto* rt = o.GetComponent<RectTransform>()) return rt->sizeDelta[axis];
  return 0;
}

float PaddingOn(const Padding& p, int axis) { return axis == 0 ? p.left + p.right : p.top + p.bottom; }

enum class Want { Min, Preferred };

// Declared early because GroupSize and SizeOf call each other.
float SizeOf(const GameObject& o, int axis, Want want);

// Arrange uses each child's RectTransform without a null check and relies on the filter here to
// drop children that lack one.
std::vector<GameObject*> LayoutChildren(const GameObject& o, bool reverse) {
  std::vector<GameObject*> out;
  for (auto& child : o.children()) {
    if (!child->activeInHierarchy() || child->isDestroying() || !child->GetComponent<RectTransform>()) continue;
    if (auto* le = LiveComponent<LayoutElement>(*child); le && le->ignoreLayout) continue;
    out.push_back(child.get());
  }
  if (reverse) std::reverse(out.begin(), out.end());
  return out;
}

bool Controls(const LayoutGroup& g, int axis) { return axis == 0 ? g.childControlWidth : g.childControlHeight; }
bool Expands(const LayoutGroup& g, int axis) {
  return axis == 0 ? g.childForceExpandWidth : g.childForceExpandHeight;
}

// Sizes add up along the group's own axis, while across it the largest child decides. Children of
// 30 and 50 with spacing 10 and padding 5 on each side need 30 + 50 + 10 + 10 = 100 along the
// axis; across it, the same sizes would need 50 + 10 = 60.
float GroupSize(const LayoutGroup& g, int onAxis, Want want) {
  const auto children = LayoutChildren(g.gameObject(), false);
  float total = 0;
  for (GameObject* c : children) {
    const float s = Controls(g, onAxis) ? SizeOf(*c, onAxis, want) : CurrentSize(*c, onAxis);
    total = onAxis == g.axis() ? total + s : std::max(total, s);
  }
  // The count is unsigned, so without this test an empty group would wrap around to a huge
  // spacing.
  if (onAxis == g.axis() && children.size() > 1) total += g.spacing * static_cast<float>(children.size() - 1);
  return total + PaddingOn(g.padding, onAxis);
}

// A size set on the LayoutElement wins over what a layout group asks for, and zero counts as set.
// With neither, the minimum is 0 and the preferred size is the one the object has now.
float SizeOf(const GameObject& o, int axis, Want want) {
  const LayoutElement* le = LiveComponent<LayoutElement>(o);
  const float minSet = le ? (axis == 0 ? le->minWidth : le->minHeight) : -1;
  const float prefSet = le ? (axis == 0 ? le->preferredWidth : le->preferredHeight) : -1;
  float size;
  if (want == Want::Min && minSet >= 0) return minSet;
  if (want == Want::Preferred && prefSet >= 0)
    size = prefSet;
  else if (const LayoutGroup* g = LiveComponent<LayoutGroup>(o))
    size = GroupSize(*g, axis, want);
  else
    size = want == Want::Min ? 0 : CurrentSize(o, axis);
  // An unset minimum is -1 and changes nothing here. A set one lifts the result: preferred 40 with
  // minimum 60 gives 60.
  return std::max(size, minSet);
}

}  // namespace

void LayoutElement::Fields(FieldVisitor& v) {
  v("ignoreLayout", ignoreLayout);
  v("minWidth", minWidth);
  v("minHeight", minHeight);
  v("preferredWidth", preferredWidth);
  v("preferredHeight", preferredHeight);
}

// The name childAlignment is repeated in the EnumNames tables at the end, so the two have to
// change together.
void LayoutGroup::Fields(FieldVisitor& v) {
  v("padding", padding);
  v("spacing", spacing);
  v("childAlignment", childAlignment);
  v("childControlWidth", childControlWidth);
  v("childControlHeight", childControlHeight);
  v("childForceExpandWidth", childForceExpandWidth);
  v("childForceExpandHeight", childForceExpandHeight);
  v("reverseArrangement", reverseArrangement);
}

float LayoutGroup::PreferredSize(int onAxis) const { return GroupSize(*this, onAxis, Want::Preferred); }

// Works in two passes: all main-axis sizes are gathered first, because both the shared extra space
// and the starting position depend on their total.
void LayoutGroup::Arrange() {
  const UiGeometry g = ComputeGeometry(gameObject());
  if (!g.canvas) return;
  const auto children = LayoutChildren(gameObject(), reverseArrangement);
  // Beyond saving work, this keeps the count minus one below from wrapping and the division by the
  // count from being by zero.
  if (children.empty()) return;

  const int main = axis();
  const int cross = 1 - main;
  const Vec2 inner(g.rect.width - PaddingOn(padding, 0), g.rect.height - PaddingOn(padding, 1));
  // The nine alignments are read as a 3 by 3 grid, row by row from the top. Value 5 gives column 2
  // and row 1, so the children sit at the right edge (1.0) and halfway down (0.5).
  const int a = std::clamp(static_cast<int>(childAlignment), 0, 8);
  // How far into the free space the children sit: 0 leading edge, 0.5 centre, 1 far edge.
  const Vec2 along(static_cast<float>(a % 3) * 0.5f, static_cast<float>(a / 3) * 0.5f);  // x from the left, y from the top

  std::vector<float> mainSize;
  float total = 0;
  for (GameObject* c : children) {
    mainSize.push_back(Controls(*this, main) ? SizeOf(*c, main, Want::Preferred) : CurrentSize(*c, main));
    total += mainSize.back();
  }
  total += spacing * static_cast<float>(children.size() - 1);
  // Spare room is split equally, whatever the children's sizes: 300 available and 240 used by
  // three children adds 20 to each. Children that already overflow are not shrunk.
  if (Controls(*this, main) && Expands(*this, main) && total < inner[main]) {
    const float extra = (inner[main] - total) / static_cast<float>(children.size());
    for (float& s : mainSize) s += extra;
    total = inner[main];
  }

  // Zero after an expansion, as nothing is left over. It goes negative on overflow: 120 of content
  // centred in 100 starts at -10 and spills equally at both ends.
  float pos = (inner[main] - total) * along[main];
  for (std::size_t i = 0; i < children.size(); ++i) {
    GameObject& c = *children[i];
    auto* rt = c.GetComponent<RectTransform>();
    float crossSize;
    // The minimum has the last word, even past the group's edge. With 100 available, preferred 150
    // and minimum 120, the unexpanded case caps to 100 and then rises to 120.
    if (!Controls(*this, cross))
      crossSize = CurrentSize(c, cross);
    else if (Expands(*this, cross))
      crossSize = std::max(inner[cross], SizeOf(c, cross, Want::Min));
    else
      crossSize = std::max(std::min(inner[cross], SizeOf(c, cross, Want::Preferred)), SizeOf(c, cross, Want::Min));
    const float crossPos = (inner[cross] - crossSize) * along[cross];

    Vec2 size, fromTopLeft;
    size[main] = mainSize[i];
    size[cross] = crossSize;
    fromTopLeft[main] = pos;
    fromTopLeft[cross] = crossPos;
    fromTopLeft += Vec2(padding.left, padding.top);

    // Both anchors on the parent's top-left corner make the anchored span zero, so sizeDelta is
    // the whole size.
    rt->anchorMin = rt->anchorMax = Vec2(0, 1);
    rt->sizeDelta = size;
    // anchoredPosition places the pivot and y points up, hence the pivot terms and the minus sign.
    // A 100 by 40 child at (10, 20) from the top left with a centred pivot gets (60, -40).
    rt->anchoredPosition = {fromTopLeft.x + size.x * rt->pivot.x, -(fromTopLeft.y + size.y * (1 - rt->pivot.y))};
    pos += mainSize[i] + spacing;
  }
}

void ContentSizeFitter::Fields(FieldVisitor& v) {
  v("horizontalFit", horizontalFit);
  v("verticalFit", verticalFit);
}

void ContentSizeFitter::Fit() {
  auto* rt = GetComponent<RectTransform>();
  if (!rt) return;
  const FitMode modes[2] = {horizontalFit, verticalFit};
  for (int axis = 0; axis < 2; ++axis) {
    if (modes[axis] == FitMode::Unconstrained) continue;
    // For an object with no LayoutElement or group, the preferred size is the one it already has,
    // but MinSize collapses it to 0.
    const float size = SizeOf(gameObject(), axis, modes[axis] == FitMode::MinSize ? Want::Min : Want::Preferred);
    rt->SetSizeWithCurrentAnchors(axis, size);
  }
}

float PreferredSizeOf(const GameObject& object, int axis) { return SizeOf(object, axis, Want::Preferred); }
float MinSizeOf(const GameObject& object, int axis) { return SizeOf(object, axis, Want::Min); }

// An inactive object ends the walk for its whole subtree. Fitters run before groups so that
// Arrange places children in the rectangle that has just been fitted.
void LayoutNow(GameObject& root) {
  if (!root.activeInHierarchy()) return;
  root.ForEachComponent<ContentSizeFitter>([](ContentSizeFitter& f) {
    if (f.isActiveAndEnabled()) f.Fit();
  });
  root.ForEachComponent<LayoutGroup>([](LayoutGroup& g) {
    if (g.isActiveAndEnabled()) g.Arrange();
  });
  // Comes last because Arrange may have resized these children, and their own layout starts from
  // that size.
  for (std::size_t i = 0; i < root.children().size(); ++i) LayoutNow(*root.children()[i]);
}

BW_REGISTER_COMPONENT(LayoutElement)
BW_DEFINE_COMPONENT_TYPE(LayoutGroup)
BW_REGISTER_COMPONENT(VerticalLayoutGroup)
BW_REGISTER_COMPONENT(HorizontalLayoutGroup)
BW_REGISTER_COMPONENT(ContentSizeFitter)

static const ui_detail::EnumNames kVerticalAlignNames("VerticalLayoutGroup", "childAlignment",
                                                      ui_detail::TextAnchorNames());
static const ui_detail::EnumNames kHorizontalAlignNames("HorizontalLayoutGroup", "childAlignment",
                                                        ui_detail::TextAnchorNames());
// The numbers have to agree with the values of FitMode.
static const ui_detail::EnumNames kHorizontalFitNames(
    "ContentSizeFitter", "horizontalFit", {{"Unconstrained", 0}, {"MinSize", 1}, {"PreferredSize", 2}});
static const ui_detail::EnumNames kVerticalFitNames(
    "ContentSizeFitter", "verticalFit", {{"Unconstrained", 0}, {"MinSize", 1}, {"PreferredSize", 2}});

}  // namespace bw
