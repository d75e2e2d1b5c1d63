#pragma once
// The game's one random generator (srand/rand behind a seam).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/service.h"

namespace plat {

class Random {
 public:
  virtual ~Random() = default;
  virtual void Seed(std::uint32_t seed) = 0;
  // A value from 0 to Max(), as rand() gives it.
  virtual int Next() = 0;
  virtual int Max() const = 0;
};

// The C library's generator.
class CRandom final : public Random {
 public:
  void Seed(std::uint32_t seed) override;
  int Next() override;
  int Max() const override;
};

// Hands out the given values in order, then zeros; counts every draw and seed.
class ScriptedRandom final : public Random {
 public:
  explicit ScriptedRandom(std::vector<int> values = {}) : values_(std::move(values)) {}
  void Seed(std::uint32_t seed) override {
    lastSeed_ = seed;
    ++seeds_;
  }
  int Next() override {
    ++draws_;
    return pos_ < values_.size() ? values_[pos_++] : 0;
  }
  int Max() const override { return 32767; }
  void Push(int v) { values_.push_back(v); }
  std::size_t Draws() const { return draws_; }
  std::size_t Seeds() const { return seeds_; }
  std::uint32_t LastSeed() const { return lastSeed_; }
  std::size_t Remaining() const { return values_.size() - pos_; }

 private:
  std::vector<int> values_;
  std::size_t pos_ = 0;
  std::size_t draws_ = 0;
  std::size_t seeds_ = 0;
  std::uint32_t lastSeed_ = 0;
};

template <>
Random& ServiceSlot<Random>::Default();

inline Random& GetRandom() { return ServiceSlot<Random>::Get(); }
using ScopedRandom = ScopedService<Random>;

// Shorthands for the game's srand(time(NULL)) and rand().
void SeedFromClock();
inline int Rand() { return GetRandom().Next(); }

}  // namespace plat
