#pragma once
// A social network on the desktop: a small social graph kept in a JSON file (the user
// logged in, their friends and everyone's score), so a player can log in and see
// friends without an outside network. The file:
//
//   {"user": {"id": "1001", "name": "Alex Moreau", "score": 0, "picture": "alex.png"},
//    "friends": [{"id": "1002", "name": "Anna Maria Lopez", "score": 900}],
//    "loggedIn": false}
//
// "picture" is a PNG or JPEG beside the file; without one a plain square of a colour
// drawn from the id is used. Login state and posted scores are written back to the
// file (whole, through a temporary file), so they last between launches. Completions
// run in the next Pump(), never inside the call.
#include <filesystem>
#include <memory>

#include "engine/services/SocialNetwork.h"

namespace bw {

class LocalSocialNetwork final : public SocialNetwork {
 public:
  // A missing or unreadable file is a network without a user: every login fails
  // with an error naming the file.
  explicit LocalSocialNetwork(std::filesystem::path file);
  ~LocalSocialNetwork() override;

  void Pump() override;
  void Init(InitCompletion done) override;
  bool IsInitialised() const override;
  void ActivateApp() override {}
  void LogInWithReadPermissions(std::vector<std::string> permissions, LoginCompletion done) override;
  void LogInWithPublishPermissions(std::vector<std::string> permissions, LoginCompletion done) override;
  void LogOut() override;
  bool IsLoggedIn() const override;
  std::optional<SocialAccessToken> AccessToken() const override;
  void Graph(GraphRequest request, GraphCompletion done) override;
  void ShareLink(ShareLinkContent content, ShareCompletion done) override;
  void Invite(InviteRequest request, InviteCompletion done) override;

  // The file the game uses: UserDataFolder()/social.json.
  static std::filesystem::path DefaultFile();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bw
