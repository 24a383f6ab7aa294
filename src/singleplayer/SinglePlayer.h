#pragma once
// The single-player session: the running game or the title screen's live world, its
// update and its frame, the player's file and the session's windows and services.
// Main thread only.
#include <array>
#include <cstdint>
#include <string>
#include <map>
#include <vector>

class Actor;
class Editor;
class FerrowsGUI;
class GameMenu;
class LoadedTexture;
class View;
class b2Joint;
struct ItemType;

// The slot the game start makes the player character in (World::createBot). Whether an
// actor is the player is asked of isPlayerActorId, never of this number: the title
// screen's and the editor's worlds may hold an ordinary bot in slot 0.
constexpr int32_t kPlayerId = 0;

// True when the id is the running game's player character: the session's player id
// (SinglePlayer::getPlayerId), so never on the title screen (no player) or in an editor
// world. The one test of "the player" for every subsystem.
bool isPlayerActorId(int32_t actorId);

// ---- the session's state, by lifetime ----
// Every field of the session lives in one of the groups below, the group of its lifetime,
// with its default at its declaration; SinglePlayer derives from all of them, so a field is
// reached by its own name (session.mapName, s.menuOpen). A new field goes into the group of
// its lifetime, with its default written where it is declared:
//   SessionProgramState   lives for the program's run; a game start leaves it alone (or
//                         sets it from the new map and player, not from a default)
//   SessionStartChoice    set by every start from its arguments before it writes anything;
//                         a start the player gives up puts it back
//   SessionNewGameState   every start gives it its defaults
//   SessionSavedState     every start gives it its defaults, then the player file its
//                         saved values (the player file's one list: PlayerFileSession.cpp)
//   SessionFrameState     lasts one frame: set again by every frame that uses it
// The start assigns fresh groups (SessionStart.cpp); the tests compare the groups a start
// resets after a played game with a fresh program's. Actors are held by id: the world owns
// them and may remove them between frames, so every use looks the id up again.

// Lives for the program's run.
struct SessionProgramState {
    View* view = nullptr;               // the view the session draws and reads input with
    FerrowsGUI* gui = nullptr;          // the in-game GUI of the running game (owned); null while none
    GameMenu* menu = nullptr;           // the title/pause menu's state (owned)
    LoadedTexture* combatModeIcon = nullptr;    // "gui/combatmode.png"
    LoadedTexture* highlightIcons[5] = {};      // "gui/highlight0.png" to "gui/highlight4.png"
    LoadedTexture* attackIcons[3] = {};         // "gui/attack0.png" to "gui/attack2.png"
    LoadedTexture* infinityIcon = nullptr;      // "gui/infinity.png"
    double hudAnchorX = 0.0, hudAnchorY = 0.0; // HUD layout numbers set by loadHudIcons; saved
    float minimapZoom = 5.0f;           // 5 when a start makes a player; saved
    // Set by every start from the new map and player.
    double focusX = 0.0, focusY = 0.0;  // the point the camera looks at; the listener without a player
    double cameraHeight = 0.0;          // current camera height over the camera target
    double cameraTargetElevation = 0.0; // current elevation of the camera target
    uint8_t pauseOnFirstFrame = 0;      // the first frame after a start keeps the world paused
    uint8_t loadMapMusic = 1;           // the start loads the new map's music; set again after each start
    // The map change asked for, performed by the next update.
    std::string nextMap;                // map file name requested for the next update; empty: none
    int32_t nextMapEntryItemType = 0;   // item type marking the entry point on it; below 1: none
    uint8_t nextMapFresh = 0;           // the requested map is read from "maps/" even when saved
    uint8_t returnToEditorPending = 0;  // end the game and start the editor on the next frame
    // Set by script action 165: at the next frame the session returns to the title screen.
    uint8_t returnToTitle = 0;
    // The world mouse.
    uint8_t worldPressHeld = 0;         // the mouse is held in the world to walk the player
    // The left button went down over the HUD or a window: until it is up it takes, carries,
    // drags, uses, talks to and walks to nothing in the world, even when the window closed
    // under the mouse before the button came up.
    uint8_t pressTakenByGui = 0;
    int32_t dragActorId = -1;           // the dragged object's actor id
    double dragRadius = 20.0;           // how far from the player an object can be dragged
    float dragElevation = 0.0f;         // the plane height of the running drag
    double useTargetIconX = 0.0, useTargetIconY = 0.0; // screen point of the use-target icon
    int32_t targetSelectionRequester = 0; // the kind of target asked for; only 0, a ground point, is picked
    std::string targetSelectionPrompt;    // the prompt followed by " (right click to cancel)"
    // The player's side of the update.
    double playerSpeedFactor = 1.0;     // 1 + agility x agilityMultiplier, renewed by every update
    double soundscapeTimer = 0.0;       // frame time gathered for the soundscape update (every 0.1 s)
    uint8_t rangedWeaponWielded = 0;    // the wielded weapon is a ranged one
    uint8_t terrainFadedForPlayer = 0;  // every Roof terrain fades out
    uint8_t playerUpdated = 0;          // the first player update of the run happened
    uint8_t showUI = 1;                 // the HUD and the game windows are drawn
    uint8_t hungerHintShown = 0;        // the hunger hint has been shown
    double idleTime = 0.0;              // seconds the player has been idle
    double viewHalfWidth = 0.0, viewHalfHeight = 0.0; // half the visible ground, after every camera update
    double cameraFollowBoost = 1.0;     // multiplier of the camera height easing; falls back to 1
    double reticleTime = 0.0;           // seconds the attack reticle has pulsed
    struct ScreenText {
        std::string text;        // after the text macros
        std::string secondText;
        double first = 0.0, second = 0.0;
        int32_t number = 0;
        double shownTime = 0.0;  // 0 when added
        uint8_t flag = 0;        // set on the first entry: the soundscapes are muted
        int32_t secondFlag = 0;  // 0 when added
        std::string thirdText;
        double third = 0.0, fourth = 0.0, fifth = 0.0;
        // The screen-text window's portrait ("graphics/portraits/" + third text), looked up
        // at its first draw; a reference the window gives back when it closes.
        LoadedTexture* portrait = nullptr;
    };
    std::vector<ScreenText> screenTexts; // while not empty the world pauses and combat input is off
    int32_t conversationPartner = -1;   // the trading partner's actor id; -1 none
    uint8_t cheatsEnabled = 0;          // the debug keys are enabled (Shift+'5' runs the clock fast)
    uint8_t timeScaleCancellable = 0;   // Esc or a nearby enemy ends the running time scale
    std::string timeScaleText;          // shown while a cancellable time scale runs
    double timeScaleTextWidth = 0.0;    // measured width of that text; 0 until measured
    // Set when a bot's path debugging is switched on (Shift+F5).
    bool pathDebug = false;
    // The music controller's override track and its flag (playMusicTrack).
    std::string overrideMusic;
    bool overrideMusicFlag = false;
    // The debug give-item picker's own state (the item list panel keeps it between frames).
    int32_t giveItemPickerState = 0;
    // The open document (openDocument).
    std::string documentPicture;        // the open document; empty: none
    std::string documentBackground;
    std::string documentText;
    uint8_t documentBookLayout = 0;     // two pages side by side
    int32_t documentFont = 0;           // the viewer's font kind
    double documentScaleX = 1.0, documentScaleY = 1.0; // size factors of the background
    // The open container's flags (openContainer).
    uint8_t containerRemoveWhenEmpty = 0; // the open container goes when closed empty
    uint8_t containerOwnerEquips = 0;     // handed to the inventory window
    // The update's counters (the engine's tests read them).
    int32_t updates = 0;
    float lastUpdateDt = 0.0f; // the elapsed time the last update got
};

