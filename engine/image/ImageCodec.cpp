/*
 * Turns PNG and JPEG bytes into textures and textures back into either format. DecodeImage checks
 * the file size, picks a decoder by the leading bytes, and that decoder checks the picture's
 * dimensions before allocating pixels. Textures keep their bottom row first while PNG files start
 * at the top, so the PNG paths hand libpng row pointers in reverse and the JPEG paths ask the
 * library to flip. Decoding failures come back as a message with no texture, encoding failures as
 * an empty vector.
 */
#include "engine/image/ImageCodec.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace bw {
namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

ImageResult Fail(std::string message) { return ImageResult{nullptr, std::move(message)}; }

// Shared by both decoders, run on header values before any pixel is touched.
bool WithinLimits(long long width, long long height, const ImageLimits& limits, std::string* why) {
  if (width <= 0 || height <= 0) {
    *why = "image has no pixels";
    return false;
  }
  // The product is taken in 64 bits because two 32-bit sides from a header can overflow anything
  // smaller.
  if (width > limits.maxWidth || height > limits.maxHeight ||
      static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) > limits.maxPixels) {
    *why = "image " + std::to_string(width) + "x" + std::to_string(height) + " is over the limit of " +
           std::to_string(limits.maxWidth) + "x" + std::to_string(limits.maxHeight) + ", " +
           std::to_string(limits.maxPixels) + " pixels";
    return false;
  }
  return true;
}

// ---- PNG -----------------------------------------------------------------
// libpng reports errors by longjmp. Each setjmp sits in a small function whose
// locals are all trivial, so no C++ destructor is ever jumped over; whatever
// owns memory lives in the caller.

struct PngIo {
  // The first three fields serve reading: pos counts the bytes handed out and stays at or below
  // size.
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t pos = 0;
  // Set when encoding; PngWrite appends to it.
  std::vector<std::uint8_t>* out = nullptr;
  // A fixed buffer owned by the caller, so the text is still there after the jump; longer messages
  // are cut to 199 characters.
  char error[200] = {};
};

// libpng requires that an error handler does not return, so the message is copied first and the
// jump ends the call.
void PngOnError(png_structp png, png_const_charp message) {
  auto* io = static_cast<PngIo*>(png_get_error_ptr(png));
  std::snprintf(io->error, sizeof io->error, "%s", message ? message : "PNG error");
  png_longjmp(png, 1);
}

void PngOnWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep out, png_size_t n) {
  auto* io = static_cast<PngIo*>(png_get_io_ptr(png));
  // Since pos never passes size, the subtraction cannot wrap. png_error does not return, so the
  // copy below runs only when enough bytes remain.
  if (n > io->size - io->pos) png_error(png, "PNG data is cut off");
  std::memcpy(out, io->data + io->pos, n);
  io->pos += n;
}

void PngWrite(png_structp png, png_bytep data, png_size_t n) {
  auto* io = static_cast<PngIo*>(png_get_io_ptr(png));
  io->out->insert(io->out->end(), data, data + n);
}

void PngFlush(png_structp) {}

struct PngReadGuard {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngReadGuard() {
    // Runs on the early returns too, including the one where the info struct could not be created
    // and is still null.
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};

struct PngWriteGuard {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngWriteGuard() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  }
};

bool PngReadHeader(png_structp png, png_infop info) {
  // After an error libpng jumps back here and setjmp returns nonzero. Each step sets its own jump
  // point, since one set in a function that has returned must not be used.
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  return true;
}

