#pragma once
// The closed outline shared by terrain actors, their scenery meshes, body parts and the
// editor's terrain tools: points with heights and the texture of the edge leaving each
// point, plus a cached radius. A value: copied and destroyed by its owner.
#include <cstddef>
#include <string>
#include <vector>

struct PolygonVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;           // height of the point
    std::string edgeTexture;  // texture of the edge from this point to the next (the last closes)
};

class Polygon {
public:
    std::vector<PolygonVertex> vertices;
    // Largest distance of a point from the origin (x, y), 0 when not computed yet. Every
    // operation that adds points sets it to 0.
    float cachedRadius = 0.0f;

    void addVertex(float x, float y, float z);
    // Inserts a point (height 0, no edge texture) before `index`, at the end when it equals
    // the count; an index past the end is ignored.
    void insertVertex(std::size_t index, float x, float y);
    // Reverses the point order; every edge keeps its texture, the closing edge included.
    void reverse();
    // A point other than the last one within 0.001 of (x, y) in both x and y.
    bool hasVertexAt(float x, float y) const;
    // False below 3 points, true for 3; otherwise true when no two edges that do not share a point cross
    // or lie on one line touching or overlapping (the closing edge included), and no edge
    // runs straight back along the one before it, so the outline can be triangulated.
    bool isSimple() const;
    float getRadius();
};
