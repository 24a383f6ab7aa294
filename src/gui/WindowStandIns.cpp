// The windows of the in-game GUI that are not built yet, behind the entry points the
// session calls: each call is noted for the tests and draws nothing. Each goes when its
// window is built.
#include <string>

#include "actor/ActorRecords.h"
#include "engine/StandInCalls.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"

// ---- the conversation window ----

void FerrowsGUI::resetConversation() {
    conversationScrollTarget = 0.0f;
    conversationTop = 1.0f;
    noteStandInCall("FerrowsGUI::resetConversation");
}

void FerrowsGUI::enterDialogueNode(int32_t nodeId, int32_t partnerId, std::vector<ConversationLogEntry>&) {
    dialogueNodeId = nodeId;
    noteStandInCall("FerrowsGUI::enterDialogueNode " + std::to_string(nodeId) + " " + std::to_string(partnerId));
}

void FerrowsGUI::renderConversation(int32_t partnerId, float, std::vector<ConversationLogEntry>& conversationLog) {
    noteStandInCall("FerrowsGUI::renderConversation " + std::to_string(partnerId) + " " +
                    std::to_string(conversationLog.size()));
}

// ---- world map and area map ----

// A new area's notice counts as confirmed at once, so the opened-area loop ends.
bool FerrowsGUI::renderWorldMap(const std::string& newArea, float, std::vector<SinglePlayer::OpenedArea> openedAreas) {
    noteStandInCall("FerrowsGUI::renderWorldMap " + newArea + " of " + std::to_string(openedAreas.size()));
    return !newArea.empty();
}

void FerrowsGUI::renderAreaMap(float u, float v, float, std::vector<SinglePlayer::MapMarker> points) {
    noteStandInCall("FerrowsGUI::renderAreaMap " + std::to_string(u) + " " + std::to_string(v) + " " +
                    std::to_string(points.size()));
}

// ---- the minimap ----

void FerrowsGUI::renderMinimap(float u, float v, bool noClick) {
    noteStandInCall("FerrowsGUI::renderMinimap " + std::to_string(u) + " " + std::to_string(v) +
                    (noClick ? " no click" : ""));
}

// ---- windows of the HUD pass ----

void FerrowsGUI::renderLevelUp() { noteStandInCall("FerrowsGUI::renderLevelUp"); }

// Until the viewer is built a document closes at once (nothing is shown, nothing waits).
bool FerrowsGUI::renderDocument(const std::string& picture, const std::string&, float, const std::string&, bool,
                                double, double, int32_t) {
    noteStandInCall("FerrowsGUI::renderDocument " + picture);
    return false;
}
