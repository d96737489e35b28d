// The animator's walks over the animation tree behind one of its outputs, shared by its binding
// (Animator.cpp) and its update (AnimatorUpdate.cpp): the output's source node, and the
// bindings of every animation node of the tree. Main thread.
#pragma once

#include "Runtime/Animation/AnimationPlayable.h"

namespace animatortrees
{
// The source playable of an output: through non-animation nodes by the output's source port
// the first time, then port 0; null when a port on the way is empty.
inline Playable* ResolveOutputSource(const PlayableOutput& output)
{
    Playable* node = output.GetSourcePlayable();
    int32_t port = output.GetSourceInputPort();
    while (node != nullptr && node != kReservedOutputMarker && node->GetDataType() != Playable::kDataTypeAnimation)
    {
        node = node->GetInput(port);
        port = 0;
    }
    return node == kReservedOutputMarker ? nullptr : node;
}

// Every animation node of a tree drops and rebuilds its bindings against the context.
inline void ReallocateTree(AnimationPlayable& node, const AnimationBindingContext& context)
{
    node.DeallocateBindings();
    node.AllocateBindingsFor(context);
    node.SetRebindRequested(false);
    for (int32_t i = 0; i < node.GetInputCount(); ++i)
        if (AnimationPlayable* input = node.GetAnimationInput(i))
            ReallocateTree(*input, context);
}

// Whether the node's own bindings are stale: a rebind asked of it, dirty, or missing.
inline bool NodeNeedsBinding(const AnimationPlayable& node)
{
    return node.GetRebindRequested() || node.GetBindingsDirty() || !node.GetBindingsAllocated();
}

// Every node of the tree whose bindings are stale drops and rebuilds them against the context;
// the others keep theirs (what they hold for this animator, a captured pose among it). Whether
// any node was rebuilt.
inline bool RebindStaleNodes(AnimationPlayable& node, const AnimationBindingContext& context)
{
    bool rebuilt = false;
    if (NodeNeedsBinding(node))
    {
        node.DeallocateBindings();
        node.AllocateBindingsFor(context);
        node.SetRebindRequested(false);
        rebuilt = true;
    }
    for (int32_t i = 0; i < node.GetInputCount(); ++i)
        if (AnimationPlayable* input = node.GetAnimationInput(i))
            rebuilt = RebindStaleNodes(*input, context) || rebuilt;
    return rebuilt;
}

inline void DeallocateTree(AnimationPlayable& node)
{
    node.DeallocateBindings();
    for (int32_t i = 0; i < node.GetInputCount(); ++i)
        if (AnimationPlayable* input = node.GetAnimationInput(i))
            DeallocateTree(*input);
}

// Whether a node of the tree asks for new bindings (a rebind, dirty or missing ones).
inline bool TreeNeedsBinding(AnimationPlayable& node)
{
    if (NodeNeedsBinding(node))
        return true;
    for (int32_t i = 0; i < node.GetInputCount(); ++i)
        if (AnimationPlayable* input = node.GetAnimationInput(i); input != nullptr && TreeNeedsBinding(*input))
            return true;
    return false;
}
} // namespace animatortrees
