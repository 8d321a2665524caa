/*
 * Runs the leaderboard page on a scene built by hand and checks what it shows, what it asks the
 * web for and what it pays. The state it reads lies in the Modules globals, so a test sets those
 * and scripts the answers first, then calls CallStart, then lets Run move the fake clock until the
 * answers have arrived. A score post comes first, and the web boards are fetched only once it is
 * confirmed. The friends board takes its own way through the social network. Finished boards are
 * read back as plain strings with Rows.
 */
#include "game/online/PageAchievement.h"

#include "engine/ui/Button.h"
#include "game/online/FacebookController.h"
#include "game/online/LeaderboardProtocol.h"
#include "tests/game/online/PageFixture.h"

namespace {

using Answer = bw::FakeWebClient::Answer;

// The base SetUp has to run first: it resets Modules and installs the fake services, and
// containAchievement is set on top of that. The page is linked by hand, so a field added to
// PageAchievement stays empty here until SetUp fills it.
class PageTest : public bwtest::PageFixture {
 protected:
  void SetUp() override {
    PageFixture::SetUp();
    auto* root = world_.CreateObject("PageAchievement");
    Modules::containAchievement = root;
    page_ = root->AddComponent<PageAchievement>();
    auto text = [&](const char* name) { return world_.CreateObject(name, root)->AddComponent<bw::Text>(); };
    page_->textKey = text("textKey");
    page_->textCoin = text("textCoin");
    page_->textHighScore = text("textHighScore");
    page_->textHighCoin = text("textHighCoin");
    page_->fbName = text("fbName");
    page_->fbScore = text("fbScore");
    page_->fbIndex = text("fbIndex");
    auto* button = world_.CreateObject("doubleCoin", root);
    button->AddComponent<bw::Image>();
    page_->doubleCoin = button->AddComponent<bw::Button>();
    world_.CreateObject("Caption", button)->AddComponent<bw::Text>();
    // panelTop is left unset on purpose: it stays empty until the page has built a board. The
    // template lies outside the page's root, while the list and the loading panel lie under it.
    auto area = [&](BoardArea& a, const std::string& name) {
      a.listTemp = MakeBoardTemplate("Temp" + name);
      a.parentList = world_.CreateObject("Area" + name, root);
      a.panelLoading = world_.CreateObject("Loading" + name, root);
    };
    area(page_->countryArea, "Country");
    area(page_->worldArea, "World");
    area(page_->multiplayerArea, "Multiplayer");
    page_->parentListFriend = world_.CreateObject("AreaFriend", root);
    page_->panelLoadingA = world_.CreateObject("LoadingFriend", root);
    page_->panelFBLogin = world_.CreateObject("Login", root);
    auto* controllerObject = world_.CreateObject("Facebook");
    controller_ = controllerObject->AddComponent<FacebookController>();
    // The friends template belongs to the controller, whereas the other three boards take theirs
    // from the page's own areas.
    controller_->panelListFriend = MakeBoardTemplate("TempFriend");
  }

  // Null while no board has been built. Rows accepts that and returns an empty list, so a missing
  // board fails a comparison instead of crashing the test.
  bw::GameObject* Board(const BoardArea& area) { return area.panelTop.get(); }
  bool Active(const bw::Handle<bw::GameObject>& o) { return o->activeSelf(); }

