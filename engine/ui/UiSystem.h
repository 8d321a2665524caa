#pragma once
// Runs the user interface in the frame: at the frame start it lays out the canvases
// and hands pointer events to the topmost element under each pointer; before
// drawing it lays out again and lists what to draw, bottom first.
//
// Hits and drawing follow one order: canvases by sorting order (equal orders by
// hierarchy order), and within a canvas the hierarchy, later siblings and children
// above earlier ones. A hit lands on the topmost active graphic that takes hits;
// the event goes to the first object from there upwards with a handler for it, so
// a button covered by any other graphic gets nothing.
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Math.h"
#include "engine/scene/Object.h"
#include "engine/scene/World.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"

namespace bw {

class Canvas;
class Graphic;
class Input;
enum class TouchPhase;

struct UiDrawItem {
  Graphic* graphic = nullptr;
  UiRect screenRect;  // pixels
  Color color;        // the graphic's draw colour (groups and state included)
  bool clipped = false;
  UiRect clipRect;  // pixels; only when clipped
};

class UiSystem final : public FrameSystem {
 public:
  // Joins the world's frame; it must end before the world does.
  explicit UiSystem(World& world);
  ~UiSystem() override;
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;

  // The system running the world's interface, or null.
  static UiSystem* Find(const World& world);
  World& world() const { return *world_; }

  // Reads pointers, typed text and editing keys from this input each frame (after
  // the frame loop has applied it). Null: only what HandlePointer and the Submit
  // calls pass in.
  void SetInput(Input* input) { input_ = input; }

  // A pointer event in screen pixels (origin bottom-left), handled at the next frame start.
  void HandlePointer(int pointerId, TouchPhase phase, Vec2 screenPosition);
  // Typing for the selected object.
  void SubmitText(std::string_view utf8);
  void SubmitKey(EditKey key);

  GameObject* selected() const { return selected_.get(); }
  // Tells the old selection it lost it and the new one it has it.
  void SetSelected(GameObject* object);

  // A pointer must move this far (pixels) before a press becomes a drag.
  float dragThreshold = 10;

  // Root canvases, bottom first.
  std::vector<Canvas*> Canvases() const;
  // The topmost graphic under the point that takes hits, or null.
  Graphic* Raycast(Vec2 screen) const;
  // Every graphic under the point that takes hits, topmost first.
  std::vector<Graphic*> RaycastAll(Vec2 screen) const;
  bool IsPointerOverUi(Vec2 screen) const { return Raycast(screen) != nullptr; }
  // Whether the pointer is down and went down on the interface (so the game
  // should leave it alone).
  bool IsPointerCaptured(int pointerId) const;

  void LayoutNow();
  std::vector<UiDrawItem> DrawList() const;
  // The list the last Render built.
  const std::vector<UiDrawItem>& lastDrawList() const { return drawList_; }

  FramePhase phase() const override { return FramePhase::Interface; }
  void BeginFrame(World& world) override;
  void Render(World& world) override;

 private:
  struct Pointer {
    int id = 0;
    bool down = false;
    bool pressedThisFrame = false;
    bool overUi = false;
    Vec2 position{0.0f};
    Vec2 pressPosition{0.0f};
    double pressTime = 0;
    Handle<GameObject> press;
    Handle<GameObject> click;
    Handle<GameObject> drag;
    bool dragging = false;
    bool eligibleForClick = false;
    bool useDragThreshold = true;
  };
  static Pointer Fresh(int id) {
    Pointer p;
    p.id = id;
    return p;
  }
  struct QueuedEvent {
    int id;
    int phase;  // TouchPhase as a number, so the header needs no input header
    Vec2 position;
  };

  void ReadInput();
  void ProcessEvent(const QueuedEvent& e);
  void Press(Pointer& p, Vec2 at);
  void Move(Pointer& p, Vec2 at);
  void Release(Pointer& p, Vec2 at, bool cancelled);
  PointerEventData EventFor(const Pointer& p, Vec2 delta) const;
  Pointer& PointerFor(int id);

  World* world_;
  Input* input_ = nullptr;
  std::vector<QueuedEvent> queue_;
  std::vector<QueuedEvent> spareEvents_;  // kept from frame to frame, so input allocates nothing
  std::vector<Pointer> pointers_;
  Handle<GameObject> selected_;
  std::vector<UiDrawItem> drawList_;
  // Scratch lists kept between frames, so a steady frame allocates nothing.
  mutable std::vector<Canvas*> canvases_;
  mutable std::vector<Graphic*> hits_;
  void CollectCanvases() const;
  void FillDrawList(std::vector<UiDrawItem>& out) const;
};

}  // namespace bw
