// The mod browser: the launcher's list pages (the main page with the title picture and the
// news, all mods with the featured ones, installed, recently updated, highest rated, most
// popular and the player's own mods), each mod as one entry with its picture, texts,
// counters, state line and buttons, and the likes handed to the like sender one at a time.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/GameEngine.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "engine/ProgramStart.h"
#include "engine/Profiler.h"
#include "frontend/LauncherLayout.h"
#include "frontend/ModPictures.h"
#include "frontend/ModScreen.h"
#include "frontend/OwnMods.h"
#include "frontend/Updater.h"
#include "graphics/KeyCodes.h"
#include "graphics/LoadedTexture.h"
#include "graphics/ScrollBar.h"
#include "graphics/View.h"
#include "platform/Process.h"
#include "platform/TextEncoding.h"
#include "platform/WebServer.h"
#include "platform/UserFolders.h"

namespace modbrowser {
namespace {

using launcher::Layout;

constexpr int32_t kSectionModScreenRenderMods = 319;
constexpr int32_t kSectionModScreenRenderMod = 320;
constexpr int32_t kSectionModScreenRenderMod2 = 206;
constexpr int32_t kSectionModScreenRenderMod3 = 205;

constexpr uint32_t kHeadingFill = 0xFF505050u;
constexpr uint32_t kFeaturedFill = 0xFF812F6Du;
constexpr uint32_t kPictureFrame = 0xFFFFBA00u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBoxOutline = 0xFF404040u;
constexpr uint32_t kBoxFill = 0xFF000000u;
constexpr uint32_t kBoxHoverFill = 0xFF383838u;
constexpr uint32_t kInfoText = 0xFFDCDCDCu;
constexpr uint32_t kGreen = 0xFF29DC11u;
constexpr uint32_t kGold = 0xFFFFBA00u;
// The red of a state line that says something failed or is missing: light enough to keep 3:1
// on the entry's body (0xFF383838) and under the mouse (0xFF646464).
constexpr uint32_t kRed = 0xFFFFAAAAu;
constexpr uint32_t kInstallingOutline = 0xFF1200FFu;
constexpr uint32_t kBody = 0xFF383838u;
constexpr uint32_t kMainBodyHover = 0xFF828282u;
constexpr uint32_t kBodyHover = 0xFF646464u;
constexpr uint32_t kSeparator = 0xFF101010u;
constexpr uint32_t kModderBand = 0xFF463F32u;
constexpr int kUpKey = 0x26;
constexpr int kDownKey = 0x28;
constexpr float kListPixels = 715.0f;
constexpr float kEntryPixels = 135.0f;
// The gap between entries.
constexpr float kEntryGap = 5.0f;
constexpr float kNewsPixels = 100.0f;
constexpr float kInfoPixels = 150.0f;
constexpr float kLinePixels = 23.0f;
// The type icon stands this far above its entry; the first entry keeps it off the heading.
constexpr float kIconRise = 11.0f;
constexpr const char* kFallbackPicture = "graphics/default.png";
// The box a list picture is fitted into (its pixels, drawn at the font scale like the
// entry): the entry's height less 4 pixels above and below.
constexpr int32_t kPictureBoxWidth = 240;
constexpr int32_t kPictureBoxHeight = int32_t(kEntryPixels) - 8;
constexpr const char* kRemoveQuestion = "Are you sure you want to remove the mod ";
constexpr const char* kRemoveQuestionEnd =
    "? The files will not be deleted, and you can restore the mod by starting a new mod in the same directory.";

// Set by an own mod's "Remove mod": the own-mod list changed under the page's references.
bool ownListChanged = false;
// What an entry's click asks for that waits on the player or takes long (the "Version" and
// "Remove mod?" boxes, packing a mod): run by the page after it let the mod-list mutex go,
// so the workers' merges and the installer's exchange never wait on the player.
std::function<void()> afterPage;

float gameVersion() {
    return theEngine ? theEngine->version : getModConfig().programVersion;
}

// The running game reaches the version the mod requires, both read as the updater offers
// versions (three decimals): a mod asking for "1.0064" plays on 1.006, and one asking for a
// newer version is offered exactly the update the updater would install.
bool gameReaches(const ModInfo& mod) {
    return versionAsOffered(gameVersion()) >= versionAsOffered(mod.version);
}

// The page has no clip: a line of text, or a button, is drawn only where it lies wholly
// inside the window, so an entry the scroll moved partly out keeps its texts in the window.
bool inWindow(float top, float bottom) {
    return top >= 0.0f && bottom <= 1.0f;
}

struct ListColumn {
    float left = 0.0f, right = 0.0f;
};

// 715 pixels wide, centred unless that brings it within 25 pixels of the left column.
ListColumn listColumn(const Layout& l, float pageLeft) {
    ListColumn c;
    c.left = std::max(pageLeft + l.dx(25.0f), 0.5f - l.dx(kListPixels / 2.0f));
    c.right = c.left + l.dx(kListPixels);
    return c;
}

const char* headingOf(int page) {
    switch (page) {
    case kLauncherRecentlyUpdated: return "Recently Updated";
    case kLauncherInstalledMods: return "Installed Mods";
    case kLauncherAllMods: return "All Mods";
    case kLauncherHighestRated: return "Highest Rated";
    case kLauncherMostPopular: return "Most Popular";
    case kLauncherMyMods: return "My Mods";
    default: return "";
    }
}

// "%d.%m.%Y" in UTC of the installed package's date, else the offered one's.
std::string dateText(const ModInfo& mod) {
    const int32_t installed = mod.installedDate;
    const std::time_t when = installed != 0 ? installed : mod.date;
    const std::tm* utc = std::gmtime(&when);
    if (!utc) return {};
    char text[32];
    std::strftime(text, sizeof text, "%d.%m.%Y", utc);
    return text;
}

// The page's records, in the page's order.
std::vector<ModInfo*> pageRecords(ModScreen& screen, int page) {
    std::vector<ModInfo*> list;
    if (page == kLauncherMyMods) {
        for (ModInfo& own : getOptions().ownMods) list.push_back(&own);
        return list;
    }
    for (std::size_t i = 1; i < screen.mods.size(); ++i) {
        ModInfo* mod = screen.mods[i].get();
        if (page == kLauncherInstalledMods && !mod->isInstalled) continue;
        list.push_back(mod);
    }
    switch (page) {
    case kLauncherRecentlyUpdated:
    case kLauncherInstalledMods:
    case kLauncherAllMods: std::stable_sort(list.begin(), list.end(), compareModDate); break;
    case kLauncherHighestRated: std::stable_sort(list.begin(), list.end(), compareModRating); break;
    case kLauncherMostPopular: std::stable_sort(list.begin(), list.end(), compareModDownloads); break;
    default: break;
    }
    return list;
}

void headingBar(View& view, const Layout& l, const ListColumn& c, float top, const std::string& heading, uint32_t fill) {
    const float bottom = top + view.getFontHeight(kDisplayFont) + l.dy(5.0f);
    if (!inWindow(top, bottom)) return;
    view.drawRect(c.left, top, c.right - l.dx(20.0f), bottom, 0, fill);
    view.drawText(c.left + l.dx(10.0f), (top + bottom) / 2, heading, kDisplayFont, false, true, launcher::kTextColour, 0);
}

// The title picture with the play picture over it; a click plays the main content. Its
// height.
float titlePicture(ModScreen& screen, View& view, const Layout& l, const ListColumn& c, float top) {
    LoadedTexture* picture = screen.titlePictureTexture;
    const float w = view.getImageWidth(picture) * l.scale, h = view.getImageHeight(picture) * l.scale;
    const float x1 = c.right - w, y1 = top, x2 = c.right, y2 = top + h;
    const bool hovered = view.isMouseOver(x1, y1, x2, y2);
    view.drawImage(x1, y1, picture, false, l.scale, 0.0f);
    const float cx = (c.left + c.right) / 2, cy = (y1 + y2) / 2;
    view.drawImage(cx, cy, screen.playTexture, true, l.scale, 0.0f);
    if (hovered) {
        view.setCursor(0);
        view.drawImage(cx, cy, screen.playTexture, true, l.scale, 0.0f);
    }
    view.drawRect(x1, y1, x2, y2, hovered ? kWhite : kPictureFrame, 0);
    view.recordClickRegion("ui/maingame.jpg", x1, y1, x2, y2);
    if (view.rectClicked(x1, y1, x2, y2, false, false, "click")) {
        screen.startRequested = true;
        getModConfig().initializeMod(ModInfo(*screen.mods[0]));
    }
    return h;
}

// Page 3's box that shows (or first turns on) the mods.
void showModsBox(ModScreen& screen, View& view, const Layout& l, const ListColumn& c, float top) {
    const float x2 = c.right - l.dx(20.0f), bottom = top + l.dy(25.0f);
    const bool hovered = view.isMouseOver(c.left, top, x2, bottom);
    view.drawRect(c.left, top, x2, bottom, hovered ? kWhite : kBoxOutline, hovered ? kBoxHoverFill : kBoxFill);
    const char* text =
        getOptions().modsEnabled ? "Show Tallowfen Mods" : "Enable Tallowfen mods (fetches mod list from server)";
    view.drawText(c.left + l.dx(15.0f), (top + bottom) / 2, text, launcher::kSmallFont, false, true, kInfoText, 0);
    view.recordClickRegion(text, c.left, top, x2, bottom);
    if (hovered) view.setCursor(0);
    if (view.rectClicked(c.left, top, x2, bottom, true, false, "click")) {
        screen.enableMods();
        screen.page = kLauncherAllMods;
        view.clearMouseButtons();
    }
}

void dropPageScrollBar(ModScreen& screen, View& view) {
    if (!screen.pageScrollBar) return;
    view.removeScrollBar(screen.pageScrollBar);
    delete screen.pageScrollBar;
    screen.pageScrollBar = nullptr;
}

// The page scroll bar while the content is taller than the screen; the page's shift. The
// content's height is what the page drew in its last whole frame; before the page has
// been drawn, an estimate of its title picture, news, featured section and list.
float scrollShift(ModScreen& screen, View& view, const Layout& l, std::size_t records, std::size_t newsCount,
                  std::size_t featuredCount) {
    const float heading = view.getFontHeight(kDisplayFont) + l.dy(10.0f) + l.dy(kIconRise);
    float content = heading + (screen.page == kLauncherAllMods ? l.dy(145.0f) : 0.0f) + l.dy(145.0f) * float(records) +
                    l.dy(20.0f) + l.dy(103.0f) * float(newsCount);
    if (featuredCount > 0) content += heading + l.dy(145.0f) * float(featuredCount);
    if (screen.measuredPage == screen.page) content = screen.measuredPageHeight;
    if (content < 1.0f) {
        dropPageScrollBar(screen, view);
        return 0.0f;
    }
    if (!screen.pageScrollBar) {
        const float width = l.px(28.0f);
        screen.pageScrollBar = new ScrollBar(&view, false, 0, 1, 0, 1, 1.0f - width, 0.0, 1.0, 1.0, {});
        screen.pageScrollBar->wheelStep = 50;
        view.addScrollBar(screen.pageScrollBar, 0);
    }
    ScrollBar& bar = *screen.pageScrollBar;
    if (view.isKeyDown(kUpKey)) bar.setPosition(bar.getPosition() - 50);
    if (view.isKeyDown(kDownKey)) bar.setPosition(bar.getPosition() + 50);
    bar.setRange(int(content * l.h), 0, bar.getPosition(), int(l.h));
    return float(bar.getPosition()) / l.h;
}

// What stood in the way of the last installation: every name, and the folder they stand in
// (the one the mod's folder stands in, "~/" for the home folder), as the file system spells
// them.
std::string inTheWayText(const ModInfo& mod) {
    if (mod.inTheWay.empty()) return "a file is in the way";
    std::string names;
    for (std::size_t i = 0; i < mod.inTheWay.size(); ++i)
        names += (i == 0 ? "" : i + 1 == mod.inTheWay.size() ? " and " : ", ") + mod.inTheWay[i];
    const std::size_t slash = mod.folder.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : mod.folder.substr(0, slash);
    return platform::pathToShownText(names + " in " + platform::pathFromHome(folder)) +
           (mod.inTheWay.size() == 1 ? " is" : " are") + " in the way";
}

// What went wrong with the last installation, in a few words (the log has the cause).
std::string installFailureText(const ModInfo& mod) {
    switch (mod.installFailure) {
    case kInstallFailureRecord: return "the mod list's entry is unusable";
    case kInstallFailureDownload: return "download failed";
    case kInstallFailureSave: return "the files could not be written";
    case kInstallFailureUnpack: return "the package is damaged";
    case kInstallFailureNotAMod: return "the package is no mod";
    case kInstallFailureReplace: return "the old version could not be replaced";
    case kInstallFailureDiskFull: return "the disk is full";
    case kInstallFailureInTheWay: return inTheWayText(mod);
    default: return "see the log";
    }
}

// The state line of an entry: its text and colour, the first row that holds.
std::pair<std::string, uint32_t> stateLine(const ModInfo& mod, bool waitsOffline) {
    if (mod.isOwnMod) return {"Click to edit", kGreen};
    if (mod.installing && waitsOffline) return {"Online services are off", kRed};
    if (mod.installing) return {"Installing: " + std::to_string(int(mod.progress * 100.0f)) + "%", kGreen};
    if (mod.isInstalled) {
        // A failed update left the installed version as it was: it still plays, and the line
        // says the update failed ("Update this mod!" tries again).
        if (mod.error && gameReaches(mod))
            return {"Update Error: " + installFailureText(mod) + ". Click to Play", kRed};
        if (gameReaches(mod)) return {"Installed, Click to Play", kGold};
        return {"Requires at least game version " + versionToString(mod.version), kRed};
    }
    if (mod.error) return {"Installation Error: " + installFailureText(mod) + ". Click to retry.", kRed};
    return {"Click to Install (" + std::to_string(mod.filesize / (1024 * 1024)) + " MB)", kGreen};
}

void playOrInstall(ModScreen& screen, View& view, ModInfo& mod) {
    getGameLog().writeText("Play or install mod\n");
    if (mod.isInstalled && (mod.isOwnMod || gameReaches(mod))) {
        screen.startRequested = true;
        getModConfig().initializeMod(ModInfo(mod));
        return;
    }
    if (mod.isInstalled) {
        afterPage = [&view] {
            Updater* updater = getUpdater();
            if (!updater) {
                view.messageBox("Version", "This mod requires a newer version of the game.", true);
            } else if (updater->isUpdateAvailable() &&
                       view.messageBox("Version",
                                       "This mod requires a newer version of Tallowfen. Do you want to update?", false)) {
                getOptions().disableUpdater = false;
                updater->dialogRequested = true;
            }
        };
        return;
    }
    if (!mod.isOwnMod && screen.installer) screen.installer->enqueue(&mod, false);
}

// A downloaded mod's info column: modder, likes with the like button, downloads, the home
// page and the update button.
void downloadedInfo(ModScreen& screen, View& view, const Layout& l, ModInfo& mod, float left, float right, float top) {
    auto line = [&](int n) { return top + l.dy(kLinePixels) * float(n); };
    auto shown = [&](int n) { return inWindow(line(n), line(n + 1)); };
    if (shown(0)) {
        view.drawRect(left, line(0), right, line(1), 0, kModderBand);
        view.drawText(left + l.dx(4.0f), line(0) + l.dy(3.0f), mod.modder, launcher::kSmallFont, false, false, kInfoText,
                      0);
    }
    const std::string likes = std::to_string(mod.likes) + " Likes";
    if (shown(1))
        view.drawText(left + l.dx(4.0f), line(1) + l.dy(3.0f), likes, launcher::kSmallFont, false, false, kInfoText, 0);
    if (shown(2))
        view.drawText(left + l.dx(4.0f), line(2) + l.dy(3.0f), std::to_string(mod.downloads) + " Downloads",
                      launcher::kSmallFont, false, false, kInfoText, 0);
    if (shown(1) && mod.isInstalled && !mod.liked) {
        const float x = left + l.dx(4.0f) + view.getTextWidth(likes, launcher::kSmallFont) + l.dx(8.0f);
        const float y = line(1) + l.dy(3.0f);
        if (view.imageButton(x, y, x + l.dx(16.0f), y + l.dy(16.0f), screen.likeTexture, screen.likedTexture,
                             "Click if you like this mod", false, false)) {
            getGameLog().writeText("Like mod\n");
            getOptions().setModLiked(mod.id);
            // With online services off the like is only recorded.
            if (!platform::webServerBase(platform::workingFolder()).empty()) screen.likeQueue.push_back(mod.id);
            ++mod.likes;
            mod.liked = true;
        }
    }
    if (shown(3) && launcher::button(view, "Mod Homepage", 0xFF303030u, 0, 0xFF5A5A5Au, launcher::kSmallFont, left, line(3), right,
                        line(4)))
        platform::openWebPage(mod.url);
    if (shown(4) && mod.isInstalled && !mod.installing && mod.installedDate < mod.date &&
        launcher::button(view, "Update this mod!", 0xFF1F9A00u, 0, 0xFF36C412u, launcher::kSmallFont, left, line(4),
                        right, line(5)) &&
        screen.installer)
        screen.installer->enqueue(&mod, true);
}

// An own mod's info column: its folder, publishing and removal.
void ownInfo(ModScreen& screen, View& view, const Layout& l, ModInfo& mod, float left, float right, float top) {
    auto line = [&](int n) { return top + l.dy(kLinePixels) * float(n); };
    auto shown = [&](int n) { return inWindow(line(n), line(n + 1)); };
    if (shown(0) && launcher::button(view, "Open Mod Dir", 0xFF1F009Au, 0, 0xFF3612C4u, launcher::kSmallFont, left, line(0), right,
                        line(1)))
        platform::openFolder(mod.folder);
    if (shown(1) && launcher::button(view, "Zip and Publish", 0xFF1F9A00u, 0, 0xFF36C412u, launcher::kSmallFont, left, line(1),
                        right, line(2))) {
        afterPage = [&screen, copy = ModInfo(mod)] { zipModForPublishing(copy, screen); };
        return;
    }
    // It asks first: on the release, so the question sees no part of the click.
    if (shown(2) && launcher::button(view, "Remove mod", 0xFFC80000u, 0, 0xFFE60000u, launcher::kSmallFont, left, line(2), right,
                        line(3), true)) {
        afterPage = [&view, id = mod.id, name = mod.name] {
            if (!view.messageBox("Remove mod?", kRemoveQuestion + name + kRemoveQuestionEnd, false)) return;
            Options& options = getOptions();
            options.removeOwnMod(id);
            options.save();
            ownListChanged = true;
        };
    }
}

} // namespace
} // namespace modbrowser

