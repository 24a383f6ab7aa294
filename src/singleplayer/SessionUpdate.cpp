// The session's logic step, once per frame before the physics step and the render.
//
// The order matters and is kept exactly: the actors' start scripts, the EnterMap scripts
// after a start, a requested map change with its autosave, the player's own systems, the
// auto-pickup, the combat input, every actor's step, the sound engine and the idle clock.
// A map change replaces the world in the middle of the step, so everything after it reads
// currentWorld and the player again instead of keeping them.
//
// The player's needs (food and healing of the party) and state (death, time scale, status
// effects, bounds, level-up, roofs, combat music, walk keys) live here too. Main thread.
#include "singleplayer/SinglePlayer.h"
#include "sound/MusicController.h"
#include "sound/SoundEngine.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "actor/ActorTemplates.h"
#include "actor/Inventory.h"
#include "combat/Brain.h"
#include "content/ItemType.h"
#include "content/Race.h"
#include "engine/GameEngine.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "engine/Profiler.h"
#include "engine/TextHelpers.h"
#include "graphics/KeyCodes.h"
#include "graphics/View.h"
#include "graphics/scene/LayeringSceneNode.h"
#include "graphics/scene/SpriteSceneNode.h"
#include "script/ScriptActivationType.h"
#include "terrain/ScenerySceneNode.h"
#include "world/ActorGrid.h"
#include "world/World.h"

