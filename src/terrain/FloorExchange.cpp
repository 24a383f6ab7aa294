// Heightmap and texture-map exchange: the floor's heights and painted textures go out as
// 2N x 2N BMP pictures and come back from pictures the user edited (BmpImage).
//
// Pixel (buffer row i, column k) belongs to vertex (row k, column i). A heightmap pixel is
// grey: 255 at the high limit -10 (the highest ground), 0 at 8; import reads the red byte.
// The grey is 255 less the height's level, through the floor's one conversion of the map
// file, so a picture imported and exported again, or a floor exported and imported, keeps
// every level; a height between levels goes out as the lower ground's grey.
// A texture-map pixel is the index of the cell's texture among the content's terrain sets
// (red the low byte, green the high byte); an unknown name goes out as set 0.
//
// Imports read the picture before they change anything: a file that does not read gives
// its message and leaves the floor as it was. Only the square the picture covers changes
// (min(width, 2N) columns and min(height, 2N) rows, so a picture lower than wide is never
// read past its rows). Afterwards the cell terrains and every chunk are made again;
// walkability, lights and physics edges are not (the editor's own steps do those).
// Exports that cannot be written say so, naming the path. Main thread only.
#include <algorithm>
#include <string>
#include <vector>

#include "content/Terrain.h"
#include "engine/GameLog.h"
#include "platform/TextEncoding.h"
#include "terrain/BmpImage.h"
#include "terrain/FloorSceneNode.h"

namespace {

constexpr float kHighestHeight = static_cast<float>(FloorSceneNode::kHighLimit);

} // namespace

void FloorSceneNode::exportHeightmap(const std::string& path) {
    const int32_t size = getGridSize();
    std::vector<uint32_t> pixels(size_t(size) * size_t(size), 0);
    for (int32_t i = 0; i < size; ++i)
        for (int32_t k = 0; k < size; ++k) {
            const float h = heights_[size_t(k * size + i)];
            const uint32_t grey = 255u - heightToLevel(std::clamp(h, static_cast<float>(kLowLimit), kHighestHeight));
            pixels[size_t(i * size + k)] = 0xFF000000u | grey * 0x010101u;
        }
    BmpImage image;
    image.createFromPixels(size, size, pixels.data());
    if (!image.save(path)) reportError("Unable to save the heightmap to " + platform::pathToShownText(path) + ".", false);
}

void FloorSceneNode::importHeightmap(const std::string& path) {
    BmpImage image;
    if (cells_.empty() || !image.load(path)) {
        reportError("Unable to load the heightmap. The file may be in an incompatible format. Try exporting the "
                    "current heightmap first, then editing it, and then importing.",
                    false);
        return;
    }
    releaseChunkResources();
    const int32_t size = getGridSize();
    const int32_t columns = std::min(image.getWidth(), size), rows = std::min(image.getHeight(), size);
    const uint8_t* pixels = image.getPixels();
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t k = 0; k < columns; ++k) {
            const uint8_t red = pixels[(size_t(i) * size_t(image.getWidth()) + size_t(k)) * 4];
            heights_[size_t(k * size + i)] = levelToHeight(static_cast<uint8_t>(255 - red));
        }
    updateCellTerrains(0, size, 0, size);
    rebuildChunks(0, 0, size, size);
}

void FloorSceneNode::exportTextureMap(const std::string& path) {
    const int32_t size = getGridSize();
    std::vector<uint32_t> setOfTexture(textures_.size(), 0);
    for (size_t t = 0; t < textures_.size(); ++t)
        for (size_t s = 0; s < terrainSets.size(); ++s)
            if (terrainSets[s].name == textures_[t].name) {
                setOfTexture[t] = static_cast<uint32_t>(std::min<size_t>(s, 0xFFFF));
                break;
            }
    std::vector<uint32_t> pixels(size_t(size) * size_t(size), 0);
    for (int32_t i = 0; i < size; ++i)
        for (int32_t k = 0; k < size; ++k) {
            const uint16_t texture = cells_[size_t(k * size + i)].texture;
            const uint32_t index = texture < setOfTexture.size() ? setOfTexture[texture] : 0;
            pixels[size_t(i * size + k)] = 0xFF000000u | (index & 0xFFFFu);
        }
    BmpImage image;
    image.createFromPixels(size, size, pixels.data());
    if (!image.save(path)) reportError("Unable to save the texture map to " + platform::pathToShownText(path) + ".", false);
}

void FloorSceneNode::importTextureMap(const std::string& path) {
    BmpImage image;
    if (cells_.empty() || !image.load(path)) {
        reportError("Unable to load the texture map. The file may be in an incompatible format. Try exporting the "
                    "current texture map first, then editing it, and then importing.",
                    false);
        return;
    }
    releaseChunkResources();
    // The list becomes the terrain-set table, so that texture and table index agree; cells
    // outside the picture keep their texture by name (set 0 when it is no set).
    std::vector<std::string> oldNames;
    for (const FloorTexture& texture : textures_) oldNames.push_back(texture.name);
    std::vector<uint16_t> renamed(oldNames.size(), 0);
    for (size_t t = 0; t < oldNames.size(); ++t)
        for (size_t s = 0; s < terrainSets.size() && s <= 0xFFFF; ++s)
            if (terrainSets[s].name == oldNames[t]) {
                renamed[t] = static_cast<uint16_t>(s);
                break;
            }
    releaseTextureList();
    for (const TerrainSet& set : terrainSets) addTexture(set.name);
    keepTextureListFilled();
    const size_t count = textures_.size();
    for (FloorCell& cell : cells_) {
        cell.texture = cell.texture < renamed.size() ? renamed[cell.texture] : 0;
        if (cell.texture >= count) cell.texture = 0;
    }
    const int32_t size = getGridSize();
    const int32_t columns = std::min(image.getWidth(), size), rows = std::min(image.getHeight(), size);
    const uint8_t* pixels = image.getPixels();
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t k = 0; k < columns; ++k) {
            const uint8_t* p = &pixels[(size_t(i) * size_t(image.getWidth()) + size_t(k)) * 4];
            const uint32_t index = uint32_t(p[0]) + 256u * uint32_t(p[1]);
            cells_[size_t(k * size + i)].texture = static_cast<uint16_t>(index < count ? index : 0);
        }
    updateCellTerrains(0, size, 0, size);
    rebuildChunks(0, 0, size, size);
}
