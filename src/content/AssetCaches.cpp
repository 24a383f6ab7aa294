#include "content/AssetCaches.h"

#include "content/ObjectCache.h"
#include "engine/StepHook.h"

void clearAssetCaches() {
    reportStep("clearAssetCaches"); // the engine's tests check the order of its stop steps
    clearPreloadedObjFiles();
    clearPreloadedModels();
}
