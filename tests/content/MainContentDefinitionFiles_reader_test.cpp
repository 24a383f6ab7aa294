// Every file the bundled main content's definitions name exists and loads through the
// game's own loaders: the races' bodies (object files whose parts find their own pictures
// and models, with the animations the races play), every object file and model of the
// content, and every sound file at 44100 Hz; and every sound the game plays by its own
// name is defined.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>

#include "actor/Actor.h"
#include "actor/ActorLoadFile.h"
#include "actor/BodyPart.h"
#include "content/ContentFixture.h"
#include "content/ItemType.h"
#include "content/LoadInfo.h"
#include "content/ParticleType.h"
#include "content/AssetCaches.h"
#include "content/ObjectCache.h"
#include "content/Race.h"
#include "content/SoundDefinition.h"
#include "content/Terrain.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"
#include "sound/SoundSample.h"
#include "world/World.h"

namespace definitionfilestest {
namespace {

using contenttest::reports;

bool isPowerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

class MainContentDefinitionFilesTest : public contenttest::ContentFixture {
protected:
    // One view for the suite: the content's pictures and fonts load into it once per test.
    static void SetUpTestSuite() {
        useScriptedViewForTests(ScriptedView());
        view_.emplace();
    }
    static void TearDownTestSuite() {
        // The loaded content lets go of the view's pictures before the view goes, so the next
        // suite's load does not release them a second time.
        for (Terrain& terrain : terrains) terrain.releaseTextures();
        particleTypeTable.clear();
        view_.reset();
        useScriptedViewForTests(std::nullopt);
    }
    void SetUp() override {
        ContentFixture::SetUp();
        theView = &*view_;
        errorhooks::setErrorBoxHandler([](const std::string& message) { reports().push_back(message); });
        std::filesystem::current_path(TALLOWFEN_SOURCE_DIR);
        activateMainContent();
        errorhooks::setDeveloperModeQuery([] { return true; });
        load_info();
    }
    void TearDown() override {
        world_.reset();
        clearAssetCaches();
        theView = nullptr;
        ContentFixture::TearDown();
    }

    // Loads the object file's first actor into a fresh actor and checks its look: at least
    // one part, every part's picture decodes from its own file at a power-of-two size and
    // every model part's model loads. The actor, or null after a failure.
    Actor* loadLook(const std::string& path) {
        if (!world_) world_.emplace(&*view_, false);
        Actor* actor = world_->createActor(ActorObject, false);
        if (!actor) return nullptr;
        EXPECT_TRUE(ActorLoadFile(actor, path, true)) << path;
        EXPECT_GT(actor->bodyPartList.size(), 1u) << path;
        for (BodyPart* part : actor->bodyPartList) {
            if (part->id < 0) continue;
            EXPECT_FALSE(part->texturePath.empty()) << path << " part " << part->id;
            LoadedTexture* texture = theView->lookForTexture(part->texturePath, false, "graphics/default.png");
            EXPECT_TRUE(texture->getD3DTexture(true)) << part->texturePath;
            EXPECT_TRUE(texture->loadedFromOwnPath) << part->texturePath;
            EXPECT_TRUE(isPowerOfTwo(texture->width) && isPowerOfTwo(texture->height)) << part->texturePath;
            texture->release();
            if (!part->modelPath.empty()) {
                EXPECT_NE(getPreloadedModelFile("models/" + part->modelPath, true), nullptr) << part->modelPath;
            }
        }
        return actor;
    }

