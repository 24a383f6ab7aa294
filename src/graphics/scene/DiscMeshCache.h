#pragma once
// Procedural disc meshes: a regular hexagonal mound (variation 0) and irregular low mounds
// (stones, tufts), built once per key and kept for the run. Building an irregular mesh
// reseeds the global random generator with the variation. Main thread only.
#include "content/ObjectCache.h"

// The cached mesh of (variation, size), built on first use. The key is the integer part
// of ((size + 1) + variation) x 10 + 100 in single precision, 0 for variation 0.
PreloadedModel* getDiscMesh(float variation, float size);
// Releases every cached mesh's buffers (model nodes make them again).
void releaseDiscMeshBuffers();
// Deletes every cached mesh.
void clearDiscMeshCache();
