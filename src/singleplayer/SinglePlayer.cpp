#include "singleplayer/SinglePlayer.h"

#include <algorithm>
#include <filesystem>

#include "actor/Actor.h"
#include "combat/Brain.h"
#include "combat/ScriptItems.h"

#include "content/MainMapLocation.h"
#include "content/Quest.h"
#include "engine/GameEngine.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "engine/StandInCalls.h"
#include "engine/TextHelpers.h"
#include "frontend/GameMenu.h"
#include "gui/FerrowsGUI.h"
#include "platform/Clock.h"
#include "graphics/View.h"
#include "platform/UserFolders.h"
#include "world/MapPaths.h"
#include "world/World.h"

SinglePlayer::SinglePlayer() : menu(new GameMenu()) {}

SinglePlayer::~SinglePlayer() {
    delete gui;
    delete menu;
}

double SinglePlayer::getPlayTime() const {
    // Unsigned 32-bit milliseconds: the difference stays right across the counter's wrap.
    const uint32_t elapsed = platform::tickCount() - playTimeClockStart;
    return playTimeStored + elapsed * 0.001;
}

void SinglePlayer::update(float dt) {
    lastUpdateDt = dt;
    ++updates;
    noteStandInCall("SinglePlayer::update");
}

void SinglePlayer::render(float dt) {
    ++renders;
    noteStandInCall("SinglePlayer::render");
    if (!theView) return;
    // The camera looks straight down from 25 units over the player, or over the map's
    // centre without one.
    float x = 0.0f, y = 0.0f;
    if (const Actor* player = getPlayer()) {
        x = player->x;
        y = player->y;
    }
    theView->setCamera(vmath::Vector3{x, y, -25.0f}, vmath::Vector3{x, y, 0.0f}, 0.0f, 0.0f);
    theView->drawSceneFrame(dt);
}

Actor* SinglePlayer::getPlayer() const {
    return currentWorld ? currentWorld->getActor(playerId) : nullptr;
}

int32_t SinglePlayer::getPlayerId() const {
    return currentWorld && currentWorld->editorFlag ? -1 : playerId;
}

void SinglePlayer::startConversation(int32_t actorId) {
    noteStandInCall("SinglePlayer::startConversation " + std::to_string(actorId));
    if (Actor* partner = currentWorld ? currentWorld->getActor(actorId) : nullptr)
        if (partner->aiBrain) partner->aiBrain->setTalkCooldown(3.0f);
}

void SinglePlayer::addPlayerMana(double amount) {
    if (Actor* player = getPlayer()) player->setVariable(VarMana, player->getVariable(VarMana) + amount);
}

void SinglePlayer::applyAutoDifficulty(Actor& bot) {
    noteStandInCall("SinglePlayer::applyAutoDifficulty " + std::to_string(bot.id));
    const Actor* player = getPlayer();
    if (bot.autoDifficulty > 0 && player && bot.distanceSquaredTo(*player) < 100.0f * 100.0f) bot.autoDifficulty = 0;
}

double SinglePlayer::getGlobalFlag(const std::string& name) const {
    auto it = globalFlags.find(name);
    return it == globalFlags.end() ? 0.0 : it->second;
}

void SinglePlayer::setGlobalFlag(const std::string& name, double value) {
    globalFlags[name] = value;
}

SinglePlayer::QuestState* SinglePlayer::findOrStartQuest(const std::string& questId, bool start) {
    for (QuestState& quest : quests)
        if (quest.name == questId) return &quest;
    if (!start) return nullptr;
    noteStandInCall("SinglePlayer::findOrStartQuest " + questId);
    quests.push_back(QuestState{questId, std::string(), false, false});
    return &quests.back();
}

bool SinglePlayer::hasQuest(const std::string& questId) const {
    for (const QuestState& quest : quests)
        if (quest.name == questId) return true;
    return false;
}

bool SinglePlayer::isQuestCompleted(const std::string& questId) const {
    for (const QuestState& quest : quests)
        if (quest.name == questId) return quest.completed;
    return false;
}

std::string expandTextMacros(const std::string& text, const Actor* speaker) {
    (void)speaker;
    return text;
}

void SinglePlayer::loadHudIcons() {
    mapName.clear();
    noteStandInCall("SinglePlayer::loadHudIcons");
}

namespace {

// A folder of the active mod's save folder under "<documents>/Tallowfen/".
std::string saveFolder(const std::string& folder) {
    const auto documents = platform::documentsFolder();
    const std::string base = documents ? *documents + "/Tallowfen/" : std::string("Tallowfen/");
    return base + getModConfig().getModSavePath(folder);
}

} // namespace

