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
struct InventorySlot;
class View;
struct ConversationLogEntry;
struct MinimapImage;
class World;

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

// One grid of item slots on screen; the inventory window builds its list of panels anew
// every frame (index 0 quick bar, 1 bag, 2 the other side: trader, container or skill list).
enum InventoryPanelKind : int32_t {
    PanelQuickBar = 0,
    PanelBag = 1,
    PanelTrader = 2,
    PanelContainer = 3,
    PanelSkillList = 4,
};
// The character sheet's headings (the Talents tab's title, the skill list's "Skills") stand
// this many px at font scale 1 down the sheet's picture: under its top rule and the star
// on it, which end 41 px down.
constexpr float kSheetHeadingTop = 42.0f;
struct InventoryPanel {
    int32_t actorId = -1;          // whose slots the panel shows
    float x = 0.0f, y = 0.0f;      // top left corner, screen fractions
    int32_t columns = 0, rows = 0;
    LoadedTexture* background = nullptr;  // the panel's picture; null: none (skill list)
    float cellPitch = 0.0f;        // px times the font scale between cell origins
    float cellGap = 0.0f;          // px times the font scale each cell's square is inset
    float offsetX = 0.0f, offsetY = 0.0f; // the first cell inside the panel, screen fractions
    int32_t kind = PanelQuickBar;
    float width = 0.0f, height = 0.0f;    // screen fractions
};
// A cell's square on screen (screen fractions).
struct CellRect {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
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
    // Releases the minimap picture, target and stored copy, removes the scroll bars from the view and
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
    // system-memory copy of the world's stored image the target was made from (owned).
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

    // ---- the conversation window (ConversationWindow.cpp) ----
    // Scroll and panel back to their start (before the first node of a conversation).
    void resetConversation();
    // Enters a dialogue node with the partner and appends the partner's line to the log.
    void enterDialogueNode(int32_t nodeId, int32_t partnerId, std::vector<ConversationLogEntry>& conversationLog);
    // Draws the window for one frame with the partner's log and handles its input.
    void renderConversation(int32_t partnerId, float frameSeconds, std::vector<ConversationLogEntry>& conversationLog);
    // Forgets the portrait, removes the conversation scroll bar and ends the session's
    // conversation (FerrowsGUI.cpp).
    void endConversation();

    // ---- windows the HUD pass calls ----
    // The level-up window for one frame with its input (LevelUpWindow.cpp).
    void renderLevelUp();
    // The open document for one frame with its input (DocumentViewer.cpp); false once the
    // player closed it.
    bool renderDocument(const std::string& picture, const std::string& background, float frameSeconds,
                        const std::string& text, bool bookLayout, double scaleX, double scaleY, int32_t font);

    // ---- the quest log, the text messages panel and the screen texts (QuestLog.cpp,
    // TextMessages.cpp, ScreenTexts.cpp) ----
    // The quest log for one frame with its input (the HUD pass, while the logbook is open).
    void renderQuestLog();
    // Removes the quest log's scroll bar from the view and deletes it (the logbook closed).
    void closeQuestLog();
    // The quest log's background, looked up on its first frame; a reference the GUI holds.
    LoadedTexture* questLogBackground = nullptr;
    // Ends the screen texts: resumes the paused sound categories, gives the pictures back,
    // empties the list and starts again at its first text.
    void closeScreenTexts(std::vector<SinglePlayer::ScreenText>& screenTexts);
    // The session's screen texts as a frame of their own (the window's buttons are looked
    // up on its first frame); closes them after the last one.
    void renderScreenTexts(std::vector<SinglePlayer::ScreenText>& screenTexts, float frameSeconds);

    // ---- windows the frame render calls ----
    // The world map as a frame of its own (WorldMap.cpp); with a new area (else empty) its
    // notice, true once it is confirmed.
    bool renderWorldMap(const std::string& newArea, float frameSeconds,
                        std::vector<SinglePlayer::OpenedArea> openedAreas);
    // The area map with the player at (u, v) of the minimap picture and the map's points.
    void renderAreaMap(float u, float v, float frameSeconds, std::vector<SinglePlayer::MapMarker> points);
    // The trade window with the partner (TradeDialogs.cpp): Esc or the inventory key close
    // it (false); otherwise the inventory window with the partner as trader, true when it
    // took the mouse.
    bool renderLootWindow(float frameSeconds, int32_t partnerId);
    // Removes the trader list's scroll bar and ends the trade (the session's trading
    // partner is cleared; the conversation partner stays).
    void closeTradeWindow();
    // The round minimap around the player at (u, v) of the minimap picture; noClick: the
    // mouse belongs to another window this frame.
    void renderMinimap(float u, float v, bool noClick);
    // The top right corner the round minimap with its zoom, map and menu buttons takes, in
    // screen fractions: from `left` to the right edge, from the top down to `bottom`; false
    // while there is no minimap to draw.
    bool minimapCorner(float& left, float& bottom) const;

