#pragma once
// A pickup on a chunk or in the sky: shown or not at each restart, spinning, hidden once
// behind the hero, and (coin rows and raised pickups) revealed shortly ahead of the hero.
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "game/core/GameTypes.h"

namespace bw {
class GameObject;
}

class ItemInformation : public bw::Component {
  BW_COMPONENT(ItemInformation, bw::Component)
 public:
  TypeItems typeItem = TypeItems::coin;
  int percentShow = 100;
  bw::Handle<bw::GameObject> objectOther;
  bw::Handle<bw::GameObject> pointFllow;  // handed to the camera when the hero takes it
  bw::Handle<bw::GameObject> meshShow;    // the visible model
  float speedRotate = 50;                 // degrees per second about the vertical axis
  bool heightItem = false;                // raised: meant to be taken from the air
  std::string valueText;
  int indexText = -1;
  bool checkShowItems = false;
  bool startNow = false;

  void CallStart();
  void ResetItem();
  // Being pulled by a magnet.
  bool IsPulled() const;
  void FixedUpdate() override;
  void Fields(bw::FieldVisitor& v) override;

 private:
  void SetChildrenShown(bool shown);
  bool ReplaceMesh(bw::GameObject* model);
  bool meshMade_ = false;  // meshShow was made here (mission or challenge model)
};
