// The floor's light, per vertex, from three sources.
//
// Static lights: the map's light actors, summed into the lit colour of each vertex they
// reach (computed for a range on demand and kept). A light falls off linearly to its
// radius (radius 0: no fall-off), is weaker on ground sloping away from it, and a
// shadow-casting light is stopped by tall walls (the test ray starts 0.6 units towards the
// light, so a vertex just in front of a wall is lit). The alpha byte is 255 minus the mean
// of the channels.
//
// The world light: sun and sky, per drawn chunk every frame. Its brightness (the sun level)
// eases towards 0.35 where the sun's short ray is blocked and 1.0 elsewhere; under a roof it
// is the roof's sunlight filtering at once. The frame's dynamic lights are added to it as
// the light sum. Only one chunk's shadows are traced per frame, and a chunk is relit when
// its 0.2 s are up or the rolling window passes it.
//
// Queries answer the static light, the light sum and the sun level at a point for models,
// scenery and the game. Main thread only.
#include <algorithm>
#include <cmath>

#include "actor/Actor.h"
#include "engine/GameLog.h"
#include "platform/DirectXErrors.h"
#include "engine/MathHelpers.h"
#include "terrain/FloorSceneNode.h"
#include "world/World.h"

namespace {

// lightReaches sets the vector towards the light to this length, so both the static lights and the
// frame lights start their wall test this far from the vertex.
constexpr float kShadowRayStart = 0.6f;
// The sun's shadow ray runs from the vertex this far against the sun direction, to (x - 4 * sunX,
// y - 4 * sunY).
constexpr float kSunRayLength = 4.0f;
// This is the sun level a vertex eases towards while its shadow flag is set; a vertex under a roof
// uses the roof's filtering instead.
constexpr float kShadowedSunLevel = 0.35f;
constexpr float kEasingStep = 0.001666665f;
// lightChunk sets the chunk's nextLightUpdate to the clock plus this.
constexpr float kChunkLightInterval = 0.2f;

// Returns the byte at the given shift, in the layout packColour builds: 24 is alpha, 16 red, 8
// green and 0 blue.
uint8_t channel(uint32_t colour, int shift) { return static_cast<uint8_t>((colour >> shift) & 0xFF); }

// Tall walls only: floor edges and low walls cast no shadow.
bool clearForLight(const World* world, float x1, float y1, float x2, float y2) {
    // With no world or no free-line test, every line counts as clear, so no light is ever blocked.
    if (!world || !world->freeLine) return true;
    return world->freeLine->IsClearLine(x1, y1, x2, y2, nullptr, true, false, nullptr, false, true);
}

// The segment from the point moved 0.6 towards the light, up to the light.
bool lightReaches(const World* world, float px, float py, float lx, float ly) {
    float vx = lx - px, vy = ly - py;
    setVectorLength(vx, vy, kShadowRayStart);
    return clearForLight(world, px + vx, py + vy, lx, ly);
}

} // namespace

// Packs the bytes as 0xAARRGGBB. For example, packColour(255, 255, 0, 0) gives 0xFFFF0000.
uint32_t packColour(uint8_t alpha, uint8_t red, uint8_t green, uint8_t blue) {
    return (uint32_t(alpha) << 24) | (uint32_t(red) << 16) | (uint32_t(green) << 8) | uint32_t(blue);
}

// Interpolates each byte separately and truncates the result. For example, black 0xFF000000 to
// white 0xFFFFFFFF at t = 0.5 gives 127.5 per colour channel, stored as 127.
uint32_t lerpColour(uint32_t a, uint32_t b, float t) {
    // A NaN t fails the comparison and becomes 0, so the result is a.
    if (!(t >= 0.0f)) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    uint32_t result = 0;
    for (const int shift : {24, 16, 8, 0}) {
        const float value = static_cast<float>(channel(a, shift)) * (1.0f - t) + static_cast<float>(channel(b, shift)) * t;
        result |= uint32_t(static_cast<uint8_t>(value)) << shift;
    }
    return result;
}

// A null floor does nothing.
void calculateLights(FloorSceneNode* floor, int32_t rowStart, int32_t columnStart, int32_t rowEnd, int32_t columnEnd) {
    if (floor) floor->calculateLights(rowStart, columnStart, rowEnd, columnEnd);
}

