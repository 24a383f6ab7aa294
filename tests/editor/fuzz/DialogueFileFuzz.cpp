// The ".dia" reader's fuzz target; see DialogueFileFuzz.h.
#include "editor/fuzz/DialogueFileFuzz.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "actor/Actor.h"
#include "actor/DialogueRecord.h"
#include "editor/DialogueEditor.h"
#include "engine/ByteStream.h"

using fuzzfields::ByteMutator;
using fuzzfields::Random;

namespace dialoguefilefuzz {
namespace {

// Offsets in the dialogue stream of the first node's fields that count what follows.
constexpr size_t kNodeCountAt = 0;
// Adds the byte widths of the node count and of the fields before the first node's text length, 28
// in all. Both offsets count from just after the file's 4-byte count field.
constexpr size_t kFirstTextLengthAt = 2 + 2 + 1 + 1 + 1 + 8 + 8 + 1 + 4;

// The serialized dialogue gives a byte-for-byte snapshot of a bot's dialogue, used for comparing
// states.
std::vector<uint8_t> streamOf(const Actor& bot) {
    ByteStream out;
    SerializeDialogue(out, bot);
    return std::vector<uint8_t>(out.data(), out.data() + out.bytesUsed());
}

// Writes the low byte first, so value 0x0102 over 2 bytes gives 02 01.
void putLittleEndian(uint8_t* at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Reads 4 bytes in little-endian order; the caller must make sure all 4 exist.
uint32_t countField(const uint8_t* data) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= uint32_t(data[i]) << (8 * i);
    return value;
}

}  // namespace
}  // namespace dialoguefilefuzz

// The bot starts with a line that points at reply 1, plus that reply, so a refused read has real
// state that it could disturb.
int fuzzDialogueFile(const uint8_t* data, size_t size) {
    using namespace dialoguefilefuzz;
    Actor bot;
    DialogueNode line;
    line.text = "\"Before.\"";
    line.replyIds = {1};
    bot.addDialogueNode(line);
    DialogueNode reply;
    reply.firstFlag = 1;
    reply.text = "Reply";
    bot.addDialogueNode(reply);
    const std::vector<uint8_t> before = streamOf(bot);
    const std::vector<uint8_t> file(data, data + size);
    if (!readDialogueFileBytes(file, bot)) {
        if (streamOf(bot) != before) std::abort();
        return 0;
    }
    // A taken file's dialogue survives a save and a load unchanged.
    const std::vector<uint8_t> first = streamOf(bot);
    Actor again;
    // A fresh actor reads the rewritten bytes, and either a refusal or a different dialogue
    // aborts.
    if (!readDialogueFileBytes(dialogueFileBytes(bot), again) || streamOf(again) != first) std::abort();
    return 0;
}

size_t mutateDialogueFile(uint8_t* data, size_t size, size_t maxSize, unsigned seed, ByteMutator bytes) {
    using namespace dialoguefilefuzz;
    Random random(seed);
    // Inputs too small to hold the count field fall back to plain byte mutation.
    if (size < 4 || maxSize < 8) return bytes(data, size, maxSize);
    const size_t body = size - 4;
    switch (random.below(7)) {
    case 0: {  // the count field
        static const int64_t deltas[] = {-2, -1, 1, 2, 64};
        uint32_t value = random.interesting(32);
        // Half the time the count lands near the body's length: a 100-byte input has a body of 96
        // and gets 94, 95, 97, 98 or 160. With a body under 2, the -2 or -1 delta wraps through
        // the uint32_t cast.
        if (random.oneIn(2)) value = static_cast<uint32_t>(int64_t(body) + deltas[random.below(5)]);
        putLittleEndian(data, value, 4);
        return size;
    }
    case 1:  // the node count
        if (body >= kNodeCountAt + 2) putLittleEndian(data + 4 + kNodeCountAt, random.interesting(16), 2);
        return size;
    case 2:  // the first node's text length
        if (body >= kFirstTextLengthAt + 4) putLittleEndian(data + 4 + kFirstTextLengthAt, random.interesting(32), 4);
        return size;
    case 3: {  // the first node's reply and script counts, after its text
        if (body < kFirstTextLengthAt + 4) return size;
        const uint32_t textLength = countField(data + 4 + kFirstTextLengthAt);
        // Clamping to size keeps a huge text length from overflowing the sum. With length 5 the
        // byte touched is at 41, and the at < size check keeps it inside the input.
        const size_t at = 4 + kFirstTextLengthAt + 4 + size_t(std::min<uint32_t>(textLength, uint32_t(size)));
        if (at < size) data[at] = static_cast<uint8_t>(random.interesting(8));
        return size;
    }
    case 4:  // a cut, the count kept
        // The new size is between 4 and the old size, and the count field still states the uncut
        // length.
        return 4 + random.below(static_cast<uint32_t>(body) + 1);
    case 5: {  // bytes after the counted ones
        // Limited to the room left up to maxSize, so nothing is added when the input is already
        // full.
        const size_t extra = std::min<size_t>(maxSize - size, 1 + random.below(16));
        for (size_t i = 0; i < extra; ++i) data[size + i] = static_cast<uint8_t>(random.below(256));
        return size + extra;
    }
    default: {  // the body's bytes, the count following them
        // The count is rewritten to the new body length, so it stays consistent after arbitrary
        // byte changes.
        const size_t grown = bytes(data + 4, body, maxSize - 4);
        putLittleEndian(data, static_cast<uint32_t>(grown), 4);
        return 4 + grown;
    }
    }
}

#ifdef TALLOWFEN_FUZZ_TARGET
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzzDialogueFile(data, size); }
// Passes libFuzzer's own mutator in as the byte mutator for the fallback and default cases.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
    return mutateDialogueFile(data, size, maxSize, seed, LLVMFuzzerMutate);
}
#endif
