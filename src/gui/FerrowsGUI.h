#pragma once
// The in-game GUI object: the HUD and every game window, made anew at each game start and
// map change and owned by the session (SinglePlayer::gui). The windows are immediate mode:
// each is an operation that the session's render calls once a frame while the window is
// open; it draws through the View's widgets and handles the mouse and keys in the same
// call. This object keeps only what a window must carry from one frame to the next and
// the pictures the windows draw. Main thread only.
//
// Pictures: the constructor registers every picture of the windows in the View's texture
// store (with "graphics/default.png" as the fallback of a missing file) and reads no file;
// a picture is read at its first draw. The screen texts' four buttons are looked up on
// that window's first frame. The destructor gives every reference back.
//
// The player is kept by id and looked up in the live world each time it is needed.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/LoadedTexture.h"
#include "platform/RenderDevice.h"
#include "singleplayer/SinglePlayer.h"

class Actor;
class ScrollBar;
class View;
struct ConversationLogEntry;
struct MinimapImage;

// An inventory slot that just received items (-1: food eaten on pickup); it pulses while
// its age runs (the inventory window ages and removes the entries).
struct NewItemFlash {
    int32_t slot = -1;
    float age = 0.0f;  // seconds since the entry was made
};

// A circle uncovered on the minimap: x and y are fractions of the minimap picture (x from
// its left edge, y from its bottom edge); the radius is a multiple of the base reveal radius.
struct RevealedCircle {
    double x = 0.0;
    double y = 0.0;
    double radius = 0.0;
};

// The pictures of the windows, in the order the GUI registers them.
enum class GuiTexture : int32_t {
    LogButton0, LogButton1,
    WeaponSetButton0, WeaponSetButton1,
    Experience,
    HealthFull, HealthPoisoned, HealthEmpty,
    InventoryButton0, InventoryButton1,
    MapButton0, MapButton1,
    NewLevel0, NewLevel1,
    ArrowLeft0, ArrowLeft1,
    ArrowRight0, ArrowRight1,
    Exit0, Exit1,
    TakeAll0, TakeAll1,
    QuickSlots,
    NonCombat,
    InventoryBack, Shop, Container, StatsBack,
    SkillMinus0, SkillMinus1, SkillPlus0, SkillPlus1,
    MinimapPlayer,
    Food,
    DialogueBack,
    WorldMapBack, AreaCircle1, AreaCircle2,
    MenuButton0, MenuButton1,
    // The six inventory tabs (general, paper, crafting, skills, stats, talents), each
    // normal then hover: InventoryTab0 + 2 x tab + hover.
    InventoryTab0,
    Waypoint0 = InventoryTab0 + 12, Waypoint1, Waypoint2, Waypoint3,
    // The screen texts' buttons: empty until that window first runs.
    Backward0, Backward1, Forward0, Forward1,
    InventoryCoins, Coin, Mana,
    Quest, QuestPassed,
    HealthMeter, ManaMeter, HealthMeterPoisoned,
    InventorySlot0, InventorySlot1,
    AreaComplete,
    Sun, Moon,
    // The minimap's masks and frame, and the new-item pulse.
    MinimapReveal, MinimapFrame, MinimapAlpha,
    InventoryFlash,
    Count
};
constexpr int32_t kGuiTextureCount = static_cast<int32_t>(GuiTexture::Count);
// The file of each picture, by GuiTexture.
extern const std::array<const char*, kGuiTextureCount> kGuiTexturePaths;
// What a missing picture draws.
inline constexpr const char* kGuiFallbackTexture = "graphics/default.png";

class FerrowsGUI {
public:
    // Registers the pictures (the screen texts' buttons excepted) without reading a file
    // and takes the view's device. Without a view (tests of the game's rules) the GUI
    // holds no pictures and draws nothing.
    FerrowsGUI(View* view, int32_t playerId);
    // Releases the minimap picture and target, removes the scroll bars from the view and
    // deletes them, and gives the picture references back.
    ~FerrowsGUI();
    FerrowsGUI(const FerrowsGUI&) = delete;
    FerrowsGUI& operator=(const FerrowsGUI&) = delete;

    // The player's actor in the live world; null when it is gone.
    Actor* getPlayer() const;
    LoadedTexture* texture(GuiTexture which) const { return textures_[static_cast<size_t>(which)]; }
    // The screen texts' buttons, each looked up while its handle is still empty (the
    // screen-text window calls it on every frame; only the first one registers).
    void lookUpScreenTextButtons();
    // If the conversation scroll bar exists: removes it from the view and deletes it.
    void removeConversationScrollBar();

