// The missions and challenge boxes against a scripted web service: what they ask for, what
// they accept, and how the offer taken is counted in a run and rewarded once.
#include <gtest/gtest.h>

#include <set>

#include "game/progression/OfferController.h"
#include "game/runner/HeroController.h"
#include "tests/game/progression/ProgressionRig.h"

namespace {

using bw::FakeWebClient;

// Plays the missions and challenge boxes against a scripted web service, from the request to the
// reward. StartShowMessage posts for an offer, and a usable reply becomes the record in use, or
// waits as a new one for the Apply button if the player has just cancelled. ResetGame turns the
// record into run counters, the hero's pickups advance them, and completion pays once and moves
// the record to the old one. The records live in the statics of Modules, which both boxes, the
// hero and the tests share. Box<T> leaves its nodes in common members, so SetUp copies those of
// the missions box before it builds the challenge box.
class OfferBoxesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Three models mean that item kinds 0 to 2 exist; a record asking for kind 3 is refused.
    for (int i = 0; i < 3; ++i)
      Modules::listMissions.push_back({nullptr, bw::Handle<bw::GameObject>(rig.world.CreateObject("MissionModel"))});
    // A challenge word is playable only if each of its letters has a model here, so the capitals
    // are covered and small letters are not.
    for (char c = 'A'; c <= 'Z'; ++c)
      Modules::listChallenge.push_back({std::string(1, c), bw::Handle<bw::GameObject>(rig.world.CreateObject("Letter"))});
    page = rig.world.CreateObject("MainCamera");
    missions = Box<MissionsController>("MissionsBox");
    missions->numRequire = bw::Handle<bw::Text>(rig.Label("NumRequire", content));
    missions->numResult = bw::Handle<bw::Text>(rig.Label("NumResult", content));
    missions->iconRequire = bw::Handle<bw::Image>(rig.Picture("IconRequire", content));
    missionsBox = box;
    missionsContent = content;
    missionsNoContent = noContent;
    missionsButton = button;
    challenge = Box<ChallengeController>("ChallengeBox");
    challenge->textValueText = bw::Handle<bw::Text>(rig.Label("Word", content));
    challengeBox = box;
    heroObj = rig.world.CreateObject("Hero");
    hero = heroObj->AddComponent<HeroController>();
  }

  // Both controllers are added to the same page object, so one message or one SetActive on the
  // page reaches the two of them. The labels made here are common to both kinds; the caller adds
  // the special ones under content.
  template <class T>
  T* Box(const std::string& name) {
    box = rig.world.CreateObject(name);
    content = rig.world.CreateObject("Content", box);
    T* c = page->AddComponent<T>();
    c->messageBox = bw::Handle<bw::GameObject>(box);
    c->parentContent = bw::Handle<bw::GameObject>(content);
    noContent = rig.Label("NoContent", box);
    button = rig.Label("TextApplyCancel", box);
    c->textNoContent = bw::Handle<bw::Text>(noContent);
    c->textApplyCancel = bw::Handle<bw::Text>(button);
    c->textTitle = bw::Handle<bw::Text>(rig.Label("Title", box));
    return c;
  }

  // Queues a reply for one request; several are handed out in the order they were queued. Tests
  // that want the same reply for any number of requests use Route instead. The delay is in seconds
  // of rig time.
  void Answer(const std::string& url, const std::string& body, double delay = 0.5) {
    rig.web.QueueAnswer(url, FakeWebClient::Answer::Text(body).After(delay));
  }
  std::string Caption() const { return missionsButton->text; }
  // The notice and the content are separate nodes, so both must be right: one hidden, the other
  // shown.
  bool ShowsOffer() const { return !missionsNoContent->gameObject().activeSelf() && missionsContent->activeSelf(); }
  // The pickup of a mission item, as the track hands it to the hero.
  void TakeMissionItem() { hero->RunFunctionItem(TypeItems::missions, 0, false); }
  // The index is the letter's place in the word, counted from 0. Letter and index travel in hero
  // fields, so they must be set before the pickup is run.
  void TakeLetter(const std::string& letter, int index) {
    hero->valueChallenge = letter;
    hero->indexChallenge = index;
    hero->RunFunctionItem(TypeItems::challenge, 0, false);
  }

  progtest::Rig rig;
  bw::GameObject *page = nullptr, *box = nullptr, *content = nullptr, *heroObj = nullptr;
  bw::GameObject *missionsBox = nullptr, *missionsContent = nullptr, *challengeBox = nullptr;
  bw::Text *noContent = nullptr, *button = nullptr, *missionsNoContent = nullptr, *missionsButton = nullptr;
  MissionsController* missions = nullptr;
  ChallengeController* challenge = nullptr;
  HeroController* hero = nullptr;
};

