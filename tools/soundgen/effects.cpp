/*
 * Synthesises short mono sound effects as double-precision sample buffers at kEffectRate. Each
 * builder starts from a silent buffer and mixes into it gliding tones, bell strikes and
 * band-passed noise. Some builders then low-pass the whole buffer. Finish normalises the result
 * and turns it into 16-bit samples. Effects pairs each output file name with its builder; no
 * samples are made until a builder is called. Anything mixed past a buffer's end is dropped.
 */
#include "tools/soundgen/effects.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace soundgen {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = kEffectRate;

using Buffer = std::vector<double>;

// The length is truncated to whole samples.
Buffer Silence(double seconds) { return Buffer(static_cast<std::size_t>(seconds * kRate), 0.0); }

enum class Wave { Sine, Square, Triangle, Saw };

double Shape(Wave w, double phase) {
  // Only the fractional part of the phase is used, so the phase may grow without bound.
  const double x = phase - std::floor(phase);
  switch (w) {
    case Wave::Sine: return std::sin(2 * kPi * x);
    case Wave::Square: return x < 0.5 ? 1.0 : -1.0;
    // The triangle is 1 at x = 0, -1 at x = 0.5 and back to 1 at x = 1. The saw rises from -1 to
    // just below 1.
    case Wave::Triangle: return 4.0 * std::fabs(x - 0.5) - 1.0;
    case Wave::Saw: return 2.0 * x - 1.0;
  }
  return 0.0;
}

// A tone gliding exponentially from `from` to `to` Hz, with a linear attack and an
// exponential decay (`decay` is the time to fall to about a third).
struct Tone {
  // The default decay of 1e9 seconds makes exp(-time/decay) effectively 1, so there is no decay.
  double start = 0, length = 0.1, from = 440, to = 440, level = 1, attack = 0.002, decay = 1e9;
  Wave wave = Wave::Sine;
  double vibratoHz = 0, vibratoDepth = 0;  // depth as a fraction of the pitch
};

void Add(Buffer& b, const Tone& t) {
  const auto first = static_cast<std::size_t>(t.start * kRate);
  const auto count = static_cast<std::size_t>(t.length * kRate);
  double phase = 0;
  for (std::size_t i = 0; i < count && first + i < b.size(); ++i) {
    const double time = static_cast<double>(i) / kRate;
    const double along = time / t.length;
    // The glide is exponential: from 400 to 1400 Hz, the midpoint is 400·√3.5 ≈ 748 Hz.
    double freq = t.from * std::pow(t.to / t.from, along);
    freq *= 1.0 + t.vibratoDepth * std::sin(2 * kPi * t.vibratoHz * time);
    // Phase is accumulated sample by sample rather than computed as freq·time, so a changing pitch
    // does not jump the waveform.
    phase += freq / kRate;
    const double attack = std::min(1.0, time / t.attack);
    // A 4 ms linear ramp to zero at the tone's end.
    const double release = std::min(1.0, (t.length - time) / 0.004);  // no click at the end
    b[first + i] += t.level * attack * release * std::exp(-time / t.decay) * Shape(t.wave, phase);
  }
}

// A bell-like strike: a few inharmonic partials, each decaying at its own rate.
void AddBell(Buffer& b, double start, double freq, double level, double decay) {
  const double ratios[] = {1.0, 2.76, 5.40, 8.93};
  const double levels[] = {1.0, 0.45, 0.25, 0.12};
  for (int i = 0; i < 4; ++i) {
    Tone t;
    t.start = start;
    // Each partial's decay is divided by 1 + 0.8i, so higher partials fade sooner: with a decay of
    // 0.12, the fourth partial decays in about 0.035 s. The length is five decays but never more
    // than 1.5 s.
    t.length = std::min(decay * 5, 1.5);
    t.from = t.to = freq * ratios[i];
    t.level = level * levels[i];
    t.decay = decay / (1.0 + i * 0.8);
    Add(b, t);
  }
}

