/*
 * Connects the game's global state to the social network: login, profile, scores, sharing and
 * invitations. Awake initialises the network, and both that and a login end in DealWithFBMenus,
 * which loads the name and picture into Modules. A score exchange is a chain of requests, each
 * started from the reply to the one before: own entry, post, friends' board. Its state lives in a
 * shared FriendsExchange that the callbacks keep alive, while the controller itself is held only
 * through a handle that each reply tests.
 */
#include "game/online/FacebookController.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/base/Log.h"
#include "engine/image/ImageCodec.h"
#include "engine/image/Sprite.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/services/Services.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/core/Modules.h"
#include "game/localisation/AllLanguages.h"
#include "game/online/PageAchievement.h"
#include "game/online/PictureFetch.h"
#include "game/online/SocialBoxes.h"

BW_REGISTER_COMPONENT(FacebookController)

namespace {

constexpr int kLoginReward = 10000;

// Ties go to the even number in the default rounding mode, so 2.5 gives 2 and 3.5 gives 4. NaN and
// infinity give 0, because converting them to int is undefined.
int Nearest(float value) { return std::isfinite(value) ? static_cast<int>(std::nearbyint(value)) : 0; }

// Without a space, find returns npos and substr keeps the whole name; "Ann Lee" becomes "Ann".
std::string FirstName(const std::string& name) { return name.substr(0, name.find(' ')); }

// Returns null when the bytes do not decode, so callers test the result and keep the picture they
// had.
std::shared_ptr<bw::Sprite> SpriteOf(const std::vector<std::uint8_t>& bytes) {
  auto decoded = bw::DecodeImage(bytes, online::PictureLimits());
  if (!decoded) return nullptr;
  return bw::Sprite::Create(decoded.texture, bw::PixelRect{0, 0, online::kPictureSide, online::kPictureSide},
                            bw::Vec2(0, 0));
}

bw::GraphParams PictureParams() { return {{"width", "128"}, {"height", "128"}}; }

// Empty when there is no access token; callers have to handle that case.
std::string UserId() {
  auto token = bw::CurrentSocialNetwork().AccessToken();
  return token ? token->userId : std::string();
}

}  // namespace

void FacebookController::RegisterMethods(bw::MethodBinder<FacebookController>& m) {
  m.Add("FBlogin", &FacebookController::FBlogin);
  m.Add("InviteFriends", &FacebookController::InviteFriends);
  m.Add("ShareLinkGame", &FacebookController::ShareLinkGame);
  m.Add("InviteWithoutReward", &FacebookController::InviteWithoutReward);
}

void FacebookController::ShareLinkGame() { social::ClickShareFB(); }
void FacebookController::InviteWithoutReward() { social::InviteWithReward(false); }

void FacebookController::Awake() {
  world().DontDestroyOnLoad(&gameObject());
  auto& network = bw::CurrentSocialNetwork();
  // Initialisation may finish after this component is destroyed, so the callback holds a handle
  // and tests it instead of using this.
  bw::Handle<FacebookController> self(this);
  if (network.IsInitialised()) {
    network.ActivateApp();
    SetInit();
  } else {
    network.Init([self] {
      bw::CurrentSocialNetwork().ActivateApp();
      if (self) self->SetInit();
    });
  }
  Modules::facebookController = &gameObject();
}

void FacebookController::FBlogin() {
  bw::Handle<FacebookController> self(this);
  bw::CurrentSocialNetwork().LogInWithReadPermissions({"user_friends", "public_profile", "email"},
                                                      [self](const bw::SocialLoginResult& result) {
                                                        if (self) self->LoginReadCallback(result);
                                                      });
}

