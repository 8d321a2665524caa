/*
 * Plays the social network for tests: each request is logged, then refused, answered from a script
 * or parked until the test answers it. Whichever way the answer comes, it goes through a Post
 * helper into `queue_`, so completions run from Pump and not inside the request call. Logins share
 * one slot, and share and invite dialogs share another; a slot stays taken until its answer is
 * delivered, not merely given. Graph requests have no such limit and can wait side by side. The
 * login token is stored on delivery, and graph requests depend on it.
 */
#include "engine/services/fakes/FakeSocialNetwork.h"

#include <algorithm>
#include <utility>

namespace bw {
namespace {

constexpr std::size_t kMaxGraphRequestBytes = 64 * 1024;

std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& s : items) {
    if (!out.empty()) out += ' ';
    out += s;
  }
  return out;
}

// Counts names and values only, with no separators or encoding: {"a": "bcd"} is 4 bytes. A total
// of exactly 64 * 1024 still passes the check in Graph.
std::size_t ParamBytes(const GraphParams& params) {
  std::size_t n = 0;
  for (const auto& [name, value] : params) n += name.size() + value.size();
  return n;
}

// What a real client would hand on from the network's answer.
GraphResponse Checked(GraphResponse r) {
  // An answer that is already an error keeps its own message and skips the size checks.
  if (!r.error.empty()) return r;
  if (r.text.size() > kMaxGraphAnswerBytes || r.picture.size() > kMaxGraphPictureBytes) {
    return GraphResponse{"answer too large", {}, {}};
  }
  return r;
}

GraphResponse Failure(std::string error) { return GraphResponse{std::move(error), {}, {}}; }

}  // namespace

void FakeSocialNetwork::Init(InitCompletion done) {
  calls_.Record("Init");
  queue_.Post([this, done = std::move(done)] {
    // Set on delivery and before `done` runs, so IsInitialised() stays as it was until the pump
    // and is true inside the completion.
    initialised_ = true;
    if (done) done();
  });
}

void FakeSocialNetwork::ActivateApp() {
  calls_.Record("ActivateApp");
  ++activations_;
}

// Login.

void FakeSocialNetwork::LogInWithReadPermissions(std::vector<std::string> permissions, LoginCompletion done) {
  calls_.Record("LogInWithReadPermissions", {Join(permissions)});
  LogIn(false, std::move(permissions), std::move(done));
}

void FakeSocialNetwork::LogInWithPublishPermissions(std::vector<std::string> permissions, LoginCompletion done) {
  calls_.Record("LogInWithPublishPermissions", {Join(permissions)});
  LogIn(true, std::move(permissions), std::move(done));
}

void FakeSocialNetwork::LogIn(bool publish, std::vector<std::string> permissions, LoginCompletion done) {
  // The slot counts as taken both while a login waits for the test and while its answer sits in
  // the queue.
  if (waitingLogin_ || loginAnswerPosted_) {
    SocialLoginResult busy;
    busy.status = SocialLoginResult::Status::Error;
    busy.error = "login already in progress";
    // Posted directly instead of through PostLogin, which would set and later clear
    // `loginAnswerPosted_` on behalf of the login still in progress.
    queue_.Post([done = std::move(done), busy] {
      if (done) done(busy);
    });
    return;
  }
  WaitingLogin login{publish, std::move(permissions), std::move(done)};
  if (!scriptedLogins_.empty()) {
    SocialLoginResult result = std::move(scriptedLogins_.front());
    scriptedLogins_.pop_front();
    PostLogin(std::move(login), std::move(result));
    return;
  }
  waitingLogin_ = std::move(login);
}

bool FakeSocialNetwork::AnswerLogin(SocialLoginResult result) {
  if (!waitingLogin_) return false;
  WaitingLogin login = std::move(*waitingLogin_);
  // Moving out of an optional leaves it engaged, so without the reset IsLoginWaiting() would stay
  // true and later logins would be refused as busy.
  waitingLogin_.reset();
  PostLogin(std::move(login), std::move(result));
  return true;
}