// Repeatable white noise.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed) {}
  double Next() {
    // A 32-bit linear congruential step; it wraps modulo 2^32, and each seed repeats the same
    // sequence.
    state_ = state_ * 1664525u + 1013904223u;
    // The top 24 bits lie in [0, 2^24). Dividing by 2^23 and subtracting 1 maps them to [-1, 1).
    return static_cast<double>(state_ >> 8) / static_cast<double>(1u << 23) - 1.0;
  }

 private:
  std::uint32_t state_;
};

// Noise through a band-pass whose centre moves with `centre(along)`, shaped by `level(along)`.
template <class Centre, class Level>
void AddNoiseBand(Buffer& b, double start, double length, std::uint32_t seed, double q, Centre centre,
                  Level level) {
  Noise noise(seed);
  const auto first = static_cast<std::size_t>(start * kRate);
  const auto count = static_cast<std::size_t>(length * kRate);
  double low = 0, band = 0;  // state-variable filter
  for (std::size_t i = 0; i < count && first + i < b.size(); ++i) {
    // `along` runs from 0 up to just below 1 over the band's length.
    const double along = static_cast<double>(i) / static_cast<double>(count);
    // The centre is capped at a sixth of the rate, which keeps the coefficient f at most
    // 2·sin(π/6) = 1.
    const double f = 2.0 * std::sin(kPi * std::min(centre(along), kRate / 6) / kRate);
    // A larger q means less damping from band/q, and so a narrower band around the centre.
    const double high = noise.Next() - low - band / q;
    band += f * high;
    low += f * band;
    b[first + i] += level(along) * band;
  }
}

void LowPass(Buffer& b, double cutoff) {
  // A one-pole low-pass: each sample moves y a fraction `a` of the way toward the input. y starts
  // at 0, so the buffer also ramps in from silence.
  const double a = 1.0 - std::exp(-2 * kPi * cutoff / kRate);
  double y = 0;
  for (double& x : b) x = y += a * (x - y);
}

std::vector<std::int16_t> Finish(Buffer b) {
  double peak = 0;
  for (double x : b) peak = std::max(peak, std::fabs(x));
  // The loudest sample is scaled to 0.7 of full scale. An all-silent buffer gets a gain of 0 and
  // stays silent.
  const double gain = peak > 0 ? 0.7 / peak : 0.0;
  std::vector<std::int16_t> out(b.size());
  const std::size_t fade = static_cast<std::size_t>(0.003 * kRate);
  for (std::size_t i = 0; i < b.size(); ++i) {
    double edge = 1.0;
    if (i < fade) edge = static_cast<double>(i) / fade;
    // The 3 ms fade reaches exactly 0 at the last sample, just as it starts from 0 at the first.
    if (b.size() - i <= fade) edge = std::min(edge, static_cast<double>(b.size() - 1 - i) / fade);
    // The result is clamped before scaling, so it cannot overflow the 16-bit range of ±32767.
    out[i] = static_cast<std::int16_t>(std::lround(std::clamp(b[i] * gain * edge, -1.0, 1.0) * 32767));
  }
  return out;
}

// The usual left click: a short bright blip.
std::vector<std::int16_t> Click() {
  Buffer b = Silence(0.07);
  Add(b, {.length = 0.06, .from = 1760, .to = 1700, .level = 1, .decay = 0.015});
  Add(b, {.length = 0.06, .from = 3520, .to = 3400, .level = 0.3, .decay = 0.008});
  AddNoiseBand(
      b, 0, 0.006, 9, 1.5, [](double) { return 4000.0; }, [](double) { return 0.5; });
  return Finish(b);
}

// The usual right click: the same, lower and softer.
std::vector<std::int16_t> SoftClick() {
  Buffer b = Silence(0.08);
  Add(b, {.length = 0.07, .from = 990, .to = 940, .level = 1, .decay = 0.02, .wave = Wave::Triangle});
  Add(b, {.length = 0.07, .from = 1980, .to = 1900, .level = 0.2, .decay = 0.01});
  return Finish(b);
}

