// Terrain props, terrains and terrain sets: defaults, prop copies, set order and lookups,
// the set reports, and texture references that load and release in balance.
#include <gtest/gtest.h>

#include <optional>

#include "content/ContentFixture.h"
#include "content/Terrain.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"

namespace {

using contenttest::reports;

// References held on the view's texture records, summed.
int32_t terrainTextureReferences() {
    // The sum covers every texture record in theView, so tests compare it to a baseline taken
    // before loading rather than to zero.
    int32_t sum = 0;
    for (const auto& entry : theView->textures) sum += entry.second->referenceCount;
    return sum;
}

// Loads the record's picture and tells whether its own file served (not a fallback).
bool terrainServedByOwnFile(LoadedTexture* texture) {
    // Asks for the texture so it is loaded before loadedFromOwnPath is read.
    texture->getD3DTexture(true);
    return texture->loadedFromOwnPath;
}

class TerrainTest : public contenttest::ContentFixture {
protected:
    // Each test gets a fresh View in view_, and theView points at it.
    void SetUp() override {
        ContentFixture::SetUp();
        useScriptedViewForTests(ScriptedView());
        view_.emplace();
        theView = &*view_;
        // The view hooks its own error box; the reports are collected here instead.
        errorhooks::setErrorBoxHandler([](const std::string& message) { reports().push_back(message); });
    }
    // Textures are released while the view still exists, because their records are listed in
    // theView; only then are the tables cleared and the view destroyed.
    void TearDown() override {
        for (Terrain& terrain : terrains) terrain.releaseTextures();
        terrainSets.clear();
        terrains.clear();
        theView = nullptr;
        view_.reset();
        useScriptedViewForTests(std::nullopt);
        ContentFixture::TearDown();
    }

    std::vector<std::string> setNames() const {
        std::vector<std::string> names;
        // Single-terrain sets get a leading "*" so one list shows both the kind and the order.
        for (const TerrainSet& set : terrainSets) names.push_back(std::string(set.single ? "*" : "") + set.name);
        return names;
    }
    static std::vector<std::string> names(const std::vector<Terrain*>& role) {
        std::vector<std::string> out;
        for (const Terrain* terrain : role) out.push_back(terrain->name);
        return out;
    }

