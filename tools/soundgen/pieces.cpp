#include "tools/soundgen/pieces.h"

#include <algorithm>
#include <cmath>

#include "tools/soundgen/midi_file.h"

namespace soundgen {
namespace {

constexpr int kTicksPerQuarter = 480;
constexpr int kBeatsPerBar = 4;
constexpr int kDrums = 9;  // the General MIDI percussion channel

struct Instrument {
  std::size_t track;
  int channel;
};

class Score {
 public:
  Score(int beatsPerMinute, int bars)
      : end_(static_cast<std::uint32_t>(bars * kBeatsPerBar * kTicksPerQuarter)), tracks_(1) {
    tracks_[0].Tempo(0, beatsPerMinute);
  }

  // A track of its own for one instrument, set up fully at the start so that every
  // pass of the loop begins from the same state.
  Instrument Add(int channel, int program, int volume, int pan, int reverb) {
    tracks_.emplace_back();
    MidiTrack& t = tracks_.back();
    t.Controller(0, channel, 121, 0);  // reset all controllers
    t.Controller(0, channel, 0, 0);    // bank 0
    if (channel != kDrums) t.Program(0, channel, program);
    t.Controller(0, channel, 7, volume);
    t.Controller(0, channel, 10, pan);
    t.Controller(0, channel, 91, reverb);
    return {tracks_.size() - 1, channel};
  }

  // `beat` and `beats` count quarter notes from the start; `legato` is the sounding
  // share. Nothing sounds past the end, where the loop starts over.
  void Note(Instrument p, double beat, double beats, int key, int velocity, double legato = 0.92) {
    const auto tick = static_cast<std::uint32_t>(std::lround(beat * kTicksPerQuarter));
    if (tick >= end_) return;
    auto length = static_cast<std::uint32_t>(std::max(1L, std::lround(beats * legato * kTicksPerQuarter)));
    length = std::min(length, end_ - tick);
    tracks_[p.track].Note(tick, length, p.channel, key, velocity);
  }

  std::vector<std::uint8_t> File() const { return MidiFile(tracks_, kTicksPerQuarter, end_); }