bool compareModDate(const ModInfo* a, const ModInfo* b) {
    return a->date > b->date;
}

bool compareModRating(const ModInfo* a, const ModInfo* b) {
    const double ra = double(a->likes) / double(std::max<int32_t>(a->downloads, 1));
    const double rb = double(b->likes) / double(std::max<int32_t>(b->downloads, 1));
    return ra > rb;
}

bool compareModDownloads(const ModInfo* a, const ModInfo* b) {
    return a->downloads > b->downloads;
}

namespace modbrowser {
namespace {

// Where an entry lies: its info column from `left`, its body from `bodyLeft`, and the
// type icon's square standing above the body's corner.
struct EntryBox {
    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f, bodyLeft = 0.0f;
    float iconX = 0.0f, iconY = 0.0f;
};

// The list picture fitted into its box at the entry's right (decoded off the main thread,
// let go when no longer shown); the stand-in while it is decoded or when it cannot be. The
// picture's left edge.
float entryPicture(ModScreen& screen, View& view, const Layout& l, const ModInfo& mod, const EntryBox& box) {
    LoadedTexture* picture =
        screen.pictures ? screen.pictures->picture(mod.picturePath, kPictureBoxWidth, kPictureBoxHeight) : nullptr;
    LoadedTexture* standIn = picture ? nullptr : view.lookForTexture(kFallbackPicture, false, "");
    if (standIn) picture = standIn;
    const float pw = view.getImageWidth(picture) * l.scale, ph = view.getImageHeight(picture) * l.scale;
    const float pictureLeft = box.right - l.dx(4.0f) - pw;
    {
        // Shown for what it shows: the layout check holds every text of the page off it.
        DrawRoleScope shown(view, GuiDrawRole::Picture);
        view.drawImage(pictureLeft, (box.top + box.bottom - ph) / 2, picture, false, l.scale, 0.0f);
    }
    if (standIn) standIn->release();
    return pictureLeft;
}

// The state line's rows, at most `most`, in a column `width` wide whose last row leaves room
// for what stands at its right end (`lastWidth`), top row first: the whole line where it
// fits in one row; else broken after its last sentence (what happened, then what a click
// does) where the two halves fit two rows; else wrapped at its words (a word wider than a
// row, a folder's path, after its slashes), the last row's tail
// put in a row of its own where it needs the room. Where that takes more rows, what a click
// does keeps the last row and what happened is shortened with "..." before it. `whole`
// tells that no row was shortened (the log keeps a failure's whole cause).
struct StateRows {
    std::vector<std::string> rows;
    bool whole = true;
};

StateRows stateRows(View& view, const std::string& text, float width, float lastWidth, std::size_t most) {
    const auto fits = [&](const std::string& row, float within) {
        return view.getTextWidth(row, launcher::kSmallFont) <= within;
    };
    if (fits(text, lastWidth)) return {{text}, true};
    const std::size_t sentence = text.rfind(". ");
    const std::string head = sentence == std::string::npos ? text : text.substr(0, sentence + 1);
    const std::string tail = sentence == std::string::npos ? std::string() : text.substr(sentence + 2);
    if (most >= 2 && !tail.empty() && fits(head, width) && fits(tail, lastWidth)) return {{head, tail}, true};
    StateRows wrapped;
    std::string row;
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t space = std::min(text.find(' ', at), text.size());
        const std::string word = text.substr(at, space - at);
        // A word wider than the row (a folder's path) breaks after its slashes.
        std::vector<std::string> pieces;
        for (std::size_t from = 0; from < word.size() || pieces.empty();) {
            const std::size_t slash = fits(word, width) ? std::string::npos : word.find('/', from + 1);
            const std::size_t end = slash == std::string::npos ? word.size() : slash + 1;
            pieces.push_back(word.substr(from, end - from));
            from = end;
        }
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const std::string longer = row.empty() ? pieces[i] : row + (i == 0 ? " " : "") + pieces[i];
            if (row.empty() || fits(longer, width)) {
                row = longer;
            } else {
                wrapped.rows.push_back(row);
                row = pieces[i];
            }
        }
        at = space + 1;
    }
    wrapped.rows.push_back(row);
    const std::string last = wrapped.rows.back();
    if (!fits(last, lastWidth)) {
        for (std::size_t space = last.find(' '); space != std::string::npos; space = last.find(' ', space + 1)) {
            if (!fits(last.substr(space + 1), lastWidth)) continue;
            wrapped.rows.back() = last.substr(0, space);
            wrapped.rows.push_back(last.substr(space + 1));
            break;
        }
    }
    for (std::size_t i = 0; i < wrapped.rows.size(); ++i)
        wrapped.whole = wrapped.whole && fits(wrapped.rows[i], i + 1 < wrapped.rows.size() ? width : lastWidth);
    if (wrapped.whole && wrapped.rows.size() <= most) return wrapped;
    if (most < 2 || tail.empty()) return {{view.fitText(text, launcher::kSmallFont, lastWidth)}, false};
    StateRows shortened = stateRows(view, head, width, width, most - 1);
    shortened.rows.push_back(view.fitText(tail, launcher::kSmallFont, lastWidth));
    shortened.whole = shortened.whole && fits(tail, lastWidth);
    return shortened;
}