// Set by every start from its arguments before it writes anything.
struct SessionStartChoice {
    uint8_t startedFromEditor = 0;      // after death the player returns to the editor
    bool testPlay = false;              // the game was started by the editor's test play
    uint8_t menuOpen = 0;               // the title/pause menu is open instead of the game windows
    uint8_t enterMapScriptsPending = 0; // the next update runs every actor's EnterMap scripts
    bool operator==(const SessionStartChoice&) const = default;
};

// Every start gives these their defaults.
struct SessionNewGameState {
    uint8_t showDebugInfo = 0;          // the scene render draws its debug overlay
    int32_t pressedActorId = -1;        // the actor with a use script the left button went down on
    double soundUpdateTimer = 0.0;      // frame time gathered for the sound engine's update
    uint8_t logbookOpen = 0;            // the quest log window is open
    uint8_t inventoryOpen = 0;          // the inventory window is open
    uint8_t inConversation = 0;         // a conversation is running
    int32_t playerId = -1;              // the player character's actor id (kPlayerId while a game runs)
    uint8_t inputDisabledBeforeMenu = 0; // the view's input state when the menu opened
    int32_t conversationPartnerId = -1; // the actor the player talks to (no script may remove it)
    int32_t partnerActorId = -1;        // framed with the player while a window is open; -1 none
    LoadedTexture* useTargetIcon = nullptr;     // drawn over the actor the player walks to use
    int32_t tutorialItemType = -1;      // the item whose tutorial the HUD and inventory show; -1 none
    int32_t useTargetId = -1;           // the actor the player walks to use; -1 none
    int32_t worldDragItemId = -1;       // item actor dragged from the ground with the mouse
    b2Joint* dragJoint = nullptr;       // the joint by which the mouse drags an object (the old world's goes with it)
    // The player picking a point for a script (the target-picking action).
    enum TargetSelectionState : int32_t {
        TargetSelectionNone = 0,
        TargetSelectionWaiting = 1,   // waiting for a click
        TargetSelectionCancelled = 2, // right click
        TargetSelectionPicked = 3,
    };
    int32_t targetSelectionState = TargetSelectionNone;
    int32_t selectedTargetId = -1;      // the marker actor placed at the picked point
    int32_t containerId = -1;           // the container open in the inventory window; -1 none
    uint8_t levelUpWindowOpen = 0;      // the level-up window is open
    int32_t combatZoom = 0;             // -1 ranged weapon wielded, 2 melee attack, else 0
    double levelUpDelay = 0.0;          // seconds until a pending level-up is granted; 0 none
    uint8_t combatPaused = 0;           // the pause key paused the world
    uint8_t playerDead = 0;             // the player's health fraction reached 0 or less
    // The screen fade: toward 1 covers the screen with the colour, toward 0 clears it.
    double fadeTarget = 0.0;
    double fadeDuration = 2.0;
    double fadeTimeLeft = 2.0;
    double fadeOpacity = 1.0;
    uint8_t fadeColour[4] = {0, 0, 0, 255}; // red, green, blue, alpha
    double fadeHoldTime = 0.0;
    std::string fadeText;               // shown centred during the fade
    double cameraOffsetX = 0.0, cameraOffsetY = 0.0; // the camera's screen offset (conversation framing)
    double lastRevealX = 0.0, lastRevealY = 0.0;      // the player's position at the last minimap reveal
    double combatMusicTimer = 0.0;      // seconds of combat music left after the last fight
    uint8_t areaMapOpen = 0;            // the local area map is shown
    uint8_t worldMapOpen = 0;           // the world map is shown
    uint8_t timedSaveAnnounced = 0;     // the timed save's notice was drawn in the previous frame
    uint8_t giveItemPickerOpen = 0;     // the debug give-item picker is open
    uint8_t lowHealthPauseDone = 0;     // the low-health pause fired and waits for health to recover
    uint32_t playTimeClockStart = 0;    // millisecond time at which playTimeStored was taken; the start's time
    int32_t flashActorId = 0;           // the actor to highlight briefly on the next frame
    double timeScale = 1.0;             // applied while a time scale runs
    double timeScaleTimeLeft = 0.0;     // seconds left of the running time scale
    uint8_t menuResetPending = 0;       // the menu returns to the title page on the next frame
    uint8_t dialogueAnimationsOff = 0;  // no dialogue animations in conversations (set by a script)
    double cameraTiltCurrent = 0.0;     // the current tilt, easing toward the chosen one; the mod's TiltDefault at a start
    // The name of the session's copies of the current map (in "tempsave/" and a save slot):
    // the map file the start read it from, as the game's text (mapCopyNameOf), whatever
    // spelling of mapName led there; the start's map. Made again at every start, not saved.
    std::string mapCopyName;
    bool operator==(const SessionNewGameState&) const = default;
};

