// The slot caption reader; see SlotCaption.h.
#include "frontend/SlotCaption.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "engine/BitStream.h"
#include "engine/ByteStream.h"
#include "engine/TextCompressor.h"
#include "frontend/GameMenu.h"
#include "platform/FolderHandle.h"
#include "platform/WholeFile.h"
#include "singleplayer/PlayerFile.h"

namespace slotcaption {
namespace {

// The first version of the byte-stream form, and the first whose caption the lists show.
constexpr uint8_t kFirstByteVersion = playerfile::kOldestBytePlayerFile;
constexpr uint8_t kFirstCaptionVersion = 27;
// Old files carry their sub-versions from this version on.
constexpr uint8_t kFirstOldSubVersion = 35;
// The text buffer of the caption, and the longest caption it holds in either form.
constexpr int32_t kCaptionBuffer = playerfile::kTextBuffer;
constexpr size_t kLongestCaption = size_t(playerfile::kLongestText);
// A payload view is cut here, so that its length in bits is still an int32 (the caption
// lies in the first few kilobytes in either form).
constexpr size_t kLongestView = size_t(INT32_MAX / 8);

// Holds the game's text code while an old caption is decoded.
struct CompressorReference {
    CompressorReference() { TextCompressor::addReference(); }
    ~CompressorReference() { TextCompressor::removeReference(); }
    CompressorReference(const CompressorReference&) = delete;
    CompressorReference& operator=(const CompressorReference&) = delete;
};

// Version byte, u16, u8, then the caption as a stream text.
bool readByteCaption(const uint8_t* payload, int32_t length, std::string& caption) {
    ByteStream in;
    in.initFromData(payload, length);
    uint8_t version = 0;
    uint16_t actorRecordVersion = 0;
    uint8_t mapFileVersion = 0;
    return in.readUInt8(version) && in.readUInt16(actorRecordVersion) && in.readUInt8(mapFileVersion) &&
           in.readString(caption, kCaptionBuffer);
}

// 8 bits version, from version 35 16 and 8 bits, then the caption as coded text. The buffer
// keeps one letter more than a caption may have, so a text it would cut reads as too long.
bool readBitCaption(const uint8_t* payload, int32_t length, std::string& caption) {
    BitStream in;
    in.initFromData(payload, length);
    uint8_t version = 0;
    if (!in.readBits(&version, 8)) return false;
    if (version >= kFirstOldSubVersion) {
        uint16_t actorRecordVersion = 0;
        uint8_t mapFileVersion = 0;
        if (!in.readBits(&actorRecordVersion, 16) || !in.readBits(&mapFileVersion, 8)) return false;
    }
    const CompressorReference reference;
    const TextCompressor* compressor = TextCompressor::instance();
    std::string text;
    if (!compressor || !compressor->decodeText(text, kCaptionBuffer, in)) return false;
    if (text.size() > kLongestCaption) return false;
    caption = std::move(text);
    return true;
}

}  // namespace
}  // namespace slotcaption

std::string readSlotCaption(const uint8_t* file, size_t size) {
    using namespace slotcaption;
    if (!file || size < 5) return kUnusedSlotCaption;
    uint32_t stored = 0;
    std::memcpy(&stored, file, 4);
    // The stored length is cut to the bytes present: a short file is parsed as far as it goes.
    const size_t length = std::min({size_t(stored), size - 4, kLongestView});
    if (length == 0) return kUnusedSlotCaption;
    const uint8_t* payload = file + 4;
    const uint8_t version = payload[0];
    if (version < kFirstCaptionVersion) return kUnusedSlotCaption;
    std::string caption;
    const bool read = version >= kFirstByteVersion ? readByteCaption(payload, int32_t(length), caption)
                                                   : readBitCaption(payload, int32_t(length), caption);
    return read ? caption : std::string(kUnusedSlotCaption);
}

std::string readSlotCaptionFolder(const std::string& folder) {
    // The slot and its player file are read where they lie, as the load reads them: through
    // a link at either name the list would show a game the load refuses.
    platform::FolderHandle slot;
    std::vector<uint8_t> bytes;
    if (!slot.open(folder) ||
        platform::readWholeFileIn(slot, "player.dat", playerfile::kMaxPlayerFileBytes, bytes,
                                  platform::WholeFileLinks::NotFollowed) != platform::WholeFileRead::Read)
        return kUnusedSlotCaption;
    return readSlotCaption(bytes.data(), bytes.size());
}
