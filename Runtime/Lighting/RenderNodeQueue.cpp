#include "Runtime/Lighting/RenderNodeQueue.h"

#include "Runtime/Camera/CameraManager.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Threads/RetainBatch.h"

#include <algorithm>
#include <cassert>
#include <atomic>
#include <optional>

namespace rendernodequeue_detail
{
constexpr uint32_t kMinPageSize = 32768;
} // namespace rendernodequeue_detail

RenderNodeQueue::RenderNodeQueue(MemLabelIdentifier label)
    : m_Nodes(label), m_Entries(label), m_PageAllocator(label, "RenderNodeQueue"), m_Pages(m_PageAllocator)
{
}

RenderNodeQueue::~RenderNodeQueue() { Cleanup(); }

namespace rendernodequeue_detail
{
RenderNodeKindCallbacks s_KindCallbacks[kRenderNodeKindCount];

// The page buffer of the preparation range running on this thread, for its queue.
thread_local PageBuffer* t_JobPages = nullptr;
thread_local const RenderNodeQueue* t_JobQueue = nullptr;

constexpr size_t kMinEntriesPerRange = 128;
constexpr int kMaxRanges = 16; // the most ranges the job split gives

void* AllocateFromPages(PageBuffer& pages, size_t size)
{
    const uint32_t rounded = static_cast<uint32_t>((size + 7) & ~size_t(7));
    if (pages.data == nullptr || pages.used + rounded > pages.pageSize)
        pages.AcquirePage(std::max(rounded, kMinPageSize));
    if (pages.data == nullptr)
        return nullptr;
    void* block = pages.data + pages.used;
    pages.used += rounded;
    return block;
}

uint32_t KindOf(const RenderNodePrepareEntry& entry)
{
    return entry.renderer != nullptr ? entry.renderer->GetRendererType() % kRenderNodeKindCount : 0u;
}

// Kinds without a worker prepare: every entry of the run goes to the main thread, but for
// renderers taken out of the scene after the cull saw them (a handler of the visible objects
// removed them): they are not drawn.
void DefaultPrepareRenderNodesJob(RenderNodePrepareContext& context)
{
    const uint32_t kind = KindOf(context.entries[context.position]);
    for (; context.position < context.end && KindOf(context.entries[context.position]) == kind; ++context.position)
    {
        const BaseRenderer* renderer = context.entries[context.position].renderer;
        if (renderer != nullptr && !renderer->IsSceneRemovalPending())
            HandRendererToMainThread(context);
    }
}

void DefaultPrepareRenderNodesMainThread(RenderNodePrepareContext& context)
{
    const uint32_t kind = KindOf(context.entries[context.position]);
    for (; context.position < context.end && KindOf(context.entries[context.position]) == kind; ++context.position)
        if (context.entries[context.position].renderer != nullptr)
            FillRenderNodeOnMainThread(context);
}
} // namespace rendernodequeue_detail

// One preparation: the entries split into ranges, each range's output and handed-back entries.
struct RenderNodePreparation
{
    // A line each: the threads finishing neighbouring ranges write their counts at once.
    struct alignas(64) Slot
    {
        size_t start = 0;
        size_t size = 0;
        size_t produced = 0;
        dynamic_array<size_t> deferred{ kMemTempJobAlloc };
        // The range's own page buffer on the queue's allocator, given its first page of 32768
        // bytes as the range is set up; a block larger than a page takes a page of its size.
        std::optional<PageBuffer> pages;
    };

    RenderNodeQueue* queue = nullptr;
    const RenderNodePrepareEntry* entries = nullptr;
    // Set when the entries are made from a renderer list: each range writes its own entries
    // first, so no thread walks the whole list before the ranges start.
    RenderNodePrepareEntry* madeEntries = nullptr;
    BaseRenderer* const* renderers = nullptr;
    const float* lodFades = nullptr;
    size_t base = 0; // the nodes queued before this preparation
    RenderNode* nodes = nullptr;
    Slot slots[rendernodequeue_detail::kMaxRanges];
    int slotCount = 0;
    size_t jobNodeCount = 0;
    void* contexts[kRenderNodeKindCount] = {};
    JobFence fence; // the range jobs and their compaction