    // Script actions 64-127: the inventory window.
    // Opens or closes the inventory window.
    void ToggleInventory();
    bool inventoryOpen = false;

    // ---- the HUD (Hud.cpp) ----
    // Draws the HUD for one frame and handles its clicks and keys; true when the mouse is
    // over a HUD element that reacts to it (world clicks are then ignored).
    bool renderHud(bool inputBlocked, bool questLogOpen, bool inventoryOpen, float frameSeconds,
                   std::vector<SinglePlayer::StatusEffect>& statusEffects, int32_t tutorialItemType);

    // ---- documents: the viewer's pages, reset for every document the session opens ----
    // No pages laid out yet, the first page shown (the viewer lays the text out again).
    void clearDocumentPages() {
        documentPages.clear();
        documentPage = 0;
    }
    // The document viewer (DocumentViewer.cpp): one page of text from (left, top), words
    // wrapped at the right edge (screen fractions), link lines as links; a clicked link
    // opens its document with the same picture, background, layout, scales and font kind
    // and answers true (the pages are then gone, so nothing more is drawn this frame).
    bool drawDocumentText(float left, float top, float right, const std::string& pageText,
                          const std::string& picture, const std::string& background, bool bookLayout, double scaleX,
                          double scaleY, int32_t font);

    // ---- the inventory window and quick bar (InventoryWindow.cpp, InventoryDragDrop.cpp) ----
    // Every frame: the meters and the quick bar; with the inventory open the bag and beside
    // it the character sheet's skill list or the other actor (container or trader). True
    // when the mouse is over the window, while an item is dragged, and after the window
    // closed itself.
    bool renderInventory(int32_t tutorialItemType, int32_t otherActorId, bool worldPressHeld, bool interactionBusy,
                         int32_t worldDragItemId, float frameSeconds, bool inventoryClosed, bool tradeMode,
                         bool ownerEquips);

    // ---- the inventory window's frame: panels, cells, drag and drop (InventoryWindow.cpp,
    // InventoryDragDrop.cpp) ----
    // What one frame of the window works with; made by renderInventory, handed to its steps.
    struct InventoryFrame {
        int32_t otherActorId = -1;
        int32_t worldDragItemId = -1;
        int32_t tutorialSlot = -1;     // the player's first slot of the tutorial item; -1 none
        int32_t chosenQuickSlot = -1;  // the slot a quick key chose this frame; -1 none
        bool trading = false;          // the trader's panel is shown beside the bag
        bool ownerEquips = false;
        bool overWindow = false;       // the mouse is over a panel, tab, sheet or control
    };
    // The item under the mouse, described by the info box at the frame's end.
    struct HoveredInventoryItem {
        int32_t itemTypeId = -1;       // -1: nothing hovered
        int32_t count = 0;
        float amount = 0.0f;
        CellRect cell;
        std::string availability;
        // A trader's goods: the box stands left of this edge (the trader's panel), beside
        // the rows; below 0 it stands above the cell.
        float besideLeft = -1.0f;
    };
    // The frame's panels in drawing order (0 quick bar, 1 bag, 2 the other side); kept
    // between frames only so its storage is reused.
    std::vector<InventoryPanel> inventoryPanels;
    int32_t hoveredPanel = -1;         // index into inventoryPanels; -1 none
    HoveredInventoryItem hoveredItem;
    std::string cellTextScratch;             // scratch for counts and labels
    // The square of a cell (the quick bar's right half sits beyond the globe).
    CellRect inventoryCellRect(const InventoryPanel& panel, int32_t row, int32_t column) const;
    // The actor whose slots the panel shows, looked up in the live world; null when gone.
    Actor* panelActor(const InventoryPanel& panel) const;
    // A cell's use: by click or by quick key (trading: buying or selling).
    void activateInventoryCell(const InventoryFrame& frame, const InventoryPanel& panel, int32_t slot,
                               bool unavailable, bool byRelease);
    // The drag's start on a cell holding items (the press inside the cell, the mouse moved
    // beyond the threshold), and the drop rules for a release over the cell. True when the
    // release was taken by this cell (the drag then ended).
    void startInventoryDrag(const InventoryFrame& frame, int32_t panelIndex, int32_t slot, const CellRect& cell);
    bool dropOnInventoryCell(const InventoryFrame& frame, int32_t panelIndex, int32_t slot, bool cellHovered);
    // A release over a bag page tab while a drag runs: into that page.
    void dropOnPageTab(const InventoryFrame& frame, int32_t page);
    // A drag over no part of the window: refused, blocked or dropped into the world.
    void dropOutsideInventory(const InventoryFrame& frame);
    // The dragged item's icon on the mouse, or the end of a drag whose item is gone.
    void drawDraggedItem();
    // Character sheet (CharacterSheet.cpp). Draws the sheet beside the bag and handles its
    // tab clicks; true when the mouse is over the panel or a tab.
    bool renderCharacterSheet();

