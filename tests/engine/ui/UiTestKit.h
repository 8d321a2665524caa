#pragma once
// A world with a UI system and one canvas, and helpers that press, drag and
// release pointers frame by frame.
#include <string>

#include "engine/input/Input.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace uitest {

using bw::Vec2;

inline constexpr float kFrame = 1.0f / 60.0f;

class UiWorld {
 public:
  explicit UiWorld(Vec2 screen = {480, 800}, float match = 0) {
    canvasObject = world.CreateObject("Canvas");
    canvas = canvasObject->AddComponent<bw::Canvas>();
    canvas->SetScreenSize(screen);
    scaler = canvasObject->AddComponent<bw::CanvasScaler>();
    scaler->matchWidthOrHeight = match;
  }

  // An element placed the anchored way under `parent` (the canvas when null).
  bw::GameObject* Element(const std::string& name, bw::GameObject* parent, Vec2 anchorMin, Vec2 anchorMax,
                          Vec2 pivot, Vec2 sizeDelta, Vec2 anchoredPosition = {0, 0}) {
    bw::GameObject* o = world.CreateObject(name, parent ? parent : canvasObject);
    auto* rt = o->AddComponent<bw::RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->pivot = pivot;
    rt->sizeDelta = sizeDelta;
    rt->anchoredPosition = anchoredPosition;
    return o;
  }

  // A box of `size` whose centre is at `centre`, both in the parent's units from its
  // bottom-left corner.
  bw::GameObject* Box(const std::string& name, Vec2 centre, Vec2 size, bw::GameObject* parent = nullptr) {
    return Element(name, parent, {0, 0}, {0, 0}, {0.5f, 0.5f}, size, centre);
  }
  bw::Image* ImageBox(const std::string& name, Vec2 centre, Vec2 size, bw::GameObject* parent = nullptr) {
    return Box(name, centre, size, parent)->AddComponent<bw::Image>();
  }

  void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) world.Tick(kFrame);
  }
  void Down(Vec2 at, int id = 0) {
    ui.HandlePointer(id, bw::TouchPhase::Began, at);
    Frame();
  }
  void MoveTo(Vec2 at, int id = 0) {
    ui.HandlePointer(id, bw::TouchPhase::Moved, at);
    Frame();
  }
  void Up(Vec2 at, int id = 0) {
    ui.HandlePointer(id, bw::TouchPhase::Ended, at);
    Frame();
  }
  void Tap(Vec2 at) {
    Down(at);
    Up(at);
  }
  // Down at `from`, `steps` moves (one a frame) to `to`, up there.
  void Drag(Vec2 from, Vec2 to, int steps = 10, bool release = true) {
    Down(from);
    for (int i = 1; i <= steps; ++i) MoveTo(from + (to - from) * (static_cast<float>(i) / steps));
    if (release) Up(to);
  }

  bw::World world{bw::ProgramServices()};
  bw::UiSystem ui{world};
  bw::GameObject* canvasObject = nullptr;
  bw::Canvas* canvas = nullptr;
  bw::CanvasScaler* scaler = nullptr;
};

}  // namespace uitest
