// The world map: the areas the player has opened, each at its place on the world picture
// with its icon, name and quest progress. The picture is 1.34 screen heights tall and
// centred, so it reaches a little past the top and bottom of the screen. A click on an
// area travels there (the session's map change on the next frame; the name goes as the
// location gives it, the start alone makes a path of it); a click on the area of the
// current map, the close button, Esc or the map key close it. The window draws, clears
// and presents a frame of its own.
//
// When a script opens an area, showOpenedArea runs the same window as a loop of its own
// with a "New Area!" notice: the map fades in over the last world picture within a second,
// the new area's icon and name within about 6.7 s, nothing can be clicked, and OK, Enter
// or Space end it. The world, its scripts and physics stand still meanwhile. Where the
// view's boxes answer at once (no window, dialogs off) the notice counts as confirmed at
// once, as the game's modal questions do, so nothing waits for a player who cannot answer.
//
// An area's quests are the quest definitions that name the area in belongsToMap, by the
// location's map or by its name; the quest definitions name it by the location's name,
// the world map by the map. Icons are looked up once per location and kept in its record.
//
// Lengths are designed in px at font scale 1, except the icons, whose size is a multiple of
// 128 px of the screen's width. Main thread only.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "content/MainMapLocation.h"
#include "content/Quest.h"
#include "engine/TextHelpers.h"
#include "engine/Timer.h"
#include "frontend/FeedbackForm.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "singleplayer/FrameRender.h"
#include "singleplayer/SinglePlayer.h"
#include "sound/SoundEngine.h"

namespace worldmap {
namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kClearBlack = 0xFF000000u;
constexpr uint32_t kNoticeFill = 0xFF685745u;
constexpr uint32_t kNoticeOutline = 0x801A0F04u;
constexpr uint32_t kNoticeTitleColour = 0xFFE6E65Cu;  // 5.2:1 on the fill
constexpr uint32_t kNoticeTextColour = 0x80FFFFFFu;
constexpr uint32_t kOkColour = 0xFFD6CDBCu;
constexpr uint32_t kCurrentAreaRgb = 0xFFC819u;
constexpr uint32_t kUnvisitedAreaRgb = 0x00C8FFu;
constexpr uint32_t kVisitedAreaRgb = 0xD6CDBCu;
constexpr int kFont = 1;
constexpr int kKeyEnter = 0x0D, kKeySpace = 0x20;
constexpr float kPictureHeight = 1.34f;     // screen heights
constexpr float kPictureTop = -0.17f;
constexpr float kIconUnit = 128.0f;         // px of the screen's width per unit of icon size
constexpr float kIconInset = 0.003f;        // screen fractions on each side
constexpr float kNewIconFadeSpeed = 0.15f;  // per second
constexpr float kCloseButtonSize = 48.0f;   // px
constexpr float kShadowOffset = 2.0f;       // px
constexpr float kLabelGap = 2.0f;           // px between the name and the icon
constexpr float kCompleteOffset = 27.0f;    // px from the symbol's left edge to the name's
constexpr float kNoticeMinWidth = 100.0f;   // px inside the margins
constexpr float kNoticeTextWidth = 320.0f;  // px at most before the text wraps
constexpr float kNoticeMargin = 10.0f;      // px
constexpr float kNoticeTop = 0.08f;         // screen fraction
// With the notice the map lies on the lowest draw layer and the notice on the one above, a
// window over it: an area under the notice (its icon, its name and the name's band) is
// hidden by the notice, never drawn over its texts.
constexpr int kMapLayer = 0, kNoticeLayer = 1;
constexpr const char* kOkSound = "click2";
// An area's name stands on a dark band, as the death line does: the map's parchment is as
// light as the names' own colours.
constexpr float kNameBandAlpha = 0.63f;
constexpr float kNameBandMarginX = 8.0f, kNameBandMarginY = 2.0f; // px

uint32_t withAlpha(uint32_t rgb, float alpha) {
    return (rgb & 0x00FFFFFFu) | (static_cast<uint32_t>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f) << 24);
}

// How many quests name the location, and how many of them the player completed.
struct QuestProgress {
    int32_t total = 0;
    int32_t done = 0;
};

