#pragma once
// The shipped game from its Loading scene to a run, headless, played only through input:
// taps at the centre of shipped buttons found by their paths under the canvas, swipes
// and double taps on the play area. Fake 60 Hz clock, seeded randomness. The saved state
// of an earlier session goes in before loading (BeforeLoading).
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "game/core/Modules.h"
#include "game/core/RunLinks.h"
#include "game/core/SaveLoadData.h"
#include "game/pages/PageMainGame.h"
#include "game/runner/HeroController.h"
#include "game/world/TerrainController.h"
#include "tests/support/GameSceneStack.h"

namespace bwtest {

class RunPlay : protected GameSceneStack {
 protected:
  explicit RunPlay(unsigned seed = 7) : GameSceneStack(seed, false) {}

  // Loads the game to its menu; false (with a failure) when it does not get there.
  void LoadToMenu() {
    SaveLoadData::khoaBiMat = SaveLoadData::KeyForDevice(device.UniqueIdentifier());
    // A returning player: the guided first run is behind them.
    SaveLoadData::SaveData("SaveGameGuide", "NO", true);
    BeforeLoading();
    ASSERT_TRUE(scenes->LoadScene("Loading"));
    for (int i = 0; i < 60 * 30 && world.sceneName() != "MainGame"; ++i) Frame();
    ASSERT_EQ(world.sceneName(), "MainGame");
    Frames(30);
    canvas = world.Find("UI");
    ASSERT_NE(canvas, nullptr);
    ASSERT_NE(PageMainGame::Current(), nullptr);
    ASSERT_EQ(Modules::statusGame, StatusGame::menu);
  }
  virtual void BeforeLoading() {}
  // Saves a track position for the next start: the scene, the index of the chunk under
  // the hero and that chunk's z.
  void SaveTrackPosition(int scene, int index, float z) {
    store->SetInt("SaveVersionCode", Modules::versionCode);
    SaveLoadData::SaveData("SaveIndexTypeTerrain", std::to_string(scene), true);
    SaveLoadData::SaveData("SaveIndexRunTerrain", std::to_string(index), true);
    SaveLoadData::SaveData("SavePointRunTerrain", std::to_string(static_cast<long long>(z * 1000)), true);
  }

  void Frame() {
    now += 1.0 / 60;
    world.Tick(1.0f / 60);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Frames until `done` holds, at most `limit`; whether it held.
  bool FramesUntil(const std::function<bool()>& done, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      Frame();
    }
    return done();
  }

  // An object below the canvas by its path of names ("Boxes/MesSaveMe/Window/ButtonSaveMe").
  bw::GameObject* At(const std::string& path) const {
    return bwtest::FindPath(canvas, path);
  }
  static bool Shown(const bw::GameObject* o) { return o && o->activeInHierarchy(); }

  // A finger down at the button's centre, and up on the next frame.
  void Tap(bw::GameObject* button, int framesAfter = 1) {
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(Shown(button)) << button->name() << " is not on the screen";
    auto* rt = button->GetComponent<bw::RectTransform>();
    ASSERT_NE(rt, nullptr);
    const bw::Vec2 p = rt->ScreenRect().center();
    input.QueueTouch(0, bw::TouchAction::Down, p);
    Frame();
    input.QueueTouch(0, bw::TouchAction::Up, p);
    Frames(framesAfter);
  }
  void Tap(const std::string& path, int framesAfter = 1) { Tap(At(path), framesAfter); }

  // A swipe low on the play area, a finger's move a frame: down, across, up. The move
  // is taken on the second frame.
  enum class Way { Left, Right, Up, Down };
  void Swipe(Way way) {
    const float w = static_cast<float>(input.ScreenWidth()), h = static_cast<float>(input.ScreenHeight());
    const bw::Vec2 from{w * 0.5f, h * 0.35f};
    bw::Vec2 by{0, 0};
    switch (way) {
      case Way::Left: by = {-0.3f * w, 0}; break;
      case Way::Right: by = {0.3f * w, 0}; break;
      case Way::Up: by = {0, 0.25f * h}; break;
      case Way::Down: by = {0, -0.25f * h}; break;
    }
    input.QueueTouch(0, bw::TouchAction::Down, from);
    Frame();
    input.QueueTouch(0, bw::TouchAction::Move, from + by);
    Frame();
    input.QueueTouch(0, bw::TouchAction::Up, from + by);
    Frame();
  }
  // Two quick taps on the play area, each a finger's press and release a frame apart.
  void DoubleTap() {
    const bw::Vec2 p{static_cast<float>(input.ScreenWidth()) * 0.5f, static_cast<float>(input.ScreenHeight()) * 0.35f};
    for (int i = 0; i < 2; ++i) {
      input.QueueTouch(0, bw::TouchAction::Down, p);
      Frame();
      input.QueueTouch(0, bw::TouchAction::Up, p);
      Frame();
    }
  }

  // Play from the menu until the run is in play.
  void StartRun() {
    Tap("ContainMainGame/UIMenu/ButtonPlay");
    ASSERT_TRUE(FramesUntil([] { return Modules::statusGame == StatusGame::play; }, 60 * 10))
        << "the run never started: status " << static_cast<int>(Modules::statusGame);
  }

  static HeroController* Hero() { return RunLinks::Hero(); }
  static TerrainController* Track() { return RunLinks::Track(); }
  static bw::Vec3 HeroAt() { return Hero() ? Hero()->transform().position() : bw::Vec3(0, -1000, 0); }

  bw::GameObject* canvas = nullptr;
};

}  // namespace bwtest
