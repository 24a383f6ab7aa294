// The floor's section of the map file.
//
// Versioned form (written as version 7; all numbers little-endian; a name is a u16 byte
// count and the bytes): u16 magic 25421, u16 version, [3+] u16 seed, [6+] f32 water
// speed, [7+] i32 terrain count and the terrain names, u16 texture count and the texture
// names, [5+] the water texture path, u32 cell count, then runs of u16 length, u16 texture
// index and [2+] u8 height level until the cells are covered.
// Legacy form (no header, the first u16 is not the magic): u16 texture count, the names,
// u16 old half size h and (2h)^2 u16 texture indexes, row by row, centred in the new grid.
//
// Every count and length is checked against its cap and the bytes left before it drives a
// loop or an allocation; a damaged section answers false and the map load fails.
#include <algorithm>
#include <numeric>

#include "content/Terrain.h"
#include "engine/ByteStream.h"
#include "engine/GameLog.h"
#include "engine/TextHelpers.h"
#include "graphics/LoadedTexture.h"
#include "platform/Clock.h"
#include "terrain/FloorSceneNode.h"

namespace {

// A run's length is stored as a u16, so save splits a longer stretch of equal cells into several
// runs, and load uses this cap to work out the fewest runs a cell count needs.
constexpr uint32_t kLongestRun = 65535;
constexpr size_t kLongestName = 65535;
constexpr int32_t kMostTerrains = 65535;

// A name longer than the u16 count can hold is logged and cut to its first 65535 bytes, so the
// count written always matches the bytes that follow it.
void writeName(ByteStream& stream, const std::string& text) {
    size_t length = text.size();
    if (length > kLongestName) {
        getGameLog()
            .writeText("Floor: a name of ")
            .writeInt(static_cast<int32_t>(std::min<size_t>(length, 2147483647)))
            .writeText(" bytes is cut to 65535 bytes\n");
        length = kLongestName;
    }
    stream.writeUInt16(static_cast<uint16_t>(length));
    stream.write(static_cast<int32_t>(length), text.data());
}

// The length is checked against the bytes left before the string is allocated; on any failure
// `text` is left as it was.
bool readName(ByteStream& stream, std::string& text) {
    uint16_t length = 0;
    if (!stream.readUInt16(length) || !stream.canHold(length, 1)) return false;
    std::string bytes(length, '\0');
    if (!stream.read(length, bytes.data())) return false;
    text = std::move(bytes);
    return true;
}

using platform::secondsSince;

// A stable order of the indexes by count, highest first.
std::vector<size_t> orderByCount(const std::vector<int64_t>& counts) {
    // The sort is stable, so equal counts keep table order: counts {2, 5, 2} give the order 1, 0,
    // 2.
    std::vector<size_t> order(counts.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return counts[a] > counts[b]; });
    return order;
}

// Logs the reason and answers false, so a reader can stop with `return refuse(...)`.
bool refuse(const char* what) {
    getGameLog().writeText("Floor: the floor section is damaged (").writeText(what).writeText(")\n");
    return false;
}

} // namespace

void FloorSceneNode::save(ByteStream& stream) const {
    stream.writeUInt16(kSectionMagic);
    stream.writeUInt16(kSectionVersion);
    stream.writeUInt16(seed_);
    stream.writeFloat(waterSpeed_);

    // Cells whose texture or terrain index lies past its list are not counted.
    std::vector<int64_t> textureUse(textures_.size(), 0);
    std::vector<int64_t> terrainCells(terrainTable_.size(), 0);
    for (const FloorCell& cell : cells_) {
        if (cell.texture < textureUse.size()) ++textureUse[cell.texture];
        if (cell.terrain < terrainCells.size()) ++terrainCells[cell.terrain];
    }

    const std::vector<size_t> terrainOrder = orderByCount(terrainCells);
    stream.writeInt32(static_cast<int32_t>(terrainOrder.size()));
    // Every table entry is written, unused ones included, most-used first; an entry without a
    // terrain writes an empty name.
    for (size_t i : terrainOrder) writeName(stream, terrainTable_[i].terrain ? terrainTable_[i].terrain->name : "");

    // Only used textures, densely numbered in the order of use.
    std::vector<uint16_t> fileIndex(textures_.size(), 0);
    std::vector<size_t> written;
    // Because the order is highest count first, the first unused texture ends the list. Example:
    // uses {10, 0, 30} give the order 2, 0, 1, so texture 2 becomes file index 0, texture 0
    // becomes 1, and texture 1 is not written.
    for (size_t i : orderByCount(textureUse)) {
        if (textureUse[i] == 0) break;
        fileIndex[i] = static_cast<uint16_t>(written.size());
        written.push_back(i);
    }
    stream.writeUInt16(static_cast<uint16_t>(written.size()));
    for (size_t i : written) writeName(stream, textures_[i].name);
    writeName(stream, waterTexturePath_);

    const size_t count = cells_.size();
    stream.writeUInt32(static_cast<uint32_t>(count));
    // A cell whose index lies past the texture list is written as file index 0.
    auto textureOf = [&](size_t cell) -> uint16_t {
        const uint16_t index = cells_[cell].texture;
        return index < fileIndex.size() ? fileIndex[index] : 0;
    };
    // Runs are measured on the in-memory texture index and the 8-bit level. Five equal cells
    // followed by a different one give a single record of length 5.
    size_t cell = 0;
    while (cell < count) {
        const uint16_t texture = cells_[cell].texture;
        const uint8_t level = heightToLevel(heights_[cell]);
        uint32_t length = 1;
        while (cell + length < count && length < kLongestRun && cells_[cell + length].texture == texture &&
               heightToLevel(heights_[cell + length]) == level)
            ++length;
        stream.writeUInt16(static_cast<uint16_t>(length));
        stream.writeUInt16(textureOf(cell));
        stream.writeUInt8(level);
        cell += length;
    }
}

