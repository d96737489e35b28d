// Navigation: a sliced path search corner to corner across a 100 x 100 quad grid in 4 tiles,
// beside a plain A* with std::priority_queue over the same polygon adjacency, entry points and
// area costs (target within 1.5x). The peer's portals are computed beforehand; ours come from
// the links as the search meets them. The peer is the textbook form: a node array indexed by
// polygon, lazy deletion in the queue, closed nodes never reopened, the heuristic (0.999 times
// the distance to the polygon's box, which is the polygon on this grid) measured for each push.
#include "Benchmarks/Common/RatioReporter.h"
#include "Runtime/Navigation/NavMeshQuery.h"
#include "Runtime/Navigation/Testing/NavMeshTileWriter.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <queue>
#include <vector>

namespace navigationbenchmarks_detail
{
// The one world both searches run on. The constructor builds the mesh from four tiles, finds the
// end polygons through a query, then flattens the mesh into arrays that share one index per
// polygon, so that the peer needs no mesh calls while it is timed.
struct Grid
{
    NavMesh mesh;
    // AddTile is given a pointer into each blob, so the bytes are kept here beside the mesh.
    // Growing the outer vector moves the inner ones without moving their bytes.
    std::vector<std::vector<unsigned char>> blobs;
    PolygonRef start = 0, goal = 0;
    // The grid spans 20 x 20 units with quads 0.2 wide, so these points are the centres of the two
    // opposite corner quads.
    Vector3f startPos{ 0.1f, 0, 0.1f }, goalPos{ 19.9f, 0, 19.9f };

    // The peer's graph: polygon index -> (neighbour, portal left, right).
    struct Edge
    {
        int to;
        Vector3f left, right;
    };
    std::vector<PolygonRef> refs;
    std::vector<std::vector<Edge>> adjacency;
    std::vector<Vector3f> centres;
    std::vector<Vector3f> boxMin, boxMax;
    std::vector<float> areaCost; // the filter's cost of each polygon's area
    int startIndex = 0, goalIndex = 0;

    Grid()
    {
        NavMeshBuildSettings s;
        s.cellSize = 0.2f;
        s.tileSize = 50;
        const int32_t surface = mesh.CreateSurface(4, s, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1));
        for (int ty = 0; ty < 2; ++ty)
            for (int tx = 0; tx < 2; ++tx)
            {
                blobs.push_back(navtest::WriteTile(navtest::MakeGridTile(tx, ty, 10.0f, 50, 0.0f, false)));
                mesh.AddTile(blobs.back().data(), int32_t(blobs.back().size()), 0, surface, nullptr);
            }
        // This query only finds the end polygons and the portals; the timed search has its own,
        // with a node pool.
        NavMeshQuery q(&mesh, 0);
        QueryFilter filter;
        q.FindNearestPoly(startPos, Vector3f(0.5f, 1, 0.5f), filter, &start, nullptr);
        q.FindNearestPoly(goalPos, Vector3f(0.5f, 1, 0.5f), filter, &goal, nullptr);
        // Flatten the graph for the peer.
        std::vector<std::pair<PolygonRef, int>> index;
        for (int32_t t = 0; t < mesh.GetMaxTiles(); ++t)
        {
            const NavMeshTile* tile = mesh.GetTile(t);
            // A slot without a header holds no tile.
            if (!tile->header)
                continue;
            for (int32_t p = 0; p < tile->header->polygonCount; ++p)
            {
                // A polygon's reference is its tile's reference with the polygon's number in the
                // low bits.
                const PolygonRef ref = mesh.GetTileRef(tile) | PolygonRef(p);
                index.push_back({ ref, int(refs.size()) });
                refs.push_back(ref);
            }
        }
        std::sort(index.begin(), index.end());
        // The -1 sorts before any real index, so lower_bound lands on the entry of r itself. The
        // reference must be one collected above, as the result is used without a check.
        auto find = [&](PolygonRef r) { return std::lower_bound(index.begin(), index.end(), std::make_pair(r, -1))->second; };
        adjacency.resize(refs.size());
        boxMin.resize(refs.size());
        boxMax.resize(refs.size());
        areaCost.resize(refs.size());
        for (size_t i = 0; i < refs.size(); ++i)
        {
            Vector3f v[6];
            const int n = mesh.GetPolyGeometry(refs[i], v, nullptr, 0);
            areaCost[i] = filter.GetAreaCost(mesh.GetPolyArea(refs[i]));
            boxMin[i] = boxMax[i] = v[0];
            for (int k = 1; k < n; ++k)
            {
                // The boxes matter only in x and z: the heuristic takes its height from the goal.
                boxMin[i] = Vector3f(std::min(boxMin[i].x, v[k].x), 0, std::min(boxMin[i].z, v[k].z));
                boxMax[i] = Vector3f(std::max(boxMax[i].x, v[k].x), 0, std::max(boxMax[i].z, v[k].z));
            }
            for (const NavMeshPolyLink* l = mesh.GetFirstLink(refs[i]); l; l = mesh.GetLink(l->next))
            {
                Edge e;
                e.to = find(l->target);
                q.GetPortalPoints(refs[i], l->target, e.left, e.right);
                adjacency[i].push_back(e);
            }
        }
        startIndex = find(start);
        goalIndex = find(goal);
    }
};

// Built on the first call and shared after that. Both benchmarks call it before their timed loop,
// so building is not measured.
Grid& TheGrid()
{
    static Grid grid;
    return grid;
}

