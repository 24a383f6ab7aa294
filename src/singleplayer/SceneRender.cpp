// The scene render of a play frame: clear, the world's scene tree, then what lies over it
// in this order: the debug overlay, the pause frame, the screen fade, the low-health pulse
// and the minimap, the debug give-item picker, the GUI the frame queued, and present.
// Last the mouse wheel zooms the camera, also in a frame whose BeginScene failed.
//
// The fade advances here, once per drawn frame: toward its target over its time, then it
// holds, then it runs back to clear over the same time (setScreenFadeTime).
//
// Draw layers: the overlay, the pause frame and the pulse go to layer 2, the fade to
// layer 1; the layer is set back to 0 after each.
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "actor/Actor.h"
#include "editor/ItemListEditor.h"
#include "engine/GameEngine.h"
#include "engine/GameLog.h"
#include "engine/Profiler.h"
#include "engine/TextHelpers.h"
#include "frontend/FeedbackForm.h"
#include "frontend/GameMenu.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "platform/DirectXErrors.h"
#include "platform/RenderDevice.h"
#include "singleplayer/FrameRender.h"
#include "singleplayer/SinglePlayer.h"
#include "sound/SoundEngine.h"
#include "world/DebugView.h"
#include "world/World.h"

namespace scenerender {
namespace {

// Profiler sections.
constexpr int32_t kSectionScene = 39;        // client_render_scene
constexpr int32_t kSectionClear = 40;        // client_render_scene_clearbuffers
constexpr int32_t kSectionObjects = 41;      // client_render_scene_render_objects
constexpr int32_t kSectionGui = 43;          // client_render_scene_render_GUI
constexpr int32_t kSectionDebug = 47;        // client_render_debug
constexpr int32_t kSectionMisc = 48;         // client_render_misc
constexpr int32_t kSectionFlip = 49;         // client_render_scene_flip
constexpr int32_t kSectionRenderMinimap = 235; // render_minimap
constexpr int32_t kSectionRevealMinimap = 236; // reveal_minimap

constexpr int kScrollLockKey = 0x91;         // the engine's screenshot key
constexpr uint32_t kPauseFrameColour = 0x80961E1Eu;
constexpr double kMinZoom = -20.0;
constexpr double kMaxZoom = 12.0;

// Sound streams decoded within the last second.
int32_t countRecentSoundStreams() { return getSoundEngine().countRecentStreams(); }

std::function<void(View&)> beforeGuiHook;

bool noUiScreenshot() { return theEngine && theEngine->noUiScreenshotPending; }

// A text in black, then in white 2 pixels right and down, centred on the point.
void drawShadowedCentred(View& view, float x, float y, const std::string& text, int font) {
    // The 2-pixel shadow offset is converted to screen fractions by dividing by the view size; on
    // a 1920 by 1080 view that is about 0.00104 across and 0.00185 down.
    const float w = static_cast<float>(view.width()), h = static_cast<float>(view.height());
    view.drawText(x, y, text, font, true, true, 0xFF000000u, 0);
    view.drawText(x + 2.0f / w, y + 2.0f / h, text, font, true, true, 0xFFFFFFFFu, 0);
}

// The box starts 128 pixels left of the right edge and 11 font lines above the bottom. That fits
// exactly the most lines it can hold: nine fixed lines, plus speed when there is a player, plus
// VAR1.
void drawDebugOverlay(SinglePlayer& session, View& view, float t) {
    view.drawLayer = 2;
    const float w = static_cast<float>(view.width()), h = static_cast<float>(view.height());
    const float line = view.getFontHeight(0);
    const float x0 = 1.0f - 128.0f / w;
    const float y0 = 1.0f - 11.0f * line;
    view.drawRect(x0 - 4.0f / w, y0 - 4.0f / h, 1.0f, 1.0f, 0, 0x40000000u);
    std::vector<std::string> lines;
    lines.push_back("FPS: " + std::to_string(static_cast<int32_t>(view.fps)));
    // The Visible count is the number of children of render layer 1.
    lines.push_back("Visible: " + std::to_string(view.renderLayers[1].getChildren().size()));
    lines.push_back(session.terrainFadedForPlayer ? "Inside" : "Outside");
    World* world = currentWorld;
    const float timeOfDay = world ? world->getTimeOfDay() : 0.0f;
    const int32_t hours = static_cast<int32_t>(timeOfDay);
    // Minutes come from the fractional hour without zero padding, so 13.75 gives "13:45" and 13.05
    // gives "13:3".
    const int32_t minutes = static_cast<int32_t>((timeOfDay - static_cast<float>(hours)) * 60.0f);
    lines.push_back("Time: " + std::to_string(hours) + ":" + std::to_string(minutes));
    lines.push_back("Playtime: " + std::to_string(static_cast<int64_t>(session.getPlayTime())));
    lines.push_back("Worldtime: " + std::to_string(static_cast<int64_t>(world ? world->getClock() : 0.0)));
    // The shift by 20 divides by 1,048,576, so 3,145,728 shows as 3.
    lines.push_back("Texture mem: " + std::to_string(view.getTextureMemory() >> 20));
    lines.push_back("Sounds: " + std::to_string(countRecentSoundStreams()));
    lines.push_back("Active phys: " + std::to_string(world ? world->countActiveBodies() : 0));
    if (Actor* player = session.getPlayer()) {
        const double vx = player->getVelocityX(), vy = player->getVelocityY();
        // The speed uses only the X and Y velocity, so vertical motion does not count.
        lines.push_back("P. Speed: " + floatToString(static_cast<float>(std::sqrt(vx * vx + vy * vy))));
    }
    if (theEngine && theEngine->debugValue != 0.0) lines.push_back("VAR1: " + doubleToString(theEngine->debugValue));
    for (size_t i = 0; i < lines.size(); ++i)
        view.drawText(x0, y0 + static_cast<float>(i) * line, lines[i], 0, false, false, 0xFFFFFFFFu, 0);
    // DebugView::render still draws on layer 2, because the layer is reset only after it.
    DebugView::render(&view, t);
    view.drawLayer = 0;
}

void drawPauseFrame(View& view) {
    view.drawLayer = 2;
    // The border is 3 pixels thick, expressed as a fraction of the view height.
    const float width = 3.0f / static_cast<float>(view.height());
    view.drawLine(0.0f, 0.0f, 1.0f, 0.0f, kPauseFrameColour, width);
    view.drawLine(0.0f, 1.0f, 1.0f, 1.0f, kPauseFrameColour, width);
    view.drawLine(1.0f, 0.0f, 1.0f, 1.0f, kPauseFrameColour, width);
    view.drawLine(0.0f, 0.0f, 0.0f, 1.0f, kPauseFrameColour, width);
    drawShadowedCentred(view, 0.5f, 0.15f, "PAUSED", 1);
    view.drawLayer = 0;
}

// Each frame, opacity closes the share t/fadeTimeLeft of its remaining gap. From 0 toward 1 with
// 1.0 s left and t = 0.1, time left drops to 0.9 and opacity rises by 0.1/0.9, about 0.111. It
// snaps to the target once the gap is under 0.01 or no more than 0.1 s remain.
void advanceAndDrawFade(SinglePlayer& session, View& view, float t) {
    if (session.fadeTimeLeft > 0.0) {
        session.fadeTimeLeft -= t;
        if (std::fabs(session.fadeOpacity - session.fadeTarget) < 0.01 || session.fadeTimeLeft <= 0.1)
            session.fadeOpacity = session.fadeTarget;
        else
            session.fadeOpacity += t * (session.fadeTarget - session.fadeOpacity) / session.fadeTimeLeft;
    }
    // When the hold runs out, setScreenFadeTime is called again with the stored fadeDuration,
    // which starts the run back.
    if (session.fadeHoldTime > 0.0) {
        session.fadeHoldTime -= t;
        if (session.fadeHoldTime <= 0.0) session.setScreenFadeTime(static_cast<float>(session.fadeDuration));
    }
    // The negated comparison also skips drawing when opacity is NaN, not just when it is 0.02 or
    // less.
    if (!(session.fadeOpacity > 0.02)) return;
    view.drawLayer = 1;
    // The colour's own alpha is scaled by opacity, so 200 at opacity 0.5 gives 100. The value is
    // masked to 8 bits before going into the top byte.
    const uint32_t alpha = static_cast<uint32_t>(static_cast<int32_t>(session.fadeColour[3] * session.fadeOpacity));
    const uint32_t colour = (alpha & 0xFFu) << 24 | uint32_t{session.fadeColour[0]} << 16 |
                            uint32_t{session.fadeColour[1]} << 8 | session.fadeColour[2];
    // The rectangle overshoots every screen edge by 0.01, so it covers the whole view.
    view.drawRect(-0.01f, -0.01f, 1.01f, 1.01f, 0, colour);
    if (!session.fadeText.empty()) drawShadowedCentred(view, 0.5f, 0.45f, session.fadeText, 1);
    view.drawLayer = 0;
}

// The low-health pulse and the minimap, only in plain play with the interface shown.
void drawPlayOverlays(SinglePlayer& session, View& view) {
    Actor* player = session.getPlayer();
    // Any open window, conversation, document, death, missing player, hidden interface or pending
    // screenshot without the UI suppresses both the pulse and the minimap.
    if (session.playerDead || session.menuOpen || session.logbookOpen || session.inventoryOpen || !player ||
        session.inConversation || !session.documentPicture.empty() || noUiScreenshot() || !session.showUI)
        return;
    // Below 20% health, the red overlay's alpha swings between 0 and 64 following |sin(2·playtime
    // + 1)|, which repeats about every 1.57 s.
    if (ActorGetHealthPercent(player) < 0.2) {
        view.drawLayer = 2;
        const double pulse = std::fabs(std::sin(2.0 * session.getPlayTime() + 1.0)) * 64.0;
        const uint32_t alpha = static_cast<uint32_t>(static_cast<int32_t>(pulse));
        view.drawRect(-0.01f, -0.01f, 1.01f, 1.01f, 0, alpha << 24 | 0x00FF0000u);
        view.drawLayer = 0;
    }
    // u and v map the range from minus map size to plus map size onto 0 to 1. For example, with
    // map size 100 an x of 50 gives u = 0.75. Without a world the divisor is 2.
    const double size = 2.0 * (currentWorld ? currentWorld->getMapSize() : 1.0f);
    const float u = static_cast<float>(player->x / size + 0.5);
    const float v = static_cast<float>(player->y / size + 0.5);
    Profiler& profiler = getProfiler();
    profiler.beginSection(kSectionRevealMinimap);
    // Revealing happens only after the player has moved more than 2 units on either axis since the
    // last reveal point.
    if (session.minimapRevealOn && (std::fabs(player->x - session.lastRevealX) > 2.0 ||
                                    std::fabs(player->y - session.lastRevealY) > 2.0)) {
        session.lastRevealX = player->x;
        session.lastRevealY = player->y;
        if (session.gui) session.gui->revealMinimap(u, v, 1.0f);
    }
    profiler.endSection();
    profiler.beginSection(kSectionRenderMinimap);
    if (session.minimapVisible && session.gui) session.gui->renderMinimap(u, v, session.guiTookMouse != 0);
    profiler.endSection();
}

} // namespace
} // namespace scenerender

