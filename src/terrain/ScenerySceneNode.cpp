/*
 * Builds and holds the render mesh for one scenery polygon: a flat top, plus side and rim strip
 * batches when the effect is a wall. Every outline change goes through setPolygon, which rebuilds
 * the whole mesh in sceneryCreateVertexBuffer. That rebuild cleans and closes the outline, turns
 * its corners into top vertices and computes bounds. It then triangulates the top, maps texture
 * coordinates, resets per-vertex lights and fits the bounding sphere. A default texture that the
 * node looks up itself is flagged as owned and released by setTexture or the destructor; textures
 * passed in are not.
 */
#include "terrain/ScenerySceneNode.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/GameLog.h"
#include "engine/MathHelpers.h"
#include "engine/Options.h"
#include "engine/Profiler.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"
#include "terrain/SceneryEarClipping.h"
#include "terrain/triangulation/SceneryTriangulation.h"

namespace {

constexpr int32_t kSectionSceneryBuild = 286;  // sceneryCreateVertexBuffer
constexpr float kSceneryMergeDistanceSq = 0.0004f;  // points closer than 0.02 merge
// These limits are squared so they compare directly with scenerySquaredDistance without a square
// root: 4.5² = 20.25 and 20² = 400.
constexpr float kScenerySplitLengthSq = 20.25f;     // fastMode halves edges longer than 4.5
constexpr float kSceneryNoSplitLengthSq = 400.0f;   // ... unless an edge reaches 20
// Vertices a top may hold with 16-bit indices; the inner grid is left out beyond it.
constexpr size_t kSceneryMaxTopVertices = 65535;

// A single non-finite coordinate in any point makes sceneryCreateVertexBuffer drop the whole mesh.
bool sceneryFinite(const PolygonVertex& point) {
    return std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z);
}

// Measures only in the x/y plane, so z never affects merging or splitting.
float scenerySquaredDistance(const PolygonVertex& a, const PolygonVertex& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// A texture scale the mesh can divide by.
float sceneryUsableScale(float scale) {
    // A zero, NaN or infinite scale becomes 1.0, while a negative scale such as -2 is kept because
    // only its magnitude is tested.
    return std::isfinite(scale) && std::fabs(scale) > 1e-6f ? scale : 1.0f;
}

// Exact-position lookup used by the Bump subdivision.
int32_t sceneryFindOrAddVertex(std::vector<SceneryVertex>& list, const SceneryVertex& vertex) {
    // Linear scan with exact float equality on x and y only, returning the first match. The Bump
    // pass is therefore quadratic in vertex count.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].x == vertex.x && list[i].y == vertex.y) return static_cast<int32_t>(i);
    list.push_back(vertex);
    return static_cast<int32_t>(list.size() - 1);
}

} // namespace

// Builds settings from the loose arguments and delegates. The single scale feeds both axes, and
// effect3D is truncated to an int, with NaN giving 0. An out-of-range result is then reset by the
// delegated constructor.
ScenerySceneNode::ScenerySceneNode(Polygon outline, float textureScale, float textureOffset, int terrainStyle,
    float effect3D, float height, bool subdivision)
    : ScenerySceneNode(std::move(outline), [&] {
          ScenerySettings settings;
          settings.textureScaleX = textureScale;
          settings.textureScaleY = textureScale;
          settings.textureOffsetX = textureOffset;
          settings.effect = std::isfinite(effect3D) ? static_cast<int32_t>(effect3D) : 0;
          settings.height = height;
          settings.subdivide = subdivision;
          settings.terrainStyle = terrainStyle;
          return settings;
      }()) {}

