// The world blocks of map versions 1 to 16: raw doubles (1 and 2) or a bit stream with
// Huffman-coded texts (3 to 16). Each field exists from the version that brought it; older
// files keep the fresh world's value or the fixed default given here.
#include <cstring>

#include "engine/BitStream.h"
#include "engine/ByteStream.h"
#include "engine/GameLog.h"
#include "engine/TextCompressor.h"
#include "world/MapFileLoad.h"
#include "world/WorldBlock.h"

namespace {

// Holds the text compressor while an old block is read.
struct CompressorReference {
    // The reference is taken when readOldWorldBlock enters the bit-stream path and released by the
    // destructor on every return from readBitBlock, failures included.
    CompressorReference() { TextCompressor::addReference(); }
    ~CompressorReference() { TextCompressor::removeReference(); }
};

// False when no compressor instance exists or decoding fails; the text may then hold a partial
// result, which every caller treats as a failed read.
bool readText(BitStream& bits, std::string& text) {
    const TextCompressor* compressor = TextCompressor::instance();
    return compressor && compressor->decodeText(text, 257, bits);
}

// Rejects a count that is negative, above kMapFileMaxCount, or larger than the remaining bits
// could hold at bitsPerEntry each; e.g. a count of 10 at 64 bits per entry needs 640 bits left.
// Once this passes, the entry reads below have enough bits.
bool readCount(BitStream& bits, int32_t& count, int64_t bitsPerEntry) {
    if (!bits.readBits(&count, 32)) return false;
    return count >= 0 && count <= kMapFileMaxCount && int64_t(count) * bitsPerEntry <= bits.bitsLeft();
}

bool readBitBlock(int32_t version, BitStream& bits, WorldBlock& block, std::string& what) {
    // Preset so every plain false return below reports truncation; the specific faults overwrite
    // it.
    what = "world block cut short";
    if (version >= 14) {
        std::string build;
        if (!readText(bits, build)) return false;
        // The build text is only logged, never stored in the block.
        getGameLog().writeText("Map created with game version: ").writeText(build).writeText("\n");
    }
    double clock = 0.0, size = 0.0, x = 0.0, y = 0.0;
    if (!bits.readBits(&clock, 64)) return false;
    block.storedClock = static_cast<float>(clock);
    if (version >= 13) {
        bool done = false;
        if (!bits.readBool(done)) return false;
        block.startScriptsDone = done ? 1 : 0;
    }
    if (!bits.readBits(&size, 64)) return false;
    // Checked before setMapSize, which re-creates the sound-scape grid for the size.
    if (!checkedMapSize(size)) {
        what = "bad map size";
        return false;
    }
    setMapSize(block, size);
    if (!bits.readBits(&x, 64) || !bits.readBits(&y, 64)) return false;
    placeCamera(block, x, y);
    // Before version 8 the borders are derived from the map size: a size of 100 gives -100, 100,
    // 100, -100 in the four entries.
    if (version >= 8) {
        for (double& border : block.borders)
            if (!bits.readBits(&border, 64)) return false;
    } else {
        const double s = block.mapSize;
        block.borders[0] = -s;
        block.borders[1] = s;
        block.borders[2] = s;
        block.borders[3] = -s;
    }
    bool flag = false;
    if (!bits.readBool(flag)) return false;
    block.dayCycle = flag ? 1 : 0;
    if (!bits.readBits(&block.fixedLightR, 32) || !bits.readBits(&block.fixedLightG, 32) ||
        !bits.readBits(&block.fixedLightB, 32))
        return false;
    // Defaults are set before the version test, so files older than 15 end with fog off, white,
    // and offsets 10 and 0.
    block.fogOn = 0;
    block.fogR = block.fogG = block.fogB = 255;
    block.fogStartOffset = 10.0;
    block.fogEndOffset = 0.0;
    if (version >= 15) {
        if (!bits.readBool(flag)) return false;
        block.fogOn = flag ? 1 : 0;
        if (!bits.readBits(&block.fogR, 32) || !bits.readBits(&block.fogG, 32) || !bits.readBits(&block.fogB, 32) ||
            !bits.readBits(&block.fogStartOffset, 64) || !bits.readBits(&block.fogEndOffset, 64))
            return false;
    }
    // One count variable serves every counted list below; each readCount overwrites it.
    int32_t count = 0;
    if (version >= 16) {
        if (!readCount(bits, count, 64)) {
            what = "bad reserved id count";
            return false;
        }
        for (int32_t i = 0; i < count; ++i) {
            int32_t key = 0, value = 0;
            // readCount allowed 64 bits per entry, which covers these two 32-bit reads.
            bits.readBits(&key, 32);
            bits.readBits(&value, 32);
            if (value < 0 || value > kMapFileMaxCount) {
                what = "bad reserved id";
                return false;
            }
            block.reservedActorIds[key] = value;
        }
    }
    // Cleared before the version test, so files older than 10 leave both lists empty instead of
    // keeping earlier contents.
    block.hardEncounterRaces.clear();
    block.normalEncounterRaces.clear();
    if (version >= 10) {
        // The hard list is read first, then the normal one, each with its own count at 16 bits per
        // race.
        for (auto* list : {&block.hardEncounterRaces, &block.normalEncounterRaces}) {
            if (!readCount(bits, count, 16)) {
                what = "bad encounter race count";
                return false;
            }
            for (int32_t i = 0; i < count; ++i) {
                uint16_t race = 0;
                bits.readBits(&race, 16);
                // Read unsigned and stored as int16_t, so a value above 32767 becomes negative.
                list->push_back(static_cast<int16_t>(race));
            }
        }
    }
    block.minimapImage.clear();
    block.music.clear();
    if (version >= 9 && !readText(bits, block.minimapImage)) return false;
    if (version >= 11 && !readText(bits, block.music)) return false;
    showMapLoadingProgress("Loading particles", 7);
    if (version >= 4) {
        // Each effect is counted as 576 bits against the remaining bits; effects are appended to
        // what the block already holds.
        if (!readCount(bits, count, 576)) {
            what = "bad particle effect count";
            return false;
        }
        for (int32_t i = 0; i < count; ++i) {
            ParticleEffectRecord record;
            if (!readParticleEffectBits(bits, record)) {
                what = "bad particle effect";
                return false;
            }
            block.effects.push_back(record);
        }
    }
    showMapLoadingProgress("Reading soundscape", 8);
    if (version >= 5) {
        if (!bits.readBits(&block.defaultSoundscape, 32)) return false;
        // Each run is two 8-bit reads (length, id); the grid must already have its size from
        // setMapSize above.
        if (!fillSoundscapeGrid(block, [&](uint8_t& run, uint8_t& id) {
                return bits.readBits(&run, 8) && bits.readBits(&id, 8);
            })) {
            what = "bad soundscape runs";
            return false;
        }
    }
    showMapLoadingProgress("Loading pathfinding", 9);
    if (version >= 6) {
        if (!readCount(bits, count, 128)) {
            what = "bad path node count";
            return false;
        }
        // The reserve is bounded, because readCount limited count to the bits left at 128 per
        // node.
        block.pathNodes.reserve(size_t(count));
        for (int32_t i = 0; i < count; ++i) {
            double nx = 0.0, ny = 0.0;
            bits.readBits(&nx, 64);
            bits.readBits(&ny, 64);
            // The stored doubles are narrowed to float for the path graph.
            block.pathNodes.push_back(PathPoint{static_cast<float>(nx), static_cast<float>(ny)});
        }
    }
    return true;
}

} // namespace