std::vector<std::int16_t> CursorTick() {
  Buffer b = Silence(0.03);
  // The square wave's harsh upper harmonics are softened by the low-pass that follows.
  Add(b, {.length = 0.025, .from = 2637, .to = 2637, .level = 0.6, .decay = 0.006, .wave = Wave::Square});
  LowPass(b, 6000);
  return Finish(b);
}

// Two falling notes.
std::vector<std::int16_t> Cancel() {
  Buffer b = Silence(0.2);
  // The second note starts at 0.08 s, just as the first ends.
  Add(b, {.length = 0.08, .from = 784, .to = 760, .level = 0.8, .decay = 0.05, .wave = Wave::Square});
  Add(b, {.start = 0.08,
          .length = 0.11,
          .from = 523,
          .to = 490,
          .level = 0.8,
          .decay = 0.06,
          .wave = Wave::Square});
  LowPass(b, 3500);
  return Finish(b);
}

// Choosing a ruler: two rising bell strikes.
std::vector<std::int16_t> Confirm() {
  Buffer b = Silence(0.45);
  AddBell(b, 0, 880, 0.7, 0.12);
  AddBell(b, 0.07, 1318.5, 1.0, 0.16);
  return Finish(b);
}

// The banner of a match or a turn step: a short brassy rising call.
std::vector<std::int16_t> Banner() {
  Buffer b = Silence(0.75);
  const double notes[] = {392.0, 523.25, 659.25, 783.99};
  for (int i = 0; i < 4; ++i) {
    // Notes start every 0.09 s and each lasts 0.1 s, so neighbours overlap by 10 ms. The held last
    // note runs from 0.27 to 0.69 s, inside the 0.75 s buffer.
    const double start = 0.09 * i;
    const double length = i == 3 ? 0.42 : 0.1;
    // Two copies 0.3% apart beat against each other, which thickens the sound.
    for (double detune : {0.997, 1.003}) {
      Add(b, {.start = start,
              .length = length,
              .from = notes[i] * detune,
              .to = notes[i] * detune,
              .level = 0.5,
              .attack = 0.015,
              .decay = i == 3 ? 0.3 : 0.2,
              .wave = Wave::Saw,
              .vibratoHz = 5.5,
              .vibratoDepth = i == 3 ? 0.006 : 0.0});
    }
  }
  LowPass(b, 2800);
  return Finish(b);
}

// A status rises: an upward shimmering sweep.
std::vector<std::int16_t> StatusUp() {
  Buffer b = Silence(0.45);
  Add(b, {.length = 0.42,
          .from = 400,
          .to = 1400,
          .level = 0.8,
          .attack = 0.02,
          .decay = 0.4,
          .wave = Wave::Triangle,
          .vibratoHz = 18,
          .vibratoDepth = 0.03});
  // A quiet sine an octave above, gliding over the same ratio of 3.5.
  Add(b, {.length = 0.42, .from = 800, .to = 2800, .level = 0.25, .attack = 0.02, .decay = 0.3});
  return Finish(b);
}

// A status falls: a downward wobbling sweep.
std::vector<std::int16_t> StatusDown() {
  Buffer b = Silence(0.45);
  Add(b, {.length = 0.42,
          .from = 1000,
          .to = 260,
          .level = 0.8,
          .attack = 0.01,
          .decay = 0.4,
          .wave = Wave::Square,
          .vibratoHz = 12,
          .vibratoDepth = 0.04});
  LowPass(b, 2200);
  return Finish(b);
}

// A blade striking: a thump, a noisy crack and a metallic ring.
std::vector<std::int16_t> SwordHit() {
  Buffer b = Silence(0.4);
  Add(b, {.length = 0.12, .from = 160, .to = 60, .level = 0.9, .decay = 0.04});
  AddNoiseBand(
      b, 0, 0.18, 77, 0.9, [](double a) { return 3500.0 - 2500.0 * a; },
      [](double a) { return 1.6 * std::exp(-a * 7); });
  // Three partials with no simple ratio between them give the ring; each glides down by 0.5%.
  for (double f : {2150.0, 3420.0, 5230.0}) {
    Add(b, {.start = 0.005, .length = 0.38, .from = f, .to = f * 0.995, .level = 0.18, .decay = 0.09});
  }
  return Finish(b);
}

