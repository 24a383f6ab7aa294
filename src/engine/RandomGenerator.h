#pragma once
// The game's one random number generator: a global 32-bit MT19937. An unseeded generator
// seeds itself with 5489 at its first draw, as the reference generator does.
// Main thread only; not locked.
#include <cstdint>

void seedRandom(uint32_t seed);
uint32_t nextRandomUInt32();
// The next output divided by 2^32: in [0, 1).
double nextRandomUnit();
// min when min equals max; otherwise min + output % (max - min) in unsigned arithmetic.
uint32_t randomInt(uint32_t min, uint32_t max);
double randomDouble(double min, double max);
float randomFloat(float min, float max);

// Tests: puts the generator back to its never-seeded state, as at program start.
void unseedRandomForTests();
