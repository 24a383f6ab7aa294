/*
 * Implements Box2D's b2Draw by turning each drawing request into DebugView lines at height 0, in
 * opaque ARGB. Polygons become closed loops of segments, solid circles become rings of chords, and
 * segments become single lines; the other callbacks ignore their arguments. makeB2Debug is the
 * only way to get one, and it comes with shape and joint drawing switched on.
 */
#include "world/B2Debug.h"

#include <box2d/b2_draw.h>

#include <cmath>

#include "world/DebugView.h"

namespace {

// The value is truncated, not rounded: 0.5 gives 127.5, which becomes 127, and 1.0 gives 255.
uint8_t channel(float c) {
    return static_cast<uint8_t>(static_cast<int32_t>(c * 255.0f));
}

// Opaque ARGB from Box2D's 0..1 channels, each truncated from c x 255.
uint32_t argb(const b2Color& color) {
    // Alpha is fixed at 0xFF, red goes in bits 16 to 23, green in 8 to 15 and blue in 0 to 7.
    return 0xFF000000u | (static_cast<uint32_t>(channel(color.r)) << 16) |
           (static_cast<uint32_t>(channel(color.g)) << 8) | channel(color.b);
}

void line(const b2Vec2& a, const b2Vec2& b, uint32_t colour) {
    DebugView::addLine(vmath::Vector3{a.x, a.y, 0.0f}, vmath::Vector3{b.x, b.y, 0.0f}, colour);
}

} // namespace

class b2Debug : public b2Draw {
public:
    b2Debug();
    void DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& color) override;
    void DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& color) override;
    void DrawCircle(const b2Vec2& center, float radius, const b2Color& color) override;
    void DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis, const b2Color& color) override;
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) override;
    void DrawTransform(const b2Transform& xf) override;
    void DrawPoint(const b2Vec2& p, float size, const b2Color& color) override;
};

std::unique_ptr<b2Draw> makeB2Debug() { return std::make_unique<b2Debug>(); }

b2Debug::b2Debug() {
    // With only these flags set, Box2D does not ask for AABBs, broad-phase pairs or centre-of-mass
    // transforms.
    SetFlags(e_shapeBit | e_jointBit);
}

void b2Debug::DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& color) {
    if (!vertices || count <= 0) return;
    const uint32_t colour = argb(color);
    // The modulo closes the loop: with 4 vertices, the last segment runs from vertex 3 back to
    // vertex 0.
    for (int32 i = 0; i < count; ++i) line(vertices[i], vertices[(i + 1) % count], colour);
}

void b2Debug::DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& color) {
    DrawPolygon(vertices, count, color);
}

void b2Debug::DrawCircle(const b2Vec2& center, float radius, const b2Color& color) {
    (void)center, (void)radius, (void)color;
}

void b2Debug::DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis, const b2Color& color) {
    (void)axis;
    const uint32_t colour = argb(color);
    constexpr float kStep = 0.62831855f;
    constexpr float kFullTurn = 6.2831855f;
    // Each pass draws the chord from angle a to a plus one step on the circle, so neighbouring
    // chords share endpoints and the ring closes near angle 0.
    for (float a = 0.0f; a < kFullTurn; a += kStep) {
        const b2Vec2 from(center.x + std::cos(a) * radius, center.y + std::sin(a) * radius);
        const b2Vec2 to(center.x + std::cos(a + kStep) * radius, center.y + std::sin(a + kStep) * radius);
        line(from, to, colour);
    }
}

void b2Debug::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) {
    line(p1, p2, argb(color));
}

void b2Debug::DrawTransform(const b2Transform& xf) {
    (void)xf;
}

void b2Debug::DrawPoint(const b2Vec2& p, float size, const b2Color& color) {
    (void)p, (void)size, (void)color;
}
