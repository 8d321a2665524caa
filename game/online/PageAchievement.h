#pragma once
// The leaderboard page: the player's totals, the double-coins video after a run and the
// four boards (friends, country, world, online races), each in its own tab area.
//
// Every fetch runs as its own routine with the area's generation number: an answer
// that arrives after a newer fetch of the same area started is dropped.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Methods.h"
#include "engine/scene/Routine.h"
#include "engine/services/Service.h"
#include "game/online/BoardView.h"
#include "game/online/GhostRaces.h"
#include "game/online/LeaderboardProtocol.h"

namespace bw {
class Text;
class Image;
class Button;
class Sprite;
}  // namespace bw

class FacebookController;
struct FriendsExchange;

// One web board's area on the page.
struct BoardArea {
  bw::Handle<bw::GameObject> listTemp;     // board template
  bw::Handle<bw::GameObject> parentList;   // the tab area
  bw::Handle<bw::GameObject> panelLoading;
  bw::Vec3 pointList{0, 0, 0};
  bw::Handle<bw::GameObject> panelTop;     // the board on show, none until fetched
  std::vector<std::shared_ptr<bw::Sprite>> listAvatar;
  int generation = 0;
};

class PageAchievement : public bw::Component {
  BW_COMPONENT(PageAchievement, bw::Component)
 public:
  bw::Handle<bw::Text> textKey, textCoin, textHighScore, textHighCoin;
  bw::Vec3 pointShowHero{0, 0, 0};
  bw::Vec3 scaleShowHero{1, 1, 1};
  bw::Handle<bw::GameObject> mainCharacter;  // the posed hero model
  // Captions from the text table.
  bw::Handle<bw::Text> textPlay, textScore, textDoubleCoin, textNoName, textLoginFB, textNoteBonus;
  bw::Handle<bw::Text> textTopFriendA, textTopWorldA, textTopMultiplayerA;
  bw::Handle<bw::Text> textTopFriendB, textTopCountryB, textTopWorldB, textTopMultiplayerB;
  bw::Handle<bw::Text> textTopFriendC, textTopCountryC, textTopWorldC, textTopMultiplayerC;
  // The one caption each tab button shows, named after its board.
  bw::Handle<bw::Text> textTabFriend, textTabCountry, textTabWorld, textTabMultiplayer;
  bw::Handle<bw::Text> textLoadingA, textLoadingB, textLoadingC, textLoadingD;
  bw::Handle<bw::Image> fbAvatar;
  bw::Handle<bw::Text> fbName, fbScore, fbIndex;
  bw::Handle<bw::Button> doubleCoin;
  bw::Handle<bw::GameObject> listTempFriend, parentListFriend, panelFBLogin, panelLoadingA;
  bw::Vec3 pointListFriend{0, 0, 0};
  BoardArea countryArea, worldArea, multiplayerArea;
  bw::Handle<FacebookController> fbController;
  bw::Color colorBlinkCoinA{1, 1, 1, 1}, colorBlinkCoinB{0, 1, 0, 1};
  bw::Color colorBlinkTextA{0, 0, 0, 1}, colorBlinkTextB{1, 1, 1, 1};
  // The rewarded video's unit, a setting of the build.
  std::string rewardedUnitId = "rewarded-double-coins";
  bool statusPost = false;

  void Fields(bw::FieldVisitor& v) override;
  static void RegisterMethods(bw::MethodBinder<PageAchievement>& m);
  void OnDisable() override;
  void Update() override;
  void ChangeAllLanguage();

  void CallStart();
  void ButtonTopFacebookClick();
  void ButtonTopCountryClick();
  void ButtonTopWorldClick();
  void ButtonTopMultiplayerClick();
  void ButtonLoginFacebook();
  void ButtonPlayClick();
  void ButtonGoHomeClick();
  void ButtonShopClick();
  // A race against a listed player's recorded run (a ghost): the top button races the world
  // board's first row, each row's "ButtonGhost" its own row. The buttons show only when a
  // ghost can be had; the page stays when the row's run cannot be had or raced.
  void ButtonGhostRaceClick();
  void RaceGhost(const GhostRow& row);
  void DoubleCoins();
  void CallReward(bool watched);
  void BlinkDoubleCoin();
  void PostScoreFacebook();
  void GetBoardScoreFacebook();

  bool IsOnScreen() const;

  // Told of each of the page's score posts once answered: the best it carried and whether
  // it was "Done" (the program sends that best's replay from here). Empty: nobody is told.
  using ScorePostAnswered = std::function<void(long long score, bool done)>;
  static void SetScorePostAnswered(ScorePostAnswered answered);

 private:
  bw::Routine PostAndFetchBoards();
  bw::Routine FetchGhostThenRace(GhostRow row);
  void WireGhostButtons(BoardArea& area, online::BoardKind kind, const std::vector<online::BoardRow>& rows);
  bool ghostFetching_ = false;
  bw::Routine FetchBoard(BoardArea& area, online::BoardKind kind, int generation);
  bw::Routine LoadImage(BoardArea& area, std::size_t slot, bw::Handle<bw::Image> avatar, std::string url,
                        int generation);
  void StartBoardFetches();
  void SetDoubleCoinState(bool offered);
  void ShowLoading(BoardArea& area);
  void ShowHero(bool afterRun);
  void ShowGhostButton();
  FacebookController* Controller();

  bool doubleOffered_ = false;  // the page opened after a run whose coins can be doubled
  bool doublePaid_ = false;
  bool videoPending_ = false;
  bw::Subscription advertEvents_;
  std::shared_ptr<FriendsExchange> friends_;
  bw::Handle<bw::GameObject> friendsBoard_;
};