TEST_F(OfferBoxesTest, AMissionFetchedAtStartIsTakenCountedInTheRunAndRewardedOnce) {
  // The third field is the item kind, the fourth the number to collect, the fifth the reward kind
  // and the sixth its amount: three items of kind 1 for 500 coins.
  Answer(Modules::linkGetMissions, "m7;Collect;1;3;0;500\r\n");
  missions->StartShowMessage(false);
  ASSERT_EQ(rig.web.Calls().size(), 1u);
  EXPECT_EQ(rig.web.Calls()[0].method, "POST");
  EXPECT_EQ(rig.web.Calls()[0].url, Modules::linkGetMissions);
  EXPECT_EQ(rig.web.Calls()[0].fields, (bw::FormFields{{"table", "MissionsQuon"}}));
  // The reply is due after 0.5 s, so one second is enough to receive and take it.
  rig.Seconds(1);
  EXPECT_EQ(Modules::dataMissionsUse, "m7;Collect;1;3;0;500") << "taken without asking, line end cut off";
  EXPECT_FALSE(Modules::autoGetMissions);
  EXPECT_TRUE(ShowsOffer());
  EXPECT_EQ(missions->numRequire->text, "x3");
  EXPECT_EQ(missions->numResult->text, "x500");
  EXPECT_EQ(Caption(), "Cancel");

  Modules::ResetGame();  // the next run counts from 0
  EXPECT_EQ(Modules::indexItemMissions, 1);
  EXPECT_EQ(Modules::totalItemMissions, 3);
  const int coins = Modules::totalCoin;
  TakeMissionItem();
  TakeMissionItem();
  // Two of three items pay nothing yet, and the record stays in use.
  EXPECT_EQ(Modules::totalCoin, coins);
  EXPECT_EQ(Modules::dataMissionsUse, "m7;Collect;1;3;0;500");
  TakeMissionItem();
  EXPECT_EQ(Modules::totalCoin, coins + 500);
  EXPECT_TRUE(Modules::dataMissionsUse.empty());
  EXPECT_EQ(Modules::dataMissionsOld, "m7;Collect;1;3;0;500");
  // Three more pickups would fill the count a second time; with the record gone they must not pay
  // again.
  TakeMissionItem();
  TakeMissionItem();
  TakeMissionItem();
  EXPECT_EQ(Modules::totalCoin, coins + 500) << "the reward is paid once";

  // Coins, the empty record in use and the completed one must all come back from the save.
  rig.Restart();
  EXPECT_EQ(Modules::totalCoin, coins + 500);
  EXPECT_TRUE(Modules::dataMissionsUse.empty());
  EXPECT_EQ(Modules::dataMissionsOld, "m7;Collect;1;3;0;500");
}

