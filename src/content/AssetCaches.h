#pragma once
// Empties the object-file and model caches (ObjectCache.h): clearPreloadedObjFiles, then
// clearPreloadedModels. The engine calls it when it stops the world; the load sequence
// before it reads the definitions. Main thread only.
void clearAssetCaches();
