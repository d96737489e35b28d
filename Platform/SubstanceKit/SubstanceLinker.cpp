// The linker: pushed packages become one table of inputs, nodes and graphs; formatted outputs,
// constants and the selection decide what the linked bytes hold.
#include "Platform/SubstanceKit/SubstanceKit.h"
#include "Platform/SubstanceKit/SubstanceKitFormat.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <set>

using namespace substancekit;

// Merges pushed packages into one table and links chosen outputs from it into a byte block. A
// context holds the collision callback, and a handle made from it gathers everything else. Each
// push appends graphs, nodes and inputs, shifting their indices and renaming clashing ids, so
// later calls must use the renamed ones. Formatting, constants and selection then change the
// handle's state, and linking works on a copy of the table, so a handle can be changed and linked
// again.
struct SubstanceLinkerContext
{
    SubstanceUIDCollisionCallback collision = nullptr;
};

struct SubstanceLinkerHandle
{
    struct Source
    {
        uint32_t uid;
        uint16_t graph;
        uint16_t node;
        bool internal;
    };
    struct Formatted
    {
        LinkedOutput output;
        uint32_t base; // the source it belongs to for the selection
    };

    // Borrowed: releasing the handle does not delete it. Pushing reads the callback through it, so
    // the context must outlive the last push.
    SubstanceLinkerContext* context = nullptr;
    Linked pushed; // outputs stay empty: they are made at link time
    std::vector<Source> sources;
    std::vector<Formatted> formatted;
    std::set<uint32_t> outputUIDs;  // sources and formatted outputs
    std::set<uint32_t> identifiers; // inputs
    std::set<uint32_t> selected;
    // Owns the memory that linking hands out. The caller's pointer holds only until the next
    // successful link or the release of the handle.
    std::vector<uint8_t> linkedBytes;
};

namespace
{
// A UID no output (or input) uses yet: one above the largest, or the first gap when the
// largest is the top value.
uint32_t FreshID(const std::set<uint32_t>& used)
{
    if (used.empty())
        return 1;
    if (*used.rbegin() != UINT32_MAX)
        return *used.rbegin() + 1;
    // The set is sorted, so one pass finds the gap. With 1, 2, 4 and UINT32_MAX in use, candidate
    // goes 1, 2, 3, and the loop stops at 4 and returns 3. An id of 0 is passed over, as candidate
    // starts at 1.
    uint32_t candidate = 1;
    for (uint32_t id : used)
    {
        if (id > candidate)
            break;
        if (id == candidate)
            ++candidate;
    }
    return candidate;
}

// Searches pushed outputs only, so the UID of a formatted output is not found here and can be
// neither selected nor used as a channel source. The pointer goes into a vector that a later push
// may reallocate, so don't keep it between calls.
const SubstanceLinkerHandle::Source* FindSource(const SubstanceLinkerHandle& handle, uint32_t uid)
{
    for (const SubstanceLinkerHandle::Source& source : handle.sources)
        if (source.uid == uid)
            return &source;
    return nullptr;
}
} // namespace

SubstanceResult substanceLinkerContextInit(SubstanceLinkerContext** context, uint32_t apiVersion, uint32_t /*parameter*/)
{
    if (context == nullptr)
        return kSubstanceErrorInvalidArgument;
    *context = nullptr;
    if (apiVersion != kSubstanceLinkerVersion)
        return kSubstanceErrorVersion;
    *context = new (std::nothrow) SubstanceLinkerContext();
    return *context != nullptr ? kSubstanceOK : kSubstanceErrorOutOfMemory;
}

SubstanceResult substanceLinkerContextSetCallback(SubstanceLinkerContext* context, uint32_t kind, void* function)
{
    if (context == nullptr || kind != kSubstanceLinkerCallbackUIDCollision)
        return kSubstanceErrorInvalidArgument;
    context->collision = reinterpret_cast<SubstanceUIDCollisionCallback>(function);
    return kSubstanceOK;
}

SubstanceResult substanceLinkerContextRelease(SubstanceLinkerContext* context)
{
    if (context == nullptr)
        return kSubstanceErrorInvalidArgument;
    delete context;
    return kSubstanceOK;
}

SubstanceResult substanceLinkerHandleInit(SubstanceLinkerHandle** handle, SubstanceLinkerContext* context)
{
    if (handle == nullptr || context == nullptr)
        return kSubstanceErrorInvalidArgument;
    *handle = new (std::nothrow) SubstanceLinkerHandle();
    if (*handle == nullptr)
        return kSubstanceErrorOutOfMemory;
    (*handle)->context = context;
    return kSubstanceOK;
}

