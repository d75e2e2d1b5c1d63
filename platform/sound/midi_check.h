#pragma once
// A standard MIDI file checked whole before it is handed to the synthesiser, which
// otherwise reads it only when it starts to play and then plays nothing at all.
#include <cstddef>
#include <cstdint>

namespace plat {

enum class MidiFault {
  None,
  Header,  // too short, not "MThd", or a header chunk of other than 6 bytes
  Format,  // not format 0, 1 or 2
  NoTracks,
  Division,       // SMPTE timing, which the synthesiser does not play
  MissingTrack,   // fewer track chunks than the header declares, or another chunk in their place
  ChunkLength,    // a chunk that runs past the end of the file
  Event,          // an event cut short, a number of more than four bytes, or a byte no event starts with
  RunningStatus,  // a data byte where no status came before it in the track
  EventLength,    // a meta or system-exclusive event longer than what is left of its track
};

// The first fault of the file, in file order; None when every track the header declares reads whole.
MidiFault CheckMidiFile(const std::uint8_t* data, std::size_t size);

}  // namespace plat
