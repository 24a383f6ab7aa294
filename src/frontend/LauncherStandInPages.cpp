// Stand-ins for the launcher's mod pages until the mod browser and the own-mods work land:
// the browser pages draw their heading bar (the main page and "All Mods" also the title
// picture, which plays the main content), the Create New Mod and publish pages their
// heading.
#include <algorithm>
#include <mutex>
#include <string>

#include "engine/ModConfig.h"
#include "engine/Profiler.h"
#include "frontend/LauncherLayout.h"
#include "frontend/ModScreen.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"

namespace launcherstandins {
namespace {

using launcher::Layout;

constexpr int32_t kSectionModScreenRenderMods = 319;
constexpr uint32_t kHeadingFill = 0xFF505050u;
constexpr uint32_t kPictureFrame = 0xFFFFBA00u;
constexpr uint32_t kPictureFrameHover = 0xFFFFFFFFu;
constexpr float kListPixels = 715.0f;

// The browser's list column: 715 pixels wide, centred unless that brings it within 25
// pixels of the left column.
struct ListColumn {
    float left = 0.0f, right = 0.0f;
};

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

// The title picture with the play picture over it; a click plays the main content.
void titlePicture(ModScreen& screen, View& view, const Layout& l, const ListColumn& c, float top) {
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
    view.drawRect(x1, y1, x2, y2, hovered ? kPictureFrameHover : kPictureFrame, 0);
    view.recordClickRegion("ui/maingame.jpg", x1, y1, x2, y2);
    if (view.rectClicked(x1, y1, x2, y2, false, false, "click")) {
        ModInfo mainContent;
        {
            std::lock_guard<std::mutex> lock(screen.modListMutex);
            mainContent = *screen.mods[0];
        }
        screen.startRequested = true;
        getModConfig().initializeMod(mainContent);
    }
}

void headingBar(View& view, const Layout& l, const ListColumn& c, float top, const std::string& heading) {
    const float bottom = top + view.getFontHeight(kDisplayFont) + l.dy(5.0f);
    view.drawRect(c.left, top, c.right - l.dx(20.0f), bottom, 0, kHeadingFill);
    view.drawText(c.left + l.dx(10.0f), (top + bottom) / 2, heading, kDisplayFont, false, true, launcher::kTextColour, 0);
}

void modsPage(ModScreen& screen, View& view, float left) {
    const Layout l = launcher::layoutOf(view);
    const ListColumn c = listColumn(l, left);
    if (screen.page == kLauncherMainGame) {
        const float h = view.getImageHeight(screen.titlePictureTexture) * l.scale;
        titlePicture(screen, view, l, c, 0.5f - h);
        return;
    }
    float y = 0.0f;
    if (screen.page == kLauncherAllMods) {
        y = l.dy(10.0f);
        titlePicture(screen, view, l, c, y);
        y += view.getImageHeight(screen.titlePictureTexture) * l.scale;
    }
    headingBar(view, l, c, y + l.dy(10.0f), headingOf(screen.page));
}

// A page heading 50 pixels right of the page's edge.
void pageHeading(View& view, float left, const std::string& heading) {
    const Layout l = launcher::layoutOf(view);
    view.drawText(left + l.dx(50.0f), l.dy(50.0f), heading, kDisplayFont, false, false, launcher::kTextColour, 0);
}

} // namespace
} // namespace launcherstandins

// Stand-in until the mod browser lands: the heading bar and the title picture only.
void ModScreenRenderMods(ModScreen* launcher, float left) {
    ProfilerScope section(launcherstandins::kSectionModScreenRenderMods);
    if (theView) launcherstandins::modsPage(*launcher, *theView, left);
}

// Stand-in until the own-mods work lands: the heading only.
void ModScreenRenderCreateMod(ModScreen* /*launcher*/, float left) {
    if (theView) launcherstandins::pageHeading(*theView, left, "Create New Mod");
}

// Stand-in until the own-mods work lands: the heading only.
void ModScreenRenderPublish(ModScreen* /*launcher*/, float left) {
    if (theView) launcherstandins::pageHeading(*theView, left, "Publish Your Mod");
}
