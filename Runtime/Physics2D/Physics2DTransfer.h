// What the 2D classes' field lists share over the serialization back ends: the back-end tests,
// the base fields of components and behaviours, the Vector2f node flag and the legacy-field
// read.
// Included by the 2D physics .cpp files only.
#pragma once

#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/PlayerLoop/Behaviour.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <cstring>
#include <type_traits>

namespace physics2d_transfer
{
template<class TF> inline constexpr bool kIsTypeTree = std::is_same_v<TF, transfer::TypeTree>;
template<class TF> inline constexpr bool kIsSafeRead = std::is_same_v<TF, transfer::SafeRead>;

// Every stored Vector2f node of the 2D classes carries this flag.
constexpr uint32_t kVector2Meta = kTransferAsArrayEntryNameInMetaFiles;

template<class TF>
void TransferVector2(TF& transfer, Vector2f& value, const char* name, uint32_t meta = 0)
{
    transfer.Transfer(value, name, meta | kVector2Meta);
}

// A field holding Vector2f values below it (a list of points, a set of paths): the element
// nodes carry the flag too, not only a Vector2f field itself.
template<class TF, class T>
void TransferHoldingVector2(TF& transfer, T& value, const char* name, uint32_t meta = 0)
{
    if constexpr (kIsTypeTree<TF>)
    {
        dynamic_array<TypeTreeNode>& nodes = transfer.GetTree().Nodes();
        const size_t first = nodes.size();
        transfer.Transfer(value, name, meta);
        for (size_t i = first; i < nodes.size(); ++i)
            if (std::strcmp(TypeTreeIterator(&transfer.GetTree(), i).Type(), "Vector2f") == 0)
                nodes[i].m_MetaFlag |= kVector2Meta;
    }
    else
        transfer.Transfer(value, name, meta);
}

// "m_GameObject", "m_Enabled", aligned.
template<class TF>
void TransferBehaviourFields(TF& transfer, Behaviour& behaviour)
{
    gameobjecttransfer_detail::TransferComponentFields(behaviour, transfer);
    behaviour.Behaviour::Transfer(transfer);
    transfer.Align();
}

template<class TF>
void TransferComponentBase(TF& transfer, Component& component)
{
    gameobjecttransfer_detail::TransferComponentFields(component, transfer);
}

// A stored field that only older data holds: read when the safe reader finds it; true when it
// was there.
template<class TF, class T>
bool ReadLegacyField(TF& transfer, T& value, const char* name)
{
    if constexpr (kIsSafeRead<TF>)
    {
        transfer.Transfer(value, name);
        return transfer.DidReadLastProperty();
    }
    else
    {
        (void)transfer;
        (void)value;
        (void)name;
        return false;
    }
}
} // namespace physics2d_transfer

