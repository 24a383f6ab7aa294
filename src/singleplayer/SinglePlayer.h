#pragma once
// The single-player session: the running game or the title screen's live world. For now
// a stand-in: a game is an empty world, a frame is cleared and presented, and the
// engine's calls are noted for its tests. Main thread only.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class Actor;
class Editor;
class FerrowsGUI;
struct ItemType;

// The player's actor always has this id (World::createBot makes it in slot 0); an actor
// is the player when its id equals it.
constexpr int32_t kPlayerId = 0;

class SinglePlayer {
public:
    // Map scripts, actors, player scripts, audio, map change, autosave.
    void update(float dt);
    // Draws the session's frame with its windows and presents it.
    void render(float dt);
    // Binds the session to the view and loads the HUD textures; resets map and player.
    void loadHudIcons();
    // The view's device is about to be reset, and was reset: the session's own device
    // objects (none yet) go and come back.
    void onDeviceLost() {}
    void onDeviceReset() {}

    int32_t menuPage = 0;    // 0: the title page
    bool debugMode = false;  // Shift+F1; enables the engine's debug keys
    int32_t difficulty = 0;  // -1 easy, 0 normal, 1 hard, 2 impossible
    std::string currentMap;
    int32_t updates = 0;
    float lastUpdateDt = 0.0f; // the elapsed time the last update got
    int32_t renders = 0;
    // The id of the player's actor while a game runs, -1 outside a game.
    int32_t playerActorId = -1;
    // The player's actor in the live world; null outside a game.
    Actor* getPlayer() const;
    // The player's actor id; -1 while the live world is an editor world.
    int32_t getPlayerId() const;
    // The debug keys are on (the cheat flag; Shift+'5' runs the world clock fast).
    bool areDebugKeysEnabled() const { return debugMode; }
    // Set when a bot's path debugging is switched on (Shift+F5).
    bool pathDebug = false;
    // Opens the conversation with that actor; the actor's brain gets a talk cooldown of 3 s.
    // For now the conversation window is not there: the call is noted for the tests.
    void startConversation(int32_t actorId);
    // Adds to the player's mana variable (31).
    void addPlayerMana(double amount);
    // The play time in seconds.
    double getPlayTime() const { return playTime; }
    double playTime = 0.0;
    // A bot with a pending auto difficulty is scaled to the player's party once it comes
    // within 100 units of the player; its autoDifficulty is then 0. For now only the
    // pending value is cleared (the scaling comes with the session) and the call noted.
    void applyAutoDifficulty(Actor& bot);

    // Records the player's weapon (an item type id) under its weapon set (RememberedWeapons.cpp).
    void rememberWeapon(const ItemType& itemType);
    std::unordered_map<std::string, int32_t> rememberedWeapons;
    // The in-game GUI of the running game; null while there is none.
    FerrowsGUI* gui = nullptr;

    // The value of the game's global flag of that name; 0 when never set.
    double getGlobalFlag(const std::string& name) const;
    void setGlobalFlag(const std::string& name, double value);
    std::unordered_map<std::string, double> globalFlags;

    // The player picking an actor for a script (the target-picking action).
    enum TargetSelectionState : int32_t {
        TargetSelectionNone = 0,
        TargetSelectionWaiting = 1,   // waiting for a click
        TargetSelectionCancelled = 2, // right click
        TargetSelectionPicked = 3,
    };
    int32_t getTargetSelectionState() const { return targetSelectionState; }
    // Stores the number and the prompt with " (right click to cancel)" appended; waits for a click.
    void beginTargetSelection(int32_t number, const std::string& prompt);
    void resetTargetSelection() { targetSelectionState = TargetSelectionNone; }
    // The picked actor, or null when it is gone or nothing was picked.
    Actor* getSelectedTarget() const;
    int32_t targetSelectionState = TargetSelectionNone;
    int32_t targetSelectionNumber = 0;
    std::string targetSelectionPrompt;
    int32_t selectedTargetId = -1; // set by the click that picks