QuestProgress questProgressOf(const MainMapLocation& location, const std::vector<SinglePlayer::QuestState>& states) {
    QuestProgress progress;
    for (const Quest& quest : questTable) {
        if (quest.belongsToMap.empty()) continue;
        if (quest.belongsToMap != location.map && quest.belongsToMap != location.name) continue;
        ++progress.total;
        for (const SinglePlayer::QuestState& state : states)
            if (state.name == quest.id && state.completed) {
                ++progress.done;
                break;
            }
    }
    return progress;
}

} // namespace
} // namespace worldmap

namespace worldmap {
namespace {

// What the window's steps share within one frame.
struct WorldMapFrame {
    bool notice = false;         // the new-area notice shows
    float fade = 1.0f;           // the map's fade-in
    float sw = 1.0f, sh = 1.0f;  // the screen in pixels
    float aspect = 1.0f;
    float fontScale = 1.0f;
    float newIconAlpha = 1.0f;   // the new area's icon and name fading in
    bool acted = false;          // a click closed the map or asked for travel in this frame
};

// The "New Area!" notice at the top with the area's name and the OK button; true once the
// player confirms it (OK, Enter or Space).
bool drawNewAreaNotice(View& v, const WorldMapFrame& wf, const std::string& newArea) {
    const float fontScale = wf.fontScale, sw = wf.sw, sh = wf.sh;
    const MainMapLocation* location = InfoHandler::getMainMapLocation(newArea);
    const std::string title = "New Area!";
    const std::string text = "Opened new area: " + (location ? location->visibleName : newArea);
    const float marginX = kNoticeMargin * fontScale / sw, marginY = kNoticeMargin * fontScale / sh;
    const float textWidth = std::min(v.getTextWidth(text, kFont), kNoticeTextWidth * fontScale / sw);
    const float innerWidth = std::max({kNoticeMinWidth * fontScale / sw, v.getTextWidth(title, kFont), textWidth});
    const float textHeight = v.getTextHeight(text, kFont, innerWidth);
    const float rowHeight = v.getFontHeight(kFont);
    const float left = 0.5f - innerWidth * 0.5f - marginX, right = 0.5f + innerWidth * 0.5f + marginX;
    const float titleTop = kNoticeTop + marginY;
    const float textTop = titleTop + rowHeight + marginY;
    const float buttonTop = textTop + textHeight + marginY;
    const float bottom = buttonTop + rowHeight + marginY;
    v.drawRect(left, kNoticeTop, right, bottom, kNoticeOutline, kNoticeFill);
    v.drawText(0.5f, titleTop, title, kFont, true, false, kNoticeTitleColour, 0);
    v.drawTextBox(0.5f - innerWidth * 0.5f, textTop, 0.5f + innerWidth * 0.5f, textTop + textHeight, text, kFont,
                  kNoticeTextColour);
    const float okHalf = v.getTextWidth("OK", kFont) * 0.5f + marginX;
    const bool ok = v.menuButton(0.5f - okHalf, buttonTop, 0.5f + okHalf, buttonTop + rowHeight, "OK", kFont,
                                 kOkColour, kWhite, kOkSound, std::string());
    if (!(ok || v.isKeyPressed(kKeyEnter) || v.isKeyPressed(kKeySpace))) return false;
    v.clearKeys();
    v.clearMouseButtons();
    return true;
}

// An area's name above its icon with its shadow, in the colour of the current, unvisited
// or visited area; the complete symbol before it.
void drawAreaName(FerrowsGUI& gui, View& v, const WorldMapFrame& wf, const MainMapLocation& location, float x,
                  float iconTop, uint32_t rgb, float nameAlpha, bool complete) {
    const float labelTop = iconTop - v.getFontHeight(kFont) - kLabelGap * wf.fontScale / wf.sh;
    const float shadowX = kShadowOffset * wf.fontScale / wf.sw, shadowY = kShadowOffset * wf.fontScale / wf.sh;
    const float halfWidth = v.getTextWidth(location.visibleName, kFont) * 0.5f;
    const float bandX = kNameBandMarginX * wf.fontScale / wf.sw, bandY = kNameBandMarginY * wf.fontScale / wf.sh;
    v.drawRect(x - halfWidth - bandX, labelTop - bandY, x + halfWidth + bandX + shadowX,
               labelTop + v.getFontHeight(kFont) + bandY + shadowY, 0, withAlpha(0, kNameBandAlpha * nameAlpha));
    {
        DrawRoleScope shadow(v, GuiDrawRole::Shadow);
        v.drawText(x + shadowX, labelTop + shadowY, location.visibleName, kFont, true, false, withAlpha(0, nameAlpha),
                   0);
    }
    v.drawText(x, labelTop, location.visibleName, kFont, true, false, withAlpha(rgb, nameAlpha), 0);
    if (complete) {
        const float nameLeft = x - halfWidth;
        v.drawImage(nameLeft - kCompleteOffset * wf.fontScale / wf.sw, labelTop, gui.texture(GuiTexture::AreaComplete),
                    false, wf.fontScale, 0.0f);
    }
}

// One opened area at its place: the icon in its circle (a button with the quest tooltip
// unless the notice shows: a click travels there, or on the current area closes the map)
// and its name.
void drawOpenedArea(FerrowsGUI& gui, View& v, WorldMapFrame& wf, SinglePlayer& session,
                    const SinglePlayer::OpenedArea& area, const std::string& newArea) {
    MainMapLocation* location = InfoHandler::getMainMapLocation(area.name);
    if (!location) return;
    if (!location->iconTexture)
        location->iconTexture = v.lookForTexture("mainmap/" + location->icon, false, kGuiFallbackTexture);

    const float x = (location->x - 0.5f) * kPictureHeight / wf.aspect + 0.5f;
    const float y = location->y * kPictureHeight + kPictureTop;
    const float iconWidth = location->iconsize / wf.sw * kIconUnit;
    const float iconHeight = iconWidth * wf.aspect;
    const float x1 = x - iconWidth * 0.5f, x2 = x + iconWidth * 0.5f;
    const float y1 = y - iconHeight * 0.5f, y2 = y + iconHeight * 0.5f;
    const bool current = equalsIgnoreCase(location->map, session.mapName);
    const QuestProgress progress = questProgressOf(*location, session.quests);
    const bool complete = progress.done == progress.total && area.visited;
    const bool isNew = wf.notice && area.name == newArea;
    const float iconAlpha = isNew ? wf.newIconAlpha : 1.0f;

    v.drawImageRect(x1 + kIconInset, y1 + kIconInset, x2 - kIconInset, y2 - kIconInset, location->iconTexture, kWhite,
                    iconAlpha, nullptr, false);
    if (wf.notice) {
        v.drawImageRect(x1, y1, x2, y2, gui.texture(GuiTexture::AreaCircle1), kWhite, iconAlpha, nullptr, false);
    } else {
        const std::string tooltip = progress.total > 0 ? "Completed " + std::to_string(progress.done) + "/" +
                                                             std::to_string(progress.total) + " quests."
                                                       : std::string();
        if (v.imageButton(x1, y1, x2, y2, gui.texture(GuiTexture::AreaCircle1), gui.texture(GuiTexture::AreaCircle2),
                          tooltip, false, false) &&
            !wf.acted) {
            wf.acted = true;
            if (current)
                session.showWorldMap(false);
            else
                session.requestMapChange(location->map, -1, true, false);
        }
    }
    const float nameAlpha = isNew ? std::min(wf.fade, wf.newIconAlpha) : wf.fade;
    const uint32_t rgb = current ? kCurrentAreaRgb : (!area.visited ? kUnvisitedAreaRgb : kVisitedAreaRgb);
    drawAreaName(gui, v, wf, *location, x, y1, rgb, nameAlpha, complete);
}

// The map's frame of its own; while the map fades in, the world shows through.
void presentWorldMapFrame(FerrowsGUI& gui, View& v, float fade, float frameSeconds) {
    runFeedbackForm(&v);
    bool drawn = false;
    if (gui.device && !v.deviceLost) {
        gui.device->clear({}, platform::ClearTarget | platform::ClearZBuffer, kClearBlack, 1.0f, 0);
        if (gui.device->beginScene() >= 0) {
            if (fade < 1.0f) v.renderScene(frameSeconds);
            runBeforeGuiHook(v);
            v.renderGui();
            v.applyCursor();
            drawn = true;
        }
        gui.device->endScene();
        gui.device->present();
        ++v.framesPresented;
    }
    if (!drawn) {
        // Nothing drawn: the queued GUI goes, so it cannot pile up.
        v.clearDrawLayers();
        v.tooltip.clear();
    }
}

} // namespace
} // namespace worldmap

