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
#include <optional>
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

// A state line's text, and where in it the folder stands that it names (`folderAt`, npos for
// none): the one part of a line that may be shortened in its middle, so that every name
// beside it stays whole. A line naming what stood in an installation's way lists `names` at
// `namesAt` (the text holds none of them yet): as many of them as its rows hold, the rest
// counted (`listing`).
struct StateText {
    std::string text;
    std::size_t folderAt = std::string::npos;
    std::size_t folderSize = 0;
    const std::vector<std::string>* names = nullptr;
    std::size_t namesAt = std::string::npos;
};

StateText plainText(std::string text) {
    return {std::move(text), std::string::npos, 0, nullptr, std::string::npos};
}

// `before`, the line, then `after`, the folder's and the names' places moved along.
StateText between(const std::string& before, StateText line, const std::string& after) {
    line.text = before + line.text + after;
    if (line.folderAt != std::string::npos) line.folderAt += before.size();
    if (line.namesAt != std::string::npos) line.namesAt += before.size();
    return line;
}

// What stood in the way of the last installation, said as what the player does about it (the
// game leaves what it did not make as it is, so only they can move it): its names (listed as
// the rows hold them), from the folder they stand in (the one the mod's folder stands in,
// "~/" for the home folder), as the file system spells them.
StateText inTheWayText(const ModInfo& mod) {
    if (mod.inTheWay.empty()) return plainText("a file is in the way");
    const std::size_t slash = mod.folder.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : mod.folder.substr(0, slash);
    const std::string shown = platform::pathToShownText(platform::pathFromHome(folder));
    StateText line;
    line.text = "move  from " + shown;
    line.folderAt = 11;
    line.folderSize = shown.size();
    line.names = &mod.inTheWay;
    line.namesAt = 5;
    return line;
}

// What went wrong with the last installation, in a few words (the log has the cause).
StateText installFailureText(const ModInfo& mod) {
    switch (mod.installFailure) {
    case kInstallFailureRecord: return plainText("the mod list's entry is unusable");
    case kInstallFailureDownload: return plainText("download failed");
    case kInstallFailureSave: return plainText("the files could not be written");
    case kInstallFailureUnpack: return plainText("the package is damaged");
    case kInstallFailureNotAMod: return plainText("the package is no mod");
    case kInstallFailureReplace: return plainText("the old version could not be replaced");
    case kInstallFailureDiskFull: return plainText("the disk is full");
    case kInstallFailureInTheWay: return inTheWayText(mod);
    default: return plainText("see the log");
    }
}

// The state line of an entry: its text and colour, the first row that holds.
std::pair<StateText, uint32_t> stateLine(const ModInfo& mod, bool waitsOffline) {
    if (mod.isOwnMod) return {plainText("Click to edit"), kGreen};
    if (mod.installing && waitsOffline) return {plainText("Online services are off"), kRed};
    if (mod.installing) return {plainText("Installing: " + std::to_string(int(mod.progress * 100.0f)) + "%"), kGreen};
    if (mod.isInstalled) {
        // A failed update left the installed version as it was: it still plays, and the line
        // says the update failed ("Update this mod!" tries again).
        if (mod.error && gameReaches(mod))
            return {between("Update Error: ", installFailureText(mod), ". Click to Play"), kRed};
        if (gameReaches(mod)) return {plainText("Installed, Click to Play"), kGold};
        return {plainText("Requires at least game version " + versionToString(mod.version)), kRed};
    }
    if (mod.error) return {between("Installation Error: ", installFailureText(mod), ". Click to retry."), kRed};
    return {plainText("Click to Install (" + std::to_string(mod.filesize / (1024 * 1024)) + " MB)"), kGreen};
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

// How much of the state line its rows hold: all of it; every word, the folder it names
// shortened in its middle; of the names it lists as many as the rows hold (a name wider than a
// row shortened in its middle), the others counted, and the folder; or less (a row cut at its
// end with "...").
enum class Kept { Whole, FolderShortened, SomeNames, Cut };

// The state line's rows, top row first, and how much of the line they hold.
struct StateRows {
    std::vector<std::string> rows;
    Kept kept = Kept::Whole;
};

// A piece of a line that a row may end after: a word, or a part of a path broken after its
// slash (`glued` to the piece before it, without a blank).
struct LinePiece {
    std::string text;
    bool glued = false;
};

std::vector<LinePiece> linePieces(const std::string& text) {
    std::vector<LinePiece> pieces;
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t space = std::min(text.find(' ', at), text.size());
        const std::string word = text.substr(at, space - at);
        for (std::size_t from = 0;;) {
            const std::size_t slash = word.find('/', from + 1);
            const std::size_t end = slash == std::string::npos ? word.size() : slash + 1;
            pieces.push_back({word.substr(from, end - from), from > 0});
            from = end;
            if (from >= word.size()) break;
        }
        at = space + 1;
    }
    return pieces;
}

