// Side strips and rims of Wall scenery. One edge texture image serves both: its lower half
// is the side, its upper half the rim; a "+" image beside it, when present, is a whole side
// picture. Strips of one texture share a batch so each texture is drawn with one call.
#include <cmath>
#include <string>

#include "engine/MathHelpers.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"
#include "terrain/ScenerySceneNode.h"

namespace {

// Edges shorter than this still move u on by their du, and the neighbour search for rim bisectors
// steps past corners this close.
constexpr float kSceneryShortEdge = 0.02f;  // shorter edges get no strip and no rim
// Indices are uint16_t, so every strip first checks that four more vertices still fit.
constexpr size_t kSceneryBatchVertexLimit = 65535;

vmath::Vector2 sceneryTurnLeft(vmath::Vector2 v) { return {-v.y, v.x}; }

float sceneryDistance(vmath::Vector2 a, vmath::Vector2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

float scenerySquared(vmath::Vector2 a, vmath::Vector2 b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Intersection of the lines a-b and c-d; false when they are parallel.
bool sceneryLineIntersection(vmath::Vector2 a, vmath::Vector2 b, vmath::Vector2 c, vmath::Vector2 d,
                             vmath::Vector2& out) {
    // Solves a + t(b - a) against the line c-d by cross products; the point may lie past either
    // segment's ends, and a result that is not finite counts as none.
    const float rx = b.x - a.x, ry = b.y - a.y, sx = d.x - c.x, sy = d.y - c.y;
    const float denominator = rx * sy - ry * sx;
    if (std::fabs(denominator) < 1e-12f) return false;
    const float t = ((c.x - a.x) * sy - (c.y - a.y) * sx) / denominator;
    out = {a.x + rx * t, a.y + ry * t};
    return std::isfinite(out.x) && std::isfinite(out.y);
}

// Edge textures drawn as tiles in world units, without rims.
bool sceneryPlainEdgeTexture(const std::string& name) {
    // Names under the edges folder starting with "_" or "+", or under the terrain folder, with
    // either separator, are not plain; any other name is plain unless it starts with "_". In
    // buildWallStrips plain edges get rims and repeat every 3 units.
    for (const char* marker : {"graphics\\edges\\_", "graphics\\edges\\+", "graphics/edges/_", "graphics/edges/+",
                               "graphics/terrain", "graphics\\terrain"})
        if (name.find(marker) != std::string::npos) return false;
    return name.empty() || name[0] != '_';
}

// The texture's own file exists (the reference is given back at once).
bool sceneryTextureFileFound(const std::string& name) {
    if (!theView) return false;
    LoadedTexture* record = theView->lookForTexture(name, false, "graphics/default.png");
    if (!record) return false;
    record->getD3DTexture(true);
    const bool found = record->loadedFromOwnPath;
    record->release();
    return found;
}

std::string sceneryPlusName(const std::string& name) {
    // "graphics/edges/rock.jpg" gives "graphics/edges/+rock.jpg"; a slash is searched for only
    // when there is no backslash, and a bare name becomes "+name".
    size_t slash = name.rfind('\\');
    if (slash == std::string::npos) slash = name.rfind('/');
    const size_t at = slash == std::string::npos ? 0 : slash + 1;
    return name.substr(0, at) + "+" + name.substr(at);
}

std::string sceneryJpgToPng(std::string name) {
    for (size_t at = name.find(".jpg"); at != std::string::npos; at = name.find(".jpg", at + 4))
        name.replace(at, 4, ".png");
    return name;
}

} // namespace

// The two unit vectors sum along the corner's bisector; of its two directions, the one nearer to c
// + left wins, and the result is a unit from c.
vmath::Vector2 cornerBisectorPoint(vmath::Vector2 c, vmath::Vector2 a, vmath::Vector2 b) {
    const vmath::Vector2 ua = vmath::normalize(a - c);
    const vmath::Vector2 ub = vmath::normalize(b - c);
    const vmath::Vector2 sum = ua + ub;
    const vmath::Vector2 left = sceneryTurnLeft(a - c);
    // Nearly opposite edges cancel (each component under 0.1) and leave no bisector, so the point
    // turns left from c -> a instead: a (1, 0) and b (-1, 0) about the origin give (0, 1).
    if (std::fabs(sum.x) < 0.1f && std::fabs(sum.y) < 0.1f) return c + vmath::normalize(left);
    // Example: c (0, 0), a (4, 0), b (0, 4) give sum (1, 1) and target (0, 4); (0.5, 0.5) lies
    // 12.5 squared from the target against 20.5 for (-0.5, -0.5), so the result is (0.707, 0.707).
    const vmath::Vector2 plus = c + sum * 0.5f;
    const vmath::Vector2 minus = c - sum * 0.5f;
    const vmath::Vector2 target = c + left;
    const vmath::Vector2 chosen = scenerySquared(plus, target) <= scenerySquared(minus, target) ? plus : minus;
    return c + vmath::normalize(chosen - c);
}

// The search is linear, by exact name. Pushing a new batch can move the list, so a reference
// returned earlier stays good only until a call adds to that list.
SceneryStripBatch& ScenerySceneNode::getStripBatch(std::vector<SceneryStripBatch>& list, const std::string& name) {
    for (SceneryStripBatch& batch : list)
        if (batch.name == name) return batch;
    SceneryStripBatch batch;
    batch.name = name;
    if (theView) {
        // The first candidate whose own file loads; the stand-by picture only when none does.
        LoadedTexture* standBy = nullptr;
        // A record that loads, but not from its own file, becomes the stand-by if there is none
        // yet. Every losing record is released, so the batch holds one reference, or none when
        // there is no view or nothing loads.
        for (const std::string& candidate : {name, "graphics/edges/" + name, "graphics/terrain/" + name}) {
            LoadedTexture* record = theView->lookForTexture(candidate, false, "graphics/default.png");
            if (!record) continue;
            if (record->getD3DTexture(true) && record->loadedFromOwnPath) {
                batch.texture = record;
                break;
            }
            if (!standBy && record->getD3DTexture(true)) standBy = record;
            else record->release();
        }
        if (batch.texture && standBy) standBy->release();
        else if (standBy) batch.texture = standBy;
    }
    list.push_back(std::move(batch));
    return list.back();
}

namespace {

// The neighbours used for bisectors step over edges too short to give a direction.
vmath::Vector2 wallPreviousCorner(const std::vector<vmath::Vector2>& corners, int32_t i) {
    // Steps back from i - 1 past corners closer than kSceneryShortEdge to corner i, taking at most
    // n steps; if all of them are that close, the last corner reached is returned.
    const int32_t n = static_cast<int32_t>(corners.size());
    int32_t k = (i + n - 1) % n;
    for (int32_t step = 0; step < n && sceneryDistance(corners[k], corners[i]) < kSceneryShortEdge; ++step)
        k = (k + n - 1) % n;
    return corners[k];
}
vmath::Vector2 wallNextCorner(const std::vector<vmath::Vector2>& corners, int32_t i) {
    const int32_t n = static_cast<int32_t>(corners.size());
    int32_t k = (i + 1) % n;
    for (int32_t step = 0; step < n && sceneryDistance(corners[k], corners[i]) < kSceneryShortEdge; ++step)
        k = (k + 1) % n;
    return corners[k];
}

// The rim's inner ends beside a (p1) and b (p2): the corners' bisector points, or where
// the bisectors meet when that lies inward and nearer than the rim's width, or else where
// they reach the width.
void placeRimInnerEnds(vmath::Vector2 a, vmath::Vector2 b, vmath::Vector2 pd, vmath::Vector2 pe, vmath::Vector2 q,
                       float length, float width, vmath::Vector2& p1, vmath::Vector2& p2) {
    // The ends stay the unit bisector points when the bisectors are parallel, meet beyond 10000 in
    // either axis, or meet on the outer side of the edge.
    p1 = pd;
    p2 = pe;
    vmath::Vector2 x;
    const vmath::Vector2 middle = (a + b) * 0.5f;
    const vmath::Vector2 inward = middle + q * length;
    // Square (0, 0), (4, 0), (4, 4), (0, 4), first edge: q is (0, 1) and the bisectors meet at (2,
    // 2), nearer to the inward point (2, 4) than to its mirror (2, -2). Width 1, under the 2 to
    // the edge, puts p1 and p2 at (1, 1) and (3, 1); width 3 puts both at (2, 2), making a
    // triangle.
    if (sceneryLineIntersection(a, pd, b, pe, x) && std::fabs(x.x) <= 10000.0f && std::fabs(x.y) <= 10000.0f &&
        scenerySquared(x, inward) <= scenerySquared(middle * 2.0f - x, inward)) {
        if (width > pointLineDistance(x, a, b)) {
            p1 = p2 = x;
        } else {
            if (!sceneryLineIntersection(a + q * width, b + q * width, a, pd, p1)) p1 = a + q * width;
            if (!sceneryLineIntersection(a + q * width, b + q * width, b, pe, p2)) p2 = b + q * width;
        }
    }
}

// Room for other corners that would lie on the rim: the rim narrows to such a corner.
void narrowRimForCorners(const std::vector<vmath::Vector2>& corners, int32_t d, int32_t e, vmath::Vector2 a,
                         vmath::Vector2 b, vmath::Vector2 q, vmath::Vector2& p1, vmath::Vector2& p2) {
    const int32_t n = static_cast<int32_t>(corners.size());
    float room = std::fabs(pointLineDistance(p1, a, b));
    for (int32_t v = 0; v < n; ++v) {
        if (v == d || v == e) continue;
        const vmath::Vector2 point = corners[v];
        const float distance = pointSegmentDistance(point, a, b);
        if (!(distance < room)) continue;
        // Parity test: a segment 1000 units down in y from the corner is checked against the rim's
        // sides (the edge, both inner sides, and the inner edge unless p1 meets p2); an odd count
        // of crossings puts the corner inside.
        const vmath::Vector2 below{point.x, point.y - 1000.0f};
        int32_t crossings = 0;
        crossings += segmentsIntersect(point, below, a, b, 0.00001f) ? 1 : 0;
        crossings += segmentsIntersect(point, below, a, p1, 0.00001f) ? 1 : 0;
        crossings += segmentsIntersect(point, below, b, p2, 0.00001f) ? 1 : 0;
        if (scenerySquared(p1, p2) > 0.0001f) crossings += segmentsIntersect(point, below, p1, p2, 0.00001f) ? 1 : 0;
        // The inner ends then slide along their lines from a and b to this corner's depth, and
        // later corners are measured against the smaller room.
        if (crossings % 2 == 1) {
            room = distance;
            vmath::Vector2 moved;
            if (sceneryLineIntersection(a + q * room, b + q * room, a, p1, moved)) p1 = moved;
            if (sceneryLineIntersection(a + q * room, b + q * room, b, p2, moved)) p2 = moved;
        }
    }
}

// Clipped where the rim would leave the outline.
void clipRimToOutline(const std::vector<vmath::Vector2>& corners, vmath::Vector2 a, vmath::Vector2 b,
                      vmath::Vector2& p1, vmath::Vector2& p2) {
    const int32_t n = static_cast<int32_t>(corners.size());
    // Every outline edge, the closing one included, is tried. Hits within 0.001 of a or b are
    // ignored, since the edges meeting there always touch, and each hit shortens the segment that
    // later edges are tested against.
    for (int32_t k = 0; k < n; ++k) {
        vmath::Vector2 hit;
        const vmath::Vector2 c0 = corners[k], c1 = corners[(k + 1) % n];
        if (getSegmentIntersection(a, p1, c0, c1, 0.0f, &hit) &&
            (std::fabs(hit.x - a.x) > 0.001f || std::fabs(hit.y - a.y) > 0.001f))
            p1 = hit;
        if (getSegmentIntersection(b, p2, c0, c1, 0.0f, &hit) &&
            (std::fabs(hit.x - b.x) > 0.001f || std::fabs(hit.y - b.y) > 0.001f))
            p2 = hit;
    }
}

} // namespace

void ScenerySceneNode::buildWallStrips() {
    // Corner d is top vertex d; outline point d names the texture of the edge from d to d + 1,
    // with the last edge wrapping to 0.
    const int32_t n = static_cast<int32_t>(topVertices_.size());
    if (n < 2) return;
    std::vector<vmath::Vector2> corners;
    corners.reserve(static_cast<size_t>(n));
    for (const SceneryVertex& vertex : topVertices_) corners.push_back({vertex.x, vertex.y});
    const float height = settings_.height;
    // A scale that is not finite or is near zero falls back to 1, since du and the side's v divide
    // by it.
    const float scaleX = std::isfinite(settings_.textureScaleX) && std::fabs(settings_.textureScaleX) > 1e-6f
                             ? settings_.textureScaleX : 1.0f;
    const float scaleY = std::isfinite(settings_.textureScaleY) && std::fabs(settings_.textureScaleY) > 1e-6f
                             ? settings_.textureScaleY : 1.0f;
    // u carries on around the outline so the texture continues across corners; an edge without a
    // texture restarts it at 0, not at the offset.
    float u = settings_.textureOffsetX - 0.5f;

    for (int32_t d = 0; d < n; ++d) {
        const int32_t e = (d + 1) % n;
        const std::string& texture = meshOutline_[static_cast<size_t>(d)].edgeTexture;
        if (texture.empty()) {
            u = 0.0f;
            continue;
        }
        const bool plain = sceneryPlainEdgeTexture(texture);
        // Sides need a positive height. Plain edges still get rims without sides, but a non-plain
        // edge without sides is skipped with u unchanged. A 6-unit edge gives du 2 when plain, or
        // 3 with scaleX 2.
        const bool sides = height > 0.0f;
        if (!sides && !plain) continue;
        const vmath::Vector2 a = corners[d], b = corners[e];
        const float length = sceneryDistance(a, b);
        const float du = plain ? length / 3.0f : length / scaleX;
        if (length < kSceneryShortEdge) {
            u += du;
            continue;
        }
        // A full batch ends the edge: nothing more of it is added and u stays.
        if (sides && !addWallSide(texture, plain, a, b, topVertices_[d].z, topVertices_[e].z, length, u, du, scaleY))
            continue;
        if (plain && !addWallRim(corners, d, e, texture, length, u, du)) continue;
        u += du;
    }
}

bool ScenerySceneNode::addWallSide(const std::string& texture, bool plain, vmath::Vector2 a, vmath::Vector2 b, float zA,
                                   float zB, float length, float u, float du, float scaleY) {
    const float height = settings_.height;
    std::string sideTexture = texture;
    float topVA = 0.5f, topVB = 0.5f, bottomV = 1.0f;
    // Non-plain sides tile v in world units up from v 1 at z 0: a top at z -4 with scaleY 2 gives
    // v -1, two repeats. Plain sides use the image's lower half, v 0.5 to 1. If a "+" picture (or
    // its .png form) is found, it runs down the height instead: height 6 with scaleY 1 gives
    // bottomV 5.5.
    if (!plain) {
        topVA = zA / scaleY + 1.0f;
        topVB = zB / scaleY + 1.0f;
    } else {
        const std::string plus = sceneryPlusName(texture);
        const std::string plusPng = sceneryJpgToPng(plus);
        if (sceneryTextureFileFound(plus)) sideTexture = plus;
        else if (sceneryTextureFileFound(plusPng)) sideTexture = plusPng;
        if (sideTexture != texture) bottomV = height / (scaleY * 1.2f) + 0.5f;
    }
    SceneryStripBatch& batch = getStripBatch(sideBatches_, sideTexture);
    if (batch.vertices.size() + 4 > kSceneryBatchVertexLimit) return false; // 16-bit indices
    // The normal is the edge turned a quarter clockwise, flat in x-y, and opposite to addWallRim's
    // q.
    const float nx = (b.y - a.y) / length, ny = (a.x - b.x) / length;
    const uint16_t k = static_cast<uint16_t>(batch.vertices.size());
    // Top corners sit at the top's z and bottom ones at z 0; the triangles are (top a, bottom b,
    // bottom a) and (top a, top b, bottom b).
    batch.vertices.push_back({a.x, a.y, zA, nx, ny, 0.0f, 0xFFFFFFFFu, u, topVA});
    batch.vertices.push_back({a.x, a.y, 0.0f, nx, ny, 0.0f, 0xFFFFFFFFu, u, bottomV});
    batch.vertices.push_back({b.x, b.y, zB, nx, ny, 0.0f, 0xFFFFFFFFu, u + du, topVB});
    batch.vertices.push_back({b.x, b.y, 0.0f, nx, ny, 0.0f, 0xFFFFFFFFu, u + du, bottomV});
    for (uint16_t index : {k, uint16_t(k + 3), uint16_t(k + 1), k, uint16_t(k + 2), uint16_t(k + 3)})
        batch.indices.push_back(index);
    return true;
}

bool ScenerySceneNode::addWallRim(const std::vector<vmath::Vector2>& corners, int32_t d, int32_t e,
                                  const std::string& texture, float length, float u, float du) {
    const float height = settings_.height;
    const vmath::Vector2 a = corners[d], b = corners[e];
    float width = 1.0f;
    {
        SceneryStripBatch& rim = getStripBatch(rimBatches_, texture);
        // The width follows the texture's shape: 64 high and 128 wide gives 0.75; with no texture
        // it stays 1.
        if (rim.texture && rim.texture->width > 0) width = rim.texture->height * 1.5f / rim.texture->width;
    }
    // Set as soon as a rim is attempted, even if its batch proves full.
    hasRims_ = true;
    const vmath::Vector2 q = vmath::Vector2{a.y - b.y, b.x - a.x} * (1.0f / length);
    const vmath::Vector2 pd = cornerBisectorPoint(a, b, wallPreviousCorner(corners, d));
    const vmath::Vector2 pe = cornerBisectorPoint(b, wallNextCorner(corners, e), a);
    vmath::Vector2 p1, p2;
    placeRimInnerEnds(a, b, pd, pe, q, length, width, p1, p2);
    narrowRimForCorners(corners, d, e, a, b, q, p1, p2);
    clipRimToOutline(corners, a, b, p1, p2);

    // Rotating by theta lays the edge along +x from a. The coordinate along the edge, in thirds,
    // continues u; the one across it runs v from 0.505 at the edge to 0.005 at the width, the
    // image's upper half.
    const float theta = -std::atan2(b.y - a.y, b.x - a.x);
    const float cosT = std::cos(theta), sinT = std::sin(theta);
    const auto rimU = [&](vmath::Vector2 p) { return u + ((p.x - a.x) * cosT - (p.y - a.y) * sinT) / 3.0f; };
    const auto rimV = [&](vmath::Vector2 p) { return (1.01f - ((p.x - a.x) * sinT + (p.y - a.y) * cosT) / width) * 0.5f; };
    // The rim lies at z = -height; since z grows downward, its normal's z of -2 points up, tilted
    // by half the side normal.
    const float z = -height;
    const float nx = 0.5f * (b.y - a.y) / length, ny = 0.5f * (a.x - b.x) / length;
    SceneryStripBatch& rim = getStripBatch(rimBatches_, texture);
    if (rim.vertices.size() + 4 > kSceneryBatchVertexLimit) return false;
    const uint16_t k = static_cast<uint16_t>(rim.vertices.size());
    // Inner ends within 0.01 of each other give the single triangle (a, p1, b); otherwise the quad
    // p1, a, p2, b splits into (p1, b, a) and (p1, p2, b).
    if (scenerySquared(p1, p2) < 0.0001f) {
        rim.vertices.push_back({p1.x, p1.y, z, nx, ny, -2.0f, 0xFFFFFFFFu, rimU(p1), rimV(p1)});
        rim.vertices.push_back({a.x, a.y, z, nx, ny, -2.0f, 0xFFFFFFFFu, u, 0.5f});
        rim.vertices.push_back({b.x, b.y, z, nx, ny, -2.0f, 0xFFFFFFFFu, u + du, 0.5f});
        for (uint16_t index : {uint16_t(k + 1), k, uint16_t(k + 2)}) rim.indices.push_back(index);
    } else {
        rim.vertices.push_back({p1.x, p1.y, z, nx, ny, -2.0f, 0xFFFFFFFFu, rimU(p1), rimV(p1)});
        rim.vertices.push_back({a.x, a.y, z, nx, ny, -2.0f, 0xFFFFFFFFu, u, 0.5f});
        rim.vertices.push_back({p2.x, p2.y, z, nx, ny, -2.0f, 0xFFFFFFFFu, rimU(p2), rimV(p2)});
        rim.vertices.push_back({b.x, b.y, z, nx, ny, -2.0f, 0xFFFFFFFFu, u + du, 0.5f});
        for (uint16_t index : {k, uint16_t(k + 3), uint16_t(k + 1), k, uint16_t(k + 2), uint16_t(k + 3)})
            rim.indices.push_back(index);
    }
    return true;
}
