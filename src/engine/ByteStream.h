#pragma once
// ByteStream: the buffer every current binary file is written into and read from (maps, saved
// games, "player.dat", actor records, object files, editor snapshots, particle records).
//
// Wire form: values are their little-endian memory images back to back, with no tags and no
// alignment (bool and 8-bit values 1 byte, 16-bit 2, 32-bit and float 4, 64-bit and double 8).
// A text is its length as u32 followed by its bytes, no terminator. A file's format is simply
// the order of its writer's calls.
//
// This is the game's one checked reader for binary files. Every read is checked against the
// bytes that remain: a read that does not fit returns false and changes nothing (neither the
// destination nor the read position). A reader must never size an allocation or a loop from a
// count in the file before checking it: `canHold(count, bytesPerEntry)` tells whether that
// many entries of at least that many bytes each can still be in the stream.
//
// An owning stream grows its buffer by doubling. `initFromData` makes a view over bytes
// someone else loaded: nothing is copied and those bytes must outlive the view.
// One thread at a time (the main thread in the game).
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

static_assert(std::endian::native == std::endian::little,
              "the stream writes memory images, which are little-endian on every target");

class ByteStream {
public:
    // An empty owning stream: 0 bytes used, 256 allocated.
    ByteStream();
    ~ByteStream();
    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;

    // Makes this stream a view of `length` bytes at `data` (read position 0, not owning).
    // A buffer the stream owned before is freed.
    void initFromData(const void* data, int32_t length);

    // Appends `count` bytes. A view that is written to first takes its own copy.
    void write(int32_t count, const void* source) {
        if (count <= 0) return;
        const Counter used = used_;
        // A view keeps allocated_ <= used_, so its first write always takes the grow path.
        if (used + count >= allocated_) [[unlikely]]
            grow(count);
        std::memcpy(data_ + used, source, size_t(count));
        used_ = used + count;
    }
    // Copies `count` bytes out when that many remain; otherwise false and nothing changes.
    bool read(int32_t count, void* destination) {
        const Counter position = position_;
        if (count < 0 || count > used_ - position) return false;
        if (count > 0) std::memcpy(destination, data_ + position, size_t(count));
        position_ = position + count;
        return true;
    }

    void writeBool(bool value) { writeUInt8(value ? 1 : 0); }
    void writeInt8(int8_t value) { writeValue(value); }
    void writeUInt8(uint8_t value) { writeValue(value); }
    void writeInt16(int16_t value) { writeValue(value); }
    void writeUInt16(uint16_t value) { writeValue(value); }
    void writeInt32(int32_t value) { writeValue(value); }
    void writeUInt32(uint32_t value) { writeValue(value); }
    void writeInt64(int64_t value) { writeValue(value); }
    void writeUInt64(uint64_t value) { writeValue(value); }
    void writeFloat(float value) { writeValue(value); }
    void writeDouble(double value) { writeValue(value); }

    // Any byte other than 0 reads as true.
    bool readBool(bool& value) {
        uint8_t byte;
        if (!readValue(byte)) return false;
        value = byte != 0;
        return true;
    }
    bool readInt8(int8_t& value) { return readValue(value); }
    bool readUInt8(uint8_t& value) { return readValue(value); }
    bool readInt16(int16_t& value) { return readValue(value); }
    bool readUInt16(uint16_t& value) { return readValue(value); }
    bool readInt32(int32_t& value) { return readValue(value); }
    bool readUInt32(uint32_t& value) { return readValue(value); }
    bool readInt64(int64_t& value) { return readValue(value); }
    bool readUInt64(uint64_t& value) { return readValue(value); }
    bool readFloat(float& value) { return readValue(value); }
    bool readDouble(double& value) { return readValue(value); }

    // The length as u32, then the bytes.
    void writeString(std::string_view text);