// The pieces in the fewest rows `width` wide, the last `lastWidth` (no wider), at most `most`;
// of those the most even: the least sum of every row's squared room left (a break inside a
// path counting as a third of a row left), so that no row holds a word alone where the words
// could share the rows. Empty when they do not fit. Each piece is measured once: a row is as
// wide as its pieces and the blanks between them (a text's advances add up).
std::vector<std::string> evenRows(View& view, const std::vector<LinePiece>& pieces, float width, float lastWidth,
                                  std::size_t most) {
    struct Best {
        std::size_t rows = SIZE_MAX;
        float cost = 0.0f;
        std::size_t from = 0;
    };
    const std::size_t count = pieces.size();
    // What every text measures beside its advances (the width of none).
    const float none = view.getTextWidth(std::string(), launcher::kSmallFont);
    const float blank = view.getTextWidth(" ", launcher::kSmallFont) - none;
    std::vector<float> widths(count);
    for (std::size_t i = 0; i < count; ++i)
        widths[i] = view.getTextWidth(pieces[i].text, launcher::kSmallFont) - none;
    std::vector<Best> best(count + 1);
    best[0].rows = 0;
    const float pathBreak = (width / 3.0f) * (width / 3.0f);
    for (std::size_t from = 0; from < count; ++from) {
        if (best[from].rows >= most) continue;
        float rowWidth = none;
        for (std::size_t to = from + 1; to <= count; ++to) {
            rowWidth += (to - 1 == from || pieces[to - 1].glued ? 0.0f : blank) + widths[to - 1];
            if (rowWidth > std::max(width, lastWidth)) break;
            const bool last = to == count;
            const float within = last ? lastWidth : width;
            if (rowWidth > within) continue;
            float cost = best[from].cost + (within - rowWidth) * (within - rowWidth);
            if (!last && pieces[to].glued) cost += pathBreak;
            const std::size_t rows = best[from].rows + 1;
            if (rows < best[to].rows || (rows == best[to].rows && cost < best[to].cost)) best[to] = {rows, cost, from};
        }
    }
    if (best[count].rows > most) return {};
    std::vector<std::string> rows;
    for (std::size_t to = count; to > 0; to = best[to].from) {
        std::string row;
        for (std::size_t i = best[to].from; i < to; ++i)
            row += (i == best[to].from || pieces[i].glued ? "" : " ") + pieces[i].text;
        rows.push_back(row);
    }
    std::reverse(rows.begin(), rows.end());
    return rows;
}

