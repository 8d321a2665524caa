#pragma once
// The older live-picture sender: the same capture every 0.1 s, sent as the remote call
// "SendImage" through its own view to the other player only, never back to the sender,
// and shown from the other player only.
#include <memory>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/services/RoomClient.h"

namespace bw {
class RawImage;
class RenderTexture;
class Texture;
}  // namespace bw

class SendViewEnemy : public bw::Component {
  BW_COMPONENT(SendViewEnemy, bw::Component)
 public:
  std::shared_ptr<bw::RenderTexture> myRender;
  bw::Handle<bw::RawImage> myImage;
  int widthImage = 60;
  int heighImage = 80;
  int maxPing = 500;
  // The view the calls go through; the room manager's is 1.
  int viewId = 2;
  std::shared_ptr<bw::Texture> sendImage, receiveImage;

  void Fields(bw::FieldVisitor& v) override;
  static void RegisterMethods(bw::MethodBinder<SendViewEnemy>& m);
  void Start() override;
  void OnDestroy() override;

  void UpdateSendImage();

  int FramesShown() const { return framesShown_; }

 private:
  void SendImage(const bw::RoomEvent& e);

  bw::RoomClient* client_ = nullptr;
  bw::Subscription subscription_;
  int framesShown_ = 0;
};