TEST_F(OfferBoxesTest, AnswersThatAreNoUsableOfferShowNoMissions) {
  const std::string bad[] = {
      "null", "", "\r\n", "a;b;1;3;0", "a;b;1;3;0;500;extra",  // wrong field counts
      "a;b;3;3;0;500",                                         // no fourth kind of item
      "a;b;1;0;0;500",                                         // nothing to collect
      "a;b;1;3;5;500",                                         // no sixth reward
      "a;b;-1;3;0;500", "a;b;1; 3;0;500", "a;b;1;3x;0;500", "a;b;1;3;0;",  // not digits
      "a;b;1;99999999999;0;500",                               // beyond a number
  };
  for (const std::string& body : bad) {
    // A record in use would stop the fetch, so each case starts without one.
    Modules::dataMissionsUse.clear();
    rig.web.Route(Modules::linkGetMissions, FakeWebClient::Answer::Text(body));
    missions->StartShowMessage(false);
    rig.Seconds(0.5f);
    // A refused reply must leave no trace: nothing taken, nothing waiting for Apply, and the
    // notice on view in place of the content.
    EXPECT_TRUE(Modules::dataMissionsUse.empty()) << body;
    EXPECT_TRUE(Modules::dataMissionsNew.empty()) << body;
    EXPECT_TRUE(missionsNoContent->gameObject().activeSelf()) << body;
    EXPECT_FALSE(missionsContent->activeSelf()) << body;
    EXPECT_EQ(Caption(), "Apply") << body;
  }
  // With nothing on view the button closes the box.
  missionsBox->SetActive(true);
  missions->ButtonApplyCancelClick();
  EXPECT_FALSE(missionsBox->activeSelf());
  EXPECT_TRUE(Modules::dataMissionsUse.empty());
}

TEST_F(OfferBoxesTest, TheMissionCompletedTodayIsOfferedAgainOnlyOnALaterDay) {
  // The service offers the very record that was completed last. While newMissions is false it is
  // turned down.
  Modules::dataMissionsOld = "m1;x;0;2;1;3";
  Modules::newMissions = false;
  Answer(Modules::linkGetMissions, "m1;x;0;2;1;3");
  missions->StartShowMessage(false);
  rig.Seconds(1);
  EXPECT_TRUE(Modules::dataMissionsUse.empty());
  EXPECT_TRUE(missionsNoContent->gameObject().activeSelf());

  // The completed record is still stored; only this flag differs from the first half, so the flag
  // alone decides.
  Modules::newMissions = true;  // a start on a new calendar day
  Answer(Modules::linkGetMissions, "m1;x;0;2;1;3");
  missions->StartShowMessage(false);
  rig.Seconds(1);
  EXPECT_EQ(Modules::dataMissionsUse, "m1;x;0;2;1;3");
}

TEST_F(OfferBoxesTest, AnOfferInUseShowsCancelAndCancellingFetchesANewOne) {
  // Kind 2, four items, reward kind 1, amount 3. Showing the box is enough to read the kind into
  // indexItemMissions, without a run reset.
  Modules::dataMissionsUse = "m1;x;2;4;1;3";
  Modules::SaveDataMissions();
  missions->StartShowMessage(false);
  EXPECT_TRUE(rig.web.Calls().empty()) << "no fetch while an offer is in use";
  EXPECT_TRUE(ShowsOffer());
  EXPECT_EQ(Caption(), "Cancel");
  EXPECT_EQ(Modules::indexItemMissions, 2);

  Answer(Modules::linkGetMissions, "m2;x;0;5;2;1");
  // The caption tells what the click does: here it abandons the offer and starts a fetch, further
  // down the same call applies the new one.
  missions->ButtonApplyCancelClick();
  EXPECT_TRUE(Modules::dataMissionsUse.empty());
  EXPECT_EQ(Caption(), "Apply");
  rig.Seconds(1);
  ASSERT_EQ(rig.web.Calls().size(), 1u);
  // Unlike the first fetch, this one puts the reply aside as new and leaves the record in use
  // empty.
  EXPECT_EQ(Modules::dataMissionsNew, "m2;x;0;5;2;1");
  EXPECT_TRUE(Modules::dataMissionsUse.empty()) << "after abandoning, a new offer waits for Apply";
  EXPECT_EQ(Caption(), "Apply");
  missions->ButtonApplyCancelClick();
  EXPECT_EQ(Modules::dataMissionsUse, "m2;x;0;5;2;1");
  EXPECT_EQ(Caption(), "Cancel");
  // Nothing is saved by the test after the click, so the record found here was stored by Apply
  // itself.
  rig.Restart();
  EXPECT_EQ(Modules::dataMissionsUse, "m2;x;0;5;2;1");
}