    // One job per range, writing its payloads to the range's own page buffer.
    static void Runner(void* userData, unsigned index)
    {
        using namespace rendernodequeue_detail;
        RenderNodePreparation& prep = *static_cast<RenderNodePreparation*>(userData);
        PageBuffer* const outerPages = t_JobPages;
        const RenderNodeQueue* const outerQueue = t_JobQueue;
        t_JobQueue = prep.queue;
        {
            // The nodes share few meshes and materials: their references come in bulk.
            RetainBatch retains;
            t_JobPages = &*prep.slots[index].pages;
            prep.PrepareRenderNodesJob(prep.slots[index]);
        }
        t_JobPages = outerPages;
        t_JobQueue = outerQueue;
    }

    // One range: written from the range's start on.
    void PrepareRenderNodesJob(Slot& slot)
    {
        using namespace rendernodequeue_detail;
        if (madeEntries != nullptr)
            for (size_t i = slot.start, end = slot.start + slot.size; i < end; ++i)
            {
                RenderNodePrepareEntry entry;
                entry.renderer = renderers[i];
                entry.lodFade = lodFades != nullptr ? lodFades[i] : 0.0f;
                madeEntries[i] = entry;
            }
        RenderNodePrepareContext context;
        context.entries = entries;
        context.position = slot.start;
        context.end = slot.start + slot.size;
        context.nodes = nodes;
        context.fillCount = slot.start;
        context.queue = queue;
        context.deferred = &slot.deferred;
        context.lighting = &queue->m_SharedLighting;
        while (context.position < context.end)
        {
            const size_t before = context.position;
            const uint32_t kind = KindOf(entries[before]);
            context.kindContext = contexts[kind];
            const RenderNodeKindCallbacks& callbacks = s_KindCallbacks[kind];
            (callbacks.worker != nullptr ? callbacks.worker : &DefaultPrepareRenderNodesJob)(context);
            // A prepare that took nothing would stall the walk: its entry is the main thread's.
            if (context.position == before)
            {
                HandRendererToMainThread(context);
                ++context.position;
            }
        }
        slot.produced = context.fillCount - slot.start;
    }

    // After all ranges: each range's empty tail takes nodes from the end of the last non-empty
    // later range, so the nodes lie together from index 0.
    static void CompactRenderNodes(void* userData)
    {
        RenderNodePreparation& prep = *static_cast<RenderNodePreparation*>(userData);
        int last = prep.slotCount - 1;
        for (int j = 0; j < prep.slotCount; ++j)
        {
            Slot& slot = prep.slots[j];
            while (slot.produced < slot.size)
            {
                while (last > j && prep.slots[last].produced == 0)
                    --last;
                if (last <= j)
                    break;
                Slot& from = prep.slots[last];
                --from.produced;
                prep.nodes[slot.start + slot.produced] = prep.nodes[from.start + from.produced];
                ++slot.produced;
            }
        }
        size_t total = 0;
        for (int j = 0; j < prep.slotCount; ++j)
            total += prep.slots[j].produced;
        prep.jobNodeCount = total;
    }
};

void FillRenderNodeOnMainThread(RenderNodePrepareContext& context)
{
    const RenderNodePrepareEntry& entry = context.entries[context.position];
    VisibleRendererRecord record;
    record.renderer = entry.renderer;
    record.lodFade = entry.lodFade;
    record.nodeIndex = static_cast<uint32_t>(context.fillCount);
    record.queue = context.queue;
    const int32_t index = entry.renderer->AddAsRenderNode(context.nodes, record);
    if (index >= 0)
        context.fillCount = static_cast<size_t>(index) + 1;
}

void HandRendererToMainThread(RenderNodePrepareContext& context)
{
    if (context.deferred != nullptr)
        context.deferred->push_back(context.position);
}