    // ---- containers and traders beside the bag (OtherPanel.cpp) ----
    // The container's or trader's header, karma line, Take All and Close buttons and the
    // trader's scroll bar; true when the mouse is over one of them. `frameEnded` is set
    // when a button ended the window's frame (the window then returns true at once).
    bool renderOtherPanelControls(const InventoryPanel& panel, bool tradeMode, bool ownerEquips, bool& frameEnded);
    // The trader's slot shown in the list's cell (from the scroll bar's position, saleable
    // slots below 151 only); -1 for an empty cell.
    int32_t traderSlotForCell(const Actor& trader, int32_t cellIndex) const;
    // The start of a trading frame: the trader's ground stock taken into its inventory and
    // its slots sorted (unless the sort delay runs).
    void beginTradeFrame(Actor& trader, float frameSeconds);
    // The end of a trading frame (and the Close button): the ground stock given back.
    void settleGroundStock(Actor& trader);
    // While trading, the cell's not-affordable outline, its price label and (for a game
    // started from the editor) the price-tuning aid of a hovered trader cell.
    void drawTradeCellMarks(const InventoryPanel& panel, int32_t slot, const CellRect& cell, bool hovered);
    // A click (or quick key) on a cell while trading: buying from the trader's panel or
    // selling from the player's.
    void activateTradeCell(const InventoryPanel& panel, int32_t slot, Actor& trader);
    // A dragged item released while trading: from the trader onto a player's cell buys into
    // that cell; from the player onto the trader's list sells. The drag ends either way.
    void tradeDrop(const InventoryPanel& fromPanel, int32_t fromSlot, const InventoryPanel* toPanel, int32_t toSlot,
                   Actor& trader);
    // The item actors whose goods beginTradeFrame took into the trader's inventory this
    // frame; settleGroundStock gives back exactly these and empties the list.
    std::vector<int32_t> groundStockIds;

    // ---- trade prices, transfers and the modal questions (TradeRules.cpp, TradeDialogs.cpp) ----
    // Sells `quantity` of the player's slot to the trader ("cash" sounds once).
    void sellItem(int32_t playerSlot, int32_t quantity, Actor& trader);
    // Buys `quantity` of the trader's slot into any free place of the player's inventory,
    // or into `targetSlot` of the player when it is 0 or more.
    void buyItem(int32_t traderSlot, int32_t quantity, Actor& trader, int32_t targetSlot = -1);
    // The modal quantity question ("Sell", "Buy", "Move", "Drop"); 0 when cancelled.
    int32_t askTradeQuantity(const Actor* other, const std::string& verb, const InventorySlot& slot, bool selling,
                             bool free);
    // The modal "Steal?" question before taking an item that belongs to the owner.
    bool askSteal(const Actor& itemActor, const Actor& owner);
    // The coin picture with the amount, its lower right corner at (x, y).
    void drawCoins(double amount, float x, float y);

    // ---- used by script action 35 (opened areas) and the HUD's text messages ----
    // The world map with the "New Area!" notice for the location, as a loop of its own
    // until the player confirms it (WorldMap.cpp); the world stands still meanwhile.
    void showOpenedArea(const std::string& location);
    // The text messages panel (TextMessages.cpp): the tracked quest and the view's
    // messages, aged by the seconds (0 while the world is paused) and expired.
    void renderTextMessages(float seconds);

    // ---- the minimap and the area map (Minimap.cpp, AreaMap.cpp) ----
    // Uncovers the minimap around (u, v) in minimap fractions (0..1); ignored while there is
    // no picture. The circle is kept so a device reset can paint it again.
    void revealMinimap(float u, float v, float radius);
    // Paints the circles into the target (made black first when there is none).
    void drawRevealedCircles(std::vector<RevealedCircle> circles);
    // Takes the map's minimap picture (content path; empty: none) and forgets what was
    // revealed and the target.
    void loadMinimap(const std::string& picturePath);
    // Makes the minimap's render target (the picture's size) from the world's stored
    // minimap image; null or empty: nothing happens. The image is copied into a
    // system-memory texture the GUI keeps for a device reset.
    void createMinimapTarget(const MinimapImage* storedMinimap);
    // The explored minimap as a picture the caller owns (rows top first); null while there
    // is no target.
    std::unique_ptr<MinimapImage> grabMinimap();
    // The target goes before a device reset and is made again afterwards from the stored
    // image and every revealed circle.
    void onDeviceLost();
    void onDeviceReset();

