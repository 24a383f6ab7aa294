#pragma once
// Box2D's debug drawing for the world: the shapes and joints Box2D draws become coloured
// lines at height 0 in the debug overlay (DebugView). Outlines only: solid polygons are
// drawn as outlines, solid circles as ten segments without their axis; plain circles and
// transforms draw nothing. The world owns one (World::debugDraw) and hands it to its b2World
// only while the physics debug draw is on. Main thread only (inside b2World::DrawDebugData).
#include <memory>

class b2Draw;

// A new debug drawer (a b2Draw that only B2Debug.cpp sees), flags: shapes and joints.
std::unique_ptr<b2Draw> makeB2Debug();
