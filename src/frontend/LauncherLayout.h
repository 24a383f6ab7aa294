#pragma once
// What the launcher's files share: its geometry and colours, and the left column. All
// positions are fractions of the screen; n pixels means n times the view's font scale
// (scaled) or n screen pixels (unscaled). Main thread only.
#include <algorithm>
#include <cstdint>
#include <string>

#include "graphics/View.h"

class ModScreen;

namespace launcher {

constexpr uint32_t kColumnFill = 0xFF303030u;
constexpr uint32_t kCurrentPageFill = 0xFF505050u;
constexpr uint32_t kButtonHoverFill = 0xFF5A5A5Au;
constexpr uint32_t kTextColour = 0xFFFFFFFFu;
constexpr uint32_t kQuietTextColour = 0xFFC8C8C8u;
constexpr int kSmallFont = 3;
constexpr float kColumnPixels = 210.0f;

struct Layout {
    float w = 1.0f, h = 1.0f, scale = 1.0f;
    // Scaled pixels across and down.
    float dx(float pixels) const { return pixels * scale / w; }
    float dy(float pixels) const { return pixels * scale / h; }
    // Screen pixels across and down.
    float px(float pixels) const { return pixels / w; }
    float py(float pixels) const { return pixels / h; }
    // The left column: 210 pixels, or as wide as its widest label needs.
    float column = 0.0f;
    float columnWidth() const { return std::max(column, dx(kColumnPixels)); }
};

inline Layout layoutOf(const View& view) {
    Layout l;
    l.w = static_cast<float>(std::max(view.width(), 1));
    l.h = static_cast<float>(std::max(view.height(), 1));
    l.scale = view.getFontScale();
    return l;
}

// The width the left column needs: 210 pixels, wider where a label in our font needs it.
float measureColumn(View& view, const Layout& l);
// The left column with its buttons and the logo and version at its foot; the buttons act
// at once ("Exit" asks first while mods are queued for installation).
void drawColumn(ModScreen& screen, View& view, const Layout& l);

// The launcher's button on the view it is handed (ModScreenButton draws it on theView).
bool button(View& view, const std::string& text, uint32_t fill, uint32_t outline, uint32_t hoverFill, int font,
            double x1, double y1, double x2, double y2, bool onRelease = false);

// The pages beside the column, each on the launcher and view it is handed, from the page
// area's left edge (ModScreen.h's ModScreenRender... functions call them on theView).
// The mod browser's list pages and the main page: ModBrowser.cpp.
void modsPage(ModScreen& screen, View& view, float left);
// The settings page: LauncherSettingsPage.cpp.
void settingsPage(ModScreen& screen, View& view, float left);
// The credits: LauncherCreditsPage.cpp.
void creditsPage(ModScreen& screen, View& view, float left);
// Create New Mod and the publish page: OwnModPages.cpp.
void createModPage(ModScreen& screen, View& view, float left);
void publishPage(ModScreen& screen, View& view, float left);

} // namespace launcher
