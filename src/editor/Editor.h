#pragma once
// The built-in map editor's one object. GameEngine::startEditor creates it on an editor
// world and GameEngine::stopGame deletes it; once per engine frame the engine calls
// runFrame, which runs the editor's logic (update), draws the world, its border and the
// editor's overlays, the GUI, and presents the picture. It owns the editor's camera, the
// selection, the clipboard, the undo and redo history, the toolbar's icons, the tool
// flags and the panels' state records. Main thread only.
//
// The selection is held by actor id, never by a kept pointer: `selectedActor` names the
// actor (its id and creation serial), and `selected()` looks it up in the world each time
// it is asked, answering null when the actor is gone, is being removed, or its slot now
// holds another actor. Code that selects calls `holdSelected(actor)` (null drops it);
// everything else reads `selected()`. Nothing outside the selection operations writes
// `selectedActor`.
//
// Leaving: the toolbar never stops the game from inside the editor's frame. It sets
// `leaveRequest` and update and runFrame return true; the engine's frame then performs the
// request after runFrame returned (which deletes the editor).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/BotPanel.h"
#include "editor/EditorUndoRecord.h"
#include "editor/FloorEditorPanel.h"
#include "editor/ObjectPanel.h"
#include "editor/TerrainPanel.h"
#include "editor/UndoInterface.h"
#include "engine/ByteStream.h"

class Actor;
class GameEngine;
class LoadedTexture;
class View;
class World;

// The toolbar's icons, in the order they are loaded.
enum EditorIcon : int32_t {
    kIconExit,
    kIconSave,
    kIconLoad,
    kIconPhysicsOn,
    kIconPhysicsOff,
    kIconPhysicsDebug,
    kIconSettings,
    kIconObject,
    kIconNewMap,
    kIconBot,
    kIconTerrain,
    kIconItem,
    kIconLight,
    kIconPathTool,
    kIconFloorTools,
    kIconSound,
    kIconZoom,
    kIconPlay,
    kIconScript,
    kIconReset,
    kIconHelp,
    kIconDifficulty,
    kEditorIconCount
};

// Drag states of `dragMode`.
constexpr int32_t kDragNone = 0;
constexpr int32_t kDragMove = 1;
constexpr int32_t kDragRotate = 2;
constexpr int32_t kDragPan = 5;
constexpr int32_t kDragBox = 11;

// What the engine does after runFrame returned true.
enum class EditorLeave : int32_t {
    None,
    ToTitle,  // stop the game and enter the title screen
    TestPlay, // start the test play described by Editor::testPlay
};

// The selected actor as its id and the creation serial of the actor it named.
struct SelectedActorRef {
    int32_t id = -1;
    uint64_t serial = 0;
};

class Editor : public UndoInterface {
public:
    // The editor on the view and the world it edits (the engine's, once it has made them).
    Editor(GameEngine* engine, View* view, World* world);
    // Logs "Shut down editor. \n", frees the history, drops the selection and logs
    // "Editor closed. \n". The world is left as it is.
    ~Editor() override;
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    // ---- the record, in this order ----
    GameEngine* engine = nullptr;
    View* view = nullptr;
    World* world = nullptr;
    bool roofsHidden = false;  // the eye is inside a roof's band; picking skips roofs
    int32_t testPlayDifficulty = 0;
    float cameraTilt = 0.0f;  // radians from straight down, 0..kMaxCameraTilt
    float cameraX = 0.0f;     // the ground point the camera looks at
    float cameraY = 0.0f;
    float cameraDistance = 45.0f;  // eye to that point, kMinCameraDistance..kMaxCameraDistance
    SelectedActorRef selectedActor;  // read through selected()
    ByteStream clipboard;
    bool clipboardFull = false;
    int32_t toolDragMode = 0;  // the terrain vertex tools' drag; not 0 suspends the mouse selection
    float dragAnchorX = 0.0f;
    float dragAnchorY = 0.0f;
    float gridOffsetX = 0.0f;
    float gridOffsetY = 0.0f;
    int32_t dragMode = kDragNone;
    std::vector<std::unique_ptr<EditorUndoRecord>> undoRecords;  // oldest first
    std::vector<std::unique_ptr<EditorUndoRecord>> redoRecords;
    std::vector<int32_t> multiSelection;  // actor ids
    BotPanel botPanel;
    bool pathToolOpen = false;
    int32_t lastItemType = 1;
    TerrainPanelState terrainPanel;
    bool pointerFree = true;              // per frame: the mouse acts on the world
    bool selectionReleaseAllowed = true;  // per frame: Delete and a right click may act
    ObjectPanel objectPanel;
    float gridStep = 0.5f;
    bool floorEditorOpen = false;
    FloorEditorPanel floorEditor;
    int32_t editGroup = -1;
    bool mapSettingsOpen = false;
    float editorTime = 0.0f;  // seconds since creation
    bool physicsOn = false;
    float rowHeight = 0.0f;   // the toolbar row's height as a fraction of the screen height
    bool soundscapesOpen = false;
    int32_t soundscapeChoice = 0;
    bool drawScene = true;    // per frame: the world and the overlays are drawn
    std::string mapName;      // below "maps/", with ".map"
    uint32_t lastUndoTime = 0;  // platform::tickCount of the last recorded snapshot
    std::string idText;
    int32_t idTextBox = 0;
    std::array<LoadedTexture*, kEditorIconCount> icons{};

    // Set by the toolbar when it returns true.
    EditorLeave leaveRequest = EditorLeave::None;

