// The path search (the `path_search` program).
//
// BM_PathSearchAgainstBGL: 900 path nodes on a jittered 30 x 30 grid 8 units apart, linked
// by PathFinder::newPaths (map of half-width 130, no walls, flat floor). Each iteration
// answers the same 20 start and goal pairs (fixed seed) twice: with our PathSearch (one
// search made per pair, as a request makes it; every expanded link a real Box2D ray cast in
// a physics world without bodies) and with the Boost Graph Library's astar_search on the
// same nodes and links (float lengths, the straight-line heuristic, stopped when the goal
// is examined). The two costs must agree within 1e-4. Reported: both times per iteration,
// their ratio (ours / BGL; target at most 1.0) and our A* steps per second (target at
// least 2 million).
//
// BM_PathRequestsAmongBodies: the same graph with 2,500 moving bodies (circles of mass 1 to
// 4) stepped by Box2D between frames, and 100 requests between random points kept queued;
// pathfinder() once a frame. Reported: the steps of the busiest frame (at most 7), the
// median, p99 and worst pathfinder() frame (target: worst at most 0.5 ms), and the
// requests delivered and failed.
//
// Times are this thread's processor time (the machine is shared); wall times beside them.
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "engine/ModConfig.h"
#include "graphics/View.h"
#include "world/PathFinder.h"
#include "world/PathSearch.h"
#include "world/World.h"