// Asks libpng to convert the file's layout to 8-bit RGB, or RGBA where there is alpha or a
// transparency chunk. A palette picture with a tRNS chunk, for example, comes out with four
// channels.
bool PngPrepareRgb8(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  const int colorType = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (depth == 16) png_set_scale_16(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_interlace_handling(png);
  // Must follow the requests above: it updates the info struct, so the channel count and row size
  // read later describe the converted rows.
  png_read_update_info(png, info);
  return true;
}

bool PngReadPixels(png_structp png, png_infop info, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  // Reads the chunks after the pixels, so a file damaged or cut off there fails as well.
  png_read_end(png, info);
  return true;
}

std::uint32_t ReadBigEndian32(const std::uint8_t* p) {
  // Each byte is widened before shifting, as a high byte shifted by 24 would not fit a signed int.
  // Bytes 0, 0, 1, 0 give 256.
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// libpng reserves a chunk's declared length before reading it, and the limit set
// with png_set_chunk_malloc_max does not cover every chunk kind in all versions
// (text chunks escape it). So every chunk up to IEND is walked here first: its
// length must fit in the bytes that follow and under the cap.
bool PngChunksFit(std::span<const std::uint8_t> bytes, std::size_t cap, std::string* why) {
  constexpr std::size_t kChunkOverhead = 4 + 4 + 4;  // length, type, CRC
  // Starts past the signature, which DetectImageType has already matched.
  std::size_t pos = sizeof kPngSignature;
  while (pos < bytes.size()) {
    if (bytes.size() - pos < kChunkOverhead) {
      *why = "bad PNG: PNG data is cut off";
      return false;
    }
    const std::uint32_t length = ReadBigEndian32(bytes.data() + pos);
    const char* type = reinterpret_cast<const char*>(bytes.data() + pos + 4);
    const std::string name(type, 4);
    // At least 12 bytes remain at this point, so the subtraction cannot wrap; comparing this way
    // also avoids adding a large declared length to pos.
    if (length > cap || length > bytes.size() - pos - kChunkOverhead) {
      *why = "bad PNG: chunk " + name + " declares " + std::to_string(length) + " bytes, " +
             std::to_string(bytes.size() - pos - kChunkOverhead) + " follow";
      return false;
    }
    // An IHDR chunk of 13 bytes moves pos from 8 to 8 + 12 + 13 = 33.
    pos += kChunkOverhead + length;
    // Bytes after IEND are not examined. Data that ends exactly on a chunk border without IEND
    // passes this walk and is left for libpng to report.
    if (name == "IEND") break;
  }
  return true;
}

ImageResult DecodePng(std::span<const std::uint8_t> bytes, const ImageLimits& limits) {
  // png_read_info goes on through every chunk before the pixels; the size is
  // in IHDR, always the first chunk, so check it before handing over.
  constexpr std::size_t kIhdrEnd = 8 + 4 + 4 + 13;
  // After the 8-byte signature come 4 bytes of length, so the type sits at 12, the width at 16 and
  // the height at 20. A file without IHDR there goes on to the checks below.
  if (bytes.size() >= kIhdrEnd && std::memcmp(bytes.data() + 12, "IHDR", 4) == 0) {
    std::string why;
    if (!WithinLimits(ReadBigEndian32(bytes.data() + 16), ReadBigEndian32(bytes.data() + 20), limits, &why)) {
      return Fail(why);
    }
  }
  // The format itself allows no chunk over 2^31 - 1 bytes.
  const std::size_t chunkCap = std::clamp<std::size_t>(limits.maxBytes, 1, 0x7FFFFFFF);
  if (std::string why; !PngChunksFit(bytes, chunkCap, &why)) return Fail(why);
  // Declared before the guard so that it is destroyed after it: libpng holds a pointer to it until
  // the guard frees the read struct.
  PngIo io;
  io.data = bytes.data();
  io.size = bytes.size();
  PngReadGuard g;
  g.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &io, PngOnError, PngOnWarning);
  if (!g.png) return Fail("out of memory");
  g.info = png_create_info_struct(g.png);
  if (!g.info) return Fail("out of memory");
  png_set_read_fn(g.png, &io, PngRead);
  // Our own limits come next with a clearer message; libpng's would stop at 1e6.
  png_set_user_limits(g.png, 0x7fffffffU, 0x7fffffffU);
  png_set_chunk_malloc_max(g.png, chunkCap);

  if (!PngReadHeader(g.png, g.info)) return Fail(std::string("bad PNG: ") + io.error);
  const png_uint_32 width = png_get_image_width(g.png, g.info);
  const png_uint_32 height = png_get_image_height(g.png, g.info);
  std::string why;
  // Repeats the limit check on the values libpng itself parsed, which are the ones that size the
  // texture.
  if (!WithinLimits(width, height, limits, &why)) return Fail(why);

  if (!PngPrepareRgb8(g.png, g.info)) return Fail(std::string("bad PNG: ") + io.error);
  const int channels = png_get_channels(g.png, g.info);
  if ((channels != 3 && channels != 4) || png_get_bit_depth(g.png, g.info) != 8) {
    return Fail("unsupported PNG layout");
  }
  auto texture = std::make_shared<Texture>(static_cast<int>(width), static_cast<int>(height),
                                           channels == 4 ? PixelFormat::RGBA8 : PixelFormat::RGB8);
  // libpng writes a full row through each pointer, so a row size that differs from the texture's
  // would put bytes in the wrong place or past the end.
  if (png_get_rowbytes(g.png, g.info) != texture->RowBytes()) return Fail("unsupported PNG layout");

  // PNG stores the top row first: point each file row at its bottom-up place.
  std::vector<png_bytep> rows(height);
  // With a height of 3, file row 0 goes to texture row 2 and file row 2 to texture row 0.
  for (png_uint_32 i = 0; i < height; ++i) rows[i] = texture->PixelBytes(0, static_cast<int>(height - 1 - i));
  if (!PngReadPixels(g.png, g.info, rows.data())) return Fail(std::string("bad PNG: ") + io.error);
  return ImageResult{std::move(texture), {}};
}

// The colour type given in the header must match the texture's bytes per pixel, because libpng
// uses it to work out how much to read from each row.
bool PngWriteAll(png_structp png, png_infop info, const Texture& texture, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, static_cast<png_uint_32>(texture.Width()),
               static_cast<png_uint_32>(texture.Height()), 8,
               texture.Format() == PixelFormat::RGBA8 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

// ---- JPEG ----------------------------------------------------------------

struct TjHandle {
  tjhandle h;
  explicit TjHandle(tjhandle handle) : h(handle) {}
  ~TjHandle() {
    if (h) tjDestroy(h);
  }
  // A copy would destroy the same handle twice.
  TjHandle(const TjHandle&) = delete;
  TjHandle& operator=(const TjHandle&) = delete;
};

ImageResult DecodeJpeg(std::span<const std::uint8_t> bytes, const ImageLimits& limits) {
  TjHandle tj(tjInitDecompress());
  if (!tj.h) return Fail("JPEG decoder unavailable");
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  // Parses the header alone, so the limits are applied before the texture is allocated.
  if (tjDecompressHeader3(tj.h, bytes.data(), static_cast<unsigned long>(bytes.size()), &width, &height,
                          &subsampling, &colorspace) != 0) {
    return Fail(std::string("bad JPEG: ") + tjGetErrorStr2(tj.h));
  }
  std::string why;
  if (!WithinLimits(width, height, limits, &why)) return Fail(why);

  auto texture = std::make_shared<Texture>(width, height, PixelFormat::RGB8);
  // Bottom-up straight from the decoder; stopping on warnings turns a cut-off
  // or damaged file into an error rather than a grey-filled picture.
  const int flags = TJFLAG_BOTTOMUP | TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
  // The 0 is the pitch: rows are taken as packed, width * 3 bytes each with no padding.
  if (tjDecompress2(tj.h, bytes.data(), static_cast<unsigned long>(bytes.size()), texture->Data().data(),
                    width, 0, height, TJPF_RGB, flags) != 0) {
    return Fail(std::string("bad JPEG: ") + tjGetErrorStr2(tj.h));
  }
  return ImageResult{std::move(texture), {}};
}

}  // namespace

ImageFileType DetectImageType(std::span<const std::uint8_t> bytes) {
  // The length is tested first because std::equal reads all eight signature bytes from the input.
  if (bytes.size() >= sizeof kPngSignature &&
      std::equal(std::begin(kPngSignature), std::end(kPngSignature), bytes.begin())) {
    return ImageFileType::Png;
  }
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
    return ImageFileType::Jpeg;
  return ImageFileType::Unknown;
}

ImageResult DecodeImage(std::span<const std::uint8_t> bytes, const ImageLimits& limits) {
  if (bytes.size() > limits.maxBytes) {
    return Fail("image file of " + std::to_string(bytes.size()) + " bytes is over the limit of " +
                std::to_string(limits.maxBytes));
  }
  switch (DetectImageType(bytes)) {
    case ImageFileType::Png:
      return DecodePng(bytes, limits);
    case ImageFileType::Jpeg:
      return DecodeJpeg(bytes, limits);
    case ImageFileType::Unknown:
      break;
  }
  return Fail("not a PNG or JPEG image");
}

std::vector<std::uint8_t> EncodeJpeg(const Texture& texture, int quality) {
  if (texture.Width() == 0 || texture.Height() == 0) return {};
  TjHandle tj(tjInitCompress());
  if (!tj.h) return {};
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  // JPEG stores no alpha; the RGBA setting tells the encoder to step over the fourth byte of each
  // pixel.
  const int pixelFormat = texture.Format() == PixelFormat::RGBA8 ? TJPF_RGBA : TJPF_RGB;
  // With out null, TurboJPEG allocates the buffer itself and the caller has to free it. Quality is
  // clamped, so 0 becomes 1 and 150 becomes 100.
  const int rc = tjCompress2(tj.h, texture.Data().data(), texture.Width(), 0, texture.Height(), pixelFormat,
                             &out, &outSize, TJSAMP_420, std::clamp(quality, 1, 100), TJFLAG_BOTTOMUP);
  std::vector<std::uint8_t> bytes;
  if (rc == 0 && out) bytes.assign(out, out + outSize);
  // Freed whether or not compression succeeded, using the library's own function since the library
  // allocated it.
  if (out) tjFree(out);
  return bytes;
}

std::vector<std::uint8_t> EncodePng(const Texture& texture) {
  if (texture.Width() == 0 || texture.Height() == 0) return {};
  std::vector<std::uint8_t> bytes;
  PngIo io;
  io.out = &bytes;
  PngWriteGuard g;
  g.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &io, PngOnError, PngOnWarning);
  if (!g.png) return {};
  g.info = png_create_info_struct(g.png);
  if (!g.info) return {};
  png_set_write_fn(g.png, &io, PngWrite, PngFlush);

  const int height = texture.Height();
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (int i = 0; i < height; ++i) {
    // libpng only reads the rows; its API is not const-correct.
    rows[static_cast<std::size_t>(i)] = const_cast<png_bytep>(texture.PixelBytes(0, height - 1 - i));
  }
  // Bytes written before an error are dropped, so a caller gets a whole file or nothing.
  if (!PngWriteAll(g.png, g.info, texture, rows.data())) return {};
  return bytes;
}

}  // namespace bw