    // Held in an optional so TearDown can destroy the view at a chosen point, after the textures
    // are released.
    std::optional<View> view_;
};

TEST_F(TerrainTest, PropsTakeTheirDefaultsAndTerrainsHoldCopies) {
    // bare sets nothing; willow has foliage without sway; stiff has foliage and its own sway;
    // stones sets the rock, object and flag keys.
    writeMain("script/terrainprops.ini",
        "[bare]\n[willow]\ntreeFoliage=f.png\ntreeTrunk=t.png\n[stiff]\ntreeFoliage=f.png\nsway=0.25\n"
        "[stones]\nrockTexture=a.png, b.png\nobject=objects\\post.ob2\nonTopOfGround=false\nusePerlin=true\n");
    // peat names bare, an unknown prop, willow and bare again; water has no props key.
    writeMain("script/terrain.ini",
        "[peat]\nprops=bare, nothing, willow, bare\nfootStepSound=mud\nvisibilityMultiplier=0.5\n[water]\n");
    // The mod's add file appends gravel after the main terrains, so it gets index 2.
    writeMod("script_add/terrain.ini", "[gravel]\nprops=stones\n");
    activateMod(false);
    InfoHandler::loadTerrain();

    ASSERT_EQ(terrains.size(), 3u);
    const Terrain& peat = terrains[0];
    EXPECT_EQ(peat.index, 0);
    EXPECT_EQ(peat.footStepSound, "mud");
    EXPECT_EQ(peat.visibilityMultiplier, 0.5f);
    ASSERT_EQ(peat.props.size(), 3u); // the unknown name is passed over, the repeat copied twice
    EXPECT_EQ(peat.props[0].name, "bare");
    EXPECT_EQ(peat.props[1].name, "willow");
    EXPECT_EQ(peat.props[2].name, "bare");

    const TerrainProp& bare = peat.props[0];
    EXPECT_EQ(bare.minSize, 1.0f);
    EXPECT_EQ(bare.maxSize, 1.0f);
    EXPECT_EQ(bare.minHeight, 2.0f);
    EXPECT_EQ(bare.maxHeight, 2.0f);
    EXPECT_EQ(bare.minFoliageHeight, 3.0f);
    EXPECT_EQ(bare.maxFoliageHeight, 3.0f);
    EXPECT_EQ(bare.probability, 0.1f);
    EXPECT_EQ(bare.randomizeLocation, 0.1f);
    EXPECT_EQ(bare.heightMin, 0.0f);
    EXPECT_EQ(bare.heightMax, 0.0f);
    EXPECT_EQ(bare.slopeProbability, 0.0f);
    EXPECT_TRUE(bare.onTopOfGround);
    EXPECT_FALSE(bare.usePerlin);
    EXPECT_EQ(bare.sway, 0.0f);
    EXPECT_EQ(peat.props[1].sway, 1.0f); // foliage and no "sway"
    EXPECT_EQ(peat.props[1].treeTrunk, "t.png");

    EXPECT_TRUE(terrains[1].props.empty());
    EXPECT_EQ(terrains[1].visibilityMultiplier, 1.0f);
    const Terrain& gravel = terrains[2];
    EXPECT_EQ(gravel.index, 2);
    ASSERT_EQ(gravel.props.size(), 1u);
    EXPECT_EQ(gravel.props[0].rockTexture, (std::vector<std::string>{"a.png", "b.png"}));
    EXPECT_EQ(gravel.props[0].object, std::vector<std::string>{"objects\\post.ob2"});
    EXPECT_FALSE(gravel.props[0].onTopOfGround);
    EXPECT_TRUE(gravel.props[0].usePerlin);
    EXPECT_EQ(InfoHandler::getTerrain("gravel"), &terrains[2]);
    // Terrain names match with case.
    EXPECT_EQ(InfoHandler::getTerrain("Gravel"), nullptr);

    // "stiff" was never named by a terrain; its sway is its own.
    writeMain("script/terrain.ini", "[x]\nprops=stiff\n");
    InfoHandler::loadTerrain();
    EXPECT_EQ(terrains[0].props.at(0).sway, 0.25f);
}

TEST_F(TerrainTest, SetsComeFirstThenOneSetPerTerrain) {
    // Three terrains and two ini sets are read, and one ini set shares the name of the terrain
    // water.
    writeMain("script/terrain.ini", "[peat]\n[water]\n[reeds]\n");
    writeMain("script/terrainsets.ini",
        "[marsh]\nground=peat, reeds\nsea=water\nbeach=reeds\nupperbeach=peat\nslope=reeds, reeds\ncoral=water\n"
        "[water]\nground=water\n");
    activateMod(false);
    InfoHandler::loadTerrain();

    // Ini sets come first in file order, then one single set per terrain in terrain order.
    EXPECT_EQ(setNames(), (std::vector<std::string>{"marsh", "water", "*peat", "*water", "*reeds"}));
    const TerrainSet& marsh = terrainSets[0];
    EXPECT_EQ(names(marsh.ground), (std::vector<std::string>{"peat", "reeds"}));
    EXPECT_EQ(names(marsh.sea), std::vector<std::string>{"water"});
    EXPECT_EQ(names(marsh.coral), std::vector<std::string>{"water"});
    EXPECT_EQ(names(marsh.beach), std::vector<std::string>{"reeds"});
    EXPECT_EQ(names(marsh.upperbeach), std::vector<std::string>{"peat"});
    // A terrain named twice in one role is kept twice.
    EXPECT_EQ(names(marsh.slope), (std::vector<std::string>{"reeds", "reeds"}));

    // A terrain that no ini set names answers with its own set; an ini set of a
    // terrain's name hides that terrain's set.
    TerrainSet* peat = InfoHandler::getTerrainSet("peat");
    ASSERT_NE(peat, nullptr);
    EXPECT_TRUE(peat->single);
    EXPECT_EQ(names(peat->ground), std::vector<std::string>{"peat"});
    // "water" finds the ini set at index 1 because it comes before the single set *water at index
    // 3.
    EXPECT_EQ(InfoHandler::getTerrainSet("water"), &terrainSets[1]);
    EXPECT_FALSE(InfoHandler::getTerrainSet("water")->single);
    EXPECT_EQ(InfoHandler::getTerrainSet("bog"), nullptr);

    InfoHandler::loadTerrain(); // a reload starts from nothing
    EXPECT_EQ(setNames(), (std::vector<std::string>{"marsh", "water", "*peat", "*water", "*reeds"}));
}

TEST_F(TerrainTest, SetReportsAndMissingTerrains) {
    writeMain("script/terrain.ini", "[peat]\n");
    // [empty] has no ground key; [partly] names bog and fog, which no terrain has.
    writeMod("script/terrainsets.ini", "[empty]\nsea=peat\n[partly]\nground=peat, bog\nslope=fog\n");
    // The messages name the mod's file path, so the expected texts are built from modFolder_.
    const std::string file = modFolder_ + "/script/terrainsets.ini";
    const std::string groundMessage = file + " Ground element must contain at least one terrain.\n";
    const std::string bogMessage = file + " Terrain bog not found. It is specified in terrain set: partly\n";
    const std::string fogMessage = file + " Terrain fog not found. It is specified in terrain set: partly\n";

    activateMod(false); // downloaded: the empty ground is logged, missing terrains pass silently
    InfoHandler::loadTerrain();
    EXPECT_TRUE(reports().empty());
    EXPECT_NE(logText().find(groundMessage), std::string::npos);
    EXPECT_EQ(logText().find("not found"), std::string::npos);
    ASSERT_EQ(terrainSets.size(), 3u); // both sets are kept
    // A set is kept even with no ground; missing names are left out of a role, so partly's slope
    // ends empty.
    EXPECT_TRUE(terrainSets[0].ground.empty());
    EXPECT_EQ(names(terrainSets[0].sea), std::vector<std::string>{"peat"});
    EXPECT_EQ(names(terrainSets[1].ground), std::vector<std::string>{"peat"});
    EXPECT_TRUE(terrainSets[1].slope.empty());

    getGameLog().flush();
    // Loaded with true, all three problems are reported, and the two missing-terrain lines are
    // also logged.
    activateMod(true);
    InfoHandler::loadTerrain();
    EXPECT_EQ(reports(), (std::vector<std::string>{groundMessage, bogMessage, fogMessage}));
    EXPECT_NE(logText().find(bogMessage), std::string::npos);
    EXPECT_NE(logText().find(fogMessage), std::string::npos);
}

TEST_F(TerrainTest, TexturesLoadAndReleaseInBalance) {
    // default.png and three prop pictures exist; lost.png does not, so the slots naming it fall
    // back.
    writeMain("graphics/default.png", "png");
    writeMain("graphics/props/leaf.png", "png");
    writeMain("graphics/props/bark.png", "png");
    writeMain("graphics/props/stone.png", "png");
    writeMain("script/terrainprops.ini",
        "[willow]\ntreeFoliage=graphics/props/leaf.png\ntreeTrunk=graphics/props/bark.png\n"
        "[stones]\nrockTexture=graphics/props/stone.png, graphics/props/stone.png, graphics/props/lost.png\n"
        "floorProp=graphics/props/lost.png\n");
    // carr holds willow and stones, and peat holds its own copy of stones.
    writeMain("script/terrain.ini", "[carr]\nprops=willow, stones\n[peat]\nprops=stones\n");
    // marsh lists carr in both ground and slope, and peat once.
    writeMain("script/terrainsets.ini", "[marsh]\nground=carr, peat\nslope=carr\n");
    activateMod(false);
    InfoHandler::loadTerrain();

    // The baseline is the references held before any terrain texture loads.
    const int32_t before = terrainTextureReferences();
    TerrainSet& marsh = *InfoHandler::getTerrainSet("marsh");
    marsh.loadTextures(); // "carr" is listed twice and loaded twice
    const TerrainProp& willow = terrains[0].props[0];
    const TerrainProp& stones = terrains[0].props[1];
    ASSERT_NE(willow.treeFoliageTexture, nullptr);
    // The main files resolve under the mainmod folder.
    EXPECT_EQ(willow.treeFoliageTexture->resolvedPath, "mainmod/graphics/props/leaf.png");
    EXPECT_NE(willow.treeTrunkTexture, nullptr);
    EXPECT_EQ(willow.floorPropTexture, nullptr); // nothing named
    ASSERT_EQ(stones.rockTextures.size(), 3u);
    // lost.png is missing, so both slots naming it are served by the fallback rather than by their
    // own file.
    EXPECT_FALSE(terrainServedByOwnFile(stones.rockTextures[2]));
    EXPECT_FALSE(terrainServedByOwnFile(stones.floorPropTexture));
    // One reference per texture slot of each prop, however often its terrain was loaded.
    EXPECT_EQ(willow.treeFoliageTexture->referenceCount, 1);
    EXPECT_EQ(stones.rockTextures[0]->referenceCount, 2 * 2); // two slots, two terrains
    const int32_t held = terrainTextureReferences() - before;
    EXPECT_EQ(held, 2 + 4 + 4); // willow 2; stones 4 slots in each of two terrains

    // Releasing gives back every reference, nulls the single slots and empties the rock list.
    marsh.releaseTextures();
    EXPECT_EQ(terrainTextureReferences(), before);
    EXPECT_EQ(willow.treeFoliageTexture, nullptr);
    EXPECT_TRUE(stones.rockTextures.empty());

    marsh.loadTextures();
    // A second load takes the same number of references as the first, so load and release balance.
    EXPECT_EQ(terrainTextureReferences() - before, held);
    // After loading there is one rock texture per rock name.
    EXPECT_EQ(stones.rockTextures.size(), stones.rockTexture.size());

    // A single-terrain set loads its one terrain only.
    marsh.releaseTextures();
    TerrainSet& peat = *InfoHandler::getTerrainSet("peat");
    peat.loadTextures();
    // peat's single set loads only peat's copy of stones: three rock slots and one floor prop, 4
    // references.
    EXPECT_EQ(terrainTextureReferences() - before, 4);
    // carr's props stay unloaded, and terrains[0] is carr.
    EXPECT_EQ(terrains[0].props[1].floorPropTexture, nullptr);
    peat.releaseTextures();
    EXPECT_EQ(terrainTextureReferences(), before);

    // A reload gives back what the old records still held.
    marsh.loadTextures();
    InfoHandler::loadTerrain();
    EXPECT_EQ(terrainTextureReferences(), before);
}

} // namespace
