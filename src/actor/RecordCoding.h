#pragma once
// Shared by the actor record and its sub-records (map scripts, dialogue, waiting scripts,
// body parts, animations): the checked field reader the decoders use, and the writer's
// rules for texts and lists that do not fit their stored form.
//
// Readers decode a whole record into a plain value before anything is applied. A
// `RecordFieldReader` makes that short to write: the first read that does not fit (or a
// count that cannot fit in the bytes left, or a text the stream refuses) marks the reader
// failed, and every later read gives 0 or an empty text without touching the stream again.
// A decoder checks `ok()` once at the end and loops only while it holds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/ByteStream.h"

namespace actorrecord {

// The readers' text buffers (a buffer of n characters takes texts of at most n - 2 bytes).
constexpr int32_t kNameBuffer = 257;          // names and paths: 255 bytes
constexpr int32_t kRecordTextBuffer = 5000;   // record texts, waiting-script parameters: 4998
constexpr int32_t kDialogueTextBuffer = 10000;  // dialogue node text: 9998
constexpr int32_t kScriptParameterBuffer = 20480;  // map-script parameters: 20478

// Smallest stored sizes shared by several record readers, for checking counts against the
// bytes left: a map script (marker, ids, flags, times, counts), a body part (ids, effect,
// texture, three texture values, four flags, slot, extra value, ten placement values,
// outline flag and child count).
constexpr uint32_t kMinMapScriptBytes = 1 + 4 + 4 + 4 + 4 + 1 + 4 + 1 + 8 + 2 + 1 + 1 + 1;
constexpr uint32_t kMinBodyPartBytes = 4 + 4 + 1 + 4 + 12 + 4 + 2 + 4 + 40 + 1 + 1;
// The stored target id that stands for the actor holding the map script.
constexpr int32_t kOwnActorTarget = -2;

// The longest text a buffer takes.
constexpr int32_t textLimit(int32_t bufferSize) { return bufferSize - 2; }

class RecordFieldReader {
public:
    explicit RecordFieldReader(ByteStream& stream) : in_(stream) {}

    bool ok() const { return ok_; }
    void fail() { ok_ = false; }

    uint8_t u8() {
        uint8_t value = 0;
        if (ok_ && !in_.readUInt8(value)) ok_ = false;
        return ok_ ? value : 0;
    }
    int8_t i8() { return static_cast<int8_t>(u8()); }
    uint16_t u16() {
        uint16_t value = 0;
        if (ok_ && !in_.readUInt16(value)) ok_ = false;
        return ok_ ? value : 0;
    }
    int16_t i16() { return static_cast<int16_t>(u16()); }
    int32_t i32() {
        int32_t value = 0;
        if (ok_ && !in_.readInt32(value)) ok_ = false;
        return ok_ ? value : 0;
    }
    uint32_t u32() { return static_cast<uint32_t>(i32()); }
    float f32() {
        float value = 0.0f;
        if (ok_ && !in_.readFloat(value)) ok_ = false;
        return ok_ ? value : 0.0f;
    }
    double f64() {
        double value = 0.0;
        if (ok_ && !in_.readDouble(value)) ok_ = false;
        return ok_ ? value : 0.0;
    }
    // A text for a buffer of `bufferSize` characters; a refused text fails the record.
    std::string text(int32_t bufferSize) {
        std::string value;
        if (ok_ && !in_.readString(value, bufferSize)) ok_ = false;
        return value;
    }
    // Whether `count` entries of at least `minBytes` bytes each can still follow; fails the
    // record when they cannot. Check every count before looping over it.
    bool fits(uint64_t count, uint32_t minBytes) {
        if (ok_ && !in_.canHold(count, minBytes)) ok_ = false;
        return ok_;
    }

    ByteStream& stream() { return in_; }

private:
    ByteStream& in_;
    bool ok_ = true;
};

// A run of numbers read through a stream cursor (engine/ByteStream.h), for the long runs of
// a section: the same reads and the same rule as the field reader it is opened on (once a
// read fails, every later one gives 0 and the stream is not read again), with the counters
// and the failed mark in locals until the run ends and hands them back. Nothing else reads
// from the field reader while a run is open.
class RecordFieldRun {
public:
    [[gnu::always_inline]] explicit RecordFieldRun(RecordFieldReader& reader)
        : reader_(reader), cursor_(reader.stream()), ok_(reader.ok()) {}
    [[gnu::always_inline]] ~RecordFieldRun() {
        if (!ok_) reader_.fail();
    }
    RecordFieldRun(const RecordFieldRun&) = delete;
    RecordFieldRun& operator=(const RecordFieldRun&) = delete;

    [[gnu::always_inline]] uint8_t u8() {
        uint8_t value = 0;
        if (ok_ && !cursor_.readUInt8(value)) ok_ = false;
        return ok_ ? value : 0;
    }
    [[gnu::always_inline]] int8_t i8() { return static_cast<int8_t>(u8()); }
    [[gnu::always_inline]] uint16_t u16() {
        uint16_t value = 0;
        if (ok_ && !cursor_.readUInt16(value)) ok_ = false;
        return ok_ ? value : 0;
    }
    [[gnu::always_inline]] int16_t i16() { return static_cast<int16_t>(u16()); }
    [[gnu::always_inline]] int32_t i32() {
        int32_t value = 0;
        if (ok_ && !cursor_.readInt32(value)) ok_ = false;
        return ok_ ? value : 0;
    }
    [[gnu::always_inline]] uint32_t u32() { return static_cast<uint32_t>(i32()); }
    [[gnu::always_inline]] float f32() {
        float value = 0.0f;
        if (ok_ && !cursor_.readFloat(value)) ok_ = false;
        return ok_ ? value : 0.0f;
    }
    [[gnu::always_inline]] double f64() {
        double value = 0.0;
        if (ok_ && !cursor_.readDouble(value)) ok_ = false;
        return ok_ ? value : 0.0;
    }

private:
    RecordFieldReader& reader_;
    ByteStream::ReadCursor cursor_;
    bool ok_;
};

// Writes a text cut to `limit` bytes; a longer text is logged with `what` and the owner
// (ownerId -1: none). With `stopAtZero` only the text before its first zero byte is written.
void writeLimitedText(ByteStream& out, const std::string& text, int32_t limit, const char* what, int32_t ownerId,
                      bool stopAtZero = false);

// The number of entries of a list to store in a count of `limit` (255 or 65535): the list's
// size, or the limit for a longer list, which is logged with `what` and the owner and
// reported to developers.
uint32_t storedCount(size_t size, uint32_t limit, const char* what, int32_t ownerId);

// A number truncated toward zero as the processor does it: values outside the i32 range and
// NaN give the i32 minimum (never undefined behaviour). Stored 16-bit forms keep its low bits.
int32_t truncateToInt32(double value);

}  // namespace actorrecord

namespace actorrecord {

// Profiler sections of the record code.
constexpr int32_t kSectionUnserialize = 189;
constexpr int32_t kSectionActorSerialize = 334;
constexpr int32_t kSectionSerializeWaitingScripts = 337;
constexpr int32_t kSectionSerializeDialogue = 338;
constexpr int32_t kSectionSerializeMapScript = 339;
constexpr int32_t kSectionSerializeBodyPart = 352;
constexpr int32_t kSectionSerializeAnimations = 353;
constexpr int32_t kSectionActorSerialize1 = 354;  // ..362 for the nine writing stages

}  // namespace actorrecord
