/*
 * Streams captured frames from one copy of an object and shows them on another, with isWriting
 * choosing what CallStart sets up. On the sending side a timer fills byteImage and raises
 * statusSend, and the stream hook later writes that frame and lowers the flag, so one capture is
 * written at most once. On the reading side the hook hands the received bytes to ShowFrame and
 * counts those it refuses.
 */
#include "game/multiplayer/SendViewEnemyNew.h"

#include <algorithm>

#include "engine/image/RenderTexture.h"
#include "engine/image/Sprite.h"
#include "engine/services/RoomClient.h"
#include "engine/ui/Graphic.h"
#include "game/core/Modules.h"
#include "game/multiplayer/LiveFrames.h"
#include "game/multiplayer/NetworkMagnager.h"

BW_REGISTER_COMPONENT(SendViewEnemyNew)

void SendViewEnemyNew::Fields(bw::FieldVisitor& v) {
  v("myRender", myRender);
  v("myImage", myImage);
  v("widthImage", widthImage);
  v("heighImage", heighImage);
  v("isWriting", isWriting);
  v("maxPing", maxPing);
}

void SendViewEnemyNew::RegisterMethods(bw::MethodBinder<SendViewEnemyNew>& m) {
  m.Add("CallStart", &SendViewEnemyNew::CallStart);
  m.Add("UpdateSendImage", &SendViewEnemyNew::UpdateSendImage);
}

void SendViewEnemyNew::CallStart() {
  statusSend = false;
  rectImage = {0, 0, widthImage, heighImage};
  auto texture = std::make_shared<bw::Texture>(widthImage, heighImage, bw::PixelFormat::RGB8);
  // Cancelled first so that a repeated CallStart leaves one timer running, not two.
  CancelInvoke("UpdateSendImage");
  if (isWriting) {
    sendImage = texture;
    InvokeRepeating("UpdateSendImage", 0.1f, 0.1f);
  } else {
    receiveImage = texture;
    // The old sprite was made over the previous texture; dropping it makes ShowFrame build one
    // over the new texture.
    liveSprite_.reset();
  }
}

void SendViewEnemyNew::UpdateSendImage() {
  if (!isWriting || !Modules::startViewOnline || !myRender || !sendImage) return;
  NetworkMagnager* manager = NetworkMagnager::Current();
  if (!manager || manager->Client().PingMs() > maxPing) return;
  auto jpeg = LiveFrames::Capture(*myRender, rectImage, *sendImage);
  if (jpeg.empty()) return;
  byteImage = std::move(jpeg);
  statusSend = true;  // a newer capture replaces one not yet sent
}

void SendViewEnemyNew::OnSerializeView(bw::NetStream& stream) {
  if (!Modules::startViewOnline) return;
  if (stream.IsWriting()) {
    if (!statusSend) return;
    statusSend = false;
    stream.Write(byteImage);
    return;
  }
  // ShowFrame uses myImage unchecked, so this test has to come before it.
  if (!myImage) return;
  auto value = stream.Read();
  // An empty read is no frame at all and does not count as refused.
  if (!value) return;
  const auto* bytes = std::get_if<bw::NetBytes>(&*value);
  if (!bytes || !ShowFrame(*bytes)) ++framesRefused_;
}

bool SendViewEnemyNew::ShowFrame(const std::vector<std::uint8_t>& bytes) {
  if (!receiveImage || !LiveFrames::Decode(bytes, *receiveImage)) return false;
  byteImage = bytes;
  if (!liveSprite_) liveSprite_ = bw::Sprite::Create(receiveImage, rectImage, bw::Vec2(0.5f, 0.5f), 100.0f);
  myImage->sprite = liveSprite_;
  ++framesShown_;
  return true;
}
