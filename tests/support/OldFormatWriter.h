#pragma once
// Writes bytes in the bit-packed form of the game's older files, for tests of the readers of
// those files (the game itself never writes them): single-bit bools, fixed-size values at any
// bit offset, packed unsigned values and Huffman-coded texts padded as the old writer did.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/BitStream.h"

namespace testsupport {

class OldFormatWriter {
public:
    void writeBit(bool bit);
    void writeBool(bool value) { writeBit(value); }
    // `count` bits of `source`: whole bytes first, each highest bit first, then the low
    // (count % 8) bits of the last byte - the mirror of BitStream::readBits.
    void writeBits(const void* source, int32_t count);

    void writeInt8(int8_t value) { writeBits(&value, 8); }
    void writeUInt8(uint8_t value) { writeBits(&value, 8); }
    void writeInt16(int16_t value) { writeBits(&value, 16); }
    void writeUInt16(uint16_t value) { writeBits(&value, 16); }
    void writeInt32(int32_t value) { writeBits(&value, 32); }
    void writeUInt32(uint32_t value) { writeBits(&value, 32); }
    void writeFloat(float value) { writeBits(&value, 32); }
    void writeDouble(double value) { writeBits(&value, 64); }
    void writeUInt64(uint64_t value) { writeBits(&value, 64); }

    // A packed unsigned value of `bitSize` bits (8, 16 or 32): a 1 flag for each leading zero
    // byte above byte 0; a 0 flag and the remaining bytes; or, when only byte 0 is left, a 1
    // flag and its low 4 bits for values below 16, else a 0 flag and the byte.
    void writePacked(uint32_t value, int bitSize);
    // A signed value packed as its two's-complement bits of that width.
    void writePackedSigned(int32_t value, int bitSize) {
        writePacked(bitSize == 32 ? uint32_t(value) : uint32_t(value) & ((1u << bitSize) - 1u), bitSize);
    }

    // A text: the packed 16-bit count of its code bits, then the bits. The code is padded to
    // whole bytes with the start of the first code (by ascending byte value) that is longer
    // than the padding, so the padding never completes a letter.
    void writeText(std::string_view text);
    // The padded code bits of a text, as writeText stores them after the count.
    static std::vector<bool> encodeText(std::string_view text);

    int32_t bitCount() const { return bits_.bitsUsed(); }
    // The bits written so far; the last byte is filled from its highest bit.
    std::vector<uint8_t> bytes() const;

private:
    BitStream bits_;
};

} // namespace testsupport
