/*
 * Builds and frees what one controller instance needs beside the shared constant: the memory that
 * lasts between updates, the workspace used for computing, and the per-layer state requests. Sizes
 * come from the ControllerConstant, which is only read, so many instances can be made from one.
 * Each of the three is made by a Create function and must go back through its Destroy function
 * with the same allocator. The workspace keeps a pointer to the constant's parameter description,
 * so the constant has to outlive it. The lookups at the end turn indices held by an instance into
 * blend trees and transitions, and give null where an index selects nothing.
 */
#include "Runtime/AnimationEvaluation/ControllerMemory.h"

#include <algorithm>

namespace vudarav
{
namespace controllermemory_detail
{
// Clears the slots explicitly, so one whose object could not be made later reads as null and can
// be recognised when the array is used or destroyed. Gives null when the array itself cannot be
// allocated.
template<class T>
T** CreatePointerArray(uint32_t count, memory::Allocator& allocator)
{
    T** array = allocator.ConstructArray<T*>(count);
    if (array != nullptr)
        std::fill(array, array + count, nullptr);
    return array;
}

// Gives the length of the trigger reset flag array. Bools count along with triggers: parameters of
// type float, bool, trigger and bool give 3. A controller without parameters gives 0.
uint32_t CountBooleanParameters(const ValueArrayConstant* values)
{
    uint32_t count = 0;
    if (values != nullptr)
        for (uint32_t i = 0; i < values->m_Count; ++i)
            if (values->m_ValueArray[i].m_Type == kBoolType || values->m_ValueArray[i].m_Type == kTriggerType)
                ++count;
    return count;
}

StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, memory::Allocator& allocator)
{
    StateMachineMemory* memory = allocator.Construct<StateMachineMemory>();
    if (memory == nullptr)
        return nullptr;
    memory->m_MotionSetCount = constant.m_MotionSetCount;
    memory->m_MotionSetAutoWeightArray.Set(allocator.ConstructArray<float>(constant.m_MotionSetCount));
    // Keeps count and array in step: if there is no array, the count drops to 0 and loops over the
    // motion sets do nothing.
    if (memory->m_MotionSetAutoWeightArray.IsNull())
        memory->m_MotionSetCount = 0;
    memory->m_CurrentStateIndex = static_cast<int32_t>(constant.m_DefaultState);
    return memory;
}

// Each motion set gets a workspace and two outputs, current and next, so two results can be held
// side by side. nodeCount is that of the machine's largest tree, so the buffers fit whichever
// state is active. Two motion sets and trees of 3 and 7 nodes give two workspaces and four
// outputs, each for 7 nodes.
MotionSetBlock* CreateMotionSetBlock(uint32_t motionSets, uint32_t nodeCount, memory::Allocator& allocator)
{
    MotionSetBlock* block = allocator.Construct<MotionSetBlock>();
    if (block == nullptr)
        return nullptr;
    block->m_BlendTreeWorkspace = CreatePointerArray<BlendTreeWorkspace>(motionSets, allocator);
    block->m_BlendTreeOutput = CreatePointerArray<BlendTreeOutput>(motionSets, allocator);
    block->m_NextBlendTreeOutput = CreatePointerArray<BlendTreeOutput>(motionSets, allocator);
    // DestroyMotionSetBlock takes its loop bound from here, so it must match the length of the
    // three arrays.
    block->m_MotionSetCount = motionSets;
    for (uint32_t i = 0; i < motionSets; ++i)
    {
        block->m_BlendTreeWorkspace[i] = CreateBlendTreeWorkspace(nodeCount, allocator);
        block->m_BlendTreeOutput[i] = CreateBlendTreeOutput(nodeCount, allocator);
        block->m_NextBlendTreeOutput[i] = CreateBlendTreeOutput(nodeCount, allocator);
    }
    return block;
}

void DestroyMotionSetBlock(MotionSetBlock* block, memory::Allocator& allocator)
{
    if (block == nullptr)
        return;
    // The objects go before the arrays, which hold the only pointers to them.
    for (uint32_t i = 0; i < block->m_MotionSetCount; ++i)
    {
        DestroyBlendTreeWorkspace(block->m_BlendTreeWorkspace[i], allocator);
        DestroyBlendTreeOutput(block->m_BlendTreeOutput[i], allocator);
        DestroyBlendTreeOutput(block->m_NextBlendTreeOutput[i], allocator);
    }
    memory::ReleaseBlock(block->m_BlendTreeWorkspace, allocator);
    memory::ReleaseBlock(block->m_BlendTreeOutput, allocator);
    memory::ReleaseBlock(block->m_NextBlendTreeOutput, allocator);
    allocator.Deallocate(block);
}
} // namespace controllermemory_detail

using namespace controllermemory_detail;