void BM_SlicedSearch(benchmark::State& state)
{
    Grid& g = TheGrid();
    // The grid has 10,000 polygons, so 16,384 nodes leave room for one node on each.
    NavMeshQuery query(&g.mesh, 16384);
    QueryFilter filter;
    PolygonRef path[1024];
    for (auto _ : state)
    {
        query.BeginPathSearch(g.start, g.goal, g.startPos, g.goalPos, &filter);
        // Each call advances the search by a slice of at most 256 steps; the loop body is empty
        // because the condition does the work.
        while (NavStatusInProgress(query.ContinuePathSearch(256, nullptr)))
        {
        }
        int nodes = 0, count = 0;
        query.FinishPathSearch(&nodes);
        query.CopyPathResult(path, &count, 1024);
        benchmark::DoNotOptimize(count);
    }
    // Read after the loop, so it shows the node count of the last search.
    state.counters["nodes"] = double(query.GetSearchPool().GetNodeCount());
}
BENCHMARK(BM_SlicedSearch)->Name("PathSearch/ours")->Unit(benchmark::kMicrosecond);

void BM_PlainAStar(benchmark::State& state)
{
    Grid& g = TheGrid();
    const size_t n = g.refs.size();
    struct NodeState
    {
        Vector3f position;
        float cost;
        int parent;
        bool closed;
        bool seen;
    };
    // The array is allocated once, but resetting all its nodes happens in each iteration and
    // counts in the peer's time.
    std::vector<NodeState> nodes(n);
    std::vector<int> path;
    for (auto _ : state)
    {
        for (NodeState& s : nodes)
            s = NodeState{ Vector3f(0, 0, 0), 0.0f, -1, false, false };
        typedef std::pair<float, int> Entry;
        // std::greater turns the queue into a min-heap on estimated total cost; equal costs come
        // out by lower polygon index.
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
        auto heuristic = [&](int i) {
            // Clamping the goal to the box gives the box's nearest point. For a box from 10.0 to
            // 10.2 in x and z that is (10.2, 10.2), about 13.72 from the goal, so the estimate is
            // about 13.70.
            const Vector3f c(std::clamp(g.goalPos.x, g.boxMin[i].x, g.boxMax[i].x), g.goalPos.y, std::clamp(g.goalPos.z, g.boxMin[i].z, g.boxMax[i].z));
            return Magnitude(g.goalPos - c) * 0.999f;
        };
        nodes[g.startIndex] = NodeState{ g.startPos, 0.0f, -1, false, true };
        open.push({ heuristic(g.startIndex), g.startIndex });
        while (!open.empty())
        {
            const Entry top = open.top();
            open.pop();
            NodeState& cur = nodes[top.second];
            // A node that got cheaper was pushed again and its older entry left in the queue; that
            // entry surfaces later and is dropped here.
            if (cur.closed)
                continue;
            cur.closed = true;
            // The search ends when the goal is popped, not when it is first reached, since a
            // cheaper way in may still be queued.
            if (top.second == g.goalIndex)
                break;
            for (const Grid::Edge& e : g.adjacency[top.second])
            {
                NodeState& next = nodes[e.to];
                if (next.closed)
                    continue;
                Vector3f pos = next.position;
                // The entry point is fixed when a polygon is first reached; a cheaper route found
                // later changes its cost and parent but keeps the point.
                if (!next.seen)
                {
                    const Vector3f d = e.right - e.left;
                    // The current position is projected onto the portal and kept 5% away from its
                    // ends: on a portal from x = 0 to 0.2, a projection at 0.3 is pulled back to
                    // 0.19.
                    pos = e.left + d * std::clamp(Dot(cur.position - e.left, d) / SqrMagnitude(d), 0.05f, 0.95f);
                }
                // The step crosses the polygon being left, so that polygon's area cost applies.
                float cost = cur.cost + Magnitude(pos - cur.position) * g.areaCost[top.second];
                // The last leg, from the entry point to the goal itself, is charged here, which is
                // why the goal's estimate below is 0.
                if (e.to == g.goalIndex)
                    cost += Magnitude(g.goalPos - pos) * g.areaCost[e.to];
                if (next.seen && cost >= next.cost)
                    continue;
                // The heuristic only for a node that is pushed.
                const float h = e.to == g.goalIndex ? 0.0f : heuristic(e.to);
                next = NodeState{ pos, cost, top.second, false, true };
                open.push({ cost + h, e.to });
            }
        }
        path.clear();
        // Parents lead from the goal back to the start, whose parent of -1 ends the loop, so the
        // path is stored in reverse.
        for (int i = g.goalIndex; i >= 0; i = nodes[i].parent)
            path.push_back(i);
        benchmark::DoNotOptimize(path.data());
    }
}
BENCHMARK(BM_PlainAStar)->Name("PathSearch/peer")->Unit(benchmark::kMicrosecond);

void PrintRatios(const RatioReporter& reporter)
{
    // These strings have to match the names given at registration; without a positive time for
    // both, nothing is printed.
    const double ours = reporter.Time("PathSearch/ours");
    const double peer = reporter.Time("PathSearch/peer");
    if (ours > 0 && peer > 0)
        std::printf("\nsliced path search across a 100 x 100 quad grid, our time / plain A* time (target within 1.5): %.2f\n", ours / peer);
}
}

int main(int argc, char** argv)
{
    return RunBenchmarkProgram(argc, argv, navigationbenchmarks_detail::PrintRatios);
}