SinglePlayer& getSinglePlayer() {
    static SinglePlayer session;
    return session;
}

void startSinglePlayerGame(SinglePlayer* session, int32_t startKind, const std::string& mapFileName, int32_t zero,
                           bool reload, int32_t a, int32_t zero2, int32_t b, double x, double y) {
    (void)startKind, (void)zero, (void)reload, (void)a, (void)zero2, (void)b, (void)x, (void)y;
    noteStandInCall("startSinglePlayerGame " + mapFileName);
    clearRecentRandomItems();
    if (session) {
        session->uniqueItemsFound.clear();
        session->playTimeStored = 0.0;
        session->playTimeClockStart = platform::tickCount();
    }
    getOptions().save();
    startWorld(theView, false);
    ModConfig& config = getModConfig();
    std::error_code ec;
    // The map name becomes a path only through the map-name check; a refused name loads nothing.
    std::string saved, shipped;
    const bool named = !mapFileName.empty() && mapNameToPath(saveFolder("tempsave/"), mapFileName, saved) &&
                       mapNameToPath("maps/", mapFileName, shipped);
    // A shipped map is content: found through the one content lookup (letter case as on
    // Windows; a path that still climbs out after resolving is missing).
    if (named) shipped = config.contentFilePath(config.resolvePath(shipped));
    if (named && std::filesystem::is_regular_file(saved, ec)) loadWorld(currentWorld, saved);
    else if (named && !shipped.empty()) loadWorld(currentWorld, shipped);
    if (session) session->mapName = mapFileName;
    getGameLog().writeText("Ready to play.\n");
    getGameLog().flush();
}

std::string getSaveSlotFolder(int32_t slot) {
    std::string folder;
    switch (slot) {
    case -1: folder = "autosave/"; break;
    case -2: folder = "quicksave/"; break;
    case -3: folder = "timedsave/"; break;
    default: folder = "slot" + std::to_string(slot) + "/"; break;
    }
    return saveFolder(folder);
}

void server_update_physics(SinglePlayer* session, float dt, Editor* editor) {
    (void)session;
    noteStandInCall("server_update_physics");
    if (!currentWorld) return;
    // The world's physics tick (deferred deletions and the clock included): no time passes
    // while the world is paused. The editor has no physics switch yet, so an editor world
    // is not stepped. The player's movement comes with the session.
    const bool paused = currentWorld->paused;
    currentWorld->updatePhysics(paused ? 0.0f : dt, !paused && editor == nullptr);
}

void SinglePlayer::beginTargetSelection(int32_t requester, const std::string& prompt) {
    targetSelectionRequester = requester;
    targetSelectionPrompt = prompt + " (right click to cancel)";
    selectedTargetId = -1;
    targetSelectionState = TargetSelectionWaiting;
}

Actor* SinglePlayer::getSelectedTarget() const {
    return currentWorld ? currentWorld->getActor(selectedTargetId) : nullptr;
}

Actor* SinglePlayer::getInteractionTarget() const {
    return currentWorld ? currentWorld->getActor(useTargetId) : nullptr;
}

void SinglePlayer::setInteractionTarget(int32_t actorId) {
    useTargetId = actorId;
    targetChanged = 0;
}

void SinglePlayer::clearUseTarget() {
    if (useTargetId >= 0) targetChanged = 1;
    useTargetId = -1;
}

// ---- script actions 64-127 (stand-ins: each call is noted) ----

void SinglePlayer::openContainer(Actor* container, int32_t number, bool first, bool second) {
    noteStandInCall("SinglePlayer::openContainer " + std::to_string(container ? container->id : -1) + "|" +
                    std::to_string(number) + "|" + (first ? "1" : "0") + "|" + (second ? "1" : "0"));
}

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

// Item use: the unique items random items handed out in this game, and documents.
bool SinglePlayer::isUniqueItemFound(int32_t itemTypeId) const {
    return std::find(uniqueItemsFound.begin(), uniqueItemsFound.end(), itemTypeId) != uniqueItemsFound.end();
}

void SinglePlayer::markUniqueItemFound(int32_t itemTypeId) {
    if (itemTypeId < 0 || itemTypeId > 0xFFFF) return; // kept as 16-bit ids, as the player file stores them
    if (!isUniqueItemFound(itemTypeId)) uniqueItemsFound.push_back(static_cast<uint16_t>(itemTypeId));
}