// Makes one request slot per layer. The layer count is not stored in the record here, so code that
// walks the slots has to take it from the constant.
ControllerLayerRecord* CreateControllerLayerRecord(const ControllerConstant& constant, memory::Allocator& allocator)
{
    ControllerLayerRecord* record = allocator.Construct<ControllerLayerRecord>();
    if (record != nullptr)
        record->m_GotoStateRequests = allocator.ConstructArray<GotoStateRequest>(constant.m_LayerCount);
    return record;
}

void DestroyControllerLayerRecord(ControllerLayerRecord* record, memory::Allocator& allocator)
{
    if (record == nullptr)
        return;
    memory::ReleaseBlock(record->m_GotoStateRequests, allocator);
    allocator.Deallocate(record);
}

ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, memory::Allocator& allocator)
{
    ControllerMemory* memory = allocator.Construct<ControllerMemory>();
    if (memory == nullptr)
        return nullptr;
    memory->m_StateMachineCount = constant.m_StateMachineCount;
    memory->m_StateMachineMemory.Set(allocator.ConstructArray<OffsetPtr<StateMachineMemory>>(constant.m_StateMachineCount));
    memory->m_LayerCount = constant.m_LayerCount;
    memory->m_LayerWeights.Set(allocator.ConstructArray<float>(constant.m_LayerCount));

    // Stands in for a missing parameter description, so CreateValueArray has a constant to work
    // from and the instance still gets a value array.
    static const ValueArrayConstant kNoParameters;
    ValueArray* values = CreateValueArray(constant.m_Values.IsNull() ? kNoParameters : *constant.m_Values, allocator);
    // The defaults are copied because the instance changes its values while the constant is
    // shared. Without defaults, the values stay as CreateValueArray left them.
    if (values != nullptr && !constant.m_DefaultValues.IsNull())
        ValueArrayCopy(*constant.m_DefaultValues, *values);
    memory->m_Values.Set(values);

    for (uint32_t i = 0; i < constant.m_LayerCount; ++i)
        memory->m_LayerWeights[i] = constant.m_LayerArray[i]->m_DefaultWeight;
    // A slot becomes null if its machine's memory cannot be allocated; DestroyControllerMemory
    // skips such slots.
    for (uint32_t i = 0; i < constant.m_StateMachineCount; ++i)
        memory->m_StateMachineMemory[i].Set(CreateStateMachineMemory(*constant.m_StateMachineArray[i], allocator));
    return memory;
}

void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    for (uint32_t i = 0; i < memory->m_StateMachineCount; ++i)
    {
        StateMachineMemory* machine = memory->m_StateMachineMemory[i].Get();
        if (machine == nullptr)
            continue;
        // The weight array goes first, since the pointer to it is stored inside the machine that
        // is freed next.
        DeallocateBlob(machine->m_MotionSetAutoWeightArray, allocator);
        allocator.Deallocate(machine);
    }
    DestroyValueArray(memory->m_Values.Get(), allocator);
    DeallocateBlob(memory->m_LayerWeights, allocator);
    DeallocateBlob(memory->m_StateMachineMemory, allocator);
    allocator.Deallocate(memory);
}

ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& constant, memory::Allocator& allocator)
{
    ControllerWorkspace* workspace = allocator.Construct<ControllerWorkspace>();
    if (workspace == nullptr)
        return nullptr;
    const uint32_t machines = constant.m_StateMachineCount;
    workspace->m_StateMachineCount = machines;
    workspace->m_StateMachineWorkspace = CreatePointerArray<StateMachineWorkspace>(machines, allocator);
    workspace->m_StateMachineOutput = CreatePointerArray<StateMachineOutput>(machines, allocator);
    workspace->m_TriggerResetFlagCount = CountBooleanParameters(constant.m_Values.Get());
    workspace->m_TriggerResetFlags = allocator.ConstructArray<uint8_t>(workspace->m_TriggerResetFlagCount);
    if (workspace->m_TriggerResetFlags != nullptr)
        std::fill(workspace->m_TriggerResetFlags, workspace->m_TriggerResetFlags + workspace->m_TriggerResetFlagCount, 0);
    // Collects the largest motion set count of the machines, used after the loop to size the
    // shared timing weights.
    uint32_t motionSets = 0;
    for (uint32_t i = 0; i < machines; ++i)
    {
        const StateMachineConstant& machine = *constant.m_StateMachineArray[i];
        motionSets = std::max(motionSets, machine.m_MotionSetCount);
        workspace->m_StateMachineOutput[i] = allocator.Construct<StateMachineOutput>();
        StateMachineWorkspace* machineWorkspace = allocator.Construct<StateMachineWorkspace>();
        if (machineWorkspace != nullptr)
        {
            // Kept beside the buffers as the node count they were made for; a larger tree would
            // not fit.
            machineWorkspace->m_MaxNodeCount = GetMaxBlendTreeNodeCount(machine);
            machineWorkspace->m_MotionSets = CreateMotionSetBlock(machine.m_MotionSetCount, machineWorkspace->m_MaxNodeCount, allocator);
            machineWorkspace->m_ValuesConstant = constant.m_Values.Get();
            // Borrowed: the machines share the one array owned by the ControllerWorkspace, so a
            // flag set through one machine is visible to the others.
            machineWorkspace->m_TriggerResetFlags = workspace->m_TriggerResetFlags;
            // The machine sees a count of 0 when the flags could not be allocated, while the
            // workspace keeps the counted number. Loops over the flags should use the machine's
            // count.
            machineWorkspace->m_TriggerResetFlagCount = workspace->m_TriggerResetFlags != nullptr ? workspace->m_TriggerResetFlagCount : 0;
        }
        workspace->m_StateMachineWorkspace[i] = machineWorkspace;
    }
    // One array serves all the machines, so it can hold the weights of only one at a time.
    // Machines with 2, 5 and 3 motion sets need 5 floats, not 10.
    workspace->m_MotionSetTimingWeights = allocator.ConstructArray<float>(motionSets);
    return workspace;
}

