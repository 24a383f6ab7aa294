// The area map: the explored minimap of the current map over most of the screen, with the
// map's points as buttons. A click on a travel point moves the player (and the followers)
// there at once and fades in from black; a point marked as an exit opens the world map.
// The window draws, clears and presents a frame of its own (the world is not drawn while
// it is open); the session closes it on Esc and the map and inventory keys.
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "combat/Brain.h"
#include "frontend/FeedbackForm.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "singleplayer/SinglePlayer.h"
#include "world/World.h"

namespace areamap {
namespace {

constexpr uint32_t kWhite = 0xffffffffu;
constexpr uint32_t kClearBlack = 0xff000000u;
constexpr int kRefusalCategory = 8;

// Where the map stands on screen this frame: a fraction of the minimap picture (after the
// fit) to a screen point.
struct AreaMapPlaces {
    MinimapFit fit;
    float left = 0.0f;
    float aspect = 1.0f;
    float screenX(double fu) const { return left + static_cast<float>(fit.u(fu)) * 0.9f / aspect; }
    float screenY(double fv) const { return 0.95f - static_cast<float>(fit.v(fv)) * 0.9f; }
};

// A clicked point: refused while travel is not allowed or the player fights; an exit opens
// the world map, any other point moves the player there and fades in from black. True
// when the point was taken.
bool travelToMapPoint(FerrowsGUI& gui, View& view, SinglePlayer& session, const SinglePlayer::MapMarker& point) {
    if (!session.travelAllowed) {
        view.addTextMessage("Cannot travel at this time.", kRefusalCategory);
        return false;
    }
    Actor* player = gui.getPlayer();
    Brain* brain = player ? player->getBrain() : nullptr;
    if (brain && brain->isInCombat()) {
        view.addTextMessage("Cannot travel during combat.", kRefusalCategory);
        return false;
    }
    if (point.silent) {
        session.showWorldMap(true);
    } else {
        session.movePlayerToMapPoint(point.x, point.y);
        session.fadeScreen(0.0f, kClearBlack, 0.0, std::string());
        session.setScreenFadeTime(1.0f);
        session.areaMapOpen = 0;
        session.cancelTimeScale();
    }
    return true;
}

// The points as buttons, the first under the mouse named; the first one clicked that the
// player may travel to is taken, and no later point is drawn.
void drawMapPoints(FerrowsGUI& gui, View& view, SinglePlayer& session, const AreaMapPlaces& places,
                   const std::vector<SinglePlayer::MapMarker>& points) {
    const float sw = static_cast<float>(view.width() > 0 ? view.width() : 1);
    const float sh = static_cast<float>(view.height() > 0 ? view.height() : 1);
    const float fontScale = view.getFontScale();
    const float iw = fontScale * 32.0f / sw, ih = fontScale * 32.0f / sh;
    bool named = false;
    for (const SinglePlayer::MapMarker& point : points) {
        const int kind = point.silent ? 2 : 0;
        const float x = places.screenX(point.x), y = places.screenY(point.y);
        const float x1 = x - iw * 0.5f, x2 = x + iw * 0.5f;
        const float y1 = y - (1.0f - kind * 0.25f) * ih, y2 = y + kind * 0.25f * ih;
        std::string tooltip;
        if (!named && view.isMouseOver(x1, y1, x2, y2)) {
            tooltip = point.name;
            named = true;
        }
        const GuiTexture normal = kind == 2 ? GuiTexture::Waypoint2 : GuiTexture::Waypoint0;
        const GuiTexture hover = kind == 2 ? GuiTexture::Waypoint3 : GuiTexture::Waypoint1;
        if (!view.imageButton(x1, y1, x2, y2, gui.texture(normal), gui.texture(hover), tooltip, false, false)) continue;
        if (travelToMapPoint(gui, view, session, point)) break;
    }
}

// The map's frame of its own on black.
void presentAreaMapFrame(FerrowsGUI& gui, View& view) {
    runFeedbackForm(&view);
    if (gui.device && !view.deviceLost) {
        gui.device->clear({}, platform::ClearTarget | platform::ClearZBuffer, kClearBlack, 1.0f, 0);
        if (gui.device->beginScene() >= 0) {
            view.renderGui();
            view.applyCursor();
        } else {
            view.clearDrawLayers();
            view.tooltip.clear();
        }
        gui.device->endScene();
        gui.device->present();
        ++view.framesPresented;
    } else {
        view.clearDrawLayers();
        view.tooltip.clear();
    }
}

} // namespace
} // namespace areamap

void FerrowsGUI::renderAreaMap(float u, float v, float frameSeconds, std::vector<SinglePlayer::MapMarker> points) {
    using namespace areamap;
    if (!view) return;
    SinglePlayer& session = getSinglePlayer();
    // The target lent to the image widgets for this frame.
    view->setCursor(0);
    minimapTargetRecord.texture = minimapTarget;
    minimapTargetRecord.width = minimapTargetRecord.height = 0;

    // The square and the target over it.
    AreaMapPlaces places;
    places.fit = minimapFitOf(currentWorld);
    const float sw = static_cast<float>(view->width() > 0 ? view->width() : 1);
    const float sh = static_cast<float>(view->height() > 0 ? view->height() : 1);
    places.aspect = sw / sh;
    places.left = 0.5f - 0.45f / places.aspect;
    view->drawImageRect(places.left, 0.05f, 0.5f + 0.45f / places.aspect, 0.95f,
                        minimapTarget ? &minimapTargetRecord : nullptr, kWhite, 1.0f, nullptr, true);

    // The points: the first under the mouse is named.
    drawMapPoints(*this, *view, session, places, points);

    // The player's icon blinks: shown in the second half of every second.
    areaMapBlinkTimer += frameSeconds;
    if (areaMapBlinkTimer > 0.5f)
        view->drawImage(places.screenX(u), places.screenY(v), texture(GuiTexture::MinimapPlayer), true, 1.0f, 0.0f);
    if (areaMapBlinkTimer > 1.0f) areaMapBlinkTimer -= 1.0f;

    // The close button where the minimap stands.
    const float fontScale = view->getFontScale();
    const float bw = fontScale * 48.0f / sw, bh = fontScale * 48.0f / sh;
    if (view->imageButton(1.0f - 0.95f * bw, -0.05f * bh, 1.0f + 0.05f * bw, 0.95f * bh, texture(GuiTexture::MapButton0),
                          texture(GuiTexture::MapButton1), std::string(), false, false))
        session.areaMapOpen = 0;

    // The frame of its own.
    presentAreaMapFrame(*this, *view);

    // The record never keeps the target.
    minimapTargetRecord.texture = {};
}
