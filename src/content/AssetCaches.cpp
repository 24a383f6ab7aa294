#include "content/AssetCaches.h"

#include "engine/StandInCalls.h"

void clearAssetCaches() {
    noteStandInCall("clearAssetCaches");
}
