/*
 * Runs CheckMidiFile over three sets of input. Damaged files must each be refused with the
 * MidiFault listed beside them, playable files and the generated pieces must all pass, and no cut
 * of a whole file may ever pass.
 */
#include "platform/sound/midi_check.h"

#include <gtest/gtest.h>

#include "tests/support/midi_builder.h"
#include "tools/soundgen/pieces.h"

namespace {

using plat::MidiFault;

MidiFault Check(const kvrtest::MidiBytes& bytes) { return plat::CheckMidiFile(bytes.data(), bytes.size()); }

TEST(MidiCheck, EachDamagedFileIsRefusedForItsOwnFault) {
  for (const kvrtest::MidiCase& c : kvrtest::DamagedMidiFiles()) {
    EXPECT_EQ(Check(c.bytes), c.fault) << c.name;
  }
}

TEST(MidiCheck, FilesThatPlayPassWhole) {
  for (const kvrtest::MidiCase& c : kvrtest::PlayableMidiFiles())
    EXPECT_EQ(Check(c.bytes), MidiFault::None) << c.name;
  for (const soundgen::Piece& piece : soundgen::Pieces())
    EXPECT_EQ(Check(piece.make()), MidiFault::None) << piece.file;
}

TEST(MidiCheck, EveryCutOfAWholeFileIsRefused) {
  // A file cut anywhere before the end of its last track is never whole.
  kvrtest::MidiBuilder b;
  b.format = 0;
  const kvrtest::MidiBytes whole = b.Bytes();
  // n runs from 0 to one short of the size, so every proper prefix, the empty one included, is
  // tried.
  for (std::size_t n = 0; n < whole.size(); ++n) {
    const kvrtest::MidiBytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_NE(Check(cut), MidiFault::None) << n;
  }
  // Numbers of four bytes are whole; the fifth is one too many.
  const kvrtest::MidiBytes longest = kvrtest::MidiNumber(0x0FFFFFFF);
  ASSERT_EQ(longest.size(), 4u);
  // A text meta event declaring that length runs far past the track and is refused as EventLength.
  // The same number used as a delta time before the end of track passes.
  EXPECT_EQ(Check(kvrtest::WithTrack(kvrtest::MidiJoin({{0x00, 0xFF, 0x01}, longest})).Bytes()),
            MidiFault::EventLength);
  EXPECT_EQ(Check(kvrtest::WithTrack(kvrtest::MidiJoin({longest, {0xFF, 0x2F, 0x00}})).Bytes()),
            MidiFault::None);
}

}  // namespace
