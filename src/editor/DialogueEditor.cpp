// The dialogue editor's loop, frame, undo and redo, keys and file buttons. The page it
// draws (overview and tree) is DialogueTree.cpp.
#include "editor/DialogueEditor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "actor/Actor.h"
#include "actor/DialogueRecord.h"
#include "editor/EditorModalLoop.h"
#include "editor/EditorPalette.h"
#include "editor/FileBrowser.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "graphics/KeyCodes.h"
#include "graphics/View.h"
#include "platform/SafeWrite.h"
#include "platform/TextEncoding.h"
#include "platform/UserFolders.h"
#include "platform/WholeFile.h"
#include "world/MapPaths.h"

// The tree shows its Paste buttons only while one of these has bytesUsed() above zero; each copy
// resets its stream before writing, so each holds the last script copied of its kind.
ByteStream dialogueConditionClipboard;
ByteStream dialogueEventClipboard;

namespace {

constexpr int kDialogueKeyY = 'Y', kDialogueKeyZ = 'Z';
constexpr uint32_t kDialogueOkFill = editorpalette::kPaleGreen;
constexpr int kDialogueFont = 0;

// The path of a ".dia" name of the browser inside the active mod's "dialogue/"; false for a
// name that would leave it.
bool dialogueFileOf(const std::string& name, std::string& path) {
    std::string relative;
    // The browser answers without the extension, so ".dia" is added here; when mapNameToPath
    // refuses the name, path is left as it was.
    if (!mapNameToPath("dialogue/", name + ".dia", relative)) return false;
    path = getModConfig().getModFilePath(relative);
    return true;
}

void logDialogueLoadFailure(const std::string& path) {
    getGameLog().writeText("Dialogue loader: Could not load file " + path + "\n");
}

} // namespace

std::vector<uint8_t> dialogueFileBytes(const Actor& bot) {
    ByteStream body;
    SerializeDialogue(body, bot);
    const uint32_t n = static_cast<uint32_t>(body.bytesUsed());
    std::vector<uint8_t> bytes(4 + size_t(n));
    // The count is written one byte at a time, low byte first: a 300-byte dialogue stream gives
    // 304 bytes starting 2C 01 00 00, and an empty stream gives only the four zero bytes.
    for (int i = 0; i < 4; ++i) bytes[size_t(i)] = static_cast<uint8_t>(n >> (8 * i));
    if (n > 0) std::memcpy(bytes.data() + 4, body.data(), n);
    return bytes;
}

bool readDialogueFileBytes(const std::vector<uint8_t>& bytes, Actor& bot) {
    if (bytes.size() < 4) return false;
    uint32_t length = 0;
    // The count is rebuilt in the same low-byte-first order that dialogueFileBytes writes it.
    for (int i = 0; i < 4; ++i) length |= uint32_t(bytes[size_t(i)]) << (8 * i);
    // The count must name bytes that are there: a short file or an absurd count is refused
    // before anything is read from it.
    if (uint64_t(length) > uint64_t(bytes.size() - 4) || length > uint32_t(INT32_MAX)) return false;
    ByteStream in;
    // initFromData takes an int32_t length, which is why a count above INT32_MAX is refused above.
    in.initFromData(bytes.data() + 4, static_cast<int32_t>(length));
    return unserializeDialogue(bot, in);
}

DialogueEditor::DialogueEditor() = default;

DialogueEditor::~DialogueEditor() = default;

void DialogueEditor::run(Actor* bot, Editor* editor, View* view, World* world) {
    if (!bot || !view) return;
    editor_ = editor;
    view_ = view;
    world_ = world;
    bot_ = bot;
    // The page's ids may belong to whichever bot was edited before, so they all start over as
    // none.
    focusedNode = linkingReply = linkingRepliesOf = currentLine = copiedLine = draggedLine = draggedReply = -1;
    isOpen_ = true;
    if (bot->dialogue.empty()) {
        DialogueNode hello;
        hello.text = "\"Hello!\"";
        bot->addDialogueNode(hello);
    }
    loop_ = std::make_unique<EditorModalLoop>(*view);
    while (isOpen_) frame();
    loop_->finish(true);
    loop_.reset();
    // The script editor was handed pointers into this bot's node scripts; it is closed before the
    // bot is let go.
    scriptEditor_.close();
    // With these null, a frame() called outside run only marks the editor closed.
    bot_ = nullptr;
    view_ = nullptr;
    world_ = nullptr;
    editor_ = nullptr;
}