    // The actor the player walks to in order to interact with it.
    Actor* getInteractionTarget() const;
    // Sets the target (an actor id, -1 none) and clears the cancelled flag.
    void setInteractionTarget(int32_t actorId);
    // Clears the target; a target that was set counts as cancelled.
    void clearUseTarget();
    int32_t interactionTargetId = -1;
    bool interactionCancelled = false;

    // Read by the script conditions: started quests, the map name, test play, the time scale.
    struct QuestState {
        std::string name;  // the quest's id (its section name)
        std::string state; // the key of the current state; empty right after the start
        bool completed = false;
        bool active = false;
    };
    std::vector<QuestState> quests; // in start order
    // The first state of that quest id (exact); none and `start`: the quest is started
    // (noted for the tests; its message and sound come with the session). Valid until the
    // list changes.
    QuestState* findOrStartQuest(const std::string& questId, bool start);
    bool hasQuest(const std::string& questId) const;
    bool isQuestCompleted(const std::string& questId) const;
    std::string getMapName() const { return currentMap; }
    bool testPlay = false;          // the game was started by the editor's test play
    double timeScale = 1.0;         // applied while the time scale runs
    double timeScaleTimeLeft = 0.0; // seconds left of the running time scale

    // Script actions 64-127: documents, loot windows, map markers, screen texts and the
    // conversation partner they must not remove (stand-ins: each call is noted).
    // Opens the actor as a loot window (its random items resolved first).
    void openContainer(Actor* container, int32_t number, bool first, bool second);
    // A marker on the current map unless one of that name lies at that point.
    void addMapMarker(const std::string& name, bool silent, double x, double y);
    // A timed text on the screen.
    void addScreenText(const std::string& text, const std::string& secondText, int32_t colour, bool flag,
                       const std::string& thirdText, double first, double second, double third, double fourth,
                       double fifth);

    // Item use: the unique items random items handed out in this game, and documents.
    bool isUniqueItemFound(int32_t itemTypeId) const;
    // Kept once; emptied when a game starts.
    void markUniqueItemFound(int32_t itemTypeId);
    std::vector<int32_t> uniqueItemsFound;
    // Opens the document viewer (items' pictures and action 72). For now the viewer is not
    // there: the document is recorded in the fields below, the call is noted, and no file
    // is read for a "file=" text.
    void openDocument(const std::string& title, const std::string& picture, const std::string& text, bool flag,
                      int32_t number, double first, double second);
    std::string documentTitle, documentPicture, documentText;
    bool documentFlag = false;
    int32_t documentNumber = 0;
    double documentFirst = 0.0, documentSecond = 0.0;

    // ---- used by script actions 0-63: travel, conversation, world map, status effects ----
    // Stores the map change for the next frame (the map name as given; the start makes a
    // path of it only through mapNameToPath). Noted for the tests.
    void requestMapChange(const std::string& mapFileName, int32_t entryPoint, bool loadMusic, bool fresh);
    std::string nextMap;
    int32_t nextMapEntryItemType = 0;
    bool loadMapMusic = false;
    bool nextMapFresh = false;
    // A conversation is running; setConversationPartner sets the partner and marks one running.
    bool isInConversation() const { return inConversation; }
    void setConversationPartner(const Actor& partner);
    bool inConversation = false;
    int32_t conversationPartnerId = -1;
    // Set by the script action that stops an animation of a race's dialogue animations;
    // cleared when a conversation starts.
    bool dialogueAnimationsOff = false;
    // Moves the player actor and the camera; for now only noted for the tests.
    void updatePlayerMovement(float seconds, bool immediate);
    // Opens (with the flag, first the areas of the current map) or closes the world map.
    void showWorldMap(bool show);
    bool worldMapOpen = false;
    struct OpenedArea {
        std::string name;
        uint8_t visited = 0;
    };
    // Adds the world-map location unless an area of that name is open; whether it was added.
    bool openArea(const std::string& locationName);
    std::vector<OpenedArea> openedAreas;
    struct StatusEffect {
        std::string name;
        std::string text;
        std::string iconPicture; // "graphics/items/" + the picture; no file is read here
        float timeLeft = 0.0f;
        std::string furtherText;
        bool finished = false;
    };
    // Replace: the first entry of that name (finished or not) is overwritten; otherwise the
    // first finished entry is reused, else the list grows.
    void addStatusEffect(const std::string& name, const std::string& text, const std::string& picture, float seconds,
                         const std::string& furtherText, bool replace);
    void endStatusEffect(const std::string& name);
    void addStatusEffectTime(const std::string& name, float seconds);
    std::vector<StatusEffect> statusEffects;

