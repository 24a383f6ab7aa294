// The file browser's layout, in pixels of the screen: x from 20, the top row at y 20, one
// line (L) the default font's height. Row 0: the edit box (save mode) from 20 to 620, then
// the accept button (70 wide) and "Cancel" (70 wide, 10 after it). Row 3: "Folders:" at x
// 20 and "Files:" at x 180, each with a column of 150-pixel buttons below it; the files
// continue in further columns 150 pixels apart when the next button would reach below
// 0.99 of the screen height. The screen is cleared to grey and shows nothing else.
#include "editor/FileBrowser.h"

#include <algorithm>
#include <cstdint>

#include "editor/EditorModalLoop.h"
#include "editor/EditorPalette.h"
#include "engine/FileHelpers.h"
#include "engine/ModConfig.h"
#include "graphics/KeyCodes.h"
#include "graphics/View.h"

namespace {

constexpr int kBrowserFont = 0;
constexpr float kBrowserMargin = 20.0f;      // px
constexpr float kBrowserEditRight = 620.0f;  // px
constexpr float kBrowserColumn = 150.0f;     // px
constexpr float kBrowserFilesLeft = 180.0f;  // px
constexpr float kBrowserBottom = 0.99f;      // of the screen height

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

void showFileBrowser(std::string& answer, const std::string& folder, const std::string& extension,
                     const std::string& buttonText, bool saveMode) {
    answer.clear();
    if (!theView) return;
    View& v = *theView;
    EditorModalLoop loop(v);

    const std::vector<std::string> folders = fileBrowserFolders(folder);
    size_t chosenFolder = 0;
    std::vector<std::string> files = fileBrowserFiles(folder, folders[0], extension);
    int chosenFile = -1;
    // Load mode answers only a clicked file, so its text starts as the first entry (a name
    // that is only a folder is never accepted); a save box starts empty, so a typed name is
    // the whole answer.
    std::string nameText = saveMode ? std::string() : folders[0] + "\\";
    std::string nameShown = nameText;  // what the edit box was last given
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
        const float W = static_cast<float>(std::max(1, v.width())), H = static_cast<float>(std::max(1, v.height()));
        const float L = v.getFontHeight(kBrowserFont) * H;  // px
        const float top = kBrowserMargin;

        float x = kBrowserMargin;
        if (saveMode) {
            // The name box has the focus from the start: a name can be typed at once.
            if (v.textEdit(nameText, nullptr, x / W, top / H, kBrowserEditRight / W, (top + L) / H, nameShown,
                           editorpalette::kBlack, true, true, kBrowserFont, 0))
                nameShown = nameText;
            x = kBrowserEditRight + 10.0f;
        }
        if (browserButton(v, x / W, top / H, (x + 70.0f) / W, (top + L) / H, buttonText, editorpalette::kButtonFill) &&
            !nameText.empty() && nameText.back() != '\\' && !cancelled) {
            answer = nameText;
            done = true;
        }
        if (browserButton(v, (x + 80.0f) / W, top / H, (x + 150.0f) / W, (top + L) / H, "Cancel",
                          editorpalette::kButtonFill)) {
            done = true;
            cancelled = true;
        }

        const float labelTop = top + 3.0f * L;
        v.drawText(kBrowserMargin / W, labelTop / H, "Folders:", kBrowserFont, false, false, editorpalette::kBlack, 0);
        float y = labelTop + L;
        for (size_t i = 0; i < folders.size(); ++i, y += L) {
            const uint32_t fill = i == chosenFolder ? editorpalette::kWhite : editorpalette::kButtonFill;
            if (browserButton(v, kBrowserMargin / W, y / H, (kBrowserMargin + kBrowserColumn) / W, (y + L) / H,
                              folders[i], fill)) {
                chosenFolder = i;
                files = fileBrowserFiles(folder, folders[i], extension);
                chosenFile = -1;
                nameText = nameShown = folders[i] + "\\";
            }
        }

        v.drawText(kBrowserFilesLeft / W, labelTop / H, "Files:", kBrowserFont, false, false, editorpalette::kBlack, 0);
        float fx = kBrowserFilesLeft;
        y = labelTop + L;
        for (size_t i = 0; i < files.size(); ++i, y += L) {
            if ((y + L) / H > kBrowserBottom) {
                fx += kBrowserColumn;
                y = labelTop;
            }
            const uint32_t fill =
                static_cast<int>(i) == chosenFile ? editorpalette::kWhite : editorpalette::kButtonFill;
            if (browserButton(v, fx / W, y / H, (fx + kBrowserColumn) / W, (y + L) / H, files[i], fill)) {
                chosenFile = static_cast<int>(i);
                nameText = nameShown = folders[chosenFolder] + "\\" + files[i];
            }
        }

        loop.endPass(EditorModalLoop::Frame{editorpalette::kGrey, false, false});
    }
    if (cancelled) answer.clear();
    loop.finish(false);
}