// The state line's rows in a column `width` wide, the description `descWidth` wide above it,
// both in `height` above the line's last row: three rows where the whole description fits
// above them, else two; a line that does not fit those whole (what stood in an
// installation's way, named with its folder) takes the rows the description leaves down to
// its first line. `most` the rows the line was given.
StateRows rowsBelowDescription(View& view, const ModInfo& mod, const std::string& text, float width, float descWidth,
                               float height, std::size_t& most) {
    const float rowHeight = view.getFontHeight(launcher::kSmallFont);
    const float bodyLine = view.getFontHeight(kBodyFont);
    const float description = mod.isOwnMod || mod.description.empty()
                                  ? bodyLine
                                  : view.getTextHeight(mod.description, kBodyFont, descWidth);
    most = description <= height - 2.0f * rowHeight ? 3 : 2;
    StateRows state = stateRows(view, text, width, width, most);
    const float firstLine = mod.description.empty() ? 0.0f : bodyLine;
    const float room = std::floor((height - firstLine) / rowHeight) + 1.0f;
    if (state.whole || room <= float(most)) return state;
    most = std::size_t(room);
    return stateRows(view, text, width, width, most);
}

// The name, the date, the description and the state line left of the picture, all inside
// the text column that ends 13 pixels short of the picture.
void entryTexts(ModScreen& screen, View& view, const Layout& l, const ModInfo& mod, const EntryBox& box,
                float pictureLeft) {
    // The name stops short of the date (or the picture). Where the date would cut the name,
    // the date moves to the right end of the state line's last row (when the state line
    // stays whole beside it), so a wide picture leaves the name whole; a name too long even
    // then is cut. The state line runs up from the bottom in as many rows as it takes: two,
    // or three where the description still fits above them, or more for a line that does not
    // fit those (what stood in an installation's way), down to the description's first line
    // (and that too where the date beside it would cut the name); the description ends above
    // it.
    const float nameLeft = box.bodyLeft + l.dx(40.0f);
    const float textRight = pictureLeft - l.dx(13.0f);
    const bool nameShown = inWindow(box.top + l.dy(3.0f), box.top + l.dy(4.0f) + view.getFontHeight(kDisplayFont));
    // Below the name where our face's name line is taller than its 29 pixels.
    const float descTop =
        std::max(box.top + l.dy(32.0f), box.top + l.dy(3.0f) + view.getFontHeight(kDisplayFont) + l.py(2.0f));
    const float descLeft = box.bodyLeft + l.dx(15.0f), descRight = pictureLeft - l.dx(25.0f);
    // The state line's last row ends above the next entry's type icon, which rises into the
    // gap between the entries.
    const float rowHeight = view.getFontHeight(launcher::kSmallFont);
    const float stateTop = box.bottom - l.dy(kIconRise - kEntryGap) - l.py(1.0f) - rowHeight;
    const auto [text, colour] = stateLine(mod, mod.installing && screen.installer && screen.installer->waitsOffline(&mod));
    const float stateLeft = box.bodyLeft + l.dx(15.0f);
    std::size_t most = 0;
    StateRows state = rowsBelowDescription(view, mod, text, textRight - stateLeft, descRight - descLeft,
                                           stateTop - descTop, most);
    float nameRight = textRight;
    if (mod.date >= 1) {
        const std::string date = dateText(mod);
        const float dateLeft = textRight - view.getTextWidth(date, kBodyFont);
        const bool nameFitsBeside = view.getTextWidth(mod.name, kDisplayFont) <= dateLeft - l.dx(10.0f) - nameLeft;
        const float stateDateLeft = textRight - view.getTextWidth(date, launcher::kSmallFont);
        StateRows beside;
        const float besideWidth = stateDateLeft - l.dx(10.0f) - stateLeft;
        if (!nameFitsBeside) beside = stateRows(view, text, textRight - stateLeft, besideWidth, most);
        // A line that took the description's rows already takes its first line too, so that
        // the date beside its last row leaves the name whole.
        const std::size_t allRows = std::size_t(std::floor((stateTop - descTop) / rowHeight)) + 1;
        if (!nameFitsBeside && !beside.whole && most > 3 && allRows > most)
            beside = stateRows(view, text, textRight - stateLeft, besideWidth, allRows);
        if (nameFitsBeside || !beside.whole) {
            if (nameShown)
                view.drawText(dateLeft, box.top + l.dy(4.0f), date, kBodyFont, false, false, launcher::kTextColour, 0);
            nameRight = dateLeft - l.dx(10.0f);
        } else {
            state = std::move(beside);
            if (inWindow(stateTop, stateTop + rowHeight))
                view.drawText(stateDateLeft, stateTop, date, launcher::kSmallFont, false, false, launcher::kTextColour,
                              0);
        }
    }
    if (nameShown)
        view.drawText(nameLeft, box.top + l.dy(3.0f), view.fitText(mod.name, kDisplayFont, nameRight - nameLeft),
                      kDisplayFont, false, false, launcher::kTextColour, 0);
    const float stateRowsTop = stateTop - rowHeight * float(state.rows.size() - 1);
    // An own mod's description is its folder: one long word that no wrapping breaks, so
    // it is shortened to the line it has.
    if (mod.isOwnMod && inWindow(descTop, descTop + view.getFontHeight(kBodyFont)))
        view.drawText(descLeft, descTop, view.fitText(mod.description, kBodyFont, descRight - descLeft), kBodyFont, false,
                      false, launcher::kQuietTextColour, 0);
    else if (!mod.isOwnMod && inWindow(descTop, stateRowsTop) && stateRowsTop >= descTop + view.getFontHeight(kBodyFont))
        view.drawTextBox(descLeft, descTop, descRight, stateRowsTop, mod.description, kBodyFont,
                         launcher::kQuietTextColour);
    for (std::size_t i = 0; i < state.rows.size(); ++i) {
        const float rowTop = stateRowsTop + rowHeight * float(i);
        if (inWindow(rowTop, rowTop + rowHeight))
            view.drawText(stateLeft, rowTop, state.rows[i], launcher::kSmallFont, false, false, colour, 0);
    }
}