SubstanceResult substanceLinkerHandleRelease(SubstanceLinkerHandle* handle)
{
    if (handle == nullptr)
        return kSubstanceErrorInvalidArgument;
    delete handle;
    return kSubstanceOK;
}

SubstanceResult substanceLinkerHandlePushAssemblyMemory(SubstanceLinkerHandle* handle, const void* bytes, size_t size)
{
    if (handle == nullptr || bytes == nullptr)
        return kSubstanceErrorInvalidArgument;
    Package package;
    if (!ReadPackage(bytes, size, package))
        return kSubstanceErrorMalformedPackage;
    Linked& linked = handle->pushed;
    // Both this check and the parse come before the first change to the handle, so a rejected
    // package leaves the table as it was.
    if (linked.graphs.size() + package.graphs.size() > kMaxGraphs * kMaxGraphs)
        return kSubstanceErrorInvalidArgument;
    const SubstanceUIDCollisionCallback collision = handle->context->collision;
    for (const Graph& graph : package.graphs)
    {
        // Indices in a package count from the start of their own graph. These bases are taken
        // before anything of the graph is appended and turn them into table indices: with 3 nodes
        // already in the table, node 1 of this graph becomes 4.
        const uint16_t inputBase = uint16_t(linked.inputs.size());
        const uint16_t nodeBase = uint16_t(linked.nodes.size());
        LinkedGraph linkedGraph;
        linkedGraph.log2Width = graph.log2Width;
        linkedGraph.log2Height = graph.log2Height;
        linkedGraph.firstNode = nodeBase;
        linkedGraph.nodeCount = uint16_t(graph.nodes.size());
        for (size_t i = 0; i < graph.inputs.size(); ++i)
        {
            Input input = graph.inputs[i];
            // Ids are inserted one at a time, so a repeat within the same package is renamed just
            // like a clash with an earlier one.
            if (handle->identifiers.count(input.identifier) != 0)
            {
                const uint32_t renamed = FreshID(handle->identifiers);
                // The first argument tells the two id spaces apart: 1 for an input, 0 for an
                // output below. Without a callback the rename still happens, but is not reported.
                if (collision != nullptr)
                    collision(1, input.identifier, renamed);
                input.identifier = renamed;
            }
            handle->identifiers.insert(input.identifier);
            // The first matching input wins. The index is into the joined table, not the graph's
            // own list.
            if (input.name == "$outputsize" && input.type == kSubstanceInputInteger2 && linkedGraph.sizeInput == kNone)
                linkedGraph.sizeInput = uint16_t(inputBase + i);
            linked.inputs.push_back(input);
        }
        for (Node node : graph.nodes)
        {
            // kNone means no link and must stay unshifted, or it would turn into an ordinary
            // index.
            if (node.a != kNone)
                node.a = uint16_t(node.a + nodeBase);
            if (node.b != kNone)
                node.b = uint16_t(node.b + nodeBase);
            for (Param& p : node.params)
                if (p.input != kNone)
                    p.input = uint16_t(p.input + inputBase);
            linked.nodes.push_back(node);
        }
        for (const PackageOutput& output : graph.outputs)
        {
            uint32_t uid = output.uid;
            if (handle->outputUIDs.count(uid) != 0)
            {
                const uint32_t renamed = FreshID(handle->outputUIDs);
                if (collision != nullptr)
                    collision(0, uid, renamed);
                uid = renamed;
            }
            handle->outputUIDs.insert(uid);
            // The graph's index is the current table size, which is right only because linkedGraph
            // is appended after this loop.
            handle->sources.push_back({ uid, uint16_t(linked.graphs.size()), uint16_t(nodeBase + output.node), (output.flags & kOutputInternal) != 0 });
        }
        linked.graphs.push_back(linkedGraph);
    }
    return kSubstanceOK;
}