TEST_F(OfferBoxesTest, ACaptionInAnotherLanguageStillReadsAsCancel) {
  Modules::dataMissionsUse = "m1;x;2;4;1;3";
  // The caption is written in one language and clicked in another. A button that compared its
  // caption with the current language's word for cancel would miss the match and keep the offer.
  Modules::indexLanguage = 3;
  missions->StartShowMessage(false);
  Modules::indexLanguage = 0;
  missions->ButtonApplyCancelClick();
  EXPECT_TRUE(Modules::dataMissionsUse.empty());
}

TEST_F(OfferBoxesTest, ADamagedStoredRecordIsDroppedAndANewOfferFetched) {
  Modules::dataMissionsUse = "m1;x;9;4;1;3";  // an item kind the game does not have
  Answer(Modules::linkGetMissions, "m2;x;0;5;2;1");
  missions->StartShowMessage(false);
  // The record is dropped within the call, before any reply. The replacement is then taken without
  // asking, as the player has not cancelled anything.
  EXPECT_TRUE(Modules::dataMissionsUse.empty());
  rig.Seconds(1);
  EXPECT_EQ(Modules::dataMissionsUse, "m2;x;0;5;2;1");
}

TEST_F(OfferBoxesTest, AFetchEndsAtItsLimitAndALateReplyIsNeverRead) {
  Answer(Modules::linkGetMissions, "m1;x;0;2;1;3", 30);
  missions->StartShowMessage(false);
  // Still fetching at 9.8 s and finished at 10.2 s, so the limit lies between the two.
  rig.Seconds(9.8f);
  EXPECT_TRUE(missions->fetching());
  rig.Seconds(0.4f);
  EXPECT_FALSE(missions->fetching()) << "the limit ends the fetch";
  // The request itself is cancelled, not just ignored.
  EXPECT_EQ(rig.web.InFlight(), 0u);
  EXPECT_TRUE(missionsNoContent->gameObject().activeSelf());
  // This runs to 35.2 s, well past the 30 s at which the reply was due.
  rig.Seconds(25);
  EXPECT_TRUE(Modules::dataMissionsUse.empty());
  EXPECT_TRUE(Modules::dataMissionsNew.empty());
}

TEST_F(OfferBoxesTest, AFetchEndsWithThePageThatOwnsIt) {
  Answer(Modules::linkGetMissions, "m1;x;0;2;1;3", 2);
  missions->StartShowMessage(false);
  rig.Seconds(0.5f);
  // Switching the page off must end the fetch at once and cancel its request.
  page->SetActive(false);
  EXPECT_FALSE(missions->fetching());
  EXPECT_EQ(rig.web.InFlight(), 0u);
  // 3.5 s in all, past the 2 s reply, which must not be taken after the page has gone.
  rig.Seconds(3);
  EXPECT_TRUE(Modules::dataMissionsUse.empty());
  page->SetActive(true);
  rig.web.Route(Modules::linkGetMissions, FakeWebClient::Answer::Text("m2;x;0;2;1;3").After(0.5));
  // A fetch cut short must not leave the box believing that it is still busy: with the page back,
  // a second request goes out and its reply is taken.
  missions->StartShowMessage(false);
  EXPECT_TRUE(missions->fetching());
  EXPECT_EQ(rig.web.Calls().size(), 2u);
  rig.Seconds(1);
  EXPECT_FALSE(missions->fetching());
  EXPECT_EQ(Modules::dataMissionsNew, "m2;x;0;2;1;3");
  EXPECT_EQ(Modules::dataMissionsUse, "m2;x;0;2;1;3");
}

