#pragma once
// The shipped scenes from Loading to the main page, driven by taps on shipped buttons
// found by their paths under the canvas, for the play-through tests of the flows around a
// run (sharing, quitting, offers across days, rivals). Web answers are scripted; the
// clock is a fixed 60 Hz.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/scene/GameObject.h"
#include "engine/services/Services.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "game/core/SaveLoadData.h"
#include "game/pages/PageMainGame.h"
#include "tests/support/GameSceneStack.h"

namespace bwtest {

class FlowsPlay : public ::testing::Test, protected GameSceneStack {
 protected:
  FlowsPlay() : GameSceneStack(23, true) {}

  // Saved state of an earlier session goes in before; the main page is up after.
  void StartGame(const std::string& host = "http://offers.test") {
    SaveLoadData::khoaBiMat = SaveLoadData::KeyForDevice(device.UniqueIdentifier());
    BeforeLoading();
    ASSERT_TRUE(scenes->LoadScene("Loading"));
    Modules::linkGetMissions = host + "/GetMissions.php";
    Modules::linkGetChallenge = host + "/GetChallenge.php";
    Modules::linkGetCountry = host + "/GetScoreCountryKx.php";
    Modules::linkPost = host + "/PostScoreKx.php";
    for (int i = 0; i < 60 * 30 && world.sceneName() != "MainGame"; ++i) Frame();
    ASSERT_EQ(world.sceneName(), "MainGame");
    Frames(30);
    page = PageMainGame::Current();
    ASSERT_NE(page, nullptr);
    canvas = world.Find("UI");
    ASSERT_NE(canvas, nullptr);
  }
  virtual void BeforeLoading() { SaveLoadData::SaveData("SaveGameGuide", "NO", true); }

  void Frame() {
    now += 1.0 / 60;
    bw::PumpAllServices();
    world.Tick(1.0f / 60);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  bw::GameObject* At(const std::string& path) const {
    return bwtest::FindPath(canvas, path);
  }
  static bool Shown(const bw::GameObject* o) { return o && o->activeInHierarchy(); }
  // A button that a tap would press: on the screen and interactable.
  bool Pressable(const std::string& path) const {
    bw::GameObject* o = At(path);
    auto* b = o ? o->GetComponent<bw::Button>() : nullptr;
    return Shown(o) && b && b->IsInteractable();
  }
  // The centre of a shipped button, in the input's pixels.
  bw::Vec2 Centre(const std::string& path) const {
    bw::GameObject* o = At(path);
    auto* rt = o ? o->GetComponent<bw::RectTransform>() : nullptr;
    return rt ? rt->ScreenRect().center() : bw::Vec2(-1.0f);
  }
  // A finger down and up at the button's centre, then time for the box to animate.
  void Tap(const std::string& path, int framesAfter = 60) {
    bw::GameObject* button = At(path);
    ASSERT_NE(button, nullptr) << path;
    ASSERT_TRUE(Shown(button)) << path << " is not on the screen";
    const bw::Vec2 p = Centre(path);
    input.QueueTouch(0, bw::TouchAction::Down, p);
    input.QueueTouch(0, bw::TouchAction::Up, p);
    Frames(framesAfter);
  }
  bool AtMenu() const {
    return Modules::statusGame == StatusGame::menu && Shown(At("ContainMainGame/UIMenu")) && page->CheckNoMessageShow();
  }

  PageMainGame* page = nullptr;
  bw::GameObject* canvas = nullptr;
};

}  // namespace bwtest