    static inline std::optional<View> view_;
    std::optional<World> world_;
};

TEST_F(MainContentDefinitionFilesTest, RacesHaveBodiesThatStandWalkAttackAndDie) {
    EXPECT_EQ(reports(), std::vector<std::string>{});
    int bodies = 0;
    for (const Race& race : raceTable) {
        if (race.isPlaceholder || race.objectName.empty()) continue;
        ++bodies;
        const std::string path = "objects/" + race.objectName + ".ob2";
        ASSERT_NE(getPreloadedObjFile(path, true), nullptr) << race.name;
        Actor* body = loadLook(path);
        ASSERT_NE(body, nullptr) << race.name;
        // The shared layout: walk, attack, thrust, shoot, stand, death; each moves a part.
        const std::vector<std::string> layout = {"walk", "attack", "thrust", "shoot", "stand", "death"};
        ASSERT_GE(body->animations.size(), layout.size()) << race.name;
        for (size_t i = 0; i < layout.size(); ++i) {
            const Animation& animation = body->animations[i];
            EXPECT_EQ(animation.name, layout[i]) << race.name;
            size_t keys = 0;
            for (const AnimationTrack& track : animation.tracks) keys += track.keyframes.size();
            EXPECT_GE(keys, 2u) << race.name << " " << layout[i];
        }
        EXPECT_EQ(race.animationStand, 4) << race.name; // every race stands with the shared stand animation
        for (int32_t animation : {race.animationWalk, race.animationStand, race.combatAnimation, race.randomSoundAnimation})
            if (animation >= 0) {
                EXPECT_TRUE(body->animationExists(animation)) << race.name << " " << animation;
            }
        // The wield slots the race's default weapons go to name parts of the body.
        for (int32_t weapon : race.defaultWeaponIds) {
            const ItemType* item = InfoHandler::getItemTypeIgnoringDifficulty(weapon);
            ASSERT_NE(item, nullptr) << race.name;
            for (int32_t slot : item->wieldSlot) EXPECT_GE(body->findBodyPartIdBySlot(slot), 0) << race.name << " " << slot;
        }
    }
    EXPECT_GE(bodies, 5);
}

TEST_F(MainContentDefinitionFilesTest, EveryObjectFileAndModelOfTheContentLoads) {
    // The load sequence read every ".ob2" below "objects" and every ".obj" below "models".
    std::set<std::string> looks;
    for (const auto& file : preloadedObjFiles) looks.insert(file->name);
    for (const char* required : {"objects/items/reed_bow.ob2", "objects/items/shield.ob2", "objects/items/torch.ob2"})
        EXPECT_EQ(looks.count(required), 1u) << required;
    for (const std::string& path : looks) EXPECT_NE(loadLook(path), nullptr) << path;
    for (const auto& [id, item] : itemTypes) {
        if (item.objectFile.empty()) continue;
        std::string path = "objects/" + item.objectFile;
        if (path.size() < 4 || path.compare(path.size() - 4, 4, ".ob2") != 0) path += ".ob2";
        EXPECT_NE(loadLook(path), nullptr) << item.name;
    }

    const PreloadedModel* teapot = getPreloadedModelFile("models/teapot.obj", true);
    ASSERT_NE(teapot, nullptr);
    EXPECT_GT(teapot->indices.size(), 3000u); // a rounded body, not a box
    for (const auto& model : preloadedModels) {
        EXPECT_FALSE(model->indices.empty()) << model->name;
        EXPECT_EQ(model->indices.size() % 3, 0u) << model->name;
        for (uint16_t index : model->indices) ASSERT_LT(index, model->vertices.size()) << model->name;
    }
}

TEST_F(MainContentDefinitionFilesTest, EverySoundIsDefinedAndItsFilesDecodeAt44100Hz) {
    // The names the game plays by itself, besides those the definitions name.
    for (const char* name : {"click", "click2", "click3", "floatclick", "itemclicked", "changepage", "dragging", "pickup",
                             "cash", "eat", "collision", "defaultfootstep", "walkdefault", "poisoned", "gainxp", "levelup",
                             "questStarted", "questUpdated", "questComplete", "reputation_up", "reputation_down", "openArea",
                             "music_combat"})
        EXPECT_NE(InfoHandler::getSound(name), nullptr) << name;
    for (const Race& race : raceTable)
        for (const std::string* name : {&race.hitYelp, &race.hitSound, &race.dieSound, &race.randomSound,
                                        &race.noticeEnemySound, &race.attackSound, &race.soundLoop})
            if (!name->empty()) {
                EXPECT_NE(InfoHandler::getSound(*name), nullptr) << race.name << " " << *name;
            }

    reports().clear();
    SampleTable samples;
    loadSoundSamples(samples);
    EXPECT_EQ(reports(), std::vector<std::string>{});
    size_t files = 0;
    for (const SoundDefinition& sound : soundDefinitions) {
        for (const std::string& file : sound.files) {
            ++files;
            auto found = samples.find(file);
            ASSERT_NE(found, samples.end()) << sound.name << " " << file;
            const SoundSample& sample = *found->second;
            EXPECT_EQ(sample.format.samplesPerSecond, 44100u) << file;
            EXPECT_GT(sample.length, 0.0f) << file;
            // Music is stereo; the effects and ambient loops are mono.
            EXPECT_EQ(sample.format.channels, sound.bus == "music" ? 2u : 1u) << file;
            EXPECT_EQ(sample.inMemory, !sound.streamFromDisk) << file;
        }
    }
    EXPECT_GT(files, 20u);
    // The title theme is long enough that it would warn were it not streamed.
    const SoundDefinition* theme = InfoHandler::getSound("tallow_theme");
    ASSERT_NE(theme, nullptr);
    EXPECT_TRUE(theme->streamFromDisk);
    EXPECT_GT(std::filesystem::file_size("mainmod/sound/tallow_theme.ogg"), 512000u);
}

} // namespace
} // namespace definitionfilestest
