#include "platform/image/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/native_failure.h"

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

// What libpng said, in fixed buffers: its handlers run inside libpng, which nothing may
// leave by an exception. Its reason for a refused image often comes as a warning just
// before the error that ends the write.
struct Said {
  const char* call = "png_create_write_struct";
  char error[128] = "";
  char warning[128] = "";
};

void Keep(char (&into)[128], png_const_charp message) {
  std::strncpy(into, message ? message : "", sizeof into - 1);
  into[sizeof into - 1] = '\0';
}

// Only the first warning: later ones follow from it.
void Warn(png_structp png, png_const_charp message) {
  auto* said = static_cast<Said*>(png_get_error_ptr(png));
  if (said->warning[0] == '\0') Keep(said->warning, message);
}
[[noreturn]] void Fail(png_structp png, png_const_charp message) {
  Keep(static_cast<Said*>(png_get_error_ptr(png))->error, message);
  png_longjmp(png, 1);
}

// A write that failed, told once; warnings of a write that succeeds say nothing, since
// the file is whole.
bool Failed(const Said& said, const char* otherwise) {
  std::string why = said.error[0] ? said.error : said.warning[0] ? said.warning : otherwise;
  if (said.error[0] && said.warning[0]) why = why + " (" + said.warning + ")";
  ReportNativeFailure(said.call, why);
  return false;
}

// Everything between setjmp and the last libpng call is plain data, so the jump back
// on an error skips no destructor. `said.call` names the call that was running.
bool EncodeRows(png_structp png, png_infop info, const PixelView& image, std::uint8_t* row, Sink* sink,
                Said& said) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, sink, WriteBytes, Flush);
  said.call = "png_set_IHDR";
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  said.call = "png_write_info";
  png_write_info(png, info);
  said.call = "png_write_row";
  for (int y = 0; y < image.height; ++y) {
    const std::uint32_t* src = image.Row(y);
    for (int x = 0; x < image.width; ++x) {
      row[3 * x] = static_cast<std::uint8_t>(src[x] >> 16);
      row[3 * x + 1] = static_cast<std::uint8_t>(src[x] >> 8);
      row[3 * x + 2] = static_cast<std::uint8_t>(src[x]);
    }
    png_write_row(png, row);
  }
  said.call = "png_write_end";
  png_write_end(png, info);
  return true;
}

}  // namespace

bool EncodePng(const PixelView& image, std::vector<std::uint8_t>& out) {
  out.clear();
  if (!image.pixels || image.width < 1 || image.height < 1 || image.pitchBytes < image.width * 4)
    return false;
  std::vector<std::uint8_t> row(static_cast<std::size_t>(image.width) * 3);
  Said said;
  // A null struct is a libpng of another version (it warns why) or no memory.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &said, Fail, Warn);
  if (!png) return Failed(said, "out of memory");
  said.call = "png_create_info_struct";
  png_infop info = png_create_info_struct(png);
  Sink sink{&out};
  const bool ok = info && EncodeRows(png, info, image, row.data(), &sink, said);
  if (!ok) Failed(said, info ? "no reason given" : "out of memory");
  png_destroy_write_struct(&png, info ? &info : nullptr);
  if (!ok) out.clear();
  return ok;
}

bool WritePng(std::string_view gamePath, const PixelView& image) {
  std::vector<std::uint8_t> bytes;
  return EncodePng(image, bytes) && WriteFileAtomically(gamePath, bytes);
}

}  // namespace plat
