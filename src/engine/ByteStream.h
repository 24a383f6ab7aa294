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

    // Cursors: a run of values written or read through locals. Every typed call on the stream
    // loads its counters and stores them back through the stream object, because the call
    // that grows the buffer can see that object (and a single byte stored into a caller's
    // field could be any object). A cursor copies the counters into a small value of its own
    // that nothing else can see, so across a whole run they stay in registers; it hands them
    // back when it goes out of scope. Record code opens one per section for its runs of
    // numbers:
    //
    //     {
    //         ByteStream::WriteCursor w(out);
    //         w.writeInt32(actor.id);
    //         w.writeFloat(actor.x);
    //     }  // out now holds both values
    //
    // Same bytes, same checks and same growth as the stream's own calls: a read that does not
    // fit returns false and changes nothing. While a cursor is open the stream itself is not
    // used (its counters are handed back only at the cursor's end); texts and blocks are
    // written outside the run or through the cursor's own calls. Never kept past the
    // function that opens it, never passed by reference to a call that is not inlined (its
    // counters would have to live in memory again).
    class WriteCursor;
    class ReadCursor;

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

    // A cursor's rare path: grows the buffer for `used` bytes plus this value, stores the
    // value after them and returns the (possibly moved) buffer. The value is taken along so
    // that nothing of the cursor's common path has to live across the call.
    template <class T>
    [[gnu::noinline, gnu::cold]] uint8_t* growAndStoreAt(Counter used, T value) {
        used_ = used;
        grow(int32_t(sizeof(T)));
        storeValue(used, value);
        return data_;
    }
    // The same for a block of bytes.
    [[gnu::noinline, gnu::cold]] uint8_t* growAndWriteAt(Counter used, int32_t count, const void* source);

    Counter used_ = 0;
    Counter allocated_ = 0;
    Counter position_ = 0;
    bool ownsData_ = true;
    uint8_t* data_ = nullptr;
};

class ByteStream::WriteCursor {
public:
    [[gnu::always_inline]] explicit WriteCursor(ByteStream& stream)
        : stream_(stream), data_(stream.data_), used_(stream.used_), allocated_(stream.allocated_) {}
    [[gnu::always_inline]] ~WriteCursor() { stream_.used_ = used_; }
    WriteCursor(const WriteCursor&) = delete;
    WriteCursor& operator=(const WriteCursor&) = delete;

    [[gnu::always_inline]] void writeBool(bool value) { writeValue(uint8_t(value ? 1 : 0)); }
    [[gnu::always_inline]] void writeInt8(int8_t value) { writeValue(value); }
    [[gnu::always_inline]] void writeUInt8(uint8_t value) { writeValue(value); }
    [[gnu::always_inline]] void writeInt16(int16_t value) { writeValue(value); }
    [[gnu::always_inline]] void writeUInt16(uint16_t value) { writeValue(value); }
    [[gnu::always_inline]] void writeInt32(int32_t value) { writeValue(value); }
    [[gnu::always_inline]] void writeUInt32(uint32_t value) { writeValue(value); }
    [[gnu::always_inline]] void writeInt64(int64_t value) { writeValue(value); }
    [[gnu::always_inline]] void writeUInt64(uint64_t value) { writeValue(value); }
    [[gnu::always_inline]] void writeFloat(float value) { writeValue(value); }
    [[gnu::always_inline]] void writeDouble(double value) { writeValue(value); }

    // Appends `count` bytes, as ByteStream::write.
    [[gnu::always_inline]] void write(int32_t count, const void* source) {
        if (count <= 0) return;
        if (used_ + count >= allocated_) [[unlikely]] {
            data_ = stream_.growAndWriteAt(used_, count, source);
            allocated_ = stream_.allocated_;
        } else {
            std::memcpy(data_ + used_, source, size_t(count));
        }
        used_ += count;
    }
    // The length as u32, then the bytes (ByteStream::writeString).
    void writeString(std::string_view text) {
        withStream([&](ByteStream& stream) { stream.writeString(text); });
    }
    // Hands the counters back, lets `use` write into the stream itself (a text cut to its
    // limit, a nested record) and takes them up again.
    template <class Use>
    [[gnu::always_inline]] void withStream(Use&& use) {
        stream_.used_ = used_;
        use(stream_);
        data_ = stream_.data_;
        used_ = stream_.used_;
        allocated_ = stream_.allocated_;
    }
    // The bytes written so far, this cursor's included.
    int32_t bytesUsed() const { return int32_t(used_); }

private:
    template <class T>
    [[gnu::always_inline]] void writeValue(T value) {
        // The same test as the stream's: a view (allocated <= used) always takes the grow path.
        if (used_ + Counter(sizeof(T)) >= allocated_) [[unlikely]] {
            data_ = stream_.growAndStoreAt(used_, value);
            allocated_ = stream_.allocated_;
        } else {
            reinterpret_cast<Unaligned<T>*>(data_ + used_)->value = value;
        }
        used_ += Counter(sizeof(T));
    }