// The text with its middle left out for "...", its first `front` and last `back` letters kept
// and as much more of its start and its end as fits `maxWidth`: more of the shorter of the
// two, of both by turns once they are as long. Empty where not even those fit, or where they
// leave nothing out. `most` caps the letters kept beyond those ends (0: the ends alone).
std::string middleCut(View& view, const std::string& text, std::size_t front, std::size_t back, float maxWidth,
                      std::size_t most = SIZE_MAX) {
    if (front + back >= text.size()) return {};
    // The text with `more` letters kept beyond the two ends.
    const auto shown = [&](std::size_t more) {
        std::size_t first = front, last = back;
        const std::size_t evened = std::min(more, first > last ? first - last : last - first);
        (first > last ? last : first) += evened;
        last += (more - evened + 1) / 2;
        first += (more - evened) / 2;
        return text.substr(0, first) + "..." + text.substr(text.size() - last);
    };
    const auto fits = [&](std::size_t more) {
        return view.getTextWidth(shown(more), launcher::kSmallFont) <= maxWidth;
    };
    if (!fits(0)) return {};
    // The most letters that fit, at least one left out.
    std::size_t low = 0, high = std::min(most, text.size() - front - back - 1);
    while (low < high) {
        const std::size_t middle = (low + high + 1) / 2;
        if (fits(middle)) low = middle;
        else high = middle - 1;
    }
    return shown(low);
}

// The path with its middle left out for "...", as much of its start and its end kept as fits
// `maxWidth` (middleCut): at least its last part (from the last slash) and its first (to the
// first slash after its first letter), "~/.local/share/...ongfolder/Tallowfen". Empty where
// not even those two parts fit; at their shortest (`shortest`) those two parts alone.
std::string middleShortened(View& view, const std::string& path, float maxWidth, bool shortest = false) {
    const std::size_t lastSlash = path.find_last_of('/');
    const std::size_t lastPart = lastSlash == std::string::npos ? 0 : path.size() - lastSlash;
    const std::size_t firstSlash = path.find('/', 1);
    const std::size_t firstPart = firstSlash == std::string::npos ? 0 : firstSlash + 1;
    return middleCut(view, path, firstPart, lastPart, maxWidth, shortest ? 0 : SIZE_MAX);
}

// The line's rows where it goes into at most `most` whole (see stateRows); empty where not.
std::vector<std::string> wholeRows(View& view, const std::string& text, float width, float lastWidth,
                                   std::size_t most) {
    const auto fits = [&](const std::string& row, float within) {
        return view.getTextWidth(row, launcher::kSmallFont) <= within;
    };
    if (fits(text, lastWidth)) return {text};
    const std::size_t sentence = text.rfind(". ");
    if (most >= 2 && sentence != std::string::npos) {
        const std::string head = text.substr(0, sentence + 1), tail = text.substr(sentence + 2);
        if (!tail.empty() && fits(head, width) && fits(tail, lastWidth)) return {head, tail};
    }
    return evenRows(view, linePieces(text), width, lastWidth, most);
}

// The text with the folder it names replaced by `folder`.
std::string withFolder(const StateText& line, const std::string& folder) {
    return line.text.substr(0, line.folderAt) + folder + line.text.substr(line.folderAt + line.folderSize);
}

// The names a listing line may show, as the player reads them: as many as `most` rows `width`
// wide could hold (at least one), so that what is spelled and measured stays within what can be
// drawn however many names there are; a name wider than a row shortened in its middle to one
// (`shortened` then set).
std::vector<std::string> namesToList(View& view, const StateText& line, float width, std::size_t most,
                                     bool& shortened) {
    const float none = view.getTextWidth(std::string(), launcher::kSmallFont);
    const float blank = view.getTextWidth(" ", launcher::kSmallFont) - none;
    // A name with the comma after it in one row.
    const float room = width - (view.getTextWidth(",", launcher::kSmallFont) - none);
    std::vector<std::string> shown;
    float taken = 0.0f;
    for (const std::string& name : *line.names) {
        std::string letters = platform::pathToShownText(name);
        float nameWidth = view.getTextWidth(letters, launcher::kSmallFont);
        if (nameWidth > room) {
            if (std::string cut = middleCut(view, letters, 1, 1, room); !cut.empty()) {
                letters = std::move(cut);
                nameWidth = view.getTextWidth(letters, launcher::kSmallFont);
                shortened = true;
            }
        }
        shown.push_back(std::move(letters));
        taken += nameWidth - none + blank;
        if (taken > width * float(most)) break;
    }
    return shown;
}

