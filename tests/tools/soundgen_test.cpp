// The generated sound effects and music, read back as files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>

#include "platform/paths.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/run_folder.h"

namespace {

using kvrtest::kEffects;
using kvrtest::kMusic;
using kvrtest::RunFolder;

// Reads four bytes from at as an unsigned value, most significant first when bigEndian and in
// reverse otherwise. So 01 02 03 04 reads as 0x01020304 big-endian and 0x04030201 little-endian.
// at + 4 must not pass b.size(); nothing is bounds-checked here.
std::uint32_t Read32(const std::string& b, std::size_t at, bool bigEndian) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    const auto byte = static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(bigEndian ? i : 3 - i)]);
    v = (v << 8) | byte;
  }
  return v;
}
// Two-byte counterpart of Read32: bytes 0x34 0x12 read as 0x1234 little-endian.
std::uint16_t Read16(const std::string& b, std::size_t at, bool bigEndian) {
  const auto first = static_cast<std::uint8_t>(b[at]), second = static_cast<std::uint8_t>(b[at + 1]);
  return static_cast<std::uint16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
}

TEST_F(RunFolder, EffectsAreShortAudibleUnclippedAndStartAndEndQuietly) {
  for (const char* name : kEffects) {
    const std::string b = kvrtest::ReadFileBytes(plat::NativePath(name));
    // 46 bytes is the fixed 44-byte header read below plus one 16-bit sample.
    ASSERT_GE(b.size(), 46u) << name;
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    // The RIFF size counts everything after its own first eight bytes.
    EXPECT_EQ(Read32(b, 4, false), b.size() - 8) << name;
    EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(Read16(b, 20, false), 1) << "PCM";
    EXPECT_EQ(Read16(b, 22, false), 1) << "mono";
    // Samples per second, used to turn the sample count into durations: at 22050, 10 ms is 220
    // samples.
    const std::uint32_t rate = Read32(b, 24, false);
    EXPECT_EQ(Read16(b, 34, false), 16);
    EXPECT_EQ(b.substr(36, 4), "data");
    const std::uint32_t bytes = Read32(b, 40, false);
    // The data chunk must fill the file right after the 44-byte header, so samples start at byte
    // 44.
    ASSERT_EQ(bytes, b.size() - 44) << name;
    const std::size_t count = bytes / 2;
    EXPECT_GT(count, rate / 100) << name << " is shorter than 10 ms";
    EXPECT_LE(count, rate) << name << " is longer than a second";
    int peak = 0;
    for (std::size_t i = 0; i < count; ++i) {
      // Each sample is reinterpreted as signed before its magnitude is taken.
      const int s = static_cast<std::int16_t>(Read16(b, 44 + 2 * i, false));
      peak = std::max(peak, std::abs(s));
    }
    EXPECT_GT(peak, 12000) << name;
    EXPECT_LT(peak, 32000) << name;
    // The first sample, at byte 44, and the last, two bytes before the end, must both be near
    // silence.
    EXPECT_LT(std::abs(static_cast<std::int16_t>(Read16(b, 44, false))), 200) << name;
    EXPECT_LT(std::abs(static_cast<std::int16_t>(Read16(b, b.size() - 2, false))), 200) << name;
  }
}

// What a loop needs of a MIDI file, gathered by reading it event by event.
struct MidiFacts {
  // Cleared by a header or chunk that does not fit, or by a track that does not end exactly at its
  // chunk's end.
  bool wellFormed = true;
  int division = 0;
  // A set, so tracks ending at the same tick leave one entry; the test needs exactly one.
  std::set<std::uint32_t> trackEnds;
  int notesLeftOn = 0;
  // Set when a note starts on or after the tick of its track's last event.
  bool noteStartsAtTheEnd = false;
  bool tempoAtStart = false;
  std::set<int> channelsPlaying, channelsSetUpAtStart;
};

