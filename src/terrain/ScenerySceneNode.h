#pragma once
// Scene node of a terrain polygon (terrain actors and polygon body parts).
//
// The node turns its own copy of a closed outline into a top mesh, and for the Wall effect
// into side strips and rims along the textured edges (SceneryWallStrips.cpp). Simple tops
// go through a constrained Delaunay triangulation (triangulation/, the only user of CGAL),
// with an optional inner grid of points so per-vertex light reaches the middle of large
// floors; tops that cross themselves and every Bump top go through the ear clipper. A Bump
// top is subdivided once and its inner midpoints rise. The meshes are plain arrays in
// memory, drawn from there; the whole mesh is rebuilt only by setPolygon.
//
// Queries (SceneryQueries.cpp) work on the top triangles in world coordinates: height under
// a point (walkability, items resting on terrain), nearness (roof fading) and the picking
// ray, which can include the side strips.
//
// Invariants: every index refers to a vertex of its own list; no vertex is NaN (outlines
// with a non-finite number build nothing; edges shorter than 0.02 get no strip). The node
// holds one texture reference per strip batch. Main thread only.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Polygon.h"
#include "graphics/scene/LayeringSceneNode.h"

class LoadedTexture;
class World;

// The 3-D effect of a polygon.
enum Terrain3dEffect : int32_t {
    Terrain3dSheet = 0,  // flat top only
    Terrain3dBump = 1,   // the top is subdivided once and its inner midpoints rise
    Terrain3dWall = 2,   // the top is raised by the height; side strips and rims are added
};

struct SceneryVertex {
    float x = 0.0f, y = 0.0f, z = 0.0f;     // z grows downwards
    float nx = 0.0f, ny = 0.0f, nz = 0.0f;
    uint32_t diffuse = 0xFFFFFFFFu;         // ARGB
    float u = 0.0f, v = 0.0f;
};
static_assert(sizeof(SceneryVertex) == 36, "the device layer reads 36-byte scenery vertices");

struct VertexLight {
    int32_t alpha = 0, red = 0, green = 0, blue = 0;  // 0..255 each
};

// Strips of one texture, drawn with one call.
struct SceneryStripBatch {
    std::vector<SceneryVertex> vertices;
    std::vector<uint16_t> indices;
    LoadedTexture* texture = nullptr;  // one reference held by the node
    std::string name;                  // the name the batch was made for
    int32_t vertexCount = 0;
    int32_t indexCount = 0;
    std::vector<VertexLight> lights;
};

// Everything a node is made with besides its outline.
struct ScenerySettings {
    float textureOffsetX = 0.0f, textureOffsetY = 0.0f;
    float textureScaleX = 1.0f, textureScaleY = 1.0f;
    bool repeatTexture = true;
    int32_t effect = Terrain3dSheet;
    int32_t terrainStyle = 0;
    float height = 0.0f;
    bool subdivide = false;
    World* world = nullptr;
    int32_t actorId = -1;               // the owning actor, for log lines
    LoadedTexture* texture = nullptr;   // the top texture, borrowed: the caller keeps its reference
};

class ScenerySceneNode : public LayeringSceneNode {
public:
    // The body-part form: `outline` is a copy whose edge textures are already resolved to
    // full paths; the scale serves both axes, the offset is the x offset.
    ScenerySceneNode(Polygon outline, float textureScale, float textureOffset, int terrainStyle, float effect3D,
        float height, bool subdivision);
    ScenerySceneNode(Polygon outline, const ScenerySettings& settings, platform::RenderDevice* device = nullptr);
    ~ScenerySceneNode() override;

    // Replaces the outline and rebuilds every mesh.
    void setPolygon(Polygon outline);
    // The outline as given; the mesh was built from meshOutline() (points closer than 0.02
    // dropped, long edges halved in fastMode, the first point repeated as the last).
    const Polygon& getPolygon() const { return outline_; }
    const std::vector<PolygonVertex>& meshOutline() const { return meshOutline_; }
    int32_t getType() const override { return SceneNodeScenery; }
    void setBackfaceCulling(bool) override { backfaceCulling = true; }
    // Relights when marked dirty, refreshes the floor light level about every 30 to 40 ms
    // (`now` is the frame's millisecond tick) and draws the top, the sides and the rims.
    void render(int32_t pass, bool parentIsLayering, bool sameTypeAsPrevious, int32_t now) override;
    void invalidateLighting() override;
    // The top texture; a node that fell back to the default picture gives that reference back.
    void setTexture(LoadedTexture* value) override;
    // A new value marks the lighting dirty and drops the recorded state blocks.
    void setOpacity(float value) override;
    void releaseDeviceObjects() override;
    void restoreDeviceObjects() override;
    // Gives the strip vertices of `batches` the top's vertex lights.
    void spreadVertexLights(std::vector<SceneryStripBatch>& batches);
    const std::vector<VertexLight>& topLights() const { return topLights_; }

