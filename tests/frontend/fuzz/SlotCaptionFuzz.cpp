// The slot caption reader's fuzz target; see SlotCaptionFuzz.h.
#include "frontend/fuzz/SlotCaptionFuzz.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/BitStream.h"
#include "engine/ByteStream.h"
#include "engine/GameLog.h"
#include "engine/TextCompressor.h"
#include "frontend/GameMenu.h"
#include "frontend/SlotCaption.h"
#include "fuzz/FieldMutator.h"
#include "fuzz/FuzzContentRoot.h"
#include "singleplayer/PlayerFile.h"
#include "support/OldFormatWriter.h"

using fuzzfields::ByteMutator;
using fuzzfields::Random;

namespace slotcaptionfuzz {
namespace {

// The mutator parses captions of any length the stored forms can carry.
constexpr int32_t kAnyCaption = 1 << 20;
constexpr size_t kLongestCaption = size_t(playerfile::kLongestText);

// The head of a player file as the mutator moves it: the version, the sub-versions, the
// caption, and whatever follows the caption (bytes of the byte form, bits of the bit form).
struct Head {
    uint8_t version = 0;
    uint16_t actorRecordVersion = 0;
    uint8_t mapFileVersion = 0;
    std::string caption;
    std::vector<uint8_t> restBytes;
    std::vector<bool> restBits;
};

bool isByteForm(uint8_t version) { return version >= playerfile::kOldestBytePlayerFile; }

// The text code for the whole run of the process.
const TextCompressor* textCode() {
    static const bool held = (TextCompressor::addReference(), true);
    (void)held;
    return TextCompressor::instance();
}

bool parseHead(const std::string& file, Head& head) {
    if (file.size() < 5) return false;
    uint32_t stored = 0;
    std::memcpy(&stored, file.data(), 4);
    const size_t length = std::min<size_t>({stored, file.size() - 4, size_t(INT32_MAX / 8)});
    const auto* payload = reinterpret_cast<const uint8_t*>(file.data()) + 4;
    if (length == 0) return false;
    head.version = payload[0];
    if (isByteForm(head.version)) {
        ByteStream in;
        in.initFromData(payload, int32_t(length));
        if (!in.readUInt8(head.version) || !in.readUInt16(head.actorRecordVersion) ||
            !in.readUInt8(head.mapFileVersion) || !in.readString(head.caption, kAnyCaption))
            return false;
        head.restBytes.assign(payload + in.readPosition(), payload + length);
        return true;
    }
    if (head.version < 6) return false;  // no caption before version 6
    BitStream in;
    in.initFromData(payload, int32_t(length));
    if (!in.readBits(&head.version, 8)) return false;
    if (head.version >= 35 && (!in.readBits(&head.actorRecordVersion, 16) || !in.readBits(&head.mapFileVersion, 8)))
        return false;
    const TextCompressor* code = textCode();
    if (!code || !code->decodeText(head.caption, kAnyCaption, in)) return false;
    while (in.bitsLeft() > 0) head.restBits.push_back(in.readBit());
    return true;
}

// The file again, with its length; false when the bit form cannot carry the caption.
bool writeHead(const Head& head, std::string& file) {
    std::vector<uint8_t> payload;
    if (isByteForm(head.version)) {
        ByteStream out;
        out.writeUInt8(head.version);
        out.writeUInt16(head.actorRecordVersion);
        out.writeUInt8(head.mapFileVersion);
        out.writeString(head.caption);
        out.write(int32_t(head.restBytes.size()), head.restBytes.data());
        payload.assign(out.data(), out.data() + out.bytesUsed());
    } else {
        testsupport::OldFormatWriter out;
        try {
            out.writeUInt8(head.version);
            if (head.version >= 35) {
                out.writeUInt16(head.actorRecordVersion);
                out.writeUInt8(head.mapFileVersion);
            }
            out.writeText(head.caption);
        } catch (const std::invalid_argument&) {
            return false;
        }
        for (bool bit : head.restBits) out.writeBit(bit);
        payload = out.bytes();
    }
    const uint32_t length = uint32_t(payload.size());
    file.assign(reinterpret_cast<const char*>(&length), 4);
    file.append(payload.begin(), payload.end());
    return true;
}

// A caption that tends to matter: at and past the buffer's edge, empty, with a zero byte,
// "Unused", a name and its blank.
std::string hostileCaption(Random& random, const std::string& caption) {
    switch (random.below(7)) {
    case 0: return std::string(kLongestCaption - 1 + random.below(4), 'e');  // 4997 .. 5000
    case 1: return std::string(5003 + random.below(2000), 'a');
    case 2: return std::string();
    case 3: return caption.substr(0, caption.size() / 2) + std::string(1, '\0') + "hidden";
    case 4: return kUnusedSlotCaption;
    case 5: return caption + caption;
    default: return "Mira Long - Level 3";
    }
}

// The version moved within its form or into the other: the head is kept, the rest only
// within the same form.
void moveVersion(Random& random, Head& head) {
    static const uint8_t versions[] = {6, 26, 27, 28, 34, 35, 36, 42, 43, 44, 50, 51, 52, 255};
    const uint8_t next = versions[random.below(sizeof versions)];
    if (isByteForm(next) != isByteForm(head.version)) {
        head.restBytes.clear();
        head.restBits.clear();
    }
    head.version = next;
}

}  // namespace
}  // namespace slotcaptionfuzz