// A swing that meets nothing: a rising and falling whoosh of air.
std::vector<std::int16_t> Miss() {
  Buffer b = Silence(0.32);
  AddNoiseBand(
      b, 0, 0.3, 31, 2.5, [](double a) { return 400.0 + 1900.0 * std::sin(kPi * a); },
      [](double a) { return std::pow(std::sin(kPi * a), 2); });
  return Finish(b);
}

// A blow turned aside: a bright ping with a shimmering tail.
std::vector<std::int16_t> Reflect() {
  Buffer b = Silence(0.6);
  Add(b, {.length = 0.05, .from = 900, .to = 3000, .level = 0.4, .decay = 0.05, .wave = Wave::Triangle});
  // Each detuned pair of partials beats slowly, and this makes the shimmer.
  for (double detune : {1.0, 1.012}) {
    Add(b, {.start = 0.04,
            .length = 0.55,
            .from = 2637 * detune,
            .to = 2637 * detune,
            .level = 0.5,
            .decay = 0.18,
            .vibratoHz = 9,
            .vibratoDepth = 0.004});
    Add(b, {.start = 0.04,
            .length = 0.55,
            .from = 3951 * detune,
            .to = 3951 * detune,
            .level = 0.25,
            .decay = 0.12});
  }
  return Finish(b);
}

// Healing: a soft rising sparkle of high notes.
std::vector<std::int16_t> Heal() {
  Buffer b = Silence(0.9);
  const double notes[] = {1046.5, 1318.5, 1568.0, 2093.0, 2637.0};
  for (int i = 0; i < 5; ++i) {
    for (double detune : {1.0, 1.005}) {
      // The five notes start 0.08 s apart. The last runs from 0.32 to 0.77 s, inside the 0.9 s
      // buffer.
      Add(b, {.start = 0.08 * i,
              .length = 0.45,
              .from = notes[i] * detune,
              .to = notes[i] * detune,
              .level = 0.35,
              .attack = 0.02,
              .decay = 0.15});
    }
  }
  AddNoiseBand(
      b, 0, 0.85, 5, 8, [](double) { return 6000.0; }, [](double a) { return 0.08 * (1 - a); });
  return Finish(b);
}

// Fire: a low roar with crackles.
std::vector<std::int16_t> Fire() {
  Buffer b = Silence(0.8);
  AddNoiseBand(
      b, 0, 0.78, 13, 0.7, [](double a) { return 500.0 + 300.0 * a; },
      [](double a) { return 1.2 * std::min(1.0, a * 8) * (1 - a); });
  Noise pops(101);
  for (int i = 0; i < 14; ++i) {
    // A separately seeded Noise places the crackles between 0.03 and 0.73 s. Each crackle is 12 ms
    // long with its own seed, from 200 to 213.
    const double at = 0.03 + 0.7 * (pops.Next() + 1) / 2;
    AddNoiseBand(
        b, at, 0.012, 200 + i, 1.2, [](double) { return 3000.0; }, [](double a) { return 0.9 * (1 - a); });
  }
  return Finish(b);
}

}  // namespace

const std::vector<Effect>& Effects() {
  // Built once, on the first call; the table holds only function pointers, so building it makes no
  // sound data.
  static const std::vector<Effect> effects = {
      {"decide9.wav", Click},    {"decide2.wav", SoftClick},  {"cursor5.wav", CursorTick},
      {"cancel3.wav", Cancel},   {"decide1.wav", Confirm},    {"decide4.wav", Banner},
      {"status1.wav", StatusUp}, {"status2.wav", StatusDown}, {"sword.wav", SwordHit},
      {"sword1.wav", Miss},      {"reflect.wav", Reflect},    {"decide11.wav", Heal},
      {"fire.wav", Fire},
  };
  return effects;
}

}  // namespace soundgen