    // ---- used by script actions 192-254: quests, the screen fade, music (stand-ins: noted) ----
    // Starts the quest when needed and marks it completed with that state; a quest completed
    // before is left alone. Its message ("Quest completed: " and the title) and the sound
    // "questComplete" come with the session.
    void completeQuest(const std::string& questId, const std::string& stateKey);
    // Starts the quest when needed and takes the state; forwardOnly: only a state later in the
    // quest's state order than the current one (an unknown state is not taken).
    void setQuestState(const std::string& questId, const std::string& stateKey, bool forwardOnly);
    struct ScreenFade {
        float duration = 0.0f;   // of the running fade; 0 at once
        uint32_t colour = 0;     // four bytes from the lowest up as the script gave them
        double holdTime = 0.0;
        std::string text;        // shown in the centre
        bool toColour = false;   // fading to the colour, else back to clear
    };
    void fadeScreen(float seconds, uint32_t colour, double holdTime, const std::string& text);
    void setScreenFadeTime(float seconds);
    ScreenFade screenFade;
    // The music controller's override track and its fade-out (noted only).
    void playMusicTrack(const std::string& name, bool flag);
    void fadeOutMusic();
    std::string overrideMusic;
    bool overrideMusicFlag = false;

    // ---- used by script actions 128-191: travel, minimap, camera, tutorial, time scale ----
    uint8_t travelAllowed = 1;      // 0: the world map refuses to travel
    uint8_t minimapEnabled = 1;     // the HUD minimap and its key work only while set
    uint8_t revealWhileWalking = 0; // the minimap is uncovered around the walking player
    uint8_t returnToTitle = 0;      // at the next frame the session returns to the title screen
    int32_t tutorialItem = -1;      // the item whose tutorial the inventory window shows; -1 none
    int32_t cameraActorId = -1;     // the actor the camera follows; the player when it is missing
    float cameraFollowRate = 0.0f;
    int32_t cameraMode = 0;
    float cameraHeight = 0.0f;      // used in place of the default height while at least 0.001
    // A timed change of the game's speed (the scale and its time left are set); `endEarly`:
    // Esc or an enemy in sight ends it. For now the rest of it is only noted.
    void startTimeScale(double scale, float seconds, bool endEarly, const std::string& text);
    // Brings the player's followers to the player; for now the call is noted.
    void gatherFollowers();
    // Makes the actor the player's actor; for now the call is noted and the id kept.
    void setPlayer(Actor* actor);
};

// Replaces the text macros (#playerFirstLetter, #player, #npc, #timePrecise, #time and
// key-binding names) in a text. For now the text comes back as it is: the macros need
// the player and the clock of a running game.
std::string expandTextMacros(const std::string& text, const Actor* speaker);

SinglePlayer& getSinglePlayer();
// Gives the actor experience points; the points actually given. For now the points are
// added to the experience variable (12) as they are: the intelligence scaling, "gainxp"
// and the level-ups come with the game's progression (Experience.cpp).
int32_t giveExperience(Actor* actor, int32_t points);

// Starts or resumes a game on the map: a new world, filled from "tempsave/" when the map
// is there, else from "maps/"; saves the options and flushes the log.
void startSinglePlayerGame(SinglePlayer* session, int32_t startKind, const std::string& mapFileName, int32_t zero,
                           bool reload, int32_t a, int32_t zero2, int32_t b, double x, double y);
// Loads a save slot and starts the game from it; the slot becomes the current save slot.
void LoadGame(int32_t slot, SinglePlayer* session);
// The folder of a save slot in the active mod's save folder, ending in "/": "slot<n>/"
// for 0 and above, "autosave/" for -1, "quicksave/" for -2, "timedsave/" for -3.
std::string getSaveSlotFolder(int32_t slot);
// The world's physics tick, then the player's movement.
void server_update_physics(SinglePlayer* session, float dt, Editor* editor);
