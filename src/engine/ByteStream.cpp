/*
 * Holds the stream's out-of-line work. The constructor starts an owned 256-byte heap buffer, grow
 * enlarges it or turns a view into an owned copy, and release frees it and clears every counter
 * before a new view or at destruction. growAndWriteAt is the cursors' block path, and both
 * readString forms share the same length checks.
 */
#include "engine/ByteStream.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>

namespace {
constexpr int32_t kInitialSize = 256;
}

ByteStream::ByteStream() {
    data_ = static_cast<uint8_t*>(std::malloc(kInitialSize));
    if (!data_) throw std::bad_alloc();
    allocated_ = kInitialSize;
}

ByteStream::~ByteStream() { release(); }

void ByteStream::release() {
    if (ownsData_) std::free(data_);
    data_ = nullptr;
    ownsData_ = true;
    used_ = allocated_ = position_ = 0;
}

void ByteStream::initFromData(const void* data, int32_t length) {
    release();
    // The view never writes through this pointer: the first write takes a copy.
    data_ = static_cast<uint8_t*>(const_cast<void*>(data));
    ownsData_ = false;
    used_ = allocated_ = std::max(length, 0);
    position_ = 0;
}

void ByteStream::grow(int32_t count) {
    constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
    const int64_t needed = int64_t(used_) + count;
    if (needed > kLimit) throw std::bad_alloc();
    int64_t size = allocated_;
    // With 256 allocated, 250 used and 8 more needed, the size becomes max(512, 264) = 512, then
    // capped at int32_t's maximum.
    if (needed >= size) size = std::max(2 * size, size + count);
    size = std::min(size, kLimit);
    if (ownsData_) {
        auto* grown = static_cast<uint8_t*>(std::realloc(data_, size_t(size)));
        if (!grown) throw std::bad_alloc();
        data_ = grown;
    } else {
        auto* own = static_cast<uint8_t*>(std::malloc(size_t(size)));
        if (!own) throw std::bad_alloc();
        if (used_ > 0) std::memcpy(own, data_, size_t(used_));
        data_ = own;
        ownsData_ = true;
    }
    allocated_ = int32_t(size);
}

uint8_t* ByteStream::growAndWriteAt(Counter used, int32_t count, const void* source) {
    // The cursor's count goes in first so grow sizes and copies the bytes it wrote.
    used_ = used;
    grow(count);
    std::memcpy(data_ + used, source, size_t(count));
    used_ = used + count;
    return data_;
}

void ByteStream::writeString(std::string_view text) {
    // Keeps the text plus its 4-byte length within int32_t.
    if (text.size() > size_t(std::numeric_limits<int32_t>::max()) - 4) throw std::bad_alloc();
    writeUInt32(uint32_t(text.size()));
    write(int32_t(text.size()), text.data());
}

bool ByteStream::readString(char* buffer, int32_t bufferSize) {
    int32_t length;
    if (!readInt32(length)) return false;
    if (length < 0 || length >= bufferSize - 1) return false;
    if (!read(length, buffer)) return false;
    // The refusal above leaves length at most bufferSize - 2, so the terminator fits.
    buffer[length] = '\0';
    return true;
}

bool ByteStream::readString(std::string& text, int32_t bufferSize) {
    int32_t length;
    if (!readInt32(length)) return false;
    if (length < 0 || length >= bufferSize - 1) return false;
    // Checked here since the text is taken in place, not through read().
    if (length > bytesLeft()) return false;
    // A zero byte ends the text, as it would in a character buffer.
    const auto* begin = reinterpret_cast<const char*>(data_ + position_);
    const void* zero = std::memchr(begin, 0, size_t(length));
    text.assign(begin, zero ? static_cast<const char*>(zero) - begin : length);
    // The whole length is consumed even when a zero byte cut the text: a, b, 0, c, d give "ab" and
    // move the position by 5.
    position_ += length;
    return true;
}
