// Chunks and the floor's render on the recording device: vertex layout and water quads,
// the terrain layers (one terrain, "invisible", the two strongest blends, coverage by
// share, layers that show nowhere, tables past 100 terrains, lock failures), the render
// twice per frame, the visible rectangle, spiral building and far release, the draw
// guards, the water, device loss and the layer-count labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>

#include "engine/GameLog.h"
#include "platform/DirectXErrors.h"
#include "platform/RecordingRenderDevice.h"
#include "support/PictureFiles.h"
#include "support/TempFolder.h"
#include "terrain/FloorFixture.h"

namespace {

using floortest::FloorFixture;
using platform::RecordedDraw;

// The levels of the 8 x 8 ground pictures' chain (8, 4, 2 and 1 texels a side), which a
// ground cache has too.
constexpr int kGroundPictureLevels = 4;

// The device texture of a ground texture record, compared with a draw's stage 0.
struct TextureHandleCheck {
    LoadedTexture* record;
    bool matches(platform::TextureHandle handle) const { return record && handle && record->texture == handle; }
};

class FloorChunks : public FloorFixture {
protected:
    void SetUp() override {
        FloorFixture::SetUp();
        terrainSets.reserve(400); // the floors' texture entries point into it
        // Real pictures for the white texture, the ground of every terrain and the water.
        writeJpeg("graphics/terrain/white.jpg");
        writeJpeg("graphics/terrain/Reed Marsh");
        writeJpeg("graphics/terrain/Black Peat");
        testsupport::writeFile(root_ + "/mainmod/graphics/terrain/water4.png", testsupport::solidPng(8, 8, 0, 0, 255, 128));
        floor().releaseDeviceObjects();
        floor().restoreDeviceObjects(); // takes the white texture again
        device = static_cast<platform::RecordingRenderDevice*>(view_->device);
        view_->setCamera({0.0f, 0.0f, -60.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f);
    }
    void writeJpeg(const std::string& relative) {
        const std::string path = root_ + "/mainmod/" + relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        testsupport::writeFile(path, testsupport::encodeJpegPicture(8, 8, 1, std::vector<uint8_t>(64, 255), 90));
    }
    int32_t vertex(int32_t r, int32_t c) const { return r * world_->floor->getGridSize() + c; }
    // Paints every cell with the texture, then derives terrains and rebuilds the chunks.
    void paintAll(const std::string& texture) {
        const uint16_t t = static_cast<uint16_t>(floor().addTexture(texture));
        for (int32_t v = 0; v < floor().getVertexCount(); ++v) floor().setCellTexture(v, t);
    }
    void paint(int32_t r, int32_t c, const std::string& texture) {
        floor().setCellTexture(vertex(r, c), static_cast<uint16_t>(floor().addTexture(texture)));
    }
    void derive() {
        floor().updateAllAvailability();
        floor().rebuildChunks(0, 0, floor().getGridSize(), floor().getGridSize());
    }
    // A terrain with its own one-terrain set of the same name.
    Terrain* terrainWithSet(const std::string& name, float visibility) {
        Terrain& t = addTerrainDefinition(name, "");
        t.visibilityMultiplier = visibility;
        addSet(name, {&t});
        return &t;
    }
    int32_t tableIndex(const Terrain* t) {
        const auto& table = floor().getTerrainTable();
        for (size_t i = 0; i < table.size(); ++i)
            if (table[i].terrain == t) return static_cast<int32_t>(i);
        return -1;
    }
    // Alpha of a layer's texel (x from the rows, y from the columns).
    int alphaAt(const FloorChunkLayer& layer, int32_t tx, int32_t ty) {
        platform::LockedRect rect;
        EXPECT_EQ(device->lockTexture(layer.alphaTexture, 0, rect, platform::LockReadOnly), platform::D3D_OK);
        const int alpha = rect.bits[ty * rect.pitch + tx * 4 + 3];
        device->unlockTexture(layer.alphaTexture, 0);
        return alpha;
    }
    // One frame: the two calls the scene makes.
    void frame(float dt) {
        floor().advanceClock(dt);
        view_->device->beginScene();
        floor().render(0, false, false, 0);
        floor().render(0, false, false, 0);
        view_->device->endScene();
    }
    std::vector<RecordedDraw> groundDraws() const {
        std::vector<RecordedDraw> out;
        for (const RecordedDraw& d : device->draws())
            if (d.fvf == kFloorVertexFormat) out.push_back(d);
        return out;
    }
    std::vector<RecordedDraw> waterDraws() const {
        std::vector<RecordedDraw> out;
        for (const RecordedDraw& d : device->draws())
            if (d.fvf == kFloorWaterVertexFormat) out.push_back(d);
        return out;
    }
    platform::RecordingRenderDevice* device = nullptr;
};

// Chunks of two terrains draw once from their ground cache, drawn into both of its levels
// the first time and kept while their layers stay; a rebuild of the layers draws it anew, the
// light preview and a floor without the cache draw the layers, and a chunk of one terrain
// has no cache.
TEST_F(FloorChunks, TwoTerrainChunksDrawOnceFromTheirGroundCacheWhileTheirLayersStay) {
    floor().resize(4);
    paintAll("stone.jpg");
    // Sand over the first chunk row: the two chunks drawn first hold caches, the two after
    // them draw their one layer.
    for (int32_t r = 0; r < 5; ++r)
        for (int32_t c = 0; c < 14; ++c) paint(r, c, "sand.jpg");
    derive();
    const auto targetSwitches = [&] {
        return std::count(device->calls().begin(), device->calls().end(), std::string("setRenderTarget"));
    };
    const auto cached = [&] {
        int n = 0;
        for (int32_t i = 0; i < 2; ++i)
            for (int32_t j = 0; j < 2; ++j) n += floor().cachesGround(floor().chunkIndex(i, j));
        return n;
    };
    struct Step {
        const char* name;
        std::function<void()> before;
        int draws;            // ground draws of the frame
        long switches;        // render-target switches of the frame
        int caches;           // chunks holding a cache afterwards
    };
    // A cache of the 8 x 8 ground pictures has their four levels: a switch to each, and one
    // back to the back buffer.
    const long switchesPerCache = kGroundPictureLevels + 1;
    const std::vector<Step> steps = {
        {"first frame: two caches drawn, level by level", [] {}, 4, 2 * switchesPerCache, 2},
        {"next frame: drawn from them", [] {}, 4, 0, 2},
        {"the layers rebuilt", [&] { floor().rebuildChunks(0, 0, 14, 14); }, 4, 2 * switchesPerCache, 2},
        {"the light preview", [&] { floor().highlightOn(); }, 6, 0, 2},
        {"back from the preview", [&] { floor().highlightOff(); }, 4, 0, 2},
        {"the cache off", [&] { floor().useGroundCache(false); }, 6, 0, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.before();
        device->clearRecord();
        device->beginScene();
        view_->renderScene(0.016f);
        device->endScene();
        const std::vector<RecordedDraw> draws = groundDraws();
        EXPECT_EQ(static_cast<int>(draws.size()), step.draws);
        EXPECT_EQ(targetSwitches(), step.switches);
        EXPECT_EQ(cached(), step.caches);
        // The back buffer is drawn into again afterwards, with its depth surface.
        EXPECT_FALSE(device->getRenderTarget());
        EXPECT_TRUE(device->getDepthStencilSurface());
        int whole = 0;
        for (const RecordedDraw& d : draws) whole += d.primitiveCount == 72u;
        EXPECT_GE(whole, 2);
        // A pass from a cache clamps its picture and does not blend (the same picture at less
        // cost); every layer drawn after it mirrors its ground and blends, as before.
        std::set<uint32_t> caches;
        for (int32_t i = 0; i < 2; ++i)
            for (int32_t j = 0; j < 2; ++j) caches.insert(floor().chunkAt(floor().chunkIndex(i, j)).groundCache.id);
        caches.erase(0u);
        for (const RecordedDraw& d : draws) {
            const bool fromCache = caches.count(d.states.textures[0].id) > 0;
            const uint32_t address = rs(fromCache ? platform::TextureAddress::Clamp : platform::TextureAddress::Mirror);
            EXPECT_EQ(d.states.get(0, platform::SamplerState::AddressU), address);
            EXPECT_EQ(d.states.get(0, platform::SamplerState::AddressV), address);
            EXPECT_EQ(d.states.get(platform::RenderState::AlphaBlendEnable), fromCache ? 0u : 1u);
        }
        // The layers drawn into a cache mirror their ground and blend too, also when the
        // chunk before was drawn from its cache.
        for (const RecordedDraw& d : device->draws()) {
            if (!d.states.renderTarget) continue;
            EXPECT_EQ(d.states.get(0, platform::SamplerState::AddressU), rs(platform::TextureAddress::Mirror));
            EXPECT_EQ(d.states.get(platform::RenderState::AlphaBlendEnable), 1u);
        }
    }
}

// A map's first frame does not draw every chunk's ground cache at once: a frame draws at most
// four, the chunks past them draw their layers, and the next frames draw the rest; a rebuild of
// every chunk's layers is spread over frames in the same way.
TEST_F(FloorChunks, GroundCachesAreDrawnAFewAFrameAndTheOthersDrawTheirLayersMeanwhile) {
    floor().resize(20); // 5 x 5 chunks, all in view
    paintAll("stone.jpg");
    const int32_t w = floor().getGridSize();
    for (int32_t r = 3; r < w - 1; r += 6)
        for (int32_t c = 3; c < w - 1; c += 6) paint(r, c, "sand.jpg"); // sand in every chunk
    derive();
    const int32_t side = floor().getChunkLimit();
    ASSERT_GE(side, 5);
    const auto cached = [&] {
        int n = 0;
        for (int32_t i = 0; i < side; ++i)
            for (int32_t j = 0; j < side; ++j) n += floor().cachesGround(floor().chunkIndex(i, j));
        return n;
    };
    const auto drawFrame = [&] {
        device->clearRecord();
        device->beginScene();
        view_->renderScene(0.016f);
        device->endScene();
        // Draws into a cache, one per layer and level: two layers, each level of the chain.
        int intoCaches = 0;
        for (const RecordedDraw& d : device->draws()) intoCaches += d.states.renderTarget ? 1 : 0;
        return intoCaches / (2 * kGroundPictureLevels);
    };
    for (const char* when : {"the first frames", "after every chunk's layers were rebuilt"}) {
        SCOPED_TRACE(when);
        int frames = 0, drawn = 0;
        std::vector<int> perFrame;
        while (frames < 40) {
            const int before = cached();
            const int built = drawFrame();
            perFrame.push_back(built);
            ++frames;
            drawn += built;
            EXPECT_LE(built, 4);
            // Every chunk of two terrains shows, from its cache or from its two layers.
            const std::vector<RecordedDraw> draws = groundDraws();
            const int fromCaches = cached();
            EXPECT_EQ(static_cast<int>(draws.size()), fromCaches + 2 * (side * side - fromCaches)) << frames;
            if (built == 0 && cached() == before) break;
        }
        EXPECT_EQ(perFrame.front(), 4);
        EXPECT_EQ(drawn, side * side);
        EXPECT_EQ(cached(), side * side);
        floor().rebuildChunks(0, 0, w, w);
    }
}

TEST_F(FloorChunks, GeometryAndWater) {
    floor().resize(4); // N = 7, W = 14, 2 x 2 chunks drawn
    ASSERT_EQ(floor().getChunkLimit(), 2);
    for (int32_t r = 0; r < 14; ++r)
        for (int32_t c = 0; c < 14; ++c) floor().setVertexHeight(vertex(r, c), 0.25f * float(r) - 0.5f * float(c));
    floor().setVertexHeight(vertex(12, 11), 7.1f); // under water, in chunk (1, 1)
    derive();
    calculateLights(&floor(), 0, 0, 0, 0);
    floor().rebuildChunks(0, 0, 14, 14);
    const FloorChunk& chunk = floor().chunkAt(floor().chunkIndex(1, 1));
    ASSERT_EQ(chunk.vertices.size(), 49u);
    for (int32_t a = 0; a <= 6; ++a)
        for (int32_t b = 0; b <= 6; ++b) {
            const FloorVertex& v = chunk.vertices[size_t(a * 7 + b)];
            EXPECT_EQ(v.x, float(6 + a - 7) * 1.5f);
            EXPECT_EQ(v.y, float(6 + b - 7) * 1.5f);
            EXPECT_EQ(v.z, floor().getVertexHeight(vertex(6 + a, 6 + b)));
            EXPECT_FLOAT_EQ(v.gu, a / 6.0f);
            EXPECT_FLOAT_EQ(v.gv, 1.0f - b / 6.0f);
            EXPECT_FLOAT_EQ(v.au, a / 6.0f * 0.75f + 0.125f);
            EXPECT_FLOAT_EQ(v.av, b / 6.0f * 0.75f + 0.125f);
            EXPECT_EQ(v.diffuse, 0xFF000000u);
        }
    EXPECT_EQ(chunk.topHeight, 7.1f);
    EXPECT_FLOAT_EQ(chunk.sphere.localCenter[0], (9 - 7) * 1.5f);
    EXPECT_FLOAT_EQ(chunk.sphere.localCenter[1], (9 - 7) * 1.5f);
    // The buffer holds the list.
    void* data = nullptr;
    ASSERT_EQ(device->lockVertexBuffer(chunk.vertexBuffer, 0, 0, data, platform::LockReadOnly), platform::D3D_OK);
    EXPECT_EQ(std::memcmp(data, chunk.vertices.data(), 49 * sizeof(FloorVertex)), 0);
    device->unlockVertexBuffer(chunk.vertexBuffer);
    // The water quad over the chunk at the sea level, coloured by its last vertex's light.
    ASSERT_EQ(chunk.waterVertices.size(), 4u);
    EXPECT_EQ(chunk.waterIndexes, (std::vector<uint16_t>{0, 2, 1, 0, 3, 2}));
    const float corners[4][4] = {{6, 6, 0, 0}, {12, 6, 1, 0}, {12, 12, 1, 1}, {6, 12, 0, 1}};
    for (int k = 0; k < 4; ++k) {
        const FloorWaterVertex& w = chunk.waterVertices[size_t(k)];
        EXPECT_EQ(w.x, (corners[k][0] - 7) * 1.5f);
        EXPECT_EQ(w.y, (corners[k][1] - 7) * 1.5f);
        EXPECT_EQ(w.z, 7.0f);
        EXPECT_EQ(w.u, corners[k][2]);
        EXPECT_EQ(w.v, corners[k][3]);
        EXPECT_EQ(w.diffuse, floor().getLitColour(vertex(12, 12)));
    }
    EXPECT_TRUE(floor().chunkAt(floor().chunkIndex(0, 0)).waterVertices.empty());
}

TEST_F(FloorChunks, LayersOfOneTerrainInvisibleAndTwoStrongestBlends) {
    floor().resize(4);
    paintAll("stone.jpg"); // Black Peat everywhere
    derive();
    const int32_t peat = tableIndex(&terrains[1]);
    for (int32_t i = 0; i < 2; ++i)
        for (int32_t j = 0; j < 2; ++j) {
            const FloorChunkLayers& block = floor().getChunkLayers(floor().chunkIndex(i, j));
            const FloorChunkLayer& layer = block.layers[size_t(peat)];
            EXPECT_EQ(layer.alphaTexture, floor().getWhiteTexture());
            EXPECT_TRUE(layer.alphaTexture);
            EXPECT_EQ(layer.startIndex, 0);
            EXPECT_EQ(layer.triangleCount, 72);
            EXPECT_EQ(layer.ready, FloorChunkLayer::kComplete);
            EXPECT_FALSE(block.indexBuffer) << "the shared pattern";
        }
    // One "invisible" cell removes the ground of the chunks whose margin holds it.
    paint(5, 2, "invisible");
    derive();
    const auto layerCount = [&](int32_t i, int32_t j) {
        const FloorChunkLayers& block = floor().getChunkLayers(floor().chunkIndex(i, j));
        return std::count_if(block.layers.begin(), block.layers.end(), [](const FloorChunkLayer& l) { return bool(l.alphaTexture); });
    };
    EXPECT_EQ(layerCount(0, 0), 0);
    EXPECT_EQ(layerCount(1, 0), 0);
    EXPECT_GE(layerCount(0, 1), 1);
    EXPECT_GE(layerCount(1, 1), 1);

    // Three terrains meet at vertex (6, 6): rows below 6 Peat, the rest Reed left of
    // column 6 and Moss from it. There Moss and Peat are the two strongest; Reed drops.
    Terrain* moss = terrainWithSet("Pale Moss", 1.0f);
    paintAll("stone.jpg");
    for (int32_t r = 6; r < 14; ++r)
        for (int32_t c = 0; c < 14; ++c) paint(r, c, c < 6 ? "sand.jpg" : "Pale Moss");
    derive();
    const FloorChunkLayers& block = floor().getChunkLayers(floor().chunkIndex(1, 1)); // r0 = c0 = 6
    const FloorChunkLayer& peatLayer = block.layers[size_t(peat)];
    const FloorChunkLayer& reedLayer = block.layers[size_t(tableIndex(&terrains[0]))];
    const FloorChunkLayer& mossLayer = block.layers[size_t(tableIndex(moss))];
    ASSERT_TRUE(peatLayer.alphaTexture && reedLayer.alphaTexture && mossLayer.alphaTexture);
    EXPECT_EQ(alphaAt(reedLayer, 1, 1), 0);
    EXPECT_GT(alphaAt(peatLayer, 1, 1), 0);
    EXPECT_GT(alphaAt(mossLayer, 1, 1), 0);
    // Nowhere do three layers show at one texel.
    for (int32_t x = 0; x < 8; ++x)
        for (int32_t y = 0; y < 8; ++y) {
            int shown = 0;
            for (const FloorChunkLayer* l : {&peatLayer, &reedLayer, &mossLayer}) shown += alphaAt(*l, x, y) > 0;
            EXPECT_LE(shown, 2) << x << " " << y;
        }
    // The first layer in table order covers the whole chunk; the index buffer is the chunk's.
    const FloorChunkLayer* first = nullptr;
    for (const FloorChunkLayer& l : block.layers)
        if (l.alphaTexture && !first) first = &l;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->startIndex, 0);
    EXPECT_EQ(first->triangleCount, 72);
    EXPECT_TRUE(block.indexBuffer);
}

TEST_F(FloorChunks, CoverageFollowsTheShareAndALayerShowingNowhereIsReleased) {
    // One cell of a weak terrain in Peat: at its own vertex its share is 2.25 v^2 over
    // 2.25 v^2 + 2.343^2; elsewhere it stays under 0.07.
    struct Case {
        float visibility;
        int32_t squares; // flagged squares of the chunk
        int alpha;       // its texel at the cell's vertex
    };
    const Case cases[] = {
        {1.0f, 9, 74},    // share 0.29: the 3 x 3 squares around
        {0.707f, 5, 43},  // 0.17: the centre and the four beside
        {0.52f, 1, 25},   // 0.10: the centre only
        {0.3f, 0, -1},    // 0.036: an alpha texture, no triangles, released
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.visibility);
        freshWorld();
        floor().resize(4);
        const std::string name = "Moss " + std::to_string(k++);
        Terrain* moss = terrainWithSet(name, c.visibility);
        paintAll("stone.jpg");
        paint(8, 8, name); // chunk (1, 1), local vertex (2, 2), texel (3, 3)
        derive();
        const FloorChunkLayers& block = floor().getChunkLayers(floor().chunkIndex(1, 1));
        const FloorChunkLayer& layer = block.layers[size_t(tableIndex(moss))];
        if (c.squares == 0) {
            EXPECT_FALSE(layer.alphaTexture);
            EXPECT_EQ(layer.triangleCount, 0);
            continue;
        }
        ASSERT_TRUE(layer.alphaTexture);
        EXPECT_EQ(layer.triangleCount, 2 * c.squares);
        EXPECT_EQ(layer.startIndex, 72 * 3);
        EXPECT_NEAR(alphaAt(layer, 3, 3), c.alpha, 1);
        EXPECT_EQ(layer.vertexUses, 5) << "its own vertex and the four beside it";
    }
}

TEST_F(FloorChunks, ATableOfMoreThan100TerrainsDrawsEveryLayer) {
    floor().resize(4);
    writeJpeg("graphics/terrain/Heath 110");
    writeJpeg("graphics/terrain/Heath 111");
    std::vector<Terrain*> many;
    for (int i = 0; i < 120; ++i) many.push_back(terrainWithSet("Heath " + std::to_string(i), 1.0f));
    for (Terrain* t : many) floor().addTerrain(t);
    paintAll("Heath 110");
    for (int32_t r = 9; r < 14; ++r)
        for (int32_t c = 0; c < 14; ++c) paint(r, c, "Heath 111");
    derive();
    ASSERT_EQ(tableIndex(many[111]), 111);
    frame(0.016f);
    const std::vector<RecordedDraw> draws = groundDraws();
    ASSERT_FALSE(draws.empty());
    // Every layer with an alpha texture is drawn; chunks (1, 0) and (1, 1) blend 110 and 111
    // (and the cells of the last row, never derived, which stay at table entry 0).
    for (int32_t i = 0; i < 2; ++i)
        for (int32_t j = 0; j < 2; ++j) {
            const int32_t number = floor().chunkIndex(i, j);
            const FloorChunkLayers& block = floor().getChunkLayers(number);
            const auto layers = std::count_if(block.layers.begin(), block.layers.end(),
                                              [](const FloorChunkLayer& l) { return bool(l.alphaTexture); });
            EXPECT_EQ(floor().chunkAt(number).layersDrawn, layers);
            EXPECT_TRUE(block.layers[110].alphaTexture);
            EXPECT_EQ(bool(block.layers[111].alphaTexture), i == 1);
        }
    int drawnWith111 = 0;
    const TextureHandleCheck ground111{floor().getTerrainTable()[111].groundTexture};
    for (const RecordedDraw& d : draws) drawnWith111 += ground111.matches(d.states.textures[0]);
    EXPECT_EQ(drawnWith111, 2);
    EXPECT_EQ(floor().chunkAt(floor().chunkIndex(1, 1)).lastLayer, 111);
}

TEST_F(FloorChunks, TheRenderDrawsTheGroundOnceAFrameAndKeepsItsGuards) {
    floor().resize(4);
    paintAll("stone.jpg");
    for (int32_t r = 9; r < 14; ++r)
        for (int32_t c = 0; c < 14; ++c) paint(r, c, "sand.jpg");
    derive();
    floor().useGroundCache(false); // each layer drawn (the cache has its own test below)
    device->clearRecord();
    // Through the scene: the floor hangs in layers 0 and 2 and draws its ground once.
    const bool parity = floor().getFrameParity();
    device->beginScene();
    view_->renderScene(0.016f);
    device->endScene();
    EXPECT_EQ(floor().getFrameParity(), parity);
    std::vector<RecordedDraw> draws = groundDraws();
    int expected = 0;
    for (int32_t i = 0; i < 2; ++i)
        for (int32_t j = 0; j < 2; ++j) expected += floor().chunkAt(floor().chunkIndex(i, j)).layersDrawn;
    ASSERT_EQ(static_cast<int>(draws.size()), expected);
    EXPECT_EQ(expected, 6); // two chunks of one terrain, two of two
    // The first layer of a chunk is opaque (stage 1 off), the second blends through its
    // alpha texture; mirrored ground, wrapped alpha.
    int opaque = 0, blended = 0;
    for (const RecordedDraw& d : draws) {
        EXPECT_TRUE(d.indexed);
        EXPECT_EQ(d.states.get(0, platform::SamplerState::AddressU), platform::rs(platform::TextureAddress::Mirror));
        EXPECT_EQ(d.states.get(1, platform::SamplerState::AddressU), platform::rs(platform::TextureAddress::Wrap));
        EXPECT_EQ(d.states.get(platform::RenderState::AlphaBlendEnable), 1u);
        EXPECT_EQ(d.states.get(platform::RenderState::Lighting), 0u);
        const uint32_t op = d.states.get(1, platform::TextureStageState::ColorOp);
        if (op == platform::rs(platform::TextureOp::Disable)) {
            ++opaque;
        } else {
            ++blended;
            EXPECT_EQ(op, platform::rs(platform::TextureOp::SelectArg1));
            EXPECT_EQ(d.states.get(1, platform::TextureStageState::AlphaArg1), platform::rs(platform::TextureArg::Texture));
            EXPECT_TRUE(d.states.textures[1]);
        }
    }
    EXPECT_EQ(opaque, 4);
    EXPECT_EQ(blended, 2);

    // Nothing while the device is lost, not even the parity.
    view_->deviceLost = true;
    device->clearRecord();
    device->beginScene();
    floor().render(0, false, false, 0);
    device->endScene();
    EXPECT_EQ(floor().getFrameParity(), parity);
    EXPECT_EQ(device->drawCount(), 0u);
    view_->deviceLost = false;

    // A layer whose alpha texture could not be locked is never ready: logged, skipped.
    device->failTextureCreation(platform::D3DERR_INVALIDCALL, 0, 1);
    getGameLog().flush();
    floor().rebuildChunks(6, 0, 6, 0); // chunks (0, 0) and (1, 0); (1, 0) holds two terrains
    EXPECT_NE(getGameLog().text().find("Couldn't lock alpha texture\n"), std::string::npos);
    device->clearRecord();
    frame(0.016f);
    EXPECT_NE(getGameLog().text().find("Floor render error (type 3) in index"), std::string::npos);
}

TEST_F(FloorChunks, LayersPastTheIndexLimitAreLoggedAndSkipped) {
    // Every cell its own terrain: chunk (1, 1) blends the 64 of its cells and margin, and
    // the later layers' parts of its index list start past 1999.
    floor().resize(4);
    const auto patch = [](int32_t r, int32_t c) { return "Patch " + std::to_string(r) + "/" + std::to_string(c); };
    for (int32_t r = 0; r < 14; ++r)
        for (int32_t c = 0; c < 14; ++c) terrainWithSet(patch(r, c), 1.0f);
    for (int32_t r = 0; r < 14; ++r)
        for (int32_t c = 0; c < 14; ++c) paint(r, c, patch(r, c));
    derive();
    getGameLog().flush();
    device->clearRecord();
    frame(0.016f);
    const int32_t number = floor().chunkIndex(1, 1);
    const FloorChunkLayers& block = floor().getChunkLayers(number);
    int late = 0;
    for (const FloorChunkLayer& l : block.layers) late += l.alphaTexture && l.startIndex > 1999;
    ASSERT_GT(late, 0);
    const std::string log = getGameLog().text();
    EXPECT_NE(log.find("Floor render error (type 2) in index" + std::to_string(number) + "\n"), std::string::npos);
    for (const RecordedDraw& d : groundDraws()) {
        ASSERT_FALSE(d.indices.empty());
        EXPECT_LE(d.primitiveCount, 499u);
    }
    EXPECT_EQ(floor().chunkAt(number).layersDrawn,
              std::count_if(block.layers.begin(), block.layers.end(), [](const FloorChunkLayer& l) { return bool(l.alphaTexture); }));
}

TEST_F(FloorChunks, VisibleRectangleSpiralBuildingAndFarRelease) {
    floor().resize(100); // N = 71: 23 x 23 chunks
    paintAll("stone.jpg");
    derive();
    view_->setCamera({0.0f, 0.0f, -32.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f);
    frame(0.016f);
    // Lit chunks are the union of the rectangles at the three heights, one chunk wider.
    FloorRange want = floor().getVisibleChunkRange(8.0f);
    for (const float h : {0.0235f, -10.0f}) {
        const FloorRange more = floor().getVisibleChunkRange(h);
        want.rowStart = std::min(want.rowStart, more.rowStart), want.rowEnd = std::max(want.rowEnd, more.rowEnd);
        want.columnStart = std::min(want.columnStart, more.columnStart);
        want.columnEnd = std::max(want.columnEnd, more.columnEnd);
    }
    want.rowStart -= 1, want.columnStart -= 1, want.rowEnd += 1, want.columnEnd += 1;
    ASSERT_GT(want.rowStart, 0);
    ASSERT_LT(want.rowEnd, 23);
    std::set<int32_t> built;
    for (int32_t i = 0; i < 23; ++i)
        for (int32_t j = 0; j < 23; ++j) {
            const FloorChunk& chunk = floor().chunkAt(floor().chunkIndex(i, j));
            const bool inside = i >= want.rowStart && i < want.rowEnd && j >= want.columnStart && j < want.columnEnd;
            EXPECT_EQ(chunk.nextLightUpdate > 0.0f, inside) << i << " " << j;
            EXPECT_EQ(chunk.built, inside) << i << " " << j << " built in one call in a game world";
        }
    const size_t visibleCount = floor().getBuiltChunks().size();
    EXPECT_EQ(visibleCount, size_t((want.rowEnd - want.rowStart) * (want.columnEnd - want.columnStart)));

    // Far away and more than 2 s later the old chunks go; chunks still near stay.
    view_->setCamera({60.0f, 60.0f, -32.0f}, {60.0f, 60.0f, 0.0f}, 0.0f, 0.0f);
    frame(1.0f);
    const int32_t centre = floor().chunkIndex((want.rowStart + want.rowEnd) / 2, (want.columnStart + want.columnEnd) / 2);
    EXPECT_TRUE(floor().chunkAt(centre).built) << "drawn a second ago";
    frame(1.5f);
    EXPECT_FALSE(floor().chunkAt(centre).built);
    for (const int32_t number : floor().getBuiltChunks()) EXPECT_TRUE(floor().chunkAt(number).built);

    for (const bool editor : {true, false}) {
        SCOPED_TRACE(editor ? "the editor" : "the title screen");
        // A world with the rebuild flag (the editor's, the title screen's) builds one chunk per
        // call, from the centre outwards.
        currentWorld = nullptr;
        delete world_;
        getModConfig().worldSize = 40.0;
        world_ = new World(view_, editor, true);
        currentWorld = world_;
        if (!editor) floor().resize(40); // the title screen's floor comes with its map
        view_->setCamera({0.0f, 0.0f, -32.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f);
        std::vector<int32_t> order;
        for (int f = 0; f < 400 && order.size() < 1000; ++f) {
            frame(0.016f);
            const std::vector<int32_t>& list = floor().getBuiltChunks();
            ASSERT_LE(list.size(), order.size() + 1) << "one chunk per call";
            if (list.size() == order.size()) break;
            order = list;
        }
        ASSERT_FALSE(order.empty());
        int32_t last = 0;
        for (const int32_t number : order) {
            const FloorChunk& chunk = floor().chunkAt(number);
            const FloorChunk& first = floor().chunkAt(order[0]);
            const int32_t distance = std::max(std::abs(chunk.chunkRow - first.chunkRow), std::abs(chunk.chunkColumn - first.chunkColumn));
            EXPECT_GE(distance, last);
            last = distance;
        }
        EXPECT_GE(last, 2);
        // It keeps what it built, however far the camera goes.
        view_->setCamera({45.0f, 45.0f, -32.0f}, {45.0f, 45.0f, 0.0f}, 0.0f, 0.0f);
        frame(3.0f);
        frame(3.0f);
        for (const int32_t number : order) EXPECT_TRUE(floor().chunkAt(number).built) << number;
    }
}

TEST_F(FloorChunks, WaterWavesAndScrolls) {
    floor().resize(4);
    paintAll("stone.jpg");
    floor().setVertexHeight(vertex(3, 3), 7.5f);
    derive();
    floor().setWaterSpeed(2.0f);
    device->clearRecord();
    frame(3.0f);
    const std::vector<RecordedDraw> water = waterDraws();
    ASSERT_EQ(water.size(), 1u);
    const RecordedDraw& d = water[0];
    EXPECT_TRUE(d.fromMemory);
    EXPECT_EQ(d.primitiveCount, 2u);
    EXPECT_EQ(d.states.get(platform::RenderState::ZWriteEnable), 0u);
    const float t = 3.0f;
    const float base[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (uint32_t k = 0; k < 4; ++k) {
        const vmath::Vector3 p = d.position(k);
        EXPECT_FLOAT_EQ(p.z, 7.0f + 0.2f * std::sin(p.x + p.y + t) + 0.05f * std::sin(2 * p.x + 2 * p.y + 2.3f * t));
        EXPECT_LE(std::fabs(p.z - 7.0f), 0.25f);
        float uv[2];
        std::memcpy(uv, d.vertices.data() + k * 36 + 28, 8);
        EXPECT_FLOAT_EQ(uv[0], base[k][0] + 2.0f * t * 0.01f);
        EXPECT_FLOAT_EQ(uv[1], base[k][1] + 2.0f * t * 0.01f);
    }
    EXPECT_EQ(device->currentStates().get(platform::RenderState::Lighting), 1u);
}

TEST_F(FloorChunks, DeviceLossReleasesTheBuffersAndTheRestoreRebuildsThem) {
    floor().resize(4);
    paintAll("stone.jpg");
    derive();
    frame(0.016f);
    const size_t before = groundDraws().size();
    ASSERT_GT(before, 0u);
    floor().releaseDeviceObjects();
    for (int32_t i = 0; i < 2; ++i)
        for (int32_t j = 0; j < 2; ++j) EXPECT_FALSE(floor().chunkAt(floor().chunkIndex(i, j)).vertexBuffer);
    floor().restoreDeviceObjects();
    device->clearRecord();
    frame(0.016f);
    EXPECT_EQ(groundDraws().size(), before);
}

TEST_F(FloorChunks, TheEditorLabelsChunksOfThreeLayersOrMore) {
    currentWorld = nullptr;
    delete world_;
    getModConfig().worldSize = 4.0;
    world_ = new World(view_, true);
    currentWorld = world_;
    terrainWithSet("Pale Moss", 1.0f);
    paintAll("stone.jpg");
    for (int32_t r = 9; r < 14; ++r)
        for (int32_t c = 0; c < 14; ++c) paint(r, c, c < 9 ? "sand.jpg" : "Pale Moss");
    derive();
    view_->clearDrawLayersForTests();
    for (int f = 0; f < 4; ++f) {
        frame(0.016f);
        floor().drawLayerCountLabels();
    }
    EXPECT_EQ(view_->queuedCountForTests(), 0) << "off until asked";
    floor().setShowLayerCount(true);
    frame(0.016f);
    floor().drawLayerCountLabels();
    int labels = 0, shadows = 0;
    for (int layer = 0; layer < 3; ++layer)
        for (const GuiDrawCommand& c : view_->queuedCommandsForTests(layer))
            if (c.kind == GuiDrawKind::Text) {
                EXPECT_EQ(c.text, "3");
                ++labels;
                // The black copy is the white label's shadow, not a second label.
                shadows += c.role == GuiDrawRole::Shadow && c.outlineColor == 0xFF000000u ? 1 : 0;
            }
    EXPECT_EQ(labels, 2) << "a black label and a white one over it, for chunk (1, 1)";
    EXPECT_EQ(shadows, 1);
}

} // namespace
