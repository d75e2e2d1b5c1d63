#include "platform/sound/midi_check.h"

#include <cstring>

namespace plat {
namespace {

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : p_(data), left_(size) {}
  std::size_t Left() const { return left_; }
  const std::uint8_t* At() const { return p_; }
  bool Byte(std::uint8_t* b) {
    if (left_ == 0) return false;
    *b = *p_++;
    --left_;
    return true;
  }
  bool Skip(std::size_t n) {
    if (n > left_) return false;
    p_ += n;
    left_ -= n;
    return true;
  }
  bool BigEndian(std::size_t bytes, std::uint32_t* v) {
    if (left_ < bytes) return false;
    *v = 0;
    for (std::size_t i = 0; i < bytes; ++i) *v = *v << 8 | p_[i];
    return Skip(bytes);
  }
  // A variable-length number: seven bits a byte, at most four bytes.
  bool Number(std::uint32_t* v) {
    *v = 0;
    for (int i = 0; i < 4; ++i) {
      std::uint8_t b;
      if (!Byte(&b)) return false;
      *v = *v << 7 | (b & 0x7F);
      if ((b & 0x80) == 0) return true;
    }
    return false;
  }

 private:
  const std::uint8_t* p_;
  std::size_t left_;
};

// Data bytes after the status of a channel message.
int DataBytes(std::uint8_t status) {
  const std::uint8_t kind = status & 0xF0;
  return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

MidiFault CheckTrack(Reader track) {
  // Running status lasts within one track and ends at a meta or system-exclusive event.
  std::uint8_t running = 0;
  while (track.Left() != 0) {
    std::uint32_t delta;
    std::uint8_t status;
    if (!track.Number(&delta) || !track.Byte(&status)) return MidiFault::Event;
    int data = 0;
    if (status < 0x80) {
      if (running == 0) return MidiFault::RunningStatus;
      data = DataBytes(running) - 1;
    } else if (status < 0xF0) {
      running = status;
      data = DataBytes(status);
    } else if (status == 0xFF || status == 0xF0) {
      running = 0;
      std::uint8_t type = 0;
      if (status == 0xFF && !track.Byte(&type)) return MidiFault::Event;
      std::uint32_t length;
      if (!track.Number(&length)) return MidiFault::Event;
      if (!track.Skip(length)) return MidiFault::EventLength;
      // What follows the end of the track is never read.
      if (status == 0xFF && type == 0x2F) return MidiFault::None;
      continue;
    } else {
      // Escaped bytes, system common and real-time messages: the synthesiser reads none of them.
      return MidiFault::Event;
    }
    for (int i = 0; i < data; ++i) {
      std::uint8_t b;
      if (!track.Byte(&b) || b >= 0x80) return MidiFault::Event;
    }
  }
  // A track without its end event plays up to its last one.
  return MidiFault::None;
}

}  // namespace

MidiFault CheckMidiFile(const std::uint8_t* data, std::size_t size) {
  Reader file(data, size);
  std::uint32_t headerLength, format, tracks, division;
  if (size < 14 || std::memcmp(data, "MThd", 4) != 0) return MidiFault::Header;
  file.Skip(4);
  if (!file.BigEndian(4, &headerLength) || headerLength != 6) return MidiFault::Header;
  file.BigEndian(2, &format);
  file.BigEndian(2, &tracks);
  file.BigEndian(2, &division);
  if (format > 2) return MidiFault::Format;
  if (tracks == 0) return MidiFault::NoTracks;
  if (division & 0x8000) return MidiFault::Division;
  for (std::uint32_t t = 0; t < tracks; ++t) {
    const std::uint8_t* id = file.At();
    std::uint32_t length;
    if (file.Left() < 8 || std::memcmp(id, "MTrk", 4) != 0) return MidiFault::MissingTrack;
    file.Skip(4);
    file.BigEndian(4, &length);
    if (length > file.Left()) return MidiFault::ChunkLength;
    const MidiFault fault = CheckTrack(Reader(file.At(), length));
    if (fault != MidiFault::None) return fault;
    file.Skip(length);
  }
  return MidiFault::None;
}

}  // namespace plat
