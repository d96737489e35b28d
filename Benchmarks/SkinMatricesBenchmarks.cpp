// Skin matrices of one skinned renderer with 64 bones (a hip with four 16-bone chains, every
// bone turned a little) from its cached bone hierarchy: the cached transforms composed top-down
// from the hierarchy's local placements, then each bone times its bind pose. Peer: the same
// renderer without a cache, one world-matrix query per bone (each walks the bone's parent
// chain). Prints peer time / cached time.
#include "Benchmarks/Common/RatioReporter.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRendererManager.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/RenderLoops/Testing/RenderLoopTestSupport.h"
#include "Runtime/Transform/Transform.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace skinmatricesbench
{
// Builds one rig, then times the same CalculateSkinMatrices call in two states: with the
// renderer's hierarchy cache usable and with it marked dirty. SetUp creates the rig before it
// registers the benchmarks, and both reach it through one global pointer. Each run first puts the
// cache into the state it needs and checks the result, so the two do not depend on the order they
// run in. PrintRatios then finds both times by the names given at registration.
constexpr int kChains = 4;
constexpr int kChainLength = 16;
constexpr int kBones = kChains * kChainLength;

struct Rig
{
    SkinnedMeshRenderer* renderer = nullptr;
    Mesh* mesh = nullptr;
    Matrix4x4f rootInverse;

    Rig()
    {
        Transform& top = CreateGameObject("rig", "Transform", nullptr)->GetTransform();
        Transform& hip = CreateGameObject("hip", "Transform", nullptr)->GetTransform();
        hip.SetParent(&top, kSetParentKeepLocal);
        dynamic_array<PPtr<Transform>> bones(kMemTempAlloc);
        for (int c = 0; c < kChains; ++c)
        {
            Transform* parent = &hip;
            // Bone d of chain c gets index c * 16 + d, so within the list a parent comes before
            // its children. The last bone of a chain has 15 bones, the hip and the top above it,
            // 17 parents for a single world query to walk.
            for (int d = 0; d < kChainLength; ++d)
            {
                Transform& bone = CreateGameObject("bone", "Transform", nullptr)->GetTransform();
                bone.SetParent(parent, kSetParentKeepLocal);
                // The quaternion (0, sin a, 0, cos a) is a unit turn of 2a about y. For c = 1 and
                // d = 2, a is 0.15 and the bone turns 0.3 radians; the largest turn is 0.6.
                const float a = 0.05f * float((c + d) % 7);
                bone.SetLocalPositionRotationScale(Vector3f(0, 0.3f, 0), Quaternionf(0, std::sin(a), 0, std::cos(a)), Vector3f(1, 1, 1));
                bones.push_back(PPtr<Transform>(&bone));
                parent = &bone;
            }
        }
        Transform& own = CreateGameObject("skin", "Transform", nullptr)->GetTransform();
        own.SetParent(&top, kSetParentKeepLocal);

        mesh = Object::Produce<Mesh>();
        std::vector<Vector3f> positions;
        std::vector<BoneInfluence> weights;
        for (int b = 0; b < kBones; ++b)
        {
            positions.push_back(Vector3f(float(b % 8), float(b / 8), 0));
            // Vertex b hangs on bone b alone with full weight, so all 64 bones are in use by the
            // mesh.
            weights.push_back(BoneInfluence{ { 1, 0, 0, 0 }, { b, 0, 0, 0 } });
        }
        mesh->SetVertices(positions.data(), kBones);
        mesh->SetBoneWeights(weights.data(), kBones);
        // One bind pose per bone: the timed call gets a bare pointer with kBones as its count, so
        // this array must not be shorter.
        mesh->GetBindPosesForWrite().resize_initialized(kBones, Matrix4x4f::identity);
        renderer = static_cast<SkinnedMeshRenderer*>(AddComponent(own.GetGameObject(), SkinnedMeshRenderer::GetTypeStatic()));
        renderer->SetMesh(mesh);
        renderer->SetBones(bones);
        renderer->SetRootBone(&hip);
        Vector3f position;
        Quaternionf rotation;
        hip.GetPositionAndRotation(position, rotation);
        // Computed once from the hip's world placement; it stays right because nothing moves the
        // rig afterwards.
        rootInverse.SetTranslationRotationInverse(position, rotation);
    }
};

Rig* s_Rig = nullptr;

void Run(benchmark::State& state, bool cached)
{
    SkinnedMeshRendererManager& manager = *GetSkinnedMeshRendererManager();
    if (cached)
        manager.RebuildDirtyCaches();
    else
        s_Rig->renderer->MarkHierarchyCacheDirty();
    // The cache must exist exactly when it was asked for. A mismatch either way stops the run, as
    // it would time the other path under this name.
    if ((manager.GetUsableCache(s_Rig->renderer->GetManagerIndex()) != nullptr) != cached)
    {
        state.SkipWithError("the cache is not as asked");
        return;
    }
    // Allocated outside the timed loop, so the loop measures the matrices and not the allocation.
    std::vector<Matrix4x4f> out(kBones);
    for (auto _ : state)
    {
        s_Rig->renderer->CalculateSkinMatrices(s_Rig->rootInverse, s_Rig->mesh->GetBindPoses().data(), out.data(), kBones);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kBones);
}

void BM_SkinMatrices_cached(benchmark::State& state) { Run(state, true); }
void BM_SkinMatrices_perBone(benchmark::State& state) { Run(state, false); }

void PrintRatios(const RatioReporter& reporter)
{
    // These strings must match the registered names. With 3 us cached and 12 us per bone the line
    // shows 4.00.
    const double cached = reporter.Time("SkinMatrices/Cached"), perBone = reporter.Time("SkinMatrices/PerBoneQueries");
    if (cached > 0 && perBone > 0)
        std::printf("\nper-bone queries time / cached hierarchy time (fastest repetition)\n%-52s %8.2f\n", "64-bone skin matrices", perBone / cached);
}

void SetUp()
{
    // The classes are registered before the object model is set up, and the rig comes after both
    // because it creates objects of those classes.
    renderlooptest::RegisterRenderLoopTestClasses();
    AddClassRegistrationFunction(&RegisterSkinnedMeshRendererClass);
    EnsureObjectModel();
    s_Rig = new Rig();
    benchmark::RegisterBenchmark("SkinMatrices/Cached", BM_SkinMatrices_cached)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("SkinMatrices/PerBoneQueries", BM_SkinMatrices_perBone)->Unit(benchmark::kMicrosecond);
}
} // namespace skinmatricesbench

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    options.beforeRun = &skinmatricesbench::SetUp;
    return RunBenchmarkProgram(argc, argv, skinmatricesbench::PrintRatios, options);
}
