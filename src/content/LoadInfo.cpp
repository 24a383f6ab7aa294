#include "content/LoadInfo.h"

#include "engine/StandInCalls.h"

void load_info() {
    noteStandInCall("load_info");
}
