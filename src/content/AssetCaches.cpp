#include "content/AssetCaches.h"

#include "content/ObjectCache.h"
#include "engine/StandInCalls.h"

void clearAssetCaches() {
    noteStandInCall("clearAssetCaches"); // only recorded while an engine test asks for it
    clearPreloadedObjFiles();
    clearPreloadedModels();
}
