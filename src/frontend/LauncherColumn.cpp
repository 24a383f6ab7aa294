// The launcher's left column: its buttons from the top ("Exit", "Play Tallowfen!",
// "Continue Last Save", "Settings", "Credits", the update line, the page buttons), the
// maker's logo and the version at its foot, and the launcher's button itself.
#include <algorithm>
#include <string>

#include "engine/GameEngine.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "engine/ProgramStart.h"
#include "frontend/LauncherLayout.h"
#include "frontend/ModListLoad.h"
#include "frontend/ModScreen.h"
#include "frontend/Updater.h"
#include "graphics/KeyCodes.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"

namespace launchercolumn {
namespace {

using launcher::Layout;

constexpr uint32_t kUpdateFill = 0xFF1F9A00u;
constexpr uint32_t kUpdateHover = 0xFF33A50Au;
constexpr const char* kModListUnreadable = "Mod list could not be read";
constexpr const char* kInstallingCaption = "Installing Incomplete";
constexpr const char* kInstallingQuestion =
    "Mods are still being downloaded. Do you want to cancel the download and quit?";

// The rows run down the column one button height apart.
struct Column {
    ModScreen& screen;
    View& view;
    const Layout& l;
    float y = 0.0f;
    float rowHeight = 0.0f;

    bool button(const std::string& text, uint32_t fill = launcher::kColumnFill, uint32_t hover = launcher::kButtonHoverFill,
                bool onRelease = false) {
        const bool clicked =
            launcher::button(view, text, fill, 0, hover, kDisplayFont, 0.0, y, l.columnWidth(), y + rowHeight, onRelease);
        y += rowHeight;
        return clicked;
    }
    // A button that shows a page: lit while its page is shown.
    bool pageButton(const std::string& text, int page) {
        const bool clicked = button(text, screen.page == page ? launcher::kCurrentPageFill : launcher::kColumnFill);
        if (clicked) screen.page = page;
        return clicked;
    }
    void gap() { y += rowHeight; }
    // A line that tells the player something, in the row's place.
    void line(const char* text) {
        view.drawText(l.px(10.0f), y, text, kBodyFont, false, false, launcher::kQuietTextColour, 0);
        gap();
    }
};

// "Exit" or Esc: while mods are queued for installation the player is asked first.
void leave(ModScreen& screen, View& view) {
    if (screen.installer && screen.installer->isBusy() && !view.messageBox(kInstallingCaption, kInstallingQuestion, false))
        return;
    view.destroyWindow();
}

void play(ModScreen& screen) {
    ModInfo mainContent;
    {
        std::lock_guard<std::mutex> lock(screen.modListMutex);
        mainContent = *screen.mods[0];
    }
    screen.startRequested = true;
    getModConfig().initializeMod(mainContent);
}

// The mod of the last save: an installed mod of the list with its id, else an own mod with
// it. None: the button goes away. A mod the installer has queued (it may be replacing its
// folder) is not started; the button stays.
void continueLastSave(ModScreen& screen) {
    getGameLog().writeText("Game engine: Continue from save\n");
    Options& options = getOptions();
    ModInfo found;
    bool have = false;
    {
        std::lock_guard<std::mutex> lock(screen.modListMutex);
        for (const auto& mod : screen.mods) {
            if (mod->id == options.lastPlayedMod && mod->isInstalled) {
                // Only the main thread queues records, so one not installing now stays so.
                if (mod->installing) return;
                found = *mod;
                have = true;
                break;
            }
        }
    }
    if (!have) {
        for (const ModInfo& mod : options.ownMods) {
            if (mod.id == options.lastPlayedMod) {
                found = mod;
                have = true;
                break;
            }
        }
    }
    if (!have) {
        options.lastPlayedMod = -1;
        return;
    }
    screen.startRequested = true;
    getModConfig().initializeMod(found);
    pendingSaveSlot = options.lastSaveSlot;
}

// The update line: what the version check found, or the button that opens the dialog.
void updateLine(Column& c, Updater& updater) {
    const char* text = nullptr;
    if (updater.updateListAddress.empty()) {
        text = "Online services are off";
    } else if (updater.checking) {
        text = "Checking for updates...";
    } else if (updater.isUpdateRefused()) {
        // Its package failed its checks: it is not offered again as if nothing happened.
        text = "Update refused";
    } else if (updater.isUpdateAvailable()) {
        if (c.button("Update Tallowfen!", kUpdateFill, kUpdateHover)) {
            getOptions().disableUpdater = false;
            updater.dialogRequested = true;
        }
        return;
    } else if (!updater.checkFailure.empty()) {
        text = updater.checkFailure.c_str();
    } else if (updater.isListReceived()) {
        text = "Tallowfen is up to date";
    } else {
        text = isDevVersion() ? "Server connection error" : "No updates available";
    }
    c.line(text);
}

// The logo and the version under the buttons; each only where the buttons (ending at
// buttonsEnd) leave it room, so it never covers one.
void foot(ModScreen& screen, View& view, const Layout& l, float buttonsEnd) {
    if (!screen.makerLogo) screen.makerLogo = view.lookForTexture("ui/quillwork3.png", true, "graphics/default.png");
    const float logoTop = 1.0f - l.dy(105.0f), versionTop = 1.0f - l.dy(25.0f);
    if (buttonsEnd <= logoTop) view.drawImage(l.dx(10.0f), logoTop, screen.makerLogo, false, l.scale, 0.0f);
    const std::string version = "Tallowfen " + (theEngine ? theEngine->getVersionString() : std::string());
    if (buttonsEnd <= versionTop)
        view.drawText(l.dx(85.0f), versionTop, version, kBodyFont, false, false, launcher::kQuietTextColour, 0);
}

} // namespace
} // namespace launchercolumn