void RenderNodeQueue::PrepareRenderNodes(BaseRenderer* const* renderers, const float* lodFades, size_t count, uint32_t flags,
                                         const JobFence& dependsOn)
{
    // The entry array is kept from one preparation to the next: a fresh one each frame would
    // be fresh pages too, faulted in one by one on this thread before any range could start.
    m_Entries.resize_uninitialized(count);
    Prepare(m_Entries.data(), renderers, lodFades, count, flags, dependsOn);
}

void RenderNodeQueue::PrepareRenderNodes(const RenderNodePrepareEntry* entries, size_t count, const JobFence& dependsOn)
{
    Prepare(entries, nullptr, nullptr, count, 0, dependsOn);
}

void RenderNodeQueue::Prepare(const RenderNodePrepareEntry* entries, BaseRenderer* const* renderers, const float* lodFades, size_t count,
                              uint32_t flags, const JobFence& dependsOn)
{
    // No visible renderer: nothing is scheduled and the queue stays as it was, counts too.
    if (count == 0)
        return;
    RenderNodePreparation prep;
    ScheduleRenderNodePreparation(prep, entries, renderers, lodFades, count, flags, dependsOn);
    FinishRenderNodePreparation(prep);
}

void RenderNodeQueue::ScheduleRenderNodePreparation(RenderNodePreparation& prep, const RenderNodePrepareEntry* entries,
                                                    BaseRenderer* const* renderers, const float* lodFades, size_t count, uint32_t flags,
                                                    const JobFence& dependsOn)
{
    using namespace rendernodequeue_detail;
    CompleteJobFence(m_PendingReaders); // appending may move the array
    m_JobNodeCount = 0;
    m_ProjectorNodeCount = 0;
    prep.queue = this;
    prep.entries = entries;
    if (renderers != nullptr)
    {
        prep.madeEntries = const_cast<RenderNodePrepareEntry*>(entries);
        prep.renderers = renderers;
        prep.lodFades = lodFades;
    }
    for (uint32_t kind = 0; kind < kRenderNodeKindCount; ++kind)
        if (s_KindCallbacks[kind].createContext != nullptr)
            prep.contexts[kind] = s_KindCallbacks[kind].createContext();

    // Sized once for the worst case: every renderer a node, and one per projector after them.
    prep.base = m_Nodes.size();
    const size_t projectors = (flags & kPrepareForProjectorNodes) != 0 ? GetCameraManager().GetProjectors().size() : 0;
    m_Nodes.reserve(prep.base + count + projectors);
    m_Nodes.resize_uninitialized(prep.base + count);
    prep.nodes = m_Nodes.data() + prep.base;

    // Without workers one range; with them the job split's ranges: contiguous, even, as many
    // as ranges of kMinEntriesPerRange need, at most two per worker and two more, and at most
    // kMaxRanges (one job each).
    BlockRange ranges[kMaxRanges];
    prep.slotCount = HasJobQueue() ? ConfigureJobBlockRanges(ranges, static_cast<int>(count), static_cast<int>(kMinEntriesPerRange)) : 1;
    if (!HasJobQueue())
        ranges[0] = BlockRange{ 0, count, 1 };
    assert(prep.slotCount >= 1 && prep.slotCount <= kMaxRanges && "the job split gives one to sixteen ranges");
    for (int j = 0; j < prep.slotCount; ++j)
    {
        prep.slots[j].start = static_cast<size_t>(ranges[j].startIndex);
        prep.slots[j].size = static_cast<size_t>(ranges[j].rangeSize);
    }
    // The scene's lighting once for the whole preparation, on this thread: every range's fills
    // read this copy, not the settings.
    CaptureLightingEnvironment(m_SharedLighting, GetLightmapSettings(), GetRenderSettings(), GetCurrentLightProbes());
    for (int j = 0; j < prep.slotCount; ++j)
        prep.slots[j].pages.emplace(m_PageAllocator);
    if (prep.slotCount == 1)
    {
        // Run here, after the work the ranges depend on.
        if (dependsOn.HasFence())
            SyncFence(dependsOn);
        RenderNodePreparation::Runner(&prep, 0);
        RenderNodePreparation::CompactRenderNodes(&prep);
    }
    else if (dependsOn.HasFence())
        ScheduleJobForEachDepends(prep.fence, &RenderNodePreparation::Runner, &prep, prep.slotCount, dependsOn, &RenderNodePreparation::CompactRenderNodes);
    else
        ScheduleJobForEach(prep.fence, &RenderNodePreparation::Runner, &prep, prep.slotCount, &RenderNodePreparation::CompactRenderNodes);
}