// The listing line naming the first `count` of its names as `shown` spells them, the others
// counted ("7.lock, 7.download and 998 more"): a line with no names left to list.
StateText listing(const StateText& line, const std::vector<std::string>& shown, std::size_t count) {
    const std::size_t all = line.names->size();
    std::string names;
    for (std::size_t i = 0; i < count; ++i) names += (i == 0 ? "" : i + 1 == all ? " and " : ", ") + shown[i];
    if (count < all) names += " and " + std::to_string(all - count) + " more";
    StateText listed = line;
    listed.text.insert(line.namesAt, names);
    if (listed.folderAt != std::string::npos && listed.folderAt >= line.namesAt) listed.folderAt += names.size();
    listed.names = nullptr;
    listed.namesAt = std::string::npos;
    return listed;
}

StateRows stateRows(View& view, const StateText& line, float width, float lastWidth, std::size_t most);

// A listing line's rows (see stateRows): every name where they all go in, whole or with the
// folder shortened; else as many of the first names as go in with the folder whole, or else
// with it shortened (no more than it must), the others counted; cut only where not one name
// goes in beside the folder at its shortest. The names tried end with those the rows could
// hold, so the line costs what its rows show, not what it lists (`measured` how many).
StateRows layOutListing(View& view, const StateText& line, float width, float lastWidth, std::size_t most,
                        std::size_t& measured) {
    bool shortened = false;
    const std::vector<std::string> shown = namesToList(view, line, std::max(width, lastWidth), most, shortened);
    measured = shown.size();
    const std::size_t all = line.names->size();
    if (shown.size() == all) {
        StateRows rows = stateRows(view, listing(line, shown, all), width, lastWidth, most);
        if (rows.kept != Kept::Cut) {
            if (shortened) rows.kept = Kept::SomeNames;
            return rows;
        }
    }
    // The most names, fewer than all, for which `goes` holds (it holds for fewer where for more).
    const auto mostNames = [&](auto goes) {
        std::size_t low = 0, high = std::min(shown.size(), all - 1);
        while (low < high) {
            const std::size_t middle = (low + high + 1) / 2;
            if (goes(middle)) low = middle;
            else high = middle - 1;
        }
        return low;
    };
    const std::size_t besideFolder = mostNames([&](std::size_t count) {
        return !wholeRows(view, listing(line, shown, count).text, width, lastWidth, most).empty();
    });
    if (besideFolder > 0)
        return {wholeRows(view, listing(line, shown, besideFolder).text, width, lastWidth, most), Kept::SomeNames};
    const std::size_t besideShortest = mostNames([&](std::size_t count) {
        const StateText listed = listing(line, shown, count);
        const std::string folder = listed.text.substr(listed.folderAt, listed.folderSize);
        const std::string shortest = middleShortened(view, folder, std::max(width, lastWidth), true);
        return !shortest.empty() &&
               !evenRows(view, linePieces(withFolder(listed, shortest)), width, lastWidth, most).empty();
    });
    StateRows rows = stateRows(view, listing(line, shown, std::max<std::size_t>(besideShortest, 1)), width,
                               lastWidth, most);
    if (rows.kept != Kept::Cut) rows.kept = Kept::SomeNames;
    return rows;
}

// A listing line laid out lately: what it was laid out from (the names it measured, the first
// of them, and how many it lists; the size of the small font), and its rows.
struct ListedLayout {
    std::string text;
    std::size_t namesAt = 0, folderAt = 0, folderSize = 0, all = 0, most = 0;
    std::vector<std::string> names;
    float width = 0.0f, lastWidth = 0.0f, fontWidth = 0.0f, fontHeight = 0.0f;
    StateRows rows;
};

