/*
 * Assembles MIDI file bytes from pieces. MidiNumber and the event helpers make track bodies.
 * MidiBuilder lays out the header and chunks, and its fields can be set to misstate lengths and
 * counts. The two case lists pair each file with the MidiFault a checker should report, None for
 * files that play. By default a builder makes one format 1 track of a chord and an end of track.
 */
#pragma once
// Builds standard MIDI files for tests byte by byte, whole or broken on purpose.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "platform/sound/midi_check.h"

namespace kvrtest {

using MidiBytes = std::vector<std::uint8_t>;

inline MidiBytes MidiJoin(std::initializer_list<MidiBytes> parts) {
  MidiBytes all;
  for (const MidiBytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A variable-length number as the file writes it.
inline MidiBytes MidiNumber(std::uint32_t v) {
  // Five groups of seven bits cover any 32-bit value; they are collected lowest first.
  std::uint8_t groups[5];
  int n = 0;
  do {
    groups[n++] = static_cast<std::uint8_t>(v & 0x7F);
    v >>= 7;
  } while (v != 0);
  MidiBytes out;
  while (n-- > 0) out.push_back(static_cast<std::uint8_t>(groups[n] | (n != 0 ? 0x80 : 0)));
  return out;
}

// A zero delta time, then the end-of-track meta event with a length of zero.
inline MidiBytes MidiEndOfTrack() { return {0x00, 0xFF, 0x2F, 0x00}; }

inline MidiBytes MidiMeta(std::uint8_t type, const std::string& text) {
  return MidiJoin({{0x00, 0xFF, type},
                   MidiNumber(static_cast<std::uint32_t>(text.size())),
                   MidiBytes(text.begin(), text.end())});
}

// A loud piano chord held for `ticks`, then released.
inline MidiBytes MidiChord(std::uint32_t ticks = 960) {
  // Sets program 0 on channel 0 and starts notes 60, 64 and 67 at velocity 120 together. After
  // `ticks` it stops all three; every other delta is zero.
  return MidiJoin({{0x00, 0xC0, 0x00, 0x00, 0x90, 60, 120, 0x00, 0x90, 64, 120, 0x00, 0x90, 67, 120},
                   MidiNumber(ticks),
                   {0x80, 60, 0, 0x00, 0x80, 64, 0, 0x00, 0x80, 67, 0}});
}

// The id is copied as is, whatever its size, and the length need not match the body.
struct MidiChunk {
  std::string id = "MTrk";
  MidiBytes body;
  std::optional<std::uint32_t> length;  // declared; the body's size when unset
};

struct MidiBuilder {
  std::uint32_t headerLength = 6;
  std::uint16_t format = 1;
  std::optional<std::uint16_t> tracks;  // declared; the number of chunks when unset
  std::uint16_t division = 480;
  std::vector<MidiChunk> chunks{{"MTrk", MidiJoin({MidiChord(), MidiEndOfTrack()}), {}}};
  MidiBytes tail;                    // after the chunks
  std::optional<std::size_t> cutAt;  // the file ends here

  // Multi-byte fields are big-endian. A 6-byte header gives 14 bytes in all: MThd, length, format,
  // track count and division. Each chunk follows as id, a 4-byte length and its body.
  MidiBytes Bytes() const {
    MidiBytes out = {'M', 'T', 'h', 'd'};
    auto put32 = [&](std::uint32_t v) {
      for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto put16 = [&](std::uint16_t v) {
      out.push_back(static_cast<std::uint8_t>(v >> 8));
      out.push_back(static_cast<std::uint8_t>(v));
    };
    put32(headerLength);
    put16(format);
    put16(tracks.value_or(static_cast<std::uint16_t>(chunks.size())));
    put16(division);
    // Pads with zeros when headerLength claims more than 6, never past byte 64, so 0xFFFFFFF0 adds
    // only 58 zeros. A length under 6 still writes all six field bytes.
    for (std::uint32_t i = 6; i < headerLength && i < 64; ++i) out.push_back(0);
    for (const MidiChunk& c : chunks) {
      out.insert(out.end(), c.id.begin(), c.id.end());
      put32(c.length.value_or(static_cast<std::uint32_t>(c.body.size())));
      out.insert(out.end(), c.body.begin(), c.body.end());
    }
    out.insert(out.end(), tail.begin(), tail.end());
    // cutAt only shortens; a value at or past the end leaves the bytes as they are.
    if (cutAt && *cutAt < out.size()) out.resize(*cutAt);
    return out;
  }
};

// A track chunk of the given events.
inline MidiChunk MidiTrackOf(MidiBytes events) { return {"MTrk", std::move(events), {}}; }

struct MidiCase {
  std::string name;
  MidiBytes bytes;
  plat::MidiFault fault;  // None: the file loads and is heard
};

// Swaps the default chord track for one track of the given events and keeps the other defaults.
inline MidiBuilder WithTrack(MidiBytes events) {
  MidiBuilder b;
  b.chunks = {MidiTrackOf(std::move(events))};
  return b;
}

// Files the synthesiser would take and then play nothing of.
inline std::vector<MidiCase> DamagedMidiFiles() {
  using F = plat::MidiFault;
  // In the default file the header ends at byte 14. A cut at 10 lands in the header, a cut at 14
  // leaves no track, and dropping the last 6 bytes leaves the track shorter than its declared
  // length.
  const MidiBytes whole = MidiBuilder().Bytes();
  // Applies one change to a default builder, so each case differs from the whole file in a single
  // field.
  auto with = [](auto change) {
    MidiBuilder b;
    change(b);
    return b.Bytes();
  };
  const MidiBytes chord = MidiChord();
  // MidiNumber(0x0FFFFFFF) is 0xFF 0xFF 0xFF 0x7F, the largest value four bytes hold; the
  // five-byte number is therefore written out by hand.
  return {
      {"cut inside the header", MidiBytes(whole.begin(), whole.begin() + 10), F::Header},
      {"cut inside the track", MidiBytes(whole.begin(), whole.end() - 6), F::ChunkLength},
      {"cut before the track", MidiBytes(whole.begin(), whole.begin() + 14), F::MissingTrack},
      {"a header of no bytes", with([](MidiBuilder& b) { b.headerLength = 0; }), F::Header},
      {"a header of 8 bytes", with([](MidiBuilder& b) { b.headerLength = 8; }), F::Header},
      {"a huge header", with([](MidiBuilder& b) { b.headerLength = 0xFFFFFFF0; }), F::Header},
      {"format 3", with([](MidiBuilder& b) { b.format = 3; }), F::Format},
      {"no tracks", with([](MidiBuilder& b) { b.tracks = 0; }), F::NoTracks},
      {"65535 declared tracks", with([](MidiBuilder& b) { b.tracks = 65535; }), F::MissingTrack},
      {"SMPTE timing", with([](MidiBuilder& b) { b.division = 0xE728; }), F::Division},
      {"a track length of 0x7FFFFFFF", with([](MidiBuilder& b) { b.chunks[0].length = 0x7FFFFFFF; }),
       F::ChunkLength},
      {"a track length of 0xFFFFFFFF", with([](MidiBuilder& b) { b.chunks[0].length = 0xFFFFFFFF; }),
       F::ChunkLength},
      {"another chunk in place of the track", with([](MidiBuilder& b) { b.chunks[0].id = "XTRA"; }),
       F::MissingTrack},
      {"a huge meta length", WithTrack(MidiJoin({{0x00, 0xFF, 0x01}, MidiNumber(0x0FFFFFFF), chord})).Bytes(),
       F::EventLength},
      {"a huge sysex length", WithTrack(MidiJoin({{0x00, 0xF0}, MidiNumber(0x0FFFFFFF), chord})).Bytes(),
       F::EventLength},
      {"a data byte with no running status", WithTrack(MidiJoin({{0x00, 60, 120}, chord})).Bytes(),
       F::RunningStatus},
      {"running status across a meta event",
       WithTrack({0x00, 0x90, 60, 120, 0x00, 0xFF, 0x01, 0x01, 'x', 0x00, 64, 120}).Bytes(),
       F::RunningStatus},
      {"a garbage track", WithTrack(MidiBytes{'t', 'h', 'i', 's', ' ', 'i', 's', ' ', 'n', 'o', 't'}).Bytes(),
       F::RunningStatus},
      {"a number of five bytes", WithTrack(MidiJoin({{0x81, 0x80, 0x80, 0x80, 0x00}, chord})).Bytes(),
       F::Event},
      {"a note cut short", WithTrack(MidiJoin({chord, {0x00, 0x90, 60}})).Bytes(), F::Event},
      {"a delta time and no event", WithTrack(MidiJoin({chord, {0x10}})).Bytes(), F::Event},
      {"a status byte for a velocity", WithTrack(MidiJoin({{0x00, 0x90, 60, 0xC8}, chord})).Bytes(),
       F::Event},
      {"a real-time byte", WithTrack(MidiJoin({{0x00, 0xF8}, chord})).Bytes(), F::Event},
      {"an escaped event", WithTrack(MidiJoin({{0x00, 0xF7, 0x02, 0xF3, 0x01}, chord})).Bytes(), F::Event},
  };
}

// Forms that real files take, each heard when played.
inline std::vector<MidiCase> PlayableMidiFiles() {
  using F = plat::MidiFault;
  const MidiBytes chord = MidiChord();
  const MidiBytes end = MidiEndOfTrack();
  auto with = [](auto change) {
    MidiBuilder b;
    change(b);
    return b.Bytes();
  };
  // In the running status track, 0x87 0x40 is MidiNumber(960), the hold between note-ons and
  // note-offs. Each data pair after the first status byte reuses that status.
  return {
      {"format 1", MidiBuilder().Bytes(), F::None},
      {"format 0", with([](MidiBuilder& b) { b.format = 0; }), F::None},
      {"format 2", with([](MidiBuilder& b) { b.format = 2; }), F::None},
      {"running status",
       WithTrack({0x00, 0xC0, 0x00, 0x00, 0x90, 60, 120,  0x00, 64, 120,  0x00, 67,   120, 0x87,
                  0x40, 60,   0,    0x00, 64,   0,  0x00, 67,   0,  0x00, 0xFF, 0x2F, 0x00})
           .Bytes(),
       F::None},
      {"meta and sysex events",
       WithTrack(MidiJoin({MidiMeta(0x03, "piano"),
                           {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20},
                           {0x00, 0xFF, 0x58, 0x04, 4, 2, 24, 8},
                           {0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7},
                           chord,
                           end}))
           .Bytes(),
       F::None},
      {"an empty track", with([&](MidiBuilder& b) { b.chunks.insert(b.chunks.begin(), MidiTrackOf(end)); }),
       F::None},
      {"an empty track chunk",
       with([](MidiBuilder& b) { b.chunks.insert(b.chunks.begin(), MidiTrackOf({})); }), F::None},
      {"no end of track", WithTrack(chord).Bytes(), F::None},
      {"bytes after the end of track", WithTrack(MidiJoin({chord, end, {0x42, 0x43}})).Bytes(), F::None},
      {"bytes after the last track", with([](MidiBuilder& b) {
         // Bytes that belong to no chunk; the declared track count still comes from the single
         // chunk.
         b.tail = {9, 9, 9, 9, 9};
       }),
       F::None},
      {"a timing division of 0", with([](MidiBuilder& b) { b.division = 0; }), F::None},
      {"a tempo of 0", WithTrack(MidiJoin({{0x00, 0xFF, 0x51, 0x03, 0, 0, 0}, chord, end})).Bytes(), F::None},
      {"a long silence first",
       WithTrack(MidiJoin({{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20},
                           {0x00, 0xFF, 0x01, 0x00},
                           MidiNumber(960),
                           {0xFF, 0x01, 0x00},
                           chord,
                           end}))
           .Bytes(),
       F::None},
  };
}

}  // namespace kvrtest
