// The bundled main content's particle types, terrain and models: they load in developer
// mode without a report, and every texture they name exists (none needs the stand-by
// picture). Every file of the content table (tools/content_files.tsv) exists and loads
// through the game's own loaders by its kind, and the GUI picture generator draws the
// committed files again byte for byte.
#include <gtest/gtest.h>

#include <vorbis/vorbisfile.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "content/ContentFixture.h"
#include "content/LoadInfo.h"
#include "content/ObjectCache.h"
#include "content/ParticleType.h"
#include "content/SoundDefinition.h"
#include "content/ItemType.h"
#include "content/MainMapLocation.h"
#include "content/Talent.h"
#include "content/Terrain.h"
#include "ContentTable.h"
#include "GuiPictures.h"
#include "actor/ObjectFile.h"
#include "engine/CursorImage.h"
#include "engine/FileHelpers.h"
#include "graphics/GuiFont.h"
#include "graphics/LoadedTexture.h"
#include "graphics/TextureDecoder.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "sound/SoundSample.h"
#include "support/TempFolder.h"
#include "world/World.h"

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

// ---- the content table ----

namespace contentassets {

const std::string kTablePath = std::string(TALLOWFEN_SOURCE_DIR) + "/tools/content_files.tsv";

bool isPowerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

// The committed file of a row: the source folder is laid out like the game folder, except
// the fonts, which the build copies from Debian beside the programs (the test programs too).
std::string committedPath(const ContentRow& row) {
    if (row.kind == "font") return getModConfig().getExePath(row.path);
    return std::string(TALLOWFEN_SOURCE_DIR) + "/" + row.path;
}

// The path a content lookup uses: relative to the mod ("gui/coin.png"), or empty for the
// program folder's own files.
std::string contentPathOf(const std::string& path) {
    const std::string prefix = "mainmod/";
    return path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : std::string();
}

std::vector<ContentRow> readTable() {
    std::vector<ContentRow> rows;
    std::string error;
    EXPECT_TRUE(readContentTable(kTablePath, rows, &error)) << error;
    return rows;
}

void expectPicture(const ContentRow& row, const std::string& bytes, View& view) {
    DecodedPicture picture;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const DecodeStatus status = isPngPath(row.path) ? decodePngTexture(data, bytes.size(), picture)
                                                    : decodeJpegTexture(data, bytes.size(), picture);
    ASSERT_EQ(status, DecodeStatus::Complete);
    EXPECT_TRUE(isPowerOfTwo(picture.width) && isPowerOfTwo(picture.height)) << picture.width << " x " << picture.height;
    EXPECT_FALSE(picture.allTransparent);
    const std::string contentPath = contentPathOf(row.path);
    if (contentPath.empty()) return;
    // A content picture also comes out of the view's store from its own file.
    LoadedTexture* texture = view.lookForTexture(contentPath, false, "graphics/default.png");
    ASSERT_NE(texture, nullptr);
    expectOwnPicture(texture);
    texture->release();
}

void expectCursor(const std::string& bytes) {
    const std::vector<uint8_t> data(bytes.begin(), bytes.end());
    CursorImage image;
    std::string error;
    ASSERT_TRUE(decodeCursorFile(data, image, &error)) << error;
    EXPECT_EQ(image.width, 32);
    EXPECT_EQ(image.height, 32);
    EXPECT_TRUE(image.hotSpotX >= 0 && image.hotSpotX < 32 && image.hotSpotY >= 0 && image.hotSpotY < 32);
    // 32-bit colour (the bit count of the one bitmap's header, at 22 + 14).
    ASSERT_GT(data.size(), 38u);
    EXPECT_EQ(data[36] | (data[37] << 8), 32);
    // Something is shown, and something around it is not; the hot spot lies on or next to the shape.
    int shown = 0, nearHotSpot = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool opaque = image.rgba[(static_cast<size_t>(y) * 32 + x) * 4 + 3] != 0;
            shown += opaque;
            if (opaque && std::abs(x - image.hotSpotX) <= 2 && std::abs(y - image.hotSpotY) <= 2) ++nearHotSpot;
        }
    EXPECT_GT(shown, 20);
    EXPECT_LT(shown, 32 * 32);
    EXPECT_GT(nearHotSpot, 0);
}

