/*
 * Sends small JPEG captures of a render target to the other players in the room and shows the ones
 * they send. Start makes both textures and fetches the room client before it subscribes and starts
 * the timer, because both directions use them. The timer drives the sending side, while room
 * events drive the receiving side.
 */
#include "game/multiplayer/SendViewEnemy.h"

#include "engine/image/RenderTexture.h"
#include "engine/image/Texture.h"
#include "engine/services/Services.h"
#include "engine/ui/Graphic.h"
#include "game/core/Modules.h"
#include "game/multiplayer/LiveFrames.h"

BW_REGISTER_COMPONENT(SendViewEnemy)

void SendViewEnemy::Fields(bw::FieldVisitor& v) {
  v("myRender", myRender);
  v("myImage", myImage);
  v("widthImage", widthImage);
  v("heighImage", heighImage);
  v("maxPing", maxPing);
  v("viewId", viewId);
}

void SendViewEnemy::RegisterMethods(bw::MethodBinder<SendViewEnemy>& m) {
  m.Add("UpdateSendImage", &SendViewEnemy::UpdateSendImage);
}

void SendViewEnemy::Start() {
  sendImage = std::make_shared<bw::Texture>(widthImage, heighImage, bw::PixelFormat::RGB8);
  receiveImage = std::make_shared<bw::Texture>(widthImage, heighImage, bw::PixelFormat::RGB8);
  client_ = &bw::CurrentRoomClient();
  subscription_ = client_->Subscribe([this](const bw::RoomEvent& e) {
    if (e.kind == bw::RoomEventKind::RemoteCall && e.viewId == viewId && e.method == "SendImage") SendImage(e);
  });
  InvokeRepeating("UpdateSendImage", 0.1f, 0.1f);
}

// The room handler captures a bare this, so the subscription is dropped here, before the object
// goes.
void SendViewEnemy::OnDestroy() { subscription_.Reset(); }

void SendViewEnemy::UpdateSendImage() {
  // The ping limit is inclusive: with maxPing at 500, a ping of 500 still sends and 501 skips this
  // tick.
  if (!Modules::startViewOnline || !client_ || !client_->InRoom() || client_->PingMs() > maxPing || !myRender)
    return;
  auto jpeg = LiveFrames::Capture(*myRender, {0, 0, widthImage, heighImage}, *sendImage);
  if (jpeg.empty()) return;
  client_->SendRemoteCall(viewId, "SendImage", bw::RpcTarget::Others, {std::move(jpeg)});
}

void SendViewEnemy::SendImage(const bw::RoomEvent& e) {
  if (e.senderId == client_->LocalPlayerId() || !client_->FindPlayer(e.senderId) || e.args.size() != 1) return;
  const auto* bytes = std::get_if<bw::NetBytes>(&e.args[0]);
  if (!bytes || !LiveFrames::Decode(*bytes, *receiveImage)) return;
  if (myImage) myImage->texture = receiveImage;
  ++framesShown_;
}