TEST_F(OfferBoxesTest, AnotherRunResetDuringAFetchKeepsOneFetchAndItsReply) {
  // The first request would be answered at 5 s. The second starts at 0.5 s and is answered at 1.5
  // s, so the older reply is the later one.
  Answer(Modules::linkGetMissions, "m1;old;0;2;1;3", 5);
  Answer(Modules::linkGetMissions, "m2;new;1;2;1;3", 1);
  missions->StartShowMessage(false);
  rig.Seconds(0.5f);
  missions->StartShowMessage(false);
  EXPECT_EQ(rig.web.InFlight(), 1u) << "one fetch per box";
  rig.Seconds(2);
  EXPECT_EQ(Modules::dataMissionsUse, "m2;new;1;2;1;3");
  // Now at 8.5 s, beyond the time of the first reply.
  rig.Seconds(6);
  EXPECT_EQ(Modules::dataMissionsUse, "m2;new;1;2;1;3") << "the first reply never replaces it";
}

TEST_F(OfferBoxesTest, AChallengeWordIsCollectedLetterByLetterInOrder) {
  // The third field is the word, the fourth the reward kind, here keys, and the last the range the
  // amount is drawn from.
  Answer(Modules::linkGetChallenge, "c1;Spell;RUSH;1;100,200\n");
  challenge->StartShowMessage(false);
  ASSERT_EQ(rig.web.Calls().size(), 1u);
  EXPECT_EQ(rig.web.Calls()[0].fields, (bw::FormFields{{"table", "ChallengeQuon"}}));
  rig.Seconds(1);
  EXPECT_EQ(Modules::dataChallengeUse, "c1;Spell;RUSH;1;100,200");
  EXPECT_EQ(challenge->textValueText->text, "RUSH");

  // The reset splits the word into single letters and draws the reward, so both are fixed before
  // the first pickup.
  Modules::ResetGame();
  ASSERT_EQ(Modules::listTextRequire, (StringList{"R", "U", "S", "H"}));
  EXPECT_GE(Modules::totalBonusChallenge, 100);
  EXPECT_LT(Modules::totalBonusChallenge, 200);
  const int keys = Modules::totalKey;
  // With nothing collected only place 0 counts, so a U at place 1 is ignored.
  TakeLetter("U", 1);  // out of order: not counted
  EXPECT_TRUE(Modules::listTextColect.empty());
  TakeLetter("R", 0);
  TakeLetter("U", 1);
  TakeLetter("S", 2);
  TakeLetter("U", 1);  // a second U at its old place changes nothing
  EXPECT_EQ(Modules::listTextColect, (StringList{"R", "U", "S"}));
  EXPECT_EQ(Modules::totalKey, keys);
  // The amount was drawn at the reset and differs from run to run, so it is read before the last
  // letter pays it.
  const int reward = Modules::totalBonusChallenge;
  TakeLetter("H", 3);
  EXPECT_EQ(Modules::totalKey, keys + reward);
  EXPECT_TRUE(Modules::dataChallengeUse.empty());
  EXPECT_EQ(Modules::dataChallengeOld, "c1;Spell;RUSH;1;100,200");
}

TEST_F(OfferBoxesTest, TheChallengeRewardIsDrawnFromItsRangeAtEveryReset) {
  Modules::dataChallengeUse = "c1;x;AB;0;100,200";
  // 200 draws from 100 possible values give about 87 different ones on average. More than 50 shows
  // that the reward is drawn again at each reset and not kept from the first.
  std::set<int> seen;
  for (int i = 0; i < 200; ++i) {
    Modules::ResetChallenge();
    ASSERT_GE(Modules::totalBonusChallenge, 100);
    ASSERT_LT(Modules::totalBonusChallenge, 200);
    seen.insert(Modules::totalBonusChallenge);
  }
  EXPECT_GT(seen.size(), 50u);
}