SubstanceResult substanceLinkerHandleSetOutputFormat(SubstanceLinkerHandle* handle, uint32_t* newUID, uint32_t pixelFormat, uint32_t mipCount,
                                                     uint32_t channelMode, const SubstanceLinkerChannel channels[4], bool levels)
{
    if (handle == nullptr || newUID == nullptr || channels == nullptr || channelMode != 2 || !IsResultPixelFormat(pixelFormat) ||
        mipCount > kMaxLog2Size + 1)
        return kSubstanceErrorInvalidArgument;
    SubstanceLinkerHandle::Formatted formatted;
    // The second channel's source decides which graph the output belongs to and which selection
    // brings it into the link.
    formatted.base = channels[1].sourceUID;
    const SubstanceLinkerHandle::Source* base = FindSource(*handle, formatted.base);
    if (base == nullptr)
        return kSubstanceErrorUnknownUID;
    LinkedOutput& output = formatted.output;
    output.graph = base->graph;
    output.pixelFormat = uint8_t(pixelFormat);
    output.mipCount = uint8_t(mipCount);
    output.levels = levels;
    for (int k = 0; k < 4; ++k)
    {
        // Internal sources are accepted as channel sources, although they can't be selected
        // themselves.
        const SubstanceLinkerHandle::Source* source = FindSource(*handle, channels[k].sourceUID);
        if (source == nullptr)
            return kSubstanceErrorUnknownUID;
        if (channels[k].channel > 3 || !std::isfinite(channels[k].low) || !std::isfinite(channels[k].high))
            return kSubstanceErrorInvalidArgument;
        output.channels[k] = LinkedChannel{ source->node, uint8_t(channels[k].channel), channels[k].low, channels[k].high };
    }
    // The UID is taken only after all four channels pass, so a failed call uses none up.
    output.uid = FreshID(handle->outputUIDs);
    handle->outputUIDs.insert(output.uid);
    handle->formatted.push_back(formatted);
    *newUID = output.uid;
    return kSubstanceOK;
}

SubstanceResult substanceLinkerHandleSetConstantInput(SubstanceLinkerHandle* handle, uint32_t inputIdentifier, const int32_t values[4])
{
    if (handle == nullptr || values == nullptr)
        return kSubstanceErrorInvalidArgument;
    for (Input& input : handle->pushed.inputs)
    {
        if (input.identifier != inputIdentifier)
            continue;
        if (input.type == kSubstanceInputImage)
            return kSubstanceErrorTypeMismatch;
        input.constant = true;
        // All four components are written whatever the input's type, and stored as floats.
        for (int k = 0; k < 4; ++k)
            input.value[k] = float(values[k]);
        return kSubstanceOK;
    }
    return kSubstanceErrorUnknownInput;
}

SubstanceResult substanceLinkerHandleSelectOutputs(SubstanceLinkerHandle* handle, uint32_t mode, uint32_t uid)
{
    if (handle == nullptr)
        return kSubstanceErrorInvalidArgument;
    if (mode == kSubstanceLinkerSelectClear)
    {
        handle->selected.clear();
        return kSubstanceOK;
    }
    if (mode != Substance_Linker_Select_Select)
        return kSubstanceErrorInvalidArgument;
    const SubstanceLinkerHandle::Source* source = FindSource(*handle, uid);
    if (source == nullptr)
        return kSubstanceErrorUnknownUID;
    if (source->internal)
        return kSubstanceErrorNotSelectable;
    // Selecting the same UID twice changes nothing, as this is a set.
    handle->selected.insert(uid);
    return kSubstanceOK;
}

SubstanceResult substanceLinkerHandleLink(SubstanceLinkerHandle* handle, const void** bytes, size_t* size)
{
    if (handle == nullptr || bytes == nullptr || size == nullptr)
        return kSubstanceErrorInvalidArgument;
    *bytes = nullptr;
    *size = 0;
    if (handle->pushed.graphs.empty())
        return kSubstanceErrorNothingToLink;
    Linked linked = handle->pushed;
    // Outputs come out in push order, not in the order they were selected. With nothing selected
    // the link still succeeds, with no outputs.
    for (const SubstanceLinkerHandle::Source& source : handle->sources)
    {
        if (handle->selected.count(source.uid) == 0)
            continue;
        bool formattedAny = false;
        for (const SubstanceLinkerHandle::Formatted& formatted : handle->formatted)
            if (formatted.base == source.uid)
            {
                linked.outputs.push_back(formatted.output);
                formattedAny = true;
            }
        // Formatted outputs replace the plain one: a source formatted twice gives two outputs
        // under their own new UIDs, and none under the source's.
        if (formattedAny)
            continue;
        // Selected but never formatted: the output itself, RGBA8 with its full chain.
        LinkedOutput plain;
        plain.uid = source.uid;
        plain.graph = source.graph;
        // Each channel k reads channel k of the same node over the range 0 to 1.
        for (uint8_t k = 0; k < 4; ++k)
            plain.channels[k] = LinkedChannel{ source.node, k, 0.0f, 1.0f };
        linked.outputs.push_back(plain);
    }
    handle->linkedBytes = WriteLinked(linked);
    *bytes = handle->linkedBytes.data();
    *size = handle->linkedBytes.size();
    return kSubstanceOK;
}
