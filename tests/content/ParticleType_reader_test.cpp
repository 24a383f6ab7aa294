// Particle types: id windows of both files, the template, repeated names and ids, lookups
// by name and number, texture records, and the one-time conversion of a legacy
// "script/particles.dat" (own mods only), including a file that ends early and names the
// ini file cannot hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "content/ContentFixture.h"
#include "content/ParticleType.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"
#include "support/TempFolder.h"

namespace {

using contenttest::reports;

// References held on the view's texture records, summed.
int32_t textureReferences() {
    // Compared against a baseline taken before loading, so references the view held beforehand do
    // not count.
    int32_t sum = 0;
    for (const auto& entry : theView->textures) sum += entry.second->referenceCount;
    return sum;
}

// Loads the record's picture and tells whether its own file served (not a fallback).
bool servedByOwnFile(LoadedTexture* texture) {
    // Forcing the load settles whether the file was found; false means a fallback picture served.
    texture->getD3DTexture(true);
    return texture->loadedFromOwnPath;
}

// A fresh view for each test, since the particle records hold texture records of the view that is
// current while they load.
class ParticleTypeTest : public contenttest::ContentFixture {
protected:
    void SetUp() override {
        ContentFixture::SetUp();
        useScriptedViewForTests(ScriptedView());
        view_.emplace();
        theView = &*view_;
        // The view hooks its own error box; the reports are collected here instead.
        errorhooks::setErrorBoxHandler([](const std::string& message) { reports().push_back(message); });
    }
    void TearDown() override {
        particleTypeTable.clear(); // the records' textures stay with the store
        theView = nullptr;
        view_.reset();
        useScriptedViewForTests(std::nullopt);
        ContentFixture::TearDown();
    }

