// Field-aware mutation for the reader fuzzers; see FieldMutator.h.
#include "fuzz/FieldMutator.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace fuzzsupport {
namespace {

// Bits are numbered from the most significant bit of each byte: bit 0 is the top bit of data[0],
// and bit 9 is the second-highest bit of data[1].
bool bitAt(const uint8_t* data, size_t bit) {
    return (data[bit >> 3] >> (7 - (bit & 7))) & 1;
}

void setBitAt(uint8_t* data, size_t bit, bool on) {
    const uint8_t mask = uint8_t(1u << (7 - (bit & 7)));
    if (on) data[bit >> 3] |= mask;
    else data[bit >> 3] &= uint8_t(~mask);
}

// `bytes` bytes of a field starting at bit `at`, in memory order.
void readField(const uint8_t* data, size_t at, uint8_t* out, size_t bytes) {
    // Each output byte takes eight consecutive bits, the first one highest; at offset 3, the first
    // byte is built from bits 3 to 10.
    for (size_t i = 0; i < bytes; ++i) {
        uint8_t value = 0;
        for (size_t b = 0; b < 8; ++b) value = uint8_t((value << 1) | (bitAt(data, at + i * 8 + b) ? 1 : 0));
        out[i] = value;
    }
}

// Inverse of readField: it writes each byte's bits back in the same order, top bit first, starting
// at bit at.
void writeField(uint8_t* data, size_t at, const uint8_t* in, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i)
        for (size_t b = 0; b < 8; ++b) setBitAt(data, at + i * 8 + b, (in[i] >> (7 - b)) & 1);
}

// Zero passes; other values must be finite, which excludes NaN and infinities, and have a
// magnitude from 1e-6 to 1e6.
bool plausible(double value) {
    if (value == 0.0) return true;
    const double magnitude = std::fabs(value);
    return std::isfinite(value) && magnitude >= 1e-6 && magnitude <= 1e6;
}

enum class Kind { Float, Double, Id };

const float kHostileFloats[] = {std::numeric_limits<float>::quiet_NaN(),
                                -std::numeric_limits<float>::quiet_NaN(),
                                std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(),
                                -1.0f,
                                -2.5e-35f,
                                1e-44f,
                                1e-38f,
                                std::numeric_limits<float>::max(),
                                -std::numeric_limits<float>::max(),
                                1e30f,
                                -1e30f,
                                2147483648.0f,
                                0.0f};
const double kHostileDoubles[] = {std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  -1.0,
                                  1e-320,
                                  1e300,
                                  -1e300,
                                  1e10};
// Replacements for a spot that held an integer from 1 to 4096.
const int32_t kHostileIds[] = {INT32_MAX, INT32_MIN, -1, -2, 4095, 4096, 65535, 65536, 1000000, 1000001,
                               0x40000000, 0x0FFFFFFF};

}  // namespace

bool mutateFields(uint8_t* data, size_t size, unsigned int seed, int bitStep) {
    if (size < 4 || bitStep <= 0) return false;
    // All choices come from this engine, so the same seed, data and step always give the same
    // mutation.
    std::minstd_rand random(seed + 1);
    const size_t totalBits = size * 8;
    bool changed = false;
    // Runs one to three rounds; a later round may pick a spot that an earlier round already wrote.
    const int rounds = 1 + int(random() % 3);
    for (int round = 0; round < rounds; ++round) {
        const Kind kind = Kind(random() % 3);
        const size_t bytes = kind == Kind::Double ? 8 : 4;
        // A double needs 64 bits, so with 4 to 7 bytes only float and id rounds can change
        // anything.
        if (totalBits < bytes * 8) continue;
        std::vector<size_t> spots;
        // Candidate spots start every bitStep bits; with step 1 they overlap, and every bit offset
        // that leaves room for the field is tried.
        for (size_t at = 0; at + bytes * 8 <= totalBits; at += size_t(bitStep)) {
            uint8_t field[8];
            readField(data, at, field, bytes);
            if (kind == Kind::Float) {
                float value;
                std::memcpy(&value, field, 4);
                // Zero is excluded here, so only nonzero values in the plausible range become
                // targets.
                if (plausible(value) && value != 0.0f) spots.push_back(at);
            } else if (kind == Kind::Double) {
                double value;
                std::memcpy(&value, field, 8);
                if (plausible(value) && value != 0.0) spots.push_back(at);
            } else {
                int32_t value;
                std::memcpy(&value, field, 4);
                if (value >= 1 && value <= 4096) spots.push_back(at);
            }
        }
        if (spots.empty()) continue;
        const size_t at = spots[random() % spots.size()];
        uint8_t field[8];
        if (kind == Kind::Float) {
            const float value = kHostileFloats[random() % std::size(kHostileFloats)];
            std::memcpy(field, &value, 4);
        } else if (kind == Kind::Double) {
            const double value = kHostileDoubles[random() % std::size(kHostileDoubles)];
            std::memcpy(field, &value, 8);
        } else {
            const int32_t value = kHostileIds[random() % std::size(kHostileIds)];
            std::memcpy(field, &value, 4);
        }
        // The hostile value goes back in the same bit order it was read, so the data's size and
        // the other bits stay as they were.
        writeField(data, at, field, bytes);
        changed = true;
    }
    return changed;
}

}  // namespace fuzzsupport
