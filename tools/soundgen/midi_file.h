#pragma once
// Standard MIDI files of format 1, built from events at absolute ticks.
#include <cstdint>
#include <vector>

namespace soundgen {

class MidiTrack {
 public:
  void Tempo(std::uint32_t tick, int beatsPerMinute);
  void Program(std::uint32_t tick, int channel, int program);
  void Controller(std::uint32_t tick, int channel, int controller, int value);
  // A note from `tick` for `length` ticks.
  void Note(std::uint32_t tick, std::uint32_t length, int channel, int key, int velocity);
  // The track ends at `tick`, after every event in it.
  std::vector<std::uint8_t> Bytes(std::uint32_t endTick) const;

 private:
  struct Event {
    std::uint32_t tick;
    int order;  // at one tick: notes off first, then set-up, then notes on
    std::vector<std::uint8_t> bytes;
  };
  void Add(std::uint32_t tick, int order, std::vector<std::uint8_t> bytes);
  std::vector<Event> events_;
};

std::vector<std::uint8_t> MidiFile(const std::vector<MidiTrack>& tracks, int ticksPerQuarter,
                                   std::uint32_t endTick);

}  // namespace soundgen