  PageAchievement* page_ = nullptr;
  FacebookController* controller_ = nullptr;
};

// showScorePlay works for one opening. The first CallStart shows the run's 1234 and 45 and clears
// the flag, so the second one falls back to the totals 5000 and 900. The four numbers differ so
// that a mixed-up label shows.
TEST_F(PageTest, OpeningAfterARunOffersTheDoubleCoinsAndFromTheMenuDoesNot) {
  Modules::totalScore = 5000;
  Modules::totalCoin = 900;
  Modules::scorePlayer = 1234;
  Modules::coinPlayer = 45;
  Modules::showScorePlay = true;
  page_->CallStart();
  EXPECT_EQ(page_->textHighScore->text, "1234");
  EXPECT_EQ(page_->textHighCoin->text, "45");
  EXPECT_TRUE(page_->doubleCoin->interactable);
  EXPECT_TRUE(page_->IsInvoking("BlinkDoubleCoin"));
  EXPECT_FALSE(Modules::showScorePlay);

  page_->CallStart();  // opened again from the menu
  EXPECT_EQ(page_->textHighScore->text, "5000");
  EXPECT_EQ(page_->textHighCoin->text, "900");
  // The first opening left the button on and the blinking scheduled, so the second has to take
  // both back.
  EXPECT_FALSE(page_->doubleCoin->interactable);
  EXPECT_FALSE(page_->IsInvoking("BlinkDoubleCoin"));
}

// With 1000 coins and a run of 50, a skipped video leaves 1000 and a watched one gives 1050. The
// run's own label goes from 50 to 100.
TEST_F(PageTest, WatchingTheVideoDoublesTheRunsCoinsOnce) {
  Modules::totalCoin = 1000;
  Modules::coinPlayer = 50;
  Modules::showScorePlay = true;
  page_->CallStart();
  // One load answer and one watch answer serve one attempt, so each of the two attempts scripts
  // its own pair.
  adverts_.ScriptLoad(bw::AdFormat::Rewarded, bw::AdLoadAnswer::Fill());
  adverts_.ScriptWatch(bw::AdWatchAnswer::Skipped());
  page_->DoubleCoins();
  Run(0.5);
  EXPECT_EQ(Modules::totalCoin, 1000) << "a skipped video pays nothing";
  EXPECT_TRUE(page_->doubleCoin->interactable);

  adverts_.ScriptLoad(bw::AdFormat::Rewarded, bw::AdLoadAnswer::Fill());
  adverts_.ScriptWatch(bw::AdWatchAnswer::Watched("coins", 1));
  page_->DoubleCoins();
  page_->DoubleCoins();  // a second tap while the video plays asks for nothing more
  Run(0.5);
  EXPECT_EQ(Modules::totalCoin, 1050);
  // The saved value is checked next to the global, because the payment must be stored at once and
  // not just kept in memory.
  EXPECT_EQ(SaveLoadData::LoadData("SaveCoin", true), "1050");
  EXPECT_EQ(page_->textHighCoin->text, "100");
  EXPECT_FALSE(page_->doubleCoin->interactable);
  EXPECT_FALSE(page_->IsInvoking("BlinkDoubleCoin"));

  // Nothing pays twice for the run: not another tap, not a late reward, not reopening.
  page_->DoubleCoins();
  // The reward callback is called directly here, with no video running, and must not pay.
  page_->CallReward(true);
  page_->CallStart();
  page_->DoubleCoins();
  Run(0.5);
  EXPECT_EQ(Modules::totalCoin, 1050);
  int loads = 0;
  // rfind with position 0 is a test for a prefix, and its result counts as 0 or 1. The two loads
  // are the skipped attempt and the watched one; the four other taps caused none.
  for (const auto& c : adverts_.Calls()) loads += c.rfind("LoadRewarded", 0) == 0;
  EXPECT_EQ(loads, 2);
}

// All cases run on the same page, so each tab must also hide the area that the tab before it
// opened. The methods are called by name, as the buttons do it, and an unknown name stops the
// test.
TEST_F(PageTest, EachTabShowsItsOwnAreaOnly) {
  struct Case {
    const char* button;  // the method the tab's button is bound to
    bool friends, country, world, multiplayer;
  };
  const std::vector<Case> cases = {
      {"ButtonTopWorldClick", false, false, true, false},
      {"ButtonTopMultiplayerClick", false, false, false, true},
      {"ButtonTopFacebookClick", true, false, false, false},
      {"ButtonTopCountryClick", false, true, false, false},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(page_->gameObject().SendMessage(c.button)) << c.button;
    EXPECT_EQ(Active(page_->parentListFriend), c.friends);
    EXPECT_EQ(Active(page_->countryArea.parentList), c.country);
    EXPECT_EQ(Active(page_->worldArea.parentList), c.world);
    EXPECT_EQ(Active(page_->multiplayerArea.parentList), c.multiplayer);
  }
}

TEST_F(PageTest, BoardsFollowAConfirmedPostAndShowRowsInOrder) {
  SaveLoadData::SaveData("CodeCountry", "VN", true);
  web_.Route(Modules::linkPost, Answer::Text("Done"));
  // A row is name, picture and score. The blank line gives no row but still uses up a number: An
  // on line one is 1, Bo on line three is 3. The line break at the end adds nothing.
  web_.Route(Modules::linkGetCountry, Answer::Text("An;Null;900\n\nBo <b>;http://pics.test/b.png;700\n"));
  web_.Route(Modules::linkGet, Answer::Text("World;Null;99999"));
  // The text "null" builds no board, and the loading panel of that area stays on.
  web_.Route(Modules::linkGetDataMultiplayer, Answer::Text("null"));
  page_->CallStart();
  EXPECT_TRUE(Active(page_->countryArea.panelLoading));
  Run(0.5);
  EXPECT_TRUE(page_->statusPost);
  EXPECT_EQ(Rows(Board(page_->countryArea)), (std::vector<std::string>{"An 900 1", "Bo <b> 700 3"}));
  // A name from another player is shown as written, markup and all.
  auto* secondName = Board(page_->countryArea)->FindDescendant("Content")->GetChild(1)->FindChild("Name");
  EXPECT_EQ(secondName->GetComponent<bw::Text>()->visibleText(), "Bo <b>");
  EXPECT_EQ(Rows(Board(page_->worldArea)), (std::vector<std::string>{"World 99999 1"}));
  EXPECT_EQ(Board(page_->multiplayerArea), nullptr);
  EXPECT_FALSE(Active(page_->countryArea.panelLoading));
  EXPECT_TRUE(Active(page_->multiplayerArea.panelLoading));
  // The board hangs under the object that the tabs switch on and off, so it appears and vanishes
  // with its area.
  EXPECT_EQ(Board(page_->countryArea)->parent(), page_->countryArea.parentList.get());
  // The country board is asked for the saved country.
  for (const auto& c : web_.Calls()) {
    if (c.url == Modules::linkGetCountry) {
      EXPECT_EQ(c.fields.back(), (std::pair<std::string, std::string>{"country", "VN"}));
    }
  }
}

// Only the exact text "Done" confirms a post; a line break after it is already too much. Two
// seconds are four times what the confirmed post above needs, so boards that were merely late
// would show up.
TEST_F(PageTest, AnUnconfirmedPostFetchesNoBoardsAndKeepsTheLoadingPanels) {
  web_.Route(Modules::linkPost, Answer::Text("Done\n"));
  page_->CallStart();
  Run(2);
  EXPECT_FALSE(page_->statusPost);
  EXPECT_EQ(CallsTo(Modules::linkGetCountry), 0u);
  EXPECT_TRUE(Active(page_->countryArea.panelLoading));
  EXPECT_TRUE(Active(page_->worldArea.panelLoading));
}

TEST_F(PageTest, AStaleBoardAnswerIsDropped) {
  web_.Route(Modules::linkPost, Answer::Text("Done"));
  // Queued answers are used up in order. The first fetch gets "Old" after five seconds, the
  // second, made at one second, gets "New" at once. "Old" then falls due inside the last six
  // seconds and must not replace the newer board.
  web_.QueueAnswer(Modules::linkGetCountry, Answer::Text("Old;Null;1").After(5));
  web_.QueueAnswer(Modules::linkGetCountry, Answer::Text("New;Null;2"));
  page_->CallStart();
  Run(1);
  page_->CallStart();  // the post was confirmed: boards are fetched again at once
  Run(6);
  // Two calls prove that the first fetch was really sent, so the row check below does test a late
  // answer.
  EXPECT_EQ(CallsTo(Modules::linkGetCountry), 2u);
  EXPECT_EQ(Rows(Board(page_->countryArea)), (std::vector<std::string>{"New 2 1"}));
}

// Of three rows only the http address leads to a GET. "Null" means no picture, and the file
// address is not requested. The other two boards answer "null" so that no request can come from
// them.
TEST_F(PageTest, PicturesOfRowsAreFetchedByTheirAddressOnly) {
  web_.Route(Modules::linkPost, Answer::Text("Done"));
  web_.Route(Modules::linkGetCountry,
             Answer::Text("A;Null;3\nB;file:///etc/passwd;2\nC;http://pics.test/missing.png;1"));
  web_.Route(Modules::linkGet, Answer::Text("null"));
  web_.Route(Modules::linkGetDataMultiplayer, Answer::Text("null"));
  page_->CallStart();
  Run(1);
  std::vector<std::string> gets;
  for (const auto& c : web_.Calls()) {
    if (c.method == "GET") gets.push_back(c.url);
  }
  EXPECT_EQ(gets, (std::vector<std::string>{"http://pics.test/missing.png"}));
  // Each row keeps its slot in listAvatar even without a picture, so the list has three entries,
  // all null.
  ASSERT_EQ(page_->countryArea.listAvatar.size(), 3u);
  for (const auto& s : page_->countryArea.listAvatar) EXPECT_EQ(s, nullptr);
}

TEST_F(PageTest, TheFriendsBoardComesFromThePagesOwnExchange) {
  Login("10");
  Modules::totalScore = 400;
  // The player's stored score decides what is posted: the larger of it and totalScore. The id in
  // the path is the one given to Login.
  social_.ScriptGraph("/10/scores", {"", R"({"data":[{"score":500,"user":{"name":"Me","id":"10"}}]})", {}});
  social_.ScriptGraph("/me/scores", {"", "true", {}});
  social_.ScriptGraph("/app/scores", {"", R"({"data":[{"score":900,"user":{"name":"Anna Maria Lopez","id":"11"}},
                                                     {"score":500,"user":{"name":"Me","id":"10"}}]})", {}});
  page_->CallStart();
  EXPECT_FALSE(Active(page_->panelFBLogin));
  EXPECT_TRUE(Active(page_->panelLoadingA));
  Run(2.5);
  // Exactly one child: the finished board is added once. Its rows show just the first word of a
  // name, so "Anna Maria Lopez" becomes "Anna".
  ASSERT_EQ(page_->parentListFriend->childCount(), 1);
  EXPECT_EQ(Rows(page_->parentListFriend->GetChild(0)), (std::vector<std::string>{"Anna 900 1", "Me 500 2"}));
  EXPECT_FALSE(Active(page_->panelLoadingA));
  // The stored 500 beats the local 400, so 500 is posted again.
  bool posted = false;
  for (const auto& r : social_.GraphRequests()) {
    if (r.path == "/me/scores" && r.method == bw::GraphMethod::Post) {
      posted = true;
      EXPECT_EQ(r.params, (bw::GraphParams{{"score", "500"}}));
    }
  }
  EXPECT_TRUE(posted);
  EXPECT_TRUE(Modules::fbNameEnemy.empty()) << "the page's exchange never fills the rivals";
}

}  // namespace
