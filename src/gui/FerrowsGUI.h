#pragma once
// The in-game GUI object (HUD and game windows), made at each game start and owned by the
// session. For now only the new-item marks are kept; the conversation window is declared
// for its callers and arrives with the in-game GUI. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class LoadedTexture;
struct ConversationLogEntry;
struct MinimapImage;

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
    std::vector<int32_t> newItemSlots_;
};
