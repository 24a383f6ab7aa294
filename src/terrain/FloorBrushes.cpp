// The editor's floor brushes and their overlay.
//
// A brush changes heights or painted textures at once and then keeps the derived data of
// what it touched in step: the decorations of the chunks around go (the render grows them
// again), walkability and cell terrains are recomputed and the chunks' geometry and
// texture layers rebuilt. Lights and physics edges are left alone: the editor relights on
// request and the edges are made once per map load.
//
// Single-vertex brushes (raise, set, paint) find the vertex of a point by truncation and
// act only inside the grid; wider brushes repeat the single brush at every point of the
// brush square, each point with its own tail. The two fills walk the 4-connected region
// with a scan-line fill over a queue of seeds and remake the whole floor afterwards.
// Smoothing works in place, so later vertices see the already smoothed ones.
//
// Heights grow downwards (-10 the highest ground, 8 the lowest) and every brush keeps them
// finite and within those limits; an amount, height or strength that is not finite changes
// nothing. Main thread only.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "graphics/GuiDrawCommand.h"
#include "graphics/View.h"
#include "terrain/FloorSceneNode.h"
#include "world/World.h"

namespace {

constexpr int kOverlayFont = 6; // small labels
constexpr uint32_t kBrushFill = 0x20FFFFFFu;
constexpr uint32_t kBrushOutline = 0xFF000000u;
constexpr float kTerrainImageAlpha = 0.85f;

float clampHeight(float height) {
    return std::clamp(height, static_cast<float>(FloorSceneNode::kLowLimit),
                      static_cast<float>(FloorSceneNode::kHighLimit));
}

View* overlayView(World* world) {
    return world && world->view ? world->view : theView;
}

// truncate(coordinate / 1.5 + N), kept inside the int range for far points.
int32_t vertexOf(float coordinate, int32_t half) {
    const float index = coordinate / FloorSceneNode::kCellSize + static_cast<float>(half);
    return static_cast<int32_t>(std::clamp(index, -1.0e8f, 1.0e8f));
}

} // namespace

// ---- shared steps ----

bool FloorSceneNode::brushVertex(float x, float y, int32_t& row, int32_t& column) const {
    if (cells_.empty() || !std::isfinite(x) || !std::isfinite(y)) return false;
    const float qx = std::trunc(x / kCellSize), qy = std::trunc(y / kCellSize);
    const float half = static_cast<float>(halfSize_);
    if (!(-half < qx && qx < half && -half < qy && qy < half)) return false;
    row = std::clamp(vertexOf(x, halfSize_), 0, getGridSize() - 1);
    column = std::clamp(vertexOf(y, halfSize_), 0, getGridSize() - 1);
    return true;
}

void FloorSceneNode::dropDecorations(int32_t rowFirst, int32_t rowLast, int32_t columnFirst, int32_t columnLast) {
    const int32_t last = getGridSize() / kChunkSize - 1;
    if (chunks_.empty() || last < 0) return;
    bool dropped = false;
    for (int32_t i = std::max(0, rowFirst); i <= std::min(last, rowLast); ++i)
        for (int32_t j = std::max(0, columnFirst); j <= std::min(last, columnLast); ++j) {
            FloorChunk& chunk = chunks_[size_t(chunkIndex(i, j))];
            if (!chunk.built) continue;
            releaseChunkDecorations(chunk);
            dropped = true;
        }
    // The list of built chunks names each built chunk once (a dropped chunk is built again
    // when drawn).
    if (dropped)
        builtChunks_.erase(std::remove_if(builtChunks_.begin(), builtChunks_.end(),
                                          [&](int32_t number) { return !chunks_[size_t(number)].built; }),
                           builtChunks_.end());
}

