// The launcher's settings page: mods, automatic updates and graphics quality, the display
// mode, vertical sync, the text size, the screen resolution, and "Apply Settings and
// Restart". Every choice goes into the options at once; display changes take effect when
// the program starts again.
#include <algorithm>
#include <string>

#include "engine/Options.h"
#include "engine/Profiler.h"
#include "engine/ProgramStart.h"
#include "frontend/GameMenu.h"
#include "frontend/LauncherLayout.h"
#include "frontend/ModScreen.h"
#include "graphics/ScrollBar.h"
#include "graphics/View.h"

namespace launchersettings {
namespace {

using launcher::Layout;

// The profiler section under which launcher::settingsPage times the whole page.
constexpr int32_t kSectionDisplaySettings = 321;
constexpr uint32_t kRestartOutline = 0xFF808080u;
constexpr uint32_t kRestartHover = 0xFF505050u;
// Display modes narrower or shorter than this, or of another depth than kListedDepth, are left out
// of the list.
constexpr int kSmallestWidth = 1024;
constexpr int kSmallestHeight = 768;
constexpr int kListedDepth = 32;

// The rows run down from the top, each a 30-pixel check box with its label.
struct Rows {
    // References to the caller's view and layout; a Rows lives only within one settingsPage call.
    View& view;
    const Layout& l;
    float x = 0.0f;
    float y = 0.0f;

