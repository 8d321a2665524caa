/*
 * Turns pointer, text and key input into handler calls on interface objects, and builds the list
 * of graphics to draw. BeginFrame reads input, lays out the canvases and plays the queued events
 * through Press, Move and Release, which keep one Pointer record per id from press to release.
 * Render lays out again and refills drawList_. Hit testing and drawing walk the same tree with the
 * same geometry in opposite orders, so what is drawn last is hit first. Handlers may destroy
 * objects, so the press, click, drag and selection targets are kept as handles and looked up again
 * between calls.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/HandleList.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"

namespace bw {
namespace {

std::vector<UiSystem*>& Registry() {
  static std::vector<UiSystem*> systems;
  return systems;
}

// The first object from `from` upwards with a live component taking events of that kind.
template <class I>
GameObject* HandlerObject(GameObject* from) {
  // A press on a label inside a button finds the button this way, because the label itself has no
  // handler. A null start gives null.
  for (GameObject* o = from; o; o = o->parent())
    for (auto& c : o->components())
      if (dynamic_cast<I*>(c.get()) && c->isActiveAndEnabled()) return o;
  return nullptr;
}

// Every live handler on the object. Handles are taken first, so a handler may
// destroy or add components as it runs.
template <class I, class F>
void Send(GameObject* o, F&& call) {
  if (!o) return;
  HandleList<Component> targets;
  for (auto& c : o->components())
    if (dynamic_cast<I*>(c.get()) && c->isActiveAndEnabled()) targets.push_back(c.get());
  targets.ForEachAlive([&](Component& c) {
    // Asked again because an earlier handler in this loop may have disabled this one.
    if (c.isActiveAndEnabled()) call(*dynamic_cast<I*>(&c));
  });
}

// The components of type T on the object, without gathering them into a list (a frame
// walks every object of the interface, twice).
template <class T, class F>
void EachComponent(const GameObject& o, F&& f) {
  // This walks the object's own list, so f must not add or remove components.
  for (const auto& c : o.components())
    if (auto* t = dynamic_cast<T*>(c.get()); t && !c->isDestroying()) f(t);
}

void CollectCanvases(GameObject& o, std::vector<Canvas*>& out) {
  if (!o.activeInHierarchy()) return;
  bool found = false;
  EachComponent<Canvas>(o, [&](Canvas* c) {
    // Only the first live root canvas on an object is taken, so its tree is not walked twice.
    if (!found && c->isActiveAndEnabled() && c->isRootCanvas()) {
      out.push_back(c);
      found = true;
    }
  });
  if (found) return;  // what is below belongs to this canvas
  for (auto& child : o.children()) CollectCanvases(*child, out);
}

// k is screen units per canvas unit: at k = 2 a canvas rect at (10, 5) of size 100 by 40 becomes
// (20, 10) of size 200 by 80.
UiRect ToScreen(const UiGeometry& g, float k) {
  const UiRect r = g.toCanvas.Apply(g.rect);
  return {r.x * k, r.y * k, r.width * k, r.height * k};
}

bool HasMask(const GameObject& o) {
  bool mask = false;
  EachComponent<RectMask>(o, [&](RectMask* m) { mask = mask || m->isActiveAndEnabled(); });
  return mask;
}

// Whether the object's own groups let hits through, given what its parents allow.
bool BlocksHere(const GameObject& o, bool parentBlocks) {
  bool blocks = parentBlocks;
  EachComponent<CanvasGroup>(o, [&](CanvasGroup* g) {
    if (g->isActiveAndEnabled() && g->ignoreParentGroups) blocks = true;
  });
  // A second pass, so the order of the groups does not matter: a group that ignores its parents
  // can lift their block, but one with blocksRaycasts off still has the last word.
  EachComponent<CanvasGroup>(o, [&](CanvasGroup* g) {
    if (g->isActiveAndEnabled() && !g->blocksRaycasts) blocks = false;
  });
  return blocks;
}

// Topmost first: later children before earlier ones, children before their parent.
bool HitWalk(const GameObject& o, const UiGeometry& g, float k, Vec2 screen, bool parentBlocks,
             std::vector<Graphic*>& out, bool firstOnly) {
  if (!o.activeInHierarchy() || o.isDestroying()) return false;
  const UiRect rect = ToScreen(g, k);
  // A mask cuts off the whole subtree, so children reaching outside it cannot be hit there.
  if (HasMask(o) && !rect.Contains(screen)) return false;
  const bool blocks = BlocksHere(o, parentBlocks);
  const auto& children = o.children();
  for (std::size_t i = children.size(); i-- > 0;)
    if (HitWalk(*children[i], PlaceChild(g, *children[i]), k, screen, blocks, out, firstOnly) && firstOnly)
      return true;
  // Tested only after the children, since a child may lie outside this rect, or ignore the parent
  // groups, and still be hit.
  if (!blocks || !rect.Contains(screen)) return false;
  bool hit = false;
  EachComponent<Graphic>(o, [&](Graphic* graphic) {
    if ((firstOnly && hit) || !graphic->isActiveAndEnabled() || !graphic->raycastTarget) return;
    out.push_back(graphic);
    hit = true;
  });
  if (hit && firstOnly) return true;
  return !out.empty() && firstOnly;
}

void DrawWalk(const GameObject& o, const UiGeometry& g, float k, bool clipped, UiRect clip,
              std::vector<UiDrawItem>& out) {
  if (!o.activeInHierarchy() || o.isDestroying()) return;
  const UiRect rect = ToScreen(g, k);
  EachComponent<Graphic>(o, [&](Graphic* graphic) {
    if (!graphic->isActiveAndEnabled()) return;
    const Color c = graphic->DrawColor();
    // A fully transparent graphic is not drawn, yet HitWalk does not look at colour, so it can
    // still take hits.
    if (c.a <= 0) return;
    // Skips this graphic only; the children are still walked, as they may lie inside the clip.
    if (clipped && (clip.width <= 0 || clip.height <= 0 || !clip.Overlaps(rect))) return;
    out.push_back({graphic, rect, c, clipped, clipped ? clip : UiRect{}});
  });
  // Set after the object's own graphics are added, so a mask clips its children and not itself.
  // Nested masks intersect. clip and clipped are passed by value, so siblings are unaffected.
  if (HasMask(o)) {
    clip = clipped ? clip.Intersect(rect) : rect;
    clipped = true;
  }
  for (auto& child : o.children()) DrawWalk(*child, PlaceChild(g, *child), k, clipped, clip, out);
}

}  // namespace

UiSystem::UiSystem(World& world) : world_(&world) {
  world.AddSystem(this);
  Registry().push_back(this);
}

UiSystem::~UiSystem() {
  // attachedWorld() is asked instead of world_, and nothing is removed when it gives null.
  if (World* w = attachedWorld()) w->RemoveSystem(this);
  std::erase(Registry(), this);
}

UiSystem* UiSystem::Find(const World& world) {
  for (auto* s : Registry())
    if (s->world_ == &world) return s;
  return nullptr;
}

void UiSystem::HandlePointer(int pointerId, TouchPhase phase, Vec2 screenPosition) {
  // A NaN or infinite position would spoil the rect tests and the drag distances. Accepted events
  // wait in the queue until BeginFrame has laid out the canvases.
  if (!std::isfinite(screenPosition.x) || !std::isfinite(screenPosition.y)) return;
  queue_.push_back({pointerId, static_cast<int>(phase), screenPosition});
}

void UiSystem::SubmitText(std::string_view utf8) {
  if (utf8.empty()) return;
  // Goes to the selection at once, not through the queue, so text read in a frame reaches the
  // object selected before that frame's presses.
  Send<ITextInputHandler>(selected_.get(), [&](ITextInputHandler& h) { h.OnTextInput(utf8); });
}

void UiSystem::SubmitKey(EditKey key) {
  Send<ITextInputHandler>(selected_.get(), [&](ITextInputHandler& h) { h.OnEditKey(key); });
}

void UiSystem::SetSelected(GameObject* object) {
  GameObject* old = selected_.get();
  if (old == object) return;
  selected_ = object;
  // The new selection is in place first, so a handler that asks sees it.
  Send<IDeselectHandler>(old, [](IDeselectHandler& h) { h.OnDeselect(); });
  // OnDeselect may have selected something else or destroyed the object; OnSelect is then left
  // out.
  if (object && selected_.get() == object) Send<ISelectHandler>(object, [](ISelectHandler& h) { h.OnSelect(); });
}

std::vector<Canvas*> UiSystem::Canvases() const {
  CollectCanvases();
  return canvases_;
}

void UiSystem::CollectCanvases() const {
  canvases_.clear();
  for (auto& root : world_->roots()) ::bw::CollectCanvases(*root, canvases_);
  // Stable by sorting order, in place: the few canvases need no sorting buffer.
  for (std::size_t i = 1; i < canvases_.size(); ++i)
    for (std::size_t j = i; j > 0 && canvases_[j]->sortingOrder < canvases_[j - 1]->sortingOrder; --j)
      std::swap(canvases_[j], canvases_[j - 1]);
}

Graphic* UiSystem::Raycast(Vec2 screen) const {
  hits_.clear();
  CollectCanvases();
  // Canvases are sorted with the highest order last, so going backwards asks the topmost first and
  // stops at the first that is hit.
  for (auto it = canvases_.rbegin(); it != canvases_.rend(); ++it) {
    Canvas& c = **it;
    if (HitWalk(c.gameObject(), CanvasGeometry(c), c.scaleFactor(), screen, true, hits_, true)) break;
  }
  return hits_.empty() ? nullptr : hits_.front();
}

std::vector<Graphic*> UiSystem::RaycastAll(Vec2 screen) const {
  std::vector<Graphic*> hits;
  const auto canvases = Canvases();
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    Canvas& c = **it;
    HitWalk(c.gameObject(), CanvasGeometry(c), c.scaleFactor(), screen, true, hits, false);
  }
  return hits;
}

bool UiSystem::IsPointerCaptured(int pointerId) const {
  for (const Pointer& p : pointers_)
    if (p.id == pointerId) return p.down && p.overUi;
  return false;
}

void UiSystem::LayoutNow() {
  CollectCanvases();
  // By index: a layout may not add canvases, but the list is ours to refill.
  for (std::size_t i = 0; i < canvases_.size(); ++i) ::bw::LayoutNow(canvases_[i]->gameObject());
}

std::vector<UiDrawItem> UiSystem::DrawList() const {
  std::vector<UiDrawItem> out;
  FillDrawList(out);
  return out;
}

void UiSystem::FillDrawList(std::vector<UiDrawItem>& out) const {
  out.clear();
  CollectCanvases();
  // Later items belong on top: canvases come in rising order, and parents before their children.
  for (Canvas* c : canvases_) DrawWalk(c->gameObject(), CanvasGeometry(*c), c->scaleFactor(), false, {}, out);
}

UiSystem::Pointer& UiSystem::PointerFor(int id) {
  for (Pointer& p : pointers_)
    if (p.id == id) return p;
  pointers_.push_back(Fresh(id));
  return pointers_.back();
}

PointerEventData UiSystem::EventFor(const Pointer& p, Vec2 delta) const {
  PointerEventData e;
  e.pointerId = p.id;
  e.position = p.position;
  e.delta = delta;
  e.pressPosition = p.pressPosition;
  e.pointerPress = p.press.get();
  e.pointerDrag = p.drag.get();
  e.dragging = p.dragging;
  e.eligibleForClick = p.eligibleForClick;
  e.useDragThreshold = p.useDragThreshold;
  // Unscaled time, so slowing or pausing the game's time does not stretch a press.
  e.pressSeconds = static_cast<float>(world_->time().unscaledTime - p.pressTime);
  e.system = const_cast<UiSystem*>(this);
  return e;
}

void UiSystem::Press(Pointer& p, Vec2 at) {
  // Clears what an earlier press left behind, keeping only the id.
  p = Fresh(p.id);
  p.down = true;
  p.pressedThisFrame = true;
  p.position = p.pressPosition = at;
  p.pressTime = world_->time().unscaledTime;

  Graphic* hitGraphic = Raycast(at);
  GameObject* hit = hitGraphic ? &hitGraphic->gameObject() : nullptr;
  p.overUi = hit != nullptr;

  // Pressing anywhere but the selection (or what selects with it) lets it go.
  if (selected_.get() && HandlerObject<ISelectHandler>(hit) != selected_.get()) SetSelected(nullptr);

  // Each kind of handler is searched for separately, so one press can involve several objects: on
  // a button in a scrolling list, press and click can be the button while drag is the list.
  GameObject* down = HandlerObject<IPointerDownHandler>(hit);
  GameObject* click = HandlerObject<IPointerClickHandler>(hit);
  // Without a down handler the click object stands in, so it still gets the up and held events.
  p.press = down ? down : click;
  p.click = click;
  p.drag = HandlerObject<IDragHandler>(hit);
  p.eligibleForClick = true;

  PointerEventData e = EventFor(p, Vec2(0.0f));
  e.hit = hit;
  Send<IPointerDownHandler>(down, [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
  // Read again through the handle, as OnPointerDown may have destroyed the object.
  if (GameObject* drag = p.drag.get()) {
    e.pointerDrag = drag;
    Send<IInitializePotentialDragHandler>(
        drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(e); });
    // The event is a snapshot, so the handler's choice has to be copied back for Move to follow
    // it.
    p.useDragThreshold = e.useDragThreshold;
  }
}

void UiSystem::Move(Pointer& p, Vec2 at) {
  const Vec2 delta = at - p.position;
  if (delta == Vec2(0.0f)) return;
  p.position = at;
  GameObject* drag = p.drag.get();
  if (!drag) return;
  if (!p.dragging) {
    const Vec2 moved = at - p.pressPosition;
    // Measured from the press point, not from the last step, so slow drags add up. With a
    // threshold of 10, steps of 4 along one axis reach 4, 8 and 12, and the drag begins on the
    // third; its first OnDrag carries only that step's delta of 4.
    if (p.useDragThreshold && std::sqrt(moved.x * moved.x + moved.y * moved.y) < dragThreshold) return;
    p.dragging = true;
    PointerEventData e = EventFor(p, delta);
    Send<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(e); });
    // A drag taken by something else ends the press: the button under the finger
    // lets go and will not be clicked.
    if (GameObject* press = p.press.get(); press && press != drag) {
      PointerEventData up = EventFor(p, delta);
      Send<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(up); });
      p.press.Reset();
      p.click.Reset();
      p.eligibleForClick = false;
    }
  }
  // Looked up again because OnBeginDrag or OnPointerUp may have destroyed the dragged object.
  if (GameObject* d = p.drag.get()) {
    PointerEventData e = EventFor(p, delta);
    Send<IDragHandler>(d, [&](IDragHandler& h) { h.OnDrag(e); });
  }
}

void UiSystem::Release(Pointer& p, Vec2 at, bool cancelled) {
  // An end without a press, or a second end, does nothing.
  if (!p.down) return;
  // Catches up with the final position first, so a last jump past the threshold still begins the
  // drag, and can rule out the click, before the click is decided.
  if (!cancelled) Move(p, at);
  Graphic* hitGraphic = cancelled ? nullptr : Raycast(at);
  GameObject* hit = hitGraphic ? &hitGraphic->gameObject() : nullptr;

  PointerEventData e = EventFor(p, Vec2(0.0f));
  e.hit = hit;
  Send<IPointerUpHandler>(p.press.get(), [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
  GameObject* click = p.click.get();
  // The release must lead to the same click object as the press. Letting go over another child of
  // the same button still clicks; sliding off it does not.
  if (!cancelled && p.eligibleForClick && click && HandlerObject<IPointerClickHandler>(hit) == click)
    Send<IPointerClickHandler>(click, [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
  // Sent on a cancel as well, so a drag that began also ends for an object that is still there.
  if (p.dragging)
    Send<IEndDragHandler>(p.drag.get(), [&](IEndDragHandler& h) { h.OnEndDrag(e); });
  // This clears down, and BeginFrame then drops the record.
  p = Fresh(p.id);
}

void UiSystem::ProcessEvent(const QueuedEvent& q) {
  Pointer& p = PointerFor(q.id);
  switch (static_cast<TouchPhase>(q.phase)) {
    case TouchPhase::Began:
      // A second start without an end cancels the first press, so its objects get their up and
      // end-drag events before the new press begins.
      if (p.down) Release(p, p.position, true);
      Press(p, q.position);
      break;
    case TouchPhase::Moved:
    case TouchPhase::Stationary:
      if (p.down) Move(p, q.position);
      break;
    case TouchPhase::Ended:
      Release(p, q.position, false);
      break;
    case TouchPhase::Cancelled:
      Release(p, q.position, true);
      break;
  }
}

void UiSystem::ReadInput() {
  if (!input_) return;
  for (const Touch& t : input_->Pointers()) HandlePointer(t.id, t.phase, t.position);
  // Text goes in before the keys, so Return in the same frame submits what was just typed.
  SubmitText(input_->Text());
  if (input_->GetKeyDown(Key::Backspace)) SubmitKey(EditKey::Backspace);
  if (input_->GetKeyDown(Key::Return)) SubmitKey(EditKey::Submit);
  // The back key also closes pages; it only cancels typing while a field has focus.
  if (input_->GetKeyDown(Key::Escape)) {
    GameObject* s = selected_.get();
    if (s && s->GetComponent<ITextInputHandler>()) SubmitKey(EditKey::Cancel);
  }
}

void UiSystem::BeginFrame(World& world) {
  if (&world != world_) return;
  ReadInput();
  // Layout runs before the events, so presses are tested against up-to-date rects.
  LayoutNow();
  // Events queued by the handlers wait for the next frame; the spare storage comes along.
  std::vector<QueuedEvent> events = std::move(spareEvents_);
  events.clear();
  events.swap(queue_);
  for (const QueuedEvent& q : events) ProcessEvent(q);
  events.clear();
  spareEvents_ = std::move(events);
  for (std::size_t i = 0; i < pointers_.size(); ++i) {
    Pointer& p = pointers_[i];
    // Held events start the frame after the press, and stop once a drag by another object has
    // cleared press.
    if (p.down && !p.pressedThisFrame && p.press.get()) {
      PointerEventData e = EventFor(p, Vec2(0.0f));
      Send<IPointerHeldHandler>(p.press.get(), [&](IPointerHeldHandler& h) { h.OnPointerHeld(e); });
    }
    p.pressedThisFrame = false;
  }
  // Records of released pointers go only now, after the loops above are done with them.
  std::erase_if(pointers_, [](const Pointer& p) { return !p.down; });
}

void UiSystem::Render(World& world) {
  if (&world != world_) return;
  // Handlers and other code may have changed the interface since BeginFrame, so it is laid out
  // again before drawing.
  LayoutNow();
  FillDrawList(drawList_);  // the list keeps its storage from frame to frame
}

}  // namespace bw