namespace {

using Clock = std::chrono::steady_clock;

// The machine is shared: the figures are this thread's processor time, which other
// programs' load does not inflate (wall time is reported beside them).
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

constexpr int kSide = 30;
constexpr float kSpacing = 8.0f;
constexpr int kPairs = 20;
constexpr int kBodies = 2500;
constexpr int kRequests = 100;

// The jittered grid, centred on the origin.
std::vector<PathPoint> gridPoints() {
    std::mt19937 random(20261212);
    std::uniform_real_distribution<float> jitter(-2.0f, 2.0f);
    std::vector<PathPoint> points;
    for (int i = 0; i < kSide; ++i)
        for (int j = 0; j < kSide; ++j) {
            const float x = (static_cast<float>(i) - (kSide - 1) / 2.0f) * kSpacing + jitter(random);
            const float y = (static_cast<float>(j) - (kSide - 1) / 2.0f) * kSpacing + jitter(random);
            points.push_back(PathPoint{x, y});
        }
    return points;
}

// A world of half-width 130 with the grid's graph; the view is the windowless one.
class BenchWorld {
public:
    BenchWorld() {
        oldCwd_ = std::filesystem::current_path();
        work_ = std::filesystem::temp_directory_path() / "tallowfen-pathsearch-bench";
        std::filesystem::create_directories(work_);
        std::filesystem::current_path(work_);
        ModConfig& config = getModConfig();
        config.worldSize = 130.0;
        config.defaultGravityX = 0.0;
        config.defaultGravityY = 0.0;
        useScriptedViewForTests(ScriptedView{});
        view_.emplace();
        world_.emplace(&*view_, false);
        currentWorld = &*world_;
        const std::vector<PathPoint> points = gridPoints();
        world_->pathFinder.newPaths(points, static_cast<int32_t>(points.size()));
    }
    ~BenchWorld() {
        currentWorld = nullptr;
        world_.reset();
        view_.reset();
        useScriptedViewForTests(std::nullopt);
        std::filesystem::current_path(oldCwd_);
        std::error_code ec;
        std::filesystem::remove_all(work_, ec);
    }
    World& world() { return *world_; }
    PathFinder& paths() { return world_->pathFinder; }

private:
    std::filesystem::path oldCwd_, work_;
    std::optional<View> view_;
    std::optional<World> world_;
};

struct Position {
    float x = 0.0f, y = 0.0f;
};

using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                    boost::property<boost::edge_weight_t, float>>;
using Vertex = boost::graph_traits<Graph>::vertex_descriptor;

class StraightLine : public boost::astar_heuristic<Graph, float> {
public:
    StraightLine(const std::vector<Position>& positions, Vertex goal) : positions_(&positions), goal_(goal) {}
    float operator()(Vertex v) const {
        const float dx = (*positions_)[goal_].x - (*positions_)[v].x;
        const float dy = (*positions_)[goal_].y - (*positions_)[v].y;
        return std::sqrt(dx * dx + dy * dy);
    }

private:
    const std::vector<Position>* positions_;
    Vertex goal_;
};

struct FoundGoal {};

class StopAtGoal : public boost::default_astar_visitor {
public:
    explicit StopAtGoal(Vertex goal) : goal_(goal) {}
    void examine_vertex(Vertex u, const Graph&) const {
        if (u == goal_) throw FoundGoal();
    }

private:
    Vertex goal_;
};

void BM_PathSearchAgainstBGL(benchmark::State& state) {
    BenchWorld bench;
    PathFinder& paths = bench.paths();
    const int32_t nodeCount = paths.used;

    // The same nodes and links for the library.
    Graph graph(static_cast<size_t>(nodeCount));
    std::vector<Position> positions(static_cast<size_t>(nodeCount));
    size_t linkTotal = 0;
    for (int32_t slot = 0; slot < nodeCount; ++slot) {
        const PathNode& node = paths.nodes[size_t(slot)];
        positions[size_t(slot)] = Position{node.x, node.y};
        for (uint16_t i = 0; i < node.linkCount; ++i) {
            const PathNode& other = *node.links[i];
            const float dx = other.x - node.x, dy = other.y - node.y;
            boost::add_edge(Vertex(slot), Vertex(&other - paths.nodes.data()), std::sqrt(dx * dx + dy * dy), graph);
            ++linkTotal;
        }
    }
    std::mt19937 random(424242);
    std::uniform_int_distribution<int32_t> pick(0, nodeCount - 1);
    std::vector<std::pair<int32_t, int32_t>> pairs;
    while (static_cast<int>(pairs.size()) < kPairs) {
        const int32_t from = pick(random), to = pick(random);
        if (from != to) pairs.emplace_back(from, to);
    }
    std::vector<Vertex> predecessors(static_cast<size_t>(nodeCount));
    std::vector<float> distances(static_cast<size_t>(nodeCount)), ranks(static_cast<size_t>(nodeCount));
    std::vector<boost::default_color_type> colours(static_cast<size_t>(nodeCount));
    const auto index = boost::get(boost::vertex_index, graph);

    double oursSeconds = 0.0, libSeconds = 0.0, oursWall = 0.0, libWall = 0.0;
    int64_t steps = 0;
    double worstDifference = 0.0;
    std::vector<float> ourCosts(kPairs), libCosts(kPairs);
    for (auto _ : state) {
        const auto start = Clock::now();
        const double startCpu = threadSeconds();
        for (int p = 0; p < kPairs; ++p) {
            PathSearch search(&bench.world(), CollisionFilter{});
            search.start(&paths.nodes[size_t(pairs[size_t(p)].first)], &paths.nodes[size_t(pairs[size_t(p)].second)]);
            while (search.step() == PathSearch::kSearching) {
            }
            ourCosts[size_t(p)] = search.solutionCost();
            steps += search.steps;
            if (search.state != PathSearch::kFound) state.SkipWithError("our search found no path");
        }
        const auto middle = Clock::now();
        const double middleCpu = threadSeconds();
        for (int p = 0; p < kPairs; ++p) {
            const Vertex from = Vertex(pairs[size_t(p)].first), goal = Vertex(pairs[size_t(p)].second);
            try {
                boost::astar_search(
                    graph, from, StraightLine(positions, goal),
                    boost::visitor(StopAtGoal(goal))
                        .predecessor_map(boost::make_iterator_property_map(predecessors.begin(), index))
                        .distance_map(boost::make_iterator_property_map(distances.begin(), index))
                        .rank_map(boost::make_iterator_property_map(ranks.begin(), index))
                        .color_map(boost::make_iterator_property_map(colours.begin(), index)));
            } catch (const FoundGoal&) {
            }
            libCosts[size_t(p)] = distances[goal];
        }
        const auto end = Clock::now();
        const double endCpu = threadSeconds();
        oursSeconds += middleCpu - startCpu;
        libSeconds += endCpu - middleCpu;
        oursWall += std::chrono::duration<double>(middle - start).count();
        libWall += std::chrono::duration<double>(end - middle).count();
        for (int p = 0; p < kPairs; ++p)
            worstDifference = std::max(worstDifference, std::fabs(double(ourCosts[size_t(p)]) - double(libCosts[size_t(p)])));
    }
    if (worstDifference > 1e-4) state.SkipWithError("the costs differ by more than 1e-4");
    const double iterations = static_cast<double>(state.iterations());
    state.counters["nodes"] = nodeCount;
    state.counters["links"] = static_cast<double>(linkTotal);
    state.counters["ours_us"] = oursSeconds / iterations * 1e6;
    state.counters["bgl_us"] = libSeconds / iterations * 1e6;
    state.counters["ratio"] = oursSeconds / libSeconds;
    state.counters["ours_wall_us"] = oursWall / iterations * 1e6;
    state.counters["bgl_wall_us"] = libWall / iterations * 1e6;
    state.counters["steps_per_s"] = static_cast<double>(steps) / oursSeconds;
    state.counters["steps_per_search"] = static_cast<double>(steps) / (iterations * kPairs);
    state.counters["worst_cost_diff"] = worstDifference;
}
BENCHMARK(BM_PathSearchAgainstBGL)->Unit(benchmark::kMicrosecond)->Iterations(2000);

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())));
    return values[at];
}