 private:
  std::uint32_t end_;
  std::vector<MidiTrack> tracks_;
};

// A chord: its root as a bass note and its intervals above the root.
struct Chord {
  int bass;
  std::vector<int> intervals;
};

const std::vector<int> kMajor = {0, 4, 7};
const std::vector<int> kMinor = {0, 3, 7};
const std::vector<int> kMajor7 = {0, 4, 7, 11};
const std::vector<int> kMinor7 = {0, 3, 7, 10};
const std::vector<int> kDominant7 = {0, 4, 7, 10};
const std::vector<int> kSus4 = {0, 5, 7};

// The chord's tones folded into one octave from `low`.
std::vector<int> Close(const Chord& c, int low) {
  std::vector<int> keys;
  for (int i : c.intervals) {
    int k = c.bass + i;
    while (k < low) k += 12;
    while (k >= low + 12) k -= 12;
    keys.push_back(k);
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

// Chord tones rising from `low`, `count` of them.
std::vector<int> Spread(const Chord& c, int low, std::size_t count) {
  std::vector<int> keys;
  for (int k = low; keys.size() < count; ++k) {
    for (int i : c.intervals) {
      if ((k - c.bass - i) % 12 == 0) keys.push_back(k);
    }
  }
  return keys;
}

struct MelodyNote {
  double beat;  // from the start of its bar
  double beats;
  int key;  // 0: rest
};

void Play(Score& s, Instrument p, const std::vector<std::vector<MelodyNote>>& bars, int velocity,
          double legato) {
  for (std::size_t bar = 0; bar < bars.size(); ++bar) {
    for (const MelodyNote& n : bars[bar]) {
      if (n.key == 0) continue;
      const int accent = n.beat == 0 ? 8 : 0;
      s.Note(p, static_cast<double>(bar) * kBeatsPerBar + n.beat, n.beats, n.key, velocity + accent, legato);
    }
  }
}

// Menu: a slow, dreaming piece in D major for piano, strings, bass and flute.
std::vector<std::uint8_t> MenuPiece() {
  Score s(76, 8);
  const Instrument piano = s.Add(0, 0, 100, 52, 60);
  const Instrument strings = s.Add(1, 49, 70, 76, 80);
  const Instrument bass = s.Add(2, 33, 96, 64, 30);
  const Instrument flute = s.Add(3, 73, 110, 58, 70);
  // Two chords to a bar.
  const Chord D{38, kMajor7}, Bm{47, kMinor7}, G{43, kMajor7}, A{45, kMajor}, Fsm{42, kMinor7},
      Em{40, kMinor7}, Asus{45, kSus4};
  const std::vector<Chord> halves = {D, D, Bm, Bm, G, G, A, A, D, D, Fsm, Fsm, G, Em, Asus, A};
  for (std::size_t h = 0; h < halves.size(); ++h) {
    const double at = static_cast<double>(h) * 2;
    const Chord& c = halves[h];
    const std::vector<int> arp = Spread(c, c.bass + 24, 5);
    const int order[] = {0, 2, 3, 4};
    for (int e = 0; e < 4; ++e) {
      s.Note(piano, at + e * 0.5, 0.5, arp[static_cast<std::size_t>(order[e])], e == 0 ? 62 : 50, 1.6);
    }
    for (int k : Close(c, 57)) s.Note(strings, at, 2, k, 46, 0.98);
    s.Note(bass, at, 1.5, c.bass, 80);
    s.Note(bass, at + 1.5, 0.5, c.bass + 7, 62);
  }
  Play(s, flute,
       {{{0, 1.5, 78}, {1.5, 0.5, 76}, {2, 1, 74}, {3, 1, 69}},
        {{0, 1.5, 71}, {1.5, 0.5, 73}, {2, 1, 74}, {3, 1, 78}},
        {{0, 2, 79}, {2, 1, 78}, {3, 1, 76}},
        {{0, 3, 76}},
        {{0, 1.5, 78}, {1.5, 0.5, 81}, {2, 1, 79}, {3, 1, 78}},
        {{0, 1.5, 76}, {1.5, 0.5, 78}, {2, 1, 73}, {3, 1, 69}},
        {{0, 1, 71}, {1, 1, 74}, {2, 1, 79}, {3, 0.5, 78}, {3.5, 0.5, 76}},
        {{0, 2, 76}, {2, 1, 73}, {3, 1, 69}}},
       84, 0.9);
  return s.File();
}

// Unused by the game's screens: a dark, stately march in C minor.
std::vector<std::uint8_t> MarchPiece() {
  Score s(88, 8);
  const Instrument organ = s.Add(0, 19, 44, 44, 90);
  const Instrument strings = s.Add(1, 48, 56, 80, 70);
  const Instrument bass = s.Add(2, 43, 76, 64, 50);
  const Instrument horn = s.Add(3, 60, 92, 60, 70);
  const Instrument timpani = s.Add(4, 47, 60, 64, 60);
  const Chord Cm{36, kMinor}, Ab{44, kMajor}, Fm{41, kMinor}, G{43, kMajor}, Bb{46, kMajor},
      G7{43, kDominant7};
  const std::vector<Chord> bars = {Cm, Ab, Fm, G, Cm, Bb, Ab, G7};
  for (std::size_t b = 0; b < bars.size(); ++b) {
    const double at = static_cast<double>(b) * kBeatsPerBar;
    const Chord& c = bars[b];
    for (int k : Close(c, 55)) s.Note(organ, at, 4, k, 52, 0.98);
    // Dotted march rhythm on every beat.
    for (int beat = 0; beat < 4; ++beat) {
      for (int k : Close(c, 60)) {
        s.Note(strings, at + beat, 0.75, k, beat % 2 == 0 ? 78 : 64, 0.8);
        s.Note(strings, at + beat + 0.75, 0.25, k, 58, 0.8);
      }
    }
    s.Note(bass, at, 2, c.bass, 86);
    s.Note(bass, at + 2, 2, c.bass + 7, 74);
    s.Note(timpani, at, 1, c.bass, 96, 0.6);
    s.Note(timpani, at + 2, 1, c.bass + 7, 80, 0.6);
    for (int r = 0; r < 4; ++r) s.Note(timpani, at + 3 + r * 0.25, 0.25, c.bass, 50 + r * 10, 0.6);
  }
  Play(s, horn,
       {{{0, 1, 67}, {1, 1.5, 72}, {2.5, 0.5, 74}, {3, 1, 75}},
        {{0, 2, 72}, {2, 1, 68}, {3, 1, 72}},
        {{0, 1.5, 77}, {1.5, 0.5, 75}, {2, 1, 74}, {3, 1, 72}},
        {{0, 3, 71}, {3, 1, 67}},
        {{0, 1, 67}, {1, 1.5, 72}, {2.5, 0.5, 74}, {3, 1, 75}},
        {{0, 2, 77}, {2, 1, 74}, {3, 1, 70}},
        {{0, 1.5, 72}, {1.5, 0.5, 75}, {2, 1, 74}, {3, 1, 72}},
        {{0, 2, 71}, {2, 1, 74}, {3, 1, 67}}},
       86, 0.94);
  return s.File();
}

// A match: a fast, driving piece in A minor for drums, bass, guitar and lead.
std::vector<std::uint8_t> BattlePiece() {
  Score s(144, 8);
  const Instrument drums = s.Add(kDrums, 0, 92, 64, 40);
  const Instrument bass = s.Add(1, 38, 88, 64, 20);
  const Instrument guitar = s.Add(2, 30, 58, 40, 40);
  const Instrument lead = s.Add(3, 81, 80, 76, 60);
  const Chord Am{45, kMinor}, F{41, kMajor}, G{43, kMajor}, Em{40, kMinor}, E{40, kMajor};
  const std::vector<Chord> bars = {Am, F, G, Em, Am, F, G, E};
  constexpr int kKick = 36, kSnare = 38, kHat = 42, kCrash = 49, kTomHigh = 50, kTomMid = 47, kTomLow = 45;
  for (std::size_t b = 0; b < bars.size(); ++b) {
    const double at = static_cast<double>(b) * kBeatsPerBar;
    const Chord& c = bars[b];
    const bool last = b + 1 == bars.size();
    if (b % 4 == 0) s.Note(drums, at, 1, kCrash, 100);
    for (int e = 0; e < 8; ++e) {
      const double t = at + e * 0.5;
      if (!(last && e >= 6)) s.Note(drums, t, 0.5, kHat, e % 2 == 0 ? 84 : 60);
      if (e == 0 || e == 3 || e == 4) s.Note(drums, t, 0.5, kKick, 104);
      if (e == 2 || (e == 6 && !last)) s.Note(drums, t, 0.5, kSnare, 100);
      // Bass in driving eighths, up an octave on the off-beats of the second half.
      s.Note(bass, t, 0.5, c.bass - 12 + (e >= 4 && e % 2 == 1 ? 12 : 0), e % 2 == 0 ? 100 : 80, 0.8);
      // Power chords: root, fifth and octave.
      for (int k : {c.bass + 12, c.bass + 19, c.bass + 24})
        s.Note(guitar, t, 0.5, k, e % 4 == 0 ? 90 : 66, 0.7);
    }
    if (last) {
      // A fill that falls back into the first bar.
      const int toms[] = {kSnare, kTomHigh, kTomMid, kTomLow};
      for (int i = 0; i < 4; ++i) s.Note(drums, at + 3 + i * 0.25, 0.25, toms[i], 90 + i * 6);
    }
  }
  Play(s, lead,
       {{{0, 0.5, 69}, {0.5, 0.5, 72}, {1, 1, 76}, {2, 0.5, 74}, {2.5, 0.5, 72}, {3, 1, 74}},
        {{0, 1.5, 72}, {1.5, 0.5, 69}, {2, 1, 72}, {3, 1, 77}},
        {{0, 1.5, 74}, {1.5, 0.5, 71}, {2, 1, 67}, {3, 0.5, 74}, {3.5, 0.5, 76}},
        {{0, 3, 76}, {3, 1, 71}},
        {{0, 1, 81}, {1, 0.5, 79}, {1.5, 0.5, 76}, {2, 1, 72}, {3, 1, 76}},
        {{0, 1.5, 77}, {1.5, 0.5, 76}, {2, 1, 72}, {3, 1, 69}},
        {{0, 1, 71}, {1, 1, 74}, {2, 1.5, 79}, {3.5, 0.5, 77}},
        {{0, 1.5, 76}, {1.5, 0.5, 74}, {2, 1, 68}, {3, 1, 71}}},
       92, 0.88);
  return s.File();
}

}  // namespace

const std::vector<Piece>& Pieces() {
  static const std::vector<Piece> pieces = {
      {"infinitdreme_gm.mid", MenuPiece},
      {"roi_de_noir.mid", MarchPiece},
      {"heart_breaker_gm.mid", BattlePiece},
  };
  return pieces;
}

}  // namespace soundgen
