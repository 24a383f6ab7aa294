// Heightmap and texture-map exchange through real BMP files: round trips (every level and
// every grey exactly), a smaller and a lower-than-wide picture changing only their square,
// unknown texture names coming back as the first set, and failed imports and exports giving
// their messages with the floor kept.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/GameLog.h"
#include "platform/SafeWrite.h"
#include "support/TempFolder.h"
#include "terrain/BmpImage.h"
#include "terrain/FloorFixture.h"

namespace {

using floortest::FloorFixture;

// A function-local static, so the capture-less handler lambda in SetUp can reach the list without
// holding the fixture; SetUp clears it so messages never carry over from an earlier test.
std::vector<std::string>& reportedErrors() {
    static std::vector<std::string> list;
    return list;
}

class FloorExchange : public FloorFixture {
protected:
    void SetUp() override {
        // The base SetUp must run first, since floor() dereferences the world it creates.
        FloorFixture::SetUp();
        reportedErrors().clear();
        errorhooks::setErrorBoxHandler([](const std::string& message) { reportedErrors().push_back(message); });
        floor().resize(20); // 36 x 36 vertices
        for (int32_t v = 0; v < floor().getVertexCount(); ++v)
            floor().setVertexHeight(v, -10.0f + 18.0f * static_cast<float>((v * 37) % 1000) / 999.0f);
    }
    void TearDown() override {
        // The handler is unhooked before the world goes, so reports during teardown reach no list.
        errorhooks::setErrorBoxHandler(nullptr);
        FloorFixture::TearDown();
    }
    // Vertex order, so two results compare element by element.
    std::vector<float> heights() {
        std::vector<float> out;
        for (int32_t v = 0; v < floor().getVertexCount(); ++v) out.push_back(floor().getVertexHeight(v));
        return out;
    }
    // Names, not indices, so a test still holds if import rebuilds the texture list in another
    // order.
    std::vector<std::string> textureNames() {
        std::vector<std::string> out;
        for (int32_t v = 0; v < floor().getVertexCount(); ++v)
            out.push_back(floor().getTextures()[floor().getCell(v).texture].name);
        return out;
    }
    // A grey picture (red = green = blue = value) of the size, saved at the path.
    void grey(const std::string& path, int32_t width, int32_t height, uint8_t value) {
        // value 0x80 gives 0xFF808080: each channel equals value and alpha is always opaque.
        std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0xFF000000u | value * 0x010101u);
        BmpImage image;
        image.createFromPixels(width, height, pixels.data());
        // ASSERT_TRUE leaves only this helper on failure; the calling test goes on with whatever
        // file is at the path.
        ASSERT_TRUE(image.save(path));
    }
    // Bound at construction to the static list that the handler fills.
    std::vector<std::string>& errors = reportedErrors();
};

TEST_F(FloorExchange, HeightmapsRoundTripAndPicturesChangeOnlyTheirSquare) {
    const std::string path = root_ + "/heights.bmp";
    const std::vector<float> before = heights();
    floor().exportHeightmap(path);
    // Zeroing first means any surviving height must have come back from the file.
    for (int32_t v = 0; v < floor().getVertexCount(); ++v) floor().setVertexHeight(v, 0.0f);
    floor().importHeightmap(path);
    const std::vector<float> after = heights();
    for (size_t v = 0; v < before.size(); ++v) {
        EXPECT_GE(after[v], before[v] - 1e-4f) << v;              // rounded towards lower ground
        // One step is 18/255 because the heights from SetUp span 18; 1e-4 absorbs float error.
        EXPECT_LE(after[v], before[v] + 18.0f / 255.0f + 1e-4f) << v; // within one 255th of the range
    }
    EXPECT_TRUE(errors.empty());

    // White is the highest ground (-10); a 20 x 20 picture covers vertices (0..19, 0..19).
    grey(path, 20, 20, 255);
    // Only the 20 × 20 square may change; every other vertex keeps its height from the round trip
    // above.
    floor().importHeightmap(path);
    for (int32_t r = 0; r < 36; ++r)
        for (int32_t c = 0; c < 36; ++c) {
            const int32_t v = r * 36 + c;
            if (r < 20 && c < 20) EXPECT_FLOAT_EQ(floor().getVertexHeight(v), -10.0f);
            else EXPECT_FLOAT_EQ(floor().getVertexHeight(v), after[size_t(v)]) << r << " " << c;
        }
    // Black (8) from a picture 30 wide and 5 high: buffer rows 0..4 are vertex columns 0..4.
    grey(path, 30, 5, 0);
    // Taken after the white import, so the white square counts as unchanged ground here.
    const std::vector<float> before2 = heights();
    floor().importHeightmap(path);
    for (int32_t r = 0; r < 36; ++r)
        for (int32_t c = 0; c < 36; ++c) {
            const int32_t v = r * 36 + c;
            // The picture's width runs along vertex rows r and its height along columns c, so 30 ×
            // 5 covers r < 30, c < 5.
            if (r < 30 && c < 5) EXPECT_FLOAT_EQ(floor().getVertexHeight(v), 8.0f);
            else EXPECT_FLOAT_EQ(floor().getVertexHeight(v), before2[size_t(v)]) << r << " " << c;
        }
}