// Only an Error status stops here. For any other result IsLoggedIn decides, so a login that ended
// without a session gets no reward.
void FacebookController::LoginReadCallback(const bw::SocialLoginResult& result) {
  if (result.status == bw::SocialLoginResult::Status::Error) {
    bw::DebugLog(result.error);
    return;
  }
  auto& network = bw::CurrentSocialNetwork();
  if (network.IsLoggedIn()) {
    bw::DebugLog("FB is logged in");
    // The answer is ignored: the reward and the profile loading below do not wait for the publish
    // permission.
    network.LogInWithPublishPermissions({"publish_actions"}, [](const bw::SocialLoginResult&) {});
    if (Modules::bonusFacebook == "No") {
      // Mark the reward given before paying it, so no second login can pay it again.
      Modules::bonusFacebook = "Yes";
      Modules::SaveBonusFacebook();
      Modules::totalCoin += kLoginReward;
      Modules::SaveCoin();
      // An open achievement page already shows a coin total, so its text is refreshed here to
      // match the new one.
      if (Modules::containAchievement && Modules::containAchievement->activeInHierarchy()) {
        auto* camera = Modules::containAchievement->FindChild("MainCamera");
        auto* page = camera ? camera->GetComponent<PageAchievement>() : nullptr;
        if (page && page->textCoin) page->textCoin->SetPlainText(std::to_string(Modules::totalCoin));
      }
    }
  } else {
    bw::DebugLog("FB is not logged in");
  }
  DealWithFBMenus(network.IsLoggedIn());
}

void FacebookController::SetInit() { DealWithFBMenus(bw::CurrentSocialNetwork().IsLoggedIn()); }

// Sends two independent requests whose replies may come in either order. Their callbacks write
// only to Modules, so they need no handle to this component.
void FacebookController::DealWithFBMenus(bool isLoggedIn) {
  if (!isLoggedIn) return;
  auto& network = bw::CurrentSocialNetwork();
  network.Graph({"/me", bw::GraphMethod::Get, {{"fields", "first_name"}}}, [](const bw::GraphResponse& r) {
    if (!r.error.empty()) return bw::DebugLog(r.error);
    // With exceptions turned off, bad JSON yields a discarded value, which fails the is_object
    // test below.
    auto json = nlohmann::json::parse(r.text, nullptr, false);
    if (json.is_object() && json.contains("first_name") && json["first_name"].is_string()) {
      Modules::fbName = json["first_name"].get<std::string>();
    }
  });
  bw::GraphParams params{{"type", "square"}, {"height", "128"}, {"width", "128"}};
  network.Graph({"/me/picture", bw::GraphMethod::Get, params}, [](const bw::GraphResponse& r) {
    if (r.picture.empty()) return;
    auto sprite = SpriteOf(r.picture);
    if (!sprite) return;
    Modules::fbMyAvatar = sprite;
    std::string base = GraphBase();
    std::string id = UserId();
    // Both the base and the id are needed, otherwise the link is the text "Null". No slash is put
    // between them, so the base has to end with its own.
    Modules::fbLinkAvatar = base.empty() || id.empty() ? "Null" : base + id + "/picture?g&width=128&height=128";
    bw::DebugLog(Modules::fbLinkAvatar);
  });
  Modules::fbID = UserId();
}

// The exchange is returned while its requests are still under way, so the caller follows it
// through its flags or onDone. If the controller is destroyed midway, the chain stops, isGetDone
// stays false and onDone does not run.
std::shared_ptr<FriendsExchange> FacebookController::StartScoreExchange(bool fillRivals) {
  if (!bw::CurrentSocialNetwork().IsLoggedIn()) return nullptr;
  auto exchange = std::make_shared<FriendsExchange>();
  exchange->fillRivals = fillRivals;
  ReadOwnEntry(exchange);
  return exchange;
}