FloorRange FloorSceneNode::getLightCellRange(const DynamicLight& light) const {
    const int32_t w = getGridSize();
    FloorRange range;
    // A radius of 0 means no fall-off, so the light reaches every row and column up to w - 1.
    if (light.radius == 0.0f) {
        range.rowEnd = range.columnEnd = w - 1;
        return range;
    }
    // A world coordinate maps to a grid index with the grid centre, halfSize_, at coordinate 0.
    // The end index gets one more so that the cell holding the edge of the radius is included.
    const auto index = [&](float coordinate) { return halfSize_ + clampToIntF(coordinate / kCellSize); };
    range.rowStart = index(light.x - light.radius);
    range.rowEnd = index(light.x + light.radius) + 1;
    range.columnStart = index(light.y - light.radius);
    range.columnEnd = index(light.y + light.radius) + 1;
    for (int32_t* value : {&range.rowStart, &range.rowEnd, &range.columnStart, &range.columnEnd})
        *value = std::clamp(*value, 0, w - 1);
    return range;
}

// The ends are exclusive. An end of 0 or less, or one past the grid, means the grid's end, so
// calculateLights(0, 0, 0, 0) relights the whole grid.
void FloorSceneNode::calculateLights(int32_t rowStart, int32_t columnStart, int32_t rowEnd, int32_t columnEnd) {
    if (cells_.empty()) return;
    const int32_t w = getGridSize();
    rowStart = std::max(rowStart, 0);
    columnStart = std::max(columnStart, 0);
    if (rowEnd <= 0 || rowEnd > w) rowEnd = w;
    if (columnEnd <= 0 || columnEnd > w) columnEnd = w;
    FloorRange range;
    range.rowStart = rowStart;
    range.rowEnd = rowEnd;
    range.columnStart = columnStart;
    range.columnEnd = columnEnd;

    // The water colours are read from litColours_, so they can only be refreshed after lightRange
    // has written them.
    lightRange(range);
    refreshWaterColours(range);
}

void FloorSceneNode::lightRange(const FloorRange& range) {
    const int32_t rowStart = range.rowStart, rowEnd = range.rowEnd;
    const int32_t columnStart = range.columnStart, columnEnd = range.columnEnd;
    // With lighting off, the range is marked as computed and white, so getLitColourAt does not ask
    // for it again.
    if (!lightingFlag_) {
        markRangeUnlit(range);
        return;
    }

    // The reference needs a list to bind to when there is no world.
    static const std::vector<DynamicLight> kNoLights;
    const std::vector<DynamicLight>& lights = world_ ? world_->collectLights(isLightPreview()) : kNoLights;
    // The range is cleared before the early returns below. With no lights, or only black ones, the
    // range ends up black and marked as computed.
    clearRangeLight(range);

    // A light whose colour is black and whose numbers are finite adds nothing to any vertex
    // (each channel gets 0 times a finite intensity); the others share the height gradients,
    // worked out once for the range rather than once per light.
    const auto addsNothing = [](const DynamicLight& light) {
        return light.red == 0 && light.green == 0 && light.blue == 0 && std::isfinite(light.x) &&
               std::isfinite(light.y) && std::isfinite(light.radius);
    };
    // all_of is true on an empty list, so a world with no lights returns here.
    if (std::all_of(lights.begin(), lights.end(), addsNothing)) return;
    // An empty or inverted range returns before any gradients are worked out.
    if (rowEnd - rowStart <= 0 || columnEnd - columnStart <= 0) return;
    // The reference is to a list that heightGradients reuses, so it stays valid only until its
    // next call.
    const std::vector<float>& gradients = heightGradients(range);
    for (const DynamicLight& light : lights)
        if (!addsNothing(light)) addLightToRange(light, range, gradients);
}