// The hook stays empty unless set here. Moving it in replaces any earlier hook, and passing an
// empty function turns it off.
void setBeforeGuiHookForTests(std::function<void(View& view)> hook) {
    scenerender::beforeGuiHook = std::move(hook);
}

// This calls the same hook that client_render_scene runs just before renderGui, but outside any
// frame.
void runBeforeGuiHook(View& view) {
    if (scenerender::beforeGuiHook) scenerender::beforeGuiHook(view);
}

void client_render_scene(SinglePlayer* session, float t) {
    using namespace scenerender;
    Profiler& profiler = getProfiler();
    profiler.beginSection(kSectionScene);
    // With no session or no view, only the scene section opened above is closed and nothing else
    // happens.
    View* view = session ? session->view : nullptr;
    if (!view) {
        profiler.endSection();
        return;
    }

    profiler.beginSection(kSectionClear);
    // On menu pages 1 and 20 the feedback form is not run this frame.
    const bool menuSlotPage = session->menuOpen && session->menu && (session->menu->page == 1 || session->menu->page == 20);
    if (!menuSlotPage) runFeedbackForm(view);
    platform::RenderDevice* device = view->device;
    bool began = false;
    if (device) {
        // A failed clear is only reported and the frame goes on. Only a successful beginScene sets
        // began, and a missing device leaves began false.
        int32_t result = device->clear({}, platform::ClearTarget | platform::ClearZBuffer, 0xFF000000u, 1.0f, 0);
        if (result != platform::D3D_OK) reportDirectXError(result, "SinglePlayer", __LINE__);
        result = device->beginScene();
        if (result != platform::D3D_OK) reportDirectXError(result, "SinglePlayer", __LINE__);
        else began = true;
    }
    profiler.endSection();

    // Everything up to present runs only inside a begun scene, so device is known to be non-null
    // here.
    if (began) {
        profiler.beginSection(kSectionObjects);
        view->renderScene(t);
        profiler.endSection();

        profiler.beginSection(kSectionDebug);
        if (session->showDebugInfo && !view->isKeyPressed(kScrollLockKey)) drawDebugOverlay(*session, *view, t);
        profiler.endSection();

        profiler.beginSection(kSectionMisc);
        if (session->combatPaused && session->showUI) drawPauseFrame(*view);
        advanceAndDrawFade(*session, *view, t);
        profiler.endSection();

        drawPlayOverlays(*session, *view);

        // The item picker draws through the global theView rather than this frame's view. It is
        // skipped when theView is null.
        if (session->giveItemPickerOpen && theView) {
            float listY = 0.4f;
            showItemListEditor(*theView, session->giveItemPickerOpen, session->giveItemPickerState, nullptr, listY,
                               0.4f, session->getPlayer(), false);
        }

        profiler.beginSection(kSectionGui);
        // A screenshot without the UI skips the hook, the GUI and the cursor, but the scene is
        // still ended and presented.
        if (!noUiScreenshot()) {
            if (beforeGuiHook) beforeGuiHook(*view);
            view->renderGui();
            view->applyCursor();
        }
        profiler.endSection();
        profiler.beginSection(kSectionFlip);
        int32_t result = device->endScene();
        if (result != platform::D3D_OK) reportDirectXError(result, "SinglePlayer", __LINE__);
        result = device->present();
        if (result != platform::D3D_OK) reportDirectXError(result, "SinglePlayer", __LINE__);
        profiler.endSection();
    } else {
        // Nothing is drawn in this frame: its queued GUI goes too, so it cannot pile up.
        view->clearDrawLayers();
    }

    // The wheel zooms the camera (not while input is off).
    const double wheel = view->inputEnabled ? view->wheel : 0.0;
    // Any wheel movement sets the follow boost to 10. updateCamera lowers it by 5 per second back
    // to 1, so the boost lasts about 1.8 s.
    if (wheel != 0.0) session->cameraFollowBoost = 10.0;
    // Zoom is added to the camera height goal in subjectGoals, so a positive wheel moves the
    // camera closer. For example, zoom 11 with wheel −1 becomes 12.6 and is then clamped to 12.
    session->cameraZoom -= wheel * 1.6;
    if (session->cameraZoom < kMinZoom) session->cameraZoom = kMinZoom;
    if (session->cameraZoom > kMaxZoom) session->cameraZoom = kMaxZoom;
    // This closes the scene section opened at the start, after the zoom update, in both the began
    // and failed branches.
    profiler.endSection();
}
