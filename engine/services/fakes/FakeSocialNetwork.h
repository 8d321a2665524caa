#pragma once
// A scripted social network for tests. Every request either takes an answer scripted
// ahead (one per request, in order) or waits until the test answers it. Answers pass
// the same checks a real client applies: a user id unfit for a path, an oversized
// answer or too many invited ids arrive as errors.
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/services/SocialNetwork.h"

namespace bw {

class FakeSocialNetwork final : public SocialNetwork {
 public:
  void Pump() override { queue_.Run(); }

  void Init(InitCompletion done) override;
  bool IsInitialised() const override { return initialised_; }
  void ActivateApp() override;

  void LogInWithReadPermissions(std::vector<std::string> permissions, LoginCompletion done) override;
  void LogInWithPublishPermissions(std::vector<std::string> permissions, LoginCompletion done) override;
  void LogOut() override;
  bool IsLoggedIn() const override { return token_.has_value(); }
  std::optional<SocialAccessToken> AccessToken() const override { return token_; }

  void Graph(GraphRequest request, GraphCompletion done) override;
  void ShareLink(ShareLinkContent content, ShareCompletion done) override;
  void Invite(InviteRequest request, InviteCompletion done) override;

  // Test side.
  const std::vector<std::string>& Calls() const { return calls_.Lines(); }
  void ClearCalls() { calls_.Clear(); }
  int ActivationCount() const { return activations_; }
  // State kept from an earlier launch.
  void SetInitialised(bool initialised) { initialised_ = initialised; }
  void SetLoggedIn(SocialAccessToken token) { token_ = std::move(token); }

  void ScriptLogin(SocialLoginResult result) { scriptedLogins_.push_back(std::move(result)); }
  bool AnswerLogin(SocialLoginResult result);
  bool IsLoginWaiting() const { return waitingLogin_.has_value(); }

  // Answers for requests to `path` (the node path, parameters not compared).
  void ScriptGraph(std::string path, GraphResponse response);
  // Answers the oldest waiting request to `path`; false when none waits.
  bool AnswerGraph(std::string_view path, GraphResponse response);
  std::vector<GraphRequest> WaitingGraphRequests() const;
  // Every graph request made, in order, answered or not.
  const std::vector<GraphRequest>& GraphRequests() const { return graphRequests_; }

  void ScriptShare(ShareResult result) { scriptedShares_.push_back(std::move(result)); }
  bool AnswerShare(ShareResult result);
  const std::vector<ShareLinkContent>& Shares() const { return shares_; }

  void ScriptInvite(InviteResult result) { scriptedInvites_.push_back(std::move(result)); }
  bool AnswerInvite(InviteResult result);
  const std::vector<InviteRequest>& Invites() const { return invites_; }

  bool IsDialogOpen() const { return waitingShare_.has_value() || waitingInvite_.has_value() || dialogAnswerPosted_; }

 private:
  struct WaitingLogin {
    bool publish = false;
    std::vector<std::string> permissions;
    LoginCompletion done;
  };
  struct WaitingGraph {
    GraphRequest request;
    GraphCompletion done;
  };

  void LogIn(bool publish, std::vector<std::string> permissions, LoginCompletion done);
  void PostLogin(WaitingLogin login, SocialLoginResult result);
  void PostGraph(GraphCompletion done, GraphResponse response);
  // `closesDialog`: the answer ends the open dialog (a refused second one does not).
  void PostShare(ShareCompletion done, ShareResult result, bool closesDialog);
  void PostInvite(InviteCompletion done, int maxRecipients, InviteResult result, bool closesDialog);

  CallLog calls_;
  DeliveryQueue queue_;
  bool initialised_ = false;
  int activations_ = 0;
  std::optional<SocialAccessToken> token_;

  std::deque<SocialLoginResult> scriptedLogins_;
  std::optional<WaitingLogin> waitingLogin_;
  bool loginAnswerPosted_ = false;

  std::map<std::string, std::deque<GraphResponse>, std::less<>> scriptedGraph_;
  std::deque<WaitingGraph> waitingGraph_;
  std::vector<GraphRequest> graphRequests_;

  std::deque<ShareResult> scriptedShares_;
  std::optional<ShareCompletion> waitingShare_;
  std::vector<ShareLinkContent> shares_;

  std::deque<InviteResult> scriptedInvites_;
  std::optional<std::pair<InviteCompletion, int>> waitingInvite_;
  std::vector<InviteRequest> invites_;

  bool dialogAnswerPosted_ = false;
};

}  // namespace bw