    // ---- fields the windows keep from frame to frame ----
    View* view = nullptr;
    int32_t playerId = -1;
    int32_t dragSlot = -1;   // the inventory slot being dragged
    int32_t dragPanel = 0;   // the panel the drag started in
    float dragGrabX = 0.0f, dragGrabY = 0.0f;  // where the current drag began
    std::vector<int32_t> replyIds;  // the conversation's offered replies
    int32_t dialogueNodeId = 0;
    int32_t documentPage = 0;
    std::vector<std::string> documentPages;
    std::vector<NewItemFlash> newItemFlashes;
    // The minimap: the target drawn from (owned), the map's picture (owned) and the
    // system-memory texture the target was made from (the world's, never released here).
    platform::TextureHandle minimapTarget;
    platform::TextureHandle minimapPicture;
    platform::TextureHandle minimapSource;
    platform::RenderDevice* device = nullptr;  // the view's, taken at construction
    bool documentDragging = false;
    float documentPanX = 0.0f, documentPanY = 0.0f;
    float documentZoom = 1.0f;
    float documentRotation = 0.0f;
    float conversationScrollTarget = 0.0f;
    float areaMapBlinkTimer = 0.0f;
    int32_t inventoryPage = 0;
    int32_t characterSheetTab = 0;
    std::vector<RevealedCircle> revealedCircles;
    bool screenTextTransition = false;
    std::string minimapPicturePath;
    // Lends minimapTarget to the image widgets while the area map is drawn; empty at all
    // other times, so that it never owns what minimapTarget owns.
    LoadedTexture minimapTargetRecord;
    std::unique_ptr<ScrollBar> tradeScrollBar;
    float tradeSortDelay = 0.0f;
    int32_t questLogSelection = 0;
    std::unique_ptr<ScrollBar> questLogScrollBar;
    float conversationTop = 1.0f;
    // Mana to preview in the globe this frame: positive is about to be spent, negative
    // about to be regained; the meters set it back to 0.
    float manaPreview = 0.0f;
    float worldMapTimer = 0.0f;
    int32_t screenTextIndex = 0;
    std::unique_ptr<ScrollBar> conversationScrollBar;
    float conversationFontScale = 1.0f;
    std::string portraitPath;
    LoadedTexture* portraitTexture = nullptr;      // a reference the GUI holds
    std::string screenTextPicturePath;
    LoadedTexture* screenTextPicture = nullptr;    // a reference the GUI holds
    std::vector<int32_t> pendingAttributeChoices;
    std::string chosenTalent;
    int32_t levelUpPage = 0;

    // ---- new items: the HUD, the meters and the inventory pulse them ----
    // Appends a flash of age 0 for the slot (-1: food eaten on pickup).
    void markNewItem(int32_t slotIndex);

    // ---- health, mana, experience and food meters (Meters.cpp) ----
    // The globe, the experience bar and the food counter with their tooltips; called by
    // the HUD and by the inventory pass every frame.
    void renderMeters();
    // Queues the globe's left (health) half: alpha 0..255, fill 0..1 of the image's height.
    void drawGlobeHalf(LoadedTexture* image, int32_t alpha, float fill);
    // The pulsing highlight on a just received item, centred on the point.
    void drawItemPulse(float centreX, float centreY, float age);

    // ---- the conversation window (WindowStandIns.cpp until it is built: calls noted) ----
    // Scroll and panel back to their start (before the first node of a conversation).
    void resetConversation();
    // Enters a dialogue node with the partner and appends the partner's line to the log.
    void enterDialogueNode(int32_t nodeId, int32_t partnerId, std::vector<ConversationLogEntry>& conversationLog);
    // Draws the window for one frame with the partner's log and handles its input.
    void renderConversation(int32_t partnerId, float frameSeconds, std::vector<ConversationLogEntry>& conversationLog);
    // Forgets the portrait and removes the conversation scroll bar (built: FerrowsGUI.cpp);
    // the session's end of the conversation follows.
    void endConversation();

    // ---- windows the frame render calls (WindowStandIns.cpp until built: calls noted) ----
    // The session's screen texts as a frame of their own; the window's buttons are looked
    // up on its first frame.
    void renderScreenTexts(std::vector<SinglePlayer::ScreenText>& screenTexts, float frameSeconds);
    // The world map; with a new area (else empty) its notice, true once it is confirmed.
    bool renderWorldMap(const std::string& newArea, float frameSeconds,
                        std::vector<SinglePlayer::OpenedArea> openedAreas);
    // The area map with the player at (u, v) of the minimap picture and the map's points.
    void renderAreaMap(float u, float v, float frameSeconds, std::vector<SinglePlayer::MapMarker> points);
    // The trade window with the partner; true when it took a click.
    bool renderLootWindow(float frameSeconds, int32_t partnerId);
    void closeTradeWindow();
    // The round minimap around the player at (u, v) of the minimap picture; noClick: the
    // mouse belongs to another window this frame.
    void renderMinimap(float u, float v, bool noClick);

    // Script actions 64-127: the inventory window (stand-in: the call is noted).
    // Opens or closes the inventory window.
    void ToggleInventory();
    bool inventoryOpen = false;

    // ---- used by script action 35 (opened areas) and the HUD's text messages ----
    // Shows the world map with the newly opened area until the player dismisses it; for
    // now the call is recorded and returns at once.
    void showOpenedArea(const std::string& location, const std::vector<std::string>& openedAreas);
    std::vector<std::string> shownOpenedAreas; // the locations shown, in order
    // Draws the view's text messages and ages them by the seconds; for now only the ageing.
    void renderTextMessages(float seconds);

    // Script action 150: uncovers the minimap around (u, v) in minimap coordinates (0..1);
    // for now the call is recorded and returns.
    void revealMinimap(float u, float v, float radius);

    // ---- the minimap at a game or map start, and when a map is left (stand-ins until the
    // minimap lands, MinimapStandIns.cpp: each call is noted) ----
    // Takes the map's minimap picture (content path; empty: none) and forgets what was revealed.
    void loadMinimap(const std::string& picturePath);
    // Makes the minimap's render target from the world's stored minimap texture (null: none).
    void createMinimapTarget(LoadedTexture* storedMinimap);
    // The explored minimap as a picture the caller owns; null while there is no target.
    // Stand-in: always null (no picture).
    std::unique_ptr<MinimapImage> grabMinimap();

private:
    std::array<LoadedTexture*, kGuiTextureCount> textures_{};
};

// The game windows' tooltip (InfoBox.cpp): a dark box with the title, an optional warning
// and the wrapped text beside the point (screen fractions), above it or hanging below it,
// kept on the screen. Queued in the View's draw layer 2 whatever layer the caller draws in.
// The title and the text have their macros expanded; the warning is drawn as given.
void drawInfoBox(const std::string& title, const std::string& text, float x, float y, bool below,
                 const std::string& warning);
