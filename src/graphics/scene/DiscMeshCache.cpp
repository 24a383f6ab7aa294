/*
 * Builds triangle-fan disc meshes on demand and caches them by a key derived from variation and
 * size, handing out pointers that the cache keeps owning. getDiscMesh looks the key up and calls
 * buildDisc only on a miss; buildDisc takes the rim count from the reseeded random generator and
 * the rim radii from a fixed table. Returned pointers stay valid until clearDiscMeshCache deletes
 * the meshes.
 */
#include "graphics/scene/DiscMeshCache.h"

#include <cmath>
#include <memory>
#include <unordered_map>

#include "engine/RandomGenerator.h"

namespace {

constexpr float kPi = 3.14159265358979f;

std::unordered_map<uint32_t, std::unique_ptr<PreloadedModel>>& discMeshes() {
    static std::unordered_map<uint32_t, std::unique_ptr<PreloadedModel>> cache;
    return cache;
}

uint32_t discKey(float a, float b) {
    if (a == 0.0f) return 0;
    // volatile forces each step through a float store, so the key is the same single-precision
    // result everywhere; e.g. variation 0.5, size 1.0 gives 2.0, 2.5, 25, 125. Pairs with the same
    // sum share a key and so share a mesh.
    volatile float sum = b + 1.0f;  // single precision, in this order
    sum = sum + a;
    volatile float scaled = sum * 10.0f;
    scaled = scaled + 100.0f;
    return static_cast<uint32_t>(static_cast<int32_t>(scaled));
}

// Radius factor of rim vertex i for the variation.
float rimFactor(float a, int i) {
    if (a == 0.0f) return 1.0f;
    struct Row {
        float below;
        float first, third, fourth;  // i = 0, 2, 3
    };
    static const Row kRows[] = {
        {0.2f, 0.5f, 1.0f, 1.0f}, {0.3f, 0.5f, 1.0f, 0.6f}, {0.6f, 1.3f, 0.6f, 1.0f}, {0.8f, 1.3f, 0.6f, 0.3f}};
    Row row{0.0f, 1.3f, 1.0f, 1.0f};  // 0.8 and above
    // The first row whose threshold exceeds a wins; e.g. a = 0.25 picks the 0.3 row, giving 0.5,
    // 1.0, 0.6 for vertices 0, 2, 3 and 1 for the rest.
    for (const Row& candidate : kRows) {
        if (a < candidate.below) {
            row = candidate;
            break;
        }
    }
    if (i == 0) return row.first;
    if (i == 2) return row.third;
    if (i == 3) return row.fourth;
    return 1.0f;
}

std::unique_ptr<PreloadedModel> buildDisc(float a, float b) {
    auto mesh = std::make_unique<PreloadedModel>();
    ModelVertex centre;
    centre.nx = 0.0f;
    centre.ny = 0.0f;
    centre.nz = -1.0f;
    centre.u = 0.5f;
    centre.v = 0.5f;
    mesh->vertices.push_back(centre);

    int n = 6;
    float depth = 1.0f;
    if (a != 0.0f) {
        // The seed is the variation x 1000 truncated (0.25 gives 250), so one variation always
        // yields the same draws; the later size tests override earlier draws.
        seedRandom(static_cast<uint32_t>(static_cast<int32_t>(a * 1000.0f)));
        n = static_cast<int>(randomInt(3, 6));
        if (b > 0.8f) n = static_cast<int>(randomInt(4, 6));
        if (b > 1.2f) n = static_cast<int>(randomInt(5, 7));
        if (b > 1.6f) n = 6;
        depth = 0.5f;
    }
    for (int i = 0; i < n; ++i) {
        const float angle = static_cast<float>(i) * 2.0f * kPi / static_cast<float>(n);
        const float r = rimFactor(a, i);
        ModelVertex rim;
        rim.x = r * std::cos(angle);
        rim.y = r * std::sin(angle);
        rim.z = depth;
        rim.nx = r * std::cos(angle);
        rim.ny = r * std::sin(angle);
        rim.nz = -r;
        rim.u = (std::cos(angle + kPi) + 1.0f) / 2.0f;
        rim.v = (std::sin(angle + kPi) + 1.0f) / 2.0f;
        mesh->vertices.push_back(rim);
    }
    for (int i = 0; i < n; ++i) {
        // Fan triangles (0, i+2, i+1), the last wrapping to rim vertex 1; for n = 3: (0,2,1),
        // (0,3,2), (0,1,3).
        mesh->indices.push_back(0);
        mesh->indices.push_back(static_cast<uint16_t>(i == n - 1 ? 1 : i + 2));
        mesh->indices.push_back(static_cast<uint16_t>(i + 1));
    }
    mesh->boundingSphere.clear();
    for (const ModelVertex& vertex : mesh->vertices) mesh->boundingSphere.addPoint(vertex.x, vertex.y, vertex.z);
    return mesh;
}

} // namespace

PreloadedModel* getDiscMesh(float variation, float size) {
    const uint32_t key = discKey(variation, size);
    auto& cache = discMeshes();
    auto found = cache.find(key);
    if (found != cache.end()) return found->second.get();
    std::unique_ptr<PreloadedModel> mesh = buildDisc(variation, size);
    PreloadedModel* result = mesh.get();
    cache.emplace(key, std::move(mesh));
    return result;
}

void releaseDiscMeshBuffers() {
    for (auto& entry : discMeshes()) releaseModelBuffers(*entry.second);
}

void clearDiscMeshCache() {
    releaseDiscMeshBuffers();
    discMeshes().clear();
}