namespace sessionupdate {
namespace {

// Profiler sections of the step (their names in the profiler's table).
constexpr int32_t kSectionScripts = 15;      // server_update_scripts
constexpr int32_t kSectionScriptsWorld = 17; // server_update_scripts_world
constexpr int32_t kSectionPlayerScripts = 22; // playerScripts
constexpr int32_t kSectionAudio = 58;        // server_update_audio

// The arrow keys: they walk the player while no action is bound to them.
constexpr int kArrowLeft = 0x25;
constexpr int kArrowUp = 0x26;
constexpr int kArrowRight = 0x27;
constexpr int kArrowDown = 0x28;

constexpr uint32_t kPickupTextColour = 0xC8FFCD5A;

// Player variables the step reads by number.
constexpr int32_t kVarFoodUse = 24;
constexpr int32_t kVarSkillPoints = 48;
constexpr int32_t kVarTalentPoints = 49;

// The sound engine's step with the listener at the player (or the camera's focus).
void updateSoundEngine(double listenerX, double listenerY, double seconds) {
    getSoundEngine().update(static_cast<float>(seconds), static_cast<float>(listenerX), static_cast<float>(listenerY));
}

void startCombatMusic() { getMusicController().startCombatMusic(); }
void stopCombatMusic() { getMusicController().stopCombatMusic(); }

// Every actor's start scripts, in table order (each actor runs them once).
void runStartScripts(World& world) {
    for (size_t i = 0; i < world.actors.size(); ++i) {
        Actor* actor = world.actors[i];
        if (!actor) continue;
        crashReportActorId = actor->id;
        actor->runStartScripts();
        crashReportActorId = -1;
    }
}

// Every actor's EnterMap scripts that may still run, then its timed and waiting scripts.
// A script used up by its run is examined again at the same index: it is a Never script
// now and is skipped.
void runEnterMapScripts(World& world) {
    for (size_t i = 0; i < world.actors.size(); ++i) {
        const int32_t id = static_cast<int32_t>(i);
        if (!world.getActor(id)) continue;
        crashReportActorId = id;
        for (int32_t index = 0;; ++index) {
            Actor* actor = world.getActor(id); // a script may have changed the table
            if (!actor || static_cast<size_t>(index) >= actor->mapScripts.size()) break;
            const MapScript& script = actor->mapScripts[static_cast<size_t>(index)];
            if (script.activationType != kActivationEnterMap || script.runLimit == 0) continue;
            if (actor->runMapScript(index, nullptr)) --index;
        }
        if (Actor* actor = world.getActor(id)) actor->runScripts(0.0f, -1);
        crashReportActorId = -1;
    }
}

// Items of nobody's with the autoPickup flag within 1 unit go to the player.
void autoPickup(World& world, Actor& player, View* view) {
    const std::vector<Actor*> items =
        world.getActorsInRadius(ActorGrid::kLayerItems, player.x, player.y, 1.0f, &player);
    for (Actor* item : items) {
        if (item->ownerId >= 0 || item->removeRequested) continue;
        const ItemType* type = InfoHandler::getItemType(item->itemTypeId);
        if (!type || !type->autoPickup) continue;
        ActorGiveItem(&player, item->itemTypeId, item->itemCount, -1, true, false, -1, item->itemAmount,
                      item->itemValue);
        if (view)
            view->addFloatingText(item->getDisplayName(true), vmath::Vector3{item->x, item->y, item->getTalkZ()},
                                  kPickupTextColour, 1.0f, 2.0f, false);
        world.removeActor(item);
    }
}

// The point lies inside one of the terrain actor's scenery tops or within 5 units of one.
bool roofCoversPoint(Actor& terrain, float x, float y) {
    const LayeringSceneNode* root = terrain.getRootNode();
    if (!root) return false;
    for (const LayeringSceneNode* child : root->getChildren()) {
        if (child->getType() != SceneNodeScenery) continue;
        float height = 0.0f;
        if (static_cast<const ScenerySceneNode*>(child)->isPointNear(x, y, height)) return true;
    }
    return false;
}

// The player is fighting: a live attack task or the brain's combat state.
bool playerFighting(Actor& player) {
    Brain* brain = player.getBrain();
    return brain && (brain->hasLiveAttackTask(false) || brain->isInCombat());
}

// A requested map change: the start with the player's race (-1 without a player: a request
// on the title screen starts as the title screen does), then the autosave.
void changeMapOnRequest(SinglePlayer& session) {
    const std::string map = session.nextMap;
    getGameLog().writeText("Load map on next frame: " + map + "\n");
    if (View* v = session.getView()) v->busy = true;
    const Actor* player = session.getPlayer();
    const int32_t race = player ? player->raceId : -1;
    startSinglePlayerGame(&session, race, map, session.nextMapEntryItemType, session.startedFromEditor != 0,
                          session.difficulty, session.nextMapFresh, 0, 0.0, 0.0);
    session.nextMap.clear();
    session.nextMapFresh = 0;
    if (View* v = session.getView()) v->showLoadingProgress("Autosaving", 95);
    if (currentWorld && session.canSave()) SaveGame(&session, -1);
    if (View* v = session.getView()) v->busy = false;
    session.cameraActorId = 0;
}

// The player's own systems: the name highlight, the debug keys, and while the world runs
// the party's needs and the player's state.
void runPlayerSystems(SinglePlayer& session, const World& world, float t) {
    session.updateHighlight();
    getProfiler().beginSection(kSectionPlayerScripts);
    session.runDebugKeys();
    if (!world.paused) {
        session.updatePartyNeeds(t);
        session.updatePlayerState(t);
    }
    getProfiler().endSection();
}

// The combat input runs unless a window that takes the player's attention is open (the
// inventory and the world map do not stop it).
bool combatBarAllowed(const SinglePlayer& session, const World& world) {
    return !session.playerDead && session.getPlayer() && !world.editorFlag && !session.inConversation &&
           !session.logbookOpen && !session.menuOpen && !session.levelUpWindowOpen &&
           session.conversationPartner < 0 && !session.areaMapOpen && session.screenTexts.empty();
}

// The attack reticle leaves the scene when the combat bar did not show it.
void removeUnusedReticle(const SinglePlayer& session, World& world) {
    if (session.reticleShown || !world.reticle) return;
    if (LayeringSceneNode* parent = world.reticle->getParent()) parent->removeChild(world.reticle);
}

// The sound engine, at most once per 0.01 s of game time, with the listener at the player
// (at the camera's focus without one).
void stepSoundEngine(SinglePlayer& session, float t) {
    session.soundUpdateTimer += t;
    if (!(session.soundUpdateTimer > 0.01)) return;
    getProfiler().beginSection(kSectionAudio);
    double listenerX = session.focusX, listenerY = session.focusY;
    if (const Actor* player = session.getPlayer()) {
        listenerX = player->x;
        listenerY = player->y;
    }
    updateSoundEngine(listenerX, listenerY, session.soundUpdateTimer);
    session.soundUpdateTimer = 0.0;
    getProfiler().endSection();
}

// The time scale lasts while it is set again every frame; a cancellable one ends on a near
// enemy or Esc and shows its text.
void runTimeScale(SinglePlayer& session, const World& world, View* v, const Actor* player, double t) {
    if (!(session.timeScaleTimeLeft > 0.0)) return;
    session.timeScaleTimeLeft -= t;
    if (theEngine) theEngine->timeScale = session.timeScale;
    if (!session.timeScaleCancellable) return;
    if (player && world.findNearestEnemy(player->side, player->x, player->y)) session.timeScaleTimeLeft = 0.0;
    if (v && v->isKeyPressed(keys::kEscape)) {
        v->clearKey(keys::kEscape);
        session.timeScaleTimeLeft = 0.0;
    }
    if (v) {
        if (session.timeScaleTextWidth == 0.0) session.timeScaleTextWidth = v->getTextWidth(session.timeScaleText, 1);
        v->drawText(static_cast<float>(0.5 - session.timeScaleTextWidth * 0.5), 0.2f,
                    expandTextMacros(session.timeScaleText, player), 1, false, false, 0xFFFFFFFF, 0);
    }
}

// Status effects count down; one that runs out is finished (0 or less when added: it never
// counts down).
void countDownStatusEffects(SinglePlayer& session, double t) {
    for (SinglePlayer::StatusEffect& effect : session.statusEffects) {
        if (effect.timeLeft <= 0.0) continue;
        effect.timeLeft -= t;
        if (effect.timeLeft <= 0.0) effect.finished = 1;
    }
}

// The player stays inside the world.
void keepPlayerInsideWorld(const World& world, Actor& player) {
    const float limit = world.getMapSize();
    const float x = std::clamp(player.x, -limit, limit);
    const float y = std::clamp(player.y, -limit, limit);
    if (x != player.x || y != player.y) player.setPositionClamped(x, y, false);
}

// The level-up granted when its delay runs out: a skill and a talent point, full health and
// the mod's level-up object on the player. Answers whether it was granted.
bool grantDelayedLevelUp(SinglePlayer& session, World* world, Actor* player, double t) {
    if (!(session.levelUpDelay > 0.0)) return false;
    session.levelUpDelay -= t;
    if (!(session.levelUpDelay <= 0.0) || !player) return false;
    session.levelUpFlag = 1;
    player->setVariable(kVarSkillPoints, player->getVariable(kVarSkillPoints) + 1.0);
    player->setVariable(kVarTalentPoints, player->getVariable(kVarTalentPoints) + 1.0);
    player->setVariable(VarHealth, player->getMaxHealth());
    const std::string& object = getModConfig().levelUpObject;
    if (object.empty()) return true;
    const int32_t playerActorId = player->id;
    for (int32_t id : WorldCreateObject(world, object, player->x, player->y, 0.0, 0.0))
        if (Actor* made = world->getActor(id)) made->attachToHolder(playerActorId);
    return true;
}

// Combat music: it ends one second after the last moment of combat.
void followCombatWithMusic(SinglePlayer& session, Actor* player, double t) {
    if (player && playerFighting(*player)) {
        if (session.combatMusicTimer <= 0.0) startCombatMusic();
        session.combatMusicTimer = 1.0;
    } else if (session.combatMusicTimer > 0.0) {
        session.combatMusicTimer -= t;
        if (session.combatMusicTimer <= 0.0) stopCombatMusic();
    }
}

// Walking with the keys (read through the view: nothing moves while its input is off). An
// arrow key walks while no action is bound to it.
void walkByKeys(SinglePlayer& session, View& v, const Actor& player, Brain& brain) {
    const Race* race = InfoHandler::getRace(player.raceId, true);
    const double speed = (race ? race->moveSpeed : 0.0) * session.playerSpeedFactor;
    session.keyboardMoving = 0;
    const Options& options = getOptions();
    auto held = [&](KeyBindingAction action, int arrow) {
        const int32_t bound = options.keyBindings[static_cast<size_t>(action)];
        return v.isKeyDown(bound) || (!options.isKeyBound(arrow) && v.isKeyDown(arrow));
    };
    double dx = 0.0, dy = 0.0;
    if (held(kBindWalkUp, kArrowUp)) {
        dy = 1.0;
        session.keyboardMoving = 1;
    }
    if (held(kBindWalkDown, kArrowDown)) {
        dy -= 1.0;
        session.keyboardMoving = 1;
    }
    if (held(kBindWalkLeft, kArrowLeft)) {
        dx = -1.0;
        session.keyboardMoving = 1;
    }
    if (held(kBindWalkRight, kArrowRight)) {
        dx += 1.0;
        session.keyboardMoving = 1;
    }
    if (dx != 0.0 || dy != 0.0) {
        session.cancelTimeScale();
        const double length = std::sqrt(dx * dx + dy * dy);
        brain.setMoveVector(static_cast<float>(dx / length * speed), static_cast<float>(dy / length * speed));
    }
}

} // namespace
} // namespace sessionupdate


