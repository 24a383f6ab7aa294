#pragma once
// Empties the object-file and model caches. The caches are not here yet: for now the call
// only marks where the engine empties them.
void clearAssetCaches();