// A floor at every one of the 256 levels goes out and comes back at the same levels, and
// the picture of it, imported and exported again, keeps every grey.
TEST_F(FloorExchange, EveryLevelAndEveryGreyComeBackAsTheyWent) {
    const std::string path = root_ + "/levels.bmp", again = root_ + "/levels_again.bmp";
    const int32_t count = floor().getVertexCount();
    // With 1296 vertices, v % 256 reaches every level 0..255 at least once.
    ASSERT_GE(count, 256);
    for (int32_t v = 0; v < count; ++v) floor().setVertexHeight(v, FloorSceneNode::levelToHeight(uint8_t(v % 256)));
    floor().exportHeightmap(path);
    for (int32_t v = 0; v < count; ++v) floor().setVertexHeight(v, 0.0f);
    floor().importHeightmap(path);
    for (int32_t v = 0; v < count; ++v)
        ASSERT_EQ(floor().getVertexHeight(v), FloorSceneNode::levelToHeight(uint8_t(v % 256))) << v;
    floor().exportHeightmap(again);
    // Byte-for-byte file comparison, so headers and every grey must match.
    EXPECT_TRUE(testsupport::readFile(again) == testsupport::readFile(path)) << "the picture changed on its way through";
    EXPECT_TRUE(errors.empty());
}

TEST_F(FloorExchange, TextureMapsRoundTripBySetNames) {
    const std::string path = root_ + "/textures.bmp";
    const uint16_t sand = static_cast<uint16_t>(floor().addTexture("sand.jpg"));
    const uint16_t marsh = static_cast<uint16_t>(floor().addTexture("Tallowfen Marsh"));
    // A name matching no terrain set; after import those cells carry terrainSets[0]'s name.
    const uint16_t unknown = static_cast<uint16_t>(floor().addTexture("no such set"));
    for (int32_t v = 0; v < floor().getVertexCount(); ++v)
        floor().setCellTexture(v, v % 3 == 0 ? sand : v % 3 == 1 ? marsh : unknown);
    floor().exportTextureMap(path);
    // Resetting to texture 0 makes the import solely responsible for the names checked below.
    for (int32_t v = 0; v < floor().getVertexCount(); ++v) floor().setCellTexture(v, 0);
    floor().importTextureMap(path);
    EXPECT_TRUE(errors.empty());
    const std::vector<std::string> names = textureNames();
    for (int32_t v = 0; v < floor().getVertexCount(); ++v)
        EXPECT_EQ(names[size_t(v)], v % 3 == 0 ? "sand.jpg" : v % 3 == 1 ? "Tallowfen Marsh" : terrainSets[0].name) << v;
    // Import leaves the floor's texture list equal to terrainSets, in the same order.
    ASSERT_EQ(floor().getTextures().size(), terrainSets.size());
    for (size_t s = 0; s < terrainSets.size(); ++s) EXPECT_EQ(floor().getTextures()[s].name, terrainSets[s].name);
}

TEST_F(FloorExchange, FailedImportsAndExportsSaySoAndChangeNothing) {
    const std::string damaged = root_ + "/damaged.bmp";
    // Starts like a BMP but has no valid picture data behind it.
    testsupport::writeFile(damaged, "BM this is no picture");
    floor().addTexture("sand.jpg");
    // One cell differs, so a reset of textures by a failed import would show in names.
    floor().setCellTexture(5, 1);
    const std::vector<float> before = heights();
    const std::vector<std::string> names = textureNames();
    const size_t textures = floor().getTextures().size();
    struct Case {
        const char* name;
        // Pointer to a member taking the path, called through .* below.
        void (FloorSceneNode::*call)(const std::string&);
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {"heightmap damaged", &FloorSceneNode::importHeightmap, damaged, "Unable to load the heightmap."},
        {"heightmap missing", &FloorSceneNode::importHeightmap, root_ + "/none.bmp", "Unable to load the heightmap."},
        {"texture map damaged", &FloorSceneNode::importTextureMap, damaged, "Unable to load the texture map."},
        {"heightmap unwritable", &FloorSceneNode::exportHeightmap, root_ + "/no/folder/h.bmp",
         "Unable to save the heightmap to " + root_ + "/no/folder/h.bmp."},
        {"texture map unwritable", &FloorSceneNode::exportTextureMap, root_ + "/no/folder/t.bmp",
         "Unable to save the texture map to " + root_ + "/no/folder/t.bmp."},
    };
    for (const Case& c : cases) {
        // Cleared per case, so exactly one message must come from this call alone.
        errors.clear();
        (floor().*c.call)(c.path);
        ASSERT_EQ(errors.size(), 1u) << c.name;
        // rfind at position 0 returning 0 means the message starts with the expected text;
        // anything after it is allowed.
        EXPECT_EQ(errors[0].rfind(c.message, 0), 0u) << c.name << ": " << errors[0];
        // Heights, cell names and the texture count must all stay as they were before any case
        // ran.
        EXPECT_EQ(heights(), before) << c.name;
        EXPECT_EQ(textureNames(), names) << c.name;
        EXPECT_EQ(floor().getTextures().size(), textures) << c.name;
    }
}

} // namespace
