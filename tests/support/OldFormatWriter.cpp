/*
 * Implements the bit-level writer, in which every value ends up as single bits appended to a
 * BitStream through writeBit. writeBits sets the bit order, writePacked picks the flags and
 * widths, and writeText turns a text into code bits from one shared Huffman tree. bytes copies the
 * stream out, rounded up to whole bytes.
 */
#include "support/OldFormatWriter.h"

#include <memory>
#include <stdexcept>

#include "engine/TextCompressor.h"

namespace testsupport {

namespace {

const HuffmanTree& textCode() {
    // Built once on first use and shared by every later encodeText call.
    static const HuffmanTree tree(TextCompressor::frequencyTable());
    return tree;
}

bool codeBit(const HuffmanCode& code, int index) {
    // Code bits are stored highest bit first in each byte: index 10 reads byte 1, bit 5, the third
    // from the top.
    return (code.bits[index >> 3] >> (7 - (index & 7))) & 1;
}

} // namespace

void OldFormatWriter::writeBit(bool bit) {
    if (bit)
        bits_.writeOneBit();
    else
        bits_.writeZeroBit();
}

void OldFormatWriter::writeBits(const void* source, int32_t count) {
    const auto* in = static_cast<const uint8_t*>(source);
    for (int32_t done = 0; done < count; done += 8) {
        // A final partial chunk takes only its low bits: count 12 writes byte 0 whole, then bits 3
        // to 0 of byte 1.
        const int width = count - done >= 8 ? 8 : int(count - done);
        const uint8_t byte = in[done / 8];
        for (int b = width - 1; b >= 0; --b) writeBit((byte >> b) & 1);
    }
}

void OldFormatWriter::writePacked(uint32_t value, int bitSize) {
    if (bitSize != 8 && bitSize != 16 && bitSize != 32)
        throw std::invalid_argument("packed values are 8, 16 or 32 bits");
    if (bitSize < 32 && value >> bitSize != 0)
        throw std::invalid_argument("packed value does not fit its size");
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                              uint8_t(value >> 24)};
    // Scans down from the top byte. For 0x0305 at 16 bits, byte 1 is 3, so a 0 flag and all 16
    // bits follow, byte 0 first. At 8 bits the loop is skipped.
    for (int k = bitSize / 8 - 1; k >= 1; --k) {
        if (bytes[k] == 0) {
            writeBit(true);
            continue;
        }
        writeBit(false);
        writeBits(bytes, (k + 1) * 8);
        return;
    }
    // For example, 5 at 32 bits is three 1 flags, then a 1 flag and 0101: eight bits in all.
    if (bytes[0] < 16) {
        writeBit(true);
        writeBits(bytes, 4);
    } else {
        writeBit(false);
        writeBits(bytes, 8);
    }
}

std::vector<bool> OldFormatWriter::encodeText(std::string_view text) {
    const HuffmanTree& tree = textCode();
    std::vector<bool> out;
    for (unsigned char letter : text) {
        const HuffmanCode& code = tree.code(letter);
        for (int i = 0; i < code.length; ++i) out.push_back(codeBit(code, i));
    }
    // The bits missing to the next byte boundary: 13 code bits need 3.
    const int padding = int((8 - out.size() % 8) % 8);
    if (padding > 0) {
        for (int v = 0; v < 256; ++v) {
            const HuffmanCode& code = tree.code(uint8_t(v));
            if (code.length <= padding) continue;
            for (int i = 0; i < padding; ++i) out.push_back(codeBit(code, i));
            break;
        }
    }
    return out;
}

void OldFormatWriter::writeText(std::string_view text) {
    const std::vector<bool> code = encodeText(text);
    // The bit count is stored as a packed 16-bit value, so longer codes are rejected here.
    if (code.size() > 0xFFFF) throw std::invalid_argument("text too long for a 16-bit bit count");
    writePacked(uint32_t(code.size()), 16);
    for (bool bit : code) writeBit(bit);
}

std::vector<uint8_t> OldFormatWriter::bytes() const {
    std::unique_ptr<uint8_t[]> out;
    const int32_t count = bits_.copyOut(out);
    // The count is rounded up to whole bytes: 13 bits give 2.
    return std::vector<uint8_t>(out.get(), out.get() + (count + 7) / 8);
}

} // namespace testsupport