// The water speed is reset first so that sections older than version 6 keep the default. resize
// also gives a new seed, which sections older than version 3 keep. The texture list is then
// emptied, so the file's texture indexes match list positions from 0.
bool FloorSceneNode::load(ByteStream& stream, int32_t mapSize) {
    const uint32_t start = platform::tickCount();
    waterSpeed_ = 1.0f;
    resize(mapSize);
    releaseTextureList();
    if (waterTexture_) waterTexture_->release();
    waterTexture_ = nullptr;
    GameLog& log = getGameLog();
    log.writeText("Floor Load 1 ").writeDouble(secondsSince(start)).writeText("\n");
    const uint32_t cleared = platform::tickCount();

    const size_t side = size_t(getGridSize());
    const size_t cellCount = side * side;
    uint16_t first = 0;
    if (!stream.readUInt16(first)) return refuse("no section");
    // A first u16 equal to the magic marks the versioned form; any other value is the legacy
    // form's texture count.
    const bool read = first == kSectionMagic ? readSectionBody(stream, cellCount) : readLegacySection(stream, first);
    if (!read) return false;
    // A section with no textures and no cells would otherwise leave cells indexing an empty list.
    keepTextureListFilled();

    // Cell terrains are never stored, so they are derived again for the whole grid from the loaded
    // textures and heights.
    updateCellTerrains(0, getGridSize(), 0, getGridSize());
    log.writeText("Floor Load 2 ").writeDouble(secondsSince(cleared)).writeText("\n");
    // The previous map's chunk buffers and decorations go before every chunk is rebuilt for the
    // new grid.
    releaseChunkResources();
    rebuildChunks(0, 0, getGridSize(), getGridSize());
    log.writeText("Floor Load took ").writeDouble(secondsSince(start)).writeText("\n");
    return true;
}

// Fields are read according to the version: seed from 3, terrain names from 7, water path from 5
// and water speed from 6.
bool FloorSceneNode::readSectionBody(ByteStream& stream, size_t cellCount) {
    uint16_t version = 0;
    if (!stream.readUInt16(version)) return refuse("version cut short");
    if (version >= 3 && !stream.readUInt16(seed_)) return refuse("seed cut short");
    if (version >= 6 && !stream.readFloat(waterSpeed_)) return refuse("water speed cut short");
    if (version >= 7) {
        int32_t terrainCount = 0;
        if (!stream.readInt32(terrainCount)) return refuse("terrain count cut short");
        // Each name takes at least its 2-byte length, so a count larger than the bytes left allows
        // is refused before the loop starts.
        if (terrainCount < 0 || terrainCount > kMostTerrains || !stream.canHold(uint64_t(terrainCount), 2))
            return refuse("bad terrain count");
        for (int32_t i = 0; i < terrainCount; ++i) {
            std::string name;
            if (!readName(stream, name)) return refuse("terrain name cut short");
            // Names that match no known terrain are skipped, so the table can hold fewer entries
            // than the file lists.
            if (Terrain* terrain = InfoHandler::getTerrain(name)) addTerrain(terrain);
        }
    }
    uint16_t textureCount = 0;
    if (!stream.readUInt16(textureCount)) return refuse("texture count cut short");
    if (!stream.canHold(textureCount, 2)) return refuse("bad texture count");
    for (uint16_t i = 0; i < textureCount; ++i) {
        std::string name;
        if (!readName(stream, name)) return refuse("texture name cut short");
        // Up to version 3, ".png" in a texture name becomes ".jpg".
        if (version <= 3) name = replaceAll(name, ".png", ".jpg");
        addTexture(name);
    }
    std::string water;
    if (version >= 5 && !readName(stream, water)) return refuse("water texture cut short");
    // Before version 5 the path stays empty.
    waterTexturePath_ = water;

    return readSectionRuns(stream, version, textureCount, cellCount);
}

