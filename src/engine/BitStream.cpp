/*
 * Keeps bits highest first, either in an owned buffer (the inline array, then heap memory once
 * outgrown) or as a read-only view of loaded bytes. Reads only move readOffset_. Each bit write
 * first calls makeRoomForBit, which grows owned storage or turns a view into an owned copy.
 * releaseHeap returns the stream to its inline buffer before a new view is taken and at
 * destruction.
 */
#include "engine/BitStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

BitStream::BitStream() = default;

BitStream::~BitStream() { releaseHeap(); }

// Only the storage is reset; bitsUsed_ and readOffset_ are left to the caller.
void BitStream::releaseHeap() {
    if (ownsData_ && data_ != inline_) std::free(data_);
    data_ = inline_;
    ownsData_ = true;
    bitsAllocated_ = kInlineBytes * 8;
}

void BitStream::initFromData(const void* data, int32_t length) {
    releaseHeap();
    // Keeps length * 8 within int32_t and turns a negative length into an empty view.
    length = std::clamp(length, 0, std::numeric_limits<int32_t>::max() / 8);
    // A view is only read; a write first copies the bits into the stream's own storage.
    data_ = static_cast<uint8_t*>(const_cast<void*>(data));
    ownsData_ = false;
    bitsUsed_ = bitsAllocated_ = length * 8;
    readOffset_ = 0;
}

bool BitStream::readBits(void* destination, int32_t count) {
    if (count <= 0 || count > bitsLeft()) return false;
    auto* out = static_cast<uint8_t*>(destination);
    // Zeroing first leaves the unused high bits of a partial last byte clear.
    std::memset(out, 0, size_t(count + 7) / 8);
    const int shift = readOffset_ & 7;
    int32_t remaining = count;
    for (;;) {
        const int32_t at = readOffset_ >> 3;
        uint8_t byte = uint8_t(data_[at] << shift);
        // The next byte is read only when bits beyond this one are wanted, so no read passes the
        // last needed byte. With offset 3 and count 12, bits 3..10 form one byte and bits 11..14
        // go right-aligned into the next.
        if (shift > 0 && remaining > 8 - shift) byte |= uint8_t(data_[at + 1] >> (8 - shift));
        if (remaining >= 8) {
            *out++ = byte;
            readOffset_ += 8;
            remaining -= 8;
            if (remaining == 0) break;
        } else {
            *out = uint8_t(byte >> (8 - remaining));
            readOffset_ += remaining;
            break;
        }
    }
    return true;
}

bool BitStream::readBool(bool& value) {
    if (bitsLeft() < 1) return false;
    value = readBit();
    return true;
}

bool BitStream::readPacked(void* destination, int32_t bitSize) {
    if (bitSize != 8 && bitSize != 16 && bitSize != 32) return false;
    const int bytes = bitSize / 8;
    uint8_t value[4] = {};
    // Each high byte is read top down: flag 1 means that byte is zero, and 0 means bytes 0..k
    // follow in full (32 bits with flags 1, 1, 0 gives 16 bits for bytes 0 and 1). Past all of
    // them, a last flag picks 4 bits (1) or 8 bits (0) for byte 0.
    for (int k = bytes - 1; k >= 1; --k) {
        if (bitsLeft() < 1) return false;
        if (readBit()) continue;  // byte k is zero
        if (!readBits(value, (k + 1) * 8)) return false;
        std::memcpy(destination, value, size_t(bytes));
        return true;
    }
    if (bitsLeft() < 1) return false;
    const bool smallValue = readBit();
    if (!readBits(value, smallValue ? 4 : 8)) return false;
    std::memcpy(destination, value, size_t(bytes));
    return true;
}

// Growth: when the bit to be written lies beyond the last allocated byte, the capacity becomes
// twice the bits needed, in whole bytes. Up to 256 bytes that is the inline buffer; past it
// the bits move to the heap, and a heap buffer is reallocated. The capacity never shrinks.
void BitStream::makeRoomForBit() {
    const int32_t neededBits = bitsUsed_ + 1;
    const bool heap = data_ != inline_;
    if (ownsData_ && (neededBits - 1) / 8 < bitsAllocated_ / 8) return;
    if (neededBits > std::numeric_limits<int32_t>::max() / 2 - 8) throw std::bad_alloc();
    int32_t bytes = bitsAllocated_ / 8;
    // With the inline buffer full at 2048 bits, needing bit 2049 gives (4098 + 7) / 8 = 513 bytes,
    // on the heap.
    if ((neededBits - 1) / 8 >= bytes) bytes = (2 * neededBits + 7) / 8;
    const int32_t usedBytes = (bitsUsed_ + 7) / 8;
    if (!ownsData_) {
        // A view that is written to takes its own copy first.
        uint8_t* own = inline_;
        if (bytes > kInlineBytes) {
            own = static_cast<uint8_t*>(std::malloc(size_t(bytes)));
            if (!own) throw std::bad_alloc();
        }
        if (usedBytes > 0) std::memmove(own, data_, size_t(usedBytes));
        data_ = own;
        ownsData_ = true;
    } else if (bytes > kInlineBytes) {
        auto* grown = static_cast<uint8_t*>(heap ? std::realloc(data_, size_t(bytes))
                                                 : std::malloc(size_t(bytes)));
        if (!grown) throw std::bad_alloc();
        if (!heap && usedBytes > 0) std::memcpy(grown, inline_, size_t(usedBytes));
        data_ = grown;
    }
    bitsAllocated_ = std::max(bitsAllocated_, bytes * 8);
}

void BitStream::writeZeroBit() {
    makeRoomForBit();
    const int32_t bit = bitsUsed_ & 7;
    // A byte is cleared at its first bit, so stale contents never show; later zero bits need no
    // store.
    if (bit == 0) data_[bitsUsed_ >> 3] = 0;
    ++bitsUsed_;
}

void BitStream::writeOneBit() {
    makeRoomForBit();
    const int32_t bit = bitsUsed_ & 7;
    if (bit == 0)
        data_[bitsUsed_ >> 3] = 0x80;
    else
        data_[bitsUsed_ >> 3] |= uint8_t(0x80 >> bit);
    ++bitsUsed_;
}

int32_t BitStream::copyOut(std::unique_ptr<uint8_t[]>& out) const {
    const int32_t bytes = (bitsUsed_ + 7) / 8;
    // At least one byte is allocated, so an empty stream still yields an array.
    out = std::make_unique<uint8_t[]>(size_t(std::max(bytes, 1)));
    if (bytes > 0) std::memcpy(out.get(), data_, size_t(bytes));
    return bitsUsed_;
}
