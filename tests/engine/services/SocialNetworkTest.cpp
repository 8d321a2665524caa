/*
 * Exercises the fake social network, whose logins, graph requests and dialogs are answered in
 * Pump() and not inside the call. The usual order is to call, supply an answer, pump, and then
 * look at what the callback received; answers can also be scripted before the call. Graph requests
 * need a login first. Answers are checked before delivery, so unfit ids, oversized contents and
 * overlong invite lists reach the callback as errors.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/services/fakes/FakeSocialNetwork.h"

namespace bw {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using Status = SocialLoginResult::Status;

SocialLoginResult Success(std::string userId, std::vector<std::string> permissions = {"public_profile"}) {
  SocialLoginResult r;
  r.status = Status::Success;
  // Items in braces are evaluated from left to right, so the token text is built from userId
  // before the next item moves it away.
  r.accessToken = {"token-" + userId, std::move(userId), std::move(permissions)};
  return r;
}

class SocialNetworkTest : public ::testing::Test {
 protected:
  // The answer is scripted before the login, so one pump completes it. No callback is needed,
  // since IsLoggedIn() tells the outcome.
  void LogIn(const std::string& userId = "1001") {
    social.ScriptLogin(Success(userId));
    social.LogInWithReadPermissions({"public_profile"}, nullptr);
    social.Pump();
    ASSERT_TRUE(social.IsLoggedIn());
  }
  // Sends a request and returns where its answer lands.
  std::shared_ptr<std::optional<GraphResponse>> Ask(std::string path, GraphParams params = {}) {
    // Test and callback share the slot, so an answer that arrives late still has somewhere to
    // land. An empty optional means that no answer has come yet.
    auto answer = std::make_shared<std::optional<GraphResponse>>();
    social.Graph({std::move(path), GraphMethod::Get, std::move(params)},
                 [answer](const GraphResponse& r) { *answer = r; });
    return answer;
  }
  FakeSocialNetwork social;
};

TEST(GraphPath, OnlyPlainNodePathsPass) {
  struct Case {
    const char* path;
    bool valid;
  };
  // A path needs a leading slash and non-empty parts. Dots are fine inside a part, as in "v2.0",
  // but not as a whole part, which would climb or stay in place. Queries, fragments, blanks and
  // line breaks are refused, and so are percent escapes, because "%2F" could turn into a slash
  // after the check.
  const Case cases[] = {
      {"/me", true},
      {"/me/picture", true},
      {"/10153_77/scores", true},
      {"/app/scores", true},
      {"/v2.0/me", true},
      {"", false},
      {"/", false},
      {"me", false},
      {"/me/", false},
      {"//me", false},
      {"/../admin", false},
      {"/me/./picture", false},
      {"/me?fields=first_name", false},
      {"/me#x", false},
      {"/me%2Fscores", false},
      {"/a b", false},
      {"/me\n/scores", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidGraphPath(c.path), c.valid) << c.path;
  // Its characters are all allowed, so only the length of 601 can be the reason for refusing it.
  EXPECT_FALSE(IsValidGraphPath("/" + std::string(600, 'a')));
}

TEST_F(SocialNetworkTest, InitCompletesOnThePump) {
  bool done = false;
  social.Init([&] { done = true; });
  EXPECT_FALSE(done);
  EXPECT_FALSE(social.IsInitialised());
  social.Pump();
  EXPECT_TRUE(done);
  EXPECT_TRUE(social.IsInitialised());
}

TEST_F(SocialNetworkTest, LoginOutcomes) {
  struct Case {
    const char* name;
    SocialLoginResult answer;
    // What the callback gets. It differs from the answer's own status where the user id is
    // refused: those rows go in as Success and come out as Error.
    Status heard;
    bool loggedIn;
  };
  SocialLoginResult error;
  error.status = Status::Error;
  error.error = "network down";
  SocialLoginResult cancelled;
  cancelled.status = Status::Cancelled;
  const Case cases[] = {
      {"success", Success("1001"), Status::Success, true},
      {"cancelled", cancelled, Status::Cancelled, false},
      {"error", error, Status::Error, false},
      // The game puts this id into graph paths.
      {"id that would leave the path", Success("../1001"), Status::Error, false},
      {"id with a query", Success("1001?x=1"), Status::Error, false},
  };
  for (const auto& c : cases) {
    // A new network for each row, because a successful login would carry over into the next.
    FakeSocialNetwork fresh;
    std::vector<SocialLoginResult> heard;
    fresh.LogInWithReadPermissions({"public_profile", "email"},
                                   [&](const SocialLoginResult& r) { heard.push_back(r); });
    ASSERT_TRUE(fresh.IsLoginWaiting()) << c.name;
    fresh.AnswerLogin(c.answer);
    // The answer is in but not delivered: the callback and the login state both wait for the pump.
    EXPECT_TRUE(heard.empty()) << c.name;
    EXPECT_FALSE(fresh.IsLoggedIn()) << c.name;
    fresh.Pump();
    ASSERT_EQ(heard.size(), 1u) << c.name;
    EXPECT_EQ(heard[0].status, c.heard) << c.name;
    EXPECT_EQ(fresh.IsLoggedIn(), c.loggedIn) << c.name;
    // Only a row that logs in has a token to dereference.
    if (c.loggedIn) {
      EXPECT_EQ(fresh.AccessToken()->userId, "1001");
    }
  }
}

TEST_F(SocialNetworkTest, SecondLoginWhileOneIsOpenFails) {
  std::vector<Status> heard;
  social.LogInWithReadPermissions({"email"}, [&](const SocialLoginResult& r) { heard.push_back(r.status); });
  social.LogInWithReadPermissions({"email"}, [&](const SocialLoginResult& r) { heard.push_back(r.status); });
  social.Pump();
  // The second login is turned down at the first pump without disturbing the first one, which is
  // still open and gets its Success from the answer below.
  EXPECT_THAT(heard, ElementsAre(Status::Error));
  social.AnswerLogin(Success("7"));
  social.Pump();
  EXPECT_THAT(heard, ElementsAre(Status::Error, Status::Success));
}

TEST_F(SocialNetworkTest, PublishLoginAddsToTheGrantedPermissions) {
  social.ScriptLogin(Success("1001", {"public_profile", "email"}));
  // The second answer grants publish_actions alone, so finding all three permissions afterwards
  // shows that they were added to and not replaced.
  social.ScriptLogin(Success("1001", {"publish_actions"}));
  social.LogInWithReadPermissions({"public_profile", "email"}, nullptr);
  social.Pump();
  social.LogInWithPublishPermissions({"publish_actions"}, nullptr);
  social.Pump();
  EXPECT_THAT(social.AccessToken()->permissions, UnorderedElementsAre("public_profile", "email", "publish_actions"));
  // Logging out takes effect at once, without a pump, and removes the token as well.
  social.LogOut();
  EXPECT_FALSE(social.IsLoggedIn());
  EXPECT_FALSE(social.AccessToken().has_value());
}

TEST_F(SocialNetworkTest, GraphAnswersReachTheirOwnRequests) {
  LogIn();
  auto name = Ask("/me", {{"fields", "first_name"}});
  auto pic1 = Ask("/2001/picture");
  auto pic2 = Ask("/2002/picture");
  ASSERT_EQ(social.WaitingGraphRequests().size(), 3u);
  // Waiting requests are listed in the order they were sent, so the first is "/me".
  EXPECT_EQ(social.WaitingGraphRequests()[0].params, (GraphParams{{"fields", "first_name"}}));

  // Answered out of order.
  ASSERT_TRUE(social.AnswerGraph("/2002/picture", {{}, {}, {0xFF, 0xD8}}));
  ASSERT_TRUE(social.AnswerGraph("/me", {{}, R"({"first_name":"Anna"})", {}}));
  // Nobody asked for this path, so there is no request to take the answer.
  EXPECT_FALSE(social.AnswerGraph("/3003/picture", {}));
  // An answer that has been accepted is still held back until the pump.
  EXPECT_FALSE(name->has_value());
  social.Pump();
  EXPECT_EQ((*name)->text, R"({"first_name":"Anna"})");
  EXPECT_EQ((*pic2)->picture, (std::vector<std::uint8_t>{0xFF, 0xD8}));
  EXPECT_FALSE(pic1->has_value());
  // Only the request for 2001 is left, and it goes on waiting.
  EXPECT_EQ(social.WaitingGraphRequests().size(), 1u);
}

TEST_F(SocialNetworkTest, ScriptedGraphAnswersAreTakenInOrder) {
  LogIn();
  // Two answers for the same path form a queue. The third request finds it empty and stays open,
  // with no repeat of the last answer.
  social.ScriptGraph("/me/scores", {{}, "first", {}});
  social.ScriptGraph("/me/scores", {{}, "second", {}});
  auto a = Ask("/me/scores");
  auto b = Ask("/me/scores");
  auto c = Ask("/me/scores");
  social.Pump();
  EXPECT_EQ((*a)->text, "first");
  EXPECT_EQ((*b)->text, "second");
  EXPECT_FALSE(c->has_value());
}

TEST_F(SocialNetworkTest, GraphRequestsThatCannotGoOutAnswerWithAnError) {
  auto early = Ask("/me");
  social.Pump();
  // Even a request that is refused outright gets its error through the pump, so callers have one
  // path to handle.
  EXPECT_EQ((*early)->error, "not logged in");

  // From here on the login is in order, which leaves the path and the size as the only reasons to
  // refuse.
  LogIn();
  auto badPath = Ask("/me/../admin");
  // A single parameter of 70 * 1024 = 71,680 bytes.
  auto huge = Ask("/me", {{"q", std::string(70 * 1024, 'x')}});
  social.Pump();
  EXPECT_EQ((*badPath)->error, "invalid path");
  EXPECT_EQ((*huge)->error, "request too large");
  // Refused requests do not join the waiting list, so nothing can answer them a second time.
  EXPECT_TRUE(social.WaitingGraphRequests().empty());
}

TEST_F(SocialNetworkTest, OversizedAnswersBecomeErrors) {
  LogIn();
  auto text = Ask("/app/scores");
  auto pic = Ask("/me/picture");
  // Text and picture have limits of their own, and each answer is one byte over.
  social.AnswerGraph("/app/scores", {{}, std::string(kMaxGraphAnswerBytes + 1, ' '), {}});
  social.AnswerGraph("/me/picture", {{}, {}, std::vector<std::uint8_t>(kMaxGraphPictureBytes + 1)});
  social.Pump();
  EXPECT_EQ((*text)->error, "answer too large");
  // The contents are dropped along with the refusal, so a callback that overlooks the error has no
  // partial data to use.
  EXPECT_TRUE((*text)->text.empty());
  EXPECT_EQ((*pic)->error, "answer too large");
  EXPECT_TRUE((*pic)->picture.empty());
}

TEST_F(SocialNetworkTest, OneDialogAtATime) {
  std::vector<ShareResult::Status> shares;
  std::vector<InviteResult::Status> invites;
  social.ShareLink({"https://example.invalid/game", "Brindlewick", "desc", "https://example.invalid/icon.png"},
                   [&](const ShareResult& r) { shares.push_back(r.status); });
  // The share dialog is still open, so the invite fails at the next pump while the share keeps
  // waiting for its answer.
  social.Invite({"Come play", "INVITE FRIENDS", 100, ""}, [&](const InviteResult& r) { invites.push_back(r.status); });
  EXPECT_TRUE(social.IsDialogOpen());
  social.Pump();
  EXPECT_TRUE(shares.empty());
  EXPECT_THAT(invites, ElementsAre(InviteResult::Status::Error));

  ASSERT_TRUE(social.AnswerShare({ShareResult::Status::Posted, "post-1", {}}));
  EXPECT_TRUE(social.IsDialogOpen());  // until the answer is delivered
  social.Pump();
  EXPECT_THAT(shares, ElementsAre(ShareResult::Status::Posted));
  EXPECT_FALSE(social.IsDialogOpen());
  ASSERT_EQ(social.Shares().size(), 1u);
  EXPECT_EQ(social.Shares()[0].title, "Brindlewick");
}

TEST_F(SocialNetworkTest, InviteAnswersAreChecked) {
  struct Case {
    const char* name;
    // With 0 the caller sets no limit, yet an answer of kMaxInvitedIds + 1 ids is still refused.
    int maxRecipients;
    InviteResult answer;
    InviteResult::Status heard;
    std::size_t ids;
  };
  // An answer is taken whole or not at all. Three ids against a limit of 2 are not cut down to
  // two, and one unfit id also costs the good "11" beside it, so the rows with an error expect no
  // ids.
  const Case cases[] = {
      {"three friends", 100, {InviteResult::Status::Sent, {"11", "12", "13"}, {}}, InviteResult::Status::Sent, 3},
      {"cancelled", 100, {InviteResult::Status::Cancelled, {}, {}}, InviteResult::Status::Cancelled, 0},
      {"more than asked for", 2, {InviteResult::Status::Sent, {"11", "12", "13"}, {}}, InviteResult::Status::Error, 0},
      {"an id unfit for a path", 100, {InviteResult::Status::Sent, {"11", "x/../y"}, {}}, InviteResult::Status::Error, 0},
      {"no limit still caps", 0,
       {InviteResult::Status::Sent, std::vector<std::string>(kMaxInvitedIds + 1, "5"), {}},
       InviteResult::Status::Error, 0},
  };
  for (const auto& c : cases) {
    std::optional<InviteResult> heard;
    // All rows share one network. That works because each answer is delivered, and its dialog
    // closed, before the next invite.
    social.Invite({"m", "t", c.maxRecipients, ""}, [&](const InviteResult& r) { heard = r; });
    ASSERT_TRUE(social.AnswerInvite(c.answer)) << c.name;
    social.Pump();
    ASSERT_TRUE(heard.has_value()) << c.name;
    EXPECT_EQ(heard->status, c.heard) << c.name;
    EXPECT_EQ(heard->invitedIds.size(), c.ids) << c.name;
  }
}

TEST_F(SocialNetworkTest, CallsAreRecordedInOrder) {
  social.Init(nullptr);
  social.ActivateApp();
  social.LogInWithReadPermissions({"user_friends", "email"}, nullptr);
  // The login above has not been answered, so this request could not go out, but the call is
  // recorded all the same.
  social.Graph({"/me/scores", GraphMethod::Post, {{"score", "800"}}}, nullptr);
  // The record holds the method and path of a graph request without its parameters, and joins
  // permissions with a space.
  EXPECT_THAT(social.Calls(), ElementsAre("Init()", "ActivateApp()", "LogInWithReadPermissions(user_friends email)",
                                          "Graph(POST, /me/scores)"));
  EXPECT_EQ(social.ActivationCount(), 1);
}

}  // namespace
}  // namespace bw
