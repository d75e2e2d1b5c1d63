// fuzz-deps: kvr_platform kvr_soundgen
// Any bytes as a MIDI file: the check reads nothing outside them, and a file it
// passes still passes with more bytes after its last track, which no reader reaches.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/seeds.h"
#include "platform/sound/midi_check.h"
#include "tests/support/midi_builder.h"
#include "tools/soundgen/pieces.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  std::vector<std::string> seeds;
  for (const soundgen::Piece& piece : soundgen::Pieces()) {
    const std::vector<std::uint8_t> bytes = piece.make();
    seeds.emplace_back(bytes.begin(), bytes.end());
  }
  for (const kvrtest::MidiCase& c : kvrtest::PlayableMidiFiles())
    seeds.emplace_back(c.bytes.begin(), c.bytes.end());
  kvrfuzz::WriteSeeds(*argc, *argv, seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of its own size, so that any read past the end is caught.
  const std::vector<std::uint8_t> file(data, data + size);
  if (plat::CheckMidiFile(file.data(), file.size()) != plat::MidiFault::None) return 0;
  std::vector<std::uint8_t> longer = file;
  longer.insert(longer.end(), {0x4D, 0x54, 0x72, 0x6B, 0xFF});
  if (plat::CheckMidiFile(longer.data(), longer.size()) != plat::MidiFault::None) __builtin_trap();
  return 0;
}
