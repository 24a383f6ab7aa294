/*
 * Global pseudo-random source: one shared generator state, seeded by seedRandom or, on the first
 * draw, with 5489. regenerate refills all 624 words at once, and nextRandomUInt32 tempers each
 * word as it is handed out. The unit, integer and floating-point helpers all draw from this one
 * stream, so any call advances the sequence every other caller sees.
 */
#include "engine/RandomGenerator.h"

namespace {

constexpr int kStateSize = 624;
constexpr int kShift = 397;
constexpr uint32_t kMatrixA = 0x9908b0dfu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7fffffffu;

struct Mt19937 {
    uint32_t state[kStateSize] = {};
    // An index above 624 marks the never-seeded state; 624 means seeded but not yet generated.
    int index = kStateSize + 1; // never seeded
};

Mt19937 generator;

void regenerate() {
    uint32_t* s = generator.state;
    for (int i = 0; i < kStateSize; ++i) {
        const uint32_t y = (s[i] & kUpperMask) | (s[(i + 1) % kStateSize] & kLowerMask);
        s[i] = s[(i + kShift) % kStateSize] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
    }
    generator.index = 0;
}

} // namespace

void seedRandom(uint32_t seed) {
    generator.state[0] = seed;
    for (uint32_t i = 1; i < kStateSize; ++i) {
        const uint32_t prev = generator.state[i - 1];
        generator.state[i] = 1812433253u * (prev ^ (prev >> 30)) + i;
    }
    // Makes the next draw call regenerate before it reads a word.
    generator.index = kStateSize;
}

void unseedRandomForTests() { generator = Mt19937{}; }

uint32_t nextRandomUInt32() {
    if (generator.index > kStateSize)
        seedRandom(5489u);
    if (generator.index >= kStateSize)
        regenerate();
    uint32_t y = generator.state[generator.index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

double nextRandomUnit() {
    // Dividing by 2^32 keeps the result in [0, 1).
    return static_cast<double>(nextRandomUInt32()) / 4294967296.0;
}

uint32_t randomInt(uint32_t min, uint32_t max) {
    if (min == max)
        return min;
    // For min < max the result lies in [min, max): randomInt(3, 5) yields 3 or 4.
    return min + nextRandomUInt32() % (max - min);
}

double randomDouble(double min, double max) {
    const double range = max - min;
    if (range == 0.0)
        return min;
    return min + nextRandomUnit() * range;
}

float randomFloat(float min, float max) {
    const float range = max - min;
    if (range == 0.0f)
        return min;
    return min + static_cast<float>(nextRandomUnit()) * range;
}
