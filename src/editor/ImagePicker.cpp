// The image picker's screen, in pixels converted to fractions: folder buttons (100 wide,
// one line high) in columns from (10, 18), a new column 100 to the right at y 10 when
// the next button would pass the bottom; the search box at (50, 0) to (150, 18); tiles 80
// high (as wide as the image's proportions allow) from the next column's x and y 18, rows
// 84 apart, moved by the scroll offset. Only the tiles on the screen look their images up,
// so a folder of thousands of images loads only what is shown.
#include "editor/ImagePicker.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "editor/EditorModalLoop.h"
#include "editor/EditorPalette.h"
#include "engine/FileHelpers.h"
#include "engine/ModConfig.h"
#include "engine/TextHelpers.h"
#include "graphics/KeyCodes.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"
#include "platform/TextEncoding.h"

namespace {

constexpr int kImageFont = 0;
constexpr uint32_t kImageMainFill = 0xFF8CB4DCu;
constexpr uint32_t kImageClear = 0xFF404040u;
constexpr float kImageColumnWidth = 100.0f;  // px
constexpr float kImageFirstColumnX = 10.0f, kImageFirstColumnY = 18.0f, kImageColumnY = 10.0f;  // px
constexpr float kImageTileTop = 18.0f;      // px
constexpr float kImageTile = 80.0f;         // px
constexpr float kImageRowStep = 84.0f;      // px: 80 x 1.05
constexpr float kImageTileGap = 5.0f;       // px

std::string imageBackslashes(std::string text) {
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

std::string imageFolderName(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

void scanImageTree(std::vector<ImageFolderEntry>& entries, const std::string& folder, bool fromMod) {
    const auto filePath = [fromMod](const std::string& path) {
        return fromMod ? getModConfig().getModFilePath(path) : getMainModPath(path);
    };
    scanImageFolder(entries, filePath(folder), folder, folder, fromMod);
    std::vector<std::string> subs;
    for (const std::string& sub : listSubfolders(filePath(folder), "*", true)) subs.push_back(imageBackslashes(sub));
    std::sort(subs.begin(), subs.end());
    for (const std::string& sub : subs) {
        const std::string path = folder + "\\" + sub;
        scanImageFolder(entries, filePath(path), path, path, fromMod);
    }
}

} // namespace

void scanImageFolder(std::vector<ImageFolderEntry>& entries, const std::string& folderFilePath,
                     const std::string& prefix, const std::string& folderPath, bool fromMod) {
    // The names come from disk: each file's becomes the game's text here, the whole content
    // path at once, so that the lookup (diskNamesOfText) finds the file by it whatever
    // encoding its folders and its own name were written in; what the picker shows is the
    // letters the names hold.
    ImageFolderEntry entry;
    for (const char* pattern : {"/*.png", "/*.jpg"}) {
        for (const std::string& name : listFolder(folderFilePath + pattern)) {
            entry.files.push_back(platform::diskNameToText(prefix + "\\" + name));
            entry.shown.push_back(platform::pathToShownText(prefix + "\\" + name));
        }
    }
    if (entry.files.empty()) return;
    entry.name = platform::pathToShownText(imageFolderName(folderPath));
    entry.fromMod = fromMod;
    entry.path = platform::pathToShownText(folderPath);
    entries.push_back(std::move(entry));
}

std::vector<ImageFolderEntry> scanImageFolders(const std::vector<std::string>& folders, bool emptyChoice) {
    std::vector<ImageFolderEntry> entries(1);
    entries[0].name = "All";
    for (const std::string& folder : folders) {
        if (!getModConfig().activeMod.isMainMod) scanImageTree(entries, folder, true);
        scanImageTree(entries, folder, false);
    }
    for (size_t i = 1; i < entries.size(); ++i) {
        entries[0].files.insert(entries[0].files.end(), entries[i].files.begin(), entries[i].files.end());
        entries[0].shown.insert(entries[0].shown.end(), entries[i].shown.begin(), entries[i].shown.end());
    }
    if (emptyChoice) {
        entries[0].files.emplace_back();
        entries[0].shown.emplace_back();
    }
    return entries;
}

std::string pickImage(View& view, const std::string& startFolder, const std::string& currentFile, bool emptyChoice) {
    return runImagePicker(view, {startFolder}, currentFile, emptyChoice);
}

namespace {

// The folder buttons in columns from the top left, the main content's in blue; a click shows
// that folder from its top. Returns the x (pixels) where the tile area starts.
float showImageFolderButtons(View& v, const std::vector<ImageFolderEntry>& entries, float W, float H,
                             size_t& selected, float& scroll) {
    // A line of the font high, so that the label fits its button.
    const float buttonHeight = v.getFontHeight(kImageFont);
    float columnX = kImageFirstColumnX;
    float y = kImageFirstColumnY / H;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (y + buttonHeight > 1.0f && y > kImageColumnY / H) {
            columnX += kImageColumnWidth;
            y = kImageColumnY / H;
        }
        const ImageFolderEntry& entry = entries[i];
        const std::string label = v.fitText(entry.name, kImageFont, (kImageColumnWidth - 4.0f) / W);
        if (v.textButton(columnX / W, y, (columnX + kImageColumnWidth) / W, y + buttonHeight, label, kImageFont,
                         false, entry.fromMod ? editorpalette::kButtonFill : kImageMainFill, true, false,
                         editorpalette::kBlack, entry.path, editorpalette::kBlack)) {
            selected = i;
            scroll = 0.0f;
        }
        y += buttonHeight;
    }
    return columnX + kImageColumnWidth;
}

// The tiles of the folder's images that match the search, in rows from areaX; only the tiles
// on the screen look their pictures up (kept in `held`). True, with `result`, when a tile
// was clicked.
bool showImageTiles(View& v, const ImageFolderEntry& entry, const std::string& search, float areaX, float scroll,
                    std::map<std::string, LoadedTexture*>& held, std::string& result) {
    const float W = static_cast<float>(std::max(1, v.width())), H = static_cast<float>(std::max(1, v.height()));
    const float scrollPx = scroll * H;
    bool done = false;
    float tx = areaX, ty = kImageTileTop;  // px
    for (size_t i = 0; i < entry.files.size(); ++i) {
        const std::string& path = entry.files[i];
        const std::string& shown = entry.shown[i];
        if (tx + kImageTile > W) {
            tx = areaX;
            ty += kImageRowStep;
        }
        if (ty + scrollPx > H) break;
        // The search and the tooltip go by the letters the path holds; the answer is the path
        // as the game's text, which the lookup opens the picture by.
        if (!search.empty() && toLowerCase(shown).find(search) == std::string::npos) continue;
        float tileWidth = kImageTile;
        const float top = ty + scrollPx;
        if (top + kImageTile > 0.0f) {
            bool clicked = false;
            if (path.empty()) {
                clicked = v.iconButton(tx / W, top / H, (tx + kImageTile) / W, (top + kImageTile) / H, nullptr,
                                       editorpalette::kButtonFill, false, std::string());
            } else {
                LoadedTexture*& texture = held[path];
                if (!texture) texture = v.lookForTexture(path, false, std::string());
                if (texture && texture->getD3DTexture(false) && texture->height > 0)
                    tileWidth = kImageTile * static_cast<float>(texture->width) / static_cast<float>(texture->height);
                clicked = v.imageButton(tx / W, top / H, (tx + tileWidth) / W, (top + kImageTile) / H, texture,
                                        nullptr, shown, false, false);
            }
            if (clicked) {
                result = path;
                done = true;
            }
        }
        tx += tileWidth + kImageTileGap;
    }
    return done;
}

}  // namespace

std::string runImagePicker(View& v, const std::vector<std::string>& folders, const std::string& currentFile,
                           bool emptyChoice) {
    const std::vector<ImageFolderEntry> entries = scanImageFolders(folders, emptyChoice);
    EditorModalLoop loop(v);
    std::map<std::string, LoadedTexture*> held;  // the tiles' pictures, one reference each
    size_t selected = 0;
    float scroll = 0.0f;
    std::string search, searchShown;
    std::string result = currentFile;
    bool done = false;

    while (!done) {
        if (!loop.beginPass()) done = true;
        const float W = static_cast<float>(std::max(1, v.width())), H = static_cast<float>(std::max(1, v.height()));
        if (v.inputEnabled) scroll += 0.1f * v.wheel;
        scroll = std::min(scroll, 0.0f);
        if (v.isKeyPressed(keys::kEscape)) {
            v.clearKey(keys::kEscape);
            done = true;
        }
        const float areaX = showImageFolderButtons(v, entries, W, H, selected, scroll);
        // The search box: the tiles whose path holds its text, in any letter case.
        v.drawText(4.0f / W, 2.0f / H, "Search", kImageFont, false, false, editorpalette::kWhite, 0);
        if (v.textEdit(search, nullptr, 50.0f / W, 0.0f, 150.0f / W, 18.0f / H, searchShown, editorpalette::kBlack,
                       true, false, kImageFont, 0))
            searchShown = toLowerCase(search);
        search = toLowerCase(search);
        if (showImageTiles(v, entries[selected], search, areaX, scroll, held, result)) done = true;
        loop.endPass(EditorModalLoop::Frame{kImageClear, false, false});
    }
    for (auto& [path, texture] : held)
        if (texture) texture->release();
    loop.finish(false);
    return result;
}
