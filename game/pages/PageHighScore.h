#pragma once
// The page after a run that set a new best: the score counts up while the hero runs in.
#include "engine/base/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace bw {
class GameObject;
class Text;
}  // namespace bw

class PageHighScore : public bw::Component {
  BW_COMPONENT(PageHighScore, bw::Component)
 public:
  bw::Handle<bw::Text> textHighScore;
  bw::Vec3 pointBeginHero{-3, 0, 0}, pointShowHero{0, 0, 0}, angleBeginHero{0, 90, 0};
  float speedMove = 3;
  bw::Handle<bw::GameObject> myHero;
  bw::Handle<bw::Text> textTitleHighScore, textTapToContinue;
  // Where on the page the hero runs: an object under a drawn element of the page, its
  // three points then in that object's own space. Without one he runs in the world.
  bw::Handle<bw::GameObject> stageHero;

  void Fields(bw::FieldVisitor& v) override;
  static void RegisterMethods(bw::MethodBinder<PageHighScore>& m);
  void Update() override;

  void CallStart();
  void ChangeAllLanguage();
  void TapToContinue();
  void MovePageOver();
};