void SinglePlayer::update(float dt) {
    using namespace sessionupdate;
    lastUpdateDt = dt;
    ++updates;
    World* world = currentWorld;
    if (!world) return;
    const float t = dt;

    if (!world->editorFlag) runStartScripts(*world);
    if (enterMapScriptsPending) {
        enterMapScriptsPending = 0;
        runEnterMapScripts(*world);
    }
    // The last request wins; none while dead. The world is replaced.
    if (!playerDead && !nextMap.empty()) {
        changeMapOnRequest(*this);
        world = currentWorld;
        if (!world) return;
    }

    getProfiler().beginSection(kSectionScripts);
    if (!playerDead && getPlayer() && !world->editorFlag) runPlayerSystems(*this, *world, t);
    if (!playerDead)
        if (Actor* player = getPlayer()) autoPickup(*world, *player, getView());
    reticleShown = 0;
    if (combatBarAllowed(*this, *world)) updateCombatBar(t);
    removeUnusedReticle(*this, *world);

    // Every actor's step (not in an editor world, not during a conversation).
    getProfiler().beginSection(kSectionScriptsWorld);
    if (!world->editorFlag && !inConversation) world->updateActors(world->paused ? 0.0f : t);
    getProfiler().endSection();

    stepSoundEngine(*this, t);
    idleTime += t;
    getProfiler().endSection();
}

