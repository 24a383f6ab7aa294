/*
 * Builds whole old map files as byte strings for reader tests. writeOldMap writes the version byte
 * and then the map settings in a form chosen by version: raw doubles up to 2, a length-prefixed
 * bit-packed block from 3 to 16, and a length-prefixed byte block from 17. The floor, the
 * length-prefixed actor records and the trailing values follow. Inside each block, fields are
 * gated by version, and the soundscape grid is stored as byte runs sized from the map size.
 */
#include "support/OldMapWriter.h"

#include "engine/ByteStream.h"
#include "support/OldFormatWriter.h"
#include "terrain/FloorSceneNode.h"

namespace testsupport {

namespace {

int32_t cellsFor(double mapSize) {
    // The size goes through float and then truncates toward zero: 59.9 gives 59 / 6 + 5 = 14, so 4
    // x 14 x 14 = 784 cells, a square of side 28.
    const int32_t half = static_cast<int32_t>(static_cast<float>(mapSize)) / 6 + 5;
    return 4 * half * half;
}

// Writes count and id pairs, each run at most 255 so its count fits a byte: 784 cells give runs of
// 255, 255, 255 and 19. It is templated so that both the bit writer and ByteStream can use it.
template <class Writer>
void writeRuns(Writer& out, int32_t cells, uint8_t id) {
    while (cells > 0) {
        const int32_t run = cells > 255 ? 255 : cells;
        out.writeUInt8(uint8_t(run));
        out.writeUInt8(id);
        cells -= run;
    }
}

// Keeps the byte block's field order, but each field is skipped before its version and texts are
// Huffman-coded. bytes() pads the end to a whole byte.
std::vector<uint8_t> bitBlock(int32_t v, const OldMapContent& c) {
    OldFormatWriter out;
    if (v >= 14) out.writeText(c.build);
    out.writeDouble(c.clock);
    if (v >= 13) out.writeBool(c.startScriptsDone);
    out.writeDouble(c.mapSize);
    out.writeDouble(c.cameraX);
    out.writeDouble(c.cameraY);
    if (v >= 8)
        for (double b : c.borders) out.writeDouble(b);
    out.writeBool(c.dayCycle);
    for (int32_t l : c.light) out.writeInt32(l);
    if (v >= 15) {
        out.writeBool(c.fogOn);
        for (int32_t f : c.fog) out.writeInt32(f);
        out.writeDouble(c.fogStart);
        out.writeDouble(c.fogEnd);
    }
    if (v >= 16) {
        out.writeInt32(int32_t(c.reserved.size()));
        for (const auto& [key, value] : c.reserved) {
            out.writeInt32(key);
            out.writeInt32(value);
        }
    }
    if (v >= 10) {
        for (const auto* list : {&c.hardRaces, &c.normalRaces}) {
            out.writeInt32(int32_t(list->size()));
            for (uint16_t race : *list) out.writeUInt16(race);
        }
    }
    if (v >= 9) out.writeText(c.minimapImage);
    if (v >= 11) out.writeText(c.music);
    if (v >= 4) {
        out.writeInt32(int32_t(c.effects.size()));
        for (const ParticleEffectRecord& e : c.effects) {
            out.writeInt32(e.slot);
            out.writeInt32(e.particleTypeId);
            // Here the effect is written field by field; the byte block uses writeParticleEffect
            // instead.
            for (double d : {e.offsetX, e.offsetY, e.offsetZ, e.velocityX, e.velocityY, e.velocityZ}) out.writeDouble(d);
            out.writeInt32(e.actorId);
            out.writeDouble(e.lifetime);
            out.writeInt32(e.bodyPart);
        }
    }
    if (v >= 5) {
        out.writeInt32(c.defaultSoundscape);
        // The run count follows from the mapSize written above, so changing mapSize changes how
        // many runs follow.
        writeRuns(out, cellsFor(c.mapSize), c.soundscapeId);
    }
    if (v >= 6) {
        out.writeInt32(int32_t(c.nodes.size()));
        for (const auto& [x, y] : c.nodes) {
            out.writeDouble(x);
            out.writeDouble(y);
        }
    }
    return out.bytes();
}

// Called only for versions 17 and up, so every field the bit block gates below 17 is always
// present here. Only the minimap flag (from 21) and the list (exactly 22) depend on v.
void byteBlock(int32_t v, const OldMapContent& c, ByteStream& out) {
    out.writeString(c.build);
    out.writeDouble(c.clock);
    out.writeUInt8(c.startScriptsDone ? 1 : 0);
    out.writeDouble(c.mapSize);
    out.writeDouble(c.cameraX);
    out.writeDouble(c.cameraY);
    for (double b : c.borders) out.writeDouble(b);
    out.writeUInt8(c.dayCycle ? 1 : 0);
    for (int32_t l : c.light) out.writeInt32(l);
    out.writeUInt8(c.fogOn ? 1 : 0);
    for (int32_t f : c.fog) out.writeInt32(f);
    out.writeDouble(c.fogStart);
    out.writeDouble(c.fogEnd);
    if (v >= 21) out.writeUInt8(c.minimapFitsBorders);
    out.writeInt32(int32_t(c.reserved.size()));
    for (const auto& [key, value] : c.reserved) {
        out.writeInt32(key);
        out.writeInt32(value);
    }
    for (const auto* list : {&c.hardRaces, &c.normalRaces}) {
        out.writeInt32(int32_t(list->size()));
        for (uint16_t race : *list) out.writeUInt16(race);
    }
    out.writeString(c.minimapImage);
    out.writeString(c.music);
    out.writeInt32(int32_t(c.effects.size()));
    for (const ParticleEffectRecord& e : c.effects) writeParticleEffect(out, e);
    out.writeInt32(c.defaultSoundscape);
    writeRuns(out, cellsFor(c.mapSize), c.soundscapeId);
    out.writeInt32(int32_t(c.nodes.size()));
    for (const auto& [x, y] : c.nodes) {
        out.writeDouble(x);
        out.writeDouble(y);
    }
    // Exactly 22: versions after 22 omit this list.
    if (v == 22) {
        out.writeInt32(int32_t(c.version22List.size()));
        out.write(int32_t(c.version22List.size()), c.version22List.data());
    }
}

} // namespace

std::string writeOldMap(int32_t version, const OldMapContent& content, const FloorSceneNode& floor,
                        const std::vector<std::string>& actorRecords) {
    ByteStream file;
    file.writeUInt8(uint8_t(version));
    // Versions 1 and 2 have no settings block, only raw doubles; version 2 adds two fixed doubles.
    if (version <= 2) {
        file.writeDouble(content.clock);
        file.writeDouble(content.mapSize);
        if (version == 2) {
            file.writeDouble(1.0);
            file.writeDouble(2.0);
        }
    } else if (version <= 16) {
        const std::vector<uint8_t> block = bitBlock(version, content);
        // The block is prefixed with its size in bytes, padding included.
        file.writeInt32(int32_t(block.size()));
        file.write(int32_t(block.size()), block.data());
    } else {
        ByteStream block;
        byteBlock(version, content, block);
        file.writeInt32(block.bytesUsed());
        file.write(block.bytesUsed(), block.data());
    }
    floor.save(file);
    // From 18 on, a count one above the record count comes first: three records give 4 and then 3.
    if (version >= 18) file.writeInt32(int32_t(actorRecords.size()) + 1);
    file.writeInt32(int32_t(actorRecords.size()));
    for (const std::string& record : actorRecords) {
        file.writeInt32(int32_t(record.size()));
        file.write(int32_t(record.size()), record.data());
    }
    // The sentinel (from 20) comes before the trailing zero (from 12), so files of version 20 and
    // later end with both.
    if (version >= 20) file.writeInt32(kMapFileSentinel);
    if (version >= 12) file.writeInt32(0);
    return std::string(reinterpret_cast<const char*>(file.data()), size_t(file.bytesUsed()));
}

} // namespace testsupport