    // Sorted, so the comparisons do not depend on the table's iteration order.
    std::vector<int32_t> storedIds() const {
        std::vector<int32_t> ids;
        for (const auto& entry : particleTypeTable) ids.push_back(entry.first);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    std::string legacyPath() const { return modFolder_ + "/script/particles.dat"; }
    std::string iniPath() const { return modFolder_ + "/script/particles.ini"; }

    std::optional<View> view_;
};

// One legacy record: id, name, texture, then the 17 value lines.
std::string legacyRecord(int id, const std::string& name, const std::string& colorMin = "10,20,30,40") {
    // The ninth value line is color_min, the only one the tests vary; the conversion test's
    // expected ini shows where the other values land.
    return std::to_string(id) + "\n" + name + "\n" + name + ".png\n" +
        "0.5\n2\n1\n0.5\n0\n1\n3\n0.5\n" + colorMin + "\n255,255,255,255\n1,2,3,4\n1\n1\n4\n0.2\n0\n-1.5\n";
}

// The main file accepts 0 to 500 and the added file 500 to 1000, both ends included. Ids outside
// these windows are reported and dropped, and -3 gets a "no ID" report before its range report.
// The template is stored as -1.
TEST_F(ParticleTypeTest, IdWindowsIncludeBothEndsInEachFile) {
    writeMod("script/particles.ini",
        "[zero]\nid=0\n[top]\nid=500\n[over]\nid=501\n[under]\nid=-3\n");
    writeMod("script_add/particles.ini",
        "[addLow]\nid=500\n[addHigh]\nid=1000\n[addOver]\nid=1001\n[addUnder]\nid=499\n");
    activateMod(true);
    InfoHandler::loadParticleTypes();

    // "top" (500) and "addLow" (500): the later one is a repeated id.
    EXPECT_EQ(storedIds(), (std::vector<int32_t>{-1, 0, 500, 1000}));
    // When an id repeats, the first type keeps it.
    EXPECT_EQ(InfoHandler::getParticleType(500)->name, "top");
    EXPECT_EQ(highestParticleTypeId, 1000);
    const std::vector<std::string> expected = {
        "Info Handler: ERROR: Particle with ID 501. Should be 0-500.\n",
        "Info Handler: ERROR: Particle has no ID: under\n",
        "Info Handler: ERROR: Particle with ID -3. Should be 0-500.\n",
        "ERROR: Two particles with ID: 500. addLow was ignored. Next free ID: 501.",
        "Info Handler: ERROR: Particle with ID 1001. Should be 500-1000.\n",
        "Info Handler: ERROR: Particle with ID 499. Should be 500-1000.\n",
    };
    EXPECT_EQ(reports(), expected);
}

// With no particle files only the template exists, and the highest id still reads 1.
TEST_F(ParticleTypeTest, HighestIdAndLookupsByNameAndNumber) {
    activateMod(true);
    InfoHandler::loadParticleTypes();
    EXPECT_EQ(storedIds(), std::vector<int32_t>{-1}); // the template alone
    EXPECT_EQ(highestParticleTypeId, 1);

    writeMod("script/particles.ini", "[mist]\nid=1\n[ember]\nid=2\n[gas]\nid=7\n");
    reindex();
    InfoHandler::loadParticleTypes();
    EXPECT_EQ(highestParticleTypeId, 7);

    writeMod("script/particles.ini", "[mist]\nid=1\n[ember]\nid=2\n[gas]\nid=7\n[twin]\nid=400\n");
    writeMod("script_add/particles.ini", "[twin]\nid=600\n");
    reindex();
    InfoHandler::loadParticleTypes();
    // "twin" in the added file raises the highest id to 600, but a name lookup gives the main
    // file's 400.
    EXPECT_EQ(highestParticleTypeId, 600);
    const struct {
        const char* name;
        int32_t expected;
    } cases[] = {{"ember", 2}, {"gas", 7}, {"12", 12}, {"fog", 0}, {"", -1}, {"twin", 400}, {"Ember", 0}};
    // A number string returns its value even with no such type (12). An unknown or differently
    // cased name gives 0, and an empty name gives -1.
    for (const auto& c : cases) EXPECT_EQ(InfoHandler::getParticleTypeId(c.name), c.expected) << c.name;
    ASSERT_NE(InfoHandler::getParticleType(-1), nullptr);
    EXPECT_EQ(InfoHandler::getParticleType(-1)->id, -1);
    EXPECT_EQ(InfoHandler::getParticleType(3), nullptr);
    EXPECT_TRUE(reports().empty());

}

// Keys a section omits take the template's values, but a list key given with three numbers stays
// three long: it is not filled out from the template's four.
TEST_F(ParticleTypeTest, MissingKeysTakeTheTemplateAndListsAreNotMerged) {
    writeMod("script/particles.ini",
        "[plain]\nid=1\n[tinted]\nid=2\ncolor_min=10, 20, 30\nsizeMax=3\nremoveIfOutsideCamera=false\n"
        "emitAngle=45\nblend_type=1\n");
    activateMod(true);
    InfoHandler::loadParticleTypes();
    const ParticleType& plain = particleTypeTable.at(1);
    const ParticleType base;
    EXPECT_EQ(plain.sizeMin, base.sizeMin);
    EXPECT_EQ(plain.max_speed, 0.5f);
    EXPECT_EQ(plain.emitterArea, 0.2f);
    EXPECT_EQ(plain.simultaneousEmitCount, 1);
    EXPECT_TRUE(plain.removeIfOutsideCamera);
    EXPECT_EQ(plain.emitAngle, 360.0f);
    EXPECT_EQ(plain.color_max, (std::vector<int32_t>{255, 255, 255, 255}));
    const ParticleType& tinted = particleTypeTable.at(2);
    EXPECT_EQ(tinted.color_min, (std::vector<int32_t>{10, 20, 30}));
    EXPECT_EQ(tinted.sizeMax, 3.0f);
    EXPECT_FALSE(tinted.removeIfOutsideCamera);
    EXPECT_EQ(tinted.emitAngle, 45.0f);
    EXPECT_EQ(tinted.blend_type, 1);
}

// Same-named sections are merged and loaded once, so "a" keeps its first id 3 and its later id=9
// is dropped. "b" loses id 3, and the report offers 1 as the lowest id that is free.
TEST_F(ParticleTypeTest, RepeatedNamesAndIds) {
    writeMod("script/particles.ini",
        "[zero]\nid=0\n[a]\nid=3\n[b]\nid=3\n[c]\nid=4\n[a]\nid=9\n[zeroAgain]\nid=0\n");
    activateMod(true);
    InfoHandler::loadParticleTypes();
    const std::vector<std::string> expected = {
        "Info Handler: ERROR: Two particles with the name: a\n",
        // 0 is held, 1 is free; the merged "a" is loaded once, with its first id.
        "ERROR: Two particles with ID: 3. b was ignored. Next free ID: 1.",
    };
    EXPECT_EQ(reports(), expected);
    EXPECT_EQ(storedIds(), (std::vector<int32_t>{-1, 0, 3, 4}));
    EXPECT_EQ(particleTypeTable.at(3).name, "a");
    EXPECT_EQ(particleTypeTable.at(0).name, "zeroAgain"); // a repeated 0 silently replaces
}

// A downloaded mod gets no reports, yet the repeated id and the out-of-window id 900 are still
// dropped.
TEST_F(ParticleTypeTest, ReportsReachOnlyTheModder) {
    writeMod("script/particles.ini", "[a]\nid=3\n[b]\nid=3\n[c]\nid=900\n");
    activateMod(false); // downloaded
    InfoHandler::loadParticleTypes();
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(storedIds(), (std::vector<int32_t>{-1, 3}));
}

// "mist" resolves below the mod's particle graphics, while "gone" has no file and falls back. The
// template holds no texture. "mist", "gone" and "a" each hold one reference, and a reload releases
// the old ones, so the count stays at 3.
TEST_F(ParticleTypeTest, EachTypeHoldsOneTextureRecordAndAReloadReleasesThem) {
    writeMain("graphics/default.png", "png");
    writeMod("graphics/particles/mist.png", "png");
    writeMod("script/particles.ini", "[mist]\nid=1\ntexture=mist.png\n[gone]\nid=2\ntexture=gone.png\n[a]\nid=3\n[b]\nid=3\n");
    activateMod(true);
    const int32_t before = textureReferences();
    InfoHandler::loadParticleTypes();
    LoadedTexture* mist = particleTypeTable.at(1).textureHandle;
    ASSERT_NE(mist, nullptr);
    EXPECT_EQ(mist->resolvedPath, modFolder_ + "/graphics/particles/mist.png");
    EXPECT_TRUE(servedByOwnFile(mist));
    ASSERT_NE(particleTypeTable.at(2).textureHandle, nullptr);
    EXPECT_FALSE(servedByOwnFile(particleTypeTable.at(2).textureHandle));
    EXPECT_EQ(particleTypeTable.at(-1).textureHandle, nullptr);
    const int32_t held = textureReferences() - before;
    EXPECT_EQ(held, 3); // the ignored repeat holds none
    InfoHandler::loadParticleTypes();
    EXPECT_EQ(textureReferences() - before, held);
}

// --- the legacy file ---

TEST_F(ParticleTypeTest, AnOwnModsLegacyFileIsConvertedOnceAndLoaded) {
    // The legacy file is converted because this is an own mod and no ini exists yet.
    writeMod("script/particles.dat", legacyRecord(0, "mist") + legacyRecord(1, "ember") + "end_of_file\n");
    activateMod(true);
    InfoHandler::loadParticleTypes();

    ASSERT_TRUE(testsupport::fileExists(iniPath()));
    EXPECT_TRUE(testsupport::fileExists(legacyPath())); // the old file stays
    const std::string expectedIni =
        "[default]\ntexture=\nblend_type=0\nsizeMin=1.000000\nsizeMax=1.000000\nmax_speed=0.500000\n"
        "max_speed_z=0.000000\nlife_time_min=1.000000\nlife_time_max=1.000000\nemitTimeMin=1.000000\n"
        "emitTimeMax=1.000000\nemitterArea=0.200000\nfadeType=0\nsimultaneousEmitCount=1\ngravity=0.000000\n"
        "removeIfOutsideCamera=true\nfadeInPercent=0.500000\ncolor_min=255,255,255,255\n"
        "color_middle=255,255,255,255\ncolor_max=255,255,255,255\n"
        "[mist]\nid=0\ntexture=mist.png\nblend_type=1\nsizeMin=0.500000\nsizeMax=2.000000\n"
        "life_time_max=3.000000\nsimultaneousEmitCount=4\ngravity=-1.500000\n"
        "color_min=10,20,30,40\ncolor_middle=255,255,255,255\ncolor_max=1,2,3,4\n"
        "[ember]\nid=1\ntexture=ember.png\nblend_type=1\nsizeMin=0.500000\nsizeMax=2.000000\n"
        "life_time_max=3.000000\nsimultaneousEmitCount=4\ngravity=-1.500000\n"
        "color_min=10,20,30,40\ncolor_middle=255,255,255,255\ncolor_max=1,2,3,4\n";
    EXPECT_EQ(testsupport::readFile(iniPath()), expectedIni);

    // The converted file is what was loaded; its "default" section has no id.
    EXPECT_EQ(storedIds(), (std::vector<int32_t>{-1, 0, 1}));
    EXPECT_EQ(particleTypeTable.at(1).name, "ember");
    EXPECT_EQ(particleTypeTable.at(1).gravity, -1.5f);
    EXPECT_EQ(particleTypeTable.at(1).max_speed, 0.5f);
    const std::vector<std::string> expectedReports = {
        "Converting particles.dat to particles.ini. You might as well delete the old particles.dat, so you won't "
        "accidentally edit it.",
        "Info Handler: ERROR: Particle with ID -1. Should be 0-500.\n",
    };
    EXPECT_EQ(reports(), expectedReports);
    EXPECT_NE(logText().find("Info Handler: Load particles\nInfo Handler: Loaded particles\n"), std::string::npos);

    // The ini exists now: no second conversion, the file stays as written.
    reports().clear();
    // The ini already exists, so the changed legacy file is ignored and the ini is not rewritten.
    writeMod("script/particles.dat", legacyRecord(0, "changed") + "end_of_file\n");
    InfoHandler::loadParticleTypes();
    EXPECT_EQ(testsupport::readFile(iniPath()), expectedIni);
    EXPECT_EQ(reports(), std::vector<std::string>{"Info Handler: ERROR: Particle with ID -1. Should be 0-500.\n"});
}

// Conversion happens only for an own mod: neither a downloaded mod's file nor the main content's
// file is converted, and nothing from them loads.
TEST_F(ParticleTypeTest, ADownloadedModsLegacyFileIsNeverConverted) {
    writeMod("script/particles.dat", legacyRecord(0, "mist") + "end_of_file\n");
    activateMod(false);
    InfoHandler::loadParticleTypes();
    EXPECT_FALSE(testsupport::fileExists(iniPath()));
    EXPECT_EQ(storedIds(), std::vector<int32_t>{-1});

    activateMainContent(); // neither is the main content's file
    writeMain("script/particles.dat", legacyRecord(0, "mist") + "end_of_file\n");
    InfoHandler::loadParticleTypes();
    EXPECT_FALSE(testsupport::fileExists(root_ + "/mainmod/script/particles.ini"));
}

// Ids 0, 5 and 2 keep their own numbers in the ini; the order is reported once, not once per gap.
TEST_F(ParticleTypeTest, OutOfSequenceIdsAreReportedAndKept) {
    writeMod("script/particles.dat", legacyRecord(0, "mist") + legacyRecord(5, "ember") + legacyRecord(2, "gas") +
        "end_of_file\n");
    activateMod(true);
    InfoHandler::convertParticlesDat();
    const std::string ini = testsupport::readFile(iniPath());
    EXPECT_NE(ini.find("[ember]\nid=5\n"), std::string::npos);
    EXPECT_NE(ini.find("[gas]\nid=2\n"), std::string::npos);
    const auto count = std::count(reports().begin(), reports().end(),
        std::string("Error loading particles. Particle ID numbers must be consequtive."));
    EXPECT_EQ(count, 1);
}

// The last, unfinished record is dropped with a report saying so. A three-number colour is padded
// to four with 255.
TEST_F(ParticleTypeTest, AFileWithoutItsEndKeepsTheWholeRecordsAndPadsShortColours) {
    // The third record stops after its texture line; the second has a three-number colour.
    writeMod("script/particles.dat",
        legacyRecord(0, "mist") + legacyRecord(1, "ember", "10,20,30") + "2\ngas\ngas.png\n0.5\n");
    activateMod(true);
    InfoHandler::convertParticlesDat();
    const std::string ini = testsupport::readFile(iniPath());
    EXPECT_NE(ini.find("[mist]"), std::string::npos);
    EXPECT_NE(ini.find("[ember]\nid=1\n"), std::string::npos);
    EXPECT_NE(ini.find("color_min=10,20,30,255\n"), std::string::npos);
    EXPECT_EQ(ini.find("[gas]"), std::string::npos);
    const std::vector<std::string> expected = {
        "Converting particles.dat to particles.ini. You might as well delete the old particles.dat, so you won't "
        "accidentally edit it.",
        "Info Handler: ERROR: particles.dat ends without \"end_of_file\". Its last particle is incomplete and was "
        "dropped.\n",
    };
    EXPECT_EQ(reports(), expected);

    // Ending exactly after a whole record keeps every record, with the one report.
    reports().clear();
    // The ini is removed so the next conversion writes afresh.
    std::filesystem::remove(iniPath());
    writeMod("script/particles.dat", legacyRecord(0, "mist"));
    InfoHandler::convertParticlesDat();
    EXPECT_NE(testsupport::readFile(iniPath()).find("[mist]"), std::string::npos);
    ASSERT_EQ(reports().size(), 2u);
    // When only the end marker is missing, the shorter report comes second, after the conversion
    // notice.
    EXPECT_EQ(reports()[1], "Info Handler: ERROR: particles.dat ends without \"end_of_file\".\n");
}

// Names with a bracket or "=" cannot be written as a section of the ini. Each is skipped with its
// own report, while the records around it keep their ids.
TEST_F(ParticleTypeTest, NamesTheIniFileCannotHoldAreSkipped) {
    for (const char* name : {"smoke[1]", "smoke]", "[smoke", "a=b"}) {
        SCOPED_TRACE(name);
        reports().clear();
        std::filesystem::remove(iniPath());
        writeMod("script/particles.dat", legacyRecord(0, "mist") + legacyRecord(1, name) + legacyRecord(2, "gas") +
            "end_of_file\n");
        activateMod(true);
        InfoHandler::convertParticlesDat();
        const std::string ini = testsupport::readFile(iniPath());
        EXPECT_EQ(ini.find(name), std::string::npos);
        EXPECT_NE(ini.find("[mist]\nid=0\n"), std::string::npos);
        EXPECT_NE(ini.find("[gas]\nid=2\n"), std::string::npos);
        ASSERT_EQ(reports().size(), 2u);
        EXPECT_EQ(reports()[1], std::string("Info Handler: ERROR: Particle name cannot be written to particles.ini: \"") +
            name + "\". The particle was skipped.\n");
    }
}

} // namespace
