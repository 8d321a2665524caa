// The core's own assets, made in code when content names them: the game's 24 sounds
// (synthesised), the animators of boxes, pages and counters, and flat icons.
#include <cstdint>
#include <map>
#include <string>

#include "engine/animation/AnimatorController.h"
#include "engine/audio/AudioSynth.h"
#include "engine/content/AssetRegistry.h"
#include "engine/image/Sprite.h"
#include "engine/image/Texture.h"
#include "game/core/CoreAssets.h"

namespace CoreAssets {
namespace {
// A static inside a function is set up on its first call, so the flag is ready even for code that
// runs during static initialisation. It starts as false, and SetRenderSounds writes through the
// returned reference.
bool& RenderFlag() {
  static bool render = false;
  return render;
}

// Compares the whole name with each known sound in turn; a name that matches none gives null,
// which LoaderOf turns into an error text. The render flag is read on each call, so a change by
// SetRenderSounds reaches only the clips made after it.
std::shared_ptr<bw::AudioClip> MakeSound(std::string_view name) {
  using W = bw::Waveform;
  bw::AudioSynth s(RenderFlag(), 22050, 7);
  const std::string n(name);
  // One step of a sequence: equal a and b hold a pitch, different ones glide, so 200, 60, 0.4f
  // falls from 200 to 60 Hz in 0.4 s.
  auto note = [](W w, float a, float b, float sec, float vol = 0.4f) {
    bw::ToneSpec t;
    t.wave = w;
    t.startHz = a;
    t.endHz = b;
    t.seconds = sec;
    t.volume = vol;
    return t;
  };
  if (n == "audioBackgrond")
    return s.Sequence(n, {note(W::Triangle, 262, 262, 0.4f, 0.25f), note(W::Triangle, 330, 330, 0.4f, 0.25f),
                          note(W::Triangle, 392, 392, 0.4f, 0.25f), note(W::Triangle, 330, 330, 0.4f, 0.25f)});
  if (n == "audioRoadBonus")
    return s.Sequence(n, {note(W::Square, 523, 523, 0.2f, 0.2f), note(W::Square, 659, 659, 0.2f, 0.2f),
                          note(W::Square, 784, 784, 0.4f, 0.2f)});
  if (n == "audioButton") return s.Tone(n, 880, 0.06f, W::Square, 0.3f);
  if (n == "audioTapPlay") return s.Sweep(n, 440, 880, 0.15f, W::Square, 0.35f);
  if (n == "audioOpenBox") return s.Sweep(n, 300, 900, 0.3f, W::Triangle);
  if (n == "audioSwipeMove") return s.Noise(n, 0.08f, 3000, 0.25f);
  if (n == "audioSwipeUp") return s.Sweep(n, 300, 700, 0.12f, W::Sine);
  if (n == "audioSwipeDown") return s.Sweep(n, 700, 300, 0.12f, W::Sine);
  if (n == "audioUpSkis") return s.Sweep(n, 200, 1200, 0.25f, W::Saw, 0.3f);
  if (n == "audioCollider") return s.Noise(n, 0.12f, 800, 0.5f);
  if (n == "audioColliderDie") return s.Sequence(n, {note(W::Noise, 600, 600, 0.2f, 0.6f), note(W::Saw, 200, 60, 0.4f)});
  if (n == "audioSurprise") return s.Sweep(n, 500, 1500, 0.2f, W::Triangle);
  if (n == "audioShowMessage") return s.Sequence(n, {note(W::Sine, 660, 660, 0.08f), note(W::Sine, 990, 990, 0.12f)});
  if (n == "audioRocket") return s.Noise(n, 1.0f, 400, 0.4f);
  if (n == "audioCable") return s.Sweep(n, 120, 180, 1.0f, W::Saw, 0.3f);
  if (n == "audioTrapoline") return s.Sweep(n, 150, 900, 0.35f, W::Sine);
  if (n == "audioBrokenGlass") return s.Noise(n, 0.35f, 6000, 0.5f);
  if (n == "audioParReborn") return s.Sweep(n, 300, 1800, 0.6f, W::Triangle);
  if (n == "audioParColSkis") return s.Noise(n, 0.2f, 2000, 0.5f);
  if (n == "audioBonusText") return s.Sequence(n, {note(W::Square, 784, 784, 0.1f, 0.25f), note(W::Square, 1047, 1047, 0.2f, 0.25f)});
  if (n == "audioEatBonusBox") return s.Sweep(n, 600, 1200, 0.15f, W::Square, 0.3f);
  if (n == "audioPoStart") return s.Sequence(n, {note(W::Square, 700, 700, 0.25f, 0.2f), note(W::Square, 950, 950, 0.25f, 0.2f)});
  // The near and far sounds are a pair: the far one starts at the 700 Hz where this one ends and
  // has half its volume, 0.15 against 0.3.
  if (n == "audioPoNear") return s.Sweep(n, 950, 700, 0.5f, W::Square, 0.3f);
  if (n == "audioPoFar") return s.Sweep(n, 700, 500, 0.5f, W::Square, 0.15f);
  if (n == "audioCoin") return s.Tone(n, 1320, 0.08f, W::Sine, 0.35f);
  return nullptr;
}

// Boxes: open, shown, close (which hides the box). Pages: menu, play (which starts the
// run), reset. Counting figure: one count a second on unscaled time. The bonus road's
// cover: covering, covered, uncovering (which hides it).
std::shared_ptr<bw::AnimatorController> MakeAnimator(std::string_view name) {
  auto c = bw::AnimatorController::Create(std::string(name));
  if (name == "Box") {
    // A box that is still opening has no transition to Close, unlike the Panel below, which takes
    // both triggers while opening and while shown.
    c->AddState("Open", 0.25f).On("TriOpen", "Open").Then("Shown");
    c->AddState("Shown").On("TriClose", "Close");
    c->AddState("Close", 0.25f).On("TriOpen", "Open").Calls("DeactiveBox");
  } else if (name == "Panel") {
    c->AddState("Open", 0.2f).On("TriOpen", "Open").On("TriClose", "Close").Then("Shown");
    c->AddState("Shown").On("TriOpen", "Open").On("TriClose", "Close");
    c->AddState("Close", 0.3f).On("TriOpen", "Open");
  } else if (name == "MainPage") {
    c->AddState("Menu").On("TriPlay", "Play").On("TriReset", "Menu");
    c->AddState("Play", 0.3f).Calls("StartMainGame").Then("Run");
    c->AddState("Run").On("TriReset", "Menu");
  } else if (name == "CountFigure") {
    c->AddState("Count", 1.0f).Calls("UpdateValueCount").Then("Count");
  } else if (name == "Transition") {
    c->AddState("Idle").On("TriOpen", "Opening").On("TriClose", "Closing");
    c->AddState("Opening", 1.0f).On("TriClose", "Closing").Then("Idle");
    c->AddState("Closing", 1.0f).Then("Closed");
    c->AddState("Closed");
  } else if (name == "BonusCover") {
    // The bonus road's overlay: it covers the screen while the world changes under it
    // (the hero waits for "BGEffectBonusRoadShow"), and hides itself once uncovered.
    c->AddState("Hidden").On("TriOpen", "BGEffectBonusRoadCover");
    // TriClose during the covering goes straight to uncovering, so BGEffectBonusRoadShow is not
    // reached on that path.
    c->AddState("BGEffectBonusRoadCover", 0.5f)
        .Clip("runner/BonusCover")
        .On("TriClose", "BGEffectBonusRoadUncover")
        .Then("BGEffectBonusRoadShow");
    c->AddState("BGEffectBonusRoadShow").Clip("runner/BonusCovered").On("TriClose", "BGEffectBonusRoadUncover");
    c->AddState("BGEffectBonusRoadUncover", 0.5f)
        .Clip("runner/BonusUncover")
        .On("TriOpen", "BGEffectBonusRoadCover")
        .Calls("DisableObjects")
        .Then("Hidden");
  } else if (name == "Banner") {
    // No trigger leads from Idle to the two text states: they have to be entered from outside the
    // controller, and each falls back to Idle by itself.
    c->AddState("Idle");
    c->AddState("TextEffectBonusRoadRun", 1.5f).Calls("DisableObjects").Then("Idle");
    c->AddState("TextEffectWinLoseRun", 2.0f).Calls("DisableObjects").Then("Idle");
  } else {
    return nullptr;
  }
  return c;
}

// A flat square icon in a colour of its own, from the name (only the core's own icons).
std::shared_ptr<bw::Sprite> MakeIcon(std::string_view name) {
  bool ours = false;
  for (std::string_view prefix : {"icon_", "bonus_", "mission_", "avatar_"}) ours = ours || name.starts_with(prefix);
  if (!ours) return nullptr;
  // 32-bit FNV-1a over the name's bytes, so a name gets the same colour on every run. The cast to
  // unsigned char keeps the hash equal whether the platform's char is signed or not.
  std::uint32_t h = 2166136261u;
  for (char ch : name) h = (h ^ static_cast<unsigned char>(ch)) * 16777619u;
  auto tex = std::make_shared<bw::Texture>(32, 32, bw::PixelFormat::RGBA8);
  // Each channel takes seven bits of its own from the hash and adds 64, which gives 64 to 191 out
  // of 255. Seven set bits make 191 / 255, about 0.75, so no icon comes out near black or white.
  const bw::Color px{static_cast<float>(64 + (h & 0x7F)) / 255.0f, static_cast<float>(64 + ((h >> 8) & 0x7F)) / 255.0f,
                     static_cast<float>(64 + ((h >> 16) & 0x7F)) / 255.0f, 1};
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) tex->SetPixel(x, y, px);
  auto sprite = bw::Sprite::Create(tex, bw::PixelRect{0, 0, 32, 32});
  sprite->name = std::string(name);
  return sprite;
}

// Wraps a maker function in the registry's loader signature and turns its null into an error text.
// The pointer `what` is kept as it is, so the text must outlive the loader; the string literals
// passed below do.
template <class Make>
bw::AssetRegistry::Loader LoaderOf(Make make, const char* what) {
  return [make, what](std::string_view name, std::string& error) -> std::shared_ptr<bw::Asset> {
    auto asset = make(name);
    if (!asset) error = std::string("no ") + what + " of that name";
    return asset;
  };
}

// Initialising this constant registers the three loaders as the program loads, with no call from
// elsewhere; the returned true only gives the constant a value.
const bool kRegistered = [] {
  auto& r = bw::AssetRegistry::Get();
  r.AddLoader(bw::AudioClip::kAssetKind, LoaderOf(MakeSound, "sound"));
  r.AddLoader(bw::AnimatorController::kAssetKind, LoaderOf(MakeAnimator, "animator"));
  r.AddLoader(bw::Sprite::kAssetKind, LoaderOf(MakeIcon, "icon"));
  return true;
}();
}  // namespace

void SetRenderSounds(bool render) { RenderFlag() = render; }
// Registers nothing itself. A call from another file makes a linker take this object file out of a
// static library, and the registration above comes with it.
bool Registered() { return kRegistered; }

}  // namespace CoreAssets