    static constexpr float kMinCameraDistance = 5.0f;
    static constexpr float kMaxCameraDistance = 6000.0f;
    static constexpr float kMaxCameraTilt = 0.942477822303772f;
    static constexpr float kRotateRadiusPixels = 48.0f;

    // ---- the selected actor ----
    // The selected actor, looked up in the world now; null when there is none.
    Actor* selected() const;
    // Makes the actor the selected one (null: none). Only the selection operations call it.
    void holdSelected(Actor* actor);

    // ---- frame ----
    // One frame; true when the editor is to be left (see leaveRequest), nothing drawn then.
    bool runFrame(float dt);
    // The editor's logic of one frame; true as runFrame. Called only by runFrame.
    bool update(float dt);
    // The drawing half of runFrame, after update: clear, scene (while drawScene), border
    // and overlays, GUI, present, then the sound.
    void drawFrame(float dt);
    // Zoom, pan and tilt from this frame's input, then the view's camera.
    void updateCamera(float dt);
    // The camera looks at the world's start position; tilt and distance stay.
    void resetCamera();
    // The mouse is over the toolbar row or the 32 x 32 pixel lower right corner.
    bool isPointerOverToolbar() const;
    // The toolbar row for one frame; true when the editor is to be left.
    bool runToolbar(float dt);
    // Roofs fade out while the eye is inside a roof's band at the screen centre.
    void updateRoofFading(float dt);
    // The markers, grid, selection and handles over the scene (draw layer 0).
    void drawOverlays();
    // The world's limits as four lines.
    void drawWorldBorder();

    // ---- selection, moving, clipboard and groups ----
    // Called by the toolbar, the panels and update; the handlers once per frame by update.
    void selectActor(Actor* actor);
    void deselectAll();
    void createGroup(const std::vector<int32_t>& ids);
    void handleMouse();
    void handleKeys();
    // The group buttons in the toolbar row from x (a fraction of the screen width).
    void showGroupButtons(float x, float dt);

    // ---- undo and redo ----
    void recordUndo(int32_t kind, Actor* actor, float minSeconds);
    // One snapshot of the actors of the ids (pushUndoRecord) under the same interval rule.
    void recordUndo(int32_t kind, const std::vector<int32_t>& ids, float minSeconds);
    void pushUndoRecord(int32_t kind, bool clearRedo, const std::vector<int32_t>& ids);
    void pushRedoRecord(int32_t kind, const std::vector<int32_t>& ids);
    void clearUndoHistory();
    void takeUndoSnapshot(void* object) override;
    // Ctrl+Z and Ctrl+Y: one step back or forward; false when that list is empty.
    bool undoLast();
    bool redoLast();

private:
    // ---- steps of the selection, clipboard and undo operations ----
    // Makes the actor the single selection whatever its groups (selectActor's last step).
    void selectAlone(Actor* actor);
    // Ctrl+V: the clipboard's actors made anew (EditorClipboard.cpp).
    void pasteClipboard();
    // Undo and redo of the three kinds of record (EditorUndo.cpp).
    void restoreChangedActors(EditorUndoRecord& record, bool stopAtMissing);
    void removeListedActors(const EditorUndoRecord& record, bool stopAtMissing);
    void recreateListedActors(EditorUndoRecord& record, bool recalculateLights);

public:
    // ---- map commands (EditorMapCommands.cpp) ----
    // Save As: a name from the file browser below "maps/", then the checks and the save.
    void saveMapAs();
    // Save: Save As while the map has no name of its own, else the checks and the save.
    void saveMap();
    // The checks before a map is written: the main content only in developer mode (not
    // asked for a test play) and a writable "maps/" folder of the active mod.
    bool canSaveMaps(bool forTestPlay);
    // Brings the world to its start state before it is written.
    void prepareWorldForSave();
    void loadMapFromBrowser();
    void startNewMap();
    // Writes the test-play copy and fills testPlay; true when the engine is to start it.
    bool prepareTestPlay();
    void importObjectFile();
    void exportObjectFile();
    // One new actor of that type under the screen's centre, selected, with one undo record.
    Actor* createActorAtCentre(int32_t type);
    // The ground point under the screen's centre.
    void screenCentreOnGround(double& x, double& y) const;

    // What Test Play hands to the engine (leaveRequest TestPlay).
    struct TestPlayStart {
        std::string mapFile;     // the copy's name below "maps/"
        std::string playName;    // the editor's name without "./", as on disk; the session knows
                                 // the map by it as the game's text (platform::diskNameToText)
        std::string editorMap;   // the name the editor takes back afterwards
        int32_t difficulty = 0;
        double x = 0.0;
        double y = 0.0;
    };
    TestPlayStart testPlay;
};

// The map name the editor's test play writes its copy to, below "maps/": the options'
// name, or "editor_run.map" when the stored name would not stay inside the folder.
std::string editorTestPlayMapName();

// What saves of an earlier editor run left when the program was killed in the middle: the
// safe write's temporary files ("<name>.tallowfen-write-<six letters>.tmp") in the folders
// the editor writes, the active mod's "maps/", "objects/" and "dialogue/" (with their sub-folders),
// "script/" (the ini files it changes) and "<documents>/Tallowfen/map_backup/", that no
// running save (of another game) holds. Nothing else is touched, not even a modder's
// "ideas.backup.tmp" or other files ending in ".tmp". Called when the editor starts.
void removeEditorLeftovers();