WorldMapPlace worldMapPlaceOn(float aspect) {
    using namespace worldmap;
    const float a = aspect > 0.0f ? aspect : 1.0f;
    return {0.5f - kPictureHeight * 0.5f / a, kPictureTop, 0.5f + kPictureHeight * 0.5f / a,
            kPictureTop + kPictureHeight};
}

bool FerrowsGUI::renderWorldMap(const std::string& newArea, float frameSeconds,
                                std::vector<SinglePlayer::OpenedArea> openedAreas) {
    using namespace worldmap;
    if (!view) return false;
    View& v = *view;
    SinglePlayer& session = getSinglePlayer();
    WorldMapFrame wf;
    wf.notice = !newArea.empty();

    // The fade: the new-area notice fades the map in over a second.
    v.setCursor(0);
    wf.fade = wf.notice ? std::clamp(worldMapTimer, 0.0f, 1.0f) : 1.0f;
    wf.sw = static_cast<float>(std::max(1, v.width()));
    wf.sh = static_cast<float>(std::max(1, v.height()));
    wf.aspect = wf.sw / wf.sh;
    wf.fontScale = v.getFontScale();

    // Black over the screen, the picture over it.
    const int callerLayer = v.drawLayer;
    if (wf.notice) v.drawLayer = kMapLayer;
    v.drawRect(0.0f, 0.0f, 1.0f, 1.0f, 0, withAlpha(0, wf.fade));
    const WorldMapPlace picture = worldMapPlaceOn(wf.aspect);
    v.drawImageRect(picture.left, picture.top, picture.right, picture.bottom, texture(GuiTexture::WorldMapBack), kWhite,
                    wf.fade, nullptr, true);

    // The close button; the notice's timer.
    if (wf.notice) {
        worldMapTimer += frameSeconds;
    } else {
        const float bw = wf.fontScale * kCloseButtonSize / wf.sw, bh = wf.fontScale * kCloseButtonSize / wf.sh;
        if (v.imageButton(1.0f - 0.95f * bw, -0.05f * bh, 1.0f + 0.05f * bw, 0.95f * bh,
                          texture(GuiTexture::MapButton0), texture(GuiTexture::MapButton1), std::string(), false,
                          false)) {
            session.showWorldMap(false);
            wf.acted = true;
        }
    }

    // The areas.
    wf.newIconAlpha = std::min(worldMapTimer * kNewIconFadeSpeed, 1.0f);
    for (const SinglePlayer::OpenedArea& area : openedAreas) drawOpenedArea(*this, v, wf, session, area, newArea);

    // The notice over the map.
    bool confirmed = false;
    if (wf.notice) {
        v.drawLayer = kNoticeLayer;
        confirmed = drawNewAreaNotice(v, wf, newArea);
    }

    // The frame of its own; then the caller's layer again.
    presentWorldMapFrame(*this, v, wf.fade, frameSeconds);
    v.drawLayer = callerLayer;
    return confirmed;
}

void FerrowsGUI::showOpenedArea(const std::string& location) {
    if (!view) return;
    View& v = *view;
    // The window takes over.
    removeConversationScrollBar();
    v.endInputFrame();
    if (v.boxesHeadless()) return;
    Timer timer;
    timer.start();
    v.setCursor(0);
    worldMapTimer = 0.0f;

    // One frame of the map with the notice per pass, until the player confirms it or
    // the window closes (the quit is left for the main loop).
    for (bool done = false; !done;) {
        const float seconds = static_cast<float>(timer.getDelta());
        const bool quit = !v.pumpMessages();
        std::vector<SinglePlayer::OpenedArea> areas = getSinglePlayer().openedAreas;
        done = renderWorldMap(location, seconds, std::move(areas));
        v.endInputFrame();
        getSoundEngine().update(seconds, v.getCenterWorldX(), v.getCenterWorldY());
        if (quit) done = true;
    }

    // Nothing of the loop's input reaches the world.
    v.clearKeys();
    v.clearMouseButtons();
}
