// Slot captions as the menu reads them from the slots' "player.dat": every folder gives its
// own caption at the session's own slot paths; the byte and bit forms on both sides of the
// version gates (27, 35, 43) read their caption; missing, cut, inflated and over-long files
// read "Unused" or the caption their bytes hold, and never disturb the other slots. The fuzz
// target replays its seeds, mutations and saved crash inputs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/ByteStream.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/ModInfo.h"
#include "frontend/GameMenu.h"
#include "frontend/SlotCaption.h"
#include "frontend/fuzz/SlotCaptionFuzz.h"
#include "singleplayer/PlayerFile.h"
#include "singleplayer/PlayerFileWriters.h"
#include "singleplayer/SinglePlayer.h"
#include "support/FuzzReplay.h"
#include "support/TempFolder.h"
#include "support/TestMods.h"

namespace saveslotcaptiontest {
namespace {

namespace fs = std::filesystem;
using namespace playerfile;
using playerfiletest::oldPayload;
using playerfiletest::versionedPayload;
using playerfiletest::withLength;
using Bytes = std::vector<uint8_t>;

const char* const kMira = "Mira - Level 3 - 2026/12/13 - 42 min.";

PlayerFileData valueWith(const std::string& caption) {
    PlayerFileData d;
    d.description = caption;
    d.mapName = "village.map";
    d.topCaption = "top";
    d.playerName = "Mira";
    return d;
}

Bytes byteFile(const std::string& caption, uint8_t version) {
    const Bytes payload = versionedPayload(valueWith(caption), version);
    return withLength(payload.data(), payload.size());
}

Bytes bitFile(const std::string& caption, uint8_t version) {
    const Bytes payload = oldPayload(valueWith(caption), version);
    return withLength(payload.data(), payload.size());
}

Bytes withStoredLength(Bytes file, uint32_t length) {
    std::memcpy(file.data(), &length, 4);
    return file;
}

Bytes cutTo(Bytes file, size_t size) {
    file.resize(size);
    return file;
}

// A byte-form head whose caption length field says `length` over the bytes of `text`.
Bytes headWithCaptionLength(int32_t length, const std::string& text) {
    ByteStream out;
    out.writeUInt8(kPlayerFileVersion);
    out.writeUInt16(kWrittenActorRecordVersion);
    out.writeUInt8(kWrittenMapFileVersion);
    out.writeInt32(length);
    out.write(int32_t(text.size()), text.data());
    out.writeString("village.map");
    return withLength(out.data(), size_t(out.bytesUsed()));
}

void writeBytes(const std::string& path, const Bytes& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class SaveSlotCaptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = testsupport::makeTempFolder("tallowfen-captions-");
        oldCwd_ = fs::current_path();
        fs::current_path(root_);
        testsupport::activateMainModForTests();
        initUserFolder();
        menu_.saveBaseFolder = userFolder;
        getGameLog().flush();
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(userFolder, ec);
        getModConfig().initializeMod(ModInfo());
        fs::current_path(oldCwd_);
        fs::remove_all(root_, ec);
        getGameLog().flush();
    }

    static std::string playerFile(int32_t slot) { return getSaveSlotFolder(slot) + "player.dat"; }

