#pragma once
// Constrained Delaunay triangulation of a scenery top. The only door to CGAL: nothing else
// in the game includes a CGAL header. Main thread or any thread; no state is kept.
#include <array>
#include <cstdint>
#include <vector>

struct SceneryPoint2 {
    double x = 0.0;
    double y = 0.0;
};

// `outline` is one closed constraint (its last point joins the first; no repeated point);
// `inner` are extra points that must lie strictly inside it. Returns the faces inside the
// outline as index triples into outline followed by inner, each wound (third, second,
// first) of the triangulator's face, which matches the ear clipper's winding. Every point
// must be finite; fewer than 3 outline points give nothing. Where two edges of the outline
// cross, the triangulator would make corners that are none of the given points: such an
// outline is refused (`refused` set when given) and gives nothing.
std::vector<std::array<int32_t, 3>> triangulateSceneryOutline(const std::vector<SceneryPoint2>& outline,
                                                              const std::vector<SceneryPoint2>& inner,
                                                              bool* refused = nullptr);
