#pragma once
// The live picture of a race: the owner's copy captures the race camera's target every
// 0.1 s while the ping allows and writes the JPEG into the object's stream; the
// opponent's copy reads the frames and shows them. A frame must be a 60 x 80 JPEG of at
// most LiveFrames::kMaxFrameBytes; anything else is dropped and the last good frame stays.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/image/Texture.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace bw {
class Image;
class NetStream;
class RenderTexture;
class Sprite;
}  // namespace bw

class SendViewEnemyNew : public bw::Component {
  BW_COMPONENT(SendViewEnemyNew, bw::Component)
 public:
  std::shared_ptr<bw::RenderTexture> myRender;
  bw::Handle<bw::Image> myImage;
  int widthImage = 60;
  int heighImage = 80;
  bool isWriting = true;
  int maxPing = 500;
  std::shared_ptr<bw::Texture> sendImage;
  std::shared_ptr<bw::Texture> receiveImage;
  std::vector<std::uint8_t> byteImage;
  bool statusSend = false;
  bw::PixelRect rectImage{0, 0, 60, 80};

  void Fields(bw::FieldVisitor& v) override;
  static void RegisterMethods(bw::MethodBinder<SendViewEnemyNew>& m);

  void CallStart();
  void UpdateSendImage();
  // The service's stream hook: writes the pending frame (owner) or reads one (copy).
  void OnSerializeView(bw::NetStream& stream);

  int FramesShown() const { return framesShown_; }
  int FramesRefused() const { return framesRefused_; }

 private:
  bool ShowFrame(const std::vector<std::uint8_t>& bytes);

  std::shared_ptr<bw::Sprite> liveSprite_;  // one sprite over receiveImage, for every frame
  int framesShown_ = 0;
  int framesRefused_ = 0;
};