// The entry's frame (outlined gold when installed, blue while installing, white under the
// mouse), its picture and texts.
void entryBody(ModScreen& screen, View& view, const Layout& l, const ModInfo& mod, const EntryBox& box, bool hovered,
               bool installing) {
    ProfilerScope frame(kSectionModScreenRenderMod2);
    const bool main = mod.isMainMod;
    const uint32_t outline = mod.isInstalled ? kGold : installing ? kInstallingOutline : hovered ? kWhite : 0u;
    if (main) {
        if (outline)
            view.drawRect(box.left - l.px(2.0f), box.top - l.py(2.0f), box.right + l.px(3.0f), box.bottom + l.py(3.0f),
                          outline, 0);
    } else {
        view.drawRect(box.left + l.dx(kInfoPixels), box.top, box.bodyLeft, box.bottom, 0, kSeparator);
    }
    view.drawRect(box.bodyLeft, box.top, box.right, box.bottom, outline,
                  hovered ? (main ? kMainBodyHover : kBodyHover) : kBody);
    const float pictureLeft = entryPicture(screen, view, l, mod, box);
    entryTexts(screen, view, l, mod, box, pictureLeft);
}

// The type icon, at most 32 pixels inside its square, with its tooltip.
void typeIcon(ModScreen& screen, View& view, const Layout& l, const ModInfo& mod, const EntryBox& box, bool overIcon) {
    LoadedTexture* icon = mod.type == "mod" ? screen.addOnTexture : screen.conversionTexture;
    const float iconSize = std::max(view.getImageWidth(icon), view.getImageHeight(icon) * l.h / l.w);
    if (iconSize > 0.0f)
        view.drawImage(box.iconX, box.iconY, icon, false, std::min(l.scale, l.dx(32.0f) / iconSize), 0.0f);
    view.recordClickRegion("Mod type", box.iconX, box.iconY, box.iconX + l.dx(40.0f), box.iconY + l.dy(40.0f));
    if (overIcon)
        view.setTooltip(mod.type == "mod" ? "Add-On. Modifies the regular Tallowfen in some way."
                                          : "Total Conversion. A new game.");
}

