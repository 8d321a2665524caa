// The game on a phone's screen taller than the reference shape, as the browser and --phone
// fill it: the canvases expand to hold the whole reference layout, so every page and box the
// menu opens stays on the screen, passes the interface checks and answers taps where it is
// drawn. Played on the shipped scenes, by taps only.
#include <gtest/gtest.h>

#include "engine/ui/Canvas.h"
#include "tests/support/FlowsPlay.h"
#include "tests/support/UiPlay.h"

namespace {

class PhoneScreenPlay : public bwtest::FlowsPlay {
 protected:
  // 1170 x 2532 pixels: 390 x 844 at a pixel ratio of 3 (19.5:9).
  void BeforeLoading() override {
    FlowsPlay::BeforeLoading();
    input.QueueScreenSize(1170, 2532);
  }
  void Check(const std::string& where, const std::string& path) {
    for (const auto& p : bwtest::CheckInterface(At(path))) ADD_FAILURE() << where << ": " << p;
  }
};

TEST_F(PhoneScreenPlay, EveryPageAndBoxTheMenuOpensFitsTheScreenAndAnswersTaps) {
  StartGame();
  ASSERT_EQ(input.ScreenWidth(), 1170);
  ASSERT_EQ(input.ScreenHeight(), 2532);
  // The whole reference width, and the screen's extra height as room.
  const auto* c = canvas->GetComponent<bw::Canvas>();
  ASSERT_NE(c, nullptr);
  EXPECT_NEAR(c->size().x, 480, 0.5f);
  EXPECT_NEAR(c->size().y, 480.0f * 2532 / 1170, 0.5f);
  ASSERT_TRUE(AtMenu());
  Check("menu", "ContainMainGame/UIMenu");

  const struct {
    const char* name;
    const char* open;
    const char* shown;
    const char* back;
  } places[] = {
      {"shop", "ContainMainGame/UIMenu/ButtonShop", "ContainShopItem", "ContainShopItem/MainCamera/ButtonHome"},
      {"heroes", "ContainMainGame/UIMenu/ButtonHero", "ContainHeroConstruct", "ContainHeroConstruct/MainCamera/ButtonHome"},
      {"leaderboard", "ContainMainGame/UIMenu/ButtonRanking", "ContainAchievement",
       "ContainAchievement/MainCamera/ButtonHome"},
      {"missions", "ContainMainGame/UIMenu/ButtonMissions", "Boxes/MissionsBox", "Boxes/MissionsBox/ButtonClose"},
      {"challenge", "ContainMainGame/UIMenu/ButtonChallenge", "Boxes/ChallengeBox", "Boxes/ChallengeBox/ButtonClose"},
      {"settings", "ContainMainGame/UIMenu/ButtonSetting", "Boxes/MesSetting", "Boxes/MesSetting/ButtonClose"},
      {"share", "ContainMainGame/UIMenu/ButtonShare", "Boxes/ShareFBBox", "Boxes/ShareFBBox/ButtonClose"},
      {"invite", "ContainMainGame/UIMenu/ButtonInvite", "Boxes/InviteFBBox", "Boxes/InviteFBBox/ButtonClose"},
      {"free hoverboard", "ContainMainGame/UIMenu/ButtonSkis", "Boxes/GetSkisBox", "Boxes/GetSkisBox/ButtonClose"},
      {"free keys", "ContainMainGame/UIMenu/ButtonKey", "Boxes/GetKeysBox", "Boxes/GetKeysBox/ButtonClose"},
      {"online", "ContainMainGame/UIMenu/ButtonOnline", "Boxes/FindOpponentsBox", "Boxes/FindOpponentsBox/ButtonClose"},
  };
  for (const auto& p : places) {
    SCOPED_TRACE(p.name);
    Tap(p.open);
    ASSERT_TRUE(Shown(At(p.shown)));
    Check(p.name, p.shown);
    Tap(p.back);
    EXPECT_TRUE(AtMenu()) << "the tap on its back button reached it";
  }
}

}  // namespace
