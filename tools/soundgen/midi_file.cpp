/*
 * Builds format-1 Standard MIDI files. Each MidiTrack collects events at absolute ticks, each with
 * an order key. Bytes sorts them by tick and then by order, turns the gaps between them into
 * variable-length delta times, and wraps the result in an MTrk chunk that ends with the
 * end-of-track event. MidiFile writes the MThd header with the track count and ticks per quarter,
 * then every track's chunk, all ended at the same tick.
 */
#include "tools/soundgen/midi_file.h"

#include <algorithm>

namespace soundgen {
namespace {

// Seven bits go in each byte, most significant group first, with the top bit set on every byte but
// the last. For example, 200 splits into groups 0x48 and 0x01 and is written as 0x81 0x48.
void PutVarLength(std::vector<std::uint8_t>& out, std::uint32_t v) {
  std::uint8_t groups[5];
  int n = 0;
  do {
    groups[n++] = static_cast<std::uint8_t>(v & 0x7F);
    v >>= 7;
  } while (v);
  while (n-- > 0) out.push_back(static_cast<std::uint8_t>(groups[n] | (n ? 0x80 : 0)));
}

void Put32BigEndian(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The low nibble carries the channel, so kind 0x90 on channel 9 gives 0x99. Data bytes are clamped
// to 0..127 so that none sets the top bit.
std::uint8_t Status(int kind, int channel) { return static_cast<std::uint8_t>(kind | (channel & 0x0F)); }
std::uint8_t Data(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 127)); }

}  // namespace

void MidiTrack::Add(std::uint32_t tick, int order, std::vector<std::uint8_t> bytes) {
  events_.push_back({tick, order, std::move(bytes)});
}

// The tempo meta event holds microseconds per quarter note in three bytes; 120 beats per minute
// gives 500000.
void MidiTrack::Tempo(std::uint32_t tick, int beatsPerMinute) {
  const auto micros = static_cast<std::uint32_t>(60000000 / beatsPerMinute);
  Add(tick, 1,
      {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(micros >> 16), static_cast<std::uint8_t>(micros >> 8),
       static_cast<std::uint8_t>(micros)});
}

void MidiTrack::Program(std::uint32_t tick, int channel, int program) {
  Add(tick, 1, {Status(0xC0, channel), Data(program)});
}

void MidiTrack::Controller(std::uint32_t tick, int channel, int controller, int value) {
  Add(tick, 1, {Status(0xB0, channel), Data(controller), Data(value)});
}

// Note off takes order 0, so where one note ends and the same key starts again at that tick, the
// release is written first and does not cut the new note.
void MidiTrack::Note(std::uint32_t tick, std::uint32_t length, int channel, int key, int velocity) {
  Add(tick, 2, {Status(0x90, channel), Data(key), Data(velocity)});
  Add(tick + length, 0, {Status(0x80, channel), Data(key), 0});
}

std::vector<std::uint8_t> MidiTrack::Bytes(std::uint32_t endTick) const {
  std::vector<Event> sorted = events_;
  std::stable_sort(sorted.begin(), sorted.end(), [](const Event& a, const Event& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
  });
  std::vector<std::uint8_t> body;
  std::uint32_t now = 0;
  for (const Event& e : sorted) {
    PutVarLength(body, e.tick - now);
    now = e.tick;
    body.insert(body.end(), e.bytes.begin(), e.bytes.end());
  }
  // An end tick before the last event gives a zero delta rather than a wrapped one.
  PutVarLength(body, endTick > now ? endTick - now : 0);
  body.insert(body.end(), {0xFF, 0x2F, 0x00});
  std::vector<std::uint8_t> out = {'M', 'T', 'r', 'k'};
  Put32BigEndian(out, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<std::uint8_t> MidiFile(const std::vector<MidiTrack>& tracks, int ticksPerQuarter,
                                   std::uint32_t endTick) {
  std::vector<std::uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
  out.push_back(static_cast<std::uint8_t>(tracks.size() >> 8));
  out.push_back(static_cast<std::uint8_t>(tracks.size()));
  out.push_back(static_cast<std::uint8_t>(ticksPerQuarter >> 8));
  out.push_back(static_cast<std::uint8_t>(ticksPerQuarter));
  for (const MidiTrack& t : tracks) {
    const std::vector<std::uint8_t> bytes = t.Bytes(endTick);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

}  // namespace soundgen