    std::string root_;
    fs::path oldCwd_;
    GameMenu menu_;
};

// The slot folders are the session's: numbered slots first, then the quick save, the
// area-entry save and the timed save. Also for a mod whose save folder name is not plain.
TEST_F(SaveSlotCaptionTest, EveryFolderGivesItsOwnCaption) {
    const std::vector<std::pair<int32_t, std::string>> slots = {
        {0, "Ann - Level 1"}, {1, "Bo - Level 2"}, {2, "Cy - Level 3"}, {3, "Di - Level 4"},
        {4, "Ed - Level 5"},  {5, "Fa - Level 6"}, {6, "Gu - Level 7"}, {7, "Ha - Level 8"},
        {-2, "Quick - Level 9"}, {-1, "Entry - Level 10"}, {-3, "Timed - Level 11"}};
    std::array<std::string, kSlotCaptionCount> expected;
    for (size_t i = 0; i < slots.size(); ++i) expected[i] = slots[i].second;

    ModInfo odd;
    odd.isOwnMod = true;
    odd.isInstalled = true;
    odd.name = "../fen/escape";
    for (bool ownMod : {false, true}) {
        SCOPED_TRACE(ownMod ? "own mod with an odd name" : "main content");
        if (ownMod) getModConfig().initializeMod(odd);
        for (const auto& [slot, caption] : slots) writeBytes(playerFile(slot), playerFileBytes(valueWith(caption)));
        menu_.refreshSaveSlotCaptions();
        EXPECT_EQ(menu_.slotCaptions, expected);
    }
    EXPECT_TRUE(playerFile(0).starts_with(userFolder));  // nothing left the user's folder
}

// Each case goes into slot 3 between well-formed neighbours, which must read as before.
TEST_F(SaveSlotCaptionTest, FormsVersionsAndDamagedFilesGiveTheirCaption) {
    const std::string longest(kLongestText, 'e');
    const std::string tooLong(kLongestText + 1, 'e');
    const Bytes current = playerFileBytes(valueWith(kMira));
    const size_t captionEnd = 4 + 4 + 4 + std::strlen(kMira);  // length, head, caption field
    struct Case {
        const char* name;
        std::function<void(const std::string&)> place;  // puts the case at the path
        std::string caption;
    };
    const auto file = [](Bytes bytes) { return [bytes](const std::string& path) { writeBytes(path, bytes); }; };
    const std::vector<Case> cases = {
        {"written by the game", file(current), kMira},
        {"byte form 43", file(byteFile(kMira, 43)), kMira},
        {"newer byte form 52", file([&] {
             Bytes f = current;
             f[4] = 52;
             return f;
         }()), kMira},
        {"bit form 42", file(bitFile(kMira, 42)), kMira},
        {"bit form 35, sub-versions", file(bitFile(kMira, 35)), kMira},
        {"bit form 34, none", file(bitFile(kMira, 34)), kMira},
        {"bit form 27", file(bitFile(kMira, 27)), kMira},
        {"bit form 26", file(bitFile(kMira, 26)), kUnusedSlotCaption},
        {"empty caption", file(playerFileBytes(valueWith(""))), ""},
        {"longest caption, bytes", file(playerFileBytes(valueWith(longest))), longest},
        {"longest caption, bits", file(bitFile(longest, 42)), longest},
        {"over-long caption, bytes", file(headWithCaptionLength(int32_t(tooLong.size()), tooLong)), kUnusedSlotCaption},
        {"over-long caption, bits", file(bitFile(tooLong, 42)), kUnusedSlotCaption},
        {"huge caption length", file(headWithCaptionLength(INT32_MAX, "Mira")), kUnusedSlotCaption},
        {"negative caption length", file(headWithCaptionLength(-5, "Mira")), kUnusedSlotCaption},
        {"caption past the data", file(headWithCaptionLength(40, "Mira")), kUnusedSlotCaption},
        {"huge file length", file(withStoredLength(current, 0xFFFFFFF0u)), kMira},
        {"huge file length, bits", file(withStoredLength(bitFile(kMira, 42), 0x7FFFFFFFu)), kMira},
        {"cut after the caption", file(cutTo(current, captionEnd + 3)), kMira},
        {"cut in the caption", file(cutTo(current, captionEnd - 3)), kUnusedSlotCaption},
        {"cut in the caption, bits", file([&] {
             const Bytes f = bitFile(kMira, 42);
             return cutTo(f, 4 + 8);
         }()), kUnusedSlotCaption},
        {"cut in the head", file(cutTo(current, 6)), kUnusedSlotCaption},
        {"length field only", file(cutTo(current, 4)), kUnusedSlotCaption},
        {"empty file", file({}), kUnusedSlotCaption},
        {"stored length 0", file(withStoredLength(current, 0)), kUnusedSlotCaption},
        {"stored length cuts the caption", file(withStoredLength(current, uint32_t(captionEnd - 5))),
         kUnusedSlotCaption},
        {"missing", [](const std::string&) {}, kUnusedSlotCaption},
        {"a folder in its place", [](const std::string& path) { fs::create_directories(path); }, kUnusedSlotCaption},
    };
    writeBytes(playerFile(2), bitFile("Left - Level 1", 30));
    writeBytes(playerFile(4), playerFileBytes(valueWith("Right - Level 9")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(getSaveSlotFolder(3));
        c.place(playerFile(3));
        menu_.slotCaptions.fill("stale");
        menu_.refreshSaveSlotCaptions();
        EXPECT_EQ(menu_.slotCaptions[3], c.caption);
        EXPECT_EQ(menu_.slotCaptions[2], "Left - Level 1");
        EXPECT_EQ(menu_.slotCaptions[4], "Right - Level 9");
        EXPECT_EQ(menu_.slotCaptions[0], kUnusedSlotCaption);
        EXPECT_EQ(menu_.slotCaptions[8], kUnusedSlotCaption);
    }
}

// The caption reader on bytes alone: nothing to read, or a length without a payload.
TEST_F(SaveSlotCaptionTest, TooFewBytesReadUnused) {
    const uint8_t lengthOnly[] = {200, 0, 0, 0};
    EXPECT_EQ(readSlotCaption(nullptr, 0), kUnusedSlotCaption);
    EXPECT_EQ(readSlotCaption(lengthOnly, sizeof lengthOnly), kUnusedSlotCaption);
    const Bytes file = playerFileBytes(valueWith(kMira));
    EXPECT_EQ(readSlotCaption(file.data(), file.size()), kMira);
}

// The fuzz target over small valid files of both forms (written to TALLOWFEN_FUZZ_SEED_DIR
// as its seeds), their mutations and the saved crash inputs.
TEST_F(SaveSlotCaptionTest, FuzzSeedsMutationsAndSavedCrashesReadCleanly) {
    std::vector<std::string> seeds;
    const auto add = [&](const Bytes& f) { seeds.emplace_back(f.begin(), f.end()); };
    add(playerFileBytes(valueWith(kMira)));
    add(byteFile(kMira, 43));
    for (uint8_t v : {uint8_t(42), uint8_t(35), uint8_t(34), uint8_t(27), uint8_t(26)}) add(bitFile(kMira, v));
    testsupport::replayFuzzTarget("slot_caption", fuzzSlotCaptionReader, mutateSlotCaption, seeds,
                                  "tests/frontend/fuzz/crashes");
}

}  // namespace
}  // namespace saveslotcaptiontest
