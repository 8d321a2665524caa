#pragma once
// Frame time. Scaled time stops when timeScale is 0 (pause); unscaled time goes on.
namespace bw {

struct Time {
  static constexpr double kFixedDeltaTime = 0.02;
  // Each frame moves smoothDeltaTime this share of the way towards deltaTime.
  static constexpr float kSmoothing = 0.2f;

  double time = 0;               // scaled seconds since start
  double unscaledTime = 0;       // real seconds since start
  double fixedTime = 0;          // scaled seconds covered by fixed steps
  float deltaTime = 0;           // this frame's scaled step (the fixed step inside FixedUpdate)
  float unscaledDeltaTime = 0;
  float smoothDeltaTime = 0;     // deltaTime smoothed over recent frames (hitches damped)
  float fixedDeltaTime = static_cast<float>(kFixedDeltaTime);
  float timeScale = 1;
  float maximumDeltaTime = 1.0f / 3.0f;  // a long hitch counts as this much
  long long frameCount = 0;
  bool inFixedStep = false;
};

// The frame clock tells each frame how much real time passed.
class FrameClock {
 public:
  virtual ~FrameClock() = default;
  virtual float NextDelta() = 0;
};

// A fixed step per frame (headless runs replay exactly).
class FixedFrameClock final : public FrameClock {
 public:
  explicit FixedFrameClock(float step = 1.0f / 60.0f) : step_(step) {}
  float NextDelta() override { return step_; }

 private:
  float step_;
};

// A clock tests drive by hand: each frame takes whatever was set last.
class ManualFrameClock final : public FrameClock {
 public:
  explicit ManualFrameClock(float step = 1.0f / 60.0f) : step_(step) {}
  void Set(float step) { step_ = step; }
  float NextDelta() override { return step_; }

 private:
  float step_;
};

// Wall-clock time between calls (the windowed game).
class RealFrameClock final : public FrameClock {
 public:
  RealFrameClock();
  float NextDelta() override;

 private:
  double last_;
};

}  // namespace bw