void DialogueEditor::takeUndoSnapshot(void* object) {
    (void)object;
    recordSnapshot(true);
}

void DialogueEditor::close() {
    // Snapshots belong to the bot of this run; emptying both stacks keeps a later run on another
    // bot from restoring this one's dialogue.
    undoStack_.clear();
    redoStack_.clear();
    isOpen_ = false;
}

std::unique_ptr<ByteStream> DialogueEditor::snapshotOfDialogue() const {
    auto snapshot = std::make_unique<ByteStream>();
    // Without a bot the snapshot is an empty stream.
    if (bot_) SerializeDialogue(*snapshot, *bot_);
    return snapshot;
}

void DialogueEditor::recordSnapshot(bool clearRedo) {
    if (!bot_) return;
    if (clearRedo) redoStack_.clear();
    undoStack_.push_back(snapshotOfDialogue());
}

bool DialogueEditor::restore(ByteStream& snapshot) {
    // Reading starts at the stream's beginning, whatever was read from it before.
    snapshot.resetReadPosition();
    return bot_ && unserializeDialogue(*bot_, snapshot);
}

void DialogueEditor::undo() {
    if (undoStack_.empty() || !bot_) return;
    // The present dialogue goes onto the redo stack before the restore: with undo [A, B] and the
    // dialogue at C, redo gets C, the dialogue becomes B and undo is left [A].
    redoStack_.push_back(snapshotOfDialogue());
    restore(*undoStack_.back());
    focusedNode = -1;
    undoStack_.pop_back();
    // The script editor may hold a pointer into a script that the restore replaced, so it is
    // closed.
    scriptEditor_.close();
}

void DialogueEditor::redo() {
    if (redoStack_.empty() || !bot_) return;
    // The present dialogue goes onto the undo stack without clearing the redo stack, whose top is
    // about to be read.
    recordSnapshot(false);
    restore(*redoStack_.back());
    focusedNode = -1;
    redoStack_.pop_back();
    scriptEditor_.close();
}

void DialogueEditor::frame() {
    if (!view_ || !bot_) {
        isOpen_ = false;
        return;
    }
    View& v = *view_;
    if (loop_ && !loop_->beginPass()) {
        // A pass the loop refuses ends the editor like "Accept changes", with both stacks emptied.
        close();
        return;
    }
    if (v.isControlDown() && v.isKeyPressed(kDialogueKeyZ)) {
        undo();
        // Clearing the key keeps later checks in this frame from seeing the same press.
        v.clearKey(kDialogueKeyZ);
    }
    if (v.isControlDown() && v.isKeyPressed(kDialogueKeyY)) {
        redo();
        v.clearKey(kDialogueKeyY);
    }
    // Width and height are held at one pixel or more because pixel sizes are divided by them into
    // screen fractions.
    const float W = static_cast<float>(std::max(1, v.width())), H = static_cast<float>(std::max(1, v.height()));
    if (!scriptEditor_.isOpen()) {
        drawPage();
        drawFileButtons();
    } else {
        // The "ok" square lies 100 to 50 pixels from the right edge and 30 to 5 from the bottom:
        // with a width of 1000, x1 is 0.9 and x2 is 0.95.
        const float x1 = 1.0f - 100.0f / W, x2 = 1.0f - 50.0f / W, y1 = 1.0f - 30.0f / H, y2 = 1.0f - 5.0f / H;
        const bool okClicked = v.rectClicked(x1, y1, x2, y2, true, false, "");
        // A click on the "ok" square skips the script editor's frame, so that click does not also
        // act inside the script editor.
        if (!okClicked) scriptEditor_.frame(v, world_);
        // Escape here only closes the script editor; clearing the key stops the check below from
        // also leaving the dialogue editor.
        if (v.isKeyPressed(keys::kEscape)) {
            v.clearKey(keys::kEscape);
            scriptEditor_.close();
        } else if (scriptEditor_.isOpen()) {
            if (v.textButton(x1, y1, x2, y2, "ok", kDialogueFont, true, kDialogueOkFill, true, false,
                             editorpalette::kBlack, std::string(), editorpalette::kBlack)) {
                v.clearKey(keys::kEscape);
                scriptEditor_.close();
            }
        }
    }
    scriptEditor_.sayRefusal(v);
    // The leave is decided before the pass ends but done after it, so this frame is still shown;
    // keys and mouse buttons are then cleared so neither reaches the map editor when run returns.
    const bool leave = isOpen_ && v.isKeyPressed(keys::kEscape);
    if (loop_) {
        EditorModalLoop::Frame shown;
        shown.clearColour = editorpalette::kGrey;
        loop_->endPass(shown);
    } else {
        v.endInputFrame();
    }
    if (leave) {
        v.clearKeys();
        v.clearMouseButtons();
        close();
    }
}

