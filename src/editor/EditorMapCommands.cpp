// The toolbar's commands on maps and object files: Save, Save As, Load, New Map, Test Play,
// Import and Export, the checks before a map is written and the world's reset to its start
// state, and the creation of one new actor of each type. Every name the file browser
// answers becomes a path only through mapNameToPath inside the active mod's folder; a
// refused name changes nothing.
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "actor/BodyPart.h"
#include "actor/ObjectFile.h"
#include "content/ObjectCache.h"
#include "content/Race.h"
#include "content/Side.h"
#include "editor/Editor.h"
#include "editor/FileBrowser.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "engine/ProgramStart.h"
#include "engine/RandomGenerator.h"
#include "graphics/View.h"
#include "platform/SafeWrite.h"
#include "platform/TextEncoding.h"
#include "platform/UserFolders.h"
#include "platform/WholeFile.h"
#include "script/ScriptActivationType.h"
#include "singleplayer/SinglePlayer.h"
#include "world/MapFile.h"
#include "world/MapPaths.h"
#include "world/World.h"

namespace {

const char* const kMainContentRefusal =
    "Cannot save map, because you are currently editing the main game. Don't worry, you can make your own "
    "mod through the main mod screen, and edit that any way you like!";
const char* const kNoWriteAccess =
    "You do not have write access to the mod folder, map cannot be saved. You might want to start a new mod "
    "to test out the editor. You can do that in the main mod screen.";
const char* const kDefaultTestPlayMap = "editor_run.map";

// The file of a name below one of the active mod's folders ("maps/", "objects/"); false
// for a name that would not stay inside it.
bool modFileOf(const std::string& folder, const std::string& name, std::string& path) {
    std::string relative;
    if (!mapNameToPath(folder, name, relative)) return false;
    path = getModConfig().getModFilePath(relative);
    return true;
}

// The file of a name the editor saves below one of the active mod's folders ("maps",
// "objects"); false, with the message that says why and what to type instead, for a name
// it may not save under (nameRefusedToSave: every name mapNameToPath refuses among them).
bool modFileToSave(const std::string& folder, const std::string& name, std::string& path) {
    if (const std::string refusal = nameRefusedToSave(folder, name); !refusal.empty()) {
        reportError(refusal, false);
        return false;
    }
    return modFileOf(folder + "/", name, path);
}

// The folder part of a path (up to its last separator), made with its parents.
void makeParentFolder(const std::string& path) {
    const size_t cut = path.find_last_of("/\\");
    if (cut != std::string::npos && cut > 0) platform::createFolders(path.substr(0, cut));
}

// Every occurrence of `what` removed.
std::string withoutAll(std::string text, const std::string& what) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
    return text;
}

// A new actor becomes the selection with no drag going on.
void selectNewActor(Editor& editor, Actor* actor) {
    editor.selectActor(actor);
    editor.dragMode = kDragNone;
    editor.dragAnchorX = editor.dragAnchorY = 0.0f;
}

// The same, and the creation is one undo step.
void selectNewActorWithUndo(Editor& editor, Actor* actor) {
    selectNewActor(editor, actor);
    editor.recordUndo(kUndoCreated, actor, 0.0f);
}

// An object of one body part with the default picture and a circle body of radius 1.
Actor* createObjectAt(Editor& editor, double x, double y) {
    Actor* actor = editor.world->createActor(ActorObject, true);
    if (!actor) return nullptr;
    BodyPartRecord record;
    record.id = 0;
    record.parentId = -1;
    record.texturePath = "graphics/object/default.png";
    record.size = 1.0f;
    BodyPart* part = actor_add_body_part(actor, record);
    actor->makeCircleShape(1.0f, 1.0f);
    actor->x = static_cast<float>(x);
    actor->y = static_cast<float>(y);
    if (part) actor_update_body_part(actor, part);
    actor->animateBodyParts(true);
    selectNewActorWithUndo(editor, actor);
    ActorRecreatePhysics(actor);
    return actor;
}

