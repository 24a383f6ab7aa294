/*
 * Tests ByteStream, a growable little-endian byte buffer that can also wrap caller bytes as a
 * view, together with its ReadCursor and WriteCursor. Values are written with no type tags, and a
 * text is written as a 4-byte length followed by its bytes; reads consume them in the same order
 * from a movable read position. A failed read must leave the position and the destination
 * unchanged. readString refuses lengths that do not fit the caller's buffer. Writing to a view
 * first copies it, and the cursors must match the stream's own bytes, growth and positions.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/ByteStream.h"

namespace {

// Copies only the used bytes, not the whole allocation, so comparisons ignore spare capacity.
std::vector<uint8_t> contents(const ByteStream& stream) {
    return std::vector<uint8_t>(stream.data(), stream.data() + stream.bytesUsed());
}

// A view over `bytes` with the read position already at `position`.
void viewAt(ByteStream& stream, const std::vector<uint8_t>& bytes, int32_t position) {
    // ASSERT_TRUE in a void helper only returns from this helper on failure; the calling test
    // carries on.
    stream.initFromData(bytes.data(), int32_t(bytes.size()));
    ASSERT_TRUE(stream.setReadPosition(position));
}

TEST(ByteStream, WritesLittleEndianImagesAndTextsWithoutTags) {
    ByteStream stream;
    stream.writeInt32(1);
    stream.writeString("ab");
    // Int32 1 is stored as 01 00 00 00, and "ab" is its length 2 as an int32 followed by the two
    // character bytes, with no terminator.
    EXPECT_EQ(contents(stream), (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0, 97, 98}));

    stream.reset();
    stream.writeBool(true);
    stream.writeBool(false);
    stream.writeInt8(-2);
    stream.writeUInt16(0x1234);
    stream.writeInt16(-2);
    stream.writeUInt32(0xA1B2C3D4u);
    stream.writeFloat(1.0f);
    stream.writeDouble(-2.0);
    stream.writeInt64(-2);
    stream.writeString("");
    // Each bool takes one byte; int8 -2 is 0xFE; 0x1234 is stored low byte first as 34 12; an
    // empty text is just a zero length field.
    EXPECT_EQ(contents(stream),
              (std::vector<uint8_t>{1, 0, 0xFE, 0x34, 0x12, 0xFE, 0xFF, 0xD4, 0xC3, 0xB2, 0xA1,
                                    0x00, 0x00, 0x80, 0x3F,                          // 1.0f
                                    0, 0, 0, 0, 0, 0, 0x00, 0xC0,                    // -2.0
                                    0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // -2
                                    0, 0, 0, 0}));                                   // ""
}

TEST(ByteStream, ReadsBackWhatItWroteInOrder) {
    ByteStream out;
    out.writeBool(true);
    out.writeUInt8(200);
    out.writeInt16(-12345);
    out.writeInt32(-7);
    out.writeUInt64(0x0102030405060708ull);
    out.writeFloat(3.25f);
    out.writeDouble(1e300);
    out.writeString("hello \xE9t\xE9");
    // 3000 bytes is far past the initial 256-byte buffer, so growth happens in the middle of the
    // sequence.
    const std::vector<uint8_t> block(3000, 0x5A);
    out.write(int32_t(block.size()), block.data());
    out.writeInt32(42);

    ByteStream in;
    in.initFromData(out.data(), out.bytesUsed());
    bool b = false;
    uint8_t u8 = 0;
    int16_t i16 = 0;
    int32_t i32 = 0;
    uint64_t u64 = 0;
    float f = 0;
    double d = 0;
    std::string text;
    std::vector<uint8_t> back(block.size());
    // The && chain stops at the first failure; the final readInt32 overwrites i32, which is why
    // only 42 is checked.
    ASSERT_TRUE(in.readBool(b) && in.readUInt8(u8) && in.readInt16(i16) && in.readInt32(i32) &&
                in.readUInt64(u64) && in.readFloat(f) && in.readDouble(d) &&
                in.readString(text, 257) && in.read(int32_t(back.size()), back.data()) &&
                in.readInt32(i32));
    EXPECT_TRUE(b);
    EXPECT_EQ(u8, 200);
    EXPECT_EQ(i16, -12345);
    EXPECT_EQ(u64, 0x0102030405060708ull);
    EXPECT_EQ(f, 3.25f);
    EXPECT_EQ(d, 1e300);
    EXPECT_EQ(text, "hello \xE9t\xE9");
    EXPECT_EQ(back, block);
    EXPECT_EQ(i32, 42);
    // Zero bytes left shows that each read consumed exactly the width that was written.
    EXPECT_EQ(in.bytesLeft(), 0);
}

TEST(ByteStream, GrowsByDoublingOrByTheWriteWhenThatIsLarger) {
    ByteStream stream;
    EXPECT_EQ(stream.bytesUsed(), 0);
    // A fresh stream starts with 256 bytes allocated and none used.
    EXPECT_EQ(stream.bytesAllocated(), 256);
    EXPECT_EQ(stream.readPosition(), 0);
    for (int i = 0; i < 255; ++i) stream.writeUInt8(uint8_t(i));
    EXPECT_EQ(stream.bytesAllocated(), 256);
    // The write that would fill the buffer exactly grows it.
    stream.writeUInt8(255);
    // One byte more is smaller than a doubling, so 256 grows to 512.
    EXPECT_EQ(stream.bytesAllocated(), 512);
    EXPECT_EQ(stream.bytesUsed(), 256);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(stream.data()[i], uint8_t(i));

    ByteStream big;
    const std::vector<uint8_t> block(1000, 7);
    big.write(int32_t(block.size()), block.data());
    // A 1000-byte write exceeds a doubling to 512, so the buffer grows by the write itself: 256 +
    // 1000 = 1256.
    EXPECT_EQ(big.bytesAllocated(), 256 + 1000);
    // A zero-length write with a null source is accepted and adds nothing.
    big.write(0, nullptr);
    EXPECT_EQ(big.bytesUsed(), 1000);

    // reset keeps the buffer and starts over.
    const uint8_t* buffer = big.data();
    big.reset();
    EXPECT_EQ(big.bytesUsed(), 0);
    EXPECT_EQ(big.readPosition(), 0);
    EXPECT_EQ(big.bytesAllocated(), 1256);
    big.writeInt32(5);
    // The unchanged pointer shows that reset reused the 1256-byte allocation instead of freeing
    // it.
    EXPECT_EQ(big.data(), buffer);
}

TEST(ByteStream, AViewWrapsTheBytesWithoutCopying) {
    std::vector<uint8_t> file = {9, 0, 0, 0, 1, 2, 3};
    ByteStream stream;
    stream.writeInt32(77);  // an owning stream's buffer is freed when it becomes a view
    stream.initFromData(file.data(), int32_t(file.size()));
    EXPECT_EQ(stream.data(), file.data());
    EXPECT_FALSE(stream.ownsData());
    EXPECT_EQ(stream.bytesUsed(), 7);
    // For a view, the allocated size equals the wrapped size, so there is no spare capacity.
    EXPECT_EQ(stream.bytesAllocated(), 7);
    EXPECT_EQ(stream.readPosition(), 0);
    int32_t value = 0;
    ASSERT_TRUE(stream.readInt32(value));
    EXPECT_EQ(value, 9);

    // Skipping and reading again from a saved offset.
    ASSERT_TRUE(stream.setReadPosition(6));
    uint8_t last = 0;
    ASSERT_TRUE(stream.readUInt8(last));
    EXPECT_EQ(last, 3);
    // resetReadPosition returns to offset 0 and leaves the data as it is.
    stream.resetReadPosition();
    ASSERT_TRUE(stream.readInt32(value));
    EXPECT_EQ(value, 9);

    // Writing to a view never touches the viewed bytes: the stream takes its own copy.
    stream.writeUInt8(4);
    EXPECT_TRUE(stream.ownsData());
    EXPECT_NE(stream.data(), file.data());
    EXPECT_EQ(contents(stream), (std::vector<uint8_t>{9, 0, 0, 0, 1, 2, 3, 4}));
    EXPECT_EQ(file, (std::vector<uint8_t>{9, 0, 0, 0, 1, 2, 3}));

    // Nor after a reset: the view's bytes stay as they were.
    ByteStream again;
    again.initFromData(file.data(), int32_t(file.size()));
    // reset on a view must not make the next write land in the viewed bytes; that write still
    // switches to an owned buffer.
    again.reset();
    again.writeInt32(-1);
    EXPECT_TRUE(again.ownsData());
    EXPECT_EQ(contents(again), (std::vector<uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(file, (std::vector<uint8_t>{9, 0, 0, 0, 1, 2, 3}));
}

// Every failed read leaves the read position and the destination exactly as they were.
TEST(ByteStream, FailedReadsChangeNothing) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t position;
        int kind;  // 0 read(count), 1 int16, 2 int32, 3 int64, 4 double, 5 bool
        // Used only by kind 0.
        int32_t count;
    };
    // Each position is at or near the end, so the requested width is one or more bytes too many.
    // The negative count must be refused even at offset 0.
    const std::vector<Case> cases = {
        {"4 bytes from a view of 3", {1, 2, 3}, 0, 0, 4},
        {"1 byte at the end", {1, 2, 3}, 3, 0, 1},
        {"negative count", {1, 2, 3}, 0, 0, -1},
        {"int16 with 1 byte left", {1, 2, 3}, 2, 1, 0},
        {"int32 with 3 bytes left", {1, 2, 3, 4}, 1, 2, 0},
        {"int64 with 7 bytes left", {1, 2, 3, 4, 5, 6, 7}, 0, 3, 0},
        {"double from an empty view", {}, 0, 4, 0},
        {"bool at the end", {1}, 1, 5, 0},
    };
    // The same read through the stream's own calls and through a cursor over it.
    auto readOnce = [](auto& from, const Case& c, uint8_t* destination) {
        // The caller's destination is alignas(8), so reading it as int16, int32, int64 or double
        // is aligned.
        switch (c.kind) {
        case 0: return from.read(c.count, destination);
        case 1: return from.readInt16(*reinterpret_cast<int16_t*>(destination));
        case 2: return from.readInt32(*reinterpret_cast<int32_t*>(destination));
        case 3: return from.readInt64(*reinterpret_cast<int64_t*>(destination));
        case 4: return from.readDouble(*reinterpret_cast<double*>(destination));
        default: {
            // flag starts true, so a failed readBool that stored false would be caught.
            bool flag = true;
            const bool result = from.readBool(flag);
            EXPECT_TRUE(flag);
            return result;
        }
        }
    };
    for (const Case& c : cases) {
        // Each case runs twice, the second time through a ReadCursor, which must report the same
        // unchanged position.
        for (const bool throughCursor : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (throughCursor ? ", through a cursor" : ""));
            ByteStream stream;
            viewAt(stream, c.bytes, c.position);
            alignas(8) uint8_t destination[8];
            // The 0xCC fill marks every byte, so any changed byte shows that a failed read wrote
            // partial data.
            std::memset(destination, 0xCC, sizeof destination);
            bool result = true;
            if (throughCursor) {
                // The cursor lives only in this branch, so it has ended before the stream's
                // position is checked below.
                ByteStream::ReadCursor cursor(stream);
                result = readOnce(cursor, c, destination);
                EXPECT_EQ(cursor.readPosition(), c.position);
            } else {
                result = readOnce(stream, c, destination);
            }
            EXPECT_FALSE(result);
            EXPECT_EQ(stream.readPosition(), c.position);
            for (uint8_t byte : destination) EXPECT_EQ(byte, 0xCC);
        }
    }
}

TEST(ByteStream, ReadPositionOutsideTheDataIsRefused) {
    const std::vector<uint8_t> bytes = {1, 2, 3, 4};
    ByteStream stream;
    stream.initFromData(bytes.data(), 4);
    ASSERT_TRUE(stream.setReadPosition(2));
    // -1 and 5 lie just outside either end, and 1 << 30 lies far past the 4 bytes.
    for (int32_t offset : {-1, 5, 1 << 30}) {
        EXPECT_FALSE(stream.setReadPosition(offset)) << offset;
        EXPECT_EQ(stream.readPosition(), 2);
    }
    // The end offset itself is allowed and leaves nothing to read.
    EXPECT_TRUE(stream.setReadPosition(4));
    EXPECT_EQ(stream.bytesLeft(), 0);
}

// Builds a text record whose length is copied in host byte order, matching writeInt32 on a
// little-endian host. bytesAfter 'x' bytes follow, and that count may differ from length to fake
// data that is cut short.
std::vector<uint8_t> lengthThen(int32_t length, size_t bytesAfter) {
    std::vector<uint8_t> out(4);
    std::memcpy(out.data(), &length, 4);
    out.resize(4 + bytesAfter, 'x');
    return out;
}

TEST(ByteStream, ReadStringTakesTextsShorterThanTheBufferLessOne) {
    for (int32_t size : {257, 5000, 10000, 20480}) {
        SCOPED_TRACE(size);
        // Length size - 2 is the longest text accepted. For size 257 that is 255 characters plus a
        // terminator, one byte under the buffer.
        const std::vector<uint8_t> bytes = lengthThen(size - 2, size_t(size - 2));
        ByteStream stream;
        stream.initFromData(bytes.data(), int32_t(bytes.size()));
        std::vector<char> buffer(size_t(size), '#');
        ASSERT_TRUE(stream.readString(buffer.data(), size));
        // strlen shows that a terminator was written right after the text bytes.
        EXPECT_EQ(std::strlen(buffer.data()), size_t(size - 2));
        EXPECT_EQ(stream.bytesLeft(), 0);

        std::string text;
        stream.resetReadPosition();
        // The std::string overload takes the same size limit and reads the same bytes again from
        // offset 0.
        ASSERT_TRUE(stream.readString(text, size));
        EXPECT_EQ(text, std::string(size_t(size - 2), 'x'));
    }

    // Length 0 followed by two extra bytes: only the 4-byte length field is consumed.
    const std::vector<uint8_t> empty = lengthThen(0, 2);
    ByteStream stream;
    stream.initFromData(empty.data(), int32_t(empty.size()));
    char buffer[257] = "old";
    ASSERT_TRUE(stream.readString(buffer, 257));
    // An empty text still overwrites "old" with a terminator.
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(stream.readPosition(), 4);
}

// Refused texts: the buffer stays as it was; a missing length field leaves the position, and
// once the length was read the position stays after it.
TEST(ByteStream, ReadStringRefusesTextsThatDoNotFit) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t size;
        int32_t positionAfter;
    };
    // Each length equal to size - 1 is refused, one past the accepted size - 2; with a buffer of
    // 1, even an empty text is refused.
    const std::vector<Case> cases = {
        {"length 256 in a buffer of 257", lengthThen(256, 256), 257, 4},
        {"length 4999 in a buffer of 5000", lengthThen(4999, 4999), 5000, 4},
        {"length 9999 in a buffer of 10000", lengthThen(9999, 9999), 10000, 4},
        {"length 20479 in a buffer of 20480", lengthThen(20479, 20479), 20480, 4},
        {"length -1", {255, 255, 255, 255, 'a'}, 257, 4},
        {"most negative length", lengthThen(INT32_MIN, 8), 257, 4},
        {"length 10 with 4 bytes", lengthThen(10, 4), 257, 4},
        {"length field cut short", {5, 0, 0}, 257, 0},
        {"nothing at all", {}, 257, 0},
        {"buffer of 1", lengthThen(0, 0), 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteStream stream;
        stream.initFromData(c.bytes.data(), int32_t(c.bytes.size()));
        std::vector<char> buffer(size_t(c.size), '#');
        EXPECT_FALSE(stream.readString(buffer.data(), c.size));
        EXPECT_EQ(stream.readPosition(), c.positionAfter);
        // ASSERT stops at the first changed byte instead of reporting thousands of failures.
        for (char ch : buffer) ASSERT_EQ(ch, '#');

        std::string text = "kept";
        // The std::string overload is tried on the same bytes and must refuse in the same way,
        // keeping "kept".
        stream.resetReadPosition();
        EXPECT_FALSE(stream.readString(text, c.size));
        EXPECT_EQ(text, "kept");
        EXPECT_EQ(stream.readPosition(), c.positionAfter);
    }
}

TEST(ByteStream, AZeroByteEndsATextReadIntoAString) {
    ByteStream out;
    // Giving the explicit length 5 keeps the embedded zero, so all five bytes are written after
    // the length.
    out.writeString(std::string("ab\0cd", 5));
    out.writeUInt8(9);
    ByteStream in;
    in.initFromData(out.data(), out.bytesUsed());
    std::string text;
    ASSERT_TRUE(in.readString(text, 257));
    // Only the bytes before the zero reach the string.
    EXPECT_EQ(text, "ab");
    uint8_t next = 0;
    // 9 still follows, so the read consumed the full stored length of 5, not just the bytes up to
    // the zero.
    ASSERT_TRUE(in.readUInt8(next));
    EXPECT_EQ(next, 9);
}

TEST(ByteStream, CanHoldChecksCountsAgainstTheBytesLeft) {
    const std::vector<uint8_t> bytes(100, 0);
    ByteStream stream;
    stream.initFromData(bytes.data(), 100);
    ASSERT_TRUE(stream.setReadPosition(20));  // 80 bytes left
    struct Case {
        uint64_t count;
        uint32_t perEntry;
        bool fits;
    };
    // canHold(count, perEntry) compares count * perEntry with the 80 bytes left: 20 x 4 = 80 fits,
    // and 21 x 4 = 84 does not. A per-entry size of 0 behaves like 1, so 80 fit and 81 do not.
    // (UINT64_MAX / 2 + 1) x 2 would wrap to 0 in 64 bits, yet it is refused.
    const Case cases[] = {
        {0, 4, true},         {20, 4, true},        {21, 4, false},
        {80, 0, true},        {81, 0, false},       {80, 1, true},
        {UINT32_MAX, 4, false}, {UINT64_MAX, 1, false}, {UINT64_MAX / 2 + 1, 2, false},
    };
    for (const Case& c : cases) EXPECT_EQ(stream.canHold(c.count, c.perEntry), c.fits) << c.count << " x " << c.perEntry;
}

// A run written through a cursor is byte for byte the run the stream's own calls write, with
// the same growth, from an empty stream, a stream that already holds bytes (the run crosses
// the first 256 bytes and doubles the buffer more than once) and a view (copied on the run's
// first value, the viewed bytes untouched); what the stream writes after the cursor follows it.
TEST(ByteStream, AWriteCursorWritesTheStreamsOwnBytes) {
    const std::vector<uint8_t> viewed = {7, 8, 9};
    const std::vector<uint8_t> block(300, 0x5A);
    // A generic lambda, so the same calls go to the ByteStream and to the WriteCursor.
    auto run = [&](auto& to, int rounds) {
        for (int i = 0; i < rounds; ++i) {
            to.writeBool(i % 2 == 0);
            to.writeInt8(int8_t(-i));
            to.writeUInt8(uint8_t(i));
            to.writeInt16(int16_t(-300 * i));
            to.writeUInt16(uint16_t(60000 + i));
            to.writeInt32(-70000 * i);
            to.writeUInt32(0xA1B2C3D4u + uint32_t(i));
            to.writeInt64(-(int64_t(1) << 40) * i);
            to.writeUInt64(~uint64_t(i));
            to.writeFloat(0.5f * float(i));
            to.writeDouble(-1e300 / (i + 1));
        }
        // Each round writes 43 bytes, so 60 rounds write 2580 bytes before this 300-byte block,
        // which takes the buffer through several doublings from 256.
        to.write(int32_t(block.size()), block.data());
        to.write(0, nullptr);
        to.writeString("fen");
    };
    struct Case {
        const char* name;
        int before;  // 0 an empty stream, 1 a stream holding 5 bytes, 2 a view of `viewed`
        int rounds;
    };
    const Case cases[] = {
        {"empty stream, a short run", 0, 1},
        {"empty stream, a run that grows the buffer", 0, 60},
        {"stream holding bytes", 1, 60},
        {"view", 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteStream direct;
        ByteStream cursor;
        // Both streams get the same starting state, so only the write path differs.
        for (ByteStream* stream : {&direct, &cursor}) {
            if (c.before == 1) {
                stream->writeInt32(5);
                stream->writeUInt8(6);
            } else if (c.before == 2) {
                stream->initFromData(viewed.data(), int32_t(viewed.size()));
            }
        }
        run(direct, c.rounds);
        {
            // The cursor lives only in this block; once it ends, the stream's own calls continue.
            ByteStream::WriteCursor w(cursor);
            run(w, c.rounds);
            int written = 0;
            // withStream lets the stream's own call run inside the cursor's run; the bytes used
            // seen there must match the cursor's count afterwards.
            w.withStream([&](ByteStream& stream) {
                stream.writeInt16(-2);  // the stream's own call inside a run
                written = stream.bytesUsed();
            });
            EXPECT_EQ(w.bytesUsed(), written);
        }
        // Repeats the int16 that the cursor run wrote through withStream, keeping the two byte
        // sequences aligned.
        direct.writeInt16(-2);
        cursor.writeUInt8(1);  // the stream goes on after the cursor's end
        direct.writeUInt8(1);
        EXPECT_EQ(contents(cursor), contents(direct));
        // Equal allocations show that the cursor grows the buffer by the same rule.
        EXPECT_EQ(cursor.bytesAllocated(), direct.bytesAllocated());
        EXPECT_TRUE(cursor.ownsData());
        EXPECT_EQ(viewed, (std::vector<uint8_t>{7, 8, 9}));
    }
}

// A read cursor reads what the stream's own calls read and hands its position back at its
// end; texts and counts are checked as the stream checks them.
TEST(ByteStream, AReadCursorReadsAndHandsThePositionBack) {
    ByteStream out;
    out.writeUInt8(200);
    out.writeInt16(-12345);
    out.writeFloat(3.25f);
    out.writeDouble(1e300);
    out.writeUInt64(0x0102030405060708ull);
    out.writeString("reeds");
    out.writeInt32(70000);  // a text length that does not fit the buffer below
    out.writeUInt8(0);

    ByteStream in;
    in.initFromData(out.data(), out.bytesUsed());
    {
        ByteStream::ReadCursor r(in);
        uint8_t u8 = 0;
        int16_t i16 = 0;
        float f = 0;
        double d = 0;
        uint64_t u64 = 0;
        bool flag = false;
        ASSERT_TRUE(r.readUInt8(u8) && r.readInt16(i16) && r.readFloat(f) && r.readDouble(d) && r.readUInt64(u64));
        EXPECT_EQ(u8, 200);
        EXPECT_EQ(i16, -12345);
        EXPECT_EQ(f, 3.25f);
        EXPECT_EQ(d, 1e300);
        EXPECT_EQ(u64, 0x0102030405060708ull);
        std::string text;
        ASSERT_TRUE(r.readString(text, 257));
        EXPECT_EQ(text, "reeds");
        // 1 + 2 + 4 + 8 + 8 bytes of numbers, then 4 for the text length and 5 for "reeds": 32 in
        // all.
        EXPECT_EQ(r.readPosition(), 1 + 2 + 4 + 8 + 8 + 4 + 5);
        // 4 + 1 = 5 bytes are left, so 5 x 1 fits and 2 x 3 = 6 does not.
        EXPECT_TRUE(r.canHold(5, 1));
        EXPECT_FALSE(r.canHold(2, 3));
        // A refused text leaves the position after its length field, as the stream does.
        EXPECT_FALSE(r.readString(text, 257));
        EXPECT_EQ(text, "reeds");
        // The refused length consumed its 4 bytes, leaving only the final zero byte.
        EXPECT_EQ(r.bytesLeft(), 1);
        ASSERT_TRUE(r.readBool(flag));
        EXPECT_FALSE(flag);
        // No bytes remain, so this readBool fails.
        EXPECT_FALSE(r.readBool(flag));
    }
    // The cursor's end handed its position back, so the stream now sits at the end of its data.
    EXPECT_EQ(in.readPosition(), in.bytesUsed());
}

} // namespace
