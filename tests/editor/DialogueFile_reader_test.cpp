// Damaged ".dia" files through the dialogue editor's load: each is refused with the loader's
// log line before anything is read from it, and the dialogue and both undo stacks stay as
// they were. Runs under the sanitizers with the other readers.
#include <gtest/gtest.h>

#include <cstring>

#include "DialogueEditorFixture.h"
#include "editor/fuzz/DialogueFileFuzz.h"
#include "engine/ModConfig.h"
#include "support/FuzzReplay.h"

namespace {

using dialoguetest::DialogueEditorFixture;
using dialoguetest::dialogueNode;

class DialogueFileReader : public DialogueEditorFixture {
protected:
    void SetUp() override {
        DialogueEditorFixture::SetUp();
        bot().dialogue = {dialogueNode(0, false, "\"Well met.\"", {1}), dialogueNode(1, true, "Farewell.")};
        // Placed in the overview already, so that showing it changes nothing.
        bot().dialogue[0].editorValueA = 0.03;
        bot().dialogue[0].editorValueB = 0.2;
    }
    // The file bytes: a little-endian count, then the body.
    static std::string file(uint32_t count, const std::string& body) {
        std::string bytes(4, '\0');
        for (int i = 0; i < 4; ++i) bytes[size_t(i)] = static_cast<char>(count >> (8 * i));
        return bytes + body;
    }
    // The body of a valid file of the bot's present dialogue.
    std::string validBody() const {
        const std::vector<uint8_t> bytes = dialogueFileBytes(bot());
        return std::string(bytes.begin() + 4, bytes.end());
    }
};

TEST_F(DialogueFileReader, DamagedFilesAreRefusedAndChangeNothing) {
    const std::string body = validBody();
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"shorter than the count field", std::string("\x05\x00", 2)},
        {"shorter than its count", file(static_cast<uint32_t>(body.size()) + 1, body)},
        {"count far past the end", file(1000, body.substr(0, 10))},
        {"absurd count", file(0xFFFFFFFFu, body)},
        {"garbage body", file(12, std::string("\xFF\xFF\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A", 12))},
        {"body cut inside a node", file(static_cast<uint32_t>(body.size()) - 3, body.substr(0, body.size() - 3))},
        {"count of nodes beyond the bytes", file(2, std::string("\x10\x00", 2))},
    };
    for (const Case& c : cases) {
        write("mainmod/dialogue/damaged.dia", c.bytes);
        const std::string path = getModConfig().getModFilePath("dialogue/damaged.dia");
        const std::vector<uint8_t> before = dialogueBytes();
        const size_t logStart = logText().size();
        bool loaded = true;
        size_t undo = 0, redo = 0;
        passes = 0;
        runEditor([&](int pass) {
            if (pass == 2) {
                // One snapshot on each stack.
                editor.recordSnapshot(true);
                editor.recordSnapshot(true);
                editor.undo();
                loaded = editor.loadFromFile(path);
                undo = editor.undoCount();
                redo = editor.redoCount();
                pressKey(pickertest::kEscapeKey);
            }
        });
        EXPECT_FALSE(loaded) << c.name;
        EXPECT_EQ(dialogueBytes(), before) << c.name;
        EXPECT_EQ(undo, 1u) << c.name;
        EXPECT_EQ(redo, 1u) << c.name;
        EXPECT_NE(logText().find("Dialogue loader: Could not load file " + path + "\n", logStart), std::string::npos)
            << c.name;
    }
}

// The same reader takes a valid file whole, also one with bytes after its count.
TEST_F(DialogueFileReader, AValidFileReplacesTheDialogue) {
    const std::string body = validBody();
    write("mainmod/dialogue/good.dia", file(static_cast<uint32_t>(body.size()), body) + "trailing");
    const std::vector<uint8_t> expected = dialogueBytes();
    bot().dialogue = {dialogueNode(0, false, "something else")};
    bot().dialogue[0].editorValueA = 0.5;
    bool loaded = false;
    runEditor([&](int pass) {
        if (pass == 2) {
            loaded = editor.loadFromFile(getModConfig().getModFilePath("dialogue/good.dia"));
            pressKey(pickertest::kEscapeKey);
        }
    });
    EXPECT_TRUE(loaded);
    EXPECT_EQ(dialogueBytes(), expected);
}

// The fuzz target over small valid files (written to TALLOWFEN_FUZZ_SEED_DIR as its seeds),
// their mutations and the saved crash inputs.
TEST(DialogueFileReplay, FuzzSeedsMutationsAndSavedCrashesLoadCleanly) {
    std::vector<std::string> seeds;
    const auto seedOf = [&](const std::vector<DialogueNode>& nodes) {
        Actor bot;
        bot.dialogue = nodes;
        const std::vector<uint8_t> bytes = dialogueFileBytes(bot);
        seeds.emplace_back(bytes.begin(), bytes.end());
    };
    seedOf({dialogueNode(0, false, "\"Hello!\"")});
    std::vector<DialogueNode> tree = {dialogueNode(0, false, "Who goes there, #player?", {1, 2}),
                                      dialogueNode(1, true, "A friend.", {3}), dialogueNode(2, true, "Nobody."),
                                      dialogueNode(3, false, "Pass, then.")};
    tree[0].editorFlag = 1;
    tree[0].editorValueA = 0.03;
    tree[0].editorValueB = 0.13;
    tree[3].lastNumber = 0;
    tree[1].scripts.resize(1);
    tree[1].scripts[0].name = "Condition";
    tree[1].scripts[0].activationType = 3;
    tree[1].scripts[0].conditionGroups.resize(1);
    tree[1].scripts[0].conditionGroups[0].components.resize(1);
    tree[1].scripts[0].conditionGroups[0].components[0].parameters.resize(1);
    tree[1].scripts[0].conditionGroups[0].components[0].parameters[0].text = "key";
    seedOf(tree);
    seedOf({});
    testsupport::replayFuzzTarget("dialogue_file", fuzzDialogueFile, mutateDialogueFile, seeds,
                                  "tests/editor/fuzz/crashes");
}

} // namespace