MidiFacts ReadMidi(const std::string& b) {
  MidiFacts f;
  // The comma expression marks f as malformed and returns it in one statement.
  if (b.size() < 14 || b.substr(0, 4) != "MThd" || Read32(b, 4, true) != 6) return f.wellFormed = false, f;
  const int tracks = Read16(b, 10, true);
  f.division = Read16(b, 12, true);
  std::size_t at = 14;
  for (int t = 0; t < tracks; ++t) {
    if (at + 8 > b.size() || b.substr(at, 4) != "MTrk") return f.wellFormed = false, f;
    const std::size_t end = at + 8 + Read32(b, at + 4, true);
    if (end > b.size()) return f.wellFormed = false, f;
    at += 8;
    std::uint32_t tick = 0;
    std::uint8_t status = 0;
    std::map<std::pair<int, int>, int> sounding;
    std::vector<std::uint32_t> starts;
    bool ended = false;
    // Reads one byte and advances, but yields 0 at the chunk end, so a cut-off event never reads
    // past the track.
    auto byte = [&]() -> std::uint8_t { return at < end ? static_cast<std::uint8_t>(b[at++]) : 0; };
    // Variable-length number: seven bits per byte, continuing while the top bit is set, at most
    // four bytes; 0x81 0x00 gives 128.
    auto varLength = [&]() {
      std::uint32_t v = 0;
      for (int i = 0; i < 4; ++i) {
        const std::uint8_t c = byte();
        v = (v << 7) | (c & 0x7F);
        if (!(c & 0x80)) break;
      }
      return v;
    };
    while (at < end && !ended) {
      tick += varLength();
      std::uint8_t first = byte();
      // Meta events: end of track (0x2F) records the tick and stops the loop, a tempo (0x51) at
      // tick 0 is noted, and every meta event's data is skipped.
      if (first == 0xFF) {
        const std::uint8_t type = byte();
        const std::uint32_t length = varLength();
        if (type == 0x2F) {
          ended = true;
          f.trackEnds.insert(tick);
        }
        if (type == 0x51 && tick == 0) f.tempoAtStart = true;
        at += length;
        continue;
      }
      // A byte with the top bit set is a new status; otherwise the previous status is reused and
      // this byte is already the first data byte.
      if (first & 0x80) {
        status = first;
        first = byte();
      }
      const int kind = status & 0xF0, channel = status & 0x0F;
      // Program change (0xC0) and channel pressure (0xD0) carry one data byte; other channel
      // events carry two.
      const std::uint8_t second = (kind == 0xC0 || kind == 0xD0) ? 0 : byte();
      // A note-on with velocity 0 counts as a note-off, as does 0x80.
      if (kind == 0x90 && second > 0) {
        ++sounding[{channel, first}];
        f.channelsPlaying.insert(channel);
        starts.push_back(tick);
      } else if (kind == 0x80 || kind == 0x90) {
        --sounding[{channel, first}];
      } else if (kind == 0xC0 && tick == 0) {
        f.channelsSetUpAtStart.insert(channel);
      }
    }
    if (!ended || at != end) f.wellFormed = false;
    for (const auto& [key, count] : sounding) f.notesLeftOn += count;
    for (std::uint32_t s : starts) f.noteStartsAtTheEnd = f.noteStartsAtTheEnd || s >= tick;
    at = end;
  }
  return f;
}

TEST_F(RunFolder, PiecesEndOnAWholeBarWithEveryNoteReleased) {
  for (const char* name : kMusic) {
    const MidiFacts f = ReadMidi(kvrtest::ReadFileBytes(plat::NativePath(name)));
    ASSERT_TRUE(f.wellFormed) << name;
    ASSERT_EQ(f.trackEnds.size(), 1u) << name << ": every track ends at the same tick";
    const std::uint32_t end = *f.trackEnds.begin();
    // A bar is taken as four divisions: at 480 ticks per quarter, the common end tick must be a
    // multiple of 1920.
    const std::uint32_t bar = 4u * static_cast<std::uint32_t>(f.division);
    EXPECT_GT(end, 0u);
    EXPECT_EQ(end % bar, 0u) << name;
    EXPECT_EQ(f.notesLeftOn, 0) << name;
    EXPECT_FALSE(f.noteStartsAtTheEnd) << name;
    EXPECT_TRUE(f.tempoAtStart) << name;
    std::set<int> melodic = f.channelsPlaying;
    // Channel 9 is the General MIDI percussion channel, which is not required to have a program
    // change.
    melodic.erase(9);
    EXPECT_EQ(f.channelsSetUpAtStart, melodic) << name << ": every instrument chosen at the start";
  }
}

}  // namespace
