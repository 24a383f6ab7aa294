// Game start, map change and end.
//
// Every game begins in startSinglePlayerGame: a new game, a loaded game, a test play from
// the editor, the title screen (a negative race: a live world without a player character,
// the menu open) and every map change. A map change is a start like any other: the map
// being left and the player file are written to the session's "tempsave/" folder first,
// the old world goes, a new one is read from "tempsave/" when the player has been on that
// map before (unless the request asks for a fresh copy) and from "maps/" otherwise, and the
// player file just written is read back into the new player character. A map's copy in
// "tempsave/" is named by the map file it was read from (mapCopyNameOf), never by the
// spelling that asked for it. So every visited map comes back as it was left, under every
// name that reaches it, and there is never more than one world.
//
// The start gives up in two places. When a write to "tempsave/" fails and the player
// answers No to the retry box, the old game goes on exactly as it was: nothing that the
// start changed before its writes stays changed, and the sounds and the recently resolved
// random items are let go only after both writes succeeded; so too when the map being left
// has a copy name no retry can make writeable (deeper than maps may lie, which the editor's
// Test Play can reach), said in a box with OK alone. When the map is in neither
// folder, "Map not found: maps/<name>" is reported and the previous map comes back from
// "tempsave/"; without one there is no world afterwards.
//
// Map names become paths only through mapNameToPath, the session's copies through
// mapCopyPath; save paths only through getUserSavePath. Actors are referred to by id. Main thread only.
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "combat/Brain.h"
#include "combat/ScriptItems.h"
#include "content/ItemType.h"
#include "content/MainMapLocation.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "engine/RandomGenerator.h"
#include "engine/StepHook.h"
#include "engine/TextHelpers.h"
#include "graphics/MinimapImage.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "platform/Clock.h"
#include "platform/FolderHandle.h"
#include "platform/SafeWrite.h"
#include "platform/TextEncoding.h"
#include "platform/UserFolders.h"
#include "platform/WholeFile.h"
#include "singleplayer/MapCopyFolders.h"
#include "singleplayer/SinglePlayer.h"
#include "sound/SoundEngine.h"
#include "sound/MusicController.h"
#include "world/MapFile.h"
#include "world/MapPaths.h"
#include "world/World.h"

