// The session's small services: the operations that scripts, item use, combat's random
// items, the GUI and the frame render call to change the session's records.
//
// Each one changes only the fields it names and never keeps an actor pointer: actors are
// stored by id and looked up again by whoever reads them. Main thread only.
#include "singleplayer/SinglePlayer.h"

#include <algorithm>
#include <cmath>

#include "actor/Actor.h"
#include "content/MainMapLocation.h"
#include "engine/GameLog.h"
#include "engine/TextHelpers.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"
#include "world/World.h"

// ---- global flags ----

double SinglePlayer::getGlobalFlag(const std::string& name) const {
    // A lookup never adds the flag: only setGlobalFlag does.
    auto it = globalFlags.find(name);
    return it == globalFlags.end() ? 0.0 : it->second;
}

void SinglePlayer::setGlobalFlag(const std::string& name, double value) {
    globalFlags[name] = value;
}

// ---- screen fade ----

void SinglePlayer::fadeScreen(float seconds, uint32_t colour, double holdTime, const std::string& text) {
    fadeTarget = 1.0;
    fadeDuration = seconds;
    fadeTimeLeft = seconds;
    for (int i = 0; i < 4; ++i) fadeColour[i] = static_cast<uint8_t>(colour >> (8 * i));
    fadeHoldTime = holdTime;
    fadeText = text;
    if (seconds == 0.0f) fadeOpacity = 1.0; // covered at once
}

void SinglePlayer::setScreenFadeTime(float seconds) {
    // The fade back keeps the duration of the fade that covered the screen.
    fadeTarget = 0.0;
    fadeTimeLeft = seconds;
    if (seconds == 0.0f) fadeOpacity = 0.0; // cleared at once
}

// ---- unique items ----

bool SinglePlayer::isUniqueItemFound(int32_t itemTypeId) const {
    return std::find(uniqueItemsFound.begin(), uniqueItemsFound.end(), itemTypeId) != uniqueItemsFound.end();
}

void SinglePlayer::markUniqueItemFound(int32_t itemTypeId) {
    if (itemTypeId < 0 || itemTypeId > 0xFFFF) return; // kept as 16-bit ids, as the player file stores them
    if (!isUniqueItemFound(itemTypeId)) uniqueItemsFound.push_back(static_cast<uint16_t>(itemTypeId));
}

// ---- opened areas and the world map ----

bool SinglePlayer::openArea(const std::string& locationName) {
    for (const OpenedArea& area : openedAreas)
        if (area.name == locationName) return false;
    openedAreas.push_back(OpenedArea{locationName, 0});
    return true;
}

void SinglePlayer::showWorldMap(bool show) {
    if (show) {
        // The areas of the map the player stands on are open before the map shows.
        for (const MainMapLocation& location : mainMapLocationTable)
            if (equalsIgnoreCase(location.map, mapName)) openArea(location.name);
    }
    worldMapOpen = show;
}

// ---- map markers and screen texts ----

void SinglePlayer::addMapMarker(const std::string& name, bool silent, double x, double y) {
    // One marker per point of a map, whatever its name.
    for (const MapMarker& marker : mapMarkers)
        if (marker.mapFileName == mapName && std::fabs(marker.x - x) < 0.001 && std::fabs(marker.y - y) < 0.001)
            return;
    if (View* v = getView(); v && !silent) v->addTextMessage("Found " + name, 14);
    mapMarkers.push_back(MapMarker{mapName, name, x, y, static_cast<uint8_t>(silent ? 1 : 0)});
}

std::vector<SinglePlayer::MapMarker> SinglePlayer::getMapMarkersOnMap() const {
    std::vector<MapMarker> found;
    const double span = currentWorld ? 2.0 * currentWorld->getMapSize() : 0.0;
    if (!(span > 0.0)) return found; // no map to measure the fractions on
    for (const MapMarker& marker : mapMarkers) {
        if (marker.mapFileName != mapName) continue;
        MapMarker onMap = marker;
        onMap.x = marker.x / span + 0.5;
        onMap.y = marker.y / span + 0.5;
        found.push_back(onMap);
    }
    return found;
}

