/*
 * Converts text between code page 932 and UTF-8 with iconv, marking each byte it cannot convert
 * and going on, and finds where a byte limit can cut code page 932 text without splitting a
 * character.
 */
#include "platform/text.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/native_failure.h"

namespace plat {
namespace {

std::string Convert(const char* to, const char* from, std::string_view in, std::string_view bad) {
  std::string out;
  iconv_t cd = iconv_open(to, from);
  // When the converter cannot be opened, the failure is reported and the text comes back
  // unconverted.
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    ReportNativeFailure(std::string("iconv_open(\"") + to + "\", \"" + from + "\")", std::strerror(errno));
    return std::string(in);
  }
  out.reserve(in.size() * 2);
  char* src = const_cast<char*>(in.data());
  std::size_t left = in.size();
  char buf[512];
  while (left > 0) {
    char* dst = buf;
    std::size_t room = sizeof buf;
    std::size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(buf, static_cast<std::size_t>(dst - buf));
    // E2BIG only means the buffer filled; what fit was appended above, so the loop goes round with
    // a fresh buffer.
    if (r == static_cast<std::size_t>(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL (a cut character): mark it and step over one byte.
      out.append(bad);
      ++src;
      --left;
    }
  }
  char* dst = buf;
  std::size_t room = sizeof buf;
  // A call with no input flushes any closing output the converter still holds.
  iconv(cd, nullptr, nullptr, &dst, &room);
  out.append(buf, static_cast<std::size_t>(dst - buf));
  iconv_close(cd);
  return out;
}

}  // namespace

std::string Cp932ToUtf8(std::string_view sjis) { return Convert("UTF-8", "CP932", sjis, "\xEF\xBF\xBD"); }

std::string Utf8ToCp932(std::string_view utf8) { return Convert("CP932", "UTF-8", utf8, "?"); }

std::size_t CharBoundary(std::string_view text, std::size_t limit) {
  std::size_t i = 0;
  const std::size_t n = text.size() < limit ? text.size() : limit;
  while (i < n) {
    // A lead byte always counts as two, whatever follows it. With "A", a lead byte and its trail
    // and a limit of 2, the lead would end at 3, so the result is 1.
    std::size_t step = IsLeadByte(text[i]) ? 2 : 1;
    if (i + step > n) break;
    i += step;
  }
  return i;
}

}  // namespace plat
