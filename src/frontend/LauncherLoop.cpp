// The launcher's frame loop (ModScreenRender): window messages, the screenshot key, the
// update dialog, the column, the page and the frame, until the player picks something to
// play (false) or the window goes (true).
#include <functional>

#include "engine/GameEngine.h"
#include "engine/GameLog.h"
#include "engine/Options.h"
#include "engine/Profiler.h"
#include "engine/ProgramStart.h"
#include "frontend/LauncherLayout.h"
#include "frontend/ModPictures.h"
#include "frontend/ModScreen.h"
#include "frontend/Updater.h"
#include "graphics/LoadedTexture.h"
#include "graphics/ScrollBar.h"
#include "graphics/View.h"
#include "platform/RenderDevice.h"

namespace launcherloop {
namespace {

constexpr int32_t kSectionModScreenRender = 318;
constexpr int kScrollLockKey = 145;
constexpr int kBelowNormalPriority = -1;
constexpr const char* kFallbackPicture = "graphics/default.png";

std::function<bool(ModScreen&)>& renderOverride() {
    static std::function<bool(ModScreen&)> render;
    return render;
}

std::function<void(View&)>& frameHook() {
    static std::function<void(View&)> hook;
    return hook;
}

LoadedTexture* loadPicture(View& view, LoadedTexture*& slot, const char* path) {
    if (!slot) slot = view.lookForTexture(path, true, kFallbackPicture);
    return slot;
}

void loadTextures(ModScreen& screen, View& view) {
    loadPicture(view, screen.likeTexture, "ui/like.png");
    loadPicture(view, screen.likedTexture, "ui/like2.png");
    loadPicture(view, screen.titlePictureTexture, "ui/maingame.jpg");
    loadPicture(view, screen.playTexture, "ui/playtallowfen.png");
    loadPicture(view, screen.addOnTexture, "ui/modtypemod.png");
    loadPicture(view, screen.conversionTexture, "ui/modtypetc.png");
}

void releaseTextures(ModScreen& screen) {
    for (LoadedTexture** slot : {&screen.likeTexture, &screen.likedTexture, &screen.titlePictureTexture,
                                 &screen.playTexture, &screen.addOnTexture, &screen.conversionTexture,
                                 &screen.creditsPicture}) {
        if (*slot) (*slot)->release();
        *slot = nullptr;
    }
}

void dropBar(View& view, ScrollBar*& bar) {
    if (!bar) return;
    view.removeScrollBar(bar);
    delete bar;
    bar = nullptr;
}

// The update dialog when an update waits and the player has not put it off; true when the
// player accepted it (the program ends for the update).
bool updateAccepted() {
    Updater* updater = getUpdater();
    if (!updater) return false;
    if (updater->isUpdateAvailable() && !updater->dismissed && !getOptions().disableUpdater)
        updater->dialogRequested = true;
    if (!updater->dialogRequested) return false;
    updater->runUpdateDialog();
    return updater->isUpdateAccepted();
}

void showPage(ModScreen& screen, View& view, float left) {
    switch (screen.page) {
    case kLauncherSettings: launcher::settingsPage(screen, view, left); break;
    case kLauncherCreateMod: launcher::createModPage(screen, view, left); break;
    case kLauncherPublish: launcher::publishPage(screen, view, left); break;
    case kLauncherCredits: launcher::creditsPage(screen, view, left); break;
    default: launcher::modsPage(screen, view, left); break;
    }
    if (screen.page != kLauncherSettings) dropBar(view, screen.textSizeSlider);
    // The browser's scroll bar goes with its pages.
    if (screen.page == kLauncherSettings || screen.page == kLauncherCreateMod || screen.page == kLauncherPublish ||
        screen.page == kLauncherCredits)
        dropBar(view, screen.pageScrollBar);
}

bool runLauncher(ModScreen& screen, View& view) {
    for (;;) {
        if (!view.pumpMessages()) return true;
        screen.writeWorkerLog();
        if (view.isKeyPressed(kScrollLockKey)) {
            ScreenCapture* capture = take_screen_shot();
            save_screen_shot(capture, "", 100);
            delete capture;
        }
        if (updateAccepted()) return true;
        if (screen.installer)
            for (const std::string& line : screen.installer->takeLogLines()) getGameLog().writeText(line);
        // The column and page keep their own layer, under anything a page puts above.
        view.drawLayer = 0;
        launcher::Layout l = launcher::layoutOf(view);
        l.column = launcher::measureColumn(view, l);
        launcher::drawColumn(screen, view, l);
        showPage(screen, view, l.columnWidth());
        // List pictures no page asked for in this frame are let go.
        if (screen.pictures) screen.pictures->endFrame();
        view.presentGuiFrame(0xFF000000u);
        if (frameHook()) frameHook()(view);
        if (screen.startRequested) {
            releaseTextures(screen);
            if (screen.installer) screen.installer->setPriority(kBelowNormalPriority);
            return false;
        }
    }
}

} // namespace
} // namespace launcherloop

bool ModScreenRender(ModScreen* launcher) {
    using namespace launcherloop;
    if (renderOverride()) return renderOverride()(*launcher);
    View* view = theView;
    if (!view) return true;
    ProfilerScope section(kSectionModScreenRender);
    ModScreen& screen = *launcher;
    screen.startRequested = false;
    loadTextures(screen, *view);
    dropBar(*view, screen.pageScrollBar);
    view->setCursor(0);
    if (screen.installer) screen.installer->setPriority(0);
    getGameLog().writeText("Game engine: Starting mod screen\n");

    const bool quit = runLauncher(screen, *view);

    view->clearKeys();
    view->clearMouseButtons();
    // The list pictures go with the launcher's other pictures; the view may go next.
    if (screen.pictures) screen.pictures->releaseAll();
    dropBar(*view, screen.pageScrollBar);
    dropBar(*view, screen.textSizeSlider);
    if (quit && screen.installer) {
        std::lock_guard<std::mutex> guard(screen.installer->lock);
        screen.installer->stop = true;
    }
    return quit;
}

void setModScreenRenderForTests(std::function<bool(ModScreen&)> render) {
    launcherloop::renderOverride() = std::move(render);
}

void setLauncherFrameHookForTests(std::function<void(View&)> hook) {
    launcherloop::frameHook() = std::move(hook);
}