// Every start gives these their defaults; the player file keeps them.
struct SessionSavedState {
    float cameraSpeed = 1.0f;           // speed factor of the camera's easing
    int32_t cameraSpeedUnlimited = 1;   // 0: the focus moves at most 10 x cameraSpeed units a second
    float cameraHeightOverride = -1.0f; // a fixed camera height goal when 0.001 or more
    uint8_t levelUpFlag = 1;            // a delayed level-up was granted; the HUD's level notice
    // Read by the script conditions: started quests, the map name, test play, the time scale.
    struct QuestState {
        std::string name;  // the quest's id (its section name)
        std::string state; // the key of the current state; empty right after the start
        bool completed = false;
        bool active = false;
        bool operator==(const QuestState&) const = default;
    };
    std::vector<QuestState> quests;     // in start order
    std::string mapName;                // the current map's file name, relative to "maps/"; the start's map
    std::vector<std::string> talents;   // the talents the player has learned
    std::string topCaption;             // drawn at the top of the text-message area
    int32_t cameraActorId = 0;          // the actor the camera follows instead of the player
    std::vector<uint16_t> uniqueItemsFound; // item types already handed out as unique items
    uint8_t minimapVisible = 1;         // the minimap is drawn and its key works
    uint8_t minimapRevealOn = 1;        // the minimap is revealed around the player every frame
    struct OpenedArea {
        std::string name;    // a world-map location's name
        uint8_t visited = 0; // set by a start whose map is the location's map
        bool operator==(const OpenedArea&) const = default;
    };
    std::vector<OpenedArea> openedAreas; // world-map areas the player may travel to
    int32_t difficulty = 0;             // -1 easy, 0 normal, 1 hard, 2 impossible; the start's argument
    double playTimeStored = 0.0;        // play time in seconds up to playTimeClockStart
    double cameraZoom = 0.0;            // the player's zoom offset of the camera height goal
    double timedSaveTimer = 0.0;        // seconds of play since the last timed save
    struct MapMarker {
        std::string mapFileName; // the map it lies on
        std::string name;
        double x = 0.0, y = 0.0;
        uint8_t silent = 0;      // added without the "Found " notice
        bool operator==(const MapMarker&) const = default;
    };
    std::vector<MapMarker> mapMarkers;  // places found on local maps
    uint8_t travelAllowed = 1;          // 0: the world map refuses to travel
    int32_t rememberedMeleeWeapon = 0;  // item types of the remembered weapons
    int32_t rememberedRangedWeapon = 0;
    struct StatusEffect {
        uint8_t finished = 0;      // over; reused by the next effect added
        std::string name;          // the key of the operations on it
        std::string text;          // shown with the icon
        std::string picture;       // icon file name under "graphics/items/"
        double timeLeft = 0.0;     // counted down; 0 or less when added: never counts down
        std::string furtherText;
        LoadedTexture* icon = nullptr; // "graphics/items/" + picture, else "graphics/default.png"
        bool operator==(const StatusEffect&) const = default;
    };
    std::vector<StatusEffect> statusEffects; // timed effects shown on the HUD
    uint8_t highlightToggled = 0;       // the toggle-highlight key turned the name highlight on
    float cameraTilt = 0.0f;            // the tilt chosen with the tilt keys (TiltMin..TiltMax); the mod's TiltDefault at a start
    std::map<std::string, double> globalFlags; // exact, case-sensitive names
    bool operator==(const SessionSavedState&) const = default;
};