void BM_PathRequestsAmongBodies(benchmark::State& state) {
    BenchWorld bench;
    World& world = bench.world();
    std::mt19937 random(7031);
    std::uniform_real_distribution<float> inside(-110.0f, 110.0f), speed(-3.0f, 3.0f), mass(1.0f, 4.0f);
    for (int i = 0; i < kBodies; ++i) {
        b2BodyDef definition;
        definition.type = b2_dynamicBody;
        definition.position.Set(inside(random), inside(random));
        definition.linearVelocity.Set(speed(random), speed(random));
        b2Body* body = world.physicsWorld->CreateBody(&definition);
        b2CircleShape circle;
        circle.m_radius = 0.4f;
        b2FixtureDef fixture;
        fixture.shape = &circle;
        fixture.density = mass(random) / (b2_pi * 0.16f);
        body->CreateFixture(&fixture);
    }
    struct Requester {
        std::vector<PathPoint> path;
        int32_t status = 0;
    };
    std::vector<Requester> requesters(kRequests);
    int64_t delivered = 0, failed = 0, answeredAtOnce = 0;
    auto queueAll = [&] {
        for (Requester& who : requesters) {
            world.pathFinder.requestPath(&who.path, inside(random), inside(random), inside(random), inside(random),
                                         &who.status, nullptr);
            if (who.status == 2) ++answeredAtOnce;
        }
    };
    std::vector<double> frames, wallFrames;
    int32_t mostSteps = 0;
    auto frame = [&](bool measured) {
        if (world.pathFinder.requests.empty()) {
            for (Requester& who : requesters) {
                delivered += measured && who.status == 0 ? 1 : 0;
                failed += measured && who.status == 2 ? 1 : 0;
            }
            queueAll();
        }
        const auto start = Clock::now();
        const double startCpu = threadSeconds();
        const int32_t steps = pathfinder();
        const double endCpu = threadSeconds();
        const auto end = Clock::now();
        world.physicsWorld->Step(1.0f / 60.0f, 8, 3);
        if (!measured) return 0.0;
        mostSteps = std::max(mostSteps, steps);
        const double ms = (endCpu - startCpu) * 1e3;
        frames.push_back(ms);
        wallFrames.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        return ms;
    };
    for (int i = 0; i < 300; ++i) frame(false); // warm-up
    for (auto _ : state) state.SetIterationTime(frame(true) / 1000.0);
    state.counters["bodies"] = kBodies;
    state.counters["queued"] = kRequests;
    state.counters["most_steps_a_frame"] = mostSteps;
    state.counters["median_ms"] = percentile(frames, 0.5);
    state.counters["p99_ms"] = percentile(frames, 0.99);
    state.counters["worst_ms"] = frames.empty() ? 0.0 : *std::max_element(frames.begin(), frames.end());
    state.counters["wall_median_ms"] = percentile(wallFrames, 0.5);
    state.counters["wall_worst_ms"] = wallFrames.empty() ? 0.0 : *std::max_element(wallFrames.begin(), wallFrames.end());
    state.counters["delivered"] = static_cast<double>(delivered);
    state.counters["failed"] = static_cast<double>(failed);
    state.counters["answered_at_once"] = static_cast<double>(answeredAtOnce);
}
BENCHMARK(BM_PathRequestsAmongBodies)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5000);

} // namespace