void SinglePlayer::openDocument(const std::string& title, const std::string& picture, const std::string& text,
                                bool flag, int32_t number, double first, double second) {
    documentTitle = title;
    documentPicture = picture;
    documentText = text;
    documentFlag = flag;
    documentNumber = number;
    documentFirst = first;
    documentSecond = second;
    noteStandInCall("SinglePlayer::openDocument " + title + "|" + picture + "|" + text + "|" + (flag ? "1" : "0") +
                    "|" + std::to_string(number) + "|" + doubleToString(first) + "|" + doubleToString(second));
}

// ---- used by script actions 0-63 ----

void SinglePlayer::requestMapChange(const std::string& mapFileName, int32_t entryPoint, bool loadMusic, bool fresh) {
    noteStandInCall("SinglePlayer::requestMapChange " + mapFileName + " " + std::to_string(entryPoint));
    nextMap = mapFileName;
    nextMapEntryItemType = entryPoint;
    loadMapMusic = loadMusic;
    nextMapFresh = fresh;
}

void SinglePlayer::setConversationPartner(const Actor& partner) {
    inConversation = true;
    conversationPartnerId = partner.id;
}

void SinglePlayer::updatePlayerMovement(float seconds, bool immediate) {
    noteStandInCall("SinglePlayer::updatePlayerMovement " + std::to_string(seconds) + (immediate ? " 1" : " 0"));
}

void SinglePlayer::showWorldMap(bool show) {
    noteStandInCall(std::string("SinglePlayer::showWorldMap ") + (show ? "1" : "0"));
    if (show) {
        for (const MainMapLocation& location : mainMapLocationTable)
            if (equalsIgnoreCase(location.map, mapName)) openArea(location.name);
    }
    worldMapOpen = show;
}

bool SinglePlayer::openArea(const std::string& locationName) {
    for (const OpenedArea& area : openedAreas)
        if (area.name == locationName) return false;
    openedAreas.push_back(OpenedArea{locationName, 0});
    return true;
}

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

// ---- used by script actions 192-254: quests, the screen fade, music ----

namespace {
// The place of a state key in the quest's state order; -1 when the quest or key is unknown.
int32_t questStateOrder(const std::string& questId, const std::string& key) {
    const Quest* quest = InfoHandler::getQuest(questId);
    if (!quest) return -1;
    for (size_t i = 0; i < quest->states.size(); ++i)
        if (quest->states[i].key == key) return static_cast<int32_t>(i);
    return -1;
}
} // namespace

void SinglePlayer::completeQuest(const std::string& questId, const std::string& stateKey) {
    noteStandInCall("SinglePlayer::completeQuest " + questId + " " + stateKey);
    QuestState* quest = findOrStartQuest(questId, true);
    if (quest->completed) return;
    quest->completed = true;
    quest->state = stateKey;
}

void SinglePlayer::setQuestState(const std::string& questId, const std::string& stateKey, bool forwardOnly) {
    noteStandInCall("SinglePlayer::setQuestState " + questId + " " + stateKey + (forwardOnly ? " forward" : ""));
    QuestState* quest = findOrStartQuest(questId, true);
    if (forwardOnly) {
        const int32_t next = questStateOrder(questId, stateKey);
        if (next < 0 || next <= questStateOrder(questId, quest->state)) return;
    }
    quest->state = stateKey;
}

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

void SinglePlayer::playMusicTrack(const std::string& name, bool flag) {
    noteStandInCall("SinglePlayer::playMusicTrack " + name);
    overrideMusic = name;
    overrideMusicFlag = flag;
}

void SinglePlayer::fadeOutMusic() { noteStandInCall("SinglePlayer::fadeOutMusic"); }

// ---- used by script actions 128-191 ----

void SinglePlayer::startTimeScale(double scale, float seconds, bool endEarly, const std::string& text) {
    timeScale = scale;
    timeScaleTimeLeft = seconds;
    noteStandInCall("SinglePlayer::startTimeScale " + doubleToString(scale) + "|" + doubleToString(seconds) + "|" +
                    (endEarly ? "1" : "0") + "|" + text);
}

void SinglePlayer::gatherFollowers() { noteStandInCall("SinglePlayer::gatherFollowers"); }

void SinglePlayer::setPlayer(Actor* actor) {
    if (!actor) return;
    playerId = actor->id;
    noteStandInCall("SinglePlayer::setPlayer " + std::to_string(actor->id));
}
