/*
 * Exercises the login bonus, paid invitations, the share reward and the score exchange with
 * friends. Most tests script an answer on the fixture's fake network, trigger the action and then
 * run a few frames, because answers are delivered when the network is pumped. Results are read
 * from the Modules globals and the saved values. The last login test replaces the fake with a
 * network kept in a local JSON file and pumps it by hand.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/services/desktop/LocalSocialNetwork.h"
#include "game/online/FacebookController.h"
#include "game/online/PageAchievement.h"
#include "game/online/SocialBoxes.h"
#include "tests/game/online/PageFixture.h"
#include "tests/support/TempDir.h"

namespace {

bw::SocialLoginResult LoginAs(const std::string& id) {
  bw::SocialLoginResult r;
  r.status = bw::SocialLoginResult::Status::Success;
  r.accessToken = {"token", id, {"public_profile"}};
  return r;
}

class SocialTest : public bwtest::PageFixture {
 protected:
  // The base SetUp comes first, so the services are installed before the controller is created.
  void SetUp() override {
    PageFixture::SetUp();
    controller_ = world_.CreateObject("Facebook")->AddComponent<FacebookController>();
  }
  FacebookController* controller_ = nullptr;
};

TEST_F(SocialTest, TheFirstLoginPaysOnceAndIsSaved) {
  // The bonus is 10000: 5 + 10000 = 10005. The second login finds the bonus already marked "Yes"
  // and leaves the total alone.
  Modules::totalCoin = 5;
  social_.ScriptLogin(LoginAs("10"));
  controller_->FBlogin();
  Run(0.3);
  EXPECT_EQ(Modules::totalCoin, 10005);
  EXPECT_EQ(SaveLoadData::LoadData("SaveBonusFacebook", true), "Yes");
  EXPECT_EQ(SaveLoadData::LoadData("SaveCoin", true), "10005");
  social_.ScriptLogin(LoginAs("10"));
  controller_->FBlogin();
  Run(0.3);
  EXPECT_EQ(Modules::totalCoin, 10005);

  bw::SocialLoginResult failed;
  failed.status = bw::SocialLoginResult::Status::Error;
  failed.error = "network down";
  // The bonus is made available again and the user logged out, so only the failed login can be
  // what prevents a payment.
  Modules::bonusFacebook = "No";
  social_.LogOut();
  social_.ScriptLogin(failed);
  controller_->FBlogin();
  Run(0.3);
  EXPECT_EQ(Modules::totalCoin, 10005) << "a failed login pays nothing";
}

TEST_F(SocialTest, InvitationsPayPerFriendWithinTheDaysBudget) {
  Login();
  struct Case {
    int friends;
    int budgetBefore;
    int paid;
  };
  // A friend is worth 300 coins, up to what is left of the budget. Three friends pay 900 and leave
  // 4100 of 5000; twenty would earn 6000 but are cut to the remaining 1000. Zero friends is
  // scripted as a cancelled dialog and pays nothing.
  for (const Case& c : {Case{3, 5000, 900}, Case{20, 1000, 1000}, Case{0, 5000, 0}}) {
    Modules::totalCoin = 0;
    Modules::coinMaxInvite = c.budgetBefore;
    bw::InviteResult sent;
    sent.status = c.friends ? bw::InviteResult::Status::Sent : bw::InviteResult::Status::Cancelled;
    for (int i = 0; i < c.friends; ++i) sent.invitedIds.push_back(std::to_string(100 + i));
    social_.ScriptInvite(sent);
    social::InviteWithReward(true);
    Run(0.2);
    EXPECT_EQ(Modules::totalCoin, c.paid) << c.friends;
    EXPECT_EQ(Modules::coinMaxInvite, c.budgetBefore - c.paid) << c.friends;
  }
  // With the budget spent the button opens the dialog directly, and it pays nothing.
  auto* boxObject = world_.CreateObject("InviteBox");
  auto* box = boxObject->AddComponent<MessageInviteFB>();
  // Hidden beforehand, so the later check shows that the button did not open the box.
  boxObject->SetActive(false);
  Modules::coinMaxInvite = 0;
  Modules::totalCoin = 0;
  bw::InviteResult sent{bw::InviteResult::Status::Sent, {"1", "2"}, {}};
  social_.ScriptInvite(sent);
  social::ButtonInviteFacebook(box);
  Run(0.2);
  EXPECT_FALSE(boxObject->activeSelf());
  EXPECT_EQ(Modules::totalCoin, 0);
  EXPECT_EQ(SaveLoadData::LoadData("SaveCheckInviteFB", true), "0");
}

TEST_F(SocialTest, SharingUnlocksTheRewardHeroOnce) {
  Login();
  Modules::totalScore = 12345;
  Modules::linkChange = "http://go.test/?to=";
  Modules::linkStoreGame = "http://store.test/bw";
  auto* boxObject = world_.CreateObject("ShareBox");
  auto* box = boxObject->AddComponent<MessageShareFB>();
  box->textTitle = world_.CreateObject("Title", boxObject)->AddComponent<bw::Text>();
  boxObject->SetActive(false);
  social::ButtonShareFacebook(box);
  EXPECT_TRUE(boxObject->activeSelf()) << "the hero is not received yet: the box opens";
  EXPECT_EQ(box->textTitle->text, AllLanguages::menuShare[0]);
  // A result left at its defaults, with no success set. The reward is granted all the same, once
  // the share has been answered.
  bw::ShareResult cancelled;
  social_.ScriptShare(cancelled);
  box->ButtonShareClick();
  Run(0.2);
  EXPECT_TRUE(social::CheckReceivedFB()) << "the outcome is not examined";
  EXPECT_EQ(SaveLoadData::LoadData("SaveHeroUnlock", true), "001;002");
  // Asking for the reward again must not add the hero a second time: the list stays at two
  // entries.
  social::RewardShareFB();
  EXPECT_EQ(Modules::listHeroUnlock.size(), 2u);

  // Closed by the test, so that if it is open afterwards the button must have opened it.
  boxObject->SetActive(false);
  social_.ScriptShare(cancelled);
  social::ButtonShareFacebook(box);
  EXPECT_FALSE(boxObject->activeSelf()) << "once received, sharing starts at once";
  Run(0.2);
  EXPECT_NE(social::ShareDescription().find(". I scored 12345 points"), std::string::npos)
      << social::ShareDescription();
}

TEST(FacebookControllerText, ScoresAnswersAndPictureAddresses) {
  // Valid JSON of the wrong shape and text that is not JSON both give an empty list.
  EXPECT_TRUE(FacebookController::DeserializeScores("[1,2]").empty());
  EXPECT_TRUE(FacebookController::DeserializeScores("not json").empty());
  // Only the first of the three entries survives: the second has a text score and an empty user,
  // the third has no score. A bad entry is dropped without losing the good one.
  auto scores = FacebookController::DeserializeScores(
      R"({"data":[{"score":12,"user":{"name":"A","id":"1"}},{"score":"x","user":{}},{"user":{}}]})");
  ASSERT_EQ(scores.size(), 1u);
  EXPECT_EQ(scores[0].score, 12);
  // The query, with its leading "g", appears only when there is something to ask for. A width and
  // height of 0 are left out, so the last call carries the type alone.
  EXPECT_EQ(FacebookController::GetPictureURL("42", 128, 128), "/42/picture?g&width=128&height=128");
  EXPECT_EQ(FacebookController::GetPictureURL("42"), "/42/picture");
  EXPECT_EQ(FacebookController::GetPictureURL("42", 0, 0, "square"), "/42/picture?g&type=square");
}

// The desktop stand-in end to end: log in from a local graph, see the friends, post.
TEST_F(SocialTest, TheLocalGraphLogsInShowsFriendsAndKeepsThePostedScore) {
  bwtest::TempDir dir;
  const auto file = dir / "social.json";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // network below opens it.
  std::ofstream(file) << R"({"user": {"id": "1001", "name": "Alex Moreau", "score": 300},
    "friends": [{"id": "1002", "name": "Anna Maria Lopez", "score": 900},
                {"id": "1003", "name": "Bo", "score": 100}, {"id": "../x", "name": "Bad"}]})";
  bw::LocalSocialNetwork local(file);
  bw::SetCurrentSocialNetwork(&local);
  controller_->panelListFriend = MakeBoardTemplate("TempFriend");
  Modules::totalScore = 450;
  controller_->FBlogin();
  // The fixture's Run pumps only its own fake, so this network has to be pumped here.
  for (int i = 0; i < 10; ++i) local.Pump();
  EXPECT_TRUE(local.IsLoggedIn());
  EXPECT_EQ(Modules::fbName, "Alex");
  ASSERT_NE(Modules::fbMyAvatar, nullptr);
  auto exchange = controller_->StartScoreExchange(false);
  for (int i = 0; i < 10; ++i) local.Pump();
  ASSERT_TRUE(exchange && exchange->isGetDone);
  EXPECT_EQ(exchange->postedScore, 450);
  // Rows are ordered by score and show only the first word of a name. Alex appears with the posted
  // 450, not the 300 stored in the file.
  EXPECT_EQ(Rows(exchange->board.board.get()), (std::vector<std::string>{"Anna 900 1", "Alex 450 2", "Bo 100 3"}));
  // Read while the network object is still alive, so the score and the login must already have
  // been written, not left for its destructor.
  auto saved = nlohmann::json::parse(std::ifstream(file));
  EXPECT_EQ(saved["user"]["score"], 450);
  EXPECT_EQ(saved["loggedIn"], true);
  EXPECT_EQ(saved["friends"].size(), 2u) << "a friend with an unusable id is dropped";
  // The local network is destroyed when the test body ends, before TearDown runs, so the global
  // must stop pointing to it.
  bw::SetCurrentSocialNetwork(&social_);
  bw::LocalSocialNetwork again(file);
  EXPECT_TRUE(again.IsLoggedIn()) << "the login lasts between launches";

  // Opening a missing file is not an error in itself; the login reports it through its callback,
  // with the file's name in the message.
  bw::LocalSocialNetwork missing(dir / "none.json");
  std::string error;
  missing.LogInWithReadPermissions({}, [&](const bw::SocialLoginResult& r) { error = r.error; });
  missing.Pump();
  EXPECT_NE(error.find("none.json"), std::string::npos);
}

}  // namespace