void FacebookController::ReadOwnEntry(std::shared_ptr<FriendsExchange> exchange) {
  bw::Handle<FacebookController> self(this);
  std::string id = UserId();
  // The id becomes part of the request path, so a missing or invalid one is replaced by the
  // network's own name for the current user.
  if (!bw::IsValidSocialId(id)) id = "me";
  bw::CurrentSocialNetwork().Graph({"/" + id + "/scores", bw::GraphMethod::Get, {}},
                                   [self, exchange](const bw::GraphResponse& r) {
                                     if (!self) return;
                                     // An error is parsed as empty text and gives no entries,
                                     // which leaves oldScore at its earlier value.
                                     auto own = DeserializeScores(r.error.empty() ? r.text : std::string());
                                     if (!own.empty()) self->oldScore = own.front().score;
                                     // With oldScore at 1200, a best of 900.4 rounds to 900 and
                                     // 1200 is posted again; a best of 1500.6 posts 1501.
                                     int best = Nearest(Modules::totalScore);
                                     // The network keeps the higher of the two.
                                     self->PostScore(exchange, self->oldScore < best ? best : self->oldScore);
                                   });
}

void FacebookController::PostScore(std::shared_ptr<FriendsExchange> exchange, int score) {
  bw::Handle<FacebookController> self(this);
  exchange->postedScore = score;
  bw::CurrentSocialNetwork().Graph({"/me/scores", bw::GraphMethod::Post, {{"score", std::to_string(score)}}},
                                   [self, exchange](const bw::GraphResponse& r) {
                                     bw::DebugLog("Post score " + (r.error.empty() ? r.text : r.error));
                                     // Set after a failed post as well, and the friends' board is
                                     // still read, so a refused score does not hold up the
                                     // exchange.
                                     exchange->isPostDone = true;
                                     if (self) self->ReadFriends(exchange);
                                   });
}

void FacebookController::ReadFriends(std::shared_ptr<FriendsExchange> exchange) {
  bw::Handle<FacebookController> self(this);
  bw::CurrentSocialNetwork().Graph({"/app/scores", bw::GraphMethod::Get, {{"fields", "score,user.limit(30)"}}},
                                   [self, exchange](const bw::GraphResponse& r) {
                                     if (self) self->OnGetScore(exchange, r);
                                   });
}

void FacebookController::OnGetScore(const std::shared_ptr<FriendsExchange>& exchange, const bw::GraphResponse& r) {
  exchange->friends = DeserializeScores(r.error.empty() ? r.text : std::string());
  // When countryEnemy is 1, a rivals request is handled like a plain one: the rival list stays
  // empty and a board is built if there is a template.
  bool rivals = exchange->fillRivals && Modules::countryEnemy != 1;
  std::vector<online::BoardLine> lines;
  for (std::size_t i = 0; i < exchange->friends.size(); ++i) {
    const auto& f = exchange->friends[i];
    std::string shown = FirstName(f.name);
    // The rank is the entry's position in the reply, counted from 1; nothing here sorts the list.
    lines.push_back({shown, std::to_string(f.score), std::to_string(i + 1)});
    // Compares with the unrounded best: at 1500.4 a friend with 1500 is left out and one with 1501
    // is taken. An equal score counts as a rival.
    if (rivals && static_cast<float>(f.score) >= Modules::totalScore) {
      std::string base = GraphBase();
      exchange->rivals.push_back(
          {shown, base.empty() ? "Null" : base + f.userId + "/picture?g&width=128&height=128", f.score});
    }
  }
  if (panelListFriend && !rivals) {
    exchange->board = online::BuildBoard(*panelListFriend, lines);
    for (std::size_t i = 0; i < exchange->board.avatars.size() && i < exchange->friends.size(); ++i) {
      LoadRowPicture(exchange->board.avatars[i], exchange->friends[i].userId);
    }
  }
  // Set before onDone runs, so the callback finds the friends, rivals and board in place. Row
  // pictures may still be loading then.
  exchange->isGetDone = true;
  if (exchange->onDone) exchange->onDone();
}

void FacebookController::LoadRowPicture(const bw::Handle<bw::Image>& avatar, const std::string& userId) {
  // The id goes into the request path, so a row without a valid one keeps the template's picture.
  if (!avatar || !bw::IsValidSocialId(userId)) return;
  bw::CurrentSocialNetwork().Graph({"/" + userId + "/picture", bw::GraphMethod::Get, PictureParams()},
                                   [avatar](const bw::GraphResponse& r) {
                                     if (!r.error.empty()) return bw::DebugLog(r.error);
                                     // Tested again because the board may have been destroyed
                                     // while the picture was loading.
                                     if (!avatar) return;
                                     if (auto sprite = SpriteOf(r.picture)) avatar->sprite = sprite;
                                   });
}

