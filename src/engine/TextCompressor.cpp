#include "engine/TextCompressor.h"

#include <algorithm>
#include <cstring>

#include "engine/BitStream.h"

namespace {

// How often each byte value occurred in the game's texts when the code was made.
constexpr uint32_t kFrequencies[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 722, 0, 0, 2, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    11084, 58, 63, 1, 0, 31, 0, 317, 64, 64, 44, 0, 695, 62, 980, 266,
    69, 67, 56, 7, 73, 3, 14, 2, 69, 1, 167, 9, 1, 2, 25, 94,
    0, 195, 139, 34, 96, 48, 103, 56, 125, 653, 21, 5, 23, 64, 85, 44,
    34, 7, 92, 76, 147, 12, 14, 57, 15, 39, 15, 1, 1, 1, 2, 3,
    0, 3611, 845, 1077, 1884, 5870, 841, 1057, 2501, 3212, 164, 531, 2019, 1330, 3056, 4037,
    848, 47, 2586, 2919, 4771, 1707, 535, 1106, 152, 1243, 100, 0, 2, 0, 10, 0,
    // 128 to 255: never seen
};

int gReferences = 0;
TextCompressor* gInstance = nullptr;

// Decodes one text, handing each letter to `store(index, letter)` while index < limit.
// Returns the number of letters decoded, or -1 when the text cannot be read.
template <class Store>
int32_t decodeInto(const HuffmanTree& tree, BitStream& stream, int32_t limit, Store store) {
    uint16_t bitCount = 0;
    if (!stream.readPacked(&bitCount, 16)) return -1;
    if (stream.bitsLeft() < bitCount) return -1;
    int32_t count = 0;
    int node = tree.rootIndex();
    for (uint32_t i = 0; i < bitCount; ++i) {
        const HuffmanTree::Node& at = tree.node(node);
        node = stream.readBit() ? at.right : at.left;
        const HuffmanTree::Node& next = tree.node(node);
        if (next.left < 0 && next.right < 0) {
            if (count < limit) store(count, char(next.value));
            ++count;
            node = tree.rootIndex();
        }
    }
    return count;
}

} // namespace

HuffmanTree::HuffmanTree(const uint32_t* frequencies) {
    nodes_.reserve(511);
    // The list stays ordered by weight; a newcomer goes before the first entry that weighs as
    // much or more, so among equal weights the latest comes first.
    std::vector<int16_t> list;
    list.reserve(256);
    auto insert = [&](int16_t index) {
        const uint32_t weight = nodes_[size_t(index)].weight;
        auto at = std::find_if(list.begin(), list.end(),
                               [&](int16_t other) { return nodes_[size_t(other)].weight >= weight; });
        list.insert(at, index);
    };
    for (int v = 0; v < 256; ++v) {
        Node leaf;
        leaf.value = uint8_t(v);
        leaf.weight = frequencies[v] == 0 ? 1 : frequencies[v];
        nodes_.push_back(leaf);
        insert(int16_t(v));
    }
    for (;;) {
        const int16_t a = list[0];
        const int16_t b = list[1];
        list.erase(list.begin(), list.begin() + 2);
        Node joined;
        joined.weight = nodes_[size_t(a)].weight + nodes_[size_t(b)].weight;
        joined.left = a;
        joined.right = b;
        const auto index = int16_t(nodes_.size());
        nodes_.push_back(joined);
        nodes_[size_t(a)].parent = index;
        nodes_[size_t(b)].parent = index;
        if (list.empty()) {
            root_ = index;
            break;
        }
        insert(index);
    }

    // Each code is the path from the root to its leaf: 0 for a left step, 1 for a right one.
    BitStream bits;
    for (int v = 0; v < 256; ++v) {
        int16_t steps[256];
        int depth = 0;
        for (int16_t at = int16_t(v); nodes_[size_t(at)].parent >= 0; at = nodes_[size_t(at)].parent) {
            const Node& parent = nodes_[size_t(nodes_[size_t(at)].parent)];
            steps[depth++] = parent.right == at ? 1 : 0;
        }
        bits.reset();
        for (int i = depth - 1; i >= 0; --i) {
            if (steps[i])
                bits.writeOneBit();
            else
                bits.writeZeroBit();
        }
        std::unique_ptr<uint8_t[]> out;
        codes_[v].length = uint16_t(bits.copyOut(out));
        std::memcpy(codes_[v].bits, out.get(), size_t(depth + 7) / 8);
    }
}

TextCompressor::TextCompressor() { trees_[0] = std::make_unique<HuffmanTree>(kFrequencies); }

void TextCompressor::addReference() {
    if (gReferences == 0) gInstance = new TextCompressor();
    ++gReferences;
}

void TextCompressor::removeReference() {
    if (gReferences <= 0) return;
    if (--gReferences == 0) {
        delete gInstance;
        gInstance = nullptr;
    }
}

int TextCompressor::references() { return gReferences; }

TextCompressor* TextCompressor::instance() { return gInstance; }

const uint32_t* TextCompressor::frequencyTable() { return kFrequencies; }

const HuffmanTree* TextCompressor::tree(int language) const {
    return language == 0 ? trees_[0].get() : nullptr;
}

bool TextCompressor::decodeText(char* buffer, int32_t bufferSize, BitStream& stream) const {
    const HuffmanTree* code = tree(0);
    if (!code || bufferSize < 1) return false;
    buffer[0] = '\0';
    const int32_t count =
        decodeInto(*code, stream, bufferSize, [&](int32_t i, char letter) { buffer[i] = letter; });
    if (count < 0) return false;
    buffer[count < bufferSize ? count : bufferSize - 1] = '\0';
    return true;
}

bool TextCompressor::decodeText(std::string& text, int32_t bufferSize, BitStream& stream) const {
    const HuffmanTree* code = tree(0);
    if (!code || bufferSize < 1) return false;
    text.clear();
    const int32_t count = decodeInto(*code, stream, bufferSize - 1,
                                     [&](int32_t, char letter) { text.push_back(letter); });
    if (count < 0) {
        text.clear();
        return false;
    }
    // A letter 0 ends the text, as it would in a character buffer.
    if (const auto end = text.find('\0'); end != std::string::npos) text.erase(end);
    return true;
}