// A bot of the first race, without map scripts, taking the relations its side lists.
Actor* createBotAt(Editor& editor, double x, double y) {
    Actor* actor = editor.world->createBot(-1, 1, x, y);
    if (!actor) return nullptr;
    actor->mapScripts.clear();
    if (const Side* side = InfoHandler::getSide(actor->getSide())) {
        for (size_t i = 0; i < side->relations.size() && i < 256; ++i)
            actor->setRelationToSide(static_cast<uint8_t>(i), true, side->relations[i]);
    }
    selectNewActor(editor, actor);
    ActorRecreatePhysics(actor);
    editor.recordUndo(kUndoCreated, actor, 0.0f);
    return actor;
}

// A terrain square of half-width 1 with metal edges and the default texture.
Actor* createTerrainAt(Editor& editor, double x, double y) {
    Actor* actor = editor.world->createActor(ActorTerrain, true);
    if (!actor) return nullptr;
    selectNewActor(editor, actor);
    Polygon outline;
    const float corners[5][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
    for (const auto& c : corners) {
        outline.addVertex(c[0], c[1], 0.0f);
        outline.vertices.back().edgeTexture = "graphics\\edges\\metal.png";
    }
    actor->makeChainShape(outline, actor->chainWidth);
    actor->setBodyPartTexture("default.png", -1);
    actor->rebuildTerrainGraphics();
    actor->x = static_cast<float>(x);
    actor->y = static_cast<float>(y);
    ActorRecreatePhysics(actor);
    editor.recordUndo(kUndoCreated, actor, 0.0f);
    return actor;
}

// One item of the type last selected, on the ground.
Actor* createItemAt(Editor& editor, double x, double y) {
    Actor* actor = editor.world->createItemOnGround(editor.lastItemType, 1, 1.0, x, y, 0.0);
    if (!actor) return nullptr;
    selectNewActorWithUndo(editor, actor);
    return actor;
}

// A white light of area 10, not on the minimap; the world is lit again at once.
Actor* createLightAt(Editor& editor, double x, double y) {
    Actor* actor = editor.world->createActor(ActorLight, true);
    if (!actor) return nullptr;
    actor->x = static_cast<float>(x);
    actor->y = static_cast<float>(y);
    actor->lightRed = actor->lightGreen = actor->lightBlue = 255;
    actor->lightArea = 10.0;
    actor->onMinimap = 0;
    selectNewActorWithUndo(editor, actor);
    editor.world->recalculateLights();
    return actor;
}

} // namespace

std::string editorTestPlayMapName() {
    const std::string& stored = getOptions().editorRunMap;
    std::string ignored;
    if (stored.empty() || !mapNameToPath("maps/", stored, ignored)) return kDefaultTestPlayMap;
    return stored;
}

void removeEditorLeftovers() {
    ModConfig& config = getModConfig();
    for (const char* folder : {"maps", "objects", "dialogue"})
        platform::removeSafeWriteLeftovers(config.getModFilePath(folder), true);
    platform::removeSafeWriteLeftovers(config.getModFilePath("script"));
    if (const std::optional<std::string> documents = platform::documentsFolder())
        platform::removeSafeWriteLeftovers(*documents + "/Tallowfen/map_backup");
}

bool Editor::canSaveMaps(bool forTestPlay) {
    ModConfig& config = getModConfig();
    if (!forTestPlay && config.activeMod.isMainMod && !isDevVersion()) {
        reportError(kMainContentRefusal, false);
        return false;
    }
    platform::createFolders(config.getModFilePath("maps"));
    // A probe file of a fresh name: opened exclusively, so an existing file is never
    // truncated or removed by the probe.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string probe = config.getModFilePath("maps/" + std::to_string(randomInt(0, 100000)) + ".tmp");
        errno = 0;
        if (std::FILE* file = std::fopen(probe.c_str(), "wx")) {
            std::fclose(file);
            std::remove(probe.c_str());
            return true;
        }
        if (errno != EEXIST) break;
    }
    reportError(kNoWriteAccess, false);
    return false;
}

