#include "platform/image/png_writer.h"

#include <png.h>

#include <csetjmp>

#include "platform/files.h"

namespace plat {
namespace {

struct Sink {
  std::vector<std::uint8_t>* out;
};

void WriteBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
  sink->out->insert(sink->out->end(), data, data + length);
}
void Flush(png_structp) {}
void Quiet(png_structp, png_const_charp) {}
[[noreturn]] void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Everything between setjmp and the last libpng call is plain data, so the jump back
// on an error skips no destructor.
bool EncodeRows(png_structp png, png_infop info, const PixelView& image, std::uint8_t* row, Sink* sink) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, sink, WriteBytes, Flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
    const std::uint32_t* src = image.Row(y);
    for (int x = 0; x < image.width; ++x) {
      row[3 * x] = static_cast<std::uint8_t>(src[x] >> 16);
      row[3 * x + 1] = static_cast<std::uint8_t>(src[x] >> 8);
      row[3 * x + 2] = static_cast<std::uint8_t>(src[x]);
    }
    png_write_row(png, row);
  }
  png_write_end(png, info);
  return true;
}

}  // namespace

bool EncodePng(const PixelView& image, std::vector<std::uint8_t>& out) {
  out.clear();
  if (!image.pixels || image.width < 1 || image.height < 1 || image.pitchBytes < image.width * 4)
    return false;
  std::vector<std::uint8_t> row(static_cast<std::size_t>(image.width) * 3);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Quiet);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  Sink sink{&out};
  const bool ok = info && EncodeRows(png, info, image, row.data(), &sink);
  png_destroy_write_struct(&png, info ? &info : nullptr);
  if (!ok) out.clear();
  return ok;
}

bool WritePng(std::string_view gamePath, const PixelView& image) {
  std::vector<std::uint8_t> bytes;
  return EncodePng(image, bytes) && WriteFileAtomically(gamePath, bytes);
}

}  // namespace plat
