// The session's drawing step of one frame (SinglePlayer::render).
//
// First the housekeeping that belongs to the picture: a pending return to the title
// screen or to the editor, the soundscapes every 0.1 s, the music, and the pause decision
// P: the world stands still in this frame while a window, the menu (with a player), a
// conversation, a map, a screen text, the pause key, the first frame after a start or an
// inactive window asks for it. Then exactly one screen, the first that applies: the
// screen texts, the world map, the area map, the menu over the live world, a
// conversation, or normal play. All but the first three end with the scene render
// (SceneRender.cpp). Last the world is paused or resumed by P.
//
// A conversation whose partner is gone (removed between frames) is ended, and the frame
// shows normal play instead.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <box2d/box2d.h>

#include "actor/Actor.h"
#include "content/Race.h"
#include "engine/GameEngine.h"
#include "engine/Options.h"
#include "engine/Profiler.h"
#include "engine/RandomGenerator.h"
#include "engine/TextHelpers.h"
#include "frontend/GameMenu.h"
#include "graphics/KeyCodes.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "singleplayer/FrameRender.h"
#include "singleplayer/SinglePlayer.h"
#include "sound/MusicController.h"
#include "sound/SoundEngine.h"
#include "world/World.h"

namespace framerender {
namespace {

// Profiler sections.
constexpr int32_t kSectionNormal = 141;      // singleplayerNormal
constexpr int32_t kSectionDialogue = 142;    // singleplayerDialogue
constexpr int32_t kSectionHousekeeping = 143; // singleplayer1
constexpr int32_t kSectionScreen = 144;      // singleplayer2
constexpr int32_t kSectionWorldMap = 145;    // renderMainMap
constexpr int32_t kSectionAreaMap = 146;     // renderMap
constexpr int32_t kSectionMenu = 193;        // rendermenu
constexpr int32_t kSectionNames = 42;        // client_render_scene_render_names

constexpr int32_t kPausePage = 6;
constexpr double kSoundscapeInterval = 0.1;
constexpr double kHoverRadius = 1.0;
constexpr float kHoverHighlightSeconds = 0.001f;
constexpr float kClickFlashSeconds = 0.1f;
// The death line stands on a dark band, as the message panel's texts do, so it reads over
// any ground (white flowers too): white on it keeps well above 3:1 even over white.
constexpr const char* kDeathLine = "You have died. Press ESC to return to menu.";
constexpr uint32_t kDeathBackdrop = 0xA0000000u;
constexpr float kDeathMarginX = 12.0f, kDeathMarginY = 6.0f; // px
constexpr int kDeathFont = 1;
constexpr double kPushApartDistanceSquared = 2.25;
constexpr double kCoincidentDistanceSquared = 0.01;
constexpr float kMaxConversationStep = 0.1f;
constexpr double kConversationSpeedMultiplier = 5.0;

// The music controller's frame update: a new track may start only outside conversations.
void updateMusic(bool mayStart, double seconds) { getMusicController().update(mayStart, seconds); }

int keyBinding(int action) { return getOptions().keyBindings[static_cast<size_t>(action)]; }

bool hasUseScriptFilter(Actor* actor, void*) { return actor->hasUseScript(); }

double distanceSquared(double ax, double ay, double bx, double by) {
    return (ax - bx) * (ax - bx) + (ay - by) * (ay - by);
}

// The title screen's live world answers the mouse: the nearest actor with a use script
// within 1 unit of the point under the mouse (grid layers 0 and 2) is highlighted, named
// and used on a click.
void hoverTitleWorld(SinglePlayer& session, View& view) {
    World* world = currentWorld;
    if (!world) return;
    const vmath::Vector3 mouse = view.getMouseWorldPosition(0.0f, {});
    Actor* best = nullptr;
    double bestDistance = 0.0;
    for (int32_t layer : {0, 2}) {
        Actor* actor = world->findNearestActor(layer, hasUseScriptFilter, nullptr, mouse.x, mouse.y, kHoverRadius);
        if (!actor) continue;
        const double d = distanceSquared(actor->x, actor->y, mouse.x, mouse.y);
        if (!best || d < bestDistance) {
            best = actor;
            bestDistance = d;
        }
    }
    if (!best) return;
    best->highlightTime = kHoverHighlightSeconds;
    const std::string name = best->getDisplayName(true);
    if (best->type == ActorBot) {
        const ScreenPoint head = view.worldToScreen(vmath::Vector3{best->x, best->y, best->getTalkZ()});
        const float w = static_cast<float>(view.width()), h = static_cast<float>(view.height());
        const Race* race = InfoHandler::getRace(best->getRaceId(), true);
        const uint32_t colour = race ? race->textColour : 0xFFFFFFFFu;
        view.drawText(head.x + 2.0f / w, head.y + 2.0f / h, name, kDisplayFont, true, true, 0xFF000000u, 0);
        view.drawText(head.x, head.y, name, kDisplayFont, true, true, colour, 0);
    } else if (session.showUI) {
        view.setTooltip(name);
    }
    if (view.wasMouseReleased()) best->activateUseScripts(nullptr);
}

// The menu over the live world.
void renderMenuScreen(SinglePlayer& session, View& view, float dt) {
    session.inputDisabledBeforeMenu = !view.inputEnabled;
    view.setInputEnabled(true);
    if (session.gui) session.gui->removeConversationScrollBar();
    renderGameMenu(session.menu, dt);
    view.drawLayer = 0;
    client_render_scene(&session, dt);
    Actor* player = session.getPlayer();
    if (!player && !session.playerDead) hoverTitleWorld(session, view);
    if (player && !session.playerDead && view.isKeyPressed(keys::kEscape)) {
        view.clearKey(keys::kEscape);
        session.menuOpen = 0;
        SoundEngine& sound = getSoundEngine();
        for (int category = 0; category < 3; ++category) sound.resumeCategory(category);
    }
    view.setInputEnabled(!session.inputDisabledBeforeMenu);
}

// Pushes two actors standing closer than 1.5 apart along the line between them (along +x
// when they coincide); otherwise both stand still.
void pushApart(Actor& player, Actor& partner) {
    const double dx = static_cast<double>(player.x) - partner.x, dy = static_cast<double>(player.y) - partner.y;
    const double d2 = dx * dx + dy * dy;
    if (!(d2 < kPushApartDistanceSquared)) {
        player.setVelocity(0.0, 0.0);
        partner.setVelocity(0.0, 0.0);
        return;
    }
    double ux = 1.0, uy = 0.0;
    if (d2 >= kCoincidentDistanceSquared) {
        const double d = std::sqrt(d2);
        ux = dx / d;
        uy = dy / d;
    }
    const Race* playerRace = InfoHandler::getRace(player.getRaceId(), true);
    const Race* partnerRace = InfoHandler::getRace(partner.getRaceId(), true);
    const double playerSpeed = (playerRace ? playerRace->moveSpeed : 0.0) * 0.1;
    const double partnerSpeed = (partnerRace ? partnerRace->moveSpeed : 0.0) * 0.1;
    player.setVelocity(ux * playerSpeed, uy * playerSpeed);
    partner.setVelocity(-ux * partnerSpeed, -uy * partnerSpeed);
}

// A random dialogue animation of the race unless one of them is playing.
void playDialogueAnimation(Actor& actor) {
    const Race* race = InfoHandler::getRace(actor.getRaceId(), true);
    if (!race || race->dialogueAnimationsList.empty()) return;
    for (int32_t animation : race->dialogueAnimationsList)
        if (actor.isAnimationPlaying(animation)) return;
    const uint32_t count = static_cast<uint32_t>(race->dialogueAnimationsList.size());
    const int32_t animation = race->dialogueAnimationsList[randomInt(0, count)];
    const float speed = static_cast<float>(randomDouble(10.0, 30.0));
    actor.playAnimation(animation, speed, 0.0f, false, false, false, -1, false);
}

void renderConversationScreen(SinglePlayer& session, View& view, Actor& partner, float dt) {
    World& world = *currentWorld;
    session.fadeTerrainNearPlayer(dt);
    if (session.gui) session.gui->renderTextMessages(dt);
    Actor* player = session.getPlayer();
    if (player) {
        player->setAimX(partner.x);
        player->setAimY(partner.y);
        partner.setAimX(player->x);
        partner.setAimY(player->y);
        pushApart(*player, partner);
    }
    // One physics step of its own: the world is paused during a conversation.
    if (world.physicsWorld) world.physicsWorld->Step(std::min(dt, kMaxConversationStep), 8, 8);
    if (!session.dialogueAnimationsOff) {
        if (player) playDialogueAnimation(*player);
        playDialogueAnimation(partner);
    }
    world.frameLights.clear();
    world.updateParticleEffects(dt);
    // Only the two talking move; everyone else is frozen.
    for (size_t i = 0; i < world.actors.size(); ++i) {
        Actor* actor = world.actors[i];
        if (!actor) continue;
        if (actor == player || actor == &partner) {
            actor->setSpeedMultiplier(kConversationSpeedMultiplier);
            actor->animateWalking(dt);
            actor->updateVisuals(dt);
        } else {
            actor->animateWalking(0.0f);
            actor->updateVisuals(0.0f);
        }
    }
    if (session.conversationPartner >= 0) {
        // The partner was handed over to trading.
        if (session.gui && session.gui->renderLootWindow(dt, session.conversationPartner)) {
            session.windowClicked = 1;
            session.guiTookMouse = 1;
        }
        // Only a click made while the window is shown closes it: a reply chosen by a press
        // would otherwise close the trade at its own release.
        if (view.wasMousePressed()) session.tradePressSeen = 1;
        const Actor* hovered = world.getActor(session.hoveredActorId);
        const bool releasedOnNothing = view.wasMouseReleased() && session.tradePressSeen && !session.guiTookMouse &&
                                       !(hovered && hovered->type == ActorItem);
        const bool rightPressed = view.inputEnabled && view.isRightButtonPressed();
        if (view.isKeyPressed(keyBinding(kBindOpenInventory)) || rightPressed || releasedOnNothing) {
            if (session.gui) session.gui->closeTradeWindow();
        }
    } else {
        view.drawLayer = 1;
        if (session.gui) session.gui->renderConversation(partner.id, dt, partner.conversationLog);
    }
    if (view.isKeyPressed(keys::kEscape)) {
        session.openMenu();
        view.clearKey(keys::kEscape);
    }
    view.drawLayer = 0;
    client_render_scene(&session, dt);
}

// Normal play; false when the frame ended at once (Esc after a death).
bool renderNormalScreen(SinglePlayer& session, View& view, float dt) {
    World* world = currentWorld;
    Actor* player = session.getPlayer();
    view.drawLayer = 1;
    Profiler& profiler = getProfiler();
    profiler.beginSection(kSectionNames);
    if (world && !session.playerDead && !session.inConversation) world->drawActorOverlays(dt);
    profiler.endSection();
    if (world && session.inventoryOpen) world->updateParticleEffects(dt);
    if (!session.playerDead && player) render_HUD(&session, dt);
    world = currentWorld;  // a quick load in the HUD pass replaces the world
    if (world && session.flashActorId != 0) {
        if (Actor* flashed = world->getActor(session.flashActorId)) flashed->highlightTime = kClickFlashSeconds;
        session.flashActorId = 0;
    }
    if (session.playerDead) {
        view.setCursor(0);
        const float halfWidth = 0.5f * view.getTextWidth(kDeathLine, kDeathFont);
        const float halfHeight = 0.5f * view.getFontHeight(kDeathFont);
        const float marginX = kDeathMarginX / static_cast<float>(std::max(1, view.width()));
        const float marginY = kDeathMarginY / static_cast<float>(std::max(1, view.height()));
        view.drawRect(0.5f - halfWidth - marginX, 0.5f - halfHeight - marginY, 0.5f + halfWidth + marginX,
                      0.5f + halfHeight + marginY, 0, kDeathBackdrop);
        view.drawText(0.5f, 0.5f, kDeathLine, kDeathFont, true, true, 0xFFFFFFFFu, 0);
        if (view.isKeyPressed(keys::kEscape)) {
            if (session.menu) session.menu->page = 0;
            session.playerDead = 0;
            view.clearKey(keys::kEscape);
            if (session.startedFromEditor) {
                session.returnToEditorPending = 1;
            } else {
                session.endGame();
                if (currentWorld) currentWorld->scheduleStop();
                if (theEngine) theEngine->enterTitleScreen();
            }
            return false;
        }
    }
    client_render_scene(&session, dt);
    return true;
}

// The editor's test play ends: back to the editor with the map it played.
void leaveForEditor(SinglePlayer& session) {
    session.returnToEditorPending = 0;
    session.endGame();
    if (currentWorld) currentWorld->scheduleStop();
    if (theEngine) theEngine->startEditor(theEngine->lastMapName);
}

// The soundscapes every 0.1 s, heard at the camera's focus.
void stepSoundscapes(SinglePlayer& session, float dt) {
    session.soundscapeTimer += dt;
    if (!(session.soundscapeTimer > kSoundscapeInterval)) return;
    session.soundscapeTimer = 0.0;
    if (currentWorld)
        currentWorld->updateSoundscapes(!session.screenTexts.empty() && session.screenTexts[0].flag, session.focusX,
                                        session.focusY);
}

// Whether the world stands still in this frame: a window, the menu (with a player), a
// conversation, a map, a screen text, the combat pause, the first frame after a start or an
// inactive window. The first frame's pause is used up; the combat pause needs input.
bool decideWorldPause(SinglePlayer& session, const View& view, const Actor* player) {
    const bool pauseWorld = session.inConversation || session.levelUpWindowOpen || !session.documentPicture.empty() ||
                            session.logbookOpen || session.inventoryOpen || (session.menuOpen && player) ||
                            session.pauseOnFirstFrame || session.combatPaused || !view.isWindowActive() ||
                            session.areaMapOpen || session.worldMapOpen || !session.screenTexts.empty();
    if (pauseWorld) session.pauseOnFirstFrame = 0;
    if (!view.inputEnabled) session.combatPaused = 0;
    return pauseWorld;
}

// The partner of a conversation this frame would show; one removed since the last frame
// ends the conversation (null then, and the frame shows play).
Actor* conversationPartnerOrEnd(SinglePlayer& session) {
    if (!session.inConversation || (session.screenTexts.size() && session.gui) || session.worldMapOpen ||
        session.areaMapOpen || session.menuOpen)
        return nullptr;
    Actor* partner = currentWorld ? currentWorld->getActor(session.conversationPartnerId) : nullptr;
    if (!partner) {
        if (session.gui) session.gui->endConversation();
        session.endConversation();
    }
    return partner;
}

// The world map; Esc or the map key closes it.
void renderWorldMapScreen(SinglePlayer& session, View& view, float dt) {
    if (session.gui) session.gui->renderWorldMap(std::string(), dt, session.openedAreas);
    const int openMap = keyBinding(kBindOpenMap);
    if (view.isKeyPressed(keys::kEscape) || view.isKeyPressed(openMap)) {
        view.clearKey(keys::kEscape);
        view.clearKey(openMap);
        session.worldMapOpen = 0;
    }
}

// The area map with the player's place on it; Esc, the map key or the inventory key
// closes it.
void renderAreaMapScreen(SinglePlayer& session, View& view, const Actor* player, float dt) {
    const double size = 2.0 * (currentWorld ? currentWorld->getMapSize() : 1.0f);
    const float u = player ? static_cast<float>(player->x / size + 0.5) : 0.5f;
    const float v = player ? static_cast<float>(player->y / size + 0.5) : 0.5f;
    view.drawLayer = 0;
    if (session.gui) session.gui->renderAreaMap(u, v, dt, session.getMapMarkersOnMap());
    const int openMap = keyBinding(kBindOpenMap), openInventory = keyBinding(kBindOpenInventory);
    if (view.isKeyPressed(keys::kEscape) || view.isKeyPressed(openMap) || view.isKeyPressed(openInventory)) {
        view.clearKey(keys::kEscape);
        view.clearKey(openMap);
        view.clearKey(openInventory);
        session.areaMapOpen = 0;
    }
    view.drawLayer = 1;
    if (session.gui) session.gui->renderTextMessages(dt);
}

// Exactly one screen, the first that applies. False when the frame ended at once.
bool renderOneScreen(SinglePlayer& session, View& view, const Actor* player, Actor* partner, float dt) {
    Profiler& profiler = getProfiler();
    bool finished = true;
    if (!session.screenTexts.empty() && session.gui) {
        session.gui->renderScreenTexts(session.screenTexts, dt);
    } else if (session.worldMapOpen) {
        profiler.beginSection(kSectionWorldMap);
        renderWorldMapScreen(session, view, dt);
        profiler.endSection();
    } else if (session.areaMapOpen) {
        profiler.beginSection(kSectionAreaMap);
        renderAreaMapScreen(session, view, player, dt);
        profiler.endSection();
    } else if (session.menuOpen) {
        profiler.beginSection(kSectionMenu);
        renderMenuScreen(session, view, dt);
        profiler.endSection();
    } else if (session.inConversation && partner) {
        profiler.beginSection(kSectionDialogue);
        renderConversationScreen(session, view, *partner, dt);
        profiler.endSection();
    } else {
        profiler.beginSection(kSectionNormal);
        finished = renderNormalScreen(session, view, dt);
        profiler.endSection();
    }
    return finished;
}

} // namespace
} // namespace framerender