namespace sessionstart {

void setMapMusic(const std::string& name) { getMusicController().setMapMusic(name); }

namespace {

constexpr const char* kTempSave = "tempsave/";
constexpr int32_t kPlayerInventorySlots = 500;
constexpr int kFollowerTries = 10;

// A link at "tempsave/"'s name (to a person's folder) is no folder of the game's: nothing is
// read from it, written into it or removed through it.
bool sessionFolderIsALink() {
    std::string folder = getUserSavePath(kTempSave);
    folder.pop_back();
    std::error_code ec;
    return std::filesystem::is_symlink(std::filesystem::symlink_status(folder, ec));
}

void showProgress(View* view, const std::string& text, int percent) {
    if (view) view->showLoadingProgress(text, percent);
}

// The retry box of the start's writes; true for Yes. Without a view nobody can answer: No.
// The write's cause: what stands in its way, else the system's words, or, for a full disk
// or an unknown cause, the box's words for a full disk.
bool askRetry(View* view, const std::string& path, const mapcopies::CopyTrouble& trouble) {
    if (!view) return false;
    std::string cause = !trouble.inTheWay.empty() ? mapcopies::inTheWayWords(trouble.inTheWay)
                                                  : platform::writeFailureCause(trouble.error);
    if (cause.empty()) cause = "Disk may be full, or not writeable";
    return view->messageBox("Error", "Error saving file " + platform::pathToShownText(path) + "\n" + cause + ".\nRetry?",
                            false);
}

// The box for a map whose copy's name is refused (deeper than maps may lie, or a letter no
// file name holds): no retry can change that, so the box says why with OK alone, and the
// player stays on the map.
void sayMapCannotBeLeft(View* view, const std::string& path, const SinglePlayer& session) {
    const std::string cause = mapFolderLevels(session.mapCopyName) > kMostMapFolderLevels
                                  ? mapTooDeepWords(session.mapName) + ". Move the map at most " +
                                        std::to_string(kMostMapFolderLevels) + " folders below maps/ to leave it"
                                  : "The map's name cannot name a file";
    const std::string text = "Error saving file " + platform::pathToShownText(path) + "\n" + cause + ".";
    getGameLog().writeText(text).writeText("\n");
    if (view) view->messageBox("Error", text, true);
}

// Writes the file `relative` of the session folder `folder` (opened anew for every try),
// never through a link inside it (mapcopies::writeCopy); `trouble` says why not.
bool writeSessionFile(const std::string& folder, const std::string& relative, const std::vector<uint8_t>& bytes,
                      mapcopies::CopyTrouble& trouble) {
    trouble = mapcopies::CopyTrouble{};
    platform::FolderHandle handle;
    if (!handle.open(folder)) {
        trouble.error = errno;
        return false;
    }
    return mapcopies::writeCopy(handle, folder, relative, bytes, trouble);
}

// The retry box when something that is not the game's own folder stands at "tempsave/"'s
// name (a link to a person's folder, a file): nothing is written there, through it or over
// it; true for Yes.
bool askRetryInTheWay(View* view, const std::string& folder) {
    if (!view) return false;
    std::string shown = folder;
    while (shown.size() > 1 && shown.back() == '/') shown.pop_back();
    std::error_code ec;
    const bool link = std::filesystem::is_symlink(std::filesystem::symlink_status(shown, ec));
    const std::string reason = link ? "It is a link, and the game writes nothing through a link in its folders"
                                    : "It is not a folder the game can use as its own";
    return view->messageBox("Error",
                            "Error saving file " + platform::pathToShownText(shown) + "\n" + reason +
                                "; the game leaves it as it is. Move it elsewhere to go on.\nRetry?",
                            false);
}

// What the start changes before its writes, kept to be put back when the player gives up:
// the choices it takes from its arguments and the saved state (the areas it marks visited).
struct FieldsBeforeStart {
    SessionStartChoice choice;
    SessionSavedState saved;
};

FieldsBeforeStart keepFields(const SinglePlayer& session) { return FieldsBeforeStart{session, session}; }

void restoreFields(SinglePlayer& session, const FieldsBeforeStart& kept) {
    static_cast<SessionStartChoice&>(session) = kept.choice;
    static_cast<SessionSavedState&>(session) = kept.saved;
}

// Every opened area whose world-map location names the map (ignoring case) is visited.
void markAreasVisited(SinglePlayer& session, const std::string& mapFileName) {
    for (SinglePlayer::OpenedArea& area : session.openedAreas) {
        const MainMapLocation* location = InfoHandler::getMainMapLocation(area.name);
        if (location && equalsIgnoreCase(location->map, mapFileName)) area.visited = 1;
    }
}

// Writes the player file and the map being left into "tempsave/", each with the retry
// box; false when the player gave up on one of them.
bool saveLeftGame(SinglePlayer& session, View* view) {
    GameLog& log = getGameLog();
    platform::createFolders(userFolder);
    platform::createFolders(getUserSavePath(""));
    const std::string folder = getUserSavePath(kTempSave);
    // The game's own folder from the moment it exists (stamped), never a link.
    while (!makeSessionFolder(folder))
        if (!askRetryInTheWay(view, folder)) return false;
    mapcopies::CopyTrouble trouble;

    log.writeText("save player data\n");
    // The title screen's world has no player: there is no player file to keep, and a write
    // that cannot happen must not hold the start in the retry box.
    const std::string playerFile = folder + "player.dat";
    std::vector<uint8_t> bytes;
    while (session.getPlayer() && !(playerDataBytes(&session, bytes) &&
                                     writeSessionFile(folder, "player.dat", bytes, trouble)))
        if (!askRetry(view, playerFile, trouble)) return false;

    log.writeText("save map\n");
    // The copy is named by the map it was read from; a map of a sub folder has its copy in
    // that sub folder of "tempsave/".
    std::string mapPath;
    const bool named = mapCopyPath(folder, session.mapCopyName, mapPath);
    const std::unique_ptr<MinimapImage> minimap = session.gui ? session.gui->grabMinimap() : nullptr;
    const std::vector<uint8_t> map = currentWorld ? mapFileBytes(*currentWorld, minimap.get()) : std::vector<uint8_t>{};
    trouble = mapcopies::CopyTrouble{};
    if (!named) {
        sayMapCannotBeLeft(view, folder + session.mapCopyName, session); // the path shown only; never written
        return false;
    }
    while (!currentWorld || !writeSessionFile(folder, mapPath.substr(folder.size()), map, trouble))
        if (!askRetry(view, mapPath, trouble)) return false;
    return true;
}

// Loads the session's copy at `path` (in "tempsave/", `tempsave`) into the world: a plain
// file reached without a link, never what a link there names; false, the world untouched,
// when there is none.
bool loadSessionCopy(const std::string& tempsave, const std::string& path) {
    platform::FolderHandle handle;
    std::vector<uint8_t> bytes;
    if (!handle.open(tempsave) ||
        !mapcopies::readCopy(handle, path.substr(tempsave.size()), platform::kMaxMapFileBytes, bytes))
        return false;
    reportStepWith([&path] { return "loadWorld " + path; });
    return loadWorldFromBytes(currentWorld, path, bytes);
}

// After a map that could not be entered: the previous map (saved into "tempsave/" by this
// start) comes back as the map of this start; false when there is none or it cannot be
// read either (then there is no world).
bool comeBackToTheMapLeft(SinglePlayer& session, View* view, bool titleScreen, std::string& loadedMap,
                          std::string& copyName) {
    if (session.mapName.empty()) return false;
    startWorld(view, false, titleScreen);
    const std::string tempsave = getUserSavePath(kTempSave);
    std::string path;
    if (!mapCopyPath(tempsave, session.mapCopyName, path) || !loadSessionCopy(tempsave, path)) {
        World::stopWorld();
        return false;
    }
    getGameLog().writeText("Map loaded.\n");
    loadedMap = session.mapName;
    copyName = session.mapCopyName;
    return true;
}

// Reads the map into the fresh world: the session's copy in "tempsave/" unless fresh, else
// the map of "maps/". The copy is the one named by the file the map lookup opens for the
// name (mapCopyNameOf), so every spelling that reaches a map finds its one copy. When the
// map is in neither folder, the error is reported, and the previous map (saved into
// "tempsave/" by this start) comes back as the map of this start; false when there is none
// or it cannot be read either (then there is no world). `loadedMap` and `copyName`: the
// map's name as asked for and the name of its copies.
bool loadStartMap(SinglePlayer& session, View* view, const std::string& mapFileName, bool fresh, bool titleScreen,
                  std::string& loadedMap, std::string& copyName) {
    GameLog& log = getGameLog();
    const std::string tempsave = getUserSavePath(kTempSave);
    if (sessionFolderIsALink()) fresh = true; // no copy of the game's lies behind a link
    // A shipped map is content: found through the one content lookup (letter case as on
    // Windows; a path that still climbs out after resolving is missing).
    std::string shipped, read;
    if (!getModConfig().findMap(mapFileName, shipped, read)) {
        shipped.clear();
        read = mapFileName;
    }
    if (mapFolderLevels(read) > kMostMapFolderLevels) {
        World::stopWorld();
        reportError(mapTooDeepWords(mapFileName), false);
        return comeBackToTheMapLeft(session, view, titleScreen, loadedMap, copyName);
    }
    std::string path;
    if (!fresh && mapCopyPath(tempsave, read, path) && loadSessionCopy(tempsave, path)) {
        log.writeText("Map loaded.\n");
        loadedMap = mapFileName;
        copyName = read;
        return true;
    }
    if (!shipped.empty() && loadWorld(currentWorld, shipped)) {
        log.writeText("Map loaded.\n");
        loadedMap = mapFileName;
        copyName = read;
        return true;
    }
    World::stopWorld();
    reportError("Map not found: maps/" + mapFileName, false);
    return comeBackToTheMapLeft(session, view, titleScreen, loadedMap, copyName);
}

// The groups a start resets take their defaults; the few start values that are not fixed
// follow: the map, the difficulty, the play clock and the mod's tilt. The map music flag
// is read later in the start.
void resetToStartValues(SinglePlayer& s, const std::string& mapFileName, const std::string& copyName,
                        int32_t difficulty) {
    static_cast<SessionNewGameState&>(s) = SessionNewGameState{};
    static_cast<SessionSavedState&>(s) = SessionSavedState{};
    s.mapName = mapFileName;
    s.mapCopyName = copyName;
    s.difficulty = difficulty;
    s.playTimeClockStart = platform::tickCount();
    s.cameraTilt = static_cast<float>(getModConfig().tiltDefault);
    s.cameraTiltCurrent = getModConfig().tiltDefault;
}

bool isLive(const Actor* actor) { return actor && !actor->removeRequested; }

// The entry point when the caller gives none: the first item marked as a spawn location,
// then, with an entry item type, a random visible item of that type instead, or (0, 0)
// when the map shows none of it. The draw is over the items it picks from: hidden ones
// are neither counted nor picked.
void findEntryPoint(const World& world, int32_t entryItemType, double& x, double& y) {
    for (const Actor* actor : world.actors) {
        if (!isLive(actor) || actor->type != ActorItem) continue;
        const ItemType* itemType = InfoHandler::getItemType(actor->itemTypeId);
        if (itemType && itemType->spawnLocation) {
            x = actor->x;
            y = actor->y;
            break;
        }
    }
    if (entryItemType < 1) return;
    x = 0.0;
    y = 0.0;
    // World::findItemOnGround's own test: visible items of the type.
    int32_t count = 0;
    for (const Actor* actor : world.actors)
        if (actor && actor->type == ActorItem && !actor->isHidden() && actor->itemTypeId == entryItemType) ++count;
    if (count <= 0) return;
    const int32_t index = static_cast<int32_t>(randomInt(0, static_cast<uint32_t>(count)));
    if (const Actor* item = world.findItemOnGround(entryItemType, index)) {
        x = item->x;
        y = item->y;
    }
}

// The player character: a bot of the race at the entry point, with the player file of
// "tempsave/" read into it (a missing file leaves its defaults; so does a link at the
// folder's or the file's name, which the read refuses and never follows: a New Game's tidy
// leaves links where they are), and its followers at its side.
void makePlayer(SinglePlayer& session, World& world, int32_t race, double x, double y) {
    Actor* player = world.createBot(kPlayerId, race, x, y);
    if (!player) return;
    session.setPlayer(player);
    player->keepWhileReferenced = 0;
    player->setName("Vadi");
    ActorRecreatePhysics(player);
    player->keepBodyAwake();
    player->setBullet(true);
    player->ensureInventorySize(kPlayerInventorySlots - 1);
    player->setVariable(VarMana, player->getMaxMana());
    for (const int32_t attribute : {VarStrength, VarDexterity, VarAgility, VarConstitution, VarIntelligence})
        player->setVariable(attribute, 1.0);
    player->setVariable(VarFood, 100.0);
    session.minimapZoom = 5.0f;
    LoadPlayerData(&session, getUserSavePath(std::string(kTempSave) + "player.dat"));
    // The player lives in the player file: a map it leaves must not keep a copy of it,
    // which the next visit would bring back as a second character.
    player->savedWithMap = 0;
    session.gatherFollowers();
}

// Items marked for encounters become them: a normal one, a hard one, or both.
void spawnEncounters(World& world) {
    const size_t count = world.actors.size(); // the bots spawned here need no visit
    for (size_t id = 0; id < count; ++id) {
        Actor* item = world.getActor(static_cast<int32_t>(id));
        if (!isLive(item) || item->type != ActorItem) continue;
        const ItemType* itemType = InfoHandler::getItemType(item->itemTypeId);
        if (!itemType || !(itemType->spawnNormalEnemy || itemType->spawnHardEnemy)) continue;
        const double x = item->x, y = item->y;
        if (itemType->spawnNormalEnemy) world.spawnRandomEncounter(false, x, y);
        if (itemType->spawnHardEnemy) world.spawnRandomEncounter(true, x, y);
        world.removeActor(world.getActor(static_cast<int32_t>(id)));
    }
}

// The first steps of a start: the flags it sets before its writes, the log and the saved
// options, and the opened areas of the map marked visited.
void beginStart(SinglePlayer& s, View* view, const std::string& mapFileName, bool startedFromEditor, bool resumed) {
    GameLog& log = getGameLog();
    s.startedFromEditor = startedFromEditor;
    s.testPlay = startedFromEditor;
    showProgress(view, "Loading", 1);
    s.menuOpen = 0;
    s.enterMapScriptsPending = !resumed;
    log.writeText("startSinglePlayerGame ").writeText(mapFileName).writeText("\n");
    // What a killed run's safe writes of the player file and the maps left in "tempsave/"
    // (and in its sub folders, the copies of maps in sub folders of "maps/").
    if (!sessionFolderIsALink()) platform::removeSafeWriteLeftovers(getUserSavePath(kTempSave), true);
    getOptions().save();
    log.flush();
    if (!mapFileName.empty()) markAreasVisited(s, mapFileName);
}

// The player's id stayed valid for the player file; the old world's sounds and random
// picks go with it.
void letOldGameGo(SinglePlayer& s) {
    s.playerId = -1;
    clearRecentRandomItems();
    getSoundEngine().releaseAll();
}

// The view takes input again and shows the map's fog.
void applyViewInputAndFog(View* view, const World& world) {
    if (!view) return;
    view->setInputEnabled(true);
    const uint32_t fog = 0xFF000000u | (static_cast<uint32_t>(world.fogR & 0xFF) << 16) |
                         (static_cast<uint32_t>(world.fogG & 0xFF) << 8) | static_cast<uint32_t>(world.fogB & 0xFF);
    view->setFog(world.fogOn != 0, fog, static_cast<float>(world.fogStartOffset),
                 static_cast<float>(world.fogEndOffset));
}

// The map's music (unless the request kept the music playing) and the camera's focus on
// the entry point.
void startMusicAndFocus(SinglePlayer& s, View* view, const World& world, double x, double y) {
    showProgress(view, "Loading music", 90);
    if (s.loadMapMusic) setMapMusic(world.getMusic());
    s.loadMapMusic = 1;
    s.focusX = x;
    s.focusY = y;
    if (view) view->updateVisibleArea();
}

// The player character, or on the title screen (a negative race) the open menu.
void makePlayerOrOpenMenu(SinglePlayer& s, View* view, World& world, int32_t race, double x, double y) {
    showProgress(view, "Loading player", 91);
    getGameLog().writeText("Load player character.\n");
    s.playerId = -1;
    if (race < 0) s.menuOpen = 1;
    else makePlayer(s, world, race, x, y);
}

// The camera's height over the player (over the ground without one).
void placeCameraOverPlayer(SinglePlayer& s) {
    s.cameraHeight = s.cameraZoom + 28.0;
    s.cameraTargetElevation = 0.0;
    if (Actor* player = s.getPlayer()) {
        const double elevation = player->getElevation();
        s.cameraHeight -= elevation;
        s.cameraTargetElevation = elevation;
    }
}

// A new GUI for the player, with the map's minimap.
void makeGuiWithMinimap(SinglePlayer& s, View* view, const World& world) {
    GameLog& log = getGameLog();
    showProgress(view, "Loading gui", 92);
    log.writeText("Load gui.\n");
    delete s.gui;
    s.gui = new FerrowsGUI(view, s.playerId);

    showProgress(view, "Loading minimap", 93);
    log.writeText("Load minimap.\n");
    s.gui->loadMinimap(world.minimapImage);
    s.gui->createMinimapTarget(world.minimapPicture.empty() ? nullptr : &world.minimapPicture);
}

// All keys up and the world paused for the first frame.
void readyFirstFrame(SinglePlayer& s, View* view, World& world) {
    if (view) view->clearKeys();
    world.setPaused(true);
    s.pauseOnFirstFrame = 1;
    getGameLog().writeText("Ready to play.\n");
}

} // namespace
} // namespace sessionstart

