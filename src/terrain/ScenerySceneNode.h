#pragma once
// Scene node of a scenery polygon with edge strips (terrain actors and polygon body parts).
// For now a stand-in: it keeps the outline and settings it is given and draws nothing;
// the mesh, edge strips and vertex buffers come with the terrain renderer.
#include "engine/Polygon.h"
#include "graphics/scene/LayeringSceneNode.h"

class ScenerySceneNode : public LayeringSceneNode {
public:
    // `outline` is a copy whose edge textures are already resolved to full paths.
    ScenerySceneNode(Polygon outline, float textureScale, float textureOffset, int terrainStyle, float effect3D,
        float height, bool subdivision);

    // Replaces the node's outline (points with heights and resolved edge texture paths).
    void setPolygon(Polygon outline);
    const Polygon& getPolygon() const { return outline_; }
    int32_t getType() const override { return SceneNodeScenery; }
    // The segment meets the polygon's face: the outline's plane at its mean point height in
    // the node's frame, placed by the local matrices of the node and its parents (so the
    // answer does not wait for a transform update). The parameter of the hit along the
    // segment (0 for none); the hit point in x, y, z.
    float intersectRay(const vmath::Vector3& from, const vmath::Vector3& to, float& x, float& y, float& z,
                       bool flag) override;
    // The surface height at the world point (x, y): true when the point lies inside the
    // outline (even-odd rule, placed like intersectRay), with the height of the outline's
    // first corner in world coordinates. Least behaviour until the terrain mesh exists.
    bool getHeightAt(float x, float y, float& height) const;

    float textureScale() const { return textureScale_; }
    float textureOffset() const { return textureOffset_; }
    int terrainStyle() const { return terrainStyle_; }
    float effect3D() const { return effect3D_; }
    float height() const { return height_; }
    bool subdivision() const { return subdivision_; }

private:
    Polygon outline_;
    float textureScale_;
    float textureOffset_;
    int terrainStyle_;
    float effect3D_;
    float height_;
    bool subdivision_;
};
