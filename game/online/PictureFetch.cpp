/*
 * Turns a picture address into a sprite: the constructor starts a capped request, the owner polls
 * IsDone, and Take decodes the bytes under PictureLimits and crops the result through
 * PictureSprite.
 */
#include "game/online/PictureFetch.h"

#include <algorithm>

#include "engine/image/Sprite.h"
#include "engine/web/WebClient.h"
#include "game/online/LeaderboardClient.h"
#include "game/online/LeaderboardProtocol.h"

namespace online {

bw::ImageLimits PictureLimits() {
  bw::ImageLimits limits;
  limits.maxBytes = kMaxPictureBytes;
  limits.maxWidth = 1024;
  limits.maxHeight = 1024;
  limits.maxPixels = 1024 * 1024;
  return limits;
}

std::shared_ptr<bw::Sprite> PictureSprite(std::shared_ptr<bw::Texture> texture) {
  if (!texture) return nullptr;
  // A 300 x 90 picture gives a 128 x 90 rect. The size has to be read before the next statement
  // moves the texture away.
  bw::PixelRect rect{0, 0, std::min(texture->Width(), kPictureSide), std::min(texture->Height(), kPictureSide)};
  return bw::Sprite::Create(std::move(texture), rect, bw::Vec2(0, 0));
}

PictureFetch::PictureFetch(const std::string& address) {
  if (!IsPictureAddress(address)) return;
  bw::RequestOptions options;
  options.timeoutSeconds = kRequestTimeoutSeconds;
  options.maxBytes = kMaxPictureBytes;
  request_ = bw::Web().Get(address, options);
}

PictureFetch::~PictureFetch() {
  if (request_) request_->Release();
}

std::shared_ptr<bw::Sprite> PictureFetch::Take() {
  // Null here can also mean "not finished yet", so a caller checks IsDone first to tell waiting
  // from failure.
  if (!request_ || !request_->IsDone()) return nullptr;
  std::shared_ptr<bw::Sprite> sprite;
  if (!request_->HasError()) {
    auto decoded = bw::DecodeImage(request_->Bytes(), PictureLimits());
    if (decoded) sprite = PictureSprite(decoded.texture);
  }
  request_->Release();
  return sprite;
}

}  // namespace online
