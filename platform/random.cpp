/*
 * Backs the Random service with srand and rand by default; SeedFromClock seeds whichever generator
 * is installed with the clock's Unix seconds.
 */
#include "platform/random.h"

#include <cstdlib>

#include "platform/clock.h"

namespace plat {

template <>
Random& ServiceSlot<Random>::Default() {
  return LastingDefault<CRandom>();
}

void CRandom::Seed(std::uint32_t seed) { std::srand(seed); }
int CRandom::Next() { return std::rand(); }
int CRandom::Max() const { return RAND_MAX; }

void SeedFromClock() { GetRandom().Seed(static_cast<std::uint32_t>(GetClock().UnixSeconds())); }

}  // namespace plat