// The info column and the type icon; false when an own mod's button changed the page or
// its list (the entry takes no click then).
bool entryInfo(ModScreen& screen, View& view, const Layout& l, ModInfo& mod, const EntryBox& box, bool overIcon) {
    ProfilerScope info(kSectionModScreenRenderMod3);
    const float infoRight = box.left + l.dx(kInfoPixels);
    if (mod.isOwnMod) {
        ownInfo(screen, view, l, mod, box.left, infoRight, box.top);
        return !ownListChanged && screen.page != kLauncherPublish;
    }
    if (!mod.isMainMod) downloadedInfo(screen, view, l, mod, box.left, infoRight, box.top);
    typeIcon(screen, view, l, mod, box, overIcon);
    return true;
}

float modEntry(ModScreen& screen, View& view, ModInfo& mod, float left, float right, float top) {
    ProfilerScope section(kSectionModScreenRenderMod);
    const Layout l = launcher::layoutOf(view);
    EntryBox box;
    box.left = left;
    box.right = right;
    box.top = top;
    box.bottom = top + l.dy(kEntryPixels);
    if (box.bottom < 0.0f || box.top > 1.0f) return box.bottom;
    box.bodyLeft = mod.isMainMod ? left : left + l.dx(kInfoPixels + 4.0f);
    // The type icon's square does not count as the entry.
    box.iconX = box.bodyLeft - l.dx(kIconRise);
    box.iconY = top - l.dy(kIconRise);
    const bool overIcon =
        !mod.isOwnMod && view.isMouseOver(box.iconX, box.iconY, box.iconX + l.dx(40.0f), box.iconY + l.dy(40.0f));
    const bool installing = mod.installing;
    const bool hovered = !installing && !overIcon && view.isMouseOver(box.bodyLeft, top, right, box.bottom);
    entryBody(screen, view, l, mod, box, hovered, installing);
    if (!entryInfo(screen, view, l, mod, box, overIcon)) return box.bottom;
    view.recordClickRegion(mod.name, box.bodyLeft, top, right, box.bottom);
    if (!installing && !overIcon && view.rectClicked(box.bodyLeft, top, right, box.bottom, true, false, "click"))
        playOrInstall(screen, view, mod);
    return box.bottom;
}

