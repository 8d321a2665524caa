#pragma once
// The random-matchmaking box: connects, joins a random room or makes one, shows both
// pictures and counts down from 3 once the room is full; at 0 the master starts the
// race. A failed request is asked again on the next check, and the count-down stops as
// soon as its room is gone.
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace bw {
class GameObject;
class Image;
}  // namespace bw

class MessageFindOpponent : public bw::Component {
  BW_COMPONENT(MessageFindOpponent, bw::Component)
 public:
  bw::Handle<bw::Image> myAvatar;
  bw::Handle<bw::Image> enemyAvatar;
  bw::Handle<bw::GameObject> iconLoading;
  bw::Handle<bw::GameObject> numLoading;
  bool randomRoom = false;
  int countTime = 3;
  bool isClose = false;

  void Fields(bw::FieldVisitor& v) override;
  static void RegisterMethods(bw::MethodBinder<MessageFindOpponent>& m);

  void CallStart();
  void CheckRooms();
  void RunCountTime();
  void UpdateAvatarEnemy();
  void ButtonCloseBox();
  // From the room manager.
  void OnRandomJoinFailed();
  void OnRequestFailed();
  void StopWaiting();

 private:
  void ShowCount();
};