TEST_F(OfferBoxesTest, ChallengeRecordsThatCannotBePlayedAreNoOffer) {
  // Taking away the last model makes Z the one capital that cannot be placed, which the word AZ
  // below relies on.
  Modules::listChallenge.pop_back();  // no model for Z
  // The upper end of the range is not included, so 200,200 holds no value at all and is refused
  // like a reversed range.
  const std::string bad[] = {
      "c;x;ABC;1;100,200;extra", "c;x;ABC;1", "c;x;;1;100,200",  // fields, an empty word
      "c;x;AZ;1;100,200",                                       // a letter without a model
      "c;x;Ab;1;100,200",                                       // nor for a small letter
      "c;x;ABC;7;100,200",                                      // no such reward
      "c;x;ABC;1;200,200", "c;x;ABC;1;300,200",                 // no range to draw from
      "c;x;ABC;1;100", "c;x;ABC;1;100,2a0", "c;x;ABC;1;,200",   // not two numbers
  };
  for (const std::string& body : bad) {
    Modules::dataChallengeUse.clear();
    rig.web.Route(Modules::linkGetChallenge, FakeWebClient::Answer::Text(body));
    challenge->StartShowMessage(false);
    rig.Seconds(0.5f);
    EXPECT_TRUE(Modules::dataChallengeUse.empty()) << body;
    // The letters must stay empty too, or a run could ask for a word that was never accepted.
    EXPECT_TRUE(Modules::listTextRequire.empty()) << body;
  }
}

TEST_F(OfferBoxesTest, AFailedRequestIsNoOffer) {
  rig.web.Route(Modules::linkGetChallenge, FakeWebClient::Answer::Failure("refused"));
  challenge->StartShowMessage(false);
  rig.Seconds(0.5f);
  EXPECT_TRUE(Modules::dataChallengeUse.empty());
  // The body is a record that would be accepted on its own, so only the status of 500 can make the
  // box refuse it.
  rig.web.Route(Modules::linkGetChallenge, FakeWebClient::Answer::HttpError(500, "c1;x;AB;0;1,2"));
  challenge->StartShowMessage(false);
  rig.Seconds(0.5f);
  EXPECT_TRUE(Modules::dataChallengeUse.empty()) << "an error page is not an offer";
}

TEST_F(OfferBoxesTest, AbandoningTheChallengeTakesItsLettersOffTheTrack) {
  // The range 1,2 leaves 1 as the only possible reward.
  Modules::dataChallengeUse = "c1;x;AB;0;1,2";
  challenge->StartShowMessage(false);
  ASSERT_TRUE(Modules::HasChallengeOffer());
  // Cancelling starts a new fetch. The answer null makes sure that it brings no other challenge
  // in.
  rig.web.Route(Modules::linkGetChallenge, FakeWebClient::Answer::Text("null"));
  challenge->ButtonApplyCancelClick();
  EXPECT_FALSE(Modules::HasChallengeOffer());
}

TEST_F(OfferBoxesTest, TheMainPageReachesBothBoxesByItsMessages) {
  Answer(Modules::linkGetMissions, "null");
  Answer(Modules::linkGetChallenge, "null");
  // The message goes to the page by name and both controllers answer it, each with its own
  // request.
  page->SendMessage("PrepareMessages");
  EXPECT_EQ(rig.web.Calls().size(), 2u);
  // The titles are compared as English text, so the language is fixed first. Each box has a
  // message of its own for the change.
  Modules::indexLanguage = 0;
  page->SendMessage("ChangeLanguageMissions");
  EXPECT_EQ(missions->textTitle->text, "MISSIONS");
  page->SendMessage("ChangeLanguageChallenge");
  EXPECT_EQ(challenge->textTitle->text, "CHALLENGE");
}

}  // namespace