void DialogueEditor::drawFileButtons() {
    View& v = *view_;
    const float W = static_cast<float>(std::max(1, v.width())), H = static_cast<float>(std::max(1, v.height()));
    // 100 pixels at the right edge, or as wide as the longest label needs in the game's font.
    float widest = 100.0f;
    for (const char* label : {"Accept changes", "Load from file", "Save to file"})
        widest = std::max(widest, v.getTextWidth(label, kDialogueFont) * W + 10.0f);
    // With a width of 1000 and a widest label of 130 pixels, the buttons start at 0.87; each is 25
    // pixels high, stacked down from the top.
    const float x1 = 1.0f - widest / W;
    const auto button = [&](float top, const char* label, const char* tooltip) {
        return v.textButton(x1, top / H, 1.0f, (top + 25.0f) / H, label, kDialogueFont, true,
                            editorpalette::kButtonFill, true, false, editorpalette::kBlack, tooltip,
                            editorpalette::kBlack);
    };
    // Edits go straight into the bot as they are made, so accepting only ends the loop.
    if (button(0.0f, "Accept changes", "Accept changes and exit dialogue editor. (quick key: Esc)")) close();
    if (button(25.0f, "Load from file",
               "Replace the current dialogue from a separate file. Useful for cloning dialogues to separate bots, or "
               "copying them between maps."))
        loadButton();
    if (button(50.0f, "Save to file",
               "Save the dialogue to a separate file. Useful for cloning dialogues to separate bots, or copying them "
               "between maps."))
        saveButton();
}

void DialogueEditor::loadButton() {
    std::string answer;
    showFileBrowser(*view_, answer, "dialogue", "dia", "Load", false);
    // An empty answer is a cancelled browser.
    if (answer.empty()) return;
    std::string path;
    if (!dialogueFileOf(answer, path)) {
        // No path could be made, so the log names the browser's answer.
        logDialogueLoadFailure(answer);
        return;
    }
    loadFromFile(path);
}

void DialogueEditor::saveButton() {
    // The mod's "dialogue" folder is created before the browser opens on it.
    platform::createFolders(getModConfig().getModFilePath("dialogue"));
    std::string answer;
    showFileBrowser(*view_, answer, "dialogue", "dia", "Save", true);
    if (answer.empty()) return;
    std::string path;
    if (!dialogueFileOf(answer, path)) {
        reportError("Error saving file: " + platform::pathToShownText(answer), false);
        return;
    }
    // A name with a sub-folder gets its folder.
    const size_t cut = path.find_last_of('/');
    // A cut at position 0 would name no folder, so it is skipped.
    if (cut != std::string::npos && cut > 0) platform::createFolders(path.substr(0, cut));
    saveToFile(path);
}

bool DialogueEditor::loadFromFile(const std::string& path) {
    if (!bot_) return false;
    std::vector<uint8_t> bytes;
    // Any result other than a full Read counts as a failure, and the bot is left as it was.
    if (platform::readWholeFile(path, platform::kMaxDialogueFileBytes, bytes) != platform::WholeFileRead::Read) {
        logDialogueLoadFailure(path);
        return false;
    }
    if (!readDialogueFileBytes(bytes, *bot_)) {
        logDialogueLoadFailure(path);
        return false;
    }
    undoStack_.clear();
    // A text box focused in the old dialogue may have no node in the loaded one.
    focusedNode = -1;
    return true;
}

bool DialogueEditor::saveToFile(const std::string& path) {
    if (!bot_) return false;
    const std::vector<uint8_t> bytes = dialogueFileBytes(*bot_);
    if (!platform::safeWriteFile(path, bytes.data(), bytes.size())) {
        reportError("Error saving file: " + platform::pathToShownText(path), false);
        return false;
    }
    return true;
}
