#pragma once
// Helpers of the structure-aware fuzz mutators: each mutator takes a small valid file
// apart (chunks, markers, header fields, lines), changes one field to a value that tends
// to matter (sizes at and past the limits, zero, all ones, odd counts) and puts the file
// back together, so the fuzzer explores fields and not only bytes. A byte mutator
// (libFuzzer's own under the fuzzer, a simple one in the replay tests) changes the
// unstructured parts.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

namespace fuzzfields {

// Mutates data[0 .. size) in place within maxSize bytes; answers the new size.
using ByteMutator = size_t (*)(uint8_t* data, size_t size, size_t maxSize);

class Random {
public:
    explicit Random(unsigned seed) : engine_(seed) {}
    uint32_t below(uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(engine_() % n); }
    bool oneIn(uint32_t n) { return below(n) == 0; }
    // A value of `bits` bits that tends to matter for sizes and counts.
    uint32_t interesting(int bits) {
        static const uint32_t values[] = {0, 1, 2, 3, 4, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 127, 128, 255, 256,
            257, 1023, 1024, 4095, 4096, 8191, 8192, 8193, 16384, 32767, 32768, 65535, 65536, 0x7FFFFFFF,
            0x80000000, 0xFFFFFFFF};
        const uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1);
        if (oneIn(4)) return static_cast<uint32_t>(engine_()) & mask;
        return values[below(sizeof values / sizeof values[0])] & mask;
    }

private:
    std::minstd_rand engine_;
};

// Runs the byte mutator on a text (at most `room` bytes larger).
inline std::string mutateBytes(const std::string& text, ByteMutator mutate, size_t room = 64) {
    std::string buffer = text;
    buffer.resize(text.size() + room);
    const size_t size = mutate(reinterpret_cast<uint8_t*>(buffer.data()), text.size(), buffer.size());
    buffer.resize(size <= buffer.size() ? size : buffer.size());
    return buffer;
}

// Copies the result back, cut to maxSize.
inline size_t putBack(const std::string& out, uint8_t* data, size_t maxSize) {
    const size_t size = out.size() < maxSize ? out.size() : maxSize;
    std::memcpy(data, out.data(), size);
    return size;
}

inline uint32_t get16be(const std::string& s, size_t at) {
    return at + 2 <= s.size() ? (uint32_t(uint8_t(s[at])) << 8) | uint8_t(s[at + 1]) : 0;
}
inline void put16be(std::string& s, size_t at, uint32_t v) {
    if (at + 2 > s.size()) return;
    s[at] = char(v >> 8);
    s[at + 1] = char(v);
}
inline uint32_t get32be(const std::string& s, size_t at) {
    return (get16be(s, at) << 16) | get16be(s, at + 2);
}
inline void put32be(std::string& s, size_t at, uint32_t v) {
    put16be(s, at, v >> 16);
    put16be(s, at + 2, v & 0xFFFF);
}
inline void putLittle(std::string& s, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes && at + size_t(i) < s.size(); ++i) s[at + size_t(i)] = char(v >> (8 * i));
}

// A byte mutator for the replay tests: flips, sets and cuts a few bytes.
inline size_t simpleByteMutator(uint8_t* data, size_t size, size_t maxSize) {
    static std::minstd_rand engine(7);
    if (size == 0) {
        if (maxSize == 0) return 0;
        data[0] = uint8_t(engine());
        return 1;
    }
    switch (engine() % 4) {
    case 0: data[engine() % size] ^= uint8_t(1u << (engine() % 8)); return size;
    case 1: data[engine() % size] = uint8_t(engine()); return size;
    case 2: return size > 1 ? size - 1 - engine() % (size - 1) : size;
    default:
        if (size < maxSize) {
            data[size] = uint8_t(engine());
            return size + 1;
        }
        return size;
    }
}

} // namespace fuzzfields
