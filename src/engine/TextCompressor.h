#pragma once
// The Huffman text code of the old bit-stream files. One fixed code, built from a table of
// letter frequencies, serves every text; a text in an old file is a packed 16-bit bit count N
// followed by N code bits (see BitStream).
//
// The compressor is one global object, created by the first `addReference` and deleted by the
// `removeReference` that gives the last one back; the engine holds one reference for its
// whole life. Trees are kept by language number; only language 0 exists.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class BitStream;

// One code: its bits, the first bit the highest bit of bits[0], and its length in bits.
struct HuffmanCode {
    uint8_t bits[32] = {};
    uint16_t length = 0;
};

class HuffmanTree {
public:
    struct Node {
        uint8_t value = 0;
        uint32_t weight = 0;
        int16_t left = -1;  // -1: none (a leaf has neither child)
        int16_t right = -1;
        int16_t parent = -1;
    };

    // Builds the code from 256 counts, one per byte value (a count of 0 weighs 1).
    explicit HuffmanTree(const uint32_t* frequencies);

    const Node& node(int index) const { return nodes_[size_t(index)]; }
    int rootIndex() const { return root_; }
    const HuffmanCode& code(uint8_t value) const { return codes_[value]; }

private:
    std::vector<Node> nodes_;
    int root_ = -1;
    HuffmanCode codes_[256];
};

class TextCompressor {
public:
    static void addReference();
    static void removeReference();
    static int references();
    // The global compressor, or null while nobody holds a reference.
    static TextCompressor* instance();
    // The 256 letter counts the code is built from.
    static const uint32_t* frequencyTable();

    // The tree of a language, or null (only language 0 exists).
    const HuffmanTree* tree(int language) const;

    // Decodes one text into a buffer of `bufferSize` characters (at least 1): the buffer is
    // emptied, the packed bit count N read, and when N bits remain all N are consumed and
    // their letters stored, at most bufferSize - 1 of them; the text is always terminated.
    // False when the count cannot be read, or fewer than N bits remain (those bits are then
    // left unread), or there is no tree.
    bool decodeText(char* buffer, int32_t bufferSize, BitStream& stream) const;
    // The same rules into a std::string: at most bufferSize - 1 letters, cut at a letter 0 as
    // a character buffer would be; empty on false.
    bool decodeText(std::string& text, int32_t bufferSize, BitStream& stream) const;

private:
    TextCompressor();

    std::unique_ptr<HuffmanTree> trees_[1];
};
