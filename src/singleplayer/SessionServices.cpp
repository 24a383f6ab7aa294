// The session's small services: the operations that scripts, item use, combat's random
// items, the GUI and the frame render call to change the session's records.
#include "singleplayer/SinglePlayer.h"

#include <algorithm>

#include "actor/Actor.h"
#include "content/MainMapLocation.h"
#include "engine/StandInCalls.h"
#include "engine/TextHelpers.h"
#include "world/World.h"

// ---- global flags ----

double SinglePlayer::getGlobalFlag(const std::string& name) const {
    auto it = globalFlags.find(name);
    return it == globalFlags.end() ? 0.0 : it->second;
}

void SinglePlayer::setGlobalFlag(const std::string& name, double value) {
    globalFlags[name] = value;
}

// ---- screen fade ----

void SinglePlayer::fadeScreen(float seconds, uint32_t colour, double holdTime, const std::string& text) {
    noteStandInCall("SinglePlayer::fadeScreen");
    fadeTarget = 1.0;
    fadeDuration = seconds;
    fadeTimeLeft = seconds;
    for (int i = 0; i < 4; ++i) fadeColour[i] = static_cast<uint8_t>(colour >> (8 * i));
    fadeHoldTime = holdTime;
    fadeText = text;
}

void SinglePlayer::setScreenFadeTime(float seconds) {
    noteStandInCall("SinglePlayer::setScreenFadeTime");
    fadeTarget = 0.0;
    fadeDuration = seconds;
    fadeTimeLeft = seconds;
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
    noteStandInCall(std::string("SinglePlayer::showWorldMap ") + (show ? "1" : "0"));
    if (show) {
        for (const MainMapLocation& location : mainMapLocationTable)
            if (equalsIgnoreCase(location.map, mapName)) openArea(location.name);
    }
    worldMapOpen = show;
}

// ---- map markers and screen texts ----

void SinglePlayer::addMapMarker(const std::string& name, bool silent, double x, double y) {
    noteStandInCall("SinglePlayer::addMapMarker " + name + "|" + (silent ? "1" : "0") + "|" + doubleToString(x) +
                    "|" + doubleToString(y));
}

void SinglePlayer::addScreenText(const std::string& text, const std::string& secondText, int32_t colour, bool flag,
                                 const std::string& thirdText, double first, double second, double third,
                                 double fourth, double fifth) {
    noteStandInCall("SinglePlayer::addScreenText " + text + "|" + secondText + "|" + std::to_string(colour) + "|" +
                    (flag ? "1" : "0") + "|" + thirdText + "|" + doubleToString(first) + "|" +
                    doubleToString(second) + "|" + doubleToString(third) + "|" + doubleToString(fourth) + "|" +
                    doubleToString(fifth));
}

// ---- trade partner, mana, map change ----

void SinglePlayer::setConversationPartner(const Actor& partner) {
    inConversation = true;
    conversationPartnerId = partner.id;
}

void SinglePlayer::addPlayerMana(double amount) {
    if (Actor* player = getPlayer()) player->setVariable(VarMana, player->getVariable(VarMana) + amount);
}

void SinglePlayer::requestMapChange(const std::string& mapFileName, int32_t entryPoint, bool loadMusic, bool fresh) {
    noteStandInCall("SinglePlayer::requestMapChange " + mapFileName + " " + std::to_string(entryPoint));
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
    if (replace) {
        for (StatusEffect& entry : statusEffects) {
            if (entry.name == name) {
                entry = effect;
                return;
            }
        }
    }
    for (StatusEffect& entry : statusEffects) {
        if (entry.finished) {
            entry = effect;
            return;
        }
    }
    statusEffects.push_back(effect);
}

void SinglePlayer::endStatusEffect(const std::string& name) {
    for (StatusEffect& entry : statusEffects)
        if (entry.name == name) entry.finished = true;
}

void SinglePlayer::addStatusEffectTime(const std::string& name, float seconds) {
    for (StatusEffect& entry : statusEffects)
        if (entry.name == name) entry.timeLeft += seconds;
}

// ---- time scale ----

void SinglePlayer::startTimeScale(double scale, float seconds, bool endEarly, const std::string& text) {
    timeScale = scale;
    timeScaleTimeLeft = seconds;
    noteStandInCall("SinglePlayer::startTimeScale " + doubleToString(scale) + "|" + doubleToString(seconds) + "|" +
                    (endEarly ? "1" : "0") + "|" + text);
}
