#pragma once
// A rival's or a board row's picture, fetched by its address: http and https only,
// capped in bytes and pixels before decoding, shown as its lower-left 128 x 128 pixels.
#include <memory>
#include <string>

#include "engine/image/ImageCodec.h"
#include "engine/web/WebRequest.h"

namespace bw {
class Sprite;
}

namespace online {

inline constexpr int kPictureSide = 128;
inline constexpr std::size_t kMaxPictureBytes = 1024 * 1024;
bw::ImageLimits PictureLimits();

// The sprite the picture rule makes of a decoded picture; pivot (0, 0).
std::shared_ptr<bw::Sprite> PictureSprite(std::shared_ptr<bw::Texture> texture);

class PictureFetch {
 public:
  // Addresses that are not pictures ("Null", other schemes) start nothing and end
  // at once without a picture.
  explicit PictureFetch(const std::string& address);
  ~PictureFetch();
  PictureFetch(const PictureFetch&) = delete;
  PictureFetch& operator=(const PictureFetch&) = delete;

  bool IsDone() const { return !request_ || request_->IsDone(); }
  // Once done: the sprite, or null after an error, a refused address or a picture
  // over the caps. Releases the request.
  std::shared_ptr<bw::Sprite> Take();

 private:
  std::shared_ptr<bw::WebRequest> request_;
};

}  // namespace online
