// The windows the session's play frame shows that are not built yet, behind the entry
// points the frame calls: each call is noted for the tests and draws nothing. Each goes
// when its window is built.
#include <string>

#include "actor/ActorRecords.h"
#include "engine/StandInCalls.h"
#include "gui/FerrowsGUI.h"

void FerrowsGUI::renderScreenTexts(std::vector<SinglePlayer::ScreenText>& screenTexts, float) {
    noteStandInCall("FerrowsGUI::renderScreenTexts " + std::to_string(screenTexts.size()));
}

bool FerrowsGUI::renderWorldMap(const std::string& newArea, float, std::vector<SinglePlayer::OpenedArea> areas) {
    noteStandInCall("FerrowsGUI::renderWorldMap " + newArea + "|" + std::to_string(areas.size()));
    return false;
}

void FerrowsGUI::renderAreaMap(float u, float v, float, std::vector<SinglePlayer::MapMarker> points) {
    noteStandInCall("FerrowsGUI::renderAreaMap " + std::to_string(u) + " " + std::to_string(v) + " " +
                    std::to_string(points.size()));
}

void FerrowsGUI::renderConversation(int32_t partnerId, float, std::vector<ConversationLogEntry>& conversationLog) {
    noteStandInCall("FerrowsGUI::renderConversation " + std::to_string(partnerId) + " " +
                    std::to_string(conversationLog.size()));
}

void FerrowsGUI::endConversation() { noteStandInCall("FerrowsGUI::endConversation"); }

void FerrowsGUI::removeConversationScrollBar() { noteStandInCall("FerrowsGUI::removeConversationScrollBar"); }

bool FerrowsGUI::renderLootWindow(float, int32_t partnerId) {
    noteStandInCall("FerrowsGUI::renderLootWindow " + std::to_string(partnerId));
    return false;
}

void FerrowsGUI::closeTradeWindow() { noteStandInCall("FerrowsGUI::closeTradeWindow"); }

void FerrowsGUI::renderMinimap(float u, float v, bool noClick) {
    noteStandInCall("FerrowsGUI::renderMinimap " + std::to_string(u) + " " + std::to_string(v) +
                    (noClick ? " no click" : ""));
}
