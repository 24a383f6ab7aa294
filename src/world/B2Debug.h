#pragma once
// Box2D's debug drawing for the world: the shapes and joints Box2D draws become coloured
// lines at height 0 in the debug overlay (DebugView). Outlines only: solid polygons are
// drawn as outlines, solid circles as ten segments without their axis; plain circles and
// transforms draw nothing. The world hands it to its b2World only while the physics debug
// draw is on. Main thread only (inside b2World::DrawDebugData).
#include <box2d/b2_draw.h>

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