void Editor::prepareWorldForSave() {
    if (!world) return;
    world->setClock(0.0f);
    world->resetStartScripts();
    for (Actor* actor : world->actors) {
        if (!actor) continue;
        actor->waitingScripts.clear();
        // The editor fades roofs under a close camera; the map keeps every roof shown.
        if (actor->type == ActorTerrain && actor->isRoof()) actor->fadeTo(0.0f, 1.0f);
        for (MapScript& script : actor->mapScripts) {
            if (script.activationType != kActivationTimed) continue;
            script.timer = randomFloat(script.minInterval, script.maxInterval);
            if (script.staggerStart) script.timer += randomFloat(0.0f, 1.0f);
        }
        if (actor->type != ActorBot) continue;
        if (const Race* race = InfoHandler::getRace(actor->getRaceId(), false))
            actor->setVariable(1, race->defaultHealth);
        actor->skills.clear();
        actor->clearTextureReplacements();
        // Race items are given again by the race when the map is loaded; the count is set
        // directly, so no wield or drop script runs.
        for (InventorySlot& slot : actor->inventory)
            if (slot.noDrop) slot.count = 0;
    }
}

void Editor::saveMapAs() {
    std::string answer;
    if (view) showFileBrowser(*view, answer, "maps", "map", "save", true);
    if (answer.empty()) return;
    const std::string name = answer + ".map";
    std::string path;
    // A name refused here was refused by the browser first, which stayed open.
    if (!modFileToSave("maps", name, path)) return;
    mapName = name;
    if (!canSaveMaps(false)) return;
    prepareWorldForSave();
    makeParentFolder(path);
    if (!saveWorld(world, path, true, nullptr)) reportError("Error saving file: " + platform::pathToShownText(path), false);
}

void Editor::saveMap() {
    if (mapName.empty() || mapName == ".\\" + editorTestPlayMapName()) {
        saveMapAs();
        return;
    }
    std::string path;
    if (!modFileToSave("maps", mapName, path)) return;
    if (!canSaveMaps(false)) return;
    prepareWorldForSave();
    makeParentFolder(path);
    if (!saveWorld(world, path, true, nullptr)) reportError("Error saving file: " + platform::pathToShownText(path), false);
}

void Editor::loadMapFromBrowser() {
    std::string answer;
    if (view) showFileBrowser(*view, answer, "maps", "map", "load", false);
    if (answer.empty()) return;
    const std::string name = answer + ".map";
    std::string path;
    if (!modFileOf("maps/", name, path)) {
        reportError("Couldn't load file " + platform::pathToShownText(answer), false);
        return;
    }
    World* open = world;
    if (!open) return;
    std::vector<uint8_t> bytes;
    if (platform::readWholeFile(path, platform::kMaxMapFileBytes, bytes) != platform::WholeFileRead::Read) {
        reportError("Couldn't load file " + platform::pathToShownText(path), false);
        return;
    }
    deselectAll();
    // A map that fails to load (damaged, cut or newer; the load reports which) gives the
    // open map back as it was, with its name and its history: a later save must never
    // write an emptied world over the file that failed.
    const std::vector<uint8_t> kept = mapFileBytes(*open, nullptr);
    const std::string keptPath = open->mapPath;
    MinimapImage keptPicture = open->minimapPicture;
    if (!loadWorldFromBytes(open, path, bytes)) {
        if (loadWorldFromBytes(open, keptPath, kept)) {
            open->minimapPicture = std::move(keptPicture);
        } else {
            // Not expected: the open map's own bytes refused. The world is empty now, so it
            // keeps no name to be saved over.
            mapName.clear();
            clearUndoHistory();
        }
        return;
    }
    mapName = name;
    resetCamera();
    World::resetAllAnimations(open);
    clearUndoHistory();
}

void Editor::startNewMap() {
    if (!view) return;
    view->clearDrawLayers();  // the box's frames would show the half-drawn toolbar row
    if (!view->messageBox("Start new map?", "Lose all unsaved changes, and start new map?", false)) return;
    deselectAll();
    mapName.clear();
    startWorld(view, true);
    world = currentWorld;
    clearUndoHistory();
}