void FakeSocialNetwork::PostLogin(WaitingLogin login, SocialLoginResult result) {
  loginAnswerPosted_ = true;
  queue_.Post([this, login = std::move(login), result = std::move(result)]() mutable {
    // Cleared before the completion runs, so that the completion may start another login.
    loginAnswerPosted_ = false;
    if (result.status == SocialLoginResult::Status::Success) {
      // The game builds graph paths from this id.
      if (!IsValidSocialId(result.accessToken.userId) || result.accessToken.token.empty()) {
        result = SocialLoginResult{SocialLoginResult::Status::Error, {}, "invalid access token"};
      } else {
        SocialAccessToken granted = std::move(result.accessToken);
        // A publish login adds to the permissions the read login granted.
        if (login.publish && token_ && token_->userId == granted.userId) {
          // Old permissions are appended unless already present: a token with {a, b} and a publish
          // answer with {b, c} give {b, c, a}. A read login, or a different user id, replaces the
          // token outright.
          for (auto& p : token_->permissions) {
            if (std::find(granted.permissions.begin(), granted.permissions.end(), p) == granted.permissions.end()) {
              granted.permissions.push_back(p);
            }
          }
        }
        // Stored before `done` is called, so AccessToken() inside the completion already returns
        // the merged token that the result carries. Failed and cancelled logins leave the earlier
        // token in place.
        token_ = granted;
        result.accessToken = std::move(granted);
      }
    }
    if (login.done) login.done(result);
  });
}

void FakeSocialNetwork::LogOut() {
  calls_.Record("LogOut");
  token_.reset();
}

// Graph requests.

void FakeSocialNetwork::Graph(GraphRequest request, GraphCompletion done) {
  calls_.Record("Graph", {request.method == GraphMethod::Get ? "GET" : "POST", request.path});
  // Recorded ahead of the checks, so refused requests show up in GraphRequests() too.
  graphRequests_.push_back(request);
  // The refusals come before the script lookup, so a refused request does not use up a scripted
  // answer.
  if (!IsValidGraphPath(request.path)) {
    PostGraph(std::move(done), Failure("invalid path"));
    return;
  }
  if (ParamBytes(request.params) > kMaxGraphRequestBytes) {
    PostGraph(std::move(done), Failure("request too large"));
    return;
  }
  if (!token_) {
    PostGraph(std::move(done), Failure("not logged in"));
    return;
  }
  auto it = scriptedGraph_.find(request.path);
  // A path whose answers have all been used keeps its empty deque in the map, so finding the key
  // is not enough.
  if (it != scriptedGraph_.end() && !it->second.empty()) {
    GraphResponse response = std::move(it->second.front());
    it->second.pop_front();
    PostGraph(std::move(done), std::move(response));
    return;
  }
  waitingGraph_.push_back({std::move(request), std::move(done)});
}

void FakeSocialNetwork::ScriptGraph(std::string path, GraphResponse response) {
  scriptedGraph_[std::move(path)].push_back(std::move(response));
}

bool FakeSocialNetwork::AnswerGraph(std::string_view path, GraphResponse response) {
  auto it = std::find_if(waitingGraph_.begin(), waitingGraph_.end(),
                         [&](const WaitingGraph& w) { return w.request.path == path; });
  if (it == waitingGraph_.end()) return false;
  // The completion must be moved out before the erase destroys the entry that holds it.
  GraphCompletion done = std::move(it->done);
  waitingGraph_.erase(it);
  PostGraph(std::move(done), std::move(response));
  return true;
}

std::vector<GraphRequest> FakeSocialNetwork::WaitingGraphRequests() const {
  std::vector<GraphRequest> out;
  for (const auto& w : waitingGraph_) out.push_back(w.request);
  return out;
}

void FakeSocialNetwork::PostGraph(GraphCompletion done, GraphResponse response) {
  // The size check runs while posting, so the queue already holds the final answer or the error
  // that replaced it.
  queue_.Post([done = std::move(done), response = Checked(std::move(response))] {
    if (done) done(response);
  });
}

// Dialogs.

