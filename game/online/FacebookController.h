#pragma once
// The game's side of the social network: login and its one-time reward, the player's
// name and picture, the friends' scores (checked, posted, read back into a board and,
// for the rivals loader, into the rival lists), sharing and invitations.
//
// Each score exchange is its own FriendsExchange: the leaderboard page and the rivals
// loader can run theirs at the same time without reading each other's flags.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Methods.h"
#include "game/online/BoardView.h"
#include "game/online/LeaderboardProtocol.h"

namespace bw {
struct GraphResponse;
struct SocialLoginResult;
struct InviteResult;
}  // namespace bw

struct FriendScore {
  std::string userId;
  std::string name;
  int score = 0;
};

// One exchange: read the player's stored entry, post the better score, read the
// friends' board. Flags only ever go from false to true.
struct FriendsExchange {
  bool fillRivals = false;  // collect the friends at or above the player's best into `rivals`
  bool isPostDone = false;  // the post was answered (whatever the answer)
  bool isGetDone = false;   // the friends board is built
  int postedScore = 0;
  std::vector<FriendScore> friends;
  std::vector<online::Rival> rivals;
  online::BuiltBoard board;  // the built board, not parented (not built for rivals)
  std::function<void()> onDone;  // runs once isGetDone is set
};

class FacebookController : public bw::Component {
  BW_COMPONENT(FacebookController, bw::Component)
 public:
  bw::Handle<bw::GameObject> panelListFriend;  // board template
  int oldScore = 0;  // the player's score as last read from the network

  void Fields(bw::FieldVisitor& v) override {
    v("panelListFriend", panelListFriend);
    v("oldScore", oldScore);
  }
  static void RegisterMethods(bw::MethodBinder<FacebookController>& m);

  void Awake() override;

  void FBlogin();
  void SetInit();
  void DealWithFBMenus(bool isLoggedIn);

  // Starts a score exchange once logged in; null when not logged in.
  std::shared_ptr<FriendsExchange> StartScoreExchange(bool fillRivals);

  // The invitation dialog no code of the game calls, for scene controls.
  void InviteFriends();
  // The main page's direct share, and its invitation once the day's coins are spent.
  void ShareLinkGame();
  void InviteWithoutReward();

  static std::vector<FriendScore> DeserializeScores(const std::string& response);
  // "/{id}/picture" and its query, as the network's address of a picture.
  static std::string GetPictureURL(const std::string& facebookID, int width = 0, int height = 0,
                                   const std::string& type = {});
  // The graph API's base address (BRINDLEWICK_GRAPH_BASE), empty when unset.
  static std::string GraphBase();

 private:
  void LoginReadCallback(const bw::SocialLoginResult& result);
  void ReadOwnEntry(std::shared_ptr<FriendsExchange> exchange);
  void PostScore(std::shared_ptr<FriendsExchange> exchange, int score);
  void ReadFriends(std::shared_ptr<FriendsExchange> exchange);
  void OnGetScore(const std::shared_ptr<FriendsExchange>& exchange, const bw::GraphResponse& response);
  void LoadRowPicture(const bw::Handle<bw::Image>& avatar, const std::string& userId);
};

// The share button's actions on the global state (the share box calls ClickShareFB).
namespace social {
bool CheckReceivedFB();
void ClickShareFB();
void RewardShareFB();
// The share description: "<detail>. <start> <score> <end>" in the current language.
std::string ShareDescription();
}  // namespace social