// Lasts one frame: each frame that uses it sets it again.
struct SessionFrameState {
    uint8_t guiTookMouse = 0;           // the HUD or a window used the mouse in this frame
    uint8_t windowClicked = 0;          // the inventory or trade window was clicked in this frame
    uint8_t tradePressSeen = 0;         // the left button went down while the trade window was shown
    int32_t hoveredActorId = -1;        // the actor under the mouse in this frame
    uint8_t keyboardMoving = 0;         // the movement keys moved the player in this frame
    uint8_t reticleShown = 0;           // the combat bar showed the attack reticle in this frame
    uint8_t targetChanged = 0;          // the use target was cleared in this frame
};

class SinglePlayer : public SessionProgramState,
                     public SessionStartChoice,
                     public SessionNewGameState,
                     public SessionSavedState,
                     public SessionFrameState {
public:
    SinglePlayer();
    ~SinglePlayer();
    SinglePlayer(const SinglePlayer&) = delete;
    SinglePlayer& operator=(const SinglePlayer&) = delete;

    // Map scripts, actors, player scripts, audio, map change, autosave.
    void update(float dt);
    // Draws one frame: its housekeeping, then one screen (screen texts, world map, area map,
    // menu, conversation or play) and the scene (FrameRender.cpp). Nothing without a view.
    void render(float dt);
    // Binds the session to the view and loads the HUD textures; resets map and player.
    void loadHudIcons();
    // The view's device is about to be reset, and was reset: the GUI's minimap target
    // goes and is rebuilt (SessionWindows.cpp).
    void onDeviceLost();
    void onDeviceReset();

    // The player's actor in the live world; null outside a game.
    Actor* getPlayer() const;
    // The view the session draws and reads input with: its own, else the global one (a
    // session no game start has bound yet).
    View* getView() const;
    // The player's actor id; -1 while the live world is an editor world.
    int32_t getPlayerId() const;
    // The debug keys are on (the cheat flag; Shift+'5' runs the world clock fast).
    bool areDebugKeysEnabled() const { return cheatsEnabled != 0; }
    // playTimeStored + the seconds since playTimeClockStart (unsigned 32-bit milliseconds).
    double getPlayTime() const;
    std::string getMapName() const { return mapName; }
    int32_t getDifficulty() const { return difficulty; }
    void setDifficulty(int32_t value) { difficulty = value; }
    float getMinimapZoom() const { return minimapZoom; }
    void setMinimapZoom(float value) { minimapZoom = value; }
    bool isInventoryOpen() const { return inventoryOpen != 0; }
    bool getLevelUpFlag() const { return levelUpFlag != 0; }
    bool wasStartedFromEditor() const { return startedFromEditor != 0; }
    // A game can be saved: the view takes input and did so when the menu opened (not while a
    // script or a conversation holds the input).
    bool canSave() const;

    // ---- operations (the calls the scripts, combat and the GUI use) ----
    // Opens the conversation with that actor (nothing without its dialogue or a player); its
    // brain gets a talk cooldown of 3 s and drops its follow and look tasks on the player.
    void startConversation(int32_t actorId);
    // Adds to the player's mana variable (31).
    void addPlayerMana(double amount);
    // A bot with a pending auto difficulty is scaled to the player's party (health, maximum
    // health, experience on death) once it comes within 10 units of the player; its
    // autoDifficulty is then 0 (AutoDifficulty.cpp).
    void applyAutoDifficulty(Actor& bot);
    // Records the player's weapon (an item type id) as the remembered melee or ranged weapon:
    // only the weapon sets "melee" and "ranged" are kept (RememberedWeapons.cpp).
    void rememberWeapon(const ItemType& itemType);
    // ---- the world mouse: hover, clicks on actors, drags (ActorHover.cpp, WorldMouse.cpp) ----
    // The pass of every frame: the hover, a dragged body, a ground item on the mouse, the
    // walk to the interaction target and walking by mouse. Requires a player.
    void handleWorldMouse();
    // What lies under the mouse (the world point mx, my) and what a click on it does.
    void updateHover(double mx, double my);
    // A mouse joint from the world's ground body to the actor's body, aimed at (x, y); z is
    // the height of the plane the drag target is taken on.
    void beginObjectDrag(Actor& actor, float x, float y, float z);
    // Taking an item the owner (a bot) owns: true at once without an owner or from an enemy;
    // else the steal question, and a yes makes the owner run its race's stolen-item script
    // or cry "Thief!" and turn hostile.
    bool confirmTakeOwnedItem(Actor* owner, Actor& item);

    // The value of the game's global flag of that name; 0 when never set.
    double getGlobalFlag(const std::string& name) const;
    void setGlobalFlag(const std::string& name, double value);

    int32_t getTargetSelectionState() const { return targetSelectionState; }
    // Stores the requester and the prompt with " (right click to cancel)" appended; waits for a click.
    void beginTargetSelection(int32_t requester, const std::string& prompt);
    void resetTargetSelection() { targetSelectionState = TargetSelectionNone; }
    // The picked actor, or null when it is gone or nothing was picked.
    Actor* getSelectedTarget() const;

    // The actor the player walks to in order to use it; null when none or gone.
    Actor* getInteractionTarget() const;
    // Sets the use target (an actor id, -1 none) and lowers targetChanged; ignored while the
    // player's brain holds a stop task (ContainersAndTargets.cpp).
    void setInteractionTarget(int32_t actorId);
    // Clears the use target; when one was set, targetChanged is raised.
    void clearUseTarget();

    // The state of that quest id (exact); none and `start`: the quest is started with its
    // message and the sound "questStarted" (Quests.cpp). Valid until the list changes.
    QuestState* findOrStartQuest(const std::string& questId, bool start);
    bool hasQuest(const std::string& questId) const;
    bool isQuestCompleted(const std::string& questId) const;

    // Script actions 64-127: map markers, screen texts and the conversation partner they
    // must not remove (documents and containers: see below).
    // A marker on the current map unless one lies at that point already (any name); shows
    // "Found " + name unless silent.
    void addMapMarker(const std::string& name, bool silent, double x, double y);
    // Queues a timed text on the screen (the first text after the text macros).
    void addScreenText(const std::string& text, const std::string& secondText, int32_t colour, bool flag,
                       const std::string& thirdText, double first, double second, double third, double fourth,
                       double fifth);

    // Item use: the unique items random items handed out in this game.
    bool isUniqueItemFound(int32_t itemTypeId) const;
    // Kept once; emptied when a game starts.
    void markUniqueItemFound(int32_t itemTypeId);

    // ---- used by script actions 0-63: travel, conversation, world map, status effects ----
    // Stores the map change for the next frame (the map name as given; the start makes a
    // path of it only through mapNameToPath).
    void requestMapChange(const std::string& mapFileName, int32_t entryPoint, bool loadMusic, bool fresh);
    // A conversation is running; setConversationPartner sets the partner and marks one running.
    bool isInConversation() const { return inConversation != 0; }
    void setConversationPartner(const Actor& partner);
    // Moves the player actor and the camera; for now only noted for the tests.
    void updatePlayerMovement(float seconds, bool immediate);
    // Opens (with the flag, first the areas of the current map) or closes the world map.
    void showWorldMap(bool show);
    // Adds the world-map location unless an area of that name is open; whether it was added.
    bool openArea(const std::string& locationName);
    // Replace: the first entry of that name (finished or not) is overwritten; otherwise the
    // first finished entry is reused, else the list grows.
    void addStatusEffect(const std::string& name, const std::string& text, const std::string& picture, float seconds,
                         const std::string& furtherText, bool replace);
    void endStatusEffect(const std::string& name);
    void addStatusEffectTime(const std::string& name, float seconds);

    // ---- used by script actions 192-254: quests (Quests.cpp), the screen fade, music ----
    // Starts the quest when needed and marks it completed with that state, announced by
    // "Quest completed: " and the sound "questComplete"; completed quests move in front of
    // the others. A quest completed before is left alone.
    void completeQuest(const std::string& questId, const std::string& stateKey);
    // Starts the quest when needed and takes the state with its "<quest>: <state text>"
    // message (none for the active quest) and "questUpdated"; forwardOnly: only a state
    // later in the quest's order than the current one (an unknown key counts as the first).
    void setQuestState(const std::string& questId, const std::string& stateKey, bool forwardOnly);
    // A fade toward the colour (four bytes from the lowest up: red, green, blue, alpha) over
    // the seconds, with the hold time and a centred text; back to clear over the seconds.
    void fadeScreen(float seconds, uint32_t colour, double holdTime, const std::string& text);
    void setScreenFadeTime(float seconds);
    // The music controller's override track and its fade-out (noted only).
    void playMusicTrack(const std::string& name, bool flag);
    void fadeOutMusic();

    // ---- used by script actions 128-191: time scale, followers, the player actor ----
    // A timed change of the game's speed; `endEarly`: Esc or an enemy in sight ends it. A
    // scale that is not a finite number of 0 or more, or a duration that is not finite,
    // starts nothing.
    void startTimeScale(double scale, float seconds, bool endEarly, const std::string& text);
    // Places every bot led by the player at a random point within 2 units of the player
    // that the path graph connects to the player with a free line, else on the player;
    // the bot's path is dropped and its new place remembered (SessionStart.cpp).
    void gatherFollowers();
    // Makes the actor the player's actor and its id the player id (null: no player).
    void setPlayer(Actor* actor);
    // The view is about to be destroyed: the in-game GUI (whose pictures and device objects
    // are the view's) is deleted and the view and HUD pictures are forgotten. The session
    // outlives the engine's view, so nothing of it may be touched afterwards.
    void releaseView();

    // ---- the frame's logic step and the player's windows (SessionUpdate.cpp, SessionWindows.cpp) ----
    // Mana clamp, healing from food, food use and the hunger hint of the player's party.
    void updatePartyNeeds(float seconds);
    // Death, time scale, status effects, world bounds, speed factor, delayed level-up,
    // roofs, combat music and keyboard walking.
    void updatePlayerState(float seconds);
    // The player has been idle for more than 3 seconds (anything busy resets idleTime).
    bool isPlayerIdle();
    // Fades the Roof terrains around the player out, or back in.
    void fadeTerrainNearPlayer(float seconds);
    // Ends a running cancellable time scale at once.
    void cancelTimeScale();
    // The combat bar: queued skills, ammunition, the attack reticle, "Cancel Combat", the
    // ammunition running out and the low-health pause (CombatBar.cpp).
    void updateCombatBar(float seconds);
    // Opens or closes the inventory window (an open loot window closes with it).
    void ToggleInventory();
    // Toggles the logbook window; an open inventory closes first.
    void setLogbookOpen();
    // Ends the running conversation: the partner's last line closes it, every body wakes.
    void endConversation();
    // Stops the "dragging" loop sound on every actor of the world.
    void stopDragSounds();
    // The actor has a Use or UseAsUI script (a World::ActorFilter).
    static bool hasUseScriptFilter(Actor* actor, void* userData);
    // The name highlight: names of nearby items, usable objects and bots.
    void updateHighlight();

    // ---- session services: the area map's markers and travel ----
    // Copies of the current map's markers, x and y turned into map fractions
    // (x / (2 x map size) + 0.5); empty without a world.
    std::vector<MapMarker> getMapMarkersOnMap() const;
    // Places the player at the point of the map fractions, looks there and gathers the
    // followers (travel on the area map).
    void movePlayerToMapPoint(double fx, double fy);

    // ---- game start, map change and end (SessionStart.cpp) ----
    // Ends the running game: the highlight pictures are forgotten, the files of the
    // session's "tempsave/" folder deleted, the player, the use-target icon, the view's fog
    // and the in-game GUI let go.
    void endGame();
    // Removes the player's actor from the live world (the editor starts); no player after.
    void removePlayer();

    // ---- the play frame: camera (SessionCamera.cpp), frame render (FrameRender.cpp) ----
    // Moves the camera by the frame seconds: focus, height, target elevation, tilt and
    // screen offset ease toward their goals; snap puts each on its goal at once.
    void updateCamera(float seconds, bool snap);
    // Opens the pause menu on its pause page and pauses the sound categories 0 to 2.
    void openMenu();

    // ---- experience, levels and talents (Experience.cpp) ----
    // The level-up window's end: "levelup", each attribute index 0..4 (strength, dexterity,
    // agility, constitution, intelligence) raised by 1 with its settings script, one skill
    // point spent per entry, the level-up flag set when no points are left, the window
    // closed. The talent is the window's own business.
    void applyLevelUpChoices(const std::string& talentId, const std::vector<int32_t>& choices);
    // The talent is among the learned ones (exact).
    bool hasTalent(const std::string& talentId) const;

    // ---- saved games: the talents' scripts, taken off before the player file is written and
    // put back after it is written and loaded (PlayerFileSession.cpp) ----
    // Runs the talent's wieldScript on the player when the talent is defined.
    void applyTalent(const std::string& talentId);
    // Runs the talent's unWieldScript on the player when the talent is defined; the list of
    // learned talents is not changed.
    void removeTalent(const std::string& talentId);

    // ---- documents, containers, the target pick and the HUD's session calls
    // (ContainersAndTargets.cpp, RememberedWeapons.cpp, Experience.cpp) ----
    // Pauses the world and opens the document viewer with the picture (empty: no document),
    // its background, the text, the book layout, the font kind and the background's size
    // factors. A text "file=" + name shows that content file's lines joined by "\n"; the
    // trimmed name must be a safe relative path and is looked up in the mod's folder, then
    // "mainmod/"; a refused or unreadable name shows an empty text (logged). A text that
    // begins with "file" but holds no "=" is shown as written.
    void openDocument(const std::string& picture, const std::string& background, const std::string& text,
                      bool bookLayout, int32_t font, double scaleX, double scaleY);
    // Opens the container's items beside the bag (a container already open closes first);
    // its random-item placeholders become concrete items the first time it opens. The
    // number is not used.
    void openContainer(Actor* container, int32_t number, bool removeWhenEmpty, bool ownerEquips);
    // Closes the inventory window and the container; an emptied remove-when-empty container
    // leaves the world.
    void closeContainer();
    // One frame of a waiting target pick: the prompt, a right click cancels, and for a
    // ground point (requester 0) the cursor and, on release, a marker actor at the point.
    void runTargetSelection();
    // The player wields a weapon whose weapon set is "ranged" (none is wielded for asking).
    bool isPlayerWieldingRanged() const;
    // The remembered weapon of index 0 (melee) or 1 (ranged) while the player carries one of
    // it; -1 otherwise and for any other index.
    int32_t getRememberedWeapon(int32_t index) const;
    // Wields the other remembered weapon (CombatBar.cpp); false when it is not carried or
    // has no ammunition ("Out of ammo" floats over the player then).
    bool switchWeapon();
    // Opens the level-up window.
    void openLevelUpWindow();

    // ---- the title menu's new game: the new character (NewCharacter.cpp) ----
    // Gives the player actor the name, then strength, dexterity, agility, constitution and
    // intelligence from the five values in that order, then full health (the maximum
    // follows constitution). Nothing without a player.
    void initNewCharacter(const std::array<int32_t, 5>& attributes, const std::string& name);

    // ---- the debug keys (DebugKeys.cpp) ----
    // One frame of the debug keys: Shift+F1 held switches them on for the rest of the run
    // and shows their list; afterwards each Shift command runs when its key was pressed.
    // The session update calls it while the player lives and the world is not an editor's.
    void runDebugKeys();
};