void SinglePlayer::updatePartyNeeds(float seconds) {
    Actor* player = getPlayer();
    World* world = currentWorld;
    if (!player || !world) return;
    const double t = seconds;
    if (player->getVariable(VarMana) > player->getMaxMana()) player->setVariable(VarMana, player->getMaxMana());

    for (size_t i = 0; i < world->actors.size(); ++i) {
        Actor* bot = world->actors[i];
        if (!bot || bot->type != ActorBot) continue;
        Brain* brain = bot->getBrain();
        const bool isPlayer = bot == player;
        if (!isPlayer && !(brain && brain->leaderId == player->id)) continue;
        if (bot->isPoisoned() || (brain && brain->isInCombat())) continue;
        const Race* race = InfoHandler::getRace(bot->raceId, true);
        if (!race || !(race->foodConsumeSpeed > 0.0f)) continue;
        const double consume = race->foodConsumeSpeed;

        const double food = bot->getVariable(VarFood);
        const double foodFraction = food * 0.01;
        const double health = ActorGetHealthPercent(bot);
        // Every race that eats uses its food while hurt, whether or not the food heals it;
        // the health comes back by the race's foodHealthRegenerateSpeed. ActorHealsOnFood,
        // behind the HUD's "(regenerating)", is true exactly where this raises the health.
        if (foodFraction > 0.0 && health < kFoodHealingLimit) {
            double multiplier = 1.0;
            if (difficulty == -1 && health < 0.25) multiplier = 3.0;
            if (difficulty == 0 && health < 0.15) multiplier = 2.0;
            bot->setVariable(VarHealth, bot->getVariable(VarHealth) + multiplier * race->foodHealthRegenerateSpeed * t);
            double use = consume;
            if (isPlayer) {
                if (difficulty >= 1) use *= 1.15;
                if (difficulty == 2) use *= 1.15;
                if (difficulty >= 1 && food > 700.0) use *= 1.25;
                if (food < 200.0) {
                    if (difficulty == -1) use *= 0.5;
                    if (difficulty == 0) use *= 0.75;
                }
                use *= 1.0 + player->getVariable(sessionupdate::kVarFoodUse);
            }
            bot->setVariable(VarFood, std::max(0.0, food - use * t));
        }
        if (!hungerHintShown && foodFraction <= 0.01 && health < 0.6 && isPlayerIdle()) {
            hungerHintShown = 1;
            SpeechLine line;
            line.text = "If I had some food, I could recover my health.";
            bot->say(line);
        }
    }
}