void expectSound(const std::string& bytes) {
    SoundSample sample;
    sample.inMemory = true;
    sample.data.assign(bytes.begin(), bytes.end());
    std::unique_ptr<SoundStream> stream = SoundStream::openFromMemory(sample);
    ASSERT_NE(stream, nullptr);
    const vorbis_info* info = ov_info(stream->vorbisFile.get(), -1);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->rate, 44100);
    char pcm[4096];
    int section = 0;
    EXPECT_GT(ov_read(stream->vorbisFile.get(), pcm, sizeof pcm, 0, 2, 1, &section), 0);
}

void expectFont(const ContentRow& row) {
    FontLibrary library;
    GuiFont font;
    ASSERT_TRUE(font.load(library, 14, 0, committedPath(row), 0, false, true));
    EXPECT_TRUE(font.isLoaded());
    EXPECT_NE(font.glyph('A'), nullptr);
    font.unload(0);
}

} // namespace contentassets

TEST_F(MainContentAssetsTest, EveryFileOfTheContentTableLoadsAsItsKind) {
    using namespace contentassets;
    std::filesystem::current_path(TALLOWFEN_SOURCE_DIR);
    activateMainContent();
    errorhooks::setDeveloperModeQuery([] { return true; });
    load_info();
    ASSERT_EQ(reports(), std::vector<std::string>{});

    const std::vector<ContentRow> rows = readTable();
    ASSERT_FALSE(rows.empty());
    std::set<std::string> seen;
    std::optional<World> world; // made for the first object file
    for (const ContentRow& row : rows) {
        SCOPED_TRACE(row.path + " (" + row.kind + ", table line " + std::to_string(row.line) + ")");
        EXPECT_TRUE(seen.insert(row.path).second) << "listed twice";
        std::error_code ec;
        ASSERT_TRUE(std::filesystem::is_regular_file(committedPath(row), ec)) << "missing";
        const std::string bytes = testsupport::readFile(committedPath(row));
        const std::string contentPath = contentPathOf(row.path);
        if (row.kind == "picture") {
            expectPicture(row, bytes, *view_);
        } else if (row.kind == "cursor") {
            EXPECT_EQ(row.path.rfind("ui/", 0), 0u) << "cursors lie in the program folder";
            expectCursor(bytes);
        } else if (row.kind == "sound") {
            expectSound(bytes);
        } else if (row.kind == "object") {
            ASSERT_FALSE(contentPath.empty());
            if (!world) {
                world.emplace(&*view_, false);
                currentWorld = &*world;
            }
            GroupFileOutcome outcome = GroupFileOutcome::Missing;
            EXPECT_FALSE(WorldCreateActorsFromFile(&*world, contentPath, 0.0, 0.0, &outcome).empty());
            EXPECT_EQ(outcome, GroupFileOutcome::Created);
        } else if (row.kind == "model") {
            ASSERT_FALSE(contentPath.empty());
            const PreloadedModel* model = getPreloadedModelFile(contentPath, true);
            ASSERT_NE(model, nullptr);
            EXPECT_FALSE(model->indices.empty());
            EXPECT_EQ(model->indices.size() % 3, 0u);
        } else if (row.kind == "font") {
            expectFont(row);
        } else if (row.kind == "archive") {
            // Unpacks through the game's extraction into a fresh folder, marker included.
            const std::string into = testsupport::makeTempFolder("content-archive-") + "/unpacked";
            std::string why;
            EXPECT_TRUE(extractZip(nullptr, committedPath(row), into, &why)) << why;
            EXPECT_TRUE(std::filesystem::is_regular_file(into + "/script/installed.txt", ec));
            std::filesystem::remove_all(std::filesystem::path(into).parent_path(), ec);
        } else {
            ADD_FAILURE() << "unknown kind";
        }
    }
    EXPECT_EQ(reports(), std::vector<std::string>{});
    if (world) {
        currentWorld = nullptr;
        world.reset();
    }
}