float newsEntry(ModScreen& screen, View& view, const ModInfo& news, float left, float right, float top) {
    const Layout l = launcher::layoutOf(view);
    const float bottom = top + l.dy(kNewsPixels);
    if (bottom < 0.0f || top > 1.0f) return bottom;
    const bool hovered = view.isMouseOver(left, top, right, bottom);
    view.drawRect(left, top, right, bottom, hovered ? kWhite : kBoxOutline, hovered ? kBoxHoverFill : kBoxFill);
    if (!screen.makerLogo) screen.makerLogo = view.lookForTexture("ui/quillwork3.png", true, "graphics/default.png");
    // The maker's logo in the 80 pixels at the right, as wide as fits there.
    const float logoLeft = right - l.dx(80.0f);
    const float logoWidth = view.getImageWidth(screen.makerLogo);
    if (logoWidth > 0.0f)
        view.drawImage(logoLeft, top + l.dy(4.0f), screen.makerLogo, false, std::min(l.scale, l.dx(76.0f) / logoWidth),
                       0.0f);
    const bool nameShown = inWindow(top + l.dy(8.0f), top + l.dy(8.0f) + view.getFontHeight(kDisplayFont));
    if (nameShown)
        view.drawText(left + l.dx(15.0f), top + l.dy(8.0f), news.name, kDisplayFont, false, false, launcher::kTextColour,
                      0);
    if (nameShown && news.date >= 1) {
        const std::string date = dateText(news);
        view.drawText(logoLeft - l.dx(10.0f) - view.getTextWidth(date, kBodyFont), top + l.dy(8.0f), date, kBodyFont,
                      false, false, launcher::kTextColour, 0);
    }
    const float descTop = std::max(top + l.dy(38.0f), top + l.dy(8.0f) + view.getFontHeight(kDisplayFont) + l.py(2.0f));
    if (inWindow(descTop, bottom - l.dy(22.0f)))
        view.drawTextBox(left + l.dx(15.0f), descTop, right - l.dx(85.0f), bottom - l.dy(22.0f), news.description,
                         kBodyFont, launcher::kQuietTextColour);
    const std::string link = news.button.empty() ? "Click to read more." : news.button;
    if (inWindow(bottom - l.dy(20.0f), bottom - l.dy(20.0f) + view.getFontHeight(launcher::kSmallFont)))
        view.drawText(left + l.dx(15.0f), bottom - l.dy(20.0f), link, launcher::kSmallFont, false, false, kGreen, 0);
    view.recordClickRegion(link, left, top, right, bottom);
    if (hovered) view.setCursor(0);
    if (view.rectClicked(left, top, right, bottom, true, false, "click")) platform::openWebPage(news.url);
    return bottom;
}

