// The dialogue editor through its own loop: the first line of a bot without dialogue, how
// it closes, the undo and redo stacks, Esc with the script editor open, the ".dia" files
// through the file buttons and the failing save; and its picture under the test display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "DialogueEditorFixture.h"
#include "engine/ModConfig.h"
#include "RealWindowFixture.h"

namespace {

using dialoguetest::DialogueEditorFixture;
using dialoguetest::dialogueNode;
using dialoguetest::shownErrors;
namespace fs = std::filesystem;

std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class DialogueEditorLoop : public DialogueEditorFixture {};

TEST_F(DialogueEditorLoop, ABotWithoutDialogueGetsTheHelloLineThatEscKeeps) {
    bool shown = false;
    runEditor([&](int pass) {
        if (pass == 2) {
            shown = region("0 \"Hello!\"") != nullptr;
            pressKey(pickertest::kEscapeKey);
        }
    });
    EXPECT_TRUE(shown);
    EXPECT_EQ(passes, 2);
    EXPECT_FALSE(editor.isOpen());
    ASSERT_EQ(bot().dialogue.size(), 1u);
    EXPECT_EQ(bot().dialogue[0].text, "\"Hello!\"");
    EXPECT_EQ(bot().dialogue[0].text.size(), 8u);
    EXPECT_EQ(bot().dialogue[0].firstFlag, 0);
    EXPECT_EQ(editor.undoCount(), 0u);
}

TEST_F(DialogueEditorLoop, ABotWithDialogueKeepsItAndAcceptChangesCloses) {
    bot().dialogue = {dialogueNode(3, false, "Go away.")};
    runEditor([&](int pass) {
        if (pass == 2) click("Accept changes");
    });
    // The button closes the editor on the release, in the pass after the press.
    EXPECT_EQ(passes, 3);
    EXPECT_EQ(texts(), std::vector<std::string>{"Go away."});
}

TEST_F(DialogueEditorLoop, ClosingTheWindowEndsTheLoop) {
    onPass = [](View&, int pass) { return pass < 3; };
    editor.run(&bot(), nullptr, view.get(), currentWorld);
    EXPECT_FALSE(editor.isOpen());
    EXPECT_EQ(passes, 3);
}

TEST_F(DialogueEditorLoop, EachPassClearsGreyAndSleepsOnlyInTheBackground) {
    struct Case {
        const char* name;
        bool active;
        std::vector<uint32_t> sleeps;
    };
    const Case cases[] = {
        {"in front", true, {}},
        {"in the background", false, {50, 50, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sleeps.clear();
        passes = 0;
        view->setWindowActiveForTests(c.active);
        const int presents = device->presentCount();
        runEditor([&](int pass) {
            if (pass == 3) pressKey(pickertest::kEscapeKey);
        });
        EXPECT_EQ(device->presentCount() - presents, 3);
        EXPECT_EQ(device->backBuffer()[0], 0xFF808080u);
        EXPECT_EQ(sleeps, c.sleeps);
    }
}

// Each step runs in two passes of its own (a click's release comes in the pass after its
// press); after it the texts and both stack sizes are checked.
TEST_F(DialogueEditorLoop, UndoAndRedoWalkWholeDialogueSnapshots) {
    bot().dialogue = {dialogueNode(0, false, "a")};
    struct Step {
        const char* what;  // "add", "undo", "redo"
        size_t nodes, undo, redo;
    };
    const Step steps[] = {
        {"undo", 1, 0, 0},  // nothing to undo: nothing changes
        {"redo", 1, 0, 0},  // nothing to redo
        {"add", 2, 1, 0},   {"add", 3, 2, 0}, {"undo", 2, 1, 1}, {"undo", 1, 0, 2},
        {"redo", 2, 1, 1},  {"add", 3, 2, 0},  // a new edit ends the redo history
    };
    size_t checked = 0;
    runEditor([&](int pass) {
        releaseControl();
        if (pass % 2 != 0) return;
        const int step = (pass - 2) / 2;  // pass 1 drew the first frame
        if (step >= 1 && step <= static_cast<int>(std::size(steps))) {
            const Step& s = steps[step - 1];
            EXPECT_EQ(bot().dialogue.size(), s.nodes) << "after step " << step << " " << s.what;
            EXPECT_EQ(editor.undoCount(), s.undo) << "after step " << step;
            EXPECT_EQ(editor.redoCount(), s.redo) << "after step " << step;
            ++checked;
        }
        if (step >= 0 && step < static_cast<int>(std::size(steps))) {
            const std::string what = steps[step].what;
            if (what == "add") click("Add NPC reply");
            if (what == "undo") pressWithControl('Z');
            if (what == "redo") pressWithControl('Y');
        }
        if (step == static_cast<int>(std::size(steps))) pressKey(pickertest::kEscapeKey);
    });
    EXPECT_EQ(checked, std::size(steps));
    // Closing frees every snapshot.
    EXPECT_EQ(editor.undoCount(), 0u);
    EXPECT_EQ(editor.redoCount(), 0u);
}

TEST_F(DialogueEditorLoop, EscClosesTheScriptEditorFirstThenTheDialogueEditor) {
    bot().dialogue = {dialogueNode(0, false, "line")};
    bot().dialogue[0].scripts.resize(1);
    bot().dialogue[0].scripts[0].name = "Event";
    bool openAfterClick = false, pageHidden = false, openAfterEsc = true, pageBack = false;
    // A click pressed in one pass acts in the next pass's frame, with its release; the frame
    // after that is the script editor's own.
    runEditor([&](int pass) {
        if (pass == 2) click("Event");
        if (pass == 5) {
            openAfterClick = editor.embeddedScriptEditor().isOpen();
            pageHidden = region("Accept changes") == nullptr && region("ok") != nullptr;
            pressKey(pickertest::kEscapeKey);
        }
        if (pass == 6) openAfterEsc = editor.embeddedScriptEditor().isOpen();
        if (pass == 7) {
            pageBack = region("Accept changes") != nullptr;
            pressKey(pickertest::kEscapeKey);
        }
    });
    EXPECT_TRUE(openAfterClick);
    EXPECT_TRUE(pageHidden);
    EXPECT_FALSE(openAfterEsc);
    EXPECT_TRUE(pageBack);
    EXPECT_EQ(passes, 7);
}

TEST_F(DialogueEditorLoop, TheOkButtonClosesTheScriptEditor) {
    bot().dialogue = {dialogueNode(0, false, "line")};
    bot().dialogue[0].scripts.resize(1);
    bot().dialogue[0].scripts[0].name = "Event";
    bool closed = false;
    runEditor([&](int pass) {
        if (pass == 2) click("Event");
        if (pass == 5) click("ok");
        if (pass == 7) {
            closed = !editor.embeddedScriptEditor().isOpen() && editor.isOpen();
            pressKey(pickertest::kEscapeKey);
        }
    });
    EXPECT_TRUE(closed);
}

TEST_F(DialogueEditorLoop, UndoClosesTheScriptEditorAndRestoresTheDialogue) {
    bot().dialogue = {dialogueNode(0, false, "line")};
    bot().dialogue[0].scripts.resize(1);
    bot().dialogue[0].scripts[0].name = "Event";
    bool closedByUndo = false;
    size_t undoAfterOpen = 0;
    runEditor([&](int pass) {
        releaseControl();
        if (pass == 2) click("Event");
        if (pass == 4) {
            // Opening the script records the dialogue; the script editor's own edits
            // record through the same interface.
            undoAfterOpen = editor.undoCount();
            editor.takeUndoSnapshot(nullptr);
            bot().dialogue[0].scripts[0].name = "Renamed";
            pressWithControl('Z');
        }
        if (pass == 5) {
            closedByUndo = !editor.embeddedScriptEditor().isOpen();
            EXPECT_EQ(bot().dialogue[0].scripts[0].name, "Event");
            EXPECT_EQ(editor.redoCount(), 1u);
            pressKey(pickertest::kEscapeKey);
        }
    });
    EXPECT_EQ(undoAfterOpen, 1u);
    EXPECT_TRUE(closedByUndo);
}

class DialogueFiles : public DialogueEditorFixture {
protected:
    std::string modPath(const std::string& relative) const { return getModConfig().getModFilePath(relative); }
};

// Save through the button and the browser, edit, then load through the button: the loaded
// dialogue equals the saved one, the undo stack is emptied and the redo stack kept.
TEST_F(DialogueFiles, SavedDialogueLoadsBackEqualThroughTheButtons) {
    bot().dialogue = {dialogueNode(0, false, "\"Hi #player.\"", {1}), dialogueNode(1, true, "Bye.")};
    bot().dialogue[0].editorFlag = 1;
    bot().dialogue[0].scripts.resize(1);
    bot().dialogue[0].scripts[0].name = "Event";
    std::vector<uint8_t> saved, loadedBack;
    std::vector<uint8_t> written;
    size_t undoBeforeLoad = 0, redoBeforeLoad = 0;
    runEditor([&](int pass) {
        releaseControl();
        // A button acts on the release, in the pass after its press; each browser draws its
        // first frame in the pass after that.
        if (pass == 2) {
            saved = dialogueBytes();  // as the first frame placed the line in the overview
            // What the game's dialogue reader makes of those bytes.
            Actor reference;
            ByteStream in;
            in.initFromData(saved.data(), static_cast<int32_t>(saved.size()));
            ASSERT_TRUE(unserializeDialogue(reference, in));
            ByteStream out;
            SerializeDialogue(out, reference);
            loadedBack.assign(out.data(), out.data() + out.bytesUsed());
            click("Save to file");
        }
        if (pass == 5) {
            // The browser's name box lies left of its "Save" button.
            const View::ClickRegion* save = region("Save");
            ASSERT_NE(save, nullptr);
            clickAt(save->x1 - 100, (save->y1 + save->y2) / 2);
        }
        if (pass == 7) typeText("fenguard");
        if (pass == 8) click("Save");
        // The frame that opened a browser shows nothing after it: the next pass draws.
        if (pass == 10) written = fileBytes(modPath("dialogue/fenguard.dia"));
        if (pass == 11 || pass == 13) click("Add NPC reply");
        if (pass == 15) pressWithControl('Z');
        if (pass == 16) {
            undoBeforeLoad = editor.undoCount();
            redoBeforeLoad = editor.redoCount();
            click("Load from file");
        }
        if (pass == 19) click("fenguard");
        if (pass == 21) click("Load");
        if (pass == 23) {
            EXPECT_EQ(dialogueBytes(), loadedBack);
            EXPECT_EQ(editor.undoCount(), 0u);
            EXPECT_EQ(editor.redoCount(), redoBeforeLoad);
            // The redo of before the load still applies.
            pressWithControl('Y');
        }
        if (pass == 24) {
            EXPECT_EQ(bot().dialogue.size(), 4u);
            pressKey(pickertest::kEscapeKey);
        }
    });
    EXPECT_EQ(undoBeforeLoad, 1u);
    EXPECT_EQ(redoBeforeLoad, 1u);
    // The file is the byte count, little-endian, then the dialogue stream.
    ASSERT_GE(written.size(), 4u);
    const uint32_t n = written[0] | written[1] << 8 | written[2] << 16 | uint32_t(written[3]) << 24;
    EXPECT_EQ(n, saved.size());
    EXPECT_EQ(std::vector<uint8_t>(written.begin() + 4, written.end()), saved);
}

TEST_F(DialogueFiles, SavingUnderAnExistingNameReplacesTheFile) {
    write("mainmod/dialogue/old.dia", std::string(64, 'x'));
    bot().dialogue = {dialogueNode(0, false, "new")};
    bool saved = false;
    runEditor([&](int pass) {
        if (pass == 2) {
            saved = editor.saveToFile(modPath("dialogue/old.dia"));
            pressKey(pickertest::kEscapeKey);
        }
    });
    EXPECT_TRUE(saved);
    EXPECT_EQ(fileBytes(modPath("dialogue/old.dia")), dialogueFileBytes(bot()));
    EXPECT_TRUE(shownErrors().empty());
}

TEST_F(DialogueFiles, AMissingFileLogsItsLineAndChangesNothing) {
    bot().dialogue = {dialogueNode(0, false, "keep")};
    const std::string path = modPath("dialogue/none.dia");
    runEditor([&](int pass) {
        if (pass == 2) {
            editor.recordSnapshot(true);
            EXPECT_FALSE(editor.loadFromFile(path));
            pressKey(pickertest::kEscapeKey);
            EXPECT_EQ(editor.undoCount(), 1u);
        }
    });
    EXPECT_EQ(texts(), std::vector<std::string>{"keep"});
    EXPECT_NE(logText().find("Dialogue loader: Could not load file " + path + "\n"), std::string::npos);
}

// A folder where the file should go: the safe write fails, the error is shown with the
// path and the folder (with what it holds) stays. Root ignores file modes, a folder not.
TEST_F(DialogueFiles, AFailingSaveReportsAndKeepsTheOldFile) {
    write("mainmod/dialogue/bad.dia/keep", "old");
    bot().dialogue = {dialogueNode(0, false, "line")};
    const std::string path = modPath("dialogue/bad.dia");
    bool saved = true;
    runEditor([&](int pass) {
        if (pass == 2) {
            saved = editor.saveToFile(path);
            pressKey(pickertest::kEscapeKey);
        }
    });
    EXPECT_FALSE(saved);
    EXPECT_EQ(shownErrors(), std::vector<std::string>{"Error saving file: " + path});
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(fileBytes(path + "/keep"), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

TEST_F(DialogueFiles, ANameLeavingTheDialogueFolderIsRefused) {
    bot().dialogue = {dialogueNode(0, false, "line")};
    runEditor([&](int pass) {
        if (pass == 2) click("Save to file");
        if (pass == 5) {
            const View::ClickRegion* save = region("Save");
            ASSERT_NE(save, nullptr);
            clickAt(save->x1 - 100, (save->y1 + save->y2) / 2);
        }
        if (pass == 7) typeText("..\\..\\escaped");
        if (pass == 8) click("Save");
        if (pass == 10) pressKey(pickertest::kEscapeKey);
    });
    ASSERT_EQ(shownErrors().size(), 1u);
    EXPECT_EQ(shownErrors()[0].rfind("Error saving file: ", 0), 0u);
    EXPECT_FALSE(fs::exists(root + "/escaped.dia"));
    EXPECT_FALSE(fs::exists(root + "/mainmod/escaped.dia"));
}

// A name too long for a file with its ".dia" is refused with that cause; nothing is written.
TEST_F(DialogueFiles, ANameTooLongForAFileSaysSo) {
    bot().dialogue = {dialogueNode(0, false, "line")};
    const std::string name(225, 'n');
    runEditor([&](int pass) {
        if (pass == 2) click("Save to file");
        if (pass == 5) {
            const View::ClickRegion* save = region("Save");
            ASSERT_NE(save, nullptr);
            clickAt(save->x1 - 100, (save->y1 + save->y2) / 2);
        }
        if (pass == 7) typeText(name);
        if (pass == 8) click("Save");
        if (pass == 10) pressKey(pickertest::kEscapeKey);
    });
    EXPECT_EQ(shownErrors(), std::vector<std::string>{
                                 "Error saving file: the name is too long. A file name can have at most 228 bytes "
                                 "with its extension (this one has 229)."});
    EXPECT_TRUE(!fs::exists(root + "/mainmod/dialogue") || fs::is_empty(root + "/mainmod/dialogue"));
}

// Under the test display: the grey background and the overview button of the one line.
class DialogueEditorPixels : public editortest::RealWindowFixture {
protected:
    void SetUp() override {
        RealWindowFixture::SetUp();
        EditorModalLoop::setBackgroundSleepForTests([](uint32_t) {});
    }
    void TearDown() override {
        EditorModalLoop::setBackgroundSleepForTests(nullptr);
        RealWindowFixture::TearDown();
    }
};

TEST_F(DialogueEditorPixels, TheGreyBackgroundAndALinesOverviewButtonReachTheScreen) {
    ASSERT_NO_FATAL_FAILURE(openView(0, 0, false));
    View& view = this->view();
    Actor bot;
    bot.type = ActorBot;
    DialogueEditor editor;
    // Esc arrives with the first pass: that frame is drawn, then the editor closes.
    platform::pushKeyEvent(pickertest::kEscapeKey, true);
    platform::pushKeyEvent(pickertest::kEscapeKey, false);
    editor.run(&bot, nullptr, &view, currentWorld);
    const Frame f = presented(320, 240);
    const int w = f.width, h = f.height;
    const auto pixel = [&](int x, int y) { return f.pixel(x, y); };
    EXPECT_EQ(pixel(w / 2, h - 3), 0x808080u) << std::hex << pixel(w / 2, h - 3);
    // The line's overview button: from x 0.04 to 0.13 of the width, 16 pixels high from
    // y 95, filled 0xB4B4B4 around its label.
    int fill = 0;
    for (int y = 96; y < 110; ++y)
        for (int x = static_cast<int>(0.04f * w) + 1; x < static_cast<int>(0.13f * w) - 1; ++x)
            if (pixel(x, y) == 0xB4B4B4u) ++fill;
    EXPECT_GT(fill, 50);
}

} // namespace