// A listing line's rows (layOutListing), the same as when it was laid out lately: an entry
// asks for its line's rows at a few row counts every frame, and a line listing many names
// should cost no more than one listing a few. The layouts of the last kListedLayouts lines
// are kept (main thread), each with the names it measured, no more than its rows could show.
constexpr std::size_t kListedLayouts = 32;
StateRows listedRows(View& view, const StateText& line, float width, float lastWidth, std::size_t most) {
    static std::vector<ListedLayout> layouts;
    static std::size_t nextReplaced = 0;
    const float fontWidth = view.getTextWidth("Tallowfen 0123456789", launcher::kSmallFont);
    const float fontHeight = view.getFontHeight(launcher::kSmallFont);
    const std::vector<std::string>& names = *line.names;
    for (const ListedLayout& layout : layouts) {
        if (layout.width != width || layout.lastWidth != lastWidth || layout.most != most ||
            layout.all != names.size() || layout.fontWidth != fontWidth || layout.fontHeight != fontHeight ||
            layout.namesAt != line.namesAt || layout.folderAt != line.folderAt ||
            layout.folderSize != line.folderSize || layout.text != line.text)
            continue;
        if (std::equal(layout.names.begin(), layout.names.end(), names.begin())) return layout.rows;
    }
    std::size_t measured = 0;
    StateRows rows = layOutListing(view, line, width, lastWidth, most, measured);
    ListedLayout layout{line.text, line.namesAt, line.folderAt, line.folderSize, names.size(), most,
                        std::vector<std::string>(names.begin(), names.begin() + std::ptrdiff_t(measured)),
                        width, lastWidth, fontWidth, fontHeight, rows};
    if (layouts.size() < kListedLayouts) {
        layouts.push_back(std::move(layout));
    } else {
        layouts[nextReplaced] = std::move(layout);
        nextReplaced = (nextReplaced + 1) % kListedLayouts;
    }
    return rows;
}

// The state line's rows, at most `most`, in a column `width` wide whose last row leaves room
// for what stands at its right end (`lastWidth`), top row first: the whole line where it
// fits in one row; else broken after its last sentence (what happened, then what a click
// does) where the two halves fit two rows; else wrapped at its words (a folder's path also
// after its slashes) in the fewest rows, as evenly as they go (evenRows). Where the whole
// line takes more rows, the folder it names is shortened in its middle, no more than it
// must, so every name stays; a line listing more names than its rows hold names as many as
// they hold and counts the others (listedRows); where that is not enough either, what a click
// does keeps the last row and what happened is shortened with "..." at its end. `kept` tells
// how much of the line the rows hold (the log keeps a failure's whole cause).
StateRows stateRows(View& view, const StateText& line, float width, float lastWidth, std::size_t most) {
    if (line.names) return listedRows(view, line, width, lastWidth, most);
    const std::string& text = line.text;
    if (std::vector<std::string> rows = wholeRows(view, text, width, lastWidth, most); !rows.empty())
        return {std::move(rows), Kept::Whole};
    const std::size_t sentence = text.rfind(". ");
    const std::string head = sentence == std::string::npos ? text : text.substr(0, sentence + 1);
    const std::string tail = sentence == std::string::npos ? std::string() : text.substr(sentence + 2);
    if (line.folderAt != std::string::npos && line.folderSize > 0) {
        const std::string folder = text.substr(line.folderAt, line.folderSize);
        const float folderWidth = view.getTextWidth(folder, launcher::kSmallFont);
        const float dots = view.getTextWidth("...", launcher::kSmallFont);
        std::string tried;
        for (float within = std::min(folderWidth * 0.9f, width); within > dots; within *= 0.85f) {
            const std::string shortened = middleShortened(view, folder, within);
            if (shortened.empty()) break;
            tried = shortened;
            std::vector<std::string> rows = evenRows(view, linePieces(withFolder(line, shortened)), width, lastWidth,
                                                     most);
            if (!rows.empty()) return {std::move(rows), Kept::FolderShortened};
        }
        // At its shortest, where the steps above passed over it.
        const std::string shortest = middleShortened(view, folder, width, true);
        if (!shortest.empty() && shortest != tried) {
            std::vector<std::string> rows = evenRows(view, linePieces(withFolder(line, shortest)), width, lastWidth,
                                                     most);
            if (!rows.empty()) return {std::move(rows), Kept::FolderShortened};
        }
    }
    if (most < 2 || tail.empty()) return {{view.fitText(text, launcher::kSmallFont, lastWidth)}, Kept::Cut};
    StateText headLine = line;
    headLine.text = head;
    if (line.folderAt != std::string::npos && line.folderAt + line.folderSize > head.size())
        headLine.folderAt = std::string::npos;
    StateRows shortened = stateRows(view, headLine, width, width, most - 1);
    shortened.rows.push_back(view.fitText(tail, launcher::kSmallFont, lastWidth));
    if (view.getTextWidth(tail, launcher::kSmallFont) > lastWidth) shortened.kept = Kept::Cut;
    return shortened;
}