    // Reads a text into a buffer of `bufferSize` characters and terminates it. Refused (false)
    // when the length field is missing, negative or not below bufferSize - 1 (so a buffer of
    // 5000 takes at most 4998 characters), or when the text's bytes are missing. The buffer is
    // untouched on false. A missing length field leaves the read position; once the length was
    // read, a refused text leaves the position after the length field, and the caller decides
    // what comes next. Buffers in use: 257, 5000, 10000 and 20480.
    bool readString(char* buffer, int32_t bufferSize);
    // The same rules and limits, into a std::string (untouched on false); a zero byte ends the
    // text there, as it does in a character buffer.
    bool readString(std::string& text, int32_t bufferSize);

    // Moves the read position; an offset outside 0..bytesUsed() is refused and changes nothing.
    bool setReadPosition(int32_t offset) {
        if (offset < 0 || offset > used_) return false;
        position_ = offset;
        return true;
    }
    void resetReadPosition() { position_ = 0; }
    // Empties the stream for filling again, keeping its buffer.
    void reset() {
        used_ = 0;
        position_ = 0;
        if (!ownsData_) allocated_ = 0;  // a view is never written into
    }

    // Whether `count` entries of at least `bytesPerEntry` bytes each (taken as 1 when 0) can
    // still be in the stream. Check every count from a file with this before reserving or
    // looping over it.
    bool canHold(uint64_t count, uint32_t bytesPerEntry) const {
        const uint64_t per = bytesPerEntry == 0 ? 1 : bytesPerEntry;
        return count <= uint64_t(bytesLeft()) / per;
    }

    const uint8_t* data() const { return data_; }
    int32_t bytesUsed() const { return int32_t(used_); }
    int32_t bytesAllocated() const { return int32_t(allocated_); }
    int32_t readPosition() const { return int32_t(position_); }
    int32_t bytesLeft() const { return int32_t(used_ - position_); }
    bool ownsData() const { return ownsData_; }

private:
    // Makes room for `count` more bytes: twice the allocation or allocation + count, whichever
    // is larger; a view becomes an owning copy first. Throws std::bad_alloc when memory cannot
    // be had or the stream would pass 2 GB.
    void grow(int32_t count);
    void release();

    // Typed values are stored and loaded as values of their own type at any alignment, never
    // as bytes: the compiler then knows a value written into the buffer cannot change the
    // counters (a byte store could be any object, so every value would reload and store them
    // through memory). For that the counters are of a type no value has (long long is a type
    // of its own beside int64_t's long), and every path is inlined so that a run of values
    // keeps the counters in registers. Their range is still that of int32_t.
    using Counter = long long;
    template <class T>
    struct [[gnu::packed]] Unaligned {
        T value;
    };

    template <class T>
    [[gnu::always_inline]] void writeValue(T value) {
        const Counter used = used_;
        if (used + Counter(sizeof(T)) >= allocated_) [[unlikely]] {
            growAndWrite(value);
            return;
        }
        storeValue(used, value);
    }
    template <class T>
    [[gnu::always_inline]] void storeValue(Counter used, T value) {
        reinterpret_cast<Unaligned<T>*>(data_ + used)->value = value;
        used_ = used + Counter(sizeof(T));
    }
    // The rare path out of line, taking the value along. Were the value stored after a call
    // to grow(), it would have to live across that call, and the compiler keeps such values
    // on the stack on the common path too (no vector register survives a call, so every
    // float and double was stored and loaded again before it reached the buffer).
    template <class T>
    [[gnu::noinline, gnu::cold]] void growAndWrite(T value) {
        grow(int32_t(sizeof(T)));
        storeValue(used_, value);
    }
    // Checked as read(): a value that does not fit changes nothing.
    template <class T>
    [[gnu::always_inline]] bool readValue(T& value) {
        const Counter position = position_;
        if (Counter(sizeof(T)) > used_ - position) return false;
        value = reinterpret_cast<const Unaligned<T>*>(data_ + position)->value;
        position_ = position + Counter(sizeof(T));
        return true;
    }

    Counter used_ = 0;
    Counter allocated_ = 0;
    Counter position_ = 0;
    bool ownsData_ = true;
    uint8_t* data_ = nullptr;
};