void SinglePlayer::movePlayerToMapPoint(double fx, double fy) {
    const double span = currentWorld ? 2.0 * currentWorld->getMapSize() : 0.0;
    if (!(span > 0.0)) return;
    const double x = (fx - 0.5) * span;
    const double y = (fy - 0.5) * span;
    if (Actor* player = getPlayer()) player->setPosition(static_cast<float>(x), static_cast<float>(y));
    focusX = x;
    focusY = y;
    gatherFollowers();
}

void SinglePlayer::addScreenText(const std::string& text, const std::string& secondText, int32_t colour, bool flag,
                                 const std::string& thirdText, double first, double second, double third,
                                 double fourth, double fifth) {
    ScreenText entry;
    entry.text = expandTextMacros(text, nullptr);
    entry.secondText = secondText;
    entry.first = first;
    entry.second = second;
    entry.number = colour;
    entry.shownTime = 0.0;
    entry.flag = flag ? 1 : 0;
    entry.secondFlag = 0;
    entry.thirdText = thirdText;
    entry.third = third;
    entry.fourth = fourth;
    entry.fifth = fifth;
    screenTexts.push_back(entry);
}

// ---- trade partner, mana, map change ----

void SinglePlayer::setConversationPartner(const Actor& partner) {
    conversationPartner = partner.id;
    inConversation = 1;
    conversationPartnerId = partner.id;
    // The click that chose the trading reply is still going on: its release is not the
    // player's click beside the window.
    tradePressSeen = 0;
}

void SinglePlayer::addPlayerMana(double amount) {
    // No bound here: the next update keeps the mana within its maximum.
    if (Actor* player = getPlayer()) player->setVariable(VarMana, player->getVariable(VarMana) + amount);
}

void SinglePlayer::requestMapChange(const std::string& mapFileName, int32_t entryPoint, bool loadMusic, bool fresh) {
    // Kept as given: the start makes a path of it only through mapNameToPath.
    nextMap = mapFileName;
    nextMapEntryItemType = entryPoint;
    loadMapMusic = loadMusic;
    nextMapFresh = fresh;
}

// ---- status effects ----

void SinglePlayer::addStatusEffect(const std::string& name, const std::string& text, const std::string& picture,
                                   float seconds, const std::string& furtherText, bool replace) {
    StatusEffect effect;
    effect.name = name;
    effect.text = text;
    effect.picture = picture;
    effect.timeLeft = seconds;
    effect.furtherText = furtherText;
    // The picture is content: the texture store resolves it through the mod and draws the
    // default picture when it is missing (or climbs out of the content folders).
    if (View* v = getView()) effect.icon = v->lookForTexture("graphics/items/" + picture, false, "graphics/default.png");

    auto overwrite = [&effect](StatusEffect& entry) {
        if (entry.icon) entry.icon->release();
        entry = std::move(effect);
    };
    if (replace) {
        for (StatusEffect& entry : statusEffects) {
            if (entry.name == name) {
                overwrite(entry);
                return;
            }
        }
    }
    for (StatusEffect& entry : statusEffects) {
        if (entry.finished) {
            overwrite(entry);
            return;
        }
    }
    statusEffects.push_back(std::move(effect));
}

void SinglePlayer::endStatusEffect(const std::string& name) {
    for (StatusEffect& entry : statusEffects)
        if (entry.name == name) entry.finished = 1;
}

void SinglePlayer::addStatusEffectTime(const std::string& name, float seconds) {
    // Finished entries get the time too, but stay finished.
    for (StatusEffect& entry : statusEffects)
        if (entry.name == name) entry.timeLeft += seconds;
}

// ---- time scale ----

void SinglePlayer::startTimeScale(double scale, float seconds, bool endEarly, const std::string& text) {
    // The scale multiplies the frame time that reaches the physics: a scale that is not a
    // finite number of 0 or more, or a duration that is not finite, starts nothing.
    if (!std::isfinite(scale) || scale < 0.0 || !std::isfinite(seconds)) {
        getGameLog().writeText("ERROR: time scale: incorrect parameters\n");
        return;
    }
    timeScale = scale;
    timeScaleTimeLeft = seconds;
    timeScaleCancellable = endEarly ? 1 : 0;
    timeScaleText = text;
    timeScaleTextWidth = 0.0; // measured again when drawn
}

// ---- graphics device ----