void SinglePlayer::openMenu() {
    if (menu) menu->page = framerender::kPausePage;
    menuOpen = 1;
    SoundEngine& sound = getSoundEngine();
    for (int category = 0; category < 3; ++category) sound.pauseCategory(category);
}

void SinglePlayer::render(float dt) {
    using namespace framerender;
    if (!view) return;
    Profiler& profiler = getProfiler();

    profiler.beginSection(kSectionHousekeeping);
    // The menu's reset and a script's return to the title: the game ends, the title world
    // starts, and this frame goes on with it.
    if (menuResetPending || returnToTitle) {
        menuResetPending = 0;
        returnToTitle = 0;
        returnToTitleScreen(menu);
    }
    if (returnToEditorPending) {
        leaveForEditor(*this);
        profiler.endSection();
        return;
    }
    stepSoundscapes(*this, dt);
    updateMusic(!inConversation, dt);
    windowClicked = 0;
    Actor* player = getPlayer();
    const bool pauseWorld = decideWorldPause(*this, *view, player);
    profiler.endSection();

    profiler.beginSection(kSectionScreen);
    Actor* partner = conversationPartnerOrEnd(*this);
    const bool finished = renderOneScreen(*this, *view, player, partner, dt);
    profiler.endSection();
    if (!finished) return;

    if (currentWorld) currentWorld->setPaused(pauseWorld);
    guiTookMouse = 0;
}
