#pragma once
// The social network's client: login, graph requests, the share-link and invite
// dialogs. Each request takes a completion that runs once, inside a later Pump().
// Graph answers are handed over as text; the game parses the JSON itself.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/services/Service.h"

namespace bw {

struct SocialAccessToken {
  std::string token;
  std::string userId;
  std::vector<std::string> permissions;
};

struct SocialLoginResult {
  enum class Status { Success, Cancelled, Error };
  Status status = Status::Cancelled;
  SocialAccessToken accessToken;  // on success
  std::string error;              // on error
};

enum class GraphMethod { Get, Post };

// One name=value pair of a query (GET) or of a form (POST). The client encodes names
// and values, so nothing in a value can reach the path or add a parameter.
using GraphParams = std::vector<std::pair<std::string, std::string>>;

struct GraphRequest {
  std::string path;  // node path only, "/me/picture"; see IsValidGraphPath
  GraphMethod method = GraphMethod::Get;
  GraphParams params;
};

struct GraphResponse {
  std::string error;                  // empty on success
  std::string text;                   // the answer's body (JSON for most paths)
  std::vector<std::uint8_t> picture;  // encoded picture bytes, for picture paths
};

struct ShareLinkContent {
  std::string link;
  std::string title;
  std::string description;
  std::string pictureUrl;
};

struct ShareResult {
  enum class Status { Posted, Cancelled, Error };
  Status status = Status::Cancelled;
  std::string postId;
  std::string error;
};

struct InviteRequest {
  std::string message;
  std::string title;
  int maxRecipients = 0;  // 0: no limit beyond the network's own
  std::string data;
};

struct InviteResult {
  enum class Status { Sent, Cancelled, Error };
  Status status = Status::Cancelled;
  std::vector<std::string> invitedIds;  // when sent
  std::string error;
};

// Caps on what an answer may bring back; a larger one arrives as an error.
inline constexpr std::size_t kMaxGraphAnswerBytes = 1 << 20;
inline constexpr std::size_t kMaxGraphPictureBytes = 4 << 20;
inline constexpr std::size_t kMaxInvitedIds = 1000;
inline constexpr std::size_t kMaxSocialIdBytes = 64;

// A node path is "/" followed by segments of letters, digits, '_', '.' and '-' (no empty
// segment, no "." or ".."), at most 512 bytes, with no query: parameters go in GraphParams.
// A request with any other path is answered with an error.
bool IsValidGraphPath(std::string_view path);
// True for an id the network hands out ("10153", "me"): fit to be a path segment.
bool IsValidSocialId(std::string_view id);

class SocialNetwork : public Service {
 public:
  using InitCompletion = std::function<void()>;
  using LoginCompletion = std::function<void(const SocialLoginResult&)>;
  using GraphCompletion = std::function<void(const GraphResponse&)>;
  using ShareCompletion = std::function<void(const ShareResult&)>;
  using InviteCompletion = std::function<void(const InviteResult&)>;

  // Readies the client; `done` runs once it is (also when it already was).
  virtual void Init(InitCompletion done) = 0;
  virtual bool IsInitialised() const = 0;
  // Tells the network the app started or came back to the foreground.
  virtual void ActivateApp() = 0;

  virtual void LogInWithReadPermissions(std::vector<std::string> permissions, LoginCompletion done) = 0;
  virtual void LogInWithPublishPermissions(std::vector<std::string> permissions, LoginCompletion done) = 0;
  virtual void LogOut() = 0;
  virtual bool IsLoggedIn() const = 0;
  virtual std::optional<SocialAccessToken> AccessToken() const = 0;

  virtual void Graph(GraphRequest request, GraphCompletion done) = 0;

  // One dialog at a time: a second one while another is open ends with an error.
  virtual void ShareLink(ShareLinkContent content, ShareCompletion done) = 0;
  virtual void Invite(InviteRequest request, InviteCompletion done) = 0;
};

}  // namespace bw