    // Draws a 30-pixel box at the current y, steps down 35 scaled pixels (a 5-pixel gap) and
    // returns the box's value after this frame, which callers store or compare with the old value.
    bool checkbox(const std::string& label, const std::string& tooltip, bool value) {
        const bool result = view.checkbox(x, y, x + l.dx(30.0f), y + l.dy(30.0f), value, tooltip, label,
                                          launcher::kSmallFont, launcher::kTextColour);
        y += l.dy(35.0f);
        return result;
    }
};

// Duplicates are judged by width and height alone and the first entry wins, so a display mode's
// refresh rate survives a later fallback of the same size added with refresh 0.
void addResolution(std::vector<LauncherResolution>& list, uint32_t width, uint32_t height, uint32_t refresh) {
    for (const LauncherResolution& r : list)
        if (r.width == width && r.height == height) return;
    list.push_back(LauncherResolution{width, height, refresh, static_cast<uint32_t>(kListedDepth)});
}

// The display's 32-bit modes of at least 1024 x 768, then 1024 x 768, the window's size and
// the desktop's; one of each size, the largest first.
std::vector<LauncherResolution> listResolutions(const View& view) {
    std::vector<LauncherResolution> list;
    for (const platform::DisplayMode& mode : view.displayModes) {
        if (mode.bitsPerPixel != kListedDepth || mode.width < kSmallestWidth || mode.height < kSmallestHeight) continue;
        addResolution(list, static_cast<uint32_t>(mode.width), static_cast<uint32_t>(mode.height),
                      static_cast<uint32_t>(std::max(mode.refreshRate, 0)));
    }
    // 1024 x 768 is always offered, even when the display lists no such mode.
    addResolution(list, kSmallestWidth, kSmallestHeight, 0);
    if (view.width() > 0 && view.height() > 0)
        addResolution(list, static_cast<uint32_t>(view.width()), static_cast<uint32_t>(view.height()), 0);
    if (view.desktopWidth > 0 && view.desktopHeight > 0)
        addResolution(list, static_cast<uint32_t>(view.desktopWidth), static_cast<uint32_t>(view.desktopHeight), 0);
    // Widest first, then tallest: 1280x1024, 1280x720, 1024x768. Sizes are unique after
    // addResolution, so no two entries compare equal.
    std::stable_sort(list.begin(), list.end(), [](const LauncherResolution& a, const LauncherResolution& b) {
        return a.width != b.width ? a.width > b.width : a.height > b.height;
    });
    return list;
}

// "Text size" and its slider at the page's top right.
void textSize(ModScreen& screen, View& view, const Layout& l) {
    // Label and slider share a row 330 screen pixels wide that ends 80 scaled pixels from the
    // right edge, 34 screen pixels from the top.
    const float x = 1.0f - l.px(330.0f) - l.dx(80.0f);
    const float top = l.py(34.0f);
    const float barHeight = std::max(l.py(20.0f), view.getFontHeight(launcher::kSmallFont));
    view.drawText(x, top + barHeight / 2, "Text size", launcher::kSmallFont, false, true, launcher::kTextColour, 0);
    if (!screen.textSizeSlider) {
        // barHeight * l.h / l.w turns the bar's height into a width fraction, so each end of the
        // slider is inset by one square of the bar's height.
        const double left = x + view.getTextWidth("Text size", launcher::kSmallFont) + l.px(10.0f) + barHeight * l.h / l.w;
        const double right = x + l.px(330.0f) - barHeight * l.h / l.w;
        Options& options = getOptions();
        // Created once and kept on the screen until the launcher loop drops it on another page.
        // The value is the font scale in percent; the 1e-6 keeps 1.15 * 100 = 114.999... from
        // truncating to 114.
        screen.textSizeSlider = new ScrollBar(&view, true, static_cast<int>(options.fontScale * 100.0 + 1e-6), 5, 0, 105,
                                              left, top, right, top + barHeight, onTextSizeChanged);
        screen.textSizeSlider->wheelStep = 20;
        view.addScrollBar(screen.textSizeSlider, 0);
    }
}

// The resolutions as check boxes running down in columns.
void resolutionList(ModScreen& screen, View& view, const Layout& l, float left, float& y) {
    // Built on the first visit and cached on the screen for the launcher's lifetime.
    if (screen.resolutions.empty()) screen.resolutions = listResolutions(view);
    Options& options = getOptions();
    const float top = y;
    float x = left;
    float columnWidth = 0.0f;
    float bottom = y;
    for (const LauncherResolution& r : screen.resolutions) {
        // A new column starts where the next box would pass 80% of the screen's height; y > top
        // keeps at least one box in every column.
        if (y + l.dy(30.0f) > 0.8f && y > top) {
            x += columnWidth;
            columnWidth = 0.0f;
            y = top;
        }
        const std::string label = std::to_string(r.width) + "x" + std::to_string(r.height);
        const bool chosen = options.screenWidth == static_cast<int32_t>(r.width) &&
                            options.screenHeight == static_cast<int32_t>(r.height);
        // Only a click on an unchecked box changes the choice, so clicking the chosen one leaves
        // it chosen, as with radio buttons.
        if (view.checkbox(x, y, x + l.dx(30.0f), y + l.dy(30.0f), chosen, "", label, launcher::kSmallFont,
                          launcher::kTextColour) &&
            !chosen) {
            options.screenWidth = static_cast<int32_t>(r.width);
            options.screenHeight = static_cast<int32_t>(r.height);
        }
        columnWidth = std::max(columnWidth, l.dx(30.0f) + l.dx(15.0f) + view.getTextWidth(label, launcher::kSmallFont));
        y += l.dy(35.0f);
        bottom = std::max(bottom, y);
    }
    // Continues below the tallest column, whichever column that is.
    y = bottom;
}

void settingsPage(ModScreen& screen, View& view, float left) {
    const Layout l = launcher::layoutOf(view);
    Options& options = getOptions();
    Rows rows{view, l, left + l.dx(50.0f), l.dy(50.0f)};

    const bool mods = rows.checkbox("Enable Mods",
                                    "Enabling mods makes the game fetch a list of mods from the server, and enables "
                                    "easy automatic mod installation.",
                                    options.modsEnabled);
    // Turning mods on goes through screen.enableMods; turning them off only clears the flag. A box
    // left ticked with mods already on does nothing.
    if (mods && !options.modsEnabled) {
        screen.enableMods();
    } else if (!mods) {
        options.modsEnabled = false;
    }
    // The box shows the inverse of disableUpdater and writes its inverse back.
    options.disableUpdater = !rows.checkbox(
        "Enable Automatic Updates", "Enabling automatic updates makes the game look for new releases from the server on startup.",
        !options.disableUpdater);
    options.fastMode = rows.checkbox("High Graphics Quality",
                                     "Disabling this setting may make the game run faster on older hardware by "
                                     "sacrificing some graphics quality.",
                                     options.fastMode);

    rows.y += l.dy(15.0f);
    view.drawText(rows.x, rows.y, "Display Settings", kDisplayFont, false, false, launcher::kTextColour, 0);
    rows.y += view.getFontHeight(kDisplayFont) + l.dy(5.0f);
    // 2 fullscreen, 1 fullscreen windowed, 0 windowed; the three boxes below act as one choice,
    // each setting both flags.
    const int mode = !options.windowed ? 2 : options.fullscreenWindowed ? 1 : 0;
    // Without an acceptable DPI the fullscreen box is replaced by a note that takes the same
    // 35-pixel step, so the rows below stay in place.
    if (view.dpiAcceptable) {
        if (rows.checkbox("Fullscreen", "", mode == 2) && mode != 2) {
            options.windowed = false;
            options.fullscreenWindowed = false;
        }
    } else {
        view.drawText(rows.x, rows.y, "Full screen mode is disabled because of your Windows DPI setting being over 120.",
                      launcher::kSmallFont, false, false, launcher::kTextColour, 0);
        rows.y += l.dy(35.0f);
    }
    if (rows.checkbox("Fullscreen (Windowed)", "", mode == 1) && mode != 1) {
        options.windowed = true;
        options.fullscreenWindowed = true;
    }
    if (rows.checkbox("Windowed", "", mode == 0) && mode != 0) {
        options.windowed = true;
        options.fullscreenWindowed = false;
    }
    options.vsync = rows.checkbox("Vertical Sync", "", options.vsync);

    // Placed by its own geometry at the top right, independent of rows.y.
    textSize(screen, view, l);

    // The resolution list is left out while fullscreen windowed is chosen; the stored resolution
    // stays in the options.
    if (!options.fullscreenWindowed) {
        rows.y += l.dy(15.0f);
        resolutionList(screen, view, l, rows.x, rows.y);
    }

    const std::string restart = "Apply Settings and Restart";
    // The button is as wide as its text plus 20 scaled pixels and as tall as the font plus 4.
    const float width = view.getTextWidth(restart, kDisplayFont) + l.dx(20.0f);
    const float height = view.getFontHeight(kDisplayFont) + l.dy(4.0f);
    rows.y += l.dy(5.0f);
    if (launcher::button(view, restart, launcher::kColumnFill, kRestartOutline, kRestartHover, kDisplayFont, rows.x,
                         rows.y, rows.x + width, rows.y + height))
        restartGame();
}

} // namespace
} // namespace launchersettings

void launcher::settingsPage(ModScreen& screen, View& view, float left) {
    // Times the whole page, the slider and the resolution list included.
    ProfilerScope section(launchersettings::kSectionDisplaySettings);
    launchersettings::settingsPage(screen, view, left);
}

// Draws nothing while there is no view.
void ModScreenRenderDisplaySettings(ModScreen* launcher, float left) {
    if (theView) launcher::settingsPage(*launcher, *theView, left);
}