    // ---- the level-up window and the talent tree (LevelUpWindow.cpp, TalentTree.cpp) ----
    // The talent tree centred between left and right (screen fractions), its first row at
    // top, its buttons 48 x scale px. Selecting (the level-up window): a click on a
    // learnable talent chooses it; otherwise (the character sheet) it shows what the
    // player has and nothing can be chosen. Answers the number of shown talents that are
    // not locked (selecting: the talents that can be learned now).
    int32_t renderTalentTree(float left, float right, float top, bool selecting, float scale);
    // One row of the attribute page: label, value with the pending points, the bracketed
    // temporary part, minus and plus buttons and the description's info box.
    void renderAttributeRow(int32_t index, float x, float y, const std::string& label, double baseValue,
                            int32_t temporaryValue, const std::string& description);
    // Hands copies of the pending choices and the chosen talent to the session, which
    // applies them and closes the window.
    void finishLevelUp();
    // Pictures the two windows look up on first use, each held once until the GUI goes.
    struct HeldPictures {
        HeldPictures() = default;
        HeldPictures(const HeldPictures&) = delete;
        HeldPictures& operator=(const HeldPictures&) = delete;
        ~HeldPictures() {
            for (auto& held : pictures)
                if (held.second) held.second->release();
        }
        std::vector<std::pair<std::string, LoadedTexture*>> pictures;  // content path, record
    };
    HeldPictures levelUpPictures;
    // The record of the content path ("graphics/default.png" when missing); null without a view.
    LoadedTexture* heldPicture(const std::string& path);
    // ---- the character sheet's Stats and Talents tabs (CharacterSheet.cpp) ----
    // One attribute line of the Stats tab in the font: the label, the base value (total
    // minus the temporary bonus) and, when the bonus is not 0, the bonus in brackets, green
    // when positive and red when negative. x and y are screen fractions.
    void drawAttributeRow(float labelX, float valueX, float y, const std::string& label, const std::string& base,
                          int32_t bonus, int font);

private:
    std::array<LoadedTexture*, kGuiTextureCount> textures_{};
};

// The minimap picture's square when the world fits it to its borders: a fraction f of the
// whole map lies at (f - offset) x scale of the picture. Off (scale 1, offsets 0) without
// a world, without the flag or with empty borders.
struct MinimapFit {
    bool on = false;
    double scale = 1.0, offX = 0.0, offY = 0.0;
    double u(double f) const { return on ? (f - offX) * scale : f; }
    double v(double f) const { return on ? (f - offY) * scale : f; }
};
MinimapFit minimapFitOf(const World* world);

// Where the world map picture lies on a screen of the aspect (width over height), in
// fractions of the screen: 1.34 screen heights tall and as wide, centred, so that it
// reaches past the top and the bottom (and past the sides of a screen narrower than the
// picture). What it shows of the picture is the part inside 0 to 1 both ways.
struct WorldMapPlace {
    float left = 0.0f, top = 0.0f, right = 1.0f, bottom = 1.0f;
};
WorldMapPlace worldMapPlaceOn(float aspect);

// The game windows' tooltip (InfoBox.cpp): a dark box with the title, an optional warning
// and the wrapped text beside the point (screen fractions), above it or hanging below it,
// kept on the screen. Queued in the View's draw layer 2 whatever layer the caller draws in.
// The title and the text have their macros expanded; the warning is drawn as given.
void drawInfoBox(const std::string& title, const std::string& text, float x, float y, bool below,
                 const std::string& warning);
// The same box hanging from y with its right edge (its outline) a pad left of `right`: beside
// a window's rows instead of over them.
void drawInfoBoxLeftOf(const std::string& title, const std::string& text, float right, float y,
                       const std::string& warning);

// ---- the conversation window (ConversationWindow.cpp) ----
// The log's scroll position in screen heights; the window's scroll bar sets it.
extern float conversationScroll;

// ---- trade prices (TradeRules.cpp) ----
// What the player pays the trader for one item (whole-numbered; follows the karma).
float getBuyPrice(int32_t itemTypeId, const Actor& trader);
// What the trader pays for one item (whole-numbered); 0 when it cannot be sold.
float getSellPrice(int32_t itemTypeId, const Actor& trader);
// The trader's slot order: slots with items first, no-stack slots after the others,
// dearer before cheaper.
bool compareTraderSlots(const InventorySlot& a, const InventorySlot& b);

// Uses the items of the actor's slot and advances the world a tiny step so the effect
// shows in the same frame, even while the game is paused (InventoryWindow.cpp).
void useInventorySlot(Actor& actor, int32_t slot);