bool readOldWorldBlock(int32_t version, ByteStream& file, WorldBlock& block, std::string& what) {
    // Versions 1 and 2 are plain doubles from the byte stream, with no bit stream and no
    // compressor; every field after the size keeps the block's value.
    if (version <= 2) {
        what = "world values cut short";
        double clock = 0.0, size = 0.0, skipped = 0.0;
        if (!file.readDouble(clock)) return false;
        block.storedClock = static_cast<float>(clock);
        if (!file.readDouble(size)) return false;
        if (!checkedMapSize(size)) {
            what = "bad map size";
            return false;
        }
        block.mapSize = static_cast<float>(size);
        sizeSoundscapeGrid(block);
        // Version 2 carries two more doubles, which are read and discarded.
        if (version == 2 && !(file.readDouble(skipped) && file.readDouble(skipped))) return false;
        return true;
    }
    showMapLoadingProgress("Reading map file", 5);
    int32_t length = 0;
    // The length is checked against the bytes left before the bit stream is laid over the file's
    // data.
    if (!file.readInt32(length) || length < 0 || length > file.bytesLeft()) {
        what = "world block cut short";
        return false;
    }
    BitStream bits;
    bits.initFromData(file.data() + file.readPosition(), length);
    // The file moves past the block before decoding, so it sits after the block whatever
    // readBitBlock answers.
    file.setReadPosition(file.readPosition() + length);
    CompressorReference compressor;
    return readBitBlock(version, bits, block, what);
}