// The state line's rows in a column `width` wide, the description `descWidth` wide above it,
// both in `height` above the line's last row: three rows where the whole description fits
// above them, else two; a line that does not fit those whole (what stood in an
// installation's way, named with its folder) takes the rows the description leaves down to
// its first line, and that line too only where a name or the folder's ends would be cut
// otherwise and are not there (every name, where it lists some and counts the rest without
// it). `most` the rows the line was given.
StateRows rowsBelowDescription(View& view, const ModInfo& mod, const StateText& text, float width, float descWidth,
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
    if (state.kept == Kept::Whole) return state;
    if (room > float(most)) {
        most = std::size_t(room);
        state = stateRows(view, text, width, width, most);
    }
    const float allRows = std::floor(height / rowHeight) + 1.0f;
    if ((state.kept == Kept::Cut || state.kept == Kept::SomeNames) && allRows > float(most)) {
        StateRows more = stateRows(view, text, width, width, std::size_t(allRows));
        if (more.kept < state.kept) {
            most = std::size_t(allRows);
            return more;
        }
    }
    return state;
}

// The description as it goes into its box `width` wide and `height` high (the state line's
// rows may take the rows below its first line): whole where it fits, else as many of its
// words as fit with "..." after them, its first line shortened with "..." at the least.
std::string descriptionInBox(View& view, const std::string& text, float width, float height) {
    if (view.getTextHeight(text, kBodyFont, width) <= height) return text;
    std::vector<std::size_t> blanks;
    for (std::size_t at = text.find(' '); at != std::string::npos; at = text.find(' ', at + 1)) blanks.push_back(at);
    const auto head = [&](std::size_t words) { return text.substr(0, blanks[words - 1]) + "..."; };
    // The most words that fit (fewer words never take more lines).
    std::size_t low = 0, high = blanks.size();
    while (low < high) {
        const std::size_t middle = (low + high + 1) / 2;
        if (view.getTextHeight(head(middle), kBodyFont, width) <= height) low = middle;
        else high = middle - 1;
    }
    if (low > 0) {
        const std::string shown = head(low);
        // A word wider than the box runs past it: then the first line alone.
        bool narrow = true;
        for (std::size_t at = 0; at < shown.size();) {
            const std::size_t end = std::min(shown.find_first_of(" \n", at), shown.size());
            narrow = narrow && view.getTextWidth(shown.substr(at, end - at), kBodyFont) <= width;
            at = end + 1;
        }
        if (narrow) return shown;
    }
    return view.fitText(text.substr(0, text.find('\n')), kBodyFont, width);
}

// Where an entry's texts lie, all inside the text column that ends 13 pixels short of the
// picture: the name's row, the description's box below it and the state line's last row.
struct EntryTextPlaces {
    float nameLeft = 0.0f, textRight = 0.0f;
    bool nameShown = false;
    float descTop = 0.0f, descLeft = 0.0f, descRight = 0.0f;
    float stateLeft = 0.0f, stateTop = 0.0f, rowHeight = 0.0f;
};