    ByteStream& stream_;
    uint8_t* data_;
    Counter used_;
    Counter allocated_;
};

class ByteStream::ReadCursor {
public:
    [[gnu::always_inline]] explicit ReadCursor(ByteStream& stream)
        : stream_(stream), data_(stream.data_), position_(stream.position_), used_(stream.used_) {}
    [[gnu::always_inline]] ~ReadCursor() { stream_.position_ = position_; }
    ReadCursor(const ReadCursor&) = delete;
    ReadCursor& operator=(const ReadCursor&) = delete;

    // Any byte other than 0 reads as true.
    [[gnu::always_inline]] bool readBool(bool& value) {
        uint8_t byte;
        if (!readValue(byte)) return false;
        value = byte != 0;
        return true;
    }
    [[gnu::always_inline]] bool readInt8(int8_t& value) { return readValue(value); }
    [[gnu::always_inline]] bool readUInt8(uint8_t& value) { return readValue(value); }
    [[gnu::always_inline]] bool readInt16(int16_t& value) { return readValue(value); }
    [[gnu::always_inline]] bool readUInt16(uint16_t& value) { return readValue(value); }
    [[gnu::always_inline]] bool readInt32(int32_t& value) { return readValue(value); }
    [[gnu::always_inline]] bool readUInt32(uint32_t& value) { return readValue(value); }
    [[gnu::always_inline]] bool readInt64(int64_t& value) { return readValue(value); }
    [[gnu::always_inline]] bool readUInt64(uint64_t& value) { return readValue(value); }
    [[gnu::always_inline]] bool readFloat(float& value) { return readValue(value); }
    [[gnu::always_inline]] bool readDouble(double& value) { return readValue(value); }

    // Copies `count` bytes out when that many remain, as ByteStream::read.
    [[gnu::always_inline]] bool read(int32_t count, void* destination) {
        if (count < 0 || count > used_ - position_) return false;
        if (count > 0) std::memcpy(destination, data_ + position_, size_t(count));
        position_ += count;
        return true;
    }
    // As ByteStream::readString (same limits; untouched on false).
    bool readString(std::string& text, int32_t bufferSize) {
        bool read = false;
        withStream([&](ByteStream& stream) { read = stream.readString(text, bufferSize); });
        return read;
    }
    bool readString(char* buffer, int32_t bufferSize) {
        bool read = false;
        withStream([&](ByteStream& stream) { read = stream.readString(buffer, bufferSize); });
        return read;
    }
    // Hands the read position back, lets `use` read from the stream itself and takes the
    // position up again.
    template <class Use>
    [[gnu::always_inline]] void withStream(Use&& use) {
        stream_.position_ = position_;
        use(stream_);
        data_ = stream_.data_;
        position_ = stream_.position_;
        used_ = stream_.used_;
    }
    // As ByteStream::canHold, from this cursor's position.
    bool canHold(uint64_t count, uint32_t bytesPerEntry) const {
        const uint64_t per = bytesPerEntry == 0 ? 1 : bytesPerEntry;
        return count <= uint64_t(used_ - position_) / per;
    }
    int32_t readPosition() const { return int32_t(position_); }
    int32_t bytesLeft() const { return int32_t(used_ - position_); }

private:
    template <class T>
    [[gnu::always_inline]] bool readValue(T& value) {
        // Both counters are within 0..2^31 in a 64-bit type, so the sum cannot overflow.
        if (position_ + Counter(sizeof(T)) > used_) return false;
        value = reinterpret_cast<const Unaligned<T>*>(data_ + position_)->value;
        position_ += Counter(sizeof(T));
        return true;
    }

    ByteStream& stream_;
    const uint8_t* data_;
    Counter position_;
    Counter used_;
};
