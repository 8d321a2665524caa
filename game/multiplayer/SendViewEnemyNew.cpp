#include "game/multiplayer/SendViewEnemyNew.h"

#include <algorithm>

#include "engine/image/ImageCodec.h"
#include "engine/image/RenderTexture.h"
#include "engine/image/Sprite.h"
#include "engine/services/RoomClient.h"
#include "engine/ui/Graphic.h"
#include "game/core/Modules.h"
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
  CancelInvoke("UpdateSendImage");
  if (isWriting) {
    sendImage = texture;
    InvokeRepeating("UpdateSendImage", 0.1f, 0.1f);
  } else {
    receiveImage = texture;
    liveSprite_.reset();
  }
}

void SendViewEnemyNew::UpdateSendImage() {
  if (!isWriting || !Modules::startViewOnline || !myRender || !sendImage) return;
  NetworkMagnager* manager = NetworkMagnager::Current();
  if (!manager || manager->Client().PingMs() > maxPing) return;
  const auto captured = myRender->ReadPixels(rectImage);
  if (!captured || captured->Width() != sendImage->Width() || captured->Height() != sendImage->Height()) return;
  // RGBA of the target into the RGB capture buffer, which is kept for every frame.
  const auto& from = captured->Data();
  auto& to = sendImage->Data();
  for (std::size_t p = 0, n = to.size() / 3; p < n; ++p) {
    to[p * 3] = from[p * 4];
    to[p * 3 + 1] = from[p * 4 + 1];
    to[p * 3 + 2] = from[p * 4 + 2];
  }
  auto jpeg = bw::EncodeJpeg(*sendImage, kJpegQuality);
  if (jpeg.empty() || jpeg.size() > kMaxFrameBytes) return;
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
  if (!myImage) return;
  auto value = stream.Read();
  if (!value) return;
  const auto* bytes = std::get_if<bw::NetBytes>(&*value);
  if (!bytes || !ShowFrame(*bytes)) ++framesRefused_;
}

bool SendViewEnemyNew::ShowFrame(const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty() || bytes.size() > kMaxFrameBytes || !receiveImage) return false;
  bw::ImageLimits limits;
  limits.maxBytes = kMaxFrameBytes;
  limits.maxWidth = widthImage;
  limits.maxHeight = heighImage;
  limits.maxPixels = static_cast<std::size_t>(widthImage) * heighImage;
  const bw::ImageResult decoded = bw::DecodeImage(bytes, limits);
  if (!decoded || decoded.texture->Width() != widthImage || decoded.texture->Height() != heighImage ||
      decoded.texture->Format() != bw::PixelFormat::RGB8)
    return false;
  byteImage = bytes;
  receiveImage->Data() = decoded.texture->Data();
  if (!liveSprite_) liveSprite_ = bw::Sprite::Create(receiveImage, rectImage, bw::Vec2(0.5f, 0.5f), 100.0f);
  myImage->sprite = liveSprite_;
  ++framesShown_;
  return true;
}
