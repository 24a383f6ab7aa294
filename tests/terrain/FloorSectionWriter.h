#pragma once
// Writes floor sections of every form the game has stored, field by field, for the tests of
// the floor reader: the versioned form of versions 1 and up (each version writes the fields
// it had) and the legacy form without a header.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ByteStream.h"

namespace floortest {

struct Run {
    uint16_t length = 0;
    uint16_t texture = 0;
    uint8_t level = 0; // written from version 2
};

struct Section {
    uint16_t version = 7;
    uint16_t seed = 1234;                 // from version 3
    float waterSpeed = 2.5f;              // from version 6
    std::vector<std::string> terrains;    // from version 7
    std::vector<std::string> textures;
    std::string water = "graphics/terrain/swamp.png"; // from version 5
    uint32_t cells = 0;
    std::vector<Run> runs;
};

inline void writeName(ByteStream& out, const std::string& text) {
    out.writeUInt16(static_cast<uint16_t>(text.size()));
    out.write(static_cast<int32_t>(text.size()), text.data());
}

inline std::string bytesOf(const ByteStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.data()), size_t(stream.bytesUsed()));
}

inline std::string writeSection(const Section& s) {
    ByteStream out;
    out.writeUInt16(25421);
    out.writeUInt16(s.version);
    if (s.version >= 3) out.writeUInt16(s.seed);
    if (s.version >= 6) out.writeFloat(s.waterSpeed);
    if (s.version >= 7) {
        out.writeInt32(static_cast<int32_t>(s.terrains.size()));
        for (const std::string& name : s.terrains) writeName(out, name);
    }
    out.writeUInt16(static_cast<uint16_t>(s.textures.size()));
    for (const std::string& name : s.textures) writeName(out, name);
    if (s.version >= 5) writeName(out, s.water);
    out.writeUInt32(s.cells);
    for (const Run& run : s.runs) {
        out.writeUInt16(run.length);
        out.writeUInt16(run.texture);
        if (s.version >= 2) out.writeUInt8(run.level);
    }
    return bytesOf(out);
}

// The legacy form: texture names, the old half size and (2h)^2 indexes row by row.
inline std::string writeLegacy(const std::vector<std::string>& textures, uint16_t oldHalf,
                               const std::vector<uint16_t>& indexes) {
    ByteStream out;
    out.writeUInt16(static_cast<uint16_t>(textures.size()));
    for (const std::string& name : textures) writeName(out, name);
    out.writeUInt16(oldHalf);
    for (uint16_t index : indexes) out.writeUInt16(index);
    return bytesOf(out);
}

// Runs that cover `cells` cells of one texture and level, at most 65535 each.
inline std::vector<Run> evenRuns(uint32_t cells, uint16_t texture, uint8_t level) {
    std::vector<Run> runs;
    while (cells > 0) {
        const uint32_t length = cells < 65535 ? cells : 65535;
        runs.push_back(Run{static_cast<uint16_t>(length), texture, level});
        cells -= length;
    }
    return runs;
}

} // namespace floortest