EntryTextPlaces entryTextPlaces(View& view, const Layout& l, const EntryBox& box, float pictureLeft) {
    EntryTextPlaces at;
    at.nameLeft = box.bodyLeft + l.dx(40.0f);
    at.textRight = pictureLeft - l.dx(13.0f);
    at.nameShown = inWindow(box.top + l.dy(3.0f), box.top + l.dy(4.0f) + view.getFontHeight(kDisplayFont));
    // Below the name where our face's name line is taller than its 29 pixels.
    at.descTop =
        std::max(box.top + l.dy(32.0f), box.top + l.dy(3.0f) + view.getFontHeight(kDisplayFont) + l.py(2.0f));
    at.descLeft = box.bodyLeft + l.dx(15.0f);
    at.descRight = pictureLeft - l.dx(25.0f);
    // The state line's last row ends above the next entry's type icon, which rises into the
    // gap between the entries.
    at.rowHeight = view.getFontHeight(launcher::kSmallFont);
    at.stateTop = box.bottom - l.dy(kIconRise - kEntryGap) - l.py(1.0f) - at.rowHeight;
    at.stateLeft = box.bodyLeft + l.dx(15.0f);
    return at;
}

// Whether the state line's rows beside the date keep as much as `state`, the rows without
// the date: whole, or with its folder shortened, or naming some of its names, where it is so
// without the date too; never cut.
bool keepsAsMuchBesideDate(const StateRows& rows, const StateRows& state) {
    return rows.kept == Kept::Whole || (rows.kept != Kept::Cut && rows.kept <= state.kept);
}

// The line beside the date in more rows where its `most` rows keep less than without the
// date: the description's rows down to its first line, then that line too, the first that
// keeps as much; failing that it keeps less there (its folder shortened, fewer of its names),
// never cut, where any of them, or `beside` itself, does so.
StateRows besideDateInMoreRows(View& view, const ModInfo& mod, const StateText& text, const EntryTextPlaces& at,
                               float besideWidth, const StateRows& state, StateRows beside, std::size_t most) {
    const float firstLine = mod.description.empty() ? 0.0f : view.getFontHeight(kBodyFont);
    const std::size_t roomRows = std::size_t(std::floor((at.stateTop - at.descTop - firstLine) / at.rowHeight)) + 1;
    const std::size_t allRows = std::size_t(std::floor((at.stateTop - at.descTop) / at.rowHeight)) + 1;
    std::optional<StateRows> less;
    if (beside.kept != Kept::Cut) less = beside;
    std::size_t tried = most;
    for (const std::size_t rows : {roomRows, allRows}) {
        if (rows <= tried) continue;
        tried = rows;
        StateRows more = stateRows(view, text, at.textRight - at.stateLeft, besideWidth, rows);
        if (keepsAsMuchBesideDate(more, state)) return more;
        if (!less && more.kept != Kept::Cut) less = std::move(more);
    }
    return less ? std::move(*less) : beside;
}

// The state line's rows with the date at the right end of their last row, where the date
// beside the name would cut it; none where the date stays beside the name. Beside the date
// the line keeps as much as `state` (its rows without the date, `most` of them), taking the
// description's rows, and its first line, as far as it must so that the date leaves the name
// whole; failing that it keeps less there, never cut. Not for a name that the date leaves
// cut all the same.
std::optional<StateRows> stateRowsBesideDate(View& view, const ModInfo& mod, const StateText& text,
                                             const EntryTextPlaces& at, float besideWidth, const StateRows& state,
                                             std::size_t most) {
    StateRows beside = stateRows(view, text, at.textRight - at.stateLeft, besideWidth, most);
    const bool nameFitsAlone = view.getTextWidth(mod.name, kDisplayFont) <= at.textRight - at.nameLeft;
    if (nameFitsAlone && !keepsAsMuchBesideDate(beside, state))
        beside = besideDateInMoreRows(view, mod, text, at, besideWidth, state, std::move(beside), most);
    if (keepsAsMuchBesideDate(beside, state) || (nameFitsAlone && beside.kept != Kept::Cut)) return beside;
    return std::nullopt;
}