void FloorSceneNode::refreshWaterColours(const FloorRange& range) {
    const int32_t w = getGridSize();
    // Chunk (i, j) ends at vertex ((i + 1) * 6, (j + 1) * 6): only the chunks ending in the range.
    const int32_t iFirst = std::max(0, (range.rowStart + kChunkSize - 1) / kChunkSize - 1);
    const int32_t jFirst = std::max(0, (range.columnStart + kChunkSize - 1) / kChunkSize - 1);
    // This is the last chunk whose end vertex lies before rowEnd. For example, rowEnd 13 gives 12
    // / 6 - 1 = 1, and chunk 1 ends at 12, which is less than 13. The result is capped by
    // getChunkLimit.
    const int32_t iLast = std::min(getChunkLimit(), (range.rowEnd - 1) / kChunkSize - 1);
    const int32_t jLast = std::min(getChunkLimit(), (range.columnEnd - 1) / kChunkSize - 1);
    for (int32_t i = iFirst; i <= iLast; ++i)
        for (int32_t j = jFirst; j <= jLast; ++j) {
            const size_t number = size_t(chunkIndex(i, j));
            if (number >= chunks_.size()) continue;
            FloorChunk& chunk = chunks_[number];
            const int32_t r1 = (i + 1) * kChunkSize, c1 = (j + 1) * kChunkSize;
            // A chunk without water, or whose end vertex falls outside the range, keeps its water
            // colours.
            if (chunk.waterVertices.empty() || r1 < range.rowStart || r1 >= range.rowEnd || c1 < range.columnStart ||
                c1 >= range.columnEnd)
                continue;
            // The whole water surface of the chunk takes the single lit colour of its end vertex.
            const uint32_t colour = litColours_[size_t(r1) * size_t(w) + size_t(c1)];
            for (FloorWaterVertex& vertex : chunk.waterVertices) vertex.diffuse = colour;
        }
}

void FloorSceneNode::markRangeUnlit(const FloorRange& range) {
    const int32_t w = getGridSize();
    for (int32_t r = range.rowStart; r < range.rowEnd; ++r)
        for (int32_t c = range.columnStart; c < range.columnEnd; ++c) {
            const size_t v = size_t(r) * size_t(w) + size_t(c);
            // The light sums become invalid here, so the next lightChunk sets the sun level
            // straight to its target instead of easing it.
            colourComputed_[v] = 1;
            litColours_[v] = 0xFFFFFFFFu;
            lightSumValid_[v] = 0;
            sunFactors_[v] = 1.0f;
        }
}

void FloorSceneNode::clearRangeLight(const FloorRange& range) {
    const int32_t w = getGridSize();
    for (int32_t r = range.rowStart; r < range.rowEnd; ++r)
        for (int32_t c = range.columnStart; c < range.columnEnd; ++c) {
            const size_t v = size_t(r) * size_t(w) + size_t(c);
            // The lights are added onto opaque black. addLightToRange recomputes alpha at each
            // vertex a light reaches.
            litColours_[v] = 0xFF000000u;
            lightSums_[v * 3] = lightSums_[v * 3 + 1] = lightSums_[v * 3 + 2] = 0;
            // Invalid sums make the next lightChunk snap the sun level instead of easing it.
            lightSumValid_[v] = 0;
            colourComputed_[v] = 1;
        }
}

// The height gradient (rows, columns) of every inner cell of the range; the grid's border
// cells keep 0. The list is reused between calls (main thread only).
const std::vector<float>& FloorSceneNode::heightGradients(const FloorRange& range) {
    const int32_t w = getGridSize();
    const int32_t rows = range.rowEnd - range.rowStart, columns = range.columnEnd - range.columnStart;
    // The list is static and reused; each call overwrites what the previous call returned.
    static std::vector<float> gradients;
    // Every entry starts at 0, so the skipped border cells read as flat.
    gradients.assign(size_t(rows) * size_t(columns) * 2, 0.0f);
    const auto level = [&](int32_t r, int32_t c) {
        return static_cast<float>(heightToLevel(heights_[size_t(r) * size_t(w) + size_t(c)]));
    };
    for (int32_t r = range.rowStart; r < range.rowEnd; ++r)
        for (int32_t c = range.columnStart; c < range.columnEnd; ++c) {
            // A border vertex lacks a neighbour on one side for the central difference.
            if (r == 0 || c == 0 || r == w - 1 || c == w - 1) continue;
            float* g = &gradients[(size_t(r - range.rowStart) * size_t(columns) + size_t(c - range.columnStart)) * 2];
            // This is a central difference of levels scaled by 1/256. For example, levels 140 and
            // 100 on either side give 40 / 256, about 0.156.
            g[0] = (level(r + 1, c) - level(r - 1, c)) / 256.0f;
            g[1] = (level(r, c + 1) - level(r, c - 1)) / 256.0f;
        }
    return gradients;
}