void startSinglePlayerGame(SinglePlayer* session, int32_t race, const std::string& mapFileName,
                           int32_t entryItemType, bool startedFromEditor, int32_t difficulty, bool fresh,
                           bool resumed, double x, double y) {
    using namespace sessionstart;
    if (!session) return;
    reportStepWith([&] { return "startSinglePlayerGame " + mapFileName; });
    SinglePlayer& s = *session;
    View* view = s.view;
    const FieldsBeforeStart before = keepFields(s);
    beginStart(s, view, mapFileName, startedFromEditor, resumed);

    showProgress(view, "Saving progress", 2);
    if (!s.mapName.empty() && currentWorld && !saveLeftGame(s, view)) {
        // The player gave up: the old game runs on as it was.
        restoreFields(s, before);
        return;
    }
    letOldGameGo(s);

    showProgress(view, "Loading map", 3);
    // The title screen (no player character) builds its floor as the editor does: one
    // chunk's decorations per frame, not every visible one in its first frame.
    const bool titleScreen = race < 0;
    startWorld(view, false, titleScreen);
    std::string map = mapFileName, copyName = mapFileName;
    if (!mapFileName.empty() && !loadStartMap(s, view, mapFileName, fresh, titleScreen, map, copyName)) return;
    World& world = *currentWorld;

    resetToStartValues(s, map, copyName, difficulty);
    applyViewInputAndFog(view, world);
    if (x == 0.0 && y == 0.0) findEntryPoint(world, entryItemType, x, y);
    startMusicAndFocus(s, view, world, x, y);
    makePlayerOrOpenMenu(s, view, world, race, x, y);
    spawnEncounters(world);
    placeCameraOverPlayer(s);
    makeGuiWithMinimap(s, view, world);
    readyFirstFrame(s, view, world);
}