void FakeSocialNetwork::ShareLink(ShareLinkContent content, ShareCompletion done) {
  calls_.Record("ShareLink", {content.link, content.title});
  if (IsDialogOpen()) {
    // Passing false keeps this refusal from clearing `dialogAnswerPosted_`, which belongs to the
    // dialog that is open. The refused content is not added to `shares_`.
    PostShare(std::move(done), ShareResult{ShareResult::Status::Error, {}, "a dialog is already open"}, false);
    return;
  }
  shares_.push_back(std::move(content));
  if (!scriptedShares_.empty()) {
    ShareResult result = std::move(scriptedShares_.front());
    scriptedShares_.pop_front();
    PostShare(std::move(done), std::move(result), true);
    return;
  }
  waitingShare_ = std::move(done);
}

bool FakeSocialNetwork::AnswerShare(ShareResult result) {
  if (!waitingShare_) return false;
  ShareCompletion done = std::move(*waitingShare_);
  waitingShare_.reset();
  PostShare(std::move(done), std::move(result), true);
  return true;
}

void FakeSocialNetwork::PostShare(ShareCompletion done, ShareResult result, bool closesDialog) {
  // Takes over from `waitingShare_`, which AnswerShare has just emptied, so IsDialogOpen() stays
  // true until delivery. It is cleared before `done`, which may therefore open the next dialog.
  if (closesDialog) dialogAnswerPosted_ = true;
  queue_.Post([this, closesDialog, done = std::move(done), result = std::move(result)] {
    if (closesDialog) dialogAnswerPosted_ = false;
    if (done) done(result);
  });
}

void FakeSocialNetwork::Invite(InviteRequest request, InviteCompletion done) {
  calls_.Record("Invite", {request.title, request.message});
  if (IsDialogOpen()) {
    // The 0 has no effect, since the recipient limit is checked only for a Sent result.
    PostInvite(std::move(done), 0, InviteResult{InviteResult::Status::Error, {}, "a dialog is already open"}, false);
    return;
  }
  // Copied first because the next line moves the request away; the limit is needed again when the
  // answer is checked.
  const int maxRecipients = request.maxRecipients;
  invites_.push_back(std::move(request));
  if (!scriptedInvites_.empty()) {
    InviteResult result = std::move(scriptedInvites_.front());
    scriptedInvites_.pop_front();
    PostInvite(std::move(done), maxRecipients, std::move(result), true);
    return;
  }
  waitingInvite_.emplace(std::move(done), maxRecipients);
}

bool FakeSocialNetwork::AnswerInvite(InviteResult result) {
  if (!waitingInvite_) return false;
  // The limit was parked beside the completion, so a late answer is checked against the request it
  // belongs to.
  auto [done, maxRecipients] = std::move(*waitingInvite_);
  waitingInvite_.reset();
  PostInvite(std::move(done), maxRecipients, std::move(result), true);
  return true;
}

void FakeSocialNetwork::PostInvite(InviteCompletion done, int maxRecipients, InviteResult result,
                                   bool closesDialog) {
  if (closesDialog) dialogAnswerPosted_ = true;
  if (result.status == InviteResult::Status::Sent) {
    // A positive `maxRecipients` can only lower the cap; zero or less means `kMaxInvitedIds`
    // alone. With `maxRecipients` 3, an answer with 4 ids becomes an error, as does one with a
    // single unfit id. No ids at all passes.
    const std::size_t limit =
        maxRecipients > 0 ? std::min<std::size_t>(static_cast<std::size_t>(maxRecipients), kMaxInvitedIds)
                          : kMaxInvitedIds;
    const bool idsFit = std::all_of(result.invitedIds.begin(), result.invitedIds.end(),
                                    [](const std::string& id) { return IsValidSocialId(id); });
    if (result.invitedIds.size() > limit || !idsFit) {
      result = InviteResult{InviteResult::Status::Error, {}, "invalid answer"};
    }
  }
  queue_.Post([this, closesDialog, done = std::move(done), result = std::move(result)] {
    if (closesDialog) dialogAnswerPosted_ = false;
    if (done) done(result);
  });
}

}  // namespace bw