void RenderNodeQueue::FinishRenderNodePreparation(RenderNodePreparation& prep)
{
    using namespace rendernodequeue_detail;
    CompleteJobFence(prep.fence);
    // The handed-back entries, range by range, after the jobs' nodes.
    RenderNodePrepareContext context;
    context.entries = prep.entries;
    context.nodes = prep.nodes;
    context.fillCount = prep.jobNodeCount;
    context.queue = this;
    context.lighting = &m_SharedLighting;
    for (int j = 0; j < prep.slotCount; ++j)
        for (size_t position : prep.slots[j].deferred)
        {
            const uint32_t kind = KindOf(prep.entries[position]);
            context.position = position;
            context.end = position + 1;
            context.kindContext = prep.contexts[kind];
            const RenderNodePrepareFunction prepare = s_KindCallbacks[kind].mainThread;
            (prepare != nullptr ? prepare : &DefaultPrepareRenderNodesMainThread)(context);
        }
    m_JobNodeCount = prep.jobNodeCount;
    m_Nodes.resize_uninitialized(prep.base + context.fillCount);

    for (uint32_t kind = 0; kind < kRenderNodeKindCount; ++kind)
        if (prep.contexts[kind] != nullptr && s_KindCallbacks[kind].destroyContext != nullptr)
            s_KindCallbacks[kind].destroyContext(prep.contexts[kind]);
}

void* RenderNodeQueue::AllocateRenderNodeData(size_t size)
{
    using namespace rendernodequeue_detail;
    PageBuffer& pages = (t_JobQueue == this && t_JobPages != nullptr) ? *t_JobPages : m_Pages;
    return AllocateFromPages(pages, size);
}

void RenderNodeQueue::ReleaseNode(uint32_t index)
{
    RenderNode& node = m_Nodes[index];
    if (node.cleanupCallback != nullptr)
        node.cleanupCallback(*this, index);
    if (ShaderPropertySheet* sheet = node.data.customProperties)
        sheet->Release(sheet->GetMemLabel());
    for (int32_t i = 0; node.materials != nullptr && i < node.materialCount; ++i)
        if (node.materials[i].shared != nullptr)
            node.materials[i].shared->Release(kMemMaterial);
}

void RenderNodeQueue::Cleanup()
{
    CompleteJobFence(m_PendingReaders);
    for (uint32_t i = 0; i < m_Nodes.size(); ++i)
        ReleaseNode(i);
    m_Nodes.clear_dealloc();
    m_JobNodeCount = 0;
    m_ProjectorNodeCount = 0;
    m_SharedLighting = LightingEnvironment();
    m_PageAllocator.FreeAll();
    m_Pages.data = nullptr;
    m_Pages.used = 0;
    m_Pages.pageSize = 0;
}

uint32_t RenderNodeQueue::ReserveNodes(uint32_t count)
{
    CompleteJobFence(m_PendingReaders);
    const uint32_t first = static_cast<uint32_t>(m_Nodes.size());
    m_Nodes.resize_initialized(first + count); // value-initialised: zero callbacks, payload and references
    return first;
}

void RegisterRenderNodeKindCallbacks(uint32_t kind, RenderNodePrepareFunction mainThread, RenderNodePrepareFunction worker,
                                     RenderNodeCreateContextFunction createContext, RenderNodeDestroyContextFunction destroyContext)
{
    if (kind < kRenderNodeKindCount)
        rendernodequeue_detail::s_KindCallbacks[kind] = RenderNodeKindCallbacks{ mainThread, worker, createContext, destroyContext };
}

const RenderNodeKindCallbacks& GetRenderNodeKindCallbacks(uint32_t kind)
{
    static const RenderNodeKindCallbacks kNone;
    return kind < kRenderNodeKindCount ? rendernodequeue_detail::s_KindCallbacks[kind] : kNone;
}
