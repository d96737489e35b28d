// The canvas UI's per-pointer raycast merge: one frame's RaycastAll over 200 hits from four
// raycasters (each appends its hits, then the whole list is sorted with the event system's
// comparer through the bounded merge sort), beside std::sort of the same 200 records with the
// same comparer. The comparer reads each module's priorities afresh through its operations
// table, as it must; the peer pays that too.
#include "Benchmarks/Common/RatioReporter.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "ScriptApi/ScriptApi.h"
#include "UI/EventSystem/UIEventSystem.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace uibenchmarks_detail
{
namespace api = OrvexEngine;
namespace es = OrvexEngine::EventSystems;

constexpr int kRaycasters = 4;
constexpr int kHitsEach = 50;

// A raycaster whose hits are made once: the frame's cost is the append and the merge.
struct FixedRaycaster : es::BaseRaycaster
{
    std::vector<es::RaycastResult> hits;
    int32_t sortOrder;

    void RaycastImpl(es::PointerEventData*, es::RaycastResultList& results)
    {
        for (es::RaycastResult hit : hits)
        {
            hit.index = float(results.size());
            results.push_back(std::move(hit));
        }
    }
    ScriptRef<api::Camera> get_eventCameraImpl() { return nullptr; }
    int32_t get_sortOrderPriorityImpl() { return sortOrder; }
};

int32_t ActiveAndEnabled(ScriptObject*) { return 1; }

// Live engine objects as the comparer and the manager test them: a native pointer is all they read.
int32_t s_Natives[kRaycasters + kRaycasters * kHitsEach];

std::vector<ScriptRef<FixedRaycaster>> s_Raycasters;
std::vector<ScriptRef<api::GameObject>> s_Objects;
ScriptRef<es::EventSystem> s_System;
ScriptRef<es::PointerEventData> s_Pointer;
es::RaycastResultList s_Results;
es::RaycastResultList s_Unsorted;

void SetUp()
{
    RegisterScriptApiClasses();
    es::RegisterUIEventSystemClasses();
    RegisterInternalCall("OrvexEngine.Behaviour::get_isActiveAndEnabled()", reinterpret_cast<const void*>(&ActiveAndEnabled));
    ScriptClass* klass = ScriptRegisterClass(ScriptRegisterImage("Assembly-CSharp.dll"), "UIBenchmarks", "FixedRaycaster",
                                             api::ScriptClassOf<es::BaseRaycaster>(), int32_t(sizeof(FixedRaycaster)));
    ScriptBindNativeClass<FixedRaycaster>(klass);
    es::RegisterClassOps(klass, es::ClassOpsOf<FixedRaycaster>());

    int native = 0;
    // Two raycasters share a priority, so the records' own keys decide between their hits.
    const int32_t priorities[kRaycasters] = { 0, 2, 2, 1 };
    for (int r = 0; r < kRaycasters; ++r)
    {
        ScriptRef<ScriptObject> object = ScriptObjectNew(klass);
        ScriptRef<FixedRaycaster> raycaster(static_cast<FixedRaycaster*>(object.Get()));
        raycaster->m_CachedPtr = reinterpret_cast<::Object*>(&s_Natives[native++]);
        raycaster->sortOrder = priorities[r];
        for (int h = 0; h < kHitsEach; ++h)
        {
            ScriptRef<ScriptObject> go = ScriptObjectNew(api::ScriptClassOf<api::GameObject>());
            ScriptRef<api::GameObject> gameObject(static_cast<api::GameObject*>(go.Get()));
            gameObject->m_CachedPtr = reinterpret_cast<::Object*>(&s_Natives[native++]);
            s_Objects.push_back(gameObject);
            es::RaycastResult hit;
            hit.m_GameObject = gameObject;
            hit.module = ScriptRef<es::BaseRaycaster>(raycaster.Get());
            hit.sortingOrder = (h * 7 + r) % 5;
            hit.depth = (h * 13 + r * 3) % 11;
            hit.distance = float((h * 31) % 17);
            raycaster->hits.push_back(hit);
        }
        es::RaycasterManager::AddRaycaster(raycaster.Get());
        s_Raycasters.push_back(raycaster);
    }
    ScriptRef<ScriptObject> system = ScriptObjectNew(api::ScriptClassOf<es::EventSystem>());
    s_System = ScriptRef<es::EventSystem>(static_cast<es::EventSystem*>(system.Get()));
    s_Pointer = es::PointerEventData::New(s_System.Get());
    for (const ScriptRef<FixedRaycaster>& raycaster : s_Raycasters)
        raycaster->RaycastImpl(s_Pointer.Get(), s_Unsorted);
    s_Results.reserve(s_Unsorted.size());
}

void TearDown()
{
    s_Results.clear();
    s_Unsorted.clear();
    for (const ScriptRef<FixedRaycaster>& raycaster : s_Raycasters)
        es::RaycasterManager::RemoveRaycasters(raycaster.Get());
}

void BM_RaycastAll_ours(benchmark::State& state)
{
    for (auto _ : state)
    {
        s_System->RaycastAll(s_Pointer.Get(), s_Results);
        benchmark::DoNotOptimize(s_Results.data());
    }
    if (s_Results.size() != s_Unsorted.size())
        state.SkipWithError("the raycast lost hits");
    state.SetItemsProcessed(state.iterations() * int64_t(s_Unsorted.size()));
}
BENCHMARK(BM_RaycastAll_ours);

void BM_RaycastAll_peer(benchmark::State& state)
{
    es::RaycastResultList sorted;
    sorted.reserve(s_Unsorted.size());
    for (auto _ : state)
    {
        sorted.assign(s_Unsorted.begin(), s_Unsorted.end());
        std::sort(sorted.begin(), sorted.end(),
                  [](const es::RaycastResult& lhs, const es::RaycastResult& rhs) { return es::EventSystem::RaycastComparer(lhs, rhs) < 0; });
        benchmark::DoNotOptimize(sorted.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(s_Unsorted.size()));
}
BENCHMARK(BM_RaycastAll_peer);

void PrintRatios(const RatioReporter& reporter)
{
    std::printf("\nour time / peer time (below 1 is faster):\n");
    const double ours = reporter.Time("BM_RaycastAll_ours");
    const double peer = reporter.Time("BM_RaycastAll_peer");
    if (ours > 0 && peer > 0)
        std::printf("%-16s %8.2f  (RaycastAll of %d hits from %d raycasters %.2f us; std::sort of the same records %.2f us; target within 2x)\n",
                    "RaycastAll", ours / peer, kRaycasters * kHitsEach, kRaycasters, ours / 1000.0, peer / 1000.0);
}
} // namespace uibenchmarks_detail

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    options.beforeRun = &uibenchmarks_detail::SetUp;
    options.afterRun = &uibenchmarks_detail::TearDown;
    return RunBenchmarkProgram(argc, argv, uibenchmarks_detail::PrintRatios, options);
}
