// World positions of 100,000 transforms in 10-deep hierarchies (10,000 chains of ten) after
// every root moved: the roots' SetLocalPosition (marking and the change message walk of each
// subtree), then GetPosition of every transform, which walks its parent chain in the
// hierarchy storage. Peer: a plain C++ loop over a flat array (parents before children)
// moving the roots and computing the same world positions top-down from the parents' world
// matrices.
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Transform/Transform.h"

#include "Benchmarks/Common/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace transformbenchmarks_detail
{
// The report text in PrintRatios spells out 100,000 transforms, so a change to kChains or kDepth
// must be matched there.
constexpr int kChains = 10000;
constexpr int kDepth = 10;

// A turn about the y axis. The quaternion holds the sine and cosine of the half angle, so i = 3
// gives a = 0.15 and a turn of 0.3 radians. Its length is 1, which Rotate relies on.
Quaternionf SmallTurn(int i)
{
    const float a = 0.05f * static_cast<float>(i % 7);
    return Quaternionf(0, std::sin(a), 0, std::cos(a));
}

// Owns the transforms of the benchmark. Each root is listed in both vectors, so only `all` is used
// to free them.
struct Forest
{
    std::vector<Transform*> roots;
    // Chain after chain, parents before children, in the same order as the peer's nodes.
    std::vector<Transform*> all;

    Forest()
    {
        for (int c = 0; c < kChains; ++c)
        {
            Transform* parent = nullptr;
            for (int d = 0; d < kDepth; ++d)
            {
                Transform* t = static_cast<Transform*>(Object::Produce(Transform::GetTypeStatic()));
                t->SetLocalPositionRotationScale(Vector3f(1, 0.5f, 0), SmallTurn(c + d), Vector3f(1, 1, 1));
                if (parent != nullptr)
                {
                    // The link is written by hand in both directions, the child's parent here and
                    // the parent's child list on the next line. The destructor undoes both.
                    t->SetParentInternal(parent);
                    parent->GetChildrenInternal().push_back(t);
                }
                else
                    roots.push_back(t);
                all.push_back(t);
                parent = t;
            }
            // Runs once the chain has all its links. The last entry in roots is the head of the
            // chain just made.
            BuildHierarchyForTree(*roots.back());
        }
    }
    ~Forest()
    {
        // Every link is cut before any object is destroyed, so no transform still points at a
        // freed one.
        for (Transform* t : all)
        {
            t->GetChildrenInternal().clear();
            t->SetParentInternal(nullptr);
        }
        for (Transform* root : roots)
            ReleaseHierarchy(*root);
        for (Transform* t : all)
            Object::DestroyAndFree(t);
    }
};

void BM_WorldPositionsAfterMovingRoots_ours(benchmark::State& state)
{
    // Built outside the timed loop, so creating and linking the transforms is not measured.
    Forest forest;
    std::vector<Vector3f> out(forest.all.size());
    float x = 0;
    for (auto _ : state)
    {
        // A new x each iteration means that the roots really move every time instead of being set
        // to the value they already have.
        x += 1.0f;
        for (Transform* root : forest.roots)
            root->SetLocalPosition(Vector3f(x, 0, 0));
        for (size_t i = 0; i < forest.all.size(); ++i)
            out[i] = forest.all[i]->GetPosition();
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_WorldPositionsAfterMovingRoots_ours)->Unit(benchmark::kMillisecond);

struct FlatNode
{
    // Index into the node array, or -1 for a root.
    int32_t parent;
    Vector3f position;
    Quaternionf rotation;
    Vector3f scale;
};

// Rotates v by a unit quaternion without building a matrix: v + 2w(u x v) + 2u x (u x v). For q =
// (0, sin a, 0, cos a) and v = (1, 0, 0) it gives (cos 2a, 0, -sin 2a).
Vector3f Rotate(const Quaternionf& q, const Vector3f& v)
{
    const Vector3f u(q.x, q.y, q.z);
    const Vector3f t = 2.0f * Cross(u, v);
    return v + q.w * t + Cross(u, t);
}

void BM_WorldPositionsAfterMovingRoots_peer(benchmark::State& state)
{
    std::vector<FlatNode> nodes;
    // The parent index is computed before the node is added. The second node of the second chain
    // is made when the size is 11, so its parent is 10, that chain's root.
    for (int c = 0; c < kChains; ++c)
        for (int d = 0; d < kDepth; ++d)
            nodes.push_back(FlatNode{ d == 0 ? -1 : static_cast<int32_t>(nodes.size()) - 1, Vector3f(1, 0.5f, 0), SmallTurn(c + d), Vector3f(1, 1, 1) });
    // World matrix per node as rotation-scale columns and translation.
    struct World
    {
        Vector3f x, y, z, t;
    };
    std::vector<World> world(nodes.size());
    std::vector<Vector3f> out(nodes.size());
    float moved = 0;
    for (auto _ : state)
    {
        moved += 1.0f;
        // Chains lie back to back, so stepping by kDepth visits just the roots: 0, 10, 20 and so
        // on.
        for (size_t i = 0; i < nodes.size(); i += kDepth)
            nodes[i].position = Vector3f(moved, 0, 0);
        // One forward pass is enough because a parent's index is lower than its child's, so
        // world[n.parent] is already up to date.
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            const FlatNode& n = nodes[i];
            World local{ Rotate(n.rotation, Vector3f(n.scale.x, 0, 0)), Rotate(n.rotation, Vector3f(0, n.scale.y, 0)),
                         Rotate(n.rotation, Vector3f(0, 0, n.scale.z)), n.position };
            if (n.parent < 0)
                world[i] = local;
            else
            {
                const World& p = world[n.parent];
                // Applies only the parent's rotation and scale. The axis columns are directions,
                // so the parent's translation is added to t alone.
                auto apply = [&p](const Vector3f& v) { return p.x * v.x + p.y * v.y + p.z * v.z; };
                world[i] = World{ apply(local.x), apply(local.y), apply(local.z), apply(local.t) + p.t };
            }
            out[i] = world[i].t;
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_WorldPositionsAfterMovingRoots_peer)->Unit(benchmark::kMillisecond);

void PrintRatios(const RatioReporter& reporter)
{
    const double ours = reporter.Time("BM_WorldPositionsAfterMovingRoots_ours");
    const double peer = reporter.Time("BM_WorldPositionsAfterMovingRoots_peer");
    // Without two positive times nothing is printed, which also keeps the division from meeting a
    // zero.
    if (ours > 0 && peer > 0)
        std::printf("\nworld positions after moving the roots, 100,000 transforms: %.2f ms, peer %.2f ms, ratio %.2f\n", ours, peer, ours / peer);
}

// Has to run before a Forest is built, since Forest produces its transforms through the object
// model.
void Setup() { InitializeObjectModel(); }
} // namespace transformbenchmarks_detail

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    options.beforeRun = &transformbenchmarks_detail::Setup;
    return RunBenchmarkProgram(argc, argv, transformbenchmarks_detail::PrintRatios, options);
}
