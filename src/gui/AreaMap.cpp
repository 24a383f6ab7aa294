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

} // namespace
} // namespace areamap

void FerrowsGUI::renderAreaMap(float u, float v, float frameSeconds, std::vector<SinglePlayer::MapMarker> points) {
    if (!view) return;
    SinglePlayer& session = getSinglePlayer();
    // 1. The target lent to the image widgets for this frame.
    view->setCursor(0);
    minimapTargetRecord.texture = minimapTarget;
    minimapTargetRecord.width = minimapTargetRecord.height = 0;

    // 2-3. The square and the target over it.
    const MinimapFit fit = minimapFitOf(currentWorld);
    const float sw = static_cast<float>(view->width() > 0 ? view->width() : 1);
    const float sh = static_cast<float>(view->height() > 0 ? view->height() : 1);
    const float aspect = sw / sh;
    const float left = 0.5f - 0.45f / aspect;
    view->drawImageRect(left, 0.05f, 0.5f + 0.45f / aspect, 0.95f, minimapTarget ? &minimapTargetRecord : nullptr,
                        areamap::kWhite, 1.0f, nullptr, true);
    auto screenX = [&](double fu) { return left + static_cast<float>(fit.u(fu)) * 0.9f / aspect; };
    auto screenY = [&](double fv) { return 0.95f - static_cast<float>(fit.v(fv)) * 0.9f; };

    // 4. The points: the first under the mouse is named.
    const float fontScale = view->getFontScale();
    const float iw = fontScale * 32.0f / sw, ih = fontScale * 32.0f / sh;
    bool named = false;
    for (const SinglePlayer::MapMarker& point : points) {
        const int kind = point.silent ? 2 : 0;
        const float x = screenX(point.x), y = screenY(point.y);
        const float x1 = x - iw * 0.5f, x2 = x + iw * 0.5f;
        const float y1 = y - (1.0f - kind * 0.25f) * ih, y2 = y + kind * 0.25f * ih;
        std::string tooltip;
        if (!named && view->isMouseOver(x1, y1, x2, y2)) {
            tooltip = point.name;
            named = true;
        }
        const GuiTexture normal = kind == 2 ? GuiTexture::Waypoint2 : GuiTexture::Waypoint0;
        const GuiTexture hover = kind == 2 ? GuiTexture::Waypoint3 : GuiTexture::Waypoint1;
        if (!view->imageButton(x1, y1, x2, y2, texture(normal), texture(hover), tooltip, false, false)) continue;
        if (!session.travelAllowed) {
            view->addTextMessage("Cannot travel at this time.", areamap::kRefusalCategory);
            continue;
        }
        Actor* player = getPlayer();
        Brain* brain = player ? player->getBrain() : nullptr;
        if (brain && brain->isInCombat()) {
            view->addTextMessage("Cannot travel during combat.", areamap::kRefusalCategory);
            continue;
        }
        if (point.silent) {
            session.showWorldMap(true);
        } else {
            session.movePlayerToMapPoint(point.x, point.y);
            session.fadeScreen(0.0f, areamap::kClearBlack, 0.0, std::string());
            session.setScreenFadeTime(1.0f);
            session.areaMapOpen = 0;
            session.cancelTimeScale();
        }
        break;
    }

    // 5. The player's icon blinks: shown in the second half of every second.
    areaMapBlinkTimer += frameSeconds;
    if (areaMapBlinkTimer > 0.5f) view->drawImage(screenX(u), screenY(v), texture(GuiTexture::MinimapPlayer), true, 1.0f, 0.0f);
    if (areaMapBlinkTimer > 1.0f) areaMapBlinkTimer -= 1.0f;

    // 6. The close button where the minimap stands.
    const float bw = fontScale * 48.0f / sw, bh = fontScale * 48.0f / sh;
    if (view->imageButton(1.0f - 0.95f * bw, -0.05f * bh, 1.0f + 0.05f * bw, 0.95f * bh, texture(GuiTexture::MapButton0),
                          texture(GuiTexture::MapButton1), std::string(), false, false))
        session.areaMapOpen = 0;

    // 7. The frame of its own.
    runFeedbackForm(view);
    if (device && !view->deviceLost) {
        device->clear({}, platform::ClearTarget | platform::ClearZBuffer, areamap::kClearBlack, 1.0f, 0);
        if (device->beginScene() >= 0) {
            view->renderGui();
            view->applyCursor();
        } else {
            view->clearDrawLayers();
            view->tooltip.clear();
        }
        device->endScene();
        device->present();
        ++view->framesPresented;
    } else {
        view->clearDrawLayers();
        view->tooltip.clear();
    }

    // 8. The record never keeps the target.
    minimapTargetRecord.texture = {};
}
