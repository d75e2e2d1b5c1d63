#pragma once
// Code page 932 text: lead-byte test and conversion to and from UTF-8.
// The game keeps every text in code page 932; only the platform edge converts.
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// True for a byte that starts a double-byte character of code page 932.
constexpr bool IsLeadByte(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
inline bool IsLeadByte(char c) { return IsLeadByte(static_cast<std::uint8_t>(c)); }

// Undecodable bytes become U+FFFD (or '?' the other way) so a bad text is shown, not lost.
std::string Cp932ToUtf8(std::string_view sjis);
std::string Utf8ToCp932(std::string_view utf8);

// Length of the longest prefix of `text` (at most `limit` bytes) that does not
// end between a lead and a trail byte.
std::size_t CharBoundary(std::string_view text, std::size_t limit);

}  // namespace plat
