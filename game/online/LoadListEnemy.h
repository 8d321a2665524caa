#pragma once
// Fills the rivals the HUD and the track show (Modules::fbNameEnemy, fbHighScore,
// fbAvatarEnemy) at each return to the menu: the players of the country board at or
// above the player's best, or, with social rivals chosen, the friends who are.
// Each CallStart starts a new exchange; answers of an earlier one are dropped.
#include <memory>

#include "engine/scene/Component.h"
#include "engine/scene/Methods.h"
#include "engine/scene/Routine.h"

class FacebookController;
struct FriendsExchange;

class LoadListEnemy : public bw::Component {
  BW_COMPONENT(LoadListEnemy, bw::Component)
 public:
  bw::Handle<FacebookController> fbController;
  bool statusPost = false;

  void Fields(bw::FieldVisitor& v) override { v("fbController", fbController); }
  static void RegisterMethods(bw::MethodBinder<LoadListEnemy>& m);

  void CallStart();
  void PostScoreFBNew();

 private:
  bw::Routine PostThenReadCountry(int generation);
  FacebookController* Controller();

  int generation_ = 0;
  std::shared_ptr<FriendsExchange> friends_;
};