bool launcher::button(View& view, const std::string& text, uint32_t fill, uint32_t outline, uint32_t hoverFill, int font,
                      double x1, double y1, double x2, double y2, bool onRelease) {
    const float left = static_cast<float>(x1), top = static_cast<float>(y1);
    const float right = static_cast<float>(x2), bottom = static_cast<float>(y2);
    view.recordClickRegion(text, left, top, right, bottom);
    const bool hovered = view.isMouseOver(left, top, right, bottom);
    if (hovered) view.setCursor(0);
    view.drawRect(left, top, right, bottom, outline, hovered && hoverFill != 0 ? hoverFill : fill);
    const float W = static_cast<float>(std::max(view.width(), 1));
    view.drawText(left + 10.0f / W, (top + bottom) / 2, text, font, false, true, launcher::kTextColour, 0);
    return view.rectClicked(left, top, right, bottom, onRelease, false, "click");
}

bool ModScreenButton(ModScreen* /*launcher*/, const std::string& text, uint32_t fill, uint32_t outline,
                     uint32_t hoverFill, int font, double x1, double y1, double x2, double y2, bool onRelease) {
    if (!theView) return false;
    return launcher::button(*theView, text, fill, outline, hoverFill, font, x1, y1, x2, y2, onRelease);
}

float launcher::measureColumn(View& view, const Layout& l) {
    static const char* const kLabels[] = {"Exit",           "Play Tallowfen!", "Continue Last Save", "Settings",
                                          "Credits",        "Update Tallowfen!", "Main Game",        "All Mods",
                                          "Installed Mods", "Recently Updated", "Highest Rated",      "Most Popular",
                                          "Create New Mod", "My Mods"};
    float widest = 0.0f;
    for (const char* label : kLabels) widest = std::max(widest, view.getTextWidth(label, kDisplayFont));
    return std::max(l.dx(kColumnPixels), widest + l.px(10.0f) + l.dx(10.0f));
}

void launcher::drawColumn(ModScreen& screen, View& view, const Layout& l) {
    using namespace launchercolumn;
    view.drawRect(0.0f, 0.0f, l.columnWidth(), 1.0f, 0, kColumnFill);
    Column c{screen, view, l};
    c.y = l.dy(10.0f);
    c.rowHeight = view.getFontHeight(kDisplayFont) + l.dy(4.0f);
    Options& options = getOptions();

    // Esc leaves as "Exit" does; it is cleared so a question's box does not see it.
    const bool escape = view.isKeyPressed(keys::kEscape);
    if (escape) view.clearKey(keys::kEscape);
    // "Exit" may ask first: on the release, so the question sees no part of the click.
    if (c.button("Exit", launcher::kColumnFill, launcher::kButtonHoverFill, true) || escape) leave(screen, view);
    if (c.button("Play Tallowfen!")) play(screen);
    if (options.lastPlayedMod != -1 && c.button("Continue Last Save")) continueLastSave(screen);
    c.pageButton("Settings", kLauncherSettings);
    c.pageButton("Credits", kLauncherCredits);
    Updater* updater = getUpdater();
    if (updater && !options.disableUpdater) updateLine(c, *updater);

    c.gap();
    if (c.pageButton("Main Game", kLauncherMainGame)) options.showModsInMainMenu = false;
    if (options.modsEnabled) {
        if (c.pageButton("All Mods", kLauncherAllMods)) options.showModsInMainMenu = true;
        c.pageButton("Installed Mods", kLauncherInstalledMods);
        c.pageButton("Recently Updated", kLauncherRecentlyUpdated);
        c.pageButton("Highest Rated", kLauncherHighestRated);
        c.pageButton("Most Popular", kLauncherMostPopular);
        // Said in the row under the list pages, as the update line says a failed check.
        if (screen.modListThread && screen.modListThread->listUnreadable()) c.line(kModListUnreadable);
        else c.gap();
    }
    c.pageButton("Create New Mod", kLauncherCreateMod);
    c.pageButton("My Mods", kLauncherMyMods);

    foot(screen, view, l, c.y);
}
