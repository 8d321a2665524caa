#pragma once
// A small scene for the leaderboard page and the rivals loader: board templates with
// their rows, the four tab areas and their loading panels, scripted web, adverts and
// social network on a fake clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/device/Device.h"
#include "engine/prefs/PrefStore.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/services/fakes/FakeAdverts.h"
#include "engine/services/fakes/FakeSocialNetwork.h"
#include "engine/services/Services.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "engine/web/FakeWebClient.h"
#include "game/core/Modules.h"
#include "game/core/SaveLoadData.h"
#include "game/localisation/AllLanguages.h"

namespace bwtest {

inline const std::string kScores = "http://scores.test";

class PageFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    prefs_ = bw::MakeMemoryPrefStore();
    bw::SetPrefs(prefs_.get());
    Modules::ResetToDefaults();
    AllLanguages::EnsureLoaded();
    Modules::linkPost = kScores + "/PostScoreKx.php";
    Modules::linkGet = kScores + "/GetScoreKx.php";
    Modules::linkGetCountry = kScores + "/GetScoreCountryKx.php";
    Modules::linkGetDataMultiplayer = kScores + "/GetDataMultiplayerKx.php";
    bw::SetCurrentDevice(&device_);
    bw::SetWeb(&web_);
    bw::SetCurrentInput(&input_);
    bw::SetCurrentAdverts(&adverts_);
    bw::SetCurrentSocialNetwork(&social_);
    social_.SetInitialised(true);
  }
  void TearDown() override {
    bw::SetCurrentSocialNetwork(nullptr);
    bw::SetCurrentAdverts(nullptr);
    bw::SetCurrentInput(nullptr);
    bw::SetWeb(nullptr);
    bw::SetCurrentDevice(nullptr);
    bw::SetPrefs(nullptr);
  }

  // A board template: "Content" / "Item" / "Avatar", "Name", "Score", "Index".
  bw::GameObject* MakeBoardTemplate(const std::string& name) {
    auto* board = world_.CreateObject(name);
    auto* content = world_.CreateObject("Content", board);
    auto* item = world_.CreateObject("Item", content);
    item->AddComponent<bw::Image>();
    world_.CreateObject("Avatar", item)->AddComponent<bw::Image>();
    for (const char* t : {"Name", "Score", "Index"}) world_.CreateObject(t, item)->AddComponent<bw::Text>();
    board->SetActive(false);
    return board;
  }

  // "name score index" of each row of a built board, in order.
  static std::vector<std::string> Rows(const bw::GameObject* board) {
    std::vector<std::string> out;
    if (!board) return out;
    auto* content = board->FindDescendant("Content");
    for (const auto& row : content->children()) {
      auto text = [&](const char* child) { return row->FindChild(child)->GetComponent<bw::Text>()->text; };
      out.push_back(text("Name") + " " + text("Score") + " " + text("Index"));
    }
    return out;
  }

  void Login(const std::string& userId = "10") {
    bw::SocialAccessToken token;
    token.token = "t";
    token.userId = userId;
    social_.SetLoggedIn(token);
  }

  // Frames of 0.1 s: the scripted services answer, then the world runs.
  void Run(double seconds) {
    for (double t = 0; t < seconds - 1e-9; t += 0.1) {
      now_ += 0.1;
      web_.Poll();
      adverts_.Pump();
      social_.Pump();
      world_.Tick(0.1f);
    }
  }

  std::size_t CallsTo(const std::string& url) const {
    std::size_t n = 0;
    for (const auto& c : web_.Calls()) n += c.url == url;
    return n;
  }

  std::unique_ptr<bw::PrefStore> prefs_;
  bw::FixedDevice device_{"device", bw::SystemLanguage::English};
  double now_ = 0;
  bw::FakeWebClient web_{[this] { return now_; }};
  bw::Input input_;
  bw::FakeAdverts adverts_;
  bw::FakeSocialNetwork social_;
  bw::World world_{bw::ProgramServices()};
};

}  // namespace bwtest