void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    for (uint32_t i = 0; i < workspace->m_StateMachineCount; ++i)
    {
        memory::ReleaseBlock(workspace->m_StateMachineOutput[i], allocator);
        if (StateMachineWorkspace* machine = workspace->m_StateMachineWorkspace[i])
        {
            // Frees what the machine owns. Its trigger flags and parameter description are
            // borrowed and left alone; the flags are released once, further down.
            DestroyMotionSetBlock(machine->m_MotionSets, allocator);
            allocator.Deallocate(machine);
        }
    }
    memory::ReleaseBlock(workspace->m_StateMachineWorkspace, allocator);
    memory::ReleaseBlock(workspace->m_StateMachineOutput, allocator);
    memory::ReleaseBlock(workspace->m_TriggerResetFlags, allocator);
    memory::ReleaseBlock(workspace->m_MotionSetTimingWeights, allocator);
    allocator.Deallocate(workspace);
}

// Null means that the state has no motion for this set, which callers must expect. With indices
// {1, -1} and two trees, motion set 0 gives tree 1, motion set 1 gives null, and motion set 2
// gives null because it lies past the index array.
const BlendTreeConstant* GetBlendTreeConstant(const StateConstant& state, uint32_t motionSet)
{
    if (motionSet >= state.m_BlendTreeConstantIndexCount)
        return nullptr;
    const int32_t index = state.m_BlendTreeConstantIndexArray[motionSet];
    if (index < 0 || static_cast<uint32_t>(index) >= state.m_BlendTreeCount)
        return nullptr;
    return state.m_BlendTreeConstantArray[index].Get();
}

// A negative m_TransitionIndex means that no transition is running. Otherwise the index counts in
// one of two lists: index 2 is the machine's third any-state transition or the third transition of
// the source state, depending on IsInAnyStateTransition.
const TransitionConstant* GetActiveTransitionConstant(const StateMachineConstant& constant, const StateMachineMemory& memory)
{
    const int32_t index = memory.m_TransitionIndex;
    if (index < 0)
        return nullptr;
    if (IsInAnyStateTransition(memory))
        return static_cast<uint32_t>(index) < constant.m_AnyStateTransitionCount ? constant.m_AnyStateTransitionConstantArray[index].Get() : nullptr;
    // The list belongs to the state the transition started from, so the recorded source is used
    // and not m_CurrentStateIndex.
    const int32_t source = memory.m_TransitionSourceStateIndex;
    if (source < 0 || static_cast<uint32_t>(source) >= constant.m_StateCount)
        return nullptr;
    const StateConstant& state = *constant.m_StateConstantArray[source];
    return static_cast<uint32_t>(index) < state.m_TransitionCount ? state.m_TransitionConstantArray[index].Get() : nullptr;
}

// Goes through the trees each state holds, not through its motion set indices, so a tree that no
// motion set selects counts too. Null trees are skipped, and a machine without trees gives 0.
uint32_t GetMaxBlendTreeNodeCount(const StateMachineConstant& constant)
{
    uint32_t largest = 0;
    for (uint32_t s = 0; s < constant.m_StateCount; ++s)
    {
        const StateConstant& state = *constant.m_StateConstantArray[s];
        for (uint32_t t = 0; t < state.m_BlendTreeCount; ++t)
            if (const BlendTreeConstant* tree = state.m_BlendTreeConstantArray[t].Get())
                largest = std::max(largest, tree->m_NodeCount);
    }
    return largest;
}
} // namespace vudarav