// The cells as runs of one texture and height each; runs beyond the grid are read and
// dropped.
bool FloorSceneNode::readSectionRuns(ByteStream& stream, uint16_t version, uint16_t textureCount, size_t cellCount) {
    uint32_t covered = 0;
    if (!stream.readUInt32(covered)) return refuse("cell count cut short");
    const uint64_t total = covered;
    // Cells would have no texture to index; a section with no cells is accepted.
    if (textureCount == 0 && total > 0) return refuse("cells without textures");
    const uint32_t recordBytes = version >= 2 ? 5 : 4;
    // The section needs at least ceil(total / 65535) records. For example, 70000 cells need 2
    // records of 5 bytes, so 10 bytes must remain. Before version 2 there is no height byte, so
    // each record is 4 bytes.
    if (!stream.canHold((total + kLongestRun - 1) / kLongestRun, recordBytes)) return refuse("too few runs");
    uint64_t done = 0;
    while (done < total) {
        uint16_t length = 0, texture = 0;
        uint8_t level = 0;
        if (!stream.readUInt16(length) || !stream.readUInt16(texture) || (version >= 2 && !stream.readUInt8(level)))
            return refuse("runs end early");
        // An index past the list becomes texture 0, and before version 2 the level stays 0.
        const uint16_t stored = texture < textures_.size() ? texture : 0;
        const float height = levelToHeight(level);
        // Cells past the grid are read and dropped. Cells that no run reaches keep the values
        // resize gave them.
        const uint64_t end = std::min<uint64_t>(done + length, cellCount);
        for (uint64_t cell = done; cell < end; ++cell) {
            cells_[size_t(cell)].texture = stored;
            heights_[size_t(cell)] = height;
        }
        // Progress follows the file's own count, not the grid's, so the whole section is consumed.
        done += length;
    }
    return true;
}

bool FloorSceneNode::readLegacySection(ByteStream& stream, uint16_t textureCount) {
    const size_t side = size_t(getGridSize());
    if (!stream.canHold(textureCount, 2)) return refuse("bad legacy texture count");
    for (uint16_t i = 0; i < textureCount; ++i) {
        std::string name;
        if (!readName(stream, name)) return refuse("legacy texture name cut short");
        addTexture(name);
    }
    // Every cell starts at texture 0, so cells outside the old grid take the first texture.
    // Heights keep resize's flat level.
    for (FloorCell& cell : cells_) cell.texture = 0;
    uint16_t oldHalf = 0;
    if (!stream.readUInt16(oldHalf)) return refuse("legacy size cut short");
    // The old side is computed in 64 bits because a u16 half size squared overflows 32 bits.
    const int64_t oldSide = 2 * int64_t(oldHalf);
    if (textureCount == 0 && oldHalf > 0) return refuse("legacy cells without textures");
    if (!stream.canHold(uint64_t(oldSide * oldSide), 2)) return refuse("legacy grid larger than the section");
    // The offset centres the old grid. With half size 100 and old half 90 it is 10, so old (0, 0)
    // lands at new (10, 10). When the old grid is larger the offset is negative and its edge cells
    // are read and skipped.
    const int64_t offset = int64_t(halfSize_) - oldHalf;
    for (int64_t i = 0; i < oldSide; ++i) {
        for (int64_t j = 0; j < oldSide; ++j) {
            uint16_t texture = 0;
            if (!stream.readUInt16(texture)) return refuse("legacy grid cut short");
            const int64_t r = offset + i, c = offset + j;
            if (r < 0 || c < 0 || r >= int64_t(side) || c >= int64_t(side)) continue;
            cells_[size_t(r) * side + size_t(c)].texture = texture < textures_.size() ? texture : 0;
        }
    }
    return true;
}