std::string mapCopyNameOf(const std::string& mapName) {
    std::string file, read;
    return getModConfig().findMap(mapName, file, read) ? read : mapName;
}

void SinglePlayer::gatherFollowers() {
    reportStep("SinglePlayer::gatherFollowers");
    const Actor* player = getPlayer();
    if (!player || !currentWorld) return;
    World& world = *currentWorld;
    const float px = player->x, py = player->y;
    for (Actor* follower : world.actors) {
        if (!follower || follower->type != ActorBot || !follower->aiBrain || follower->aiBrain->leaderId != playerId)
            continue;
        const std::vector<int32_t> ends = {follower->id, player->id};
        bool placed = false;
        for (int attempt = 0; attempt < sessionstart::kFollowerTries && !placed; ++attempt) {
            const float fx = static_cast<float>(px + randomDouble(-2.0, 2.0));
            const float fy = static_cast<float>(py + randomDouble(-2.0, 2.0));
            follower->setPosition(fx, fy);
            placed = world.pathFinder.isReachable(fx, fy, px, py) &&
                     world.isLineFree(fx, fy, px, py, follower, true, true, &ends, false, false);
        }
        if (!placed) follower->setPosition(px, py);
        Brain& brain = *follower->aiBrain;
        brain.path.clear();
        brain.goalX = follower->x;
        brain.goalY = follower->y;
    }
}

void SinglePlayer::endGame() {
    reportStep("SinglePlayer::endGame");
    for (LoadedTexture*& icon : highlightIcons) icon = nullptr;
    deleteFilesInSaveFolder(getUserSavePath(sessionstart::kTempSave));
    useTargetIcon = nullptr;
    playerId = -1;
    if (view) view->setFog(false, 0, 0.0f, 0.0f);
    delete gui;
    gui = nullptr;
}

void SinglePlayer::removePlayer() {
    if (playerId >= 0 && currentWorld) currentWorld->removeActorById(playerId);
    playerId = -1;
}
