/*
 * Refills the three rival lists in Modules from one of two sources. CallStart clears them and
 * starts either a post followed by a country board read, or a once-a-second retry that waits for
 * the social login and then starts a friends exchange. Each start takes a new generation number,
 * which late answers compare with before they write. The lists run parallel, so one index gives a
 * rival's name, score and picture.
 */
#include "game/online/LoadListEnemy.h"

#include "engine/scene/GameObject.h"
#include "engine/services/Services.h"
#include "game/core/Modules.h"
#include "game/online/FacebookController.h"
#include "game/online/LeaderboardClient.h"
#include "game/online/LeaderboardProtocol.h"

BW_REGISTER_COMPONENT(LoadListEnemy)

void LoadListEnemy::RegisterMethods(bw::MethodBinder<LoadListEnemy>& m) {
  m.Add("CallStart", &LoadListEnemy::CallStart);
  m.Add("LoadListEnemy", &LoadListEnemy::CallStart);  // what the run reset sends
  m.Add("PostScoreFBNew", &LoadListEnemy::PostScoreFBNew);
}

FacebookController* LoadListEnemy::Controller() {
  if (!fbController && Modules::facebookController) {
    fbController = Modules::facebookController->GetComponent<FacebookController>();
  }
  return fbController.get();
}

void LoadListEnemy::CallStart() {
  ++generation_;
  statusPost = false;
  friends_.reset();
  // A retry left over from the last start would otherwise run beside the new one.
  CancelInvoke("PostScoreFBNew");
  Modules::fbAvatarEnemy.clear();
  Modules::fbNameEnemy.clear();
  Modules::fbHighScore.clear();
  if (Modules::countryEnemy == 1) {
    StartCoroutine(PostThenReadCountry(generation_));
  } else {
    Invoke("PostScoreFBNew", 0);
  }
}

bw::Routine LoadListEnemy::PostThenReadCountry(int generation) {
  auto post = online::PostScore();
  co_await *post;
  // Finish comes before the generation check so that a superseded post still gives its races back
  // on failure.
  statusPost = post->Finish();
  if (generation != generation_) co_return;
  // The post only has to come first so the board ranks the newest best; the rivals are
  // read from the board whatever the post's answer was.
  auto request = online::FetchBoard(online::BoardKind::Country);
  co_await request;
  std::string text = online::AnswerText(*request);
  request->Release();
  // The board request also took time, so the check is repeated.
  if (generation != generation_) co_return;
  for (const auto& rival : online::ExtractRivals(text, Modules::totalScore)) {
    Modules::fbNameEnemy.push_back(rival.name);
    Modules::fbHighScore.push_back(static_cast<float>(rival.score));
    Modules::fbAvatarEnemy.push_back(rival.avatar);
  }
}

void LoadListEnemy::PostScoreFBNew() {
  auto* controller = Controller();
  if (!controller || !bw::CurrentSocialNetwork().IsLoggedIn()) {
    Invoke("PostScoreFBNew", 1);
    return;
  }
  // The controller fills the rival lists from this exchange's friends answer.
  friends_ = controller->StartScoreExchange(true);
  if (!friends_) return;
  bw::Handle<LoadListEnemy> self(this);
  const int generation = generation_;
  // The callback lives inside the exchange, so a strong pointer here would make the exchange keep
  // itself alive.
  std::weak_ptr<FriendsExchange> weak = friends_;
  friends_->onDone = [self, generation, weak] {
    auto exchange = weak.lock();
    if (!self || !exchange || generation != self->generation_) return;
    for (const auto& rival : exchange->rivals) {
      Modules::fbNameEnemy.push_back(rival.name);
      Modules::fbHighScore.push_back(static_cast<float>(rival.score));
      Modules::fbAvatarEnemy.push_back(rival.avatar);
    }
  };
}