bool Editor::prepareTestPlay() {
    if (!canSaveMaps(true)) return false;
    if (view) view->clearTextLines();
    initUserFolder();
    deleteFilesInSaveFolder(getUserSavePath("tempsave/"));

    const std::string copyName = editorTestPlayMapName();
    std::string path;
    if (!modFileOf("maps/", copyName, path)) return false;  // the default name always passes
    prepareWorldForSave();
    if (!saveWorld(world, path, false, nullptr)) {
        reportError("Error saving file: " + platform::pathToShownText(path), false);
        return false;
    }
    deselectAll();
    testPlay = TestPlayStart();
    testPlay.mapFile = copyName;
    testPlay.playName = withoutAll(withoutAll(mapName.empty() ? copyName : mapName, "./"), ".\\");
    // A map deeper than maps may lie is played, but a game on it can be neither saved nor
    // left (its copy has no name there): said now, as the test play is asked for.
    if (mapFolderLevels(testPlay.playName) > kMostMapFolderLevels && view)
        view->messageBox("Test Play",
                         mapTooDeepWords(platform::diskNameToText(testPlay.playName)) +
                             ".\nThe test play goes on, but a game on this map can be neither saved nor left. Move the "
                             "map at most " + std::to_string(kMostMapFolderLevels) + " folders below maps/ to do so.",
                         true);
    testPlay.editorMap = mapName;
    testPlay.difficulty = testPlayDifficulty;
    screenCentreOnGround(testPlay.x, testPlay.y);
    leaveRequest = EditorLeave::TestPlay;
    return true;
}

void Editor::importObjectFile() {
    std::string answer;
    if (view) showFileBrowser(*view, answer, "objects", "ob2", "load", false);
    if (answer.empty()) return;
    std::string relative;
    if (!mapNameToPath("objects/", answer + ".ob2", relative)) {
        reportError("Couldn't load file " + platform::pathToShownText(answer), false);
        return;
    }
    clearPreloadedObjFiles();
    double x = 0.0, y = 0.0;
    screenCentreOnGround(x, y);
    const std::vector<int32_t> ids = WorldCreateActorsFromFile(world, relative, x, y);
    if (ids.empty()) {
        // Nothing was made: no group and no undo record of nothing.
        reportError("Couldn't load file " + platform::pathToShownText(relative), false);
        deselectAll();
        return;
    }
    if (ids.size() == 1) {
        if (Actor* actor = world->getActor(ids[0])) {
            selectActor(actor);
            recordUndo(kUndoCreated, actor, 0.0f);
        }
        return;
    }
    multiSelection.insert(multiSelection.end(), ids.begin(), ids.end());
    createGroup(ids);
    pushUndoRecord(kUndoCreated, true, multiSelection);
}

void Editor::exportObjectFile() {
    std::string answer;
    if (view) showFileBrowser(*view, answer, "objects", "ob2", "save", true);
    if (answer.empty()) return;
    std::string path;
    if (!modFileToSave("objects", answer + ".ob2", path)) return;
    ModConfig& config = getModConfig();
    platform::createFolders(config.getModFilePath("objects"));
    makeParentFolder(path);
    std::vector<Actor*> actors;
    if (Actor* one = selected()) {
        actors.push_back(one);
    } else if (world) {
        for (int32_t id : multiSelection)
            if (Actor* actor = world->getActor(id)) actors.push_back(actor);
    }
    for (Actor* actor : actors) {
        actor->resetAnimations();
        actor->animateBodyParts(true);
    }
    // saveObjectFile reports its own failure; the index is rebuilt only for a new file.
    if (saveObjectFile(path, actors)) config.buildFileIndex();
}

void Editor::screenCentreOnGround(double& x, double& y) const {
    x = y = 0.0;
    if (!view) return;
    const vmath::Vector3 p = view->screenToWorld(static_cast<float>(view->width()) / 2.0f,
                                                 static_cast<float>(view->height()) / 2.0f, 0.0f);
    x = p.x;
    y = p.y;
}

Actor* Editor::createActorAtCentre(int32_t type) {
    if (!world) return nullptr;
    double x = 0.0, y = 0.0;
    screenCentreOnGround(x, y);
    switch (type) {
    case ActorObject: return createObjectAt(*this, x, y);
    case ActorBot: return createBotAt(*this, x, y);
    case ActorTerrain: return createTerrainAt(*this, x, y);
    case ActorItem: return createItemAt(*this, x, y);
    case ActorLight: return createLightAt(*this, x, y);
    default: return nullptr;
    }
}