// The news entries from `y`, 5 pixels apart; the bottom of the last.
float newsEntries(ModScreen& screen, View& view, const Layout& l, const ListColumn& c, float y) {
    for (const auto& news : screen.news) y = newsEntry(screen, view, *news, c.left, c.right - l.dx(20.0f), y) + l.dy(5.0f);
    return y;
}

// Page 3: the title picture above the middle, the news and the box that shows the mods.
void mainPage(ModScreen& screen, View& view, const Layout& l, const ListColumn& c) {
    dropPageScrollBar(screen, view);
    const float h = view.getImageHeight(screen.titlePictureTexture) * l.scale;
    titlePicture(screen, view, l, c, 0.5f - h);
    const float y = newsEntries(screen, view, l, c, 0.5f + l.dy(3.0f));
    showModsBox(screen, view, l, c, y);
}

// All Mods' head: the title picture, the news and the featured mods; false when an entry's
// click started a game (the page was not drawn whole).
bool allModsHead(ModScreen& screen, View& view, const Layout& l, const ListColumn& c,
                 const std::vector<ModInfo*>& featured, float& y) {
    y += l.dy(10.0f);
    y += titlePicture(screen, view, l, c, y);
    if (!screen.news.empty()) y = newsEntries(screen, view, l, c, y + l.dy(3.0f));
    if (featured.empty()) return true;
    y += l.dy(10.0f);
    headingBar(view, l, c, y, "Featured Mods", kFeaturedFill);
    y += view.getFontHeight(kDisplayFont) + l.dy(5.0f) + l.dy(kIconRise);
    for (ModInfo* mod : featured) {
        y = modEntry(screen, view, *mod, c.left, c.right - l.dx(20.0f), y) + l.dy(kEntryGap);
        if (screen.startRequested) return false;
    }
    return true;
}

