#include "world/DebugView.h"

#include "engine/StandInCalls.h"

void DebugView::clear() {
    noteStandInCall("DebugView::clear");
}