TEST_F(MainContentAssetsTest, TalentAndWorldMapIconsOfTheDefinitionsExist) {
    std::filesystem::current_path(TALLOWFEN_SOURCE_DIR);
    activateMainContent();
    errorhooks::setDeveloperModeQuery([] { return true; });
    load_info();
    ASSERT_FALSE(talentTable.empty());
    ASSERT_FALSE(mainMapLocationTable.empty());
    std::vector<std::string> pictures;
    for (const Talent& talent : talentTable)
        pictures.push_back("graphics/items/" + (talent.icon.empty() ? std::string("attack_punch.png") : talent.icon));
    for (const MainMapLocation& place : mainMapLocationTable) pictures.push_back("mainmap/" + place.icon);
    for (const std::string& path : pictures) {
        LoadedTexture* texture = view_->lookForTexture(path, false, "graphics/default.png");
        ASSERT_NE(texture, nullptr) << path;
        expectOwnPicture(texture);
        texture->release();
    }
}

// The pictures and documents the item types name: icons below "graphics/items/", the
// document pictures, and a "file=" document's text together with every document its link
// lines open. Every item a player can come across has an icon: without one it would lie
// on the ground as the stand-by checker square and show nothing in the bag, the quick bar
// or a trader's list. Only the template (id 0), which lends its values to the other
// sections, and the editor's markers (onlyInEditor, hidden in play) go without. The
// skills' items carry onlyInEditor too, yet a skill given to the player (Strike by every
// race, the others by scripts) sits in the skill list and the skill quick slots as its
// item, so each needs an icon of its own: a skill without a "picture=" line would quietly
// show the first skill's.
TEST_F(MainContentAssetsTest, EveryPictureAndDocumentAnItemNamesLoads) {
    std::filesystem::current_path(TALLOWFEN_SOURCE_DIR);
    activateMainContent();
    errorhooks::setDeveloperModeQuery([] { return true; });
    load_info();
    ModConfig& config = getModConfig();
    auto documentText = [&](const std::string& name) {
        const std::string file = config.contentFilePath(config.resolvePath(name));
        return file.empty() ? std::string() : testsupport::readFile(file);
    };
    size_t pictures = 0, documents = 0;
    std::map<std::string, std::string> skillOfPicture;
    for (const auto& [id, item] : itemTypes) {
        const bool skillItem = !item.skillName.empty();
        SCOPED_TRACE(skillItem ? "the item of the skill " + item.skillName : item.sectionName);
        if (skillItem) {
            const auto [shown, first] = skillOfPicture.emplace(item.picture, item.skillName);
            EXPECT_TRUE(first) << item.skillName << " shows the icon of " << shown->second;
        }
        if (item.id != 0 && (!item.onlyInEditor || skillItem)) {
            EXPECT_FALSE(item.picture.empty()) << "no icon";
            EXPECT_TRUE(std::filesystem::is_regular_file(std::string(TALLOWFEN_SOURCE_DIR) + "/mainmod/graphics/items/" + item.picture))
                << item.picture;
        }
        std::vector<std::string> paths;
        if (!item.picture.empty()) paths.push_back("graphics/items/" + item.picture);
        for (const std::string* path : {&item.showImage, &item.showImageAlpha, &item.wieldPicture, &item.pictureOnGround})
            if (!path->empty()) paths.push_back(*path);
        for (const std::string& path : paths) {
            LoadedTexture* texture = view_->lookForTexture(path, false, "graphics/default.png");
            ASSERT_NE(texture, nullptr) << path;
            expectOwnPicture(texture);
            texture->release();
            ++pictures;
        }
        const std::string prefix = "file=";
        if (item.showImageText.rfind(prefix, 0) != 0) continue;
        std::vector<std::string> pending = {item.showImageText.substr(prefix.size())};
        std::set<std::string> read;
        while (!pending.empty()) {
            const std::string name = pending.back();
            pending.pop_back();
            if (!read.insert(name).second) continue;
            const std::string text = documentText(name);
            ASSERT_GT(text.size(), 200u) << name; // a written document, not a stub
            ++documents;
            // A link line: "[link=" (its first six characters), the file name, "]", the text, "[/link]".
            std::istringstream lines(text);
            for (std::string line; std::getline(lines, line);) {
                if (line.empty() || line[0] != '[') continue;
                const size_t close = line.find(']');
                ASSERT_NE(close, std::string::npos) << line;
                ASSERT_GT(close, 6u) << line;
                EXPECT_NE(line.find("[/link]"), std::string::npos) << line;
                pending.push_back(line.substr(6, close - 6));
            }
        }
    }
    EXPECT_GT(pictures, 0u);
    EXPECT_GT(documents, 1u); // the notice and the document it links to
}