// A list page: its head on All Mods, the heading and its entries under the scroll; what it
// drew whole sets the scroll range.
void listPage(ModScreen& screen, View& view, const Layout& l, const ListColumn& c) {
    const int page = screen.page;
    const std::vector<ModInfo*> list = pageRecords(screen, page);
    std::vector<ModInfo*> featured;
    if (page == kLauncherAllMods)
        for (std::size_t i = 1; i < screen.mods.size(); ++i)
            if (screen.mods[i]->featured == 1) featured.push_back(screen.mods[i].get());
    const float shift = scrollShift(screen, view, l, list.size(), page == kLauncherAllMods ? screen.news.size() : 0,
                                    featured.size());
    float y = -shift;
    bool whole = page != kLauncherAllMods || allModsHead(screen, view, l, c, featured, y);
    y += l.dy(10.0f);
    headingBar(view, l, c, y, headingOf(page), kHeadingFill);
    y += view.getFontHeight(kDisplayFont) + l.dy(5.0f) + l.dy(kIconRise);
    for (ModInfo* mod : list) {
        y = modEntry(screen, view, *mod, c.left, c.right - l.dx(20.0f), y) + l.dy(kEntryGap);
        // A removed own mod leaves the list's references stale; publishing shows
        // another page.
        if (ownListChanged || screen.page != page) {
            whole = false;
            break;
        }
    }
    // What was drawn, with the margin under the last entry, sets the scroll range.
    if (whole) {
        screen.measuredPage = page;
        screen.measuredPageHeight = y + shift + l.dy(20.0f);
    }
}

// After the page let the mod-list mutex go: the box or packing an entry asked for, and
// the newest waiting like when no other is on its way.
void afterList(ModScreen& screen) {
    if (afterPage) {
        const std::function<void()> action = std::move(afterPage);
        afterPage = nullptr;
        action();
    }
    if (!screen.likeQueue.empty() && screen.likeThread && screen.likeThread->done) {
        const int32_t id = screen.likeQueue.back();
        screen.likeQueue.pop_back();
        screen.likeThread->join();
        screen.likeThread->setMod(id);
        screen.likeThread->start();
    }
}

} // namespace
} // namespace modbrowser

void launcher::modsPage(ModScreen& screen, View& view, float left) {
    using namespace modbrowser;
    ProfilerScope section(kSectionModScreenRenderMods);
    const Layout l = launcher::layoutOf(view);
    const ListColumn c = listColumn(l, left);
    {
        std::lock_guard<std::mutex> lock(screen.modListMutex);
        ownListChanged = false;
        if (screen.page == kLauncherMainGame)
            mainPage(screen, view, l, c);
        else
            listPage(screen, view, l, c);
    }
    afterList(screen);
}

float ModScreenRenderMod(ModScreen* launcher, ModInfo* mod, float left, float right, float top) {
    if (!mod || !theView) return top;
    return modbrowser::modEntry(*launcher, *theView, *mod, left, right, top);
}

float ModScreenRenderNews(ModScreen* launcher, ModInfo* news, float left, float right, float top) {
    if (!news || !theView) return top;
    return modbrowser::newsEntry(*launcher, *theView, *news, left, right, top);
}

void ModScreenRenderMods(ModScreen* launcher, float left) {
    if (theView) launcher::modsPage(*launcher, *theView, left);
}