bool SinglePlayer::isPlayerIdle() {
    Actor* player = getPlayer();
    Brain* brain = player ? player->getBrain() : nullptr;
    const bool busy = (brain && (brain->hasLiveAttackTask(false) || brain->isInCombat())) ||
                      getInteractionTarget() != nullptr || logbookOpen || inventoryOpen || inConversation ||
                      (player && player->getSpeechLineCount() > 0);
    if (busy) {
        idleTime = 0.0;
        return false;
    }
    return idleTime > 3.0;
}

void SinglePlayer::updatePlayerState(float seconds) {
    using namespace sessionupdate;
    Actor* player = getPlayer();
    World* world = currentWorld;
    View* v = getView();
    if (!world) return;
    const double t = seconds;

    if (player && ActorGetHealthPercent(player) <= 0.0) {
        playerDead = 1;
        return;
    }
    runTimeScale(*this, *world, v, player, t);
    countDownStatusEffects(*this, t);
    if (player) keepPlayerInsideWorld(*world, *player);
    if (player)
        playerSpeedFactor = player->getVariable(VarAgility) * getModConfig().getAgilityMultiplier() + 1.0;
    playerUpdated = 1;
    if (grantDelayedLevelUp(*this, world, player, t)) player = getPlayer();  // the object may move the table
    fadeTerrainNearPlayer(seconds);
    followCombatWithMusic(*this, player, t);
    Brain* brain = player ? player->getBrain() : nullptr;
    if (brain && v && !brain->hasStopTask()) walkByKeys(*this, *v, *player, *brain);
}

void SinglePlayer::fadeTerrainNearPlayer(float seconds) {
    terrainFadedForPlayer = inConversation;
    World* world = currentWorld;
    const Actor* player = getPlayer();
    if (!world || !player) return;
    const float x = player->x, y = player->y;
    std::vector<Actor*> roofs;
    for (Actor* terrain : world->getTerrainActorsInRect(x - 30.0f, y - 30.0f, x + 30.0f, y + 30.0f))
        if (terrain->isRoof()) roofs.push_back(terrain);
    if (!terrainFadedForPlayer) {
        for (Actor* roof : roofs) {
            if (sessionupdate::roofCoversPoint(*roof, x, y)) {
                terrainFadedForPlayer = 1;
                break;
            }
        }
    }
    for (Actor* roof : roofs) {
        roof->fadeTo(0.25f, terrainFadedForPlayer ? 0.0f : 1.0f);
        // The world does not step the actors during a conversation.
        if (inConversation) roof->updateAlphaFade(seconds);
    }
}

void SinglePlayer::cancelTimeScale() {
    if (timeScaleTimeLeft > 0.0 && timeScaleCancellable) {
        timeScaleTimeLeft = 0.0;
        if (theEngine) theEngine->timeScale = 1.0;
    }
}