// Drawing the pictures and cursors again into a temporary folder gives the committed bytes
// (the whole set takes a second or two).
TEST(MainContentPictures, GeneratorDrawsTheCommittedFilesAgain) {
    using namespace contentassets;
    std::vector<ContentRow> drawn;
    for (const ContentRow& row : readTable())
        if (row.generator == kGuiPicturesGenerator) drawn.push_back(row);
    ASSERT_FALSE(drawn.empty());
    const std::string folder = testsupport::makeTempFolder("tallowfen-pictures-");
    std::string error;
    ASSERT_TRUE(writeGuiPictures(folder, drawn, &error)) << error;
    for (const ContentRow& row : drawn)
        EXPECT_TRUE(testsupport::readFile(folder + "/" + row.path) == testsupport::readFile(committedPath(row))) << row.path;
    // Nothing is written beside the rows it was given.
    size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) files += entry.is_regular_file();
    EXPECT_EQ(files, drawn.size());
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

// The world map shows its picture 1.34 window heights tall, so a strip of it lies past the
// top and the bottom (and past the sides of a window narrower than 1.34:1): the compass rose
// drawn on it stands whole inside the window, at the play tests' 16:9, the launcher's
// smallest 4:3 and a 5:4 window.
TEST(MainContentPictures, WorldMapCompassShowsWholeInEveryWindow) {
    const PictureArea rose = worldMapCompassArea();
    ASSERT_LT(rose.left, rose.right);
    ASSERT_LT(rose.top, rose.bottom);
    const struct {
        int width, height;
    } windows[] = {{1280, 720}, {1024, 768}, {1280, 1024}};
    for (const auto& window : windows) {
        const WorldMapPlace place = worldMapPlaceOn(static_cast<float>(window.width) / static_cast<float>(window.height));
        const auto across = [&](float f) { return place.left + f * (place.right - place.left); };
        const auto down = [&](float f) { return place.top + f * (place.bottom - place.top); };
        const std::string size = std::to_string(window.width) + "x" + std::to_string(window.height);
        EXPECT_GE(across(rose.left), 0.0f) << size;
        EXPECT_LE(across(rose.right), 1.0f) << size;
        EXPECT_GE(down(rose.top), 0.0f) << size;
        EXPECT_LE(down(rose.bottom), 1.0f) << size << ": the rose ends " << down(rose.bottom) << " window heights down";
    }
}

TEST(MainContentPictures, TableRowsAreCheckedAndUnknownPicturesRefused) {
    const std::string folder = testsupport::makeTempFolder("tallowfen-table-");
    struct Case {
        const char* text;
        bool reads;
    };
    const Case cases[] = {
        {"# a comment\n\nui/a.png\tpicture\tmake_gui_pictures\n", true},
        {"ui/a.png\tpicture\n", false},                                  // two fields
        {"ui/a.png\tpicture\tx\textra\n", false},                        // four fields
        {"/etc/a.png\tpicture\tx\n", false},                              // absolute
        {"ui/../../a.png\tpicture\tx\n", false},                          // leaves the folder
        {"ui\\a.png\tpicture\tx\n", false},                             // backslash
        {"ui/a.png\t\tx\n", false},                                      // no kind
    };
    for (const Case& c : cases) {
        testsupport::writeFile(folder + "/table.tsv", c.text);
        std::vector<ContentRow> rows = {ContentRow{"kept", "picture", "x", 1}};
        std::string error;
        EXPECT_EQ(readContentTable(folder + "/table.tsv", rows, &error), c.reads) << c.text;
        if (!c.reads) {
            EXPECT_FALSE(error.empty());
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0].path, "kept");
        }
    }
    // A row the generator has no drawing for fails with its name; nothing is written.
    std::string error;
    EXPECT_FALSE(writeGuiPictures(folder + "/out", {ContentRow{"mainmod/gui/nothing.png", "picture", kGuiPicturesGenerator, 1}}, &error));
    EXPECT_NE(error.find("mainmod/gui/nothing.png"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder + "/out"));
    // Rows of other generators are left alone.
    EXPECT_TRUE(writeGuiPictures(folder + "/out", {ContentRow{"mainmod/bots/x.ob2", "object", "make_fen_bodies", 1}}, &error));
    EXPECT_FALSE(std::filesystem::exists(folder + "/out"));
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

} // namespace
