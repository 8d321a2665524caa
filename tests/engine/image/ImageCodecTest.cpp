/*
 * Checks the image codec against files built by other means: PNGs written with libpng and JPEGs
 * made with turbojpeg, so a row-order mistake shared by encoder and decoder cannot cancel itself
 * out. Textures keep their bottom row first while the files start at the top, and many of the
 * checks turn on that flip. The later tests feed the decoder files that are too large, cut short,
 * damaged or dishonest about their length, and expect an error text instead of a texture. In
 * AddressSanitizer builds, allocation hooks also measure how much a decode tries to reserve.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <turbojpeg.h>
#include <zlib.h>

#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <random>

#include "engine/image/ImageCodec.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with a macro, Clang through __has_feature. That second test is
// nested because a compiler without __has_feature could not parse the call on the same line as
// defined().
#define BW_TEST_ALLOCATION_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BW_TEST_ALLOCATION_HOOKS 1
#endif
#endif
#ifdef BW_TEST_ALLOCATION_HOOKS
#include <atomic>
// From the sanitizer runtime (GCC ships no header for it): every allocation is
// reported to the hook, with its size.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace bw {
namespace {

using Px = std::array<std::uint8_t, 4>;

// Write callback for libpng. The pointer given to png_set_write_fn comes back through
// png_get_io_ptr, here the output vector, and libpng may call this many times for one file.
void PngToVector(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}

// Written with libpng directly, top row first, so the decoder is checked
// against files it did not make itself.
struct PngFile {
  // Nine pixels do not fill whole bytes at 1, 2 or 4 bits, so the packed rows end in padding.
  // Unequal width and height would expose swapped dimensions.
  int width = 9, height = 5;
  int colorType = PNG_COLOR_TYPE_RGB;
  int bitDepth = 8;
  bool interlaced = false;
  std::vector<png_color> palette;
  // May be shorter than the palette; PNG treats the entries without a value as opaque.
  std::vector<png_byte> paletteAlpha;
  std::optional<png_color_16> transparentColor;

  // samples: one value per channel, at the file's bit depth.
  std::vector<std::uint8_t> Write(const std::vector<int>& marker, const std::vector<int>& background) const {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, PngToVector, nullptr);
    // The header settings come first, because the palette and transparency calls after it are
    // interpreted according to the colour type.
    png_set_IHDR(png, info, width, height, bitDepth, colorType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!paletteAlpha.empty()) {
      png_set_tRNS(png, info, paletteAlpha.data(), static_cast<int>(paletteAlpha.size()), nullptr);
    }
    if (transparentColor) {
      // png_set_tRNS takes a non-const pointer, and this method is const, so it gets a local copy.
      png_color_16 c = *transparentColor;
      png_set_tRNS(png, info, nullptr, 0, &c);
    }
    png_write_info(png, info);

    const std::size_t channels = marker.size();
    std::vector<std::vector<std::uint8_t>> rows(height);
    for (int y = 0; y < height; ++y) {
      std::vector<int> samples;
      for (int x = 0; x < width; ++x) {
        const auto& px = (x == 0 && y == 0) ? marker : background;
        samples.insert(samples.end(), px.begin(), px.end());
      }
      auto& row = rows[y];
      if (bitDepth == 16) {
        // PNG stores 16-bit samples with the high byte first, whatever the byte order of the
        // machine.
        for (int s : samples) {
          row.push_back(static_cast<std::uint8_t>(s >> 8));
          row.push_back(static_cast<std::uint8_t>(s & 0xFF));
        }
      } else if (bitDepth == 8) {
        for (int s : samples) row.push_back(static_cast<std::uint8_t>(s));
      } else {
        // Rounded up to whole bytes: nine 4-bit samples are 36 bits, and (36 + 7) / 8 gives 5
        // bytes. The zero fill is needed because the samples are OR-ed in.
        row.assign((samples.size() * bitDepth + 7) / 8, 0);
        for (std::size_t i = 0; i < samples.size(); ++i) {
          const std::size_t bit = i * bitDepth;
          // The first sample goes into the highest bits. At depth 2, sample 1 starts at bit 2 and
          // is shifted left by 8 - 2 - 2 = 4.
          row[bit / 8] |= static_cast<std::uint8_t>(samples[i] << (8 - bitDepth - bit % 8));
        }
      }
      // libpng reads this many bytes through each row pointer, so a row packed too short would be
      // read past its end.
      EXPECT_EQ(row.size(), png_get_rowbytes(png, info)) << channels;
    }
    std::vector<png_bytep> pointers;
    // The pointers refer into rows, which must not be resized until png_write_image has returned.
    for (auto& r : rows) pointers.push_back(r.data());
    // Takes the whole image rather than single rows, so libpng can make the Adam7 passes itself
    // when interlacing is on.
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
  }
};

// Compares as many channels as the texture has, so for RGB8 the fourth expected value is ignored.
// The null check ends this helper but not the test that called it.
void ExpectPixel(const Texture& t, int x, int y, Px expected) {
  const std::uint8_t* p = t.PixelBytes(x, y);
  ASSERT_NE(p, nullptr);
  for (int c = 0; c < t.Channels(); ++c) {
    EXPECT_EQ(p[c], expected[c]) << "pixel (" << x << "," << y << ") channel " << c;
  }
}

// Every case has one marker pixel on a plain background and states the format and bytes it should
// decode to. Alpha in any form, whether a channel, palette alpha or a transparent key, leads to
// RGBA8; the rest becomes RGB8.
TEST(DecodePngTest, EveryColourTypeBecomesBottomUpRgb8OrRgba8) {
  struct Case {
    const char* name;
    PngFile file;
    std::vector<int> marker, background;
    PixelFormat format;
    Px markerOut, backgroundOut;
  };
  auto file = [](int colorType, int depth) {
    PngFile f;
    f.colorType = colorType;
    f.bitDepth = depth;
    return f;
  };
  PngFile interlaced = file(PNG_COLOR_TYPE_RGB, 8);
  interlaced.interlaced = true;
  PngFile palette = file(PNG_COLOR_TYPE_PALETTE, 8);
  palette.palette = {{255, 0, 0}, {0, 0, 255}};
  PngFile palette2 = file(PNG_COLOR_TYPE_PALETTE, 2);
  // The samples use entries 1 and 2, so indexes that lose their bits while being unpacked turn up
  // as black instead of the expected colour.
  palette2.palette = {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}};
  PngFile paletteAlpha = palette;
  // One alpha value for two colours: entry 0 gets 64, entry 1 has none and must come out as 255.
  paletteAlpha.paletteAlpha = {64};
  PngFile grayKey = file(PNG_COLOR_TYPE_GRAY, 8);
  png_color_16 key{};
  // Gray level 10 is the transparent one, so those pixels decode with alpha 0 while their colour
  // stays 10.
  key.gray = 10;
  grayKey.transparentColor = key;

  // Narrow and wide samples are scaled to 0..255: 4-bit 5 becomes 5 * 255 / 15 = 85, and 16-bit
  // 0x8080 becomes 128.
  const Case cases[] = {
      {"rgb8",
       file(PNG_COLOR_TYPE_RGB, 8),
       {255, 0, 0},
       {0, 0, 255},
       PixelFormat::RGB8,
       {255, 0, 0},
       {0, 0, 255}},
      {"rgb8 interlaced", interlaced, {255, 0, 0}, {0, 0, 255}, PixelFormat::RGB8, {255, 0, 0}, {0, 0, 255}},
      {"rgba8",
       file(PNG_COLOR_TYPE_RGB_ALPHA, 8),
       {255, 0, 0, 128},
       {0, 255, 0, 255},
       PixelFormat::RGBA8,
       {255, 0, 0, 128},
       {0, 255, 0, 255}},
      {"rgb16",
       file(PNG_COLOR_TYPE_RGB, 16),
       {0xFFFF, 0, 0},
       {0, 0, 0x8080},
       PixelFormat::RGB8,
       {255, 0, 0},
       {0, 0, 128}},
      {"rgba16",
       file(PNG_COLOR_TYPE_RGB_ALPHA, 16),
       {0xFFFF, 0, 0, 0x4040},
       {0, 0xFFFF, 0, 0xFFFF},
       PixelFormat::RGBA8,
       {255, 0, 0, 64},
       {0, 255, 0, 255}},
      {"gray8", file(PNG_COLOR_TYPE_GRAY, 8), {200}, {10}, PixelFormat::RGB8, {200, 200, 200}, {10, 10, 10}},
      {"gray16", file(PNG_COLOR_TYPE_GRAY, 16), {0xFFFF}, {0}, PixelFormat::RGB8, {255, 255, 255}, {0, 0, 0}},
      {"gray1", file(PNG_COLOR_TYPE_GRAY, 1), {1}, {0}, PixelFormat::RGB8, {255, 255, 255}, {0, 0, 0}},
      {"gray4", file(PNG_COLOR_TYPE_GRAY, 4), {5}, {15}, PixelFormat::RGB8, {85, 85, 85}, {255, 255, 255}},
      {"gray+alpha8",
       file(PNG_COLOR_TYPE_GRAY_ALPHA, 8),
       {200, 100},
       {10, 255},
       PixelFormat::RGBA8,
       {200, 200, 200, 100},
       {10, 10, 10, 255}},
      {"gray with transparent key",
       grayKey,
       {200},
       {10},
       PixelFormat::RGBA8,
       {200, 200, 200, 255},
       {10, 10, 10, 0}},
      {"palette8", palette, {0}, {1}, PixelFormat::RGB8, {255, 0, 0}, {0, 0, 255}},
      {"palette2", palette2, {1}, {2}, PixelFormat::RGB8, {255, 0, 0}, {0, 0, 255}},
      {"palette with alpha", paletteAlpha, {0}, {1}, PixelFormat::RGBA8, {255, 0, 0, 64}, {0, 0, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bytes = c.file.Write(c.marker, c.background);
    EXPECT_EQ(DetectImageType(bytes), ImageFileType::Png);
    const ImageResult result = DecodeImage(bytes);
    ASSERT_TRUE(result) << result.error;
    const Texture& t = *result.texture;
    EXPECT_EQ(t.Width(), 9);
    EXPECT_EQ(t.Height(), 5);
    EXPECT_EQ(t.Format(), c.format);
    // The file's first pixel is its top-left: bottom-up that is row height-1.
    ExpectPixel(t, 0, 4, c.markerOut);
    // The neighbour on the top row, the bottom-left and the top-right must be background, so a
    // decoder that flips the image or smears the marker fails.
    ExpectPixel(t, 1, 4, c.backgroundOut);
    ExpectPixel(t, 0, 0, c.backgroundOut);
    ExpectPixel(t, 8, 4, c.backgroundOut);
  }
}

// Red rises with x, green with y and blue along the diagonal, so a shifted, flipped or swapped
// image differs. At width 33, x = 16 gives red 16 * 255 / 32 = 127. The max() calls avoid dividing
// by zero when a side is one pixel long. Alpha falls by one per column.
std::shared_ptr<Texture> Gradient(int w, int h, PixelFormat format) {
  auto t = std::make_shared<Texture>(w, h, format);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = t->PixelBytes(x, y);
      p[0] = static_cast<std::uint8_t>(x * 255 / std::max(1, w - 1));
      p[1] = static_cast<std::uint8_t>(y * 255 / std::max(1, h - 1));
      p[2] = static_cast<std::uint8_t>((x + y) * 255 / std::max(1, w + h - 2));
      if (format == PixelFormat::RGBA8) p[3] = static_cast<std::uint8_t>(255 - x);
    }
  }
  return t;
}

// A texture whose top row (y = height-1) starts with a red pixel.
std::shared_ptr<Texture> RedTopLeft(int w, int h, PixelFormat format) {
  auto t = std::make_shared<Texture>(w, h, format);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) t->SetPixel(x, y, Color{0, 0, 1, 1});
  }
  t->SetPixel(0, h - 1, Color{1, 0, 0, 1});
  return t;
}

TEST(EncodePngTest, WritesTopRowFirstAndRoundTripsExactly) {
  for (PixelFormat format : {PixelFormat::RGB8, PixelFormat::RGBA8}) {
    SCOPED_TRACE(ChannelCount(format));
    auto source = RedTopLeft(6, 4, format);
    const auto bytes = EncodePng(*source);
    ASSERT_FALSE(bytes.empty());

    png_image image{};
    // The simplified libpng API refuses the struct unless its version is set before the first
    // call.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()));
    // Set between the two read calls, this makes libpng deliver RGBA for both source formats, so
    // the offsets below hold for either.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> topDown(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks for tightly packed rows with the top one first, the opposite of the
    // texture's own order.
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, topDown.data(), 0, nullptr));
    EXPECT_EQ(image.width, 6u);
    EXPECT_EQ(image.height, 4u);
    EXPECT_EQ(Px({topDown[0], topDown[1], topDown[2], topDown[3]}), Px({255, 0, 0, 255}));
    // Skips three rows of six 4-byte pixels, 72 bytes, to the last row; + 2 picks blue.
    EXPECT_EQ(topDown[4 * 6 * 3 + 2], 255);  // bottom-left is blue

    auto gradient = Gradient(33, 17, format);
    const ImageResult back = DecodeImage(EncodePng(*gradient));
    ASSERT_TRUE(back) << back.error;
    EXPECT_EQ(back.texture->Format(), format);
    // PNG is lossless, so the bytes must be equal, not merely close.
    EXPECT_EQ(back.texture->Data(), gradient->Data());
  }
}

TEST(JpegTest, OrientationMatchesAnIndependentCodec) {
  // Made top-down by turbojpeg without our wrapper: red top half, blue bottom.
  const int w = 16, h = 16;
  std::vector<std::uint8_t> topDown(static_cast<std::size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &topDown[(static_cast<std::size_t>(y) * w + x) * 3];
      p[0] = y < h / 2 ? 255 : 0;
      p[2] = y < h / 2 ? 0 : 255;
    }
  }
  tjhandle tj = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // A null buffer lets turbojpeg allocate the output itself. Without chroma subsampling, and with
  // the colour edge at row 8 on a block boundary, each 8x8 block holds one plain colour, so little
  // is lost.
  ASSERT_EQ(tjCompress2(tj, topDown.data(), w, 0, h, TJPF_RGB, &jpeg, &size, TJSAMP_444, 95, 0), 0);
  // Copied out first, because tjFree releases the buffer that jpeg points to.
  const std::vector<std::uint8_t> file(jpeg, jpeg + size);
  tjFree(jpeg);
  tjDestroy(tj);

  EXPECT_EQ(DetectImageType(file), ImageFileType::Jpeg);
  const ImageResult decoded = DecodeImage(file);
  ASSERT_TRUE(decoded) << decoded.error;
  EXPECT_EQ(decoded.texture->Format(), PixelFormat::RGB8);
  const Color top = decoded.texture->GetPixel(0, h - 1);
  const Color bottom = decoded.texture->GetPixel(0, 0);
  EXPECT_GT(top.r, 0.9f);
  EXPECT_LT(top.b, 0.1f);
  EXPECT_GT(bottom.b, 0.9f);
  EXPECT_LT(bottom.r, 0.1f);

  // And our encoder writes the top row first.
  const auto ours = EncodeJpeg(*decoded.texture, 95);
  tjhandle dec = tjInitDecompress();
  std::vector<std::uint8_t> back(topDown.size());
  ASSERT_EQ(tjDecompress2(dec, ours.data(), ours.size(), back.data(), w, 0, h, TJPF_RGB, 0), 0);
  tjDestroy(dec);
  // Index 0 is the red of the first row's first pixel. The bottom-left pixel starts at 15 * 16 *
  // 3, and + 2 is its blue.
  EXPECT_GT(back[0], 230);                                              // top-left red
  EXPECT_GT(back[(static_cast<std::size_t>(h - 1) * w) * 3 + 2], 230);  // bottom-left blue
}

TEST(JpegTest, SmoothGradientSurvivesQuality75) {
  for (PixelFormat format : {PixelFormat::RGB8, PixelFormat::RGBA8}) {
    auto source = Gradient(64, 48, format);
    const auto bytes = EncodeJpeg(*source, 75);
    ASSERT_FALSE(bytes.empty());
    const ImageResult back = DecodeImage(bytes);
    ASSERT_TRUE(back) << back.error;
    ASSERT_EQ(back.texture->Width(), 64);
    ASSERT_EQ(back.texture->Height(), 48);
    double total = 0;
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 64; ++x) {
        // Three channels even for RGBA8, since JPEG carries no alpha to compare.
        for (int c = 0; c < 3; ++c) {
          total += std::abs(int(source->PixelBytes(x, y)[c]) - int(back.texture->PixelBytes(x, y)[c]));
        }
      }
    }
    // JPEG is lossy, so the test bounds the mean error over all 9216 colour values rather than
    // comparing single pixels.
    EXPECT_LT(total / (64.0 * 48 * 3), 2.5);
  }
}

std::vector<std::uint8_t> PngFileOf(int w, int h) { return EncodePng(*Gradient(w, h, PixelFormat::RGB8)); }
std::vector<std::uint8_t> JpegFileOf(int w, int h) {
  return EncodeJpeg(*Gradient(w, h, PixelFormat::RGB8), 90);
}

// Everything up to the first byte of pixel data: the IHDR chunk for PNG, the
// start-of-scan header for JPEG.
std::vector<std::uint8_t> HeaderOnly(std::vector<std::uint8_t> file) {
  if (DetectImageType(file) == ImageFileType::Png) {
    // The signature is 8 bytes; IHDR takes 25: 4 for the length, 4 for the type, 13 of data and 4
    // of checksum.
    file.resize(8 + 25);
    return file;
  }
  // Starts behind the two-byte start-of-image marker. The bound keeps the two length bytes at i +
  // 2 and i + 3 inside the file.
  for (std::size_t i = 2; i + 3 < file.size(); ++i) {
    if (file[i] == 0xFF && file[i + 1] == 0xDA) {
      // The big-endian length counts its own two bytes but not the marker. For three components it
      // is 12, so the file is cut at i + 14, where the scan data begins.
      file.resize(i + 2 + ((file[i + 2] << 8) | file[i + 3]));
      return file;
    }
  }
  ADD_FAILURE() << "no start of scan";
  return file;
}

TEST(DecodeLimitsTest, EachLimitRefusesAndTheExactSizeFits) {
  for (const auto& file : {PngFileOf(64, 32), JpegFileOf(64, 32)}) {
    SCOPED_TRACE(DetectImageType(file) == ImageFileType::Png ? "png" : "jpeg");
    struct Case {
      ImageLimits limits;
      bool ok;
    };
    // 64 * 32 is 2048 pixels. The first case sets every limit to exactly what the file needs; each
    // of the others lowers one limit by one, so a refusal can be traced to that limit.
    const Case cases[] = {
        {{file.size(), 64, 32, 2048}, true},  {{file.size() - 1, 64, 32, 2048}, false},
        {{file.size(), 63, 32, 2048}, false}, {{file.size(), 64, 31, 2048}, false},
        {{file.size(), 64, 32, 2047}, false},
    };
    for (const Case& c : cases) {
      const ImageResult result = DecodeImage(file, c.limits);
      EXPECT_EQ(static_cast<bool>(result), c.ok) << result.error;
      EXPECT_EQ(result.error.empty(), c.ok);
    }
  }
}

TEST(DecodeLimitsTest, OversizedImageIsRefusedFromTheHeaderAlone) {
  for (const auto& file : {PngFileOf(64, 32), JpegFileOf(64, 32)}) {
    SCOPED_TRACE(DetectImageType(file) == ImageFileType::Png ? "png" : "jpeg");
    const auto header = HeaderOnly(file);
    ImageLimits small;
    // The image's 2048 pixels exceed this, while the other limits keep their defaults.
    small.maxPixels = 1000;
    const ImageResult refused = DecodeImage(header, small);
    EXPECT_FALSE(refused);
    // The text matters here: a refusal alone could also come from the missing pixel data.
    EXPECT_NE(refused.error.find("64x32 is over the limit"), std::string::npos) << refused.error;
    // With room to spare the same bytes get as far as the missing pixels.
    const ImageResult cutOff = DecodeImage(header);
    EXPECT_FALSE(cutOff);
    EXPECT_EQ(cutOff.error.find("limit"), std::string::npos) << cutOff.error;
  }
}

TEST(DecodeErrorsTest, GarbageIsAnError) {
  // A fixed seed gives the same noise on every run, so a failure can be repeated.
  std::mt19937 rng(1234);
  auto noise = [&](std::vector<std::uint8_t> prefix, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) prefix.push_back(static_cast<std::uint8_t>(rng()));
    return prefix;
  };
  // Beside empty, cut and foreign input there is noise behind a genuine PNG or JPEG start, which
  // gets past type detection and into the decoder proper.
  const std::vector<std::vector<std::uint8_t>> inputs = {
      {},
      {0x89, 'P', 'N'},
      {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0},
      noise({}, 4096),
      noise({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, 4096),
      noise({0xFF, 0xD8, 0xFF, 0xE0}, 4096),
  };
  for (const auto& bytes : inputs) {
    const ImageResult result = DecodeImage(bytes);
    EXPECT_FALSE(result) << bytes.size();
    EXPECT_FALSE(result.error.empty());
  }
}

TEST(DecodeErrorsTest, EveryTruncationIsAnError) {
  for (const auto& file : {PngFileOf(40, 30), JpegFileOf(40, 30)}) {
    SCOPED_TRACE(DetectImageType(file) == ImageFileType::Png ? "png" : "jpeg");
    // The whole file must decode first, or the refusals below would prove nothing about the cut.
    ASSERT_TRUE(DecodeImage(file));
    // Tries every length through the first 64 bytes, then moves in steps of 13 to save time, going
    // back to single bytes once a cut lands fewer than 8 bytes from the end.
    for (std::size_t cut = 0; cut < file.size(); cut += (cut < 64 || cut + 8 > file.size()) ? 1 : 13) {
      const std::vector<std::uint8_t> part(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut));
      EXPECT_FALSE(DecodeImage(part)) << "cut at " << cut << " of " << file.size();
    }
  }
}

TEST(DecodeErrorsTest, DamagedPngDataIsAnError) {
  auto file = PngFileOf(40, 30);
  // The IDAT chunk follows the 8-byte signature and the 25-byte IHDR.
  ASSERT_EQ(std::memcmp(&file[33 + 4], "IDAT", 4), 0);
  // 33 is where the chunk starts, 8 skips its length and type, and 10 goes into the compressed
  // data past the zlib header. The length stays right, so the damage has to be noticed from the
  // content or its checksum.
  file[33 + 8 + 10] ^= 0x5A;
  const ImageResult result = DecodeImage(file);
  EXPECT_FALSE(result);
  EXPECT_FALSE(result.error.empty());
}

#ifdef BW_TEST_ALLOCATION_HOOKS
// Atomic because the hook runs on whichever thread allocates.
std::atomic<bool> watchAllocations{false};
std::atomic<std::size_t> largestAllocation{0};
void OnMalloc(const volatile void*, std::size_t size) {
  if (!watchAllocations) return;
  std::size_t seen = largestAllocation.load();
  // Raises the stored maximum without a lock. If another thread changes it first, the failed
  // exchange reloads seen and the size is compared again, so a larger value is never overwritten
  // by a smaller one.
  while (size > seen && !largestAllocation.compare_exchange_weak(seen, size)) {
  }
}
void OnFree(const volatile void*) {}
// Hooks cannot be removed once installed; they stay, idle unless watching.
const bool hooksInstalled = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
#endif

// Builds a chunk's big-endian length, its four-letter type and its data. The declared length is
// independent of the data, so a test can make it untrue. No checksum is added; a caller that wants
// a valid chunk appends it.
std::vector<std::uint8_t> PngChunk(const char* type, std::uint32_t declaredLength, const std::string& data) {
  std::vector<std::uint8_t> out = {static_cast<std::uint8_t>(declaredLength >> 24),
                                   static_cast<std::uint8_t>(declaredLength >> 16),
                                   static_cast<std::uint8_t>(declaredLength >> 8),
                                   static_cast<std::uint8_t>(declaredLength)};
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// A chunk that declares more bytes than the file holds must fail before libpng
// reserves the declared length (a 49-byte file used to reserve 1.8 GB for its text).
TEST(DecodeErrorsTest, ChunkLongerThanTheFileFailsBeforeAnythingIsReserved) {
  const auto whole = PngFileOf(2, 2);
  const std::vector<std::uint8_t> head(whole.begin(), whole.begin() + 33);  // signature and IHDR
  struct Case {
    const char* type;
    std::uint32_t length;
    std::string data;
  };
  // The strings with an embedded zero are given an explicit size, or they would end at that zero.
  // 0x7FFFFFFF is the largest length PNG permits and 0xFFFFFFFF lies beyond it; the last case
  // claims 100 bytes and has 16.
  const Case cases[] = {
      {"tEXt", 1800000000u, std::string("Comment\0", 8)},  // 49 bytes in all
      {"zTXt", 1800000000u, std::string("Title\0\0x", 8)},
      {"iTXt", 0x7FFFFFFFu, "Author"},
      {"vpAg", 1800000000u, "data"},  // unknown ancillary chunk
      {"IDAT", 1800000000u, "xx"},
      {"tEXt", 0xFFFFFFFFu, ""},
      {"tEXt", 100u, "only a few bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " declaring " + std::to_string(c.length));
    std::vector<std::uint8_t> file = head;
    const auto chunk = PngChunk(c.type, c.length, c.data);
    file.insert(file.end(), chunk.begin(), chunk.end());
#ifdef BW_TEST_ALLOCATION_HOOKS
    ASSERT_TRUE(hooksInstalled);
    // Reset before watching starts, so allocations made while building the file do not count.
    largestAllocation = 0;
    watchAllocations = true;
#endif
    const ImageResult result = DecodeImage(file);
#ifdef BW_TEST_ALLOCATION_HOOKS
    // Switched off right after the decode, so that the strings made by the checks are not
    // measured.
    watchAllocations = false;
    // The bound is 1 MiB, far above what these tiny files need and far below the huge declared
    // lengths.
    EXPECT_LT(largestAllocation.load(), 1u << 20);
#endif
    EXPECT_FALSE(result);
    EXPECT_FALSE(result.error.empty());
  }
  // A chunk of exactly the bytes present still reads, and a file whose text chunk
  // is whole decodes.
  std::vector<std::uint8_t> withText = head;
  // Eight bytes of keyword with its zero, then five of text.
  const std::string text("Comment\0hello", 13);
  auto chunk = PngChunk("tEXt", static_cast<std::uint32_t>(text.size()), text);
  // A PNG checksum covers type and data but not the length, hence the skip of four bytes. The
  // inner crc32 call with a null buffer returns the starting value.
  const std::uint32_t crc = static_cast<std::uint32_t>(
      crc32(crc32(0, nullptr, 0), chunk.data() + 4, static_cast<unsigned>(chunk.size() - 4)));
  // Appended high byte first, as PNG stores its numbers.
  for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<std::uint8_t>(crc >> shift));
  withText.insert(withText.end(), chunk.begin(), chunk.end());
  // The text chunk goes between IHDR and the rest of the original file, which brings the pixel
  // data and the end chunk.
  withText.insert(withText.end(), whole.begin() + 33, whole.end());
  const ImageResult decoded = DecodeImage(withText);
  EXPECT_TRUE(decoded) << decoded.error;
}

TEST(EncodeTest, EmptyTextureGivesNoBytes) {
  // One side of zero is enough to leave no pixels, even though the height is 5. Both encoders
  // answer with an empty vector.
  const Texture empty(0, 5, PixelFormat::RGB8);
  EXPECT_TRUE(EncodePng(empty).empty());
  EXPECT_TRUE(EncodeJpeg(empty, 75).empty());
}

}  // namespace
}  // namespace bw