void FloorSceneNode::addLightToRange(const DynamicLight& light, const FloorRange& range,
                                     const std::vector<float>& gradients) {
    const int32_t w = getGridSize();
    const int32_t columns = range.columnEnd - range.columnStart;
    // The light's reach in grid cells is intersected with the range, so only vertices in both are
    // lit.
    const FloorRange reach = getLightCellRange(light);
    const int32_t r0 = std::max(reach.rowStart, range.rowStart), r1 = std::min(reach.rowEnd, range.rowEnd);
    const int32_t c0 = std::max(reach.columnStart, range.columnStart), c1 = std::min(reach.columnEnd, range.columnEnd);
    if (r0 >= r1 || c0 >= c1) return;
    for (int32_t r = r0; r < r1; ++r)
        for (int32_t c = c0; c < c1; ++c) {
            // Rows run along x and columns along y, with vertex halfSize_ at world coordinate 0.
            const float px = static_cast<float>(r - halfSize_) * kCellSize;
            const float py = static_cast<float>(c - halfSize_) * kCellSize;
            float dx = px - light.x, dy = py - light.y;
            const float dist = std::sqrt(dx * dx + dy * dy);
            // Only a light with a radius can be out of reach.
            if (light.radius > 0.0f && dist > light.radius) continue;
            // A light that casts shadows tests a line for every vertex it reaches, on top of the
            // distance test.
            if (light.shadowFlag && !lightReaches(world_, px, py, light.x, light.y)) continue;
            // This becomes the unit direction from the light to the vertex, so the slope is the
            // gradient taken along that direction.
            setVectorLength(dx, dy, 1.0f);
            float slope = 0.0f;
            if (r != 0 && c != 0 && r != w - 1 && c != w - 1) {
                const float* g =
                    &gradients[(size_t(r - range.rowStart) * size_t(columns) + size_t(c - range.columnStart)) * 2];
                // This is the dot product of the gradient with that direction. For example, g =
                // (0.156, 0) with the light straight along -x gives dx = 1 and slope 0.156.
                slope = g[1] * dy + g[0] * dx;
            }
            // A negative slope makes the intensity above 1, up to brighter than the light's own
            // colour. Continuing the example, 1 - 0.156 = 0.844, and at half the radius it becomes
            // about 0.42.
            float intensity = 1.0f - slope;
            if (light.radius > 0.0f) intensity *= (light.radius - dist) / light.radius;
            if (intensity < 0.0f) intensity = 0.0f;
            const size_t v = size_t(r) * size_t(w) + size_t(c);
            const uint32_t old = litColours_[v];
            // Each channel adds the light's colour times the intensity onto the byte already
            // there, clamped to 0..255. For example, red 200 at 0.42 adds about 84 to 0.
            const auto add = [&](int32_t colour, int shift) {
                const int32_t value =
                    clampToIntF(static_cast<float>(colour) * intensity + static_cast<float>(channel(old, shift)));
                return std::clamp(value, 0, 255);
            };
            const int32_t red = add(light.red, 16), green = add(light.green, 8), blue = add(light.blue, 0);
            // Alpha falls as the colour gets brighter. For example, (84, 84, 84) gives 255 - 84 =
            // 171.
            const int32_t alpha = std::max(0, 255 - (red + green + blue) / 3);
            litColours_[v] = packColour(uint8_t(alpha), uint8_t(red), uint8_t(green), uint8_t(blue));
        }
}

