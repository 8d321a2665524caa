/*
 * Tests how the list of rivals is loaded when the menu opens. In country mode the loader posts the
 * score and then reads the country board; in social mode it waits for the login and reads the
 * friends' scores. Either way the result lands in three parallel lists in Modules, holding name,
 * picture and score. Starting again discards what an earlier exchange still delivers.
 */
#include "game/online/LoadListEnemy.h"

#include "game/online/FacebookController.h"
#include "tests/game/online/PageFixture.h"

namespace {

using Answer = bw::FakeWebClient::Answer;

// Adds the social controller and the loader to the page fixture and sets the own best to 700, the
// limit the expected lists are built around.
class RivalsTest : public bwtest::PageFixture {
 protected:
  void SetUp() override {
    PageFixture::SetUp();
    auto* controllerObject = world_.CreateObject("Facebook");
    controller_ = controllerObject->AddComponent<FacebookController>();
    loader_ = world_.CreateObject("Resources")->AddComponent<LoadListEnemy>();
    Modules::totalScore = 700;
  }
  // Joins the three lists into "name;picture;score" rows. Unequal lengths fail the test, and the
  // loop stops at the shortest so that it does not read past an end.
  std::vector<std::string> Rivals() const {
    std::vector<std::string> out;
    EXPECT_EQ(Modules::fbNameEnemy.size(), Modules::fbHighScore.size());
    EXPECT_EQ(Modules::fbNameEnemy.size(), Modules::fbAvatarEnemy.size());
    for (std::size_t i = 0; i < Modules::fbNameEnemy.size() && i < Modules::fbHighScore.size() &&
                            i < Modules::fbAvatarEnemy.size();
         ++i) {
      out.push_back(Modules::fbNameEnemy[i] + ";" + Modules::fbAvatarEnemy[i] + ";" +
                    std::to_string(static_cast<int>(Modules::fbHighScore[i])));
    }
    return out;
  }
  // Answers for the three graph requests, with one friend above, one at and one below the own best
  // of 700.
  void ScriptFriends() {
    social_.ScriptGraph("/10/scores", {"", R"({"data":[]})", {}});
    social_.ScriptGraph("/me/scores", {"", "true", {}});
    social_.ScriptGraph("/app/scores", {"", R"({"data":[{"score":900,"user":{"name":"Ann Lee","id":"11"}},
        {"score":700,"user":{"name":"Bo","id":"12"}},{"score":300,"user":{"name":"Cy","id":"13"}}]})", {}});
  }

  FacebookController* controller_ = nullptr;
  LoadListEnemy* loader_ = nullptr;
};

TEST_F(RivalsTest, CountryRivalsAreThePlayersAtOrAboveTheBestInBoardOrder) {
  web_.Route(Modules::linkPost, Answer::Text("Done"));
  web_.Route(Modules::linkGetCountry, Answer::Text("A;http://p/a.png;900\nB;Null;700\nC;Null;699\nD;Null;9.5e2\n"));
  // A leftover name with no matching picture or score shows that CallStart empties the lists
  // before any answer arrives.
  Modules::fbNameEnemy = {"left over"};
  loader_->CallStart();
  EXPECT_TRUE(Rivals().empty());
  Run(0.5);
  EXPECT_TRUE(loader_->statusPost);
  EXPECT_EQ(Rivals(), (std::vector<std::string>{"A;http://p/a.png;900", "B;Null;700"}));
}

TEST_F(RivalsTest, ReturningToTheMenuAgainDropsTheEarlierExchangesAnswers) {
  web_.QueueAnswer(Modules::linkPost, Answer::Text("Done"));
  // The first board answer is 3 s late. The second start comes after 1 s, and running 4 s more
  // lets the old answer arrive after the new one.
  web_.QueueAnswer(Modules::linkGetCountry, Answer::Text("Old;Null;800").After(3));
  web_.QueueAnswer(Modules::linkGetCountry, Answer::Text("New;Null;750"));
  loader_->CallStart();
  Run(1);
  loader_->CallStart();
  Run(4);
  EXPECT_EQ(Rivals(), (std::vector<std::string>{"New;Null;750"}));
}

// Posting and reading are independent: a failed post clears statusPost and returns the 2 wins, but
// the board is still shown.
TEST_F(RivalsTest, AFailedPostStillReadsTheBoardAndKeepsItsRaces) {
  web_.Route(Modules::linkPost, Answer::Failure("unreachable"));
  web_.Route(Modules::linkGetCountry, Answer::Text("A;Null;900"));
  Modules::winNow = 2;
  loader_->CallStart();
  Run(1);
  EXPECT_FALSE(loader_->statusPost);
  EXPECT_EQ(Modules::winNow, 2);
  EXPECT_EQ(Rivals(), (std::vector<std::string>{"A;Null;900"}));
}

TEST_F(RivalsTest, SocialRivalsWaitForTheLoginAndTakeTheFriendsAhead) {
  // Zero selects friends rather than the country board.
  Modules::countryEnemy = 0;
  loader_->CallStart();
  Run(3);
  EXPECT_TRUE(Rivals().empty());
  EXPECT_TRUE(web_.Calls().empty()) << "social rivals never touch the web boards";
  // Before the login the loader keeps a timed call pending instead of giving up.
  EXPECT_TRUE(loader_->IsInvoking("PostScoreFBNew"));
  setenv("BRINDLEWICK_GRAPH_BASE", "https://graph.test/", 1);
  ScriptFriends();
  Login("10");
  Run(2);
  unsetenv("BRINDLEWICK_GRAPH_BASE");
  // Only the first name is kept, so "Ann Lee" becomes "Ann". Bo equals the own best and stays,
  // while Cy with 300 is dropped.
  EXPECT_EQ(Rivals(), (std::vector<std::string>{"Ann;https://graph.test/11/picture?g&width=128&height=128;900",
                                                "Bo;https://graph.test/12/picture?g&width=128&height=128;700"}));
}

TEST_F(RivalsTest, CountryRivalsAreNotMixedWithFriendsFromThePagesExchange) {
  // The page's own exchange runs beside the loader's and never writes the rival lists.
  Login("10");
  ScriptFriends();
  web_.Route(Modules::linkPost, Answer::Text("Done"));
  web_.Route(Modules::linkGetCountry, Answer::Text("Z;Null;1000"));
  auto pageExchange = controller_->StartScoreExchange(false);
  loader_->CallStart();
  Run(2);
  // The page's exchange must have finished, or the absence of friends from the list would prove
  // nothing.
  ASSERT_TRUE(pageExchange->isGetDone);
  EXPECT_EQ(Rivals(), (std::vector<std::string>{"Z;Null;1000"}));
}

}  // namespace