// Fills the text macros of a content text shown to the player: the player's name and
// first letter, the concerned actor's name (`speaker`, null when none), the time of day,
// values in braces ("{strength}", "{strength:2}") and the names of bound keys
// (TextMacros.cpp).
std::string expandTextMacros(const std::string& text, const Actor* speaker);

SinglePlayer& getSinglePlayer();
// Gives the session's player experience, scaled by its intelligence, with the "gainxp"
// sound when asked; raises the level when the next requirement is crossed (its scripts at
// once, its skill and talent point after the level-up delay). The points actually added;
// 0 at the top level or without a player (Experience.cpp).
int32_t giveExperience(SinglePlayer* session, int32_t amount, bool playSound);

// Starts a game, the title screen (a negative race: no player character) or a map change
// on the map (a file name below "maps/"; empty: an empty world): the map being left and
// the player file go to "tempsave/" first, a new world is read from "tempsave/" when the
// map was visited (unless fresh) or from "maps/", the session takes its start values, the
// player character is made at the entry point ((x, y), or found when both are 0) and the
// player file read back into it, and a new in-game GUI is made. Resumed: the map's
// EnterMap scripts do not run. A start the player gives up on (the retry box of a write)
// leaves the old game and session as they were (SessionStart.cpp).
void startSinglePlayerGame(SinglePlayer* session, int32_t race, const std::string& mapFileName,
                           int32_t entryItemType, bool startedFromEditor, int32_t difficulty, bool fresh,
                           bool resumed, double x, double y);