ScenerySceneNode::ScenerySceneNode(Polygon outline, const ScenerySettings& settings, platform::RenderDevice* device)
    : LayeringSceneNode(device), settings_(settings) {
    // Relies on the effect values lying in one range from Terrain3dSheet to Terrain3dWall;
    // anything outside becomes a plain sheet.
    if (settings_.effect < Terrain3dSheet || settings_.effect > Terrain3dWall) settings_.effect = Terrain3dSheet;
    if (!std::isfinite(settings_.height)) settings_.height = 0.0f;
    if (!std::isfinite(settings_.textureOffsetX)) settings_.textureOffsetX = 0.0f;
    if (!std::isfinite(settings_.textureOffsetY)) settings_.textureOffsetY = 0.0f;
    lightingDirty = true;
    terrainStyle_ = settings_.terrainStyle;
    texture = settings_.texture;
    if (!texture && theView) {
        texture = theView->lookForTexture("graphics/default.png", false, "graphics/default.png");
        // Only this looked-up default is owned, so only it is released later.
        ownsTopTexture_ = true;
    }
    if (texture && theView) texture->getD3DTexture(true);
    // Runs last so the first mesh build sees the sanitized settings.
    setPolygon(std::move(outline));
}

ScenerySceneNode::~ScenerySceneNode() {
    for (std::vector<SceneryStripBatch>* list : {&sideBatches_, &rimBatches_})
        for (SceneryStripBatch& batch : *list)
            if (batch.texture) batch.texture->release();
    // The top texture is released only when the node looked it up itself. Strip batch textures are
    // always released.
    if (ownsTopTexture_ && texture) texture->release();
    releaseStateBlocks();
}

void ScenerySceneNode::setTexture(LoadedTexture* value) {
    // Returning on the same pointer keeps an owned texture from being released while it is still
    // assigned.
    if (value == texture) return;
    if (ownsTopTexture_ && texture) texture->release();
    // The new texture came from the caller, so it is never released by this node.
    ownsTopTexture_ = false;
    LayeringSceneNode::setTexture(value);
}

void ScenerySceneNode::setPolygon(Polygon outline) {
    outline_ = std::move(outline);
    sceneryCreateVertexBuffer();
    lightingDirty = true;
}

// Empties buffers and zeroes counts but keeps the batch entries and their textures, so the
// destructor still releases them.
void ScenerySceneNode::clearMesh() {
    topVertices_.clear();
    topIndices_.clear();
    topLights_.clear();
    for (std::vector<SceneryStripBatch>* list : {&sideBatches_, &rimBatches_})
        for (SceneryStripBatch& batch : *list) {
            batch.vertices.clear();
            batch.indices.clear();
            batch.lights.clear();
            batch.vertexCount = 0;
            batch.indexCount = 0;
        }
    hasRims_ = false;
    boundingSphere.clear();
}