// Text that is not an object with a "data" array gives an empty list. Entries without a numeric
// score or a user object are skipped, while a missing name or id only leaves that string empty.
std::vector<FriendScore> FacebookController::DeserializeScores(const std::string& response) {
  std::vector<FriendScore> out;
  auto json = nlohmann::json::parse(response, nullptr, false);
  if (!json.is_object() || !json.contains("data") || !json["data"].is_array()) return out;
  for (const auto& entry : json["data"]) {
    if (!entry.is_object() || !entry.contains("score") || !entry["score"].is_number()) continue;
    if (!entry.contains("user") || !entry["user"].is_object()) continue;
    const auto& user = entry["user"];
    FriendScore f;
    if (user.contains("name") && user["name"].is_string()) f.name = user["name"].get<std::string>();
    if (user.contains("id") && user["id"].is_string()) f.userId = user["id"].get<std::string>();
    double score = entry["score"].get<double>();
    // The limit keeps the cast below within a 32-bit int, whose maximum is 2147483647. The cast
    // drops the fraction, so 1200.9 becomes 1200.
    if (!std::isfinite(score) || std::abs(score) > 2e9) continue;
    f.score = static_cast<int>(score);
    out.push_back(std::move(f));
  }
  return out;
}

// Sizes of zero or less and an empty type are left out. Id "42" with width 128 and type "square"
// gives "/42/picture?g&width=128&type=square"; with no options it is "/42/picture". The bare "g"
// lets every option start with "&".
std::string FacebookController::GetPictureURL(const std::string& facebookID, int width, int height,
                                              const std::string& type) {
  std::string query;
  if (width > 0) query += "&width=" + std::to_string(width);
  if (height > 0) query += "&height=" + std::to_string(height);
  if (!type.empty()) query += "&type=" + type;
  std::string path = "/" + facebookID + "/picture";
  return query.empty() ? path : path + "?g" + query;
}

std::string FacebookController::GraphBase() {
  const char* v = std::getenv("BRINDLEWICK_GRAPH_BASE");
  return v ? std::string(v) : std::string();
}

void FacebookController::InviteFriends() {
  bw::InviteRequest request{"This game is awesome, join me. now.", "Invite your friends to join you", 0, ""};
  bw::CurrentSocialNetwork().Invite(request, [](const bw::InviteResult&) {});
}

namespace social {

bool CheckReceivedFB() {
  return std::find(Modules::listHeroUnlock.begin(), Modules::listHeroUnlock.end(), Modules::codeHeroReward) !=
         Modules::listHeroUnlock.end();
}

// The language index is used unchecked, so it must be valid for all three text tables.
std::string ShareDescription() {
  const int lang = Modules::indexLanguage;
  char score[32];
  // Keeps seven significant digits without trailing zeros: 1234.5 prints as "1234.5", while
  // 12345678 turns into "1.234568e+07".
  std::snprintf(score, sizeof score, "%.7g", static_cast<double>(Modules::totalScore));
  return AllLanguages::menuInforDetail[lang] + ". " + AllLanguages::menuInforStart[lang] + " " + score + " " +
         AllLanguages::menuInforEnd[lang];
}

void ClickShareFB() {
  bw::ShareLinkContent content{Modules::linkChange + Modules::linkStoreGame, "Brindlewick", ShareDescription(),
                               Modules::linkIconGame};
  bw::CurrentSocialNetwork().ShareLink(content, [](const bw::ShareResult&) { RewardShareFB(); });
}

void RewardShareFB() {
  // Makes a repeated share harmless: the hero code is added and the list saved only when the code
  // is not there yet.
  if (CheckReceivedFB()) return;
  Modules::listHeroUnlock.push_back(Modules::codeHeroReward);
  Modules::SaveListHeroUnlock();
}

}  // namespace social