    // The nearest hit of the segment with the top (and the side strips when `includeSides`):
    // its parameter along the segment, 0 for none (the point is then `from`).
    float intersectRay(const vmath::Vector3& from, const vmath::Vector3& to, float& x, float& y, float& z,
                       bool includeSides) override;
    // The world z of the first corner of the first top triangle holding (x, y).
    bool getHeightAt(float x, float y, float& height) const;
    // (x, y) lies within 5 units of a top triangle; inside one, the height is written.
    bool isPointNear(float x, float y, float& height) const;

    // Rebuilds every mesh from the outline.
    void sceneryCreateVertexBuffer();

    float textureScale() const { return settings_.textureScaleX; }
    float textureOffset() const { return settings_.textureOffsetX; }
    int terrainStyle() const { return terrainStyle_; }
    float effect3D() const { return static_cast<float>(settings_.effect); }
    float height() const { return settings_.height; }
    bool subdivision() const { return settings_.subdivide; }
    const ScenerySettings& settings() const { return settings_; }

    const std::vector<SceneryVertex>& topVertices() const { return topVertices_; }
    const std::vector<uint16_t>& topIndices() const { return topIndices_; }
    int32_t topVertexCount() const { return topVertexCount_; }
    int32_t topIndexCount() const { return topIndexCount_; }
    const std::vector<SceneryStripBatch>& sideBatches() const { return sideBatches_; }
    const std::vector<SceneryStripBatch>& rimBatches() const { return rimBatches_; }
    bool hasRims() const { return hasRims_; }
    float boundsMinX() const { return boundsMinX_; }
    float boundsMaxX() const { return boundsMaxX_; }
    float boundsMinY() const { return boundsMinY_; }
    float boundsMaxY() const { return boundsMaxY_; }

    // The batch of `list` made for `name`, made (with its texture) on first use.
    SceneryStripBatch& getStripBatch(std::vector<SceneryStripBatch>& list, const std::string& name);

private:
    void buildWallStrips();
    // The top's normals set and the bounding sphere fitted over the top and the sides.
    void fitSceneryBoundingSphere();
    // The wall side of the edge a-b (u to u + du along it) in its texture's batch; false
    // when that batch is full.
    bool addWallSide(const std::string& texture, bool plain, vmath::Vector2 a, vmath::Vector2 b, float zA, float zB,
                     float length, float u, float du, float scaleY);
    // The rim strip inside the edge from corner d to corner e; false when its batch is full.
    bool addWallRim(const std::vector<vmath::Vector2>& corners, int32_t d, int32_t e, const std::string& texture,
                    float length, float u, float du);
    void triangulateTop(const std::vector<vmath::Vector2>& corners, bool simple);
    void subdivideBump();
    void mapTopTextureCoordinates();
    void computeBounds();
    void clearMesh();
    void relight();
    void recolour(std::vector<SceneryVertex>& vertices, const std::vector<VertexLight>& lights) const;
    void releaseStateBlocks();
    // The render's steps: the relight and the light level (true when the colours are due),
    // the material and lighting (true when lighting was switched off), the top's state
    // block, and the strips of one list drawn.
    bool refreshSceneryLight(int32_t now);
    bool applySceneryMaterial();
    void applyTopStateBlock();
    void applyRimStateBlock();
    void drawStripBatches(std::vector<SceneryStripBatch>& batches, bool coloursDue);
    // A world point of a local one through the world matrix (divided by w).
    vmath::Vector3 toWorld(const SceneryVertex& vertex) const;

    Polygon outline_;                         // as given
    std::vector<PolygonVertex> meshOutline_;  // cleaned, subdivided and closed (first point repeated)
    ScenerySettings settings_;
    int terrainStyle_ = 0;
    std::vector<SceneryVertex> topVertices_;
    std::vector<uint16_t> topIndices_;
    std::vector<SceneryStripBatch> sideBatches_;
    std::vector<SceneryStripBatch> rimBatches_;
    int32_t topVertexCount_ = 0;
    int32_t topIndexCount_ = 0;
    std::vector<VertexLight> topLights_;
    int32_t lightRefreshTime_ = 0;
    bool hasRims_ = false;
    bool ownsTopTexture_ = false;
    platform::StateBlockHandle topStateBlock_, rimStateBlock_;
    platform::RenderDevice* stateBlockDevice_ = nullptr;  // the device that recorded them  // the default texture the node looked up itself
    float litX_ = 0.0f, litY_ = 0.0f;
    float boundsMinX_ = 0.0f, boundsMaxX_ = 0.0f, boundsMinY_ = 0.0f, boundsMaxY_ = 0.0f;
};

// Stage-0 state sets of the scenery state blocks (stages 1 to 3 off): texture x diffuse
// colour, and alpha off / from the diffuse colour / diffuse x texture.
void setSceneryOpaqueStates(platform::RenderDevice& device);
void setSceneryVertexAlphaStates(platform::RenderDevice& device);
void setSceneryBlendStates(platform::RenderDevice& device);

// Corner bisector of the walls' rims: the point 1 unit from c along the bisector of its
// edges to a and b, on the side a quarter turn counter-clockwise from c -> a.
vmath::Vector2 cornerBisectorPoint(vmath::Vector2 c, vmath::Vector2 a, vmath::Vector2 b);
