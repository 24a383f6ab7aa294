#pragma once
// The in-game GUI object (HUD and game windows), made at each game start and owned by the
// session. For now only the new-item marks are kept; the conversation window is declared
// for its callers and arrives with the in-game GUI. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "singleplayer/SinglePlayer.h"

struct ConversationLogEntry;

class FerrowsGUI {
public:
    // Adds the inventory slot to the newly received items (drawn with a pulsing
    // highlight); -1 clears every mark.
    void markNewItem(int32_t slotIndex);
    const std::vector<int32_t>& newItemSlots() const { return newItemSlots_; }

    // Enters a dialogue node with the partner and appends the chosen line to its log.
    void enterDialogueNode(int32_t nodeId, int32_t partnerId, std::vector<ConversationLogEntry>& conversationLog);
    // Offers the current node's replies and shows the partner's portrait.
    void renderConversation();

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

    // ---- the session's play frame: the windows it shows (FrameEntryStandIns.cpp until each
    // window is built: every call is noted and draws nothing) ----
    // The queued screen texts as a frame of their own.
    void renderScreenTexts(std::vector<SinglePlayer::ScreenText>& screenTexts, float seconds);
    // The world map with the opened areas; true only when a new area's notice was confirmed.
    bool renderWorldMap(const std::string& newArea, float seconds, std::vector<SinglePlayer::OpenedArea> areas);
    // The area map with the player at (u, v) of the minimap picture and the current map's points.
    void renderAreaMap(float u, float v, float seconds, std::vector<SinglePlayer::MapMarker> points);
    // The conversation window for one frame with the partner's log.
    void renderConversation(int32_t partnerId, float seconds, std::vector<ConversationLogEntry>& conversationLog);
    // Forgets the portrait and removes the conversation scroll bar.
    void endConversation();
    void removeConversationScrollBar();
    // The trade window with the partner; true when it took a click.
    bool renderLootWindow(float seconds, int32_t partnerId);
    void closeTradeWindow();
    // The round minimap around the player at (u, v); noClick: the mouse belongs elsewhere.
    void renderMinimap(float u, float v, bool noClick);

private:
    std::vector<int32_t> newItemSlots_;
};
