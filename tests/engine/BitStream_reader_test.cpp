/*
 * Checks the bit reader and the text decoder against bytes built by OldFormatWriter, while pinned
 * byte vectors check the writer itself. The BitStream tests cover reading the highest bit first,
 * fixed-size values at every bit offset, right alignment of a trailing partial byte, the packed
 * integer layout, failed reads that leave their destination alone, and growth from the inline
 * buffer to the heap. The TextCompressor tests cover its reference-counted shared instance, the
 * Huffman code built from its frequency table, and how decodeText handles its buffer limit,
 * consumes bits and refuses broken input. Any use of the compressor needs a reference held, and
 * CompressorReference holds one for a test's scope.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/BitStream.h"
#include "engine/TextCompressor.h"
#include "support/OldFormatWriter.h"

using testsupport::OldFormatWriter;

namespace {

// Holds a compressor reference for the test's duration.
class CompressorReference {
public:
    CompressorReference() { TextCompressor::addReference(); }
    ~CompressorReference() { TextCompressor::removeReference(); }
    // Returns the shared instance, which stays valid while this object's reference is held.
    const TextCompressor& operator*() const { return *TextCompressor::instance(); }
};

std::string codeText(const HuffmanCode& code) {
    std::string out;
    // Code bits are packed highest bit first: bit i sits in byte i >> 3 at shift 7 - (i & 7), so
    // bit 9 is bit 6 of byte 1.
    for (int i = 0; i < code.length; ++i) out += ((code.bits[i >> 3] >> (7 - (i & 7))) & 1) ? '1' : '0';
    return out;
}

TEST(BitStream, ReadsTheHighestBitOfAByteFirst) {
    // 0xA0 is 1010 0000. Three reads give 1, 0 and 1, the last five bits are zero, and after that
    // nothing is left.
    const uint8_t byte = 0xA0;
    BitStream stream;
    stream.initFromData(&byte, 1);
    // The stream reads the caller's byte in place and does not own a copy.
    EXPECT_EQ(stream.data(), &byte);
    EXPECT_FALSE(stream.ownsData());
    EXPECT_EQ(stream.bitsUsed(), 8);
    bool bit = false;
    ASSERT_TRUE(stream.readBool(bit));
    EXPECT_TRUE(bit);
    ASSERT_TRUE(stream.readBool(bit));
    EXPECT_FALSE(bit);
    ASSERT_TRUE(stream.readBool(bit));
    EXPECT_TRUE(bit);
    uint8_t rest = 0xFF;
    ASSERT_TRUE(stream.readBits(&rest, 5));
    EXPECT_EQ(rest, 0);
    EXPECT_FALSE(stream.readBool(bit));
    EXPECT_FALSE(stream.readBits(&rest, 1));
    EXPECT_EQ(stream.readOffset(), 8);
}

TEST(BitStream, ReadsFixedSizeValuesAtAnyBitOffset) {
    // Three bits 101, then the int32 0x12345678 as its bytes 78 56 34 12, each highest bit
    // first, then zero bits to the end of the byte.
    const std::vector<uint8_t> pinned = {0xAF, 0x0A, 0xC6, 0x82, 0x40};
    OldFormatWriter writer;
    writer.writeBit(true);
    writer.writeBit(false);
    writer.writeBit(true);
    writer.writeInt32(0x12345678);
    // The writer must match the pinned bytes: 101 followed by 0x78's bits 01111000 makes the first
    // byte 1010 1111, which is 0xAF.
    EXPECT_EQ(writer.bytes(), pinned);

    BitStream stream;
    stream.initFromData(pinned.data(), int32_t(pinned.size()));
    uint8_t head = 0;
    ASSERT_TRUE(stream.readBits(&head, 3));
    EXPECT_EQ(head, 5);
    int32_t value = 0;
    ASSERT_TRUE(stream.readBits(&value, 32));
    // The bytes 78 56 34 12 land in memory order, which reads as 0x12345678 on a little-endian
    // host.
    EXPECT_EQ(value, 0x12345678);
    EXPECT_EQ(stream.readOffset(), 35);

    // Every offset within a byte, floats and doubles included.
    for (int offset = 0; offset < 8; ++offset) {
        SCOPED_TRACE(offset);
        OldFormatWriter w;
        // Alternating padding bits push the values 0 to 7 bits off a byte boundary.
        for (int i = 0; i < offset; ++i) w.writeBit(i % 2 == 0);
        w.writeFloat(-1.5f);
        w.writeDouble(6.02e23);
        w.writeInt16(-300);
        const std::vector<uint8_t> bytes = w.bytes();
        BitStream in;
        in.initFromData(bytes.data(), int32_t(bytes.size()));
        uint8_t skipped[1];
        if (offset > 0) { ASSERT_TRUE(in.readBits(skipped, offset)); }
        float f = 0;
        double d = 0;
        int16_t s = 0;
        ASSERT_TRUE(in.readBits(&f, 32) && in.readBits(&d, 64) && in.readBits(&s, 16));
        EXPECT_EQ(f, -1.5f);
        EXPECT_EQ(d, 6.02e23);
        EXPECT_EQ(s, -300);
    }
}

TEST(BitStream, PutsTheBitsOfAPartialByteRightAligned) {
    struct Case {
        int32_t skip;
        int32_t count;
        std::vector<uint8_t> expected;
    };
    // Bits are taken highest first, and a trailing partial byte is right-aligned with its upper
    // bits cleared, as the 0xFF prefill shows. For skip 4 and count 12, the nibbles B, C and D
    // give 0xBC and then 0x0D.
    const std::vector<uint8_t> source = {0xAB, 0xCD, 0xEF};
    const std::vector<Case> cases = {
        {0, 12, {0xAB, 0x0C}},
        {4, 12, {0xBC, 0x0D}},
        {4, 4, {0x0B}},
        {6, 3, {0x07}},  // bits 1 1 | 1 crossing the byte border
        {1, 1, {0x00}},
        {3, 21, {0x5E, 0x6F, 0x0F}},
        {0, 24, {0xAB, 0xCD, 0xEF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.skip << "+" << c.count);
        BitStream stream;
        stream.initFromData(source.data(), 3);
        uint8_t skipped[1];
        if (c.skip > 0) { ASSERT_TRUE(stream.readBits(skipped, c.skip)); }
        std::vector<uint8_t> out(c.expected.size(), 0xFF);
        ASSERT_TRUE(stream.readBits(out.data(), c.count));
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(stream.readOffset(), c.skip + c.count);
    }
}

TEST(BitStream, PackedValuesDropLeadingZeroBytes) {
    struct Case {
        uint32_t value;
        int size;
        int32_t bits;
    };
    // Reading the layout from the pinned bits: one flag per top byte, set while that byte is zero.
    // At the lowest byte a flag marks a zero high nibble, followed by 4 or 8 bits. Once a flag is
    // clear, all remaining bytes follow in full. So 0x100 at size 32 gives 1, 1, 0 and then 16
    // bits, 19 bits in all, and size 8 has only the nibble flag.
    const std::vector<Case> cases = {
        {0, 16, 6},      {15, 16, 6},      {16, 16, 10},     {255, 16, 10},
        {256, 16, 17},   {65535, 16, 17},  {5, 16, 6},       {200, 16, 10},
        {300, 16, 17},   {0, 8, 5},        {15, 8, 5},       {16, 8, 9},
        {255, 8, 9},     {0, 32, 8},       {200, 32, 12},    {0x100, 32, 19},
        {0x10000, 32, 26}, {0x1000000, 32, 33}, {0xFFFFFFFF, 32, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << "/" << c.size);
        OldFormatWriter writer;
        writer.writePacked(c.value, c.size);
        writer.writeBit(true);  // a marker after the value
        EXPECT_EQ(writer.bitCount(), c.bits + 1);
        const std::vector<uint8_t> bytes = writer.bytes();
        BitStream stream;
        stream.initFromData(bytes.data(), int32_t(bytes.size()));
        uint32_t out = 0xDEADBEEF;
        ASSERT_TRUE(stream.readPacked(&out, c.size));
        // Only the low size bits of the destination may change, so the rest keep 0xDEADBEEF's
        // bits. Size 32 is handled separately because shifting 1u by 32 is undefined.
        const uint32_t untouched = c.size == 32 ? 0 : 0xDEADBEEF & ~((1u << c.size) - 1);
        EXPECT_EQ(out, c.value | untouched);
        EXPECT_EQ(stream.readOffset(), c.bits);
        bool marker = false;
        ASSERT_TRUE(stream.readBool(marker));
        EXPECT_TRUE(marker);
    }

    // The bits themselves: 5 is 1 1 0101; 200 is 1 0 11001000; 300 is 0 then 0x2C and 0x01.
    const struct {
        uint32_t value;
        const char* bits;
    } pinned[] = {{5, "110101"}, {200, "1011001000"}, {300, "00010110000000001"}};
    for (const auto& p : pinned) {
        std::vector<uint8_t> bytes(4, 0);
        // Turns the bit string into bytes, highest bit first, zero-padded to 4 bytes like the
        // written copy.
        for (size_t i = 0; p.bits[i]; ++i)
            if (p.bits[i] == '1') bytes[i / 8] |= uint8_t(0x80 >> (i % 8));
        OldFormatWriter writer;
        writer.writePacked(p.value, 16);
        std::vector<uint8_t> written = writer.bytes();
        written.resize(4, 0);
        EXPECT_EQ(written, bytes) << p.value;
        BitStream stream;
        stream.initFromData(bytes.data(), 4);
        uint16_t out = 0;
        ASSERT_TRUE(stream.readPacked(&out, 16));
        EXPECT_EQ(out, p.value);
        EXPECT_EQ(stream.readOffset(), int32_t(std::strlen(p.bits)));
    }
}

// Too few bits: readBits and readBool consume nothing and leave the destination; readPacked
// leaves the destination but keeps the flag bits it read.
TEST(BitStream, FailedReadsLeaveTheDestination) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t skip;
        int kind;  // 0 readBits(count), 1 readBool, 2 readPacked(count)
        int32_t count;
        int32_t offsetAfter;
    };
    // In "packed 16: short low nibble", the flags 1, 1 are read from offset 4 to 6, then 4 bits
    // are needed with only 2 left. "packed 32: flags then short" reads 0xE0's flags 1, 1, 1, 0 and
    // then lacks 8 bits. A size that is not a multiple of 8 reads nothing.
    const std::vector<Case> cases = {
        {"9 bits from one byte", {0xFF}, 0, 0, 9, 0},
        {"0 bits", {0xFF}, 0, 0, 0, 0},
        {"negative count", {0xFF}, 0, 0, -3, 0},
        {"32 bits with 31 left", {1, 2, 3, 4}, 1, 0, 32, 1},
        {"bool at the end", {0xFF}, 8, 1, 0, 8},
        {"bool from nothing", {}, 0, 1, 0, 0},
        {"packed 16 with no bits", {0xFF}, 8, 2, 16, 8},
        {"packed 16: flag then nothing", {0xFF}, 7, 2, 16, 8},
        {"packed 16: short low nibble", {0xFF}, 4, 2, 16, 6},
        {"packed 16: short second byte", {0x00, 0xFF}, 0, 2, 16, 1},
        {"packed 32: flags then short", {0xE0}, 0, 2, 32, 4},
        {"packed of 12 bits", {0xFF, 0xFF}, 0, 2, 12, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BitStream stream;
        stream.initFromData(c.bytes.data(), int32_t(c.bytes.size()));
        uint8_t skipped[1];
        if (c.skip > 0) { ASSERT_TRUE(stream.readBits(skipped, c.skip)); }
        // Aligned and large enough for packed reads of up to 32 bits; any byte that is no longer
        // 0xCC afterwards shows that a failed read wrote to it.
        alignas(4) uint8_t destination[8];
        std::memset(destination, 0xCC, sizeof destination);
        bool result = true;
        if (c.kind == 0) result = stream.readBits(destination, c.count);
        if (c.kind == 1) {
            bool flag = true;
            result = stream.readBool(flag);
            // readBool leaves its out-parameter unchanged when it fails.
            EXPECT_TRUE(flag);
        }
        if (c.kind == 2) result = stream.readPacked(destination, c.count);
        EXPECT_FALSE(result);
        EXPECT_EQ(stream.readOffset(), c.offsetAfter);
        for (uint8_t byte : destination) EXPECT_EQ(byte, 0xCC);
    }
}

TEST(BitStream, SmallStreamsStayInTheInlineBuffer) {
    BitStream stream;
    EXPECT_EQ(stream.bitsUsed(), 0);
    // A new stream starts with 2048 bits of inline capacity and nothing used.
    EXPECT_EQ(stream.bitsAllocated(), 2048);
    for (int i = 0; i < 2048; ++i) (i % 3 == 0) ? stream.writeOneBit() : stream.writeZeroBit();
    EXPECT_TRUE(stream.usesInlineBuffer());
    EXPECT_EQ(stream.bitsAllocated(), 2048);
    // Bit 2049 needs byte 256: twice 2049 bits in whole bytes is 513 bytes, on the heap.
    stream.writeOneBit();
    EXPECT_FALSE(stream.usesInlineBuffer());
    EXPECT_EQ(stream.bitsAllocated(), 513 * 8);
    for (int i = 0; i < 2049; ++i) {
        // Reading back from bit 0: every third bit is a one, plus the final bit 2048.
        ASSERT_EQ(stream.readBit(), i % 3 == 0 || i == 2048) << i;
    }
    // reset keeps the capacity.
    stream.reset();
    EXPECT_EQ(stream.bitsUsed(), 0);
    EXPECT_EQ(stream.bitsAllocated(), 513 * 8);
}

// After 16 ones and a reset, the old bytes still hold ones. Writing 1 0 1 0 0 0 0 0 0 must still
// give 0xA0 and 0x00, so each byte's first write clears its stale bits. copyOut returns 9, the
// number of bits written.
TEST(BitStream, TheFirstBitWrittenIntoAByteClearsItsOtherBits) {
    BitStream stream;
    for (int i = 0; i < 16; ++i) stream.writeOneBit();
    stream.reset();
    stream.writeOneBit();
    stream.writeZeroBit();
    stream.writeOneBit();
    stream.writeZeroBit();
    stream.writeZeroBit();
    stream.writeZeroBit();
    stream.writeZeroBit();
    stream.writeZeroBit();
    stream.writeZeroBit();
    std::unique_ptr<uint8_t[]> out;
    ASSERT_EQ(stream.copyOut(out), 9);
    EXPECT_EQ(out[0], 0xA0);
    EXPECT_EQ(out[1], 0x00);
}

// The instance is created by the first reference, shared by later ones and gone when the count
// falls to zero. An extra removal leaves the count at zero. Only tree 0 exists.
TEST(TextCompressor, ExistsWhileReferencesAreHeld) {
    const int before = TextCompressor::references();
    ASSERT_EQ(before, 0);
    EXPECT_EQ(TextCompressor::instance(), nullptr);
    TextCompressor::addReference();
    TextCompressor* first = TextCompressor::instance();
    ASSERT_NE(first, nullptr);
    TextCompressor::addReference();
    EXPECT_EQ(TextCompressor::instance(), first);
    TextCompressor::removeReference();
    EXPECT_EQ(TextCompressor::instance(), first);
    EXPECT_NE(first->tree(0), nullptr);
    EXPECT_EQ(first->tree(1), nullptr);
    TextCompressor::removeReference();
    EXPECT_EQ(TextCompressor::instance(), nullptr);
    TextCompressor::removeReference();  // one too many does nothing
    EXPECT_EQ(TextCompressor::references(), 0);
}

TEST(TextCompressor, BuildsTheCodeFromTheFrequencyTable) {
    CompressorReference compressor;
    const HuffmanTree& tree = *(*compressor).tree(0);
    // The root's weight is the sum of all the leaf weights from the table.
    EXPECT_EQ(tree.node(tree.rootIndex()).weight, 65546u);
    EXPECT_EQ(codeText(tree.code(' ')), "111");
    EXPECT_EQ(codeText(tree.code('e')), "000");
    EXPECT_EQ(codeText(tree.code('t')), "1011");
    EXPECT_EQ(codeText(tree.code('a')), "0110");
    int shortest = 99, longest = 0;
    std::set<std::string> codes;
    for (int v = 0; v < 256; ++v) {
        const std::string code = codeText(tree.code(uint8_t(v)));
        shortest = std::min(shortest, int(code.size()));
        longest = std::max(longest, int(code.size()));
        codes.insert(code);
        // Following the code from the root ends at this byte's leaf.
        int node = tree.rootIndex();
        // A 1 goes right and a 0 goes left. A leaf has left == -1 and holds its byte as value.
        for (char bit : code) node = bit == '1' ? tree.node(node).right : tree.node(node).left;
        EXPECT_EQ(tree.node(node).left, -1);
        EXPECT_EQ(tree.node(node).value, v);
    }
    EXPECT_EQ(shortest, 3);
    EXPECT_EQ(longest, 16);
    // There are 256 distinct codes of 3 to 16 bits, one for every byte value.
    EXPECT_EQ(codes.size(), 256u);

    std::string abc;
    for (bool bit : OldFormatWriter::encodeText("abc")) abc += bit ? '1' : '0';
    EXPECT_EQ(abc, "0110001111101000");  // the bytes 0x63 and 0xE8
}

// The count 16 and the bytes 0x63 0xE8, written bit by bit without the code.
std::vector<uint8_t> pinnedAbc(bool leadingBit) {
    OldFormatWriter writer;
    // The optional leading bit shifts everything one bit off the byte boundaries.
    if (leadingBit) writer.writeBit(true);
    // At size 16, the value 16 packs into 10 bits (1, 0, 00010000), which is where the 10 in the
    // later offsets comes from.
    writer.writePacked(16, 16);
    const uint8_t code[2] = {0x63, 0xE8};
    writer.writeBits(code, 16);
    return writer.bytes();
}

TEST(TextCompressor, DecodeTextConsumesExactlyItsBits) {
    CompressorReference compressor;
    struct Case {
        int32_t size;
        const char* text;
    };
    // Size is the buffer's capacity including the terminator: size 3 keeps "ab", and size 1 keeps
    // only the terminator. Every case still reads all 26 bits.
    const Case cases[] = {{257, "abc"}, {4, "abc"}, {3, "ab"}, {2, "a"}, {1, ""}};
    for (bool leadingBit : {false, true}) {
        const std::vector<uint8_t> bytes = pinnedAbc(leadingBit);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "size " << c.size << " offset " << leadingBit);
            BitStream stream;
            stream.initFromData(bytes.data(), int32_t(bytes.size()));
            bool skipped = false;
            if (leadingBit) { ASSERT_TRUE(stream.readBool(skipped)); }
            std::vector<char> buffer(size_t(c.size) + 1, '#');
            ASSERT_TRUE((*compressor).decodeText(buffer.data(), c.size, stream));
            EXPECT_STREQ(buffer.data(), c.text);
            EXPECT_EQ(buffer[size_t(c.size)], '#');  // nothing past the buffer
            EXPECT_EQ(stream.readOffset(), int(leadingBit) + 10 + 16);

            std::string text = "old";
            BitStream again;
            again.initFromData(bytes.data(), int32_t(bytes.size()));
            if (leadingBit) { ASSERT_TRUE(again.readBool(skipped)); }
            // The string overload replaces "old" with the same text and consumes the same bits.
            ASSERT_TRUE((*compressor).decodeText(text, c.size, again));
            EXPECT_EQ(text, c.text);
            EXPECT_EQ(again.readOffset(), int(leadingBit) + 10 + 16);
        }
    }
}

TEST(TextCompressor, TextsRoundTripThroughTheWriterWithPadding) {
    CompressorReference compressor;
    std::string every;
    for (int v = 1; v < 256; ++v) every += char(v);
    const std::vector<std::string> texts = {
        "", "e", "Hello, world!", "The quick brown fox\njumps over the lazy dog.", every,
        std::string(3000, 'z')};
    OldFormatWriter writer;
    for (const std::string& text : texts) {
        writer.writeBool(true);  // keep the texts off byte boundaries
        writer.writeText(text);
        // Each encoded text is a whole number of bytes, and the round trip must skip that padding.
        EXPECT_EQ(OldFormatWriter::encodeText(text).size() % 8, 0u);
    }
    const std::vector<uint8_t> bytes = writer.bytes();
    BitStream stream;
    stream.initFromData(bytes.data(), int32_t(bytes.size()));
    for (const std::string& text : texts) {
        bool flag = false;
        ASSERT_TRUE(stream.readBool(flag));
        std::string out;
        // 20480 only sets a limit above the longest text, which is 3000 characters.
        ASSERT_TRUE((*compressor).decodeText(out, 20480, stream));
        EXPECT_EQ(out, text);
    }
    // Only the final padding, less than one byte, may remain.
    EXPECT_LT(stream.bitsLeft(), 8);
}

// Broken texts: the buffer ends up empty, and a count larger than the bits left consumes
// nothing after the count.
TEST(TextCompressor, RefusesTextsThatAreCutShort) {
    CompressorReference compressor;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool result;
        int32_t offsetAfter;
    };
    const std::vector<uint8_t> abc = pinnedAbc(false);
    std::vector<uint8_t> countOnly(abc.begin(), abc.begin() + 2);  // count complete, code missing
    // 0xFF reads flags 1, 1 and nibble 1111, a count of 15 with only 2 bits left, so the offset
    // stays at 6. 0xC0 is 1 1 0000, a count of 0, which succeeds after 6 bits. countOnly stops
    // after its 10 count bits.
    const std::vector<Case> cases = {
        {"nothing", {}, false, 0},
        {"ends inside the count", {0x80}, false, 2},  // flags 1 0, then 6 of 8 bits
        {"count larger than the bits left", {0xFF}, false, 6},  // count 15, 2 bits left
        {"code bits missing", countOnly, false, 10},
        {"count 0", {0xC0}, true, 6},  // 1 1 0000
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BitStream stream;
        stream.initFromData(c.bytes.data(), int32_t(c.bytes.size()));
        char buffer[8] = "xyz";
        EXPECT_EQ((*compressor).decodeText(buffer, 8, stream), c.result);
        // Every case, whether it succeeds or fails, replaces "xyz" with an empty text.
        EXPECT_STREQ(buffer, "");
        EXPECT_EQ(stream.readOffset(), c.offsetAfter);

        BitStream again;
        again.initFromData(c.bytes.data(), int32_t(c.bytes.size()));
        std::string text = "xyz";
        EXPECT_EQ((*compressor).decodeText(text, 8, again), c.result);
        EXPECT_EQ(text, "");
    }
}

} // namespace
