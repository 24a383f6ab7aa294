// The file browser's layout, in pixels of the screen: x from 20, the top row at y 20, one
// row (L) the default font's full height (down to its lowest glyph, so an underscore in a
// name shows) and a pixel above and below. Row 0: the edit box (save mode) from 20 to 620, then
// the accept button (70 wide) and "Cancel" (70 wide, 10 after it). Row 3: "Folders:" at x
// 20 and "Files:" at x 180, each with a column of 150-pixel buttons below it; the files
// continue in further columns 150 pixels apart when the next button would reach below
// 0.99 of the screen height. The screen is cleared to grey and shows nothing else.
#include "editor/FileBrowser.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/EditorModalLoop.h"
#include "editor/EditorPalette.h"
#include "engine/FileHelpers.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "graphics/KeyCodes.h"
#include "graphics/View.h"
#include "platform/SafeWrite.h"
#include "platform/TextEncoding.h"
#include "world/MapPaths.h"

namespace {

constexpr int kBrowserFont = 0;
constexpr float kBrowserMargin = 20.0f;      // px
constexpr float kBrowserEditRight = 620.0f;  // px
constexpr float kBrowserColumn = 150.0f;     // px
constexpr float kBrowserFilesLeft = 180.0f;  // px
constexpr float kBrowserBottom = 0.99f;      // of the screen height

const char* const kLostLetterRefusal =
    "Error saving file: the name has a letter the game cannot keep (shown as a box). Type the name without it.";

// "/" of a listing becomes "\", as the answers write it.
std::string browserBackslashes(std::string text) {
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

// A button of the browser; a label too long for it is cut with "...".
bool browserButton(View& v, float x1, float y1, float x2, float y2, const std::string& label, uint32_t fill) {
    const float inset = 4.0f / static_cast<float>(std::max(1, v.width()));
    return v.textButton(x1, y1, x2, y2, v.fitText(label, kBrowserFont, x2 - x1 - inset), kBrowserFont, false, fill,
                        true, false, editorpalette::kBlack, std::string(), editorpalette::kBlack);
}

} // namespace

std::vector<std::string> fileBrowserFolders(const std::string& folder) {
    std::vector<std::string> folders;
    for (const std::string& sub : listSubfolders(getModConfig().getModFilePath(folder), "*", true))
        folders.push_back(browserBackslashes(sub));
    std::sort(folders.begin(), folders.end());
    folders.push_back(".");
    return folders;
}

std::vector<std::string> fileBrowserFiles(const std::string& folder, const std::string& entry,
                                          const std::string& extension) {
    std::vector<std::string> files =
        listFolder(getModConfig().getModFilePath(folder) + "\\" + entry + "\\*." + extension);
    for (std::string& name : files) name.resize(name.size() >= 4 ? name.size() - 4 : 0);
    return files;
}

std::string nameTooLongToSave(const std::string& name) {
    std::vector<std::string> parts(1);
    for (char c : name) {
        if (c == '/' || c == '\\')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    const std::string& file = parts.back();
    parts.pop_back();
    for (const std::string& folder : parts) {
        if (folder.size() > platform::kMaxEntryNameBytes)
            return "Error saving file: a folder name is too long. A folder name can have at most " +
                   std::to_string(platform::kMaxEntryNameBytes) + " bytes (this one has " +
                   std::to_string(folder.size()) + ").";
    }
    if (file.size() > platform::kMaxSafeWriteNameBytes)
        return "Error saving file: the name is too long. A file name can have at most " +
               std::to_string(platform::kMaxSafeWriteNameBytes) + " bytes with its extension (this one has " +
               std::to_string(file.size()) + ").";
    return std::string();
}

std::string nameRefusedToSave(const std::string& folder, const std::string& name) {
    const std::string fault = mapNameFaultWords(folder, name);
    if (!fault.empty()) return "Error saving file: " + fault;
    return nameTooLongToSave(name);
}

namespace {

// What the browser shows and has chosen across its passes. The entries are the names on
// disk (UTF-8); the buttons and the name box show them as the game's text.
struct FileBrowserState {
    std::vector<std::string> folders;
    size_t chosenFolder = 0;
    std::vector<std::string> files;
    int chosenFile = -1;
    std::string nameText;
    std::string nameShown;  // what the edit box was last given
    // The last clicked entry as the box was given it and as it is on disk: while the box
    // still begins with it, those letters stand for the name on disk, whatever it holds.
    std::string pickedShown;
    std::string pickedOnDisk;
};

// The box's name as the file system names it: the clicked entry's own bytes for the part
// the box took from the click, the UTF-8 of what was typed for the rest. False when a typed
// letter could not be kept.
bool nameOnDisk(const FileBrowserState& s, std::string& name) {
    std::string typed = s.nameText, prefix;
    if (!s.pickedShown.empty() && typed.compare(0, s.pickedShown.size(), s.pickedShown) == 0) {
        prefix = s.pickedOnDisk;
        typed.erase(0, s.pickedShown.size());
    }
    std::string rest;
    if (!platform::typedTextToPath(typed, rest)) return false;
    name = prefix + rest;
    return true;
}

// The text the name box is given for an entry clicked, and what it stands for on disk.
void pick(FileBrowserState& s, const std::string& onDisk) {
    s.pickedOnDisk = onDisk;
    s.pickedShown = platform::pathToShownText(onDisk);
    s.nameText = s.nameShown = s.pickedShown;
}

// One pass's layout: the screen and a row of the font in pixels.
struct FileBrowserLayout {
    float W;
    float H;
    float L;
};

// The name box (save mode), the accept button (not once the browser was cancelled) and
// Cancel. An accepted name is written to `answer` as the file system names it. A name to
// save that cannot be written (a typed letter that cannot be kept, a name the editor may
// not save under in `folder`) sets `refusal` to what is said and the browser stays with the
// name as typed. True when the browser is done.
bool showBrowserButtons(View& v, const FileBrowserLayout& p, FileBrowserState& s, const std::string& buttonText,
                        bool saveMode, const std::string& folder, const std::string& extension, std::string& answer,
                        bool& cancelled, std::string& refusal) {
    const float top = kBrowserMargin;
    float x = kBrowserMargin;
    bool done = false;
    if (saveMode) {
        // The name box has the focus from the start: a name can be typed at once.
        if (v.textEdit(s.nameText, nullptr, x / p.W, top / p.H, kBrowserEditRight / p.W, (top + p.L) / p.H,
                       s.nameShown, editorpalette::kBlack, true, true, kBrowserFont, 0, true))
            s.nameShown = s.nameText;
        x = kBrowserEditRight + 10.0f;
    }
    if (browserButton(v, x / p.W, top / p.H, (x + 70.0f) / p.W, (top + p.L) / p.H, buttonText,
                      editorpalette::kButtonFill) &&
        !cancelled && (saveMode || (!s.nameText.empty() && s.nameText.back() != '\\'))) {
        std::string name;
        if (!nameOnDisk(s, name))
            refusal = kLostLetterRefusal;
        else if (saveMode)
            refusal = nameRefusedToSave(folder, name + "." + extension);
        if (refusal.empty()) {
            answer = name;
            done = true;
        }
    }
    if (browserButton(v, (x + 80.0f) / p.W, top / p.H, (x + 150.0f) / p.W, (top + p.L) / p.H, "Cancel",
                      editorpalette::kButtonFill)) {
        done = true;
        cancelled = true;
    }
    return done;
}

// The folder column; a click lists that entry's files and names the entry in the box.
void showBrowserFolders(View& v, const FileBrowserLayout& p, FileBrowserState& s, const std::string& folder,
                        const std::string& extension, float labelTop) {
    v.drawText(kBrowserMargin / p.W, labelTop / p.H, "Folders:", kBrowserFont, false, false, editorpalette::kBlack,
               0);
    float y = labelTop + p.L;
    for (size_t i = 0; i < s.folders.size(); ++i, y += p.L) {
        const uint32_t fill = i == s.chosenFolder ? editorpalette::kWhite : editorpalette::kButtonFill;
        if (browserButton(v, kBrowserMargin / p.W, y / p.H, (kBrowserMargin + kBrowserColumn) / p.W, (y + p.L) / p.H,
                          platform::pathToShownText(s.folders[i]), fill)) {
            s.chosenFolder = i;
            s.files = fileBrowserFiles(folder, s.folders[i], extension);
            s.chosenFile = -1;
            pick(s, s.folders[i] + "\\");
        }
    }
}

// The chosen entry's files in columns; a click names the file in the box.
void showBrowserFiles(View& v, const FileBrowserLayout& p, FileBrowserState& s, float labelTop) {
    v.drawText(kBrowserFilesLeft / p.W, labelTop / p.H, "Files:", kBrowserFont, false, false, editorpalette::kBlack,
               0);
    float fx = kBrowserFilesLeft;
    float y = labelTop + p.L;
    for (size_t i = 0; i < s.files.size(); ++i, y += p.L) {
        if ((y + p.L) / p.H > kBrowserBottom) {
            fx += kBrowserColumn;
            y = labelTop;
        }
        const uint32_t fill = static_cast<int>(i) == s.chosenFile ? editorpalette::kWhite : editorpalette::kButtonFill;
        if (browserButton(v, fx / p.W, y / p.H, (fx + kBrowserColumn) / p.W, (y + p.L) / p.H,
                          platform::pathToShownText(s.files[i]), fill)) {
            s.chosenFile = static_cast<int>(i);
            pick(s, s.folders[s.chosenFolder] + "\\" + s.files[i]);
        }
    }
}

}  // namespace

void showFileBrowser(View& v, std::string& answer, const std::string& folder, const std::string& extension,
                     const std::string& buttonText, bool saveMode) {
    answer.clear();
    EditorModalLoop loop(v);

    FileBrowserState s;
    s.folders = fileBrowserFolders(folder);
    s.files = fileBrowserFiles(folder, s.folders[0], extension);
    // Load mode answers only a clicked file, so its text starts as the first entry (a name
    // that is only a folder is never accepted); a save box starts empty, so a typed name is
    // the whole answer.
    if (saveMode)
        s.nameText = s.nameShown = std::string();
    else
        pick(s, s.folders[0] + "\\");
    bool done = false;
    bool cancelled = false;

    while (!done) {
        if (!loop.beginPass()) {
            done = true;
            cancelled = true;
        }
        if (v.isKeyPressed(keys::kEscape)) {
            v.clearKey(keys::kEscape);
            done = true;
            cancelled = true;
        }
        const float H = static_cast<float>(std::max(1, v.height()));
        const FileBrowserLayout p{static_cast<float>(std::max(1, v.width())), H,
                                  v.getFontRowHeight(kBrowserFont) * H + 2.0f};
        std::string refusal;
        if (showBrowserButtons(v, p, s, buttonText, saveMode, folder, extension, answer, cancelled, refusal))
            done = true;
        const float labelTop = kBrowserMargin + 3.0f * p.L;
        showBrowserFolders(v, p, s, folder, extension, labelTop);
        showBrowserFiles(v, p, s, labelTop);
        loop.endPass(EditorModalLoop::Frame{editorpalette::kGrey, false, false});
        if (!refusal.empty()) {
            // The box is made anew after the message's frames: it is given the name as typed.
            s.nameShown = s.nameText;
            // Said once the pass is drawn, so the box starts on an empty screen.
            reportError(refusal, false);
        }
    }
    if (cancelled) answer.clear();
    loop.finish(false);
}
