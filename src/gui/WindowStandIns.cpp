// The windows of the in-game GUI that are not built yet, behind the entry points the
// session calls: each call is noted for the tests and draws nothing. Each goes when its
// window is built.
#include <string>

#include "actor/ActorRecords.h"
#include "engine/StandInCalls.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"

// ---- windows of the HUD pass ----

// Until the viewer is built a document closes at once (nothing is shown, nothing waits).
bool FerrowsGUI::renderDocument(const std::string& picture, const std::string&, float, const std::string&, bool,
                                double, double, int32_t) {
    noteStandInCall("FerrowsGUI::renderDocument " + picture);
    return false;
}