void FloorSceneNode::finishVertexBrush(int32_t ix, int32_t iy, bool painted) {
    const int32_t last = getGridSize() - 1;
    dropDecorations(ix / kChunkSize - 1, ix / kChunkSize + 1, iy / kChunkSize - 1, iy / kChunkSize + 1);
    if (painted) {
        const int32_t r0 = std::max(0, ix - 2), r1 = std::min(last, ix + 2);
        const int32_t c0 = std::max(0, iy - 2), c1 = std::min(last, iy + 2);
        updateAvailability(r0, r1, c0, c1);
        updateCellTerrains(r0, r1, c0, c1);
        rebuildChunks(static_cast<int32_t>(static_cast<float>(ix) - 1.5f),
                      static_cast<int32_t>(static_cast<float>(iy) - 1.5f), ix + 6, iy + 6);
        return;
    }
    updateAvailability(std::max(0, ix - 3), std::min(last, ix + 3), std::max(0, iy - 3), std::min(last, iy + 3));
    // The height reaches the terrains of the cells whose beach window holds the vertex
    // (rows ix - window .. ix + window; the range's end is two past its last row), and so
    // the texture layers of their chunks.
    const int32_t r0 = std::max(0, ix - kBeachWindow), r1 = std::min(last, ix + kBeachWindow);
    const int32_t c0 = std::max(0, iy - kBeachWindow), c1 = std::min(last, iy + kBeachWindow);
    updateCellTerrains(r0, r1 + 2, c0, c1 + 2);
    rebuildChunks(r0, c0, r1, c1);
}

template <typename Matches, typename Change>
void FloorSceneNode::scanLineFill(int32_t row, int32_t column, Matches&& matches, Change&& change) {
    // `change` must make a vertex stop matching, so that every vertex is changed once.
    const int32_t side = getGridSize();
    std::vector<std::pair<int32_t, int32_t>> seeds{{row, column}};
    while (!seeds.empty()) {
        auto [r, c] = seeds.back();
        seeds.pop_back();
        const size_t rowBase = size_t(r) * size_t(side);
        if (!matches(rowBase + size_t(c))) continue;
        while (c > 0 && matches(rowBase + size_t(c - 1))) --c;
        bool inRunAbove = false, inRunBelow = false;
        for (; c < side && matches(rowBase + size_t(c)); ++c) {
            change(rowBase + size_t(c));
            if (r > 0) {
                const bool match = matches(rowBase - size_t(side) + size_t(c));
                if (match && !inRunAbove) seeds.emplace_back(r - 1, c);
                inRunAbove = match;
            }
            if (r + 1 < side) {
                const bool match = matches(rowBase + size_t(side) + size_t(c));
                if (match && !inRunBelow) seeds.emplace_back(r + 1, c);
                inRunBelow = match;
            }
        }
    }
}

// ---- brushes ----

void FloorSceneNode::raiseHeight(float x, float y, int32_t radius, float amount) {
    if (!std::isfinite(amount)) return;
    if (radius >= 1) {
        forEachBrushPoint(x, y, radius, [&](float u, float v) { raiseHeight(u, v, 0, amount); });
        return;
    }
    int32_t ix = 0, iy = 0;
    if (!brushVertex(x, y, ix, iy)) return;
    float& height = heights_[size_t(ix) * size_t(getGridSize()) + size_t(iy)];
    height = clampHeight(height + amount);
    finishVertexBrush(ix, iy, false);
}

void FloorSceneNode::setHeight(float x, float y, int32_t radius, float height) {
    if (!std::isfinite(height)) return;
    if (radius >= 1) {
        forEachBrushPoint(x, y, radius, [&](float u, float v) { setHeight(u, v, 0, height); });
        return;
    }
    int32_t ix = 0, iy = 0;
    if (!brushVertex(x, y, ix, iy)) return;
    heights_[size_t(ix) * size_t(getGridSize()) + size_t(iy)] = clampHeight(height);
    finishVertexBrush(ix, iy, false);
}

void FloorSceneNode::paintTexture(const std::string& name, float x, float y, int32_t radius, bool fill) {
    if (!fill && radius >= 1) {
        forEachBrushPoint(x, y, radius, [&](float u, float v) { paintTexture(name, u, v, 0, false); });
        return;
    }
    int32_t ix = 0, iy = 0;
    if (!brushVertex(x, y, ix, iy)) return;
    const int32_t side = getGridSize();
    const size_t vertex = size_t(ix) * size_t(side) + size_t(iy);
    const int32_t index = addTexture(name);
    if (index > 0xFFFF) return; // a cell cannot name it
    const uint16_t painted = static_cast<uint16_t>(index);
    if (!fill) {
        if (cells_[vertex].texture == painted) return;
        cells_[vertex].texture = painted;
        finishVertexBrush(ix, iy, true);
        return;
    }
    const uint16_t ground = cells_[vertex].texture;
    if (ground == painted) return;
    scanLineFill(
        ix, iy, [&](size_t v) { return cells_[v].texture == ground; }, [&](size_t v) { cells_[v].texture = painted; });
    dropDecorations(0, side, 0, side);
    updateAllAvailability();
    rebuildChunks(0, 0, side, side);
}