// The date, right of the name, or at the right end of the state line's last row where it
// would cut the name (then `state` takes the rows beside it). The name's right end.
float entryDate(View& view, const Layout& l, const ModInfo& mod, const StateText& text, const EntryTextPlaces& at,
                const EntryBox& box, StateRows& state, std::size_t most) {
    const std::string date = dateText(mod);
    const float dateLeft = at.textRight - view.getTextWidth(date, kBodyFont);
    const bool nameFitsBeside = view.getTextWidth(mod.name, kDisplayFont) <= dateLeft - l.dx(10.0f) - at.nameLeft;
    const float stateDateLeft = at.textRight - view.getTextWidth(date, launcher::kSmallFont);
    std::optional<StateRows> beside;
    if (!nameFitsBeside)
        beside = stateRowsBesideDate(view, mod, text, at, stateDateLeft - l.dx(10.0f) - at.stateLeft, state, most);
    if (!beside) {
        if (at.nameShown)
            view.drawText(dateLeft, box.top + l.dy(4.0f), date, kBodyFont, false, false, launcher::kTextColour, 0);
        return dateLeft - l.dx(10.0f);
    }
    state = std::move(*beside);
    if (inWindow(at.stateTop, at.stateTop + at.rowHeight))
        view.drawText(stateDateLeft, at.stateTop, date, launcher::kSmallFont, false, false, launcher::kTextColour, 0);
    return at.textRight;
}

// The description above the state line's rows, and the rows up from the line's last row.
void entryDescriptionAndState(View& view, const ModInfo& mod, const EntryTextPlaces& at, const StateRows& state,
                              uint32_t colour) {
    const float stateRowsTop = at.stateTop - at.rowHeight * float(state.rows.size() - 1);
    const float descWidth = at.descRight - at.descLeft;
    // An own mod's description is its folder: one long word that no wrapping breaks, so
    // it is shortened to the line it has.
    if (mod.isOwnMod && inWindow(at.descTop, at.descTop + view.getFontHeight(kBodyFont)))
        view.drawText(at.descLeft, at.descTop, view.fitText(mod.description, kBodyFont, descWidth), kBodyFont, false,
                      false, launcher::kQuietTextColour, 0);
    else if (!mod.isOwnMod && inWindow(at.descTop, stateRowsTop) &&
             stateRowsTop >= at.descTop + view.getFontHeight(kBodyFont))
        view.drawTextBox(at.descLeft, at.descTop, at.descRight, stateRowsTop,
                         descriptionInBox(view, mod.description, descWidth, stateRowsTop - at.descTop), kBodyFont,
                         launcher::kQuietTextColour);
    for (std::size_t i = 0; i < state.rows.size(); ++i) {
        const float rowTop = stateRowsTop + at.rowHeight * float(i);
        if (inWindow(rowTop, rowTop + at.rowHeight))
            view.drawText(at.stateLeft, rowTop, state.rows[i], launcher::kSmallFont, false, false, colour, 0);
    }
}

// The name, the date, the description and the state line left of the picture.
// The name stops short of the date (or the picture). Where the date would cut the name, the
// date moves to the right end of the state line's last row (when the state line keeps as
// much beside it), so a wide picture leaves the name whole; a name too long even then is
// cut. The state line runs up from the bottom in as many rows as it takes: two, or three
// where the description still fits above them, or more for a line that does not fit those
// (what stood in an installation's way), down to the description's first line (and that too
// where the date beside it would cut the name); the description ends above it.
void entryTexts(ModScreen& screen, View& view, const Layout& l, const ModInfo& mod, const EntryBox& box,
                float pictureLeft) {
    const EntryTextPlaces at = entryTextPlaces(view, l, box, pictureLeft);
    const auto [text, colour] = stateLine(mod, mod.installing && screen.installer && screen.installer->waitsOffline(&mod));
    std::size_t most = 0;
    StateRows state = rowsBelowDescription(view, mod, text, at.textRight - at.stateLeft, at.descRight - at.descLeft,
                                           at.stateTop - at.descTop, most);
    const float nameRight = mod.date >= 1 ? entryDate(view, l, mod, text, at, box, state, most) : at.textRight;
    if (at.nameShown)
        view.drawText(at.nameLeft, box.top + l.dy(3.0f), view.fitText(mod.name, kDisplayFont, nameRight - at.nameLeft),
                      kDisplayFont, false, false, launcher::kTextColour, 0);
    entryDescriptionAndState(view, mod, at, state, colour);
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
