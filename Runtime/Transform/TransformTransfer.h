// The field lists of Transform and RectTransform over the serialization back ends, and the
// installer that routes both classes' six transfer slots to them and registers the old field
// name "m_Position" of rect transforms. The transform code itself stands below serialization,
// so only code above it includes this header; start-up (and any test that reads or writes
// transforms) calls InstallTransformTransfers once. Main thread.
#pragma once

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PersistentManagerInterface.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Transform/RectTransform.h"

namespace transformtransfer_detail
{
// A stored object read by the loader brings the objects it links to into the same load (made,
// not yet read), as a game object does with its components. Loading one transform of a tree
// on its own then reads the whole tree before anything wakes up, and no transform is woken
// while a neighbour's links are still instance IDs.
inline void JoinLoad(int32_t instanceID)
{
    if (instanceID <= 0)
        return;
    if (PersistentManagerInterface* pm = GetPersistentManagerInterface())
        pm->FindObjectThreaded(instanceID);
}
} // namespace transformtransfer_detail

template<class TransferFunction>
void Transform::TransferFields(TransferFunction& transfer)
{
    const bool reading = transfer.IsReading();
    const bool writing = transfer.IsWriting();
    const bool references = (transfer.GetFlags() & kSkipOwnerReference) == 0;
    if (writing)
        WriteBackToSerialized();
    if (references)
    {
        PPtr<GameObject> gameObject(reading ? m_LoadedGameObjectID : GetGameObjectInstanceID());
        transfer.Transfer(gameObject, "m_GameObject", kHideInEditorMask | kStrongReference);
        if (reading)
        {
            m_LoadedGameObjectID = gameObject.GetInstanceID();
            m_HasLoadedLinks = true;
        }
    }
    transfer.Transfer(m_LocalRotation, "m_LocalRotation");
    transfer.Transfer(m_LocalPosition, "m_LocalPosition");
    transfer.Transfer(m_LocalScale, "m_LocalScale");
    if (!references)
        return;
    // The links travel as references; a read keeps them as IDs until every object exists.
    dynamic_array<PPtr<Transform>> children(kMemTempAlloc);
    if (m_HasLoadedLinks)
        for (int32_t id : m_LoadedChildIDs)
            children.push_back(PPtr<Transform>(id));
    else
        for (Transform* child : m_Children)
            children.push_back(PPtr<Transform>(child));
    PPtr<Transform> father(m_HasLoadedLinks ? PPtr<Transform>(m_LoadedFatherID) : PPtr<Transform>(m_Father));
    transfer.Transfer(children, "m_Children", kHideInEditorMask | kStrongReference);
    transfer.Transfer(father, "m_Father", kHideInEditorMask);
    if (writing)
        return;
    bool changed = reading;
    for (size_t i = 0; !changed && i < children.size(); ++i)
        changed = children[i].GetInstanceID() != (m_HasLoadedLinks ? m_LoadedChildIDs[i] : (m_Children[i] != nullptr ? m_Children[i]->GetInstanceID() : 0));
    changed = changed || father.GetInstanceID() != (m_HasLoadedLinks ? m_LoadedFatherID : (m_Father != nullptr ? m_Father->GetInstanceID() : 0));
    if (!changed)
        return;
    m_LoadedChildIDs.resize_uninitialized(children.size());
    for (size_t i = 0; i < children.size(); ++i)
        m_LoadedChildIDs[i] = children[i].GetInstanceID();
    m_LoadedFatherID = father.GetInstanceID();
    m_HasLoadedLinks = true;
    if (reading && (transfer.GetFlags() & kSerializedFileReadMode) != 0)
    {
        transformtransfer_detail::JoinLoad(m_LoadedGameObjectID);
        transformtransfer_detail::JoinLoad(m_LoadedFatherID);
        for (int32_t id : m_LoadedChildIDs)
            transformtransfer_detail::JoinLoad(id);
    }
    // A remapping pass runs outside any read: its new references apply at once.
    if (!reading)
        ResolveLoadedLinks();
}

template<class TransferFunction>
void RectTransform::TransferRectFields(TransferFunction& transfer)
{
    TransferFields(transfer);
    transfer.Transfer(m_AnchorMin, "m_AnchorMin");
    transfer.Transfer(m_AnchorMax, "m_AnchorMax");
    transfer.Transfer(m_AnchoredPosition, "m_AnchoredPosition");
    transfer.Transfer(m_SizeDelta, "m_SizeDelta");
    transfer.Transfer(m_Pivot, "m_Pivot");
    if (transfer.IsReading())
        m_RectDirty = true;
}

namespace transformtransfer_detail
{
template<class Back>
void TransformFields(Transform& t, Back& transfer)
{
    t.TransferFields(transfer);
}

template<class Back>
void RectTransformFields(Transform& t, Back& transfer)
{
    static_cast<RectTransform&>(t).TransferRectFields(transfer);
}

} // namespace transformtransfer_detail

inline void InstallTransformTransfers()
{
    using namespace transformtransfer_detail;
    TransformTransferFunctions plain;
    plain.streamedWrite = &TransformFields<transfer::StreamedWrite>;
    plain.streamedRead = &TransformFields<transfer::StreamedRead>;
    plain.remapPPtr = &TransformFields<transfer::RemapPPtr>;
    plain.typeTree = &TransformFields<transfer::TypeTree>;
    plain.streamedReadSwapped = &TransformFields<transfer::StreamedReadSwapped>;
    plain.safeRead = &TransformFields<transfer::SafeRead>;
    SetTransformTransferFunctions(Transform::GetTypeStatic(), plain);
    TransformTransferFunctions rect;
    rect.streamedWrite = &RectTransformFields<transfer::StreamedWrite>;
    rect.streamedRead = &RectTransformFields<transfer::StreamedRead>;
    rect.remapPPtr = &RectTransformFields<transfer::RemapPPtr>;
    rect.typeTree = &RectTransformFields<transfer::TypeTree>;
    rect.streamedReadSwapped = &RectTransformFields<transfer::StreamedReadSwapped>;
    rect.safeRead = &RectTransformFields<transfer::SafeRead>;
    SetTransformTransferFunctions(RectTransform::GetTypeStatic(), rect);
    // Old data names the anchored position "m_Position".
    RegisterFieldRename("RectTransform", "m_Position", "m_AnchoredPosition");
}
