// Disc meshes: the cache key, the regular hexagon, the irregular mounds from the reseeded
// generator, and their buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/RandomGenerator.h"
#include "graphics/View.h"
#include "graphics/scene/DiscMeshCache.h"
#include "graphics/scene/ModelSceneNode.h"

namespace {

// Rim radius of vertex i + 1 (the centre is vertex 0).
float rimRadius(const PreloadedModel& mesh, size_t i) {
    // Vertex i + 1 skips the centre vertex, and only x and y count, so the rim depth in z does not
    // change the radius.
    const ModelVertex& v = mesh.vertices[i + 1];
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// Every vertex but the centre is a rim vertex, so this is the number of fan segments; the
// hexagon's 7 vertices give 6.
size_t segments(const PreloadedModel& mesh) {
    return mesh.vertices.size() - 1;
}

TEST(DiscMeshCache, VariationZeroIsTheRegularHexagonWithRimDepthOne) {
    PreloadedModel* hexagon = getDiscMesh(0.0f, 1.0f);
    ASSERT_NE(hexagon, nullptr);
    // With variation 0 the size is ignored: a size of 7.5 returns the very mesh cached for 1.0.
    EXPECT_EQ(getDiscMesh(0.0f, 7.5f), hexagon);
    ASSERT_EQ(segments(*hexagon), 6u);
    // Six fan triangles of three indices each give 18.
    EXPECT_EQ(hexagon->indices.size(), 18u);
    const ModelVertex& centre = hexagon->vertices[0];
    EXPECT_EQ(centre.x, 0.0f);
    EXPECT_EQ(centre.nz, -1.0f);
    EXPECT_EQ(centre.u, 0.5f);
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(rimRadius(*hexagon, i), 1.0f, 1e-6f);
        EXPECT_EQ(hexagon->vertices[i + 1].z, 1.0f);
        EXPECT_NEAR(hexagon->vertices[i + 1].nz, -1.0f, 1e-6f);
    }
    // Rim vertex 0 at angle 0: texture coordinates of the opposite side.
    EXPECT_NEAR(hexagon->vertices[1].u, 0.0f, 1e-6f);
    EXPECT_NEAR(hexagon->vertices[1].v, 0.5f, 1e-6f);
    // A fan: centre, next rim vertex, this rim vertex; the last closes on vertex 1.
    EXPECT_EQ(hexagon->indices[0], 0);
    EXPECT_EQ(hexagon->indices[1], 2);
    EXPECT_EQ(hexagon->indices[2], 1);
    EXPECT_EQ(hexagon->indices[16], 1);
    EXPECT_EQ(hexagon->indices[17], 6);
    // The rim sits at radius 1 and depth 1, so the farthest vertex from the centre is at sqrt(1 +
    // 1).
    EXPECT_NEAR(hexagon->boundingSphere.localRadius, std::sqrt(2.0f), 1e-6f);
}

TEST(DiscMeshCache, PairsWithTheSameKeyShareOneMesh) {
    PreloadedModel* first = getDiscMesh(0.3f, 1.0f);
    EXPECT_EQ(getDiscMesh(0.3f, 1.0f), first);
    // The key folds the pair into one number, so different pairs can share a mesh; this pair
    // collides with (0.3, 1.0).
    EXPECT_EQ(getDiscMesh(0.5f, 0.8f), first) << "both keys are 123";
    EXPECT_NE(getDiscMesh(0.3f, 1.2f), first);
    EXPECT_NE(getDiscMesh(0.0f, 1.3f), first) << "variation 0 has its own key";
}

TEST(DiscMeshCache, IrregularMoundsFollowTheRadiusTableAndTheSizeRules) {
    PreloadedModel* mound = getDiscMesh(0.65f, 1.7f);
    ASSERT_EQ(segments(*mound), 6u);
    const float expected[6] = {1.3f, 1.0f, 0.6f, 0.3f, 1.0f, 1.0f};
    for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(rimRadius(*mound, i), expected[i], 1e-5f) << i;
    // Unlike the hexagon's depth 1 and normal z of -1, the mound's rim vertex 0 lies at depth 0.5
    // and rim vertex 3 has a normal z of -0.3.
    EXPECT_EQ(mound->vertices[1].z, 0.5f);
    EXPECT_NEAR(mound->vertices[4].nz, -0.3f, 1e-6f);

    // For each variation tried, a size of 0.5 gives 3 to 5 segments and a size of 2.0 always gives
    // 6.
    for (float a : {0.011f, 0.123f, 0.257f, 0.391f, 0.444f, 0.702f, 0.915f}) {
        SCOPED_TRACE(a);
        const size_t small = segments(*getDiscMesh(a, 0.5f));
        EXPECT_GE(small, 3u);
        EXPECT_LE(small, 5u);
        EXPECT_EQ(segments(*getDiscMesh(a, 2.0f)), 6u);
    }
}

TEST(DiscMeshCache, BuildingAMeshReseedsTheGeneratorAndIsReproducible) {
    clearDiscMeshCache();
    seedRandom(99);
    const size_t n = segments(*getDiscMesh(0.837f, 1.0f));  // b > 0.8: two draws
    const uint32_t after = randomInt(0, 1000000);
    // Replays the build by hand: reseed from the variation times 1000, truncated to an integer,
    // and discard the first draw. The second draw in 4..6 must then be the segment count.
    seedRandom(static_cast<uint32_t>(static_cast<int32_t>(0.837f * 1000.0f)));
    randomInt(3, 6);
    const uint32_t second = randomInt(4, 6);
    EXPECT_EQ(n, second);
    EXPECT_EQ(after, randomInt(0, 1000000)) << "the sequence goes on from the mesh's seed";

    // A cached mesh draws nothing from the generator.
    seedRandom(5);
    // Asking again for a cached pair must leave the generator exactly where seed 5 put it.
    getDiscMesh(0.837f, 1.0f);
    const uint32_t untouched = randomInt(0, 1000000);
    seedRandom(5);
    EXPECT_EQ(untouched, randomInt(0, 1000000));

    // After the cache is emptied the same pair gives the same shape.
    const std::vector<uint16_t> indices = getDiscMesh(0.837f, 1.0f)->indices;
    clearDiscMeshCache();
    EXPECT_EQ(getDiscMesh(0.837f, 1.0f)->indices, indices);
}

TEST(DiscMeshCache, BuffersAreMadeByModelNodesAndReleasedWithTheCache) {
    useScriptedViewForTests(ScriptedView{});
    auto view = std::make_unique<View>();
    ASSERT_TRUE(view->ready);
    PreloadedModel* mesh = getDiscMesh(0.0f, 1.0f);
    {
        // Building a model node on the mesh makes the vertex and index buffers on the cached mesh
        // itself.
        ModelSceneNode node(view->device, nullptr, mesh);
        EXPECT_TRUE(mesh->vertexBuffer);
        EXPECT_TRUE(mesh->indexBuffer);
        // Releases the cached meshes' buffers while the node still refers to one of them; the
        // node's restore makes them again.
        releaseDiscMeshBuffers();
        EXPECT_FALSE(mesh->vertexBuffer);
        node.restoreDeviceObjects();
        EXPECT_TRUE(mesh->vertexBuffer);
    }
    view.reset();  // the view's end empties the cache
    useScriptedViewForTests(std::nullopt);
    // The emptied cache builds a new mesh, and it has no buffers until a model node is made on it.
    EXPECT_NE(getDiscMesh(0.0f, 1.0f), nullptr);
    EXPECT_FALSE(getDiscMesh(0.0f, 1.0f)->vertexBuffer);
}

} // namespace
