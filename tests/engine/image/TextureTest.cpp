/*
 * Checks how pictures hold, cut and hand out their pixels. The expected values are worked out by
 * hand, some as colours and some as raw bytes. Rows run from the bottom up in a texture, in a
 * render target and in a rectangle read back from one. A rectangle that leaves the picture is
 * clamped, so a request can come back smaller, down to no pixels, and the tests check the size
 * before they look at the pixels.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "engine/image/RenderTexture.h"
#include "engine/image/Sprite.h"
#include "engine/image/Texture.h"

namespace bw {
namespace {

// Each pixel holds its own coordinates, so any misplaced copy shows.
Texture Coordinates(int w, int h) {
  Texture t(w, h, PixelFormat::RGBA8);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = t.PixelBytes(x, y);
      p[0] = static_cast<std::uint8_t>(x);
      p[1] = static_cast<std::uint8_t>(y);
      // The high byte of x tells columns apart once a picture is wider than 256; at the widths
      // used here it stays 0.
      p[2] = static_cast<std::uint8_t>(x >> 8);
      p[3] = 7;
    }
  }
  return t;
}

TEST(TextureTest, CropCopiesTheClampedRectangleFromTheLowerLeft) {
  const Texture source = Coordinates(200, 150);
  struct Case {
    int x, y, w, h;
    PixelRect expected;
  };
  // The far edge is cut as well as the near one: 150 + 128 = 278 is cut to 200, which leaves 50
  // columns, and -10 + 30 = 20 leaves 20 columns from 0. In the INT_MAX rows x + w does not fit in
  // an int, so the clamp cannot simply add the two. A negative size counts as empty.
  const Case cases[] = {
      {0, 0, 128, 128, {0, 0, 128, 128}},
      {150, 100, 128, 128, {150, 100, 50, 50}},
      {-10, -20, 30, 30, {0, 0, 20, 10}},
      {0, 0, INT_MAX, INT_MAX, {0, 0, 200, 150}},
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX, {200, 150, 0, 0}},
      {300, 0, 10, 10, {200, 0, 0, 0}},
      {10, 10, -5, 5, {10, 10, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    EXPECT_EQ(ClampRect({c.x, c.y, c.w, c.h}, 200, 150), c.expected);
    auto crop = source.Crop(c.x, c.y, c.w, c.h);
    // The size must match before the loops run, because they index the source by the expected
    // corner plus x and y.
    ASSERT_EQ(crop->Width(), c.expected.w);
    ASSERT_EQ(crop->Height(), c.expected.h);
    EXPECT_EQ(crop->Format(), PixelFormat::RGBA8);
    for (int y = 0; y < crop->Height(); ++y) {
      for (int x = 0; x < crop->Width(); ++x) {
        ASSERT_EQ(
            std::memcmp(crop->PixelBytes(x, y), source.PixelBytes(c.expected.x + x, c.expected.y + y), 4), 0)
            << x << "," << y;
      }
    }
  }
  // A picture smaller than the cut keeps its own size.
  EXPECT_EQ(Coordinates(100, 60).Crop(0, 0, 128, 128)->Width(), 100);
}

TEST(TextureTest, PixelsConvertToBytesAndBack) {
  Texture rgba(2, 2, PixelFormat::RGBA8);
  // 0.5 * 255 = 127.5 rounds up to 128 and 0.2 * 255 is 51, while 1.5 and -1 are clamped to 255
  // and 0.
  rgba.SetPixel(1, 0, Color{0.5f, 0.2f, 1.5f, -1.0f});
  const std::uint8_t* p = rgba.PixelBytes(1, 0);
  EXPECT_EQ(p[0], 128);
  EXPECT_EQ(p[1], 51);
  EXPECT_EQ(p[2], 255);
  EXPECT_EQ(p[3], 0);
  EXPECT_EQ(rgba.GetPixel(1, 0), (Color{128 / 255.0f, 51 / 255.0f, 1, 0}));
  // Stored row by row from the bottom: (1,0) is the second pixel in memory.
  EXPECT_EQ(rgba.Data()[4], 128);

  Texture rgb(2, 2, PixelFormat::RGB8);
  // RGB8 has nowhere to keep the alpha of 0, so it reads back as 1. The size is 2 * 2 * 3 = 12
  // bytes, with no padding between rows.
  rgb.SetPixel(0, 1, Color{1, 0, 0, 0});
  EXPECT_EQ(rgb.GetPixel(0, 1), (Color{1, 0, 0, 1}));
  EXPECT_EQ(rgb.Data().size(), 12u);

  // One step outside each of the four edges: the write is dropped, the read gives all zeros and
  // there is no address.
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 2}}) {
    rgb.SetPixel(x, y, Color{1, 1, 1, 1});
    EXPECT_EQ(rgb.GetPixel(x, y), (Color{0, 0, 0, 0}));
    EXPECT_EQ(rgb.PixelBytes(x, y), nullptr);
  }
  EXPECT_EQ(Texture(-3, 4, PixelFormat::RGB8).Data().size(), 0u);
}

TEST(RenderTextureTest, ReadPixelsIsBottomUpAndClamped) {
  RenderTexture target(8, 6);
  target.Clear(Color{0, 0, 1, 1});
  target.SetPixel(0, 0, Color{1, 0, 0, 1});
  target.SetPixel(7, 5, Color{0, 1, 0, 0.5f});
  EXPECT_EQ(std::vector<std::uint8_t>(target.Pixels().begin(), target.Pixels().begin() + 8),
            (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 255, 255}));

  // From -2 a width of 5 ends at 3, so columns 0 to 2 remain, and the same holds for the rows.
  auto lowerLeft = target.ReadPixels({-2, -2, 5, 5});
  ASSERT_EQ(lowerLeft->Width(), 3);
  ASSERT_EQ(lowerLeft->Height(), 3);
  EXPECT_EQ(lowerLeft->Format(), PixelFormat::RGBA8);
  EXPECT_EQ(lowerLeft->GetPixel(0, 0), (Color{1, 0, 0, 1}));
  EXPECT_EQ(lowerLeft->GetPixel(1, 0), (Color{0, 0, 1, 1}));

  // Columns 6 and 7 and rows 4 and 5 remain, so target pixel (7,5) arrives at (1,1).
  auto upperRight = target.ReadPixels({6, 4, 10, 10});
  ASSERT_EQ(upperRight->Width(), 2);
  ASSERT_EQ(upperRight->Height(), 2);
  EXPECT_EQ(upperRight->PixelBytes(1, 1)[1], 255);
  EXPECT_EQ(upperRight->PixelBytes(1, 1)[3], 128);

  EXPECT_EQ(target.ReadPixels({8, 0, 4, 4})->Width(), 0);
}

TEST(SpriteTest, CreateKeepsRectPivotAndScaleInRange) {
  auto texture = std::make_shared<Texture>(200, 100, PixelFormat::RGBA8);
  // The rectangle is cut at 200 and 100 to 50 by 50, the pivot is held within 0 to 1, and a scale
  // of 0 becomes 100, which gives a size of 50 / 100 = 0.5.
  auto clamped = Sprite::Create(texture, {150, 50, 100, 100}, Vec2(2.0f, -1.0f), 0.0f);
  EXPECT_EQ(clamped->rect, (PixelRect{150, 50, 50, 50}));
  EXPECT_EQ(clamped->pivot, Vec2(1.0f, 0.0f));
  EXPECT_EQ(clamped->pixelsPerUnit, 100.0f);
  EXPECT_EQ(clamped->Size(), Vec2(0.5f, 0.5f));
  EXPECT_STREQ(clamped->AssetKind(), "Sprite");

  // An empty rectangle stands for the whole texture: 200 / 50 = 4 by 100 / 50 = 2 units.
  auto whole = Sprite::Create(texture, {}, Vec2(0.25f, 0.75f), 50.0f);
  EXPECT_EQ(whole->rect, (PixelRect{0, 0, 200, 100}));
  EXPECT_EQ(whole->Size(), Vec2(4.0f, 2.0f));
  EXPECT_EQ(whole->texture, texture);
}

}  // namespace
}  // namespace bw