void FloorSceneNode::fillHeight(float x, float y, float amount) {
    if (!std::isfinite(amount) || amount == 0.0f) return;
    int32_t ix = 0, iy = 0;
    if (!brushVertex(x, y, ix, iy)) return;
    const int32_t side = getGridSize();
    const float level = heights_[size_t(ix) * size_t(side) + size_t(iy)];
    if (level == static_cast<float>(kHighLimit) && amount < 0.0f) return;
    if (level == static_cast<float>(kLowLimit) && amount > 0.0f) return;
    const float moved = clampHeight(level - amount);
    // An amount below the height's precision would leave the area matching for ever.
    if (moved == level) return;
    scanLineFill(
        ix, iy, [&](size_t v) { return heights_[v] == level; }, [&](size_t v) { heights_[v] = moved; });
    dropDecorations(0, side, 0, side);
    // Terrains first: the chunks' texture layers are made from them.
    updateAllAvailability();
    rebuildChunks(0, 0, side, side);
}

void FloorSceneNode::smoothHeight(int32_t radius, float x, float y, float strength) {
    if (cells_.empty() || !std::isfinite(strength)) return;
    const int32_t side = getGridSize();
    int32_t r0 = 0, r1 = side, c0 = 0, c1 = side;
    if (radius >= 0) {
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        radius = std::min(radius, 2 * side);
        const int32_t ix = vertexOf(x, halfSize_), iy = vertexOf(y, halfSize_);
        const auto bound = [side](int32_t value) { return value < 1 ? 0 : std::min(value, side); };
        r0 = bound(ix - radius);
        r1 = bound(ix + radius);
        c0 = bound(iy - radius);
        c1 = bound(iy + radius);
    }
    for (int32_t r = r0; r < r1; ++r)
        for (int32_t c = c0; c < c1; ++c) {
            float sum = 0.0f;
            int32_t count = 0;
            for (int32_t rr = r - 1; rr <= r + 1; ++rr)
                for (int32_t cc = c - 1; cc <= c + 1; ++cc) {
                    if ((rr == r && cc == c) || rr < 1 || rr > side - 1 || cc < 1 || cc > side - 1) continue;
                    sum += heights_[size_t(rr) * size_t(side) + size_t(cc)];
                    ++count;
                }
            if (count == 0) continue;
            float& height = heights_[size_t(r) * size_t(side) + size_t(c)];
            const float mean = sum / static_cast<float>(count);
            // A strength past 1 overshoots; the limits keep the heights in range.
            height = clampHeight(mean * strength + height * (1.0f - strength));
        }
    const int32_t last = side - 1;
    // The smoothed rows r0 .. r1 - 1 reach the terrains of the cells a beach window around
    // them (and the decorations and texture layers of their chunks).
    const int32_t t0 = std::max(0, r0 - kBeachWindow), t1 = std::min(last, r1 - 1 + kBeachWindow);
    const int32_t u0 = std::max(0, c0 - kBeachWindow), u1 = std::min(last, c1 - 1 + kBeachWindow);
    dropDecorations(t0 / kChunkSize, t1 / kChunkSize, u0 / kChunkSize, u1 / kChunkSize);
    updateAvailability(std::max(0, r0 - 3), std::min(last, r1 + 3), std::max(0, c0 - 3), std::min(last, c1 + 3));
    updateCellTerrains(t0, t1 + 2, u0, u1 + 2);
    rebuildChunks(t0, u0, t1, u1);
}

// ---- overlay ----

