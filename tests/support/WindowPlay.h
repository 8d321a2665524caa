#pragma once
// What a person does at the window, on the shipped scenes headless: the run's swipes and
// taps of RunPlay, the back key, and where a picture's ink lies (which way an arrow points).
#include <cmath>
#include <string>

#include "engine/image/Sprite.h"
#include "engine/image/Texture.h"
#include "engine/input/Input.h"
#include "tests/support/RunPlay.h"

namespace bwtest {

class WindowPlay : public RunPlay {
 protected:
  // The back key (Escape), down and up, then frames for what it opened or closed.
  void Back(int framesAfter = 30) {
    input.QueueKey(bw::Key::Escape, true);
    Frame();
    input.QueueKey(bw::Key::Escape, false);
    Frames(framesAfter);
  }

  void PlayToRun() {
    Tap("ContainMainGame/UIMenu/ButtonPlay");
    ASSERT_TRUE(FramesUntil([] { return Modules::statusGame == StatusGame::play; }, 600));
    Frames(30);
  }

  // The side of a picture that holds most of its ink: "left", "right", "up" or "down".
  static std::string HeavySide(const bw::Sprite& s) {
    float left = 0, right = 0, down = 0, up = 0;
    const bw::PixelRect& r = s.rect;
    for (int y = 0; y < r.h; ++y)
      for (int x = 0; x < r.w; ++x) {
        const float a = s.texture->GetPixel(r.x + x, r.y + y).a;
        (2 * x < r.w ? left : right) += a;
        (2 * y < r.h ? down : up) += a;
      }
    const float h = left - right, v = up - down;
    if (std::abs(h) >= std::abs(v)) return h > 0 ? "left" : "right";
    return v > 0 ? "up" : "down";
  }
};

}  // namespace bwtest
