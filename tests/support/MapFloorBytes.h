#pragma once
// The floor section's bytes of a map file in the current form (the version byte, the 32-bit
// length of the world block and the block, then the floor section), cut out by reading the
// section's own counts: header, terrain and texture names, water path, cell count and the
// runs until every cell is covered. Empty when the file is not in that form or ends early.
// For tests that compare what the floor of a saved map holds, byte for byte. Without
// `withTerrains` the terrain table (count and names) is left out: the table is derived from
// the textures and heights by every load, so a map written from a floor whose cell terrains
// were never derived gains the whole table on its first save.
#include <cstdint>
#include <string>

namespace testsupport {

inline std::string mapFloorSection(const std::string& file, bool withTerrains = true) {
    size_t at = 0;
    bool ok = true;
    const auto take = [&](size_t bytes) -> uint64_t {
        if (!ok || file.size() - at < bytes || at > file.size()) {
            ok = false;
            return 0;
        }
        uint64_t value = 0;
        for (size_t i = 0; i < bytes && i < 8; ++i) value |= uint64_t(uint8_t(file[at + i])) << (8 * i);
        at += bytes;
        return value;
    };
    const auto skipName = [&] { take(size_t(take(2))); };
    if (take(1) != 23) return {};
    take(size_t(take(4)));
    const size_t start = at;
    if (take(2) != 25421 || take(2) != 7) return {};
    take(2); // seed
    take(4); // water speed
    const size_t tableStart = at;
    const uint64_t terrains = take(4);
    for (uint64_t i = 0; ok && i < terrains; ++i) skipName();
    const size_t tableEnd = at;
    const uint64_t textures = take(2);
    for (uint64_t i = 0; ok && i < textures; ++i) skipName();
    skipName(); // water texture
    const uint64_t cells = take(4);
    for (uint64_t covered = 0; ok && covered < cells;) {
        const uint64_t length = take(2);
        take(3); // texture index and level
        if (length == 0) ok = false;
        covered += length;
    }
    if (!ok) return {};
    if (withTerrains) return file.substr(start, at - start);
    return file.substr(start, tableStart - start) + file.substr(tableEnd, at - tableEnd);
}

} // namespace testsupport