// The name of the session's copies of a map (mapName's form: relative to "maps/", with
// ".map"): the name of the file the map lookup opens for it, as the game's text
// (ModConfig::findMap), so every spelling that reaches one file names one copy; the name
// itself when no map of that name exists (SessionStart.cpp).
std::string mapCopyNameOf(const std::string& mapName);
// ---- saved games: the player file and the save slots (PlayerFileSession.cpp, SaveSlots.cpp) ----
// Writes "player.dat" of the running game through the safe write; false (the old file as it
// was) without a player or when the file could not be written.
bool SavePlayerData(SinglePlayer* session, const std::string& fileName);
// The bytes of that file for the running game; false without a player.
bool playerDataBytes(SinglePlayer* session, std::vector<uint8_t>& file);
// Reads "player.dat" into the freshly started game, in its folder opened where it lies; a
// missing file does nothing, a link at the folder's or the file's name is never followed
// (a link at the file's name is named in the log) and applies nothing, a damaged or newer
// file shows its message and applies nothing.
void LoadPlayerData(SinglePlayer* session, const std::string& fileName);
// Saves the game into the slot; false without a player or when the player gave up after a
// failure (the slot is then as it was before).
bool SaveGame(SinglePlayer* session, int32_t slot);
// Loads a save slot and restarts the game from it; false (the running game and its
// "tempsave/" untouched) when the slot is missing, damaged, too new or cannot be copied.
bool LoadGame(SinglePlayer* session, int32_t slot);
// The folder of a save slot in the active mod's save folder, ending in "/": "slot<n>/"
// for 0 and above, "autosave/" for -1, "quicksave/" for -2, "timedsave/" for -3.
std::string getSaveSlotFolder(int32_t slot);
// Puts a slot folder that a save left half-swapped back in order, as SaveGame and LoadGame
// do before they touch a slot: without the folder, the newest whole save lying beside it
// becomes it (one under a working name, "<slot>.saving-XXXXXX" or "<slot>.aside-XXXXXX",
// that no running game holds: of a swap of two renames cut short the new save; without any,
// an earlier version's new save "<slot>.tmp" beside its old one "<slot>.old"); where it
// cannot be told which is the newest each stays and is named in the log. What killed saves
// left beside it goes ("<slot>.saving-XXXXXX", an old folder left aside beside a whole slot),
// only when it is the game's own (it holds the stamp the game put in it), no running game
// holds it and it is no whole save of a missing slot: anything of anyone else's at any name
// stays as it is. An earlier version's "<slot>.tmp" or "<slot>.old" is never removed: it
// stays and is named in the log with what it holds and how to play it, as is a whole save
// left under a working name. `folder` is a slot folder as getSaveSlotFolder or getSavePathIn
// build it.
void recoverSaveSlotFolder(const std::string& folder);
// The whole saved games lying beside the missing slot folder `folder` under a save's working
// names ("<slot>.saving-XXXXXX", "<slot>.aside-XXXXXX"), which no running game holds, by
// name (none while the slot is there): after recoverSaveSlotFolder, the ones it left where
// they lie because it cannot tell which is the newest (or the one could not take the slot's
// place). The slot lists name them.
std::vector<std::string> wholeSavesBesideMissingSlot(const std::string& folder);
// The same for the session's folder "tempsave/" (LoadGame, before it copies a slot): a load
// cut short leaves "tempsave.loading-XXXXXX" or "tempsave.aside-XXXXXX" (put back only when
// stamped, the game's own); an earlier version's "tempsave.new" or "tempsave.old" stays and
// is named in the log with what it holds.
void recoverSessionFolder(const std::string& folder);