void FloorSceneNode::drawLayerCounts(float x, float y, bool heightView, int32_t radius, bool textureView) {
    View* view = overlayView(world_);
    if (!view || cells_.empty() || !std::isfinite(x) || !std::isfinite(y)) return;
    const int32_t side = getGridSize();
    const int32_t ix = vertexOf(x, halfSize_), iy = vertexOf(y, halfSize_);
    const float pixelX = 1.0f / static_cast<float>(std::max(1, view->width()));
    const float pixelY = 1.0f / static_cast<float>(std::max(1, view->height()));
    const auto onGrid = [side](int32_t r, int32_t c) { return r > 0 && r < side && c > 0 && c < side; };
    // The screen rectangle of the cell whose lower corner is vertex (r, c), moved by the
    // shift in world units, projected at height 0: left, top, right, bottom.
    struct Box {
        float left, top, right, bottom;
    };
    const auto cellBox = [&](int32_t r, int32_t c, float shift) {
        const float wx = static_cast<float>(r - halfSize_) * kCellSize + shift;
        const float wy = static_cast<float>(c - halfSize_) * kCellSize + shift;
        const vmath::Vector3 a{wx, wy, 0.0f}, b{wx + kCellSize, wy + kCellSize, 0.0f};
        const float ax = view->worldToScreenX(a), ay = view->worldToScreenY(a);
        const float bx = view->worldToScreenX(b), by = view->worldToScreenY(b);
        return Box{std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
    };
    const auto shadowedLabel = [&](const Box& box, const std::string& text) {
        const float cx = (box.left + box.right) * 0.5f, cy = (box.top + box.bottom) * 0.5f;
        // Only a label wholly in the window and clear of the panels is drawn (a cell at the
        // edge keeps its box).
        const float halfWidth = view->getTextWidth(text, kOverlayFont) * 0.5f + pixelX;
        const float halfHeight = view->getFontHeight(kOverlayFont) * 0.5f + pixelY;
        if (cx - halfWidth < 0.0f || cx + halfWidth > 1.0f || cy - halfHeight < 0.0f || cy + halfHeight > 1.0f) return;
        if (view->coveredFromAbove(cx - halfWidth, cy - halfHeight, cx + halfWidth, cy + halfHeight, view->drawLayer))
            return;
        {
            // The black copy is the label's shadow, not a second label under it.
            DrawRoleScope shadow(*view, GuiDrawRole::Shadow);
            view->drawText(cx + pixelX, cy + pixelY, text, kOverlayFont, true, true, 0xFF000000u, 0);
        }
        view->drawText(cx, cy, text, kOverlayFont, true, true, 0xFFFFFFFFu, 0);
    };

    if (heightView) {
        const float range = static_cast<float>(kHighLimit - kLowLimit);
        for (int32_t r = ix - 10; r <= ix + 9; ++r)
            for (int32_t c = iy - 10; c <= iy + 9; ++c) {
                if (!onGrid(r, c)) continue;
                const size_t vertex = size_t(r) * size_t(side) + size_t(c);
                const float t = std::clamp((heights_[vertex] - static_cast<float>(kLowLimit)) / range, 0.0f, 1.0f);
                const uint32_t grey = static_cast<uint32_t>(255.0f - 255.0f * t);
                const bool blocked = vertex < unavailableSquaresMap.size() && unavailableSquaresMap[vertex] != 0;
                const uint32_t fill = blocked ? packColour(200, uint8_t(grey), 0, 0)
                                              : packColour(200, uint8_t(grey), uint8_t(grey), uint8_t(grey));
                const Box box = cellBox(r, c, -0.5f * kCellSize);
                view->drawRect(box.left, box.top, box.right, box.bottom, 0, fill);
                shadowedLabel(box, std::to_string(grey));
            }
    }

    if (textureView) {
        const int32_t rowBase = (ix / kChunkSize) * kChunkSize, columnBase = (iy / kChunkSize) * kChunkSize;
        for (int32_t r = rowBase - 2; r <= rowBase + 7; ++r)
            for (int32_t c = columnBase - 2; c <= columnBase + 7; ++c) {
                if (!onGrid(r, c)) continue;
                const uint16_t terrain = cells_[size_t(r) * size_t(side) + size_t(c)].terrain;
                const Box box = cellBox(r, c, 0.0f);
                LoadedTexture* ground = terrain < terrainTable_.size() ? terrainTable_[terrain].groundTexture : nullptr;
                if (ground)
                    view->drawImageRect(box.left, box.top, box.right, box.bottom, ground, 0xFFFFFFFFu,
                                        kTerrainImageAlpha, nullptr, false);
                shadowedLabel(box, std::to_string(terrain));
            }
    }

    forEachBrushPoint(x, y, radius, [&](float u, float v) {
        const int32_t r = vertexOf(u, halfSize_), c = vertexOf(v, halfSize_);
        if (!onGrid(r, c)) return;
        const Box box = cellBox(r, c, 0.0f);
        view->drawRect(box.left, box.top, box.right, box.bottom, kBrushOutline, kBrushFill);
    });
}
