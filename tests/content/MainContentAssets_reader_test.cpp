// The bundled main content's particle types, terrain and models: they load in developer
// mode without a report, and every texture they name exists (none needs the stand-by
// picture).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "content/ContentFixture.h"
#include "content/LoadInfo.h"
#include "content/ObjectCache.h"
#include "content/ParticleType.h"
#include "content/SoundDefinition.h"
#include "content/Terrain.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"

namespace {

using contenttest::reports;

// The picture decodes from its own file into a texture with a full mip chain.
void expectOwnPicture(LoadedTexture* texture) {
    EXPECT_TRUE(texture->getD3DTexture(true)) << texture->resolvedPath;
    EXPECT_TRUE(texture->loadedFromOwnPath) << texture->resolvedPath;
    EXPECT_FALSE(texture->failed) << texture->resolvedPath;
}

class MainContentAssetsTest : public contenttest::ContentFixture {
protected:
    void SetUp() override {
        ContentFixture::SetUp();
        useScriptedViewForTests(ScriptedView());
        view_.emplace();
        theView = &*view_;
        errorhooks::setErrorBoxHandler([](const std::string& message) { reports().push_back(message); });
    }
    void TearDown() override {
        for (Terrain& terrain : terrains) terrain.releaseTextures();
        particleTypeTable.clear();
        clearPreloadedModels();
        theView = nullptr;
        view_.reset();
        useScriptedViewForTests(std::nullopt);
        ContentFixture::TearDown();
    }
    std::optional<View> view_;
};

TEST_F(MainContentAssetsTest, ParticlesTerrainAndModelsOfTheFen) {
    std::filesystem::current_path(TALLOWFEN_SOURCE_DIR);
    activateMainContent();
    errorhooks::setDeveloperModeQuery([] { return true; });
    load_info();
    EXPECT_EQ(reports(), std::vector<std::string>{});

    EXPECT_GT(particleTypeTable.size(), 1u);
    for (const auto& [id, type] : particleTypeTable) {
        if (id < 0) continue;
        ASSERT_NE(type.textureHandle, nullptr) << type.name;
        expectOwnPicture(type.textureHandle);
        EXPECT_EQ(InfoHandler::getParticleTypeId(type.name), id);
    }

    ASSERT_FALSE(terrains.empty());
    size_t ownSets = 0;
    for (TerrainSet& set : terrainSets) {
        if (!set.single) ++ownSets;
        EXPECT_FALSE(set.ground.empty()) << set.name;
    }
    EXPECT_GT(ownSets, 0u);
    for (Terrain& terrain : terrains) {
        EXPECT_FALSE(terrain.props.empty()) << terrain.name;
        EXPECT_NE(InfoHandler::getSound(terrain.footStepSound), nullptr) << terrain.name;
        terrain.loadTextures();
        for (const TerrainProp& prop : terrain.props) {
            for (LoadedTexture* texture : {prop.floorPropTexture, prop.treeFoliageTexture, prop.treeTrunkTexture})
                if (texture) expectOwnPicture(texture);
            ASSERT_EQ(prop.rockTextures.size(), prop.rockTexture.size());
            for (LoadedTexture* texture : prop.rockTextures) expectOwnPicture(texture);
        }
        terrain.releaseTextures();
    }

    ASSERT_GE(preloadedModels.size(), 2u);
    for (const auto& model : preloadedModels) {
        EXPECT_FALSE(model->indices.empty()) << model->name;
        EXPECT_EQ(model->indices.size() % 3, 0u) << model->name;
        EXPECT_GT(model->boundingSphere.localRadius, 0.0f) << model->name;
    }
    EXPECT_NE(getPreloadedModelFile("models\\fen\\eel_trap.obj", true), nullptr);
}

} // namespace