namespace {

// Work on the closed form: the first point repeated as the last (a lone point is dropped).
void closeSceneryOutline(std::vector<PolygonVertex>& points) {
    // Two points count as the same when each axis differs by under 0.001. Example: [A,B,C] becomes
    // [A,B,C,A], but a last point within 0.001 of A is left as the closing point.
    if (points.size() >= 2 && !(std::fabs(points.front().x - points.back().x) < 0.001f &&
                                std::fabs(points.front().y - points.back().y) < 0.001f)) {
        PolygonVertex closing = points.front();
        // The closing point repeats only the position, not the first edge's texture.
        closing.edgeTexture.clear();
        points.push_back(closing);
    }
    if (points.size() == 1) points.clear();
}

// Clean-up: points closer than 0.02 to the one before go; the closing pair stays. Gives
// the longest edge left, squared.
float dropCloseSceneryPoints(std::vector<PolygonVertex>& points) {
    float longestSq = 0.0f;
    // Stopping at i + 2 skips the last pair, so the closing point is never removed. After an
    // erase, i is compared again with its new neighbour, so a run of close points collapses onto
    // its first. Example: x = 0, 0.01, 0.015, 1 keeps 0 and 1.
    for (size_t i = 0; i + 2 < points.size();) {
        const float distanceSq = scenerySquaredDistance(points[i], points[i + 1]);
        if (distanceSq < kSceneryMergeDistanceSq) {
            points.erase(points.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            continue;
        }
        longestSq = std::max(longestSq, distanceSq);
        ++i;
    }
    return longestSq;
}

// Long edges get midpoints so per-vertex light reaches along them.
void splitLongSceneryEdges(std::vector<PolygonVertex>& points) {
    // Not advancing after an insert halves the same edge again until it is at most 4.5. Example:
    // an edge of length 10 splits at 5, then 2.5, and ends as four 2.5 segments. The last edge
    // into the closing point is never split.
    for (size_t i = 0; i + 2 < points.size();) {
        if (scenerySquaredDistance(points[i], points[i + 1]) > kScenerySplitLengthSq) {
            PolygonVertex middle;
            middle.x = (points[i].x + points[i + 1].x) * 0.5f;
            middle.y = (points[i].y + points[i + 1].y) * 0.5f;
            middle.z = (points[i].z + points[i + 1].z) * 0.5f;
            // The midpoint takes the texture of the edge it splits.
            middle.edgeTexture = points[i].edgeTexture;
            points.insert(points.begin() + static_cast<std::ptrdiff_t>(i) + 1, middle);
            continue;
        }
        ++i;
    }
}

} // namespace

void ScenerySceneNode::sceneryCreateVertexBuffer() {
    ProfilerScope section(kSectionSceneryBuild);
    topVertexCount_ = 0;
    topIndexCount_ = 0;
    clearMesh();

    // The original outline_ is kept untouched; all clean-up works on the copy.
    meshOutline_ = outline_.vertices;
    std::vector<PolygonVertex>& points = meshOutline_;
    for (const PolygonVertex& point : points) {
        if (sceneryFinite(point)) continue;
        getGameLog().writeText("Scenery of actor ").writeInt(settings_.actorId).writeText(
            " has a point that is not a finite number; no mesh\n");
        points.clear();
        return;
    }
    closeSceneryOutline(points);
    const float longestSq = dropCloseSceneryPoints(points);
    // Splitting happens only in fast mode, and only when every checked edge is under 20. One
    // longer edge turns it off for the whole outline, which bounds how many points splitting can
    // add.
    if (points.size() >= 3 && getOptions().fastMode && longestSq < kSceneryNoSplitLengthSq)
        splitLongSceneryEdges(points);

    // The closing duplicate is not a corner.
    const size_t cornerCount = points.empty() ? 0 : points.size() - 1;
    std::vector<vmath::Vector2> corners;
    corners.reserve(cornerCount);
    const bool wall = settings_.effect == Terrain3dWall;
    for (size_t i = 0; i < cornerCount; ++i) {
        SceneryVertex vertex;
        vertex.x = points[i].x;
        vertex.y = points[i].y;
        // A wall's top sits height below the outline's z.
        vertex.z = wall ? points[i].z - settings_.height : points[i].z;
        topVertices_.push_back(vertex);
        corners.push_back({vertex.x, vertex.y});
    }
    // Checked after filling; on failure topVertices_ is cleared and every count stays 0 from the
    // resets above.
    if (cornerCount > kSceneryMaxTopVertices) {
        getGameLog().writeText("Scenery of actor ").writeInt(settings_.actorId).writeText(
            " has too many corners; no mesh\n");
        topVertices_.clear();
        return;
    }
    // Must run before triangulateTop, whose inner grid reads these bounds.
    computeBounds();

    if (wall) buildWallStrips();
    // Counts are taken from whatever the batches hold, and their lights are reset to one default
    // per vertex.
    for (std::vector<SceneryStripBatch>* list : {&sideBatches_, &rimBatches_})
        for (SceneryStripBatch& batch : *list) {
            batch.vertexCount = static_cast<int32_t>(batch.vertices.size());
            batch.indexCount = static_cast<int32_t>(batch.indices.size());
            batch.lights.assign(batch.vertices.size(), VertexLight{});
        }

    Polygon cornerOutline;
    for (size_t i = 0; i < cornerCount; ++i) cornerOutline.vertices.push_back(points[i]);
    // Bump is always sent down the non-simple path so it gets ear clipping followed by
    // subdivision. At this point topVertices_ still holds exactly the corners, which
    // triangulateTop indexes and may replace.
    triangulateTop(corners, cornerOutline.isSimple() && settings_.effect != Terrain3dBump);
    mapTopTextureCoordinates();
    // Reset after triangulation because the vertex count may have changed.
    topLights_.assign(topVertices_.size(), VertexLight{});

    fitSceneryBoundingSphere();
    // Counts are set last, so every early return leaves them at 0.
    topIndexCount_ = static_cast<int32_t>(topIndices_.size());
    topVertexCount_ = static_cast<int32_t>(topVertices_.size());
}

// Bounding sphere over the top and the sides (rims lie inside both).
void ScenerySceneNode::fitSceneryBoundingSphere() {
    float sum[3] = {0, 0, 0};
    size_t counted = 0;
    const auto addToSum = [&](const SceneryVertex& v) {
        sum[0] += v.x;
        sum[1] += v.y;
        sum[2] += v.z;
        ++counted;
    };
    for (SceneryVertex& vertex : topVertices_) {
        vertex.nx = 0.0f;
        vertex.ny = 0.0f;
        vertex.nz = -0.5f;
        addToSum(vertex);
    }
    for (const SceneryStripBatch& batch : sideBatches_)
        for (const SceneryVertex& vertex : batch.vertices) addToSum(vertex);
    boundingSphere.clear();
    if (counted > 0) {
        for (int axis = 0; axis < 3; ++axis) boundingSphere.localCenter[axis] = sum[axis] / static_cast<float>(counted);
        for (const SceneryVertex& vertex : topVertices_) boundingSphere.addPoint(vertex.x, vertex.y, vertex.z);
        for (const SceneryStripBatch& batch : sideBatches_)
            for (const SceneryVertex& vertex : batch.vertices) boundingSphere.addPoint(vertex.x, vertex.y, vertex.z);
        boundingSphere.updateCenterLength();
    }
}

// An empty top leaves all bounds 0; otherwise the first vertex seeds each of them.
void ScenerySceneNode::computeBounds() {
    boundsMinX_ = boundsMaxX_ = boundsMinY_ = boundsMaxY_ = 0.0f;
    for (size_t i = 0; i < topVertices_.size(); ++i) {
        const SceneryVertex& v = topVertices_[i];
        if (i == 0 || v.x < boundsMinX_) boundsMinX_ = v.x;
        if (i == 0 || v.x > boundsMaxX_) boundsMaxX_ = v.x;
        if (i == 0 || v.y < boundsMinY_) boundsMinY_ = v.y;
        if (i == 0 || v.y > boundsMaxY_) boundsMaxY_ = v.y;
    }
}

namespace {

// A point on an edge of the outline (within a cross product of 1e-6 and the edge's box).
bool isOnSceneryOutline(const std::vector<vmath::Vector2>& corners, float x, float y) {
    const int32_t n = static_cast<int32_t>(corners.size());
    bool onEdge = false;
    for (int32_t i = 0, j = n - 1; i < n; j = i++) {
        const vmath::Vector2 a = corners[i], b = corners[j];
        const float cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
        if (std::fabs(cross) < 1e-6f && x >= std::min(a.x, b.x) && x <= std::max(a.x, b.x) && y >= std::min(a.y, b.y) &&
            y <= std::max(a.y, b.y))
            onEdge = true;
    }
    return onEdge;
}

// Boundary points, leaving out a corner within 0.001 of the one taken before it, and a
// last corner within 0.001 of the first. Corners that meet elsewhere on the outline both
// stay: dropping one would change the outline found simple (a notch filled). `source`
// gets each point's corner.
void sceneryBoundaryPoints(const std::vector<vmath::Vector2>& corners, std::vector<SceneryPoint2>& boundary,
                           std::vector<int32_t>& source) {
    const int32_t n = static_cast<int32_t>(corners.size());
    const auto nearCorner = [&](int32_t a, int32_t b) {
        return std::fabs(corners[a].x - corners[b].x) < 0.001f && std::fabs(corners[a].y - corners[b].y) < 0.001f;
    };
    for (int32_t i = 0; i < n; ++i) {
        if (!source.empty() && nearCorner(source.back(), i)) continue;
        boundary.push_back({corners[i].x, corners[i].y});
        source.push_back(i);
    }
    if (source.size() > 1 && nearCorner(source.back(), source.front())) {
        boundary.pop_back();
        source.pop_back();
    }
}

} // namespace

// With fewer than 3 corners nothing is indexed and topVertices_ keeps the corners. The non-simple
// path keeps topVertices_ as the corners and only fills indices; on failure no top is drawn.
void ScenerySceneNode::triangulateTop(const std::vector<vmath::Vector2>& corners, bool simple) {
    const int32_t n = static_cast<int32_t>(corners.size());
    if (n < 3) return;
    if (!simple) {
        std::vector<int32_t> indices(static_cast<size_t>(3 * (n - 2)));
        if (!triangulateEarClipping(n, corners.data(), indices.data())) {
            getGameLog().writeText("Scenery of actor ").writeInt(settings_.actorId).writeText(
                " needs ear clipping but has more than 100 corners; no top\n");
            return;
        }
        for (int32_t index : indices) topIndices_.push_back(static_cast<uint16_t>(index));
        if (settings_.effect == Terrain3dBump) subdivideBump();
        return;
    }

    std::vector<SceneryPoint2> boundary;
    std::vector<int32_t> boundarySource;
    sceneryBoundaryPoints(corners, boundary, boundarySource);
    // The inner grid: only points strictly inside the outline.
    std::vector<SceneryPoint2> inner;
    if (settings_.subdivide) {
        // Grid points sit at half-step offsets. Example: bounds x 0..10 with step 5 give x = 2.5
        // and 7.5, matching columns = ceil(10/5) = 2.
        const float step = getOptions().fastMode ? 3.0f : 5.0f;
        const double columns = std::ceil((boundsMaxX_ - boundsMinX_) / step);
        const double rows = std::ceil((boundsMaxY_ - boundsMinY_) / step);
        // The grid must fit the vertex budget left after the corners. Otherwise it is skipped with
        // a log, but the top is still triangulated from the boundary alone.
        if (columns * rows > static_cast<double>(kSceneryMaxTopVertices - topVertices_.size())) {
            getGameLog().writeText("Scenery of actor ").writeInt(settings_.actorId).writeText(
                " is too large for its inner grid\n");
        } else {
            for (float x = boundsMinX_ + step / 2; x < boundsMaxX_; x += step)
                for (float y = boundsMinY_ + step / 2; y < boundsMaxY_; y += step)
                    if (!isOnSceneryOutline(corners, x, y) && isPointInOutline({x, y}, corners, OutlineRay::Right))
                        inner.push_back({x, y});
        }
    }

    bool refused = false;
    const std::vector<std::array<int32_t, 3>> triangles = triangulateSceneryOutline(boundary, inner, &refused);
    // A refused outline keeps the corners in topVertices_ but no indices, so no top is drawn.
    if (refused) {
        getGameLog().writeText("Scenery of actor ").writeInt(settings_.actorId).writeText(
            " has an outline whose edges cross; no top\n");
        return;
    }
    // New vertex list in order of first use, each corner keeping its own z.
    std::vector<SceneryVertex> vertices;
    // Sources index boundary points first, then inner points. Renumbering by first use drops any
    // point no triangle uses. Corners plus grid stay within 65535, so every index fits in
    // uint16_t.
    std::vector<int32_t> remap(boundary.size() + inner.size(), -1);
    // Safe because n is at least 3; inner points take the first corner's z.
    const float fallbackZ = topVertices_[0].z;
    for (const std::array<int32_t, 3>& triangle : triangles)
        for (int32_t source : triangle) {
            if (remap[static_cast<size_t>(source)] < 0) {
                SceneryVertex vertex;
                if (source < static_cast<int32_t>(boundary.size())) {
                    vertex = topVertices_[static_cast<size_t>(boundarySource[static_cast<size_t>(source)])];
                } else {
                    const SceneryPoint2& point = inner[static_cast<size_t>(source) - boundary.size()];
                    vertex.x = static_cast<float>(point.x);
                    vertex.y = static_cast<float>(point.y);
                    vertex.z = fallbackZ;
                }
                vertex.diffuse = 0xFFFFFFFFu;
                remap[static_cast<size_t>(source)] = static_cast<int32_t>(vertices.size());
                vertices.push_back(vertex);
            }
            topIndices_.push_back(static_cast<uint16_t>(remap[static_cast<size_t>(source)]));
        }
    topVertices_ = std::move(vertices);
}

// Splits each triangle into four: a centre triangle of edge midpoints and one triangle at each
// corner, all in the original winding. Midpoints are shared across triangles through
// exact-position lookup, and float addition is commutative, so both sides of an edge compute the
// same midpoint.
void ScenerySceneNode::subdivideBump() {
    const size_t m = topIndices_.size();
    const auto isBorderEdge = [&](uint16_t a, uint16_t b) {
        int32_t holding = 0;
        // An edge held by at most one triangle lies on the outline.
        for (size_t t = 0; t + 2 < m; t += 3) {
            const uint16_t* tri = &topIndices_[t];
            const bool hasA = tri[0] == a || tri[1] == a || tri[2] == a;
            const bool hasB = tri[0] == b || tri[1] == b || tri[2] == b;
            if (hasA && hasB) ++holding;
        }
        return holding <= 1;
    };
    // Opacity becomes the alpha byte. Example: 0.5 gives 127, so alpha is 0x7F000000.
    const uint32_t alpha = static_cast<uint32_t>(std::clamp(static_cast<int32_t>(opacity * 255.0f), 0, 255)) << 24;
    std::vector<SceneryVertex> vertices;
    std::vector<uint16_t> indices;
    for (size_t t = 0; t + 2 < m; t += 3) {
        const uint16_t old[3] = {topIndices_[t], topIndices_[t + 1], topIndices_[t + 2]};
        int32_t c[3];
        for (int k = 0; k < 3; ++k) c[k] = sceneryFindOrAddVertex(vertices, topVertices_[old[k]]);
        float shortest = 1e10f;
        for (int k = 0; k < 3; ++k) {
            const SceneryVertex& a = topVertices_[old[k]];
            const SceneryVertex& b = topVertices_[old[(k + 1) % 3]];
            shortest = std::min(shortest, std::hypot(a.x - b.x, a.y - b.y));
        }
        int32_t mid[3];
        for (int k = 0; k < 3; ++k) {
            const SceneryVertex& a = topVertices_[old[k]];
            const SceneryVertex& b = topVertices_[old[(k + 1) % 3]];
            SceneryVertex middle;
            middle.x = (a.x + b.x) * 0.5f;
            middle.y = (a.y + b.y) * 0.5f;
            if (isBorderEdge(old[k], old[(k + 1) % 3])) {
                // Border midpoints stay at z 0 and grey. Interior ones dip by the triangle's
                // shortest plan edge, capped at 10, so small triangles dip less.
                middle.z = 0.0f;
                middle.diffuse = alpha | 0x808080u;
            } else {
                middle.z = -std::min(shortest, 10.0f);
                middle.diffuse = alpha | 0xFFFFFFu;
            }
            mid[k] = sceneryFindOrAddVertex(vertices, middle);
        }
        const int32_t quads[4][3] = {{mid[0], mid[1], mid[2]}, {c[0], mid[0], mid[2]}, {c[1], mid[1], mid[0]},
                                     {c[2], mid[2], mid[1]}};
        for (const auto& quad : quads)
            for (int32_t index : quad) indices.push_back(static_cast<uint16_t>(index));
    }
    // Past the 16-bit limit the whole top is dropped without a log, leaving no vertices or
    // indices.
    if (vertices.size() > kSceneryMaxTopVertices) {
        vertices.clear();
        indices.clear();
    }
    topVertices_ = std::move(vertices);
    topIndices_ = std::move(indices);
}

// Planar mapping with v flipped, using textureScaleX for both axes. Example: scale 10 and zero
// offsets map (25, 5) to u 2.5, v -0.5. Without repeatTexture these clamp to 1 and 0.
void ScenerySceneNode::mapTopTextureCoordinates() {
    const float scale = sceneryUsableScale(settings_.textureScaleX);
    for (SceneryVertex& vertex : topVertices_) {
        vertex.u = vertex.x / scale + settings_.textureOffsetX;
        vertex.v = settings_.textureOffsetY - vertex.y / scale;
        if (!settings_.repeatTexture) {
            vertex.u = std::clamp(vertex.u, 0.0f, 1.0f);
            vertex.v = std::clamp(vertex.v, 0.0f, 1.0f);
        }
    }
}

// Maps a mesh vertex through this node's worldMatrix.
vmath::Vector3 ScenerySceneNode::toWorld(const SceneryVertex& vertex) const {
    return vmath::transformCoord(vmath::Vector3{vertex.x, vertex.y, vertex.z}, worldMatrix);
}
