#pragma once
// BitStream: the bit-level reader of files written by older versions of the game. Those files
// packed booleans as single bits, integers in a packed form without leading zero bytes, and
// texts Huffman-coded (see TextCompressor). The game never writes them any more; the write
// calls here only serve to build the text code.
//
// Bit i of the stream is bit (7 - i % 8) of byte i / 8: the highest bit of a byte comes first.
// A fixed-size value is read as its little-endian bytes, each highest bit first, at whatever
// bit offset the stream stands. A read of n bits, n not a multiple of 8, fills whole bytes
// first and puts the rest right-aligned into the last byte.
//
// Reads are checked: `readBits` and `readBool` return false and consume nothing when too few
// bits remain. `readPacked` leaves its destination untouched on false but keeps the flag bits
// it consumed. A stream of up to 2048 bits lives in its own 256-byte buffer, with no
// allocation; `initFromData` wraps loaded bytes without copying them.
// Main thread only.
#include <cstdint>
#include <memory>

class BitStream {
public:
    // An empty owning stream on its inline buffer: 0 bits used, 2048 allocated.
    BitStream();
    ~BitStream();
    BitStream(const BitStream&) = delete;
    BitStream& operator=(const BitStream&) = delete;

    // Makes this stream a view of `length` bytes (8 * length bits, read offset 0, not owning).
    void initFromData(const void* data, int32_t length);

    // Reads `count` bits (count > 0) into (count + 7) / 8 bytes at `destination`.
    bool readBits(void* destination, int32_t count);
    bool readBool(bool& value);
    // Reads a packed unsigned value of `bitSize` bits (8, 16 or 32) into a destination of
    // bitSize / 8 bytes.
    bool readPacked(void* destination, int32_t bitSize);
    // The next bit with no bound test; the caller has made sure enough bits remain.
    bool readBit() {
        const bool bit = (data_[readOffset_ >> 3] >> (7 - (readOffset_ & 7))) & 1;
        ++readOffset_;
        return bit;
    }

    void writeZeroBit();
    void writeOneBit();
    // Copies the used bytes into a new array and returns the number of bits used.
    int32_t copyOut(std::unique_ptr<uint8_t[]>& out) const;
    void reset() {
        bitsUsed_ = 0;
        readOffset_ = 0;
    }

    int32_t bitsUsed() const { return bitsUsed_; }
    int32_t bitsAllocated() const { return bitsAllocated_; }
    int32_t readOffset() const { return readOffset_; }
    int32_t bitsLeft() const { return bitsUsed_ - readOffset_; }
    const uint8_t* data() const { return data_; }
    bool ownsData() const { return ownsData_; }
    // True while the bits sit in the stream's own inline buffer.
    bool usesInlineBuffer() const { return data_ == inline_; }

private:
    static constexpr int32_t kInlineBytes = 256;
    // Makes room for one more bit (see the growth rule in the source).
    void makeRoomForBit();
    void releaseHeap();

    int32_t bitsUsed_ = 0;
    int32_t bitsAllocated_ = kInlineBytes * 8;
    int32_t readOffset_ = 0;
    uint8_t* data_ = inline_;
    bool ownsData_ = true;
    uint8_t inline_[kInlineBytes] = {};
};