int fuzzSlotCaptionReader(const uint8_t* data, size_t size) {
    using namespace slotcaptionfuzz;
    const std::string caption = readSlotCaption(data, size);
    if (caption != kUnusedSlotCaption && caption.size() > kLongestCaption) std::abort();
    // A file the game's player-file reader takes whole shows that reader's caption (files
    // before version 27 show none, a caption over the limit shows "Unused").
    const std::vector<uint8_t> file(data, data + size);
    const uint8_t* payload = nullptr;
    size_t length = 0;
    playerfile::PlayerFileData whole;
    if (playerfile::splitPlayerFile(file, payload, length) &&
        playerfile::readPlayerFilePayload(payload, length, whole) == playerfile::ReadResult::Done) {
        const bool shown = whole.version >= 27 && whole.description.size() <= kLongestCaption;
        if (caption != (shown ? whole.description : std::string(kUnusedSlotCaption))) std::abort();
    }
    getGameLog().flush();
    return 0;
}

size_t mutateSlotCaption(uint8_t* data, size_t size, size_t maxSize, unsigned seed, ByteMutator bytes) {
    using namespace slotcaptionfuzz;
    Random random(seed);
    std::string file(reinterpret_cast<const char*>(data), size);
    if (file.size() < 5 || random.oneIn(16)) return bytes(data, size, maxSize);
    Head head;
    const bool parsed = parseHead(file, head);
    switch (random.below(9)) {
    case 0:
    case 1: // the caption, written back in place
        if (!parsed) return bytes(data, size, maxSize);
        head.caption = hostileCaption(random, head.caption);
        if (!writeHead(head, file)) return bytes(data, size, maxSize);
        break;
    case 2: // the version across the gates, the sub-versions following it
        if (!parsed) return bytes(data, size, maxSize);
        moveVersion(random, head);
        if (!writeHead(head, file)) return bytes(data, size, maxSize);
        break;
    case 3: // the caption's length field (byte form), or the version byte alone
        if (isByteForm(uint8_t(file[4])) && file.size() >= 12)
            fuzzfields::putLittle(file, 8, random.interesting(32), 4);
        else
            file[4] = char(random.oneIn(2) ? 26 + random.below(3) : 34 + random.below(10));
        break;
    case 4: // the outer length
        fuzzfields::putLittle(file, 0,
                              random.oneIn(2) ? random.interesting(32) : uint32_t(file.size() - 4 + random.below(3)), 4);
        break;
    case 5: { // a number the field mutator finds, at the form's step
        const int step = isByteForm(uint8_t(file[4])) ? 8 : 1;
        if (!fuzzsupport::mutateFields(reinterpret_cast<uint8_t*>(file.data()) + 4, file.size() - 4, seed, step))
            return bytes(data, size, maxSize);
        break;
    }
    case 6: // cut anywhere, the length left as it was
        file.resize(4 + random.below(uint32_t(file.size() - 4)));
        break;
    default:
        file = fuzzfields::mutateBytes(file, bytes, 64);
        break;
    }
    return fuzzfields::putBack(file, data, maxSize);
}

#ifdef TALLOWFEN_FUZZ_TARGET
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);
// The whole-file check reads against the main content like the player-file target.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::fuzzContentView();
    return fuzzSlotCaptionReader(data, size);
}
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
    return mutateSlotCaption(data, size, maxSize, seed, LLVMFuzzerMutate);
}
#endif
