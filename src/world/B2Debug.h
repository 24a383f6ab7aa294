#pragma once
// Box2D's debug drawing for the world (the physics overlay). For now the callbacks draw
// nothing; the lines go to the debug overlay with the world frame. Main thread only.
#include <box2d/b2_draw.h>

class b2Debug : public b2Draw {
public:
    void DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& color) override {
        (void)vertices, (void)count, (void)color;
    }
    void DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& color) override {
        (void)vertices, (void)count, (void)color;
    }
    void DrawCircle(const b2Vec2& center, float radius, const b2Color& color) override {
        (void)center, (void)radius, (void)color;
    }
    void DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis, const b2Color& color) override {
        (void)center, (void)radius, (void)axis, (void)color;
    }
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) override {
        (void)p1, (void)p2, (void)color;
    }
    void DrawTransform(const b2Transform& xf) override { (void)xf; }
    void DrawPoint(const b2Vec2& p, float size, const b2Color& color) override { (void)p, (void)size, (void)color; }
};