// ---- the save folders (SinglePlayer.cpp) ----
// Plays "questUpdated" (the quest id is not used; Quests.cpp).
void playQuestUpdatedSound(const std::string& questId);

// The best damage per second of the actor's carried weapons, times its strength bonus; 0
// without a brain (AutoDifficulty.cpp).
double estimateDamagePerSecond(Actor& actor);

// The game's folder for the player's files: the documents folder + "/Tallowfen/", or
// "save/" when the system gives none. Set by initUserFolder (every game start).
extern std::string userFolder;
void initUserFolder();
// The one builder of save paths: userFolder + the active mod's save folder name + "/" +
// path. The mod's part must be one plain folder name; anything else (a separator, ".",
// "..", a NUL byte, a drive letter, nothing) is replaced by a sanitised name, logged.
// Takes the user folder first when no game has set it yet.
std::string getUserSavePath(const std::string& path);
// ---- save paths on a given base folder (the menu's slot captions read through these) ----
// getUserSavePath's rule with `baseFolder` in place of userFolder.
std::string getSavePathIn(const std::string& baseFolder, const std::string& path);
// The save folder's name for a mod's part of it (an own mod's name, "mainmod", an id), as
// the two above join it: the part itself when it is one plain folder name, else its
// sanitised form (every byte but ASCII letters, digits, "-", "_" and blanks made "_", so
// "C:x" saves into "C_x").
std::string saveFolderNameFor(const std::string& modPart);
// The slot's folder name alone, as getSaveSlotFolder joins it: "slot<n>/", "autosave/",
// "quicksave/" or "timedsave/".
std::string getSaveSlotFolderName(int32_t slot);
// Deletes the files of a session folder, only when it lies inside userFolder (real paths
// compared, links resolved) and is no link itself; false, with a log line, when it does not.
// The stamp that marks the folder the game's stays (FileHelpers: deleteFilesInFolder).
bool deleteFilesInSaveFolder(const std::string& folder);
// Makes the session's folder ("tempsave/") the game's own before anything is written into
// it: made stamped where it is missing, stamped where a folder of the game's earlier
// versions stands unstamped (platform::makeOwnFolder). False when a link (never followed)
// or anything but a folder stands at its name, or it cannot be made: nothing is written
// there then.
bool makeSessionFolder(const std::string& folder);
// The world's physics tick, then the camera (SessionCamera.cpp); an editor world is not
// stepped and has no camera here.
void server_update_physics(SinglePlayer* session, float dt, Editor* editor);