void FloorSceneNode::attachTerrainActor(Actor* actor) {
    if (!actor || cells_.empty()) return;
    const std::vector<PolygonVertex>& outline = actor->getTerrainVertices().vertices;
    if (outline.empty()) return;
    const vmath::Matrix4 matrix = actor->getWorldMatrix();
    std::vector<vmath::Vector3> points;
    points.reserve(outline.size());
    // The outline's points are moved into world space with the actor's matrix; only their x and y
    // are tested below.
    for (const PolygonVertex& p : outline) points.push_back(vmath::transformCoord(vmath::Vector3{p.x, p.y, p.z}, matrix));
    float minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    for (const vmath::Vector3& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    std::vector<vmath::Vector2> flatOutline;
    flatOutline.reserve(points.size());
    for (const vmath::Vector3& p : points) flatOutline.push_back({p.x, p.y});
    const int32_t w = getGridSize();
    const auto index = [&](float coordinate, int32_t offset) {
        // The box grows by one cell before and two after. It is clamped to 0..w - 2, and since the
        // loop ends are exclusive, the last row and column are never marked.
        return std::clamp(clampToIntF(coordinate / kCellSize + static_cast<float>(halfSize_)) + offset, 0, w - 2);
    };
    const int32_t r0 = index(minX, -1), r1 = index(maxX, 2), c0 = index(minY, -1), c1 = index(maxY, 2);
    for (int32_t r = r0; r < r1; ++r)
        for (int32_t c = c0; c < c1; ++c) {
            const float x = static_cast<float>(r - halfSize_) * kCellSize;
            const float y = static_cast<float>(c - halfSize_) * kCellSize;
            if (!isPointInOutline({x, y}, flatOutline, OutlineRay::Left)) continue;
            const size_t v = size_t(r) * size_t(w) + size_t(c);
            roofFlags_[v] = 1;
            // min keeps the lowest filtering where roofs overlap. lightChunk then uses this value
            // as the sun level of the vertex.
            sunFactors_[v] = std::min(sunFactors_[v], actor->sunlightFiltering);
        }
}

void FloorSceneNode::setUniformLighting(bool on) {
    // This only stores the flag. Ranges lit earlier keep their colours until they are lit again,
    // while the queries check the flag at once.
    lightingFlag_ = on;
}

namespace {

// The frame lights' colours at a vertex, each fading to nothing at its radius, added into
// `sums` (red, green, blue); a light with its flag needs a free line to the vertex.
void sumChunkVertexLights(World* world, const std::vector<World::FrameLight*>& lights, float x, float y,
                          int32_t* sums) {
    for (const World::FrameLight* light : lights) {
        const float dx = light->x - x, dy = light->y - y;
        const float dist = std::sqrt(dx * dx + dy * dy);
        const float radius = static_cast<float>(light->radius);
        // A light adds only inside its radius.
        if (dist > radius) continue;
        if (light->flag && !lightReaches(world, x, y, light->x, light->y)) continue;
        // The light falls off linearly. For example, radius 8 at distance 2 gives f = 0.75, so red
        // 200 adds 150.
        const float f = (radius - dist) / radius;
        const int32_t colour[3] = {light->red, light->green, light->blue};
        // The sums are not capped here; lightChunk clamps them to 0..65535 when it stores them.
        for (int k = 0; k < 3; ++k) sums[k] = clampToIntF(static_cast<float>(colour[k]) * f + static_cast<float>(sums[k]));
    }
}

} // namespace

void FloorSceneNode::lightChunk(FloorChunk& chunk, bool shadows) {
    if (chunk.vertices.empty() || !world_) return;
    const int32_t w = getGridSize();
    const bool preview = isLightPreview();
    const float worldColour[3] = {float(world_->getLightRed()), float(world_->getLightGreen()),
                                  float(world_->getLightBlue())};
    const float sunX = world_->getSunDirectionX(), sunY = world_->getSunDirectionY();
    const bool dayCycle = world_->dayCycle != 0;
    // The next relight is due 0.2 s from now on the floor's clock.
    chunk.nextLightUpdate = clock_ + kChunkLightInterval;
    const std::vector<World::FrameLight*>& lights =
        world_->getLightsInRect(chunk.vertices[0].x, chunk.vertices[0].y, 9.0, 9.0);
    const auto level = [&](int32_t r, int32_t c) {
        return static_cast<float>(heightToLevel(heights_[size_t(r) * size_t(w) + size_t(c)]));
    };
    const auto vertexIndex = [&](float coordinate) {
        return clampToIntF(coordinate / kCellSize + static_cast<float>(halfSize_));
    };

    for (const FloorVertex& vertex : chunk.vertices) {
        // The vertex's world position is turned back into grid indices. Vertices off the grid get
        // no light.
        const int32_t ix = vertexIndex(vertex.x), iy = vertexIndex(vertex.y);
        if (ix < 0 || iy < 0 || ix >= w || iy >= w) continue;
        const size_t idx = size_t(ix) * size_t(w) + size_t(iy);
        float v = 1.0f;
        // Slope shading needs a day cycle and vertices at least two cells in from the edge.
        // Elsewhere v stays 1.
        if (dayCycle && ix > 1 && ix < w - 2 && iy > 1 && iy < w - 2) {
            const float gx = (level(ix + 1, iy) - level(ix - 1, iy)) * 3.0f / 256.0f;
            const float gy = (level(ix, iy + 1) - level(ix, iy - 1)) * 3.0f / 256.0f;
            // The preview darkens any slope as 1 - |g|². In play the gradient is set against the
            // sun, so 1 - min(1, g · sun) can exceed 1 on ground facing away. For example, gx =
            // 0.3 with sunX = 1 gives 0.7.
            if (preview) v = std::max(0.0f, 1.0f - (gx * gx + gy * gy));
            else v = 1.0f - std::min(1.0f, gy * sunY + gx * sunX);
        }
        float& sunLevel = sunLevels_[idx];
        // Under a roof, the sun level is the roof's filtering at once, with no shadow trace and no
        // easing.
        if (roofFlags_[idx]) {
            sunLevel = sunFactors_[idx];
        } else {
            // Without shadows, the flag left by an earlier traced call is reused.
            if (shadows)
                shadowFlags_[idx] =
                    clearForLight(world_, vertex.x, vertex.y, vertex.x - kSunRayLength * sunX, vertex.y - kSunRayLength * sunY)
                        ? 0
                        : 1;
            const float target = shadowFlags_[idx] ? kShadowedSunLevel : 1.0f;
            // The level eases only once the vertex has been lit before and outside the preview.
            // For example, going from 1.0 towards 0.35, one call gives 0.998333.
            if (lightSumValid_[idx] && !preview) {
                if (sunLevel > target) sunLevel -= kEasingStep;
                else if (sunLevel < target) sunLevel += kEasingStep;
            } else {
                sunLevel = target;
            }
        }
        v *= sunLevel;
        // The flag is set after the test above, so a vertex's first call snaps the level and the
        // later calls ease it.
        lightSumValid_[idx] = 1;
        int32_t sums[3] = {0, 0, 0};
        sumChunkVertexLights(world_, lights, vertex.x, vertex.y, sums);
        for (int k = 0; k < 3; ++k)
            lightSums_[idx * 3 + size_t(k)] =
                static_cast<uint16_t>(std::clamp(clampToIntF(worldColour[k] * v + static_cast<float>(sums[k])), 0, 65535));
    }

    uploadChunkColours(chunk);
}

void FloorSceneNode::uploadChunkColours(FloorChunk& chunk) {
    const int32_t w = getGridSize();
    const auto vertexIndex = [&](float coordinate) {
        return clampToIntF(coordinate / kCellSize + static_cast<float>(halfSize_));
    };
    // Without a device or a vertex buffer, the sums stay updated but nothing is uploaded.
    if (!device || !chunk.vertexBuffer) return;
    void* data = nullptr;
    const uint32_t bytes = static_cast<uint32_t>(chunk.vertices.size() * sizeof(FloorVertex));
    // A discard lock leaves the buffer's contents undefined, so the whole vertex array is copied
    // in and not only the colours.
    const int32_t result = device->lockVertexBuffer(chunk.vertexBuffer, 0, bytes, data, platform::LockDiscard);
    if (result != platform::D3D_OK || !data) {
        reportDirectXError(result, __FILE__, __LINE__);
        return;
    }
    FloorVertex* out = static_cast<FloorVertex*>(data);
    std::copy(chunk.vertices.begin(), chunk.vertices.end(), out);
    for (size_t i = 0; i < chunk.vertices.size(); ++i) {
        const int32_t ix = vertexIndex(out[i].x), iy = vertexIndex(out[i].y);
        // Border vertices keep the colour stored in chunk.vertices.
        if (ix <= 0 || iy <= 0 || ix >= w - 1 || iy >= w - 1) continue; // the border keeps its colour
        const size_t idx = size_t(ix) * size_t(w) + size_t(iy);
        const uint32_t lit = litColours_[idx];
        const auto mix = [&](int shift, int k) {
            // Each channel is the static light plus the world light sum, capped at 255. For
            // example, lit red 84 plus a sum of 150 gives 234. Alpha is always written as 255.
            return uint8_t(std::min(255, int32_t(channel(lit, shift)) + int32_t(lightSums_[idx * 3 + size_t(k)])));
        };
        out[i].diffuse = packColour(255, mix(16, 0), mix(8, 1), mix(0, 2));
    }
    device->unlockVertexBuffer(chunk.vertexBuffer);
}

// ---- queries ----

float FloorSceneNode::getLightLevelAt(float x, float y) const {
    if (!lightingFlag_ || cells_.empty()) return 1.0f;
    // The answer is the stored sun level at the cell's vertex, without interpolation.
    return sunLevels_[size_t(cellIndex(x)) * size_t(getGridSize()) + size_t(cellIndex(y))];
}

void FloorSceneNode::getLitColourAt(float x, float y, int32_t& r, int32_t& g, int32_t& b) {
    if (!lightingFlag_ || cells_.empty()) {
        r = g = b = 255;
        return;
    }
    const int32_t w = getGridSize();
    const int32_t ix = cellIndex(x), iy = cellIndex(y);
    const auto at = [&](int32_t i, int32_t k) { return size_t(i) * size_t(w) + size_t(k); };
    // If any of the four corners has never been computed, the 2 x 2 block is lit on demand; its
    // exclusive ends ix + 2 and iy + 2 cover the corners.
    if (!colourComputed_[at(ix, iy)] || !colourComputed_[at(ix, iy + 1)] || !colourComputed_[at(ix + 1, iy)] ||
        !colourComputed_[at(ix + 1, iy + 1)])
        calculateLights(ix, iy, ix + 2, iy + 2);
    const float gx = x / kCellSize + static_cast<float>(halfSize_);
    const float gy = y / kCellSize + static_cast<float>(halfSize_);
    // This is the position inside the cell. lerpColour clamps it to 0..1.
    const float fx = gx - static_cast<float>(clampToIntF(gx));
    const float fy = gy - static_cast<float>(clampToIntF(gy));
    // The colour is interpolated along the column (y) first, then between the two rows (x).
    const uint32_t c0 = lerpColour(litColours_[at(ix, iy)], litColours_[at(ix, iy + 1)], fy);
    const uint32_t c1 = lerpColour(litColours_[at(ix + 1, iy)], litColours_[at(ix + 1, iy + 1)], fy);
    const uint32_t colour = lerpColour(c0, c1, fx);
    r = channel(colour, 16);
    g = channel(colour, 8);
    b = channel(colour, 0);
}

void FloorSceneNode::getLightSumAt(float x, float y, int32_t& r, int32_t& g, int32_t& b) const {
    r = g = b = 0;
    if (!lightingFlag_ || cells_.empty()) return;
    const int32_t w = getGridSize();
    const int32_t ix = cellIndex(x), iy = cellIndex(y);
    const auto at = [&](int32_t i, int32_t k) { return size_t(i) * size_t(w) + size_t(k); };
    const size_t corners[4] = {at(ix, iy), at(ix, iy + 1), at(ix + 1, iy), at(ix + 1, iy + 1)};
    bool valid = true;
    // If any corner has no valid sum yet, the answer falls back to the world colour, or to 0
    // without a world.
    for (const size_t v : corners) valid = valid && lightSumValid_[v];
    if (!valid) {
        if (world_) {
            r = world_->getLightRed();
            g = world_->getLightGreen();
            b = world_->getLightBlue();
        }
        return;
    }
    const float gx = x / kCellSize + static_cast<float>(halfSize_);
    const float gy = y / kCellSize + static_cast<float>(halfSize_);
    // The fractions are clamped here because this interpolation does not go through lerpColour.
    const float fx = std::clamp(gx - static_cast<float>(clampToIntF(gx)), 0.0f, 1.0f);
    const float fy = std::clamp(gy - static_cast<float>(clampToIntF(gy)), 0.0f, 1.0f);
    int32_t* out[3] = {&r, &g, &b};
    for (size_t k = 0; k < 3; ++k) {
        const auto sum = [&](size_t v) { return static_cast<float>(lightSums_[v * 3 + k]); };
        const float row0 = sum(corners[0]) * (1.0f - fy) + sum(corners[1]) * fy;
        const float row1 = sum(corners[2]) * (1.0f - fy) + sum(corners[3]) * fy;
        *out[k] = clampToIntF(row0 * (1.0f - fx) + row1 * fx);
    }
}

uint32_t FloorSceneNode::getPackedLightSumAt(float x, float y) const {
    int32_t r = 0, g = 0, b = 0;
    getLightSumAt(x, y, r, g, b);
    // Each channel keeps only its low byte, and alpha is 255.
    return packColour(255, uint8_t(r & 0xFF), uint8_t(g & 0xFF), uint8_t(b & 0xFF));
}
