/*
 * Triangulates a closed outline, with optional inner points, by constrained Delaunay triangulation
 * and keeps only the faces inside it. Each vertex carries the index of the point it came from, so
 * the triples index the caller's arrays directly. A vertex still at -1 was made where constraints
 * cross, and such an outline is refused. Faces are sorted by flooding out from the infinite face:
 * each constrained edge crossed raises the nesting level by one, and faces at odd levels are kept.
 */
#include "terrain/triangulation/SceneryTriangulation.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <list>

namespace {

struct FaceNesting {
    int level = -1;  // -1 not reached yet; odd levels lie inside the outline
};

// The index of a given point; -1 on a point the triangulator made where constraints cross.
struct PointIndex {
    int32_t value = -1;
};

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using VertexBase = CGAL::Triangulation_vertex_base_with_info_2<PointIndex, Kernel>;
using FaceInfoBase = CGAL::Triangulation_face_base_with_info_2<FaceNesting, Kernel>;
using FaceBase = CGAL::Constrained_triangulation_face_base_2<Kernel, FaceInfoBase>;
using Tds = CGAL::Triangulation_data_structure_2<VertexBase, FaceBase>;
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<Kernel, Tds, CGAL::Exact_predicates_tag>;

// Floods from `start` over unconstrained edges, giving every face reached `level`; faces
// across a constrained edge are queued for the next level.
void markLevel(Cdt& cdt, Cdt::Face_handle start, int level, std::list<Cdt::Edge>& border) {
    // Breadth-first over unconstrained edges. A face that already has a level is skipped both when
    // taken from the queue and as a neighbour, so faces reached twice keep their first level, and
    // the border gets only edges leading to faces without a level.
    if (start->info().level != -1) return;
    std::list<Cdt::Face_handle> queue{start};
    while (!queue.empty()) {
        Cdt::Face_handle face = queue.front();
        queue.pop_front();
        if (face->info().level != -1) continue;
        face->info().level = level;
        for (int i = 0; i < 3; ++i) {
            Cdt::Edge edge(face, i);
            Cdt::Face_handle next = face->neighbor(i);
            if (next->info().level != -1) continue;
            if (cdt.is_constrained(edge)) border.push_back(edge);
            else queue.push_back(next);
        }
    }
}

} // namespace

std::vector<std::array<int32_t, 3>> triangulateSceneryOutline(const std::vector<SceneryPoint2>& outline,
                                                              const std::vector<SceneryPoint2>& inner,
                                                              bool* refused) {
    std::vector<std::array<int32_t, 3>> triangles;
    if (refused) *refused = false;
    if (outline.size() < 3) return triangles;
    Cdt cdt;
    std::vector<Cdt::Vertex_handle> handles;
    handles.reserve(outline.size());
    for (size_t i = 0; i < outline.size(); ++i) {
        // A point equal to one already inserted comes back as the same vertex, whose index is then
        // overwritten; the a != b check below skips the zero-length constraint such a repeat would
        // make.
        Cdt::Vertex_handle handle = cdt.insert(Cdt::Point(outline[i].x, outline[i].y));
        handle->info().value = static_cast<int32_t>(i);
        handles.push_back(handle);
    }
    for (size_t i = 0; i < handles.size(); ++i) {
        Cdt::Vertex_handle a = handles[i];
        Cdt::Vertex_handle b = handles[(i + 1) % handles.size()];
        if (a != b) cdt.insert_constraint(a, b);
    }
    for (size_t i = 0; i < inner.size(); ++i) {
        Cdt::Vertex_handle handle = cdt.insert(Cdt::Point(inner[i].x, inner[i].y));
        handle->info().value = static_cast<int32_t>(outline.size() + i);
    }

    for (Cdt::Finite_vertices_iterator vertex = cdt.finite_vertices_begin(); vertex != cdt.finite_vertices_end();
         ++vertex) {
        if (vertex->info().value >= 0) continue;
        if (refused) *refused = true;
        return triangles;
    }

    // Every face, the infinite ones included, starts unreached, so markLevel's -1 test holds for
    // all of them.
    for (Cdt::All_faces_iterator face = cdt.all_faces_begin(); face != cdt.all_faces_end(); ++face)
        face->info().level = -1;
    std::list<Cdt::Edge> border;
    // The infinite face lies outside at level 0; for one simple outline the inside comes out at
    // level 1.
    markLevel(cdt, cdt.infinite_face(), 0, border);
    while (!border.empty()) {
        Cdt::Edge edge = border.front();
        border.pop_front();
        Cdt::Face_handle next = edge.first->neighbor(edge.second);
        if (next->info().level == -1) markLevel(cdt, next, edge.first->info().level + 1, border);
    }

    for (Cdt::Finite_faces_iterator face = cdt.finite_faces_begin(); face != cdt.finite_faces_end(); ++face) {
        if (face->info().level % 2 != 1) continue;
        // Taking the third, second and first corners reverses the counter-clockwise order CGAL
        // gives its faces.
        triangles.push_back({face->vertex(2)->info().value, face->vertex(1)->info().value, face->vertex(0)->info().value});
    }
    return triangles;
}
