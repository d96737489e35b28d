/*
 * Keeps a group's levels in step with two shared places: its record in the LOD group manager and
 * one table that links a renderer to a single group. Register takes the record first and then
 * links the renderers, and Unregister undoes both; loading, enabling and deactivating go through
 * this pair. Linking, unlinking and renumbering each make the affected renderers update their
 * scene nodes. Saving and loading go through separate stored structs, which also read the older
 * level layout.
 */
#include "Runtime/Renderers/LODGroup.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Renderers/BillboardRenderer.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <unordered_map>

ORVEX_DEFINE_OBJECT_CLASS(LODGroup)

namespace lodgroup_detail
{
// A renderer's link: its group and the mask of the group's levels that list it (what the
// culling scene's node would carry).
struct RendererLink
{
    LODGroup* group;
    uint8_t mask;
};
// Keyed by the renderer's instance ID, so one renderer can have only one link at a time. The table
// is shared by all groups and has no lock.
std::unordered_map<int32_t, RendererLink>& Links()
{
    static std::unordered_map<int32_t, RendererLink> s_Links;
    return s_Links;
}

// Passed to the manager's Remove, which calls it for a group whose record got a new index.
void Renumber(void* group, uint32_t index) { static_cast<LODGroup*>(group)->SetRecordIndex(static_cast<int32_t>(index)); }

// The message's data field carries the transform change flags that OnTransformChanged tests.
void OnTransformChangedMessage(void* receiver, int32_t, MessageData& data)
{
    static_cast<LODGroup*>(receiver)->OnTransformChanged(static_cast<uint32_t>(data.data));
}

// Holds the reference as a PPtr, so that the transfers treat it as an object reference and not as
// a plain number; the component itself keeps just the instance ID.
struct StoredRenderer
{
    PPtr<Renderer> renderer;
    static const char* GetTypeString() { return "LODRenderer"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(renderer, "renderer");
    }
};

struct StoredLOD
{
    float screenRelativeHeight = 0.0f;
    float fadeTransitionWidth = 0.0f;
    dynamic_array<StoredRenderer> renderers{ kMemTempAlloc };
    static const char* GetTypeString() { return "LOD"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(screenRelativeHeight, "screenRelativeHeight");
        transfer.Transfer(fadeTransitionWidth, "fadeTransitionWidth");
        transfer.Transfer(renderers, "renderers");
    }
};

// A level as version 1 stored it, with a fade mode of its own.
struct StoredLOD50
{
    float screenRelativeHeight = 0.0f;
    int32_t fadeMode = 0;
    float fadeTransitionWidth = 0.0f;
    dynamic_array<StoredRenderer> renderers{ kMemTempAlloc };
    static const char* GetTypeString() { return "LODStruct50"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(screenRelativeHeight, "screenRelativeHeight");
        transfer.Transfer(fadeMode, "fadeMode");
        transfer.Transfer(fadeTransitionWidth, "fadeTransitionWidth");
        transfer.Transfer(renderers, "renderers");
    }
};
} // namespace lodgroup_detail

// A group without a record is found too, because renderers are linked even when the group is
// disabled.
LODGroup* GetRendererLODGroup(const Renderer& renderer)
{
    auto& links = lodgroup_detail::Links();
    const auto it = links.find(renderer.GetInstanceID());
    return it != links.end() ? it->second.group : nullptr;
}

LODGroup::LODGroup(MemLabelIdentifier label, ObjectCreationMode mode) : Component(label, mode), m_LODs(label), m_RegisteredRenderers(label) {}

LODGroup::~LODGroup()
{
    // Normally unregistered already (deactivated before destruction).
    if (m_RecordIndex != -1)
        Unregister();
}

// One function serves reading and writing: the levels are copied into temporary stored structs,
// transferred, and copied back. A write therefore puts the same values back into m_LODs, while a
// read replaces them. The field names and the order of the calls make up the stored layout.
template<class TransferFunction>
void LODGroup::Transfer(TransferFunction& transfer)
{
    using namespace lodgroup_detail;
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_LocalReferencePoint, "m_LocalReferencePoint");
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_FadeMode, "m_FadeMode");
    transfer.Transfer(m_AnimateCrossFading, "m_AnimateCrossFading");
    transfer.Align();
    dynamic_array<StoredLOD> stored(kMemTempAlloc);
    stored.resize(m_LODs.size());
    for (size_t i = 0; i < m_LODs.size(); ++i)
    {
        stored[i].screenRelativeHeight = m_LODs[i].screenRelativeHeight;
        stored[i].fadeTransitionWidth = m_LODs[i].fadeTransitionWidth;
        stored[i].renderers.resize(m_LODs[i].renderers.size());
        for (size_t r = 0; r < m_LODs[i].renderers.size(); ++r)
            stored[i].renderers[r].renderer.SetInstanceID(m_LODs[i].renderers[r].renderer);
    }
    // Only a SafeRead is asked for the stored version; with the other transfer types this stays
    // false and the current layout is used.
    bool oldLevels = false;
    if constexpr (std::is_same_v<TransferFunction, transfer::SafeRead>)
        oldLevels = transfer.StoredVersionAtMost(1);
    if (oldLevels)
    {
        // Version 1 kept a fade mode per level; the first level's becomes the group's, with the
        // two fading modes' numbers swapped.
        dynamic_array<StoredLOD50> old(kMemTempAlloc);
        transfer.Transfer(old, "m_LODs");
        if (!old.empty())
        {
            stored.resize(old.size());
            for (size_t i = 0; i < old.size(); ++i)
            {
                stored[i].screenRelativeHeight = old[i].screenRelativeHeight;
                stored[i].fadeTransitionWidth = old[i].fadeTransitionWidth;
                stored[i].renderers.assign(old[i].renderers.begin(), old[i].renderers.end());
            }
            // Runs after m_FadeMode was transferred above, so it overrides that value: 1 becomes 2
            // and 2 becomes 1. With another number in the first level, m_FadeMode stays as it is.
            // The modes of later levels are dropped.
            if (old[0].fadeMode == 1)
                m_FadeMode = 2;
            else if (old[0].fadeMode == 2)
                m_FadeMode = 1;
        }
    }
    else
        transfer.Transfer(stored, "m_LODs");
    m_LODs.resize(stored.size());
    for (size_t i = 0; i < stored.size(); ++i)
    {
        m_LODs[i].screenRelativeHeight = stored[i].screenRelativeHeight;
        m_LODs[i].fadeTransitionWidth = stored[i].fadeTransitionWidth;
        m_LODs[i].renderers.resize_initialized(stored[i].renderers.size(), LODRendererEntry());
        for (size_t r = 0; r < stored[i].renderers.size(); ++r)
            m_LODs[i].renderers[r].renderer = stored[i].renderers[r].renderer.GetInstanceID();
    }
    transfer.Transfer(m_Enabled, "m_Enabled", 0x1);
    transfer.Align();
}

ORVEX_DEFINE_BINARY_TRANSFERS(LODGroup)

void LODGroup::AwakeAfterLoad(int32_t awakeMode)
{
    Component::AwakeAfterLoad(awakeMode);
    // Loading may have replaced the level list of a registered group. Unregister works from
    // m_RegisteredRenderers, not from m_LODs, so it still finds the renderers that were linked
    // under the old list.
    Unregister();
    if (IsActive())
        Register();
}

// Cuts surplus levels from the end of the list, so the first kMaxLODLevels keep their order and
// their mask bits.
void LODGroup::CheckConsistency()
{
    Component::CheckConsistency();
    if (m_LODs.size() > kMaxLODLevels)
        m_LODs.resize(kMaxLODLevels);
}

void LODGroup::ResetToDefaults()
{
    m_LocalReferencePoint = Vector3f(0, 0, 0);
    m_Size = 1.0f;
    m_LODs.clear();
}

// Appends three levels without renderers to whatever the list holds; after ResetToDefaults has
// cleared it, the group has exactly these three. The heights fall from level to level.
void LODGroup::ResetFromContext()
{
    const float heights[3] = { 0.6f, 0.3f, 0.1f };
    for (float h : heights)
    {
        LOD lod;
        lod.screenRelativeHeight = h;
        m_LODs.push_back(lod);
    }
}

void LODGroup::Deactivate(int32_t operation)
{
    Component::Deactivate(operation);
    Unregister();
}

void LODGroup::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    m_Enabled = enabled;
    // Registering again is needed in both directions. A disabled group on an active object gives
    // up its record but links its renderers again, with record index 0.
    Unregister();
    if (IsActive())
        Register();
}

void LODGroup::SetLODs(const LOD* lods, size_t count)
{
    m_LODs.clear();
    for (size_t i = 0; i < count; ++i)
        m_LODs.push_back(lods[i]);
}

// The absolute values make mirrored scales count: a scale of (2, -3, 1) gives 3, so a group of
// size 1.5 is recorded with world size 4.5. Without a game object or transform the scale is 1.
float LODGroup::GetWorldSizeScale() const
{
    const Transform* t = GetGameObjectPtr() != nullptr ? GetTransformPtr() : nullptr;
    if (t == nullptr)
        return 1.0f;
    const Vector3f s = t->GetLossyScale();
    return std::max(std::fabs(s.x), std::max(std::fabs(s.y), std::fabs(s.z)));
}

// Clamps the level count itself, because SetLODs accepts a longer list and the description is
// filled only up to kMaxLODLevels.
void LODGroup::FillDescription(LODGroupDescription& d) const
{
    d.fadeMode = m_FadeMode;
    d.animateCrossFading = m_AnimateCrossFading;
    d.levelCount = static_cast<int32_t>(std::min<size_t>(m_LODs.size(), kMaxLODLevels));
    for (int32_t i = 0; i < d.levelCount; ++i)
    {
        d.heights[i] = m_LODs[i].screenRelativeHeight;
        d.widths[i] = m_LODs[i].fadeTransitionWidth;
    }
    d.lastLevelIsBillboard = false;
    if (d.levelCount > 0)
    {
        // This is the last level that fits the limit. It counts as a billboard only if it lists
        // exactly one renderer and that one resolves to a BillboardRenderer.
        const LOD& last = m_LODs[d.levelCount - 1];
        d.lastLevelIsBillboard = last.renderers.size() == 1 && dynamic_pptr_cast<BillboardRenderer>(Object::IDToPointer(last.renderers[0].renderer)) != nullptr;
    }
    d.instanceID = GetInstanceID();
}

void LODGroup::Register()
{
    // Marks the group as registered before a record is tried for, so that Unregister will remove
    // the links even if no record is obtained.
    m_RecordIndex = 0;
    LODGroupManager* manager = GetLODGroupManager();
    if (m_Enabled && manager != nullptr)
    {
        const Transform* t = GetTransformPtr();
        const Vector3f point = t != nullptr ? t->TransformPoint(m_LocalReferencePoint) : m_LocalReferencePoint;
        LODGroupDescription d;
        FillDescription(d);
        m_RecordIndex = static_cast<int32_t>(manager->Add(this, d, point, m_Size * GetWorldSizeScale()));
    }
    // Must follow Add: the scene nodes updated in here read the record index through
    // GetRendererLODData.
    RegisterRenderers();
}

// Links each listed renderer that exists now; an ID that resolves to no renderer is skipped and
// stays unlinked until the group registers again.
void LODGroup::RegisterRenderers()
{
    auto& links = lodgroup_detail::Links();
    for (size_t i = 0; i < m_LODs.size() && i < kMaxLODLevels; ++i)
        for (const LODRendererEntry& entry : m_LODs[i].renderers)
        {
            Renderer* renderer = dynamic_pptr_cast<Renderer>(Object::IDToPointer(entry.renderer));
            if (renderer == nullptr)
                continue;
            // Level i owns bit i. A renderer listed in levels 0 and 2 gets 1 | 4 = 5, and a second
            // listing in the same level changes nothing.
            const uint8_t bit = static_cast<uint8_t>(1u << i);
            auto it = links.find(entry.renderer);
            if (it == links.end())
            {
                links.emplace(entry.renderer, lodgroup_detail::RendererLink{ this, bit });
                // Added only together with a new link, so an ID appears once here even if several
                // levels list it.
                m_RegisteredRenderers.push_back(entry.renderer);
            }
            else if (it->second.group == this)
                it->second.mask = static_cast<uint8_t>(it->second.mask | bit);
            else
            {
                // The group that linked the renderer first keeps it, and its mask is left alone.
                WarningStringObject(FormatString("Renderer '%s' is registered with more than one LODGroup ('%s' and '%s').", renderer->GetName(), GetName(),
                                                 it->second.group->GetName())
                                        .c_str(),
                                    entry.renderer);
                continue;
            }
            renderer->UpdateSceneNodeLOD();
        }
}

void LODGroup::UpdateRegisteredSceneNodes() const
{
    for (int32_t id : m_RegisteredRenderers)
        if (Renderer* renderer = dynamic_pptr_cast<Renderer>(Object::IDToPointer(id)))
            renderer->UpdateSceneNodeLOD();
}

// Does nothing when already unregistered, so callers may call it without checking. The links go
// first, then the scene nodes are updated from the ID list, and only then is that list cleared.
void LODGroup::Unregister()
{
    if (m_RecordIndex == -1)
        return;
    auto& links = lodgroup_detail::Links();
    for (int32_t id : m_RegisteredRenderers)
    {
        const auto it = links.find(id);
        // The owner test keeps a link that belongs to another group.
        if (it != links.end() && it->second.group == this)
            links.erase(it);
    }
    // Unlinked: their nodes go back to "no group".
    UpdateRegisteredSceneNodes();
    m_RegisteredRenderers.clear();
    // Index 0 means there is no record to remove. Removing one can renumber another group, which
    // then updates its own renderers through SetRecordIndex.
    if (m_RecordIndex > 0)
        if (LODGroupManager* manager = GetLODGroupManager())
            manager->Remove(static_cast<uint32_t>(m_RecordIndex), &lodgroup_detail::Renumber);
    m_RecordIndex = -1;
}

void LODGroup::SetRecordIndex(int32_t index)
{
    m_RecordIndex = index;
    UpdateRegisteredSceneNodes();
}

// A registered group without a record still reports the renderer's mask, with record index 0.
LODGroup::RendererLODData LODGroup::GetRendererLODData(const Renderer& renderer) const
{
    const auto& links = lodgroup_detail::Links();
    const auto it = links.find(renderer.GetInstanceID());
    if (it == links.end() || it->second.group != this || m_RecordIndex < 0)
        return RendererLODData();
    return RendererLODData{ static_cast<uint32_t>(m_RecordIndex), it->second.mask };
}

// Drops the link and the list entry without updating the scene node.
void LODGroup::RemoveRenderer(const Renderer& renderer)
{
    const int32_t id = renderer.GetInstanceID();
    auto& links = lodgroup_detail::Links();
    if (const auto it = links.find(id); it != links.end() && it->second.group == this)
        links.erase(it);
    for (size_t i = 0; i < m_RegisteredRenderers.size(); ++i)
        if (m_RegisteredRenderers[i] == id)
        {
            // Fills the gap with the last entry, so the order of the list is not kept. If the
            // entry is itself the last, it is copied onto itself and then popped.
            m_RegisteredRenderers[i] = m_RegisteredRenderers.back();
            m_RegisteredRenderers.pop_back();
            return;
        }
}

// Does nothing without a record, since Register computes the position and size afresh when it adds
// one.
void LODGroup::OnTransformChanged(uint32_t changes)
{
    LODGroupManager* manager = GetLODGroupManager();
    if (m_RecordIndex <= 0 || manager == nullptr)
        return;
    const Transform* t = GetTransformPtr();
    const Vector3f point = t != nullptr ? t->TransformPoint(m_LocalReferencePoint) : m_LocalReferencePoint;
    // With this bit set the whole record is rewritten, including the world size, which depends on
    // the scale. Otherwise only the reference point is sent: changes of 9 takes this branch, 1
    // does not.
    if ((changes & 8u) != 0)
    {
        LODGroupDescription d;
        FillDescription(d);
        manager->UpdateRecord(static_cast<uint32_t>(m_RecordIndex), this, d, point, m_Size * GetWorldSizeScale());
    }
    else
        manager->SetReferencePoint(static_cast<uint32_t>(m_RecordIndex), point);
}

// Goes through all levels and skips renderers that are missing, have no game object, or have no
// cached mesh or billboard asset. A renderer listed in several levels is added again without
// changing the box.
MinMaxAABB LODGroup::CalculateBounds() const
{
    MinMaxAABB box;
    const Transform* t = GetTransformPtr();
    if (t == nullptr)
        return box;
    const Matrix4x4f toLocal = t->GetWorldToLocalMatrix();
    for (const LOD& lod : m_LODs)
        for (const LODRendererEntry& entry : lod.renderers)
        {
            Object* object = Object::IDToPointer(entry.renderer);
            const Renderer* renderer = dynamic_pptr_cast<Renderer>(object);
            if (renderer == nullptr || renderer->GetGameObjectPtr() == nullptr)
                continue;
            AABB local;
            if (const MeshRenderer* mesh = dynamic_pptr_cast<MeshRenderer>(object); mesh != nullptr && mesh->GetCachedMesh() != nullptr)
                local = renderer->GetRendererData().localAABB;
            else if (const BillboardRenderer* billboard = dynamic_pptr_cast<BillboardRenderer>(object);
                     billboard != nullptr && billboard->GetCachedAsset() != nullptr)
                local = billboard->GetCachedAsset()->GetBounds();
            else
                continue;
            const Vector3f c = local.m_Center, e = local.m_Extent;
            // A single infinite or NaN value would spoil the box for all the other renderers, so
            // this renderer is left out.
            if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z) || !std::isfinite(e.x) || !std::isfinite(e.y) || !std::isfinite(e.z))
                continue;
            // Takes points from the renderer's space to the world and from there into the group's
            // space.
            const Matrix4x4f m = toLocal * renderer->GetRendererData().worldMatrix;
            for (int corner = 0; corner < 8; ++corner)
            {
                // Each bit of the corner number picks a side of one axis: corner 5 (binary 101) is
                // +x, -y, +z. All eight corners are transformed because a rotation can make any of
                // them the outermost.
                const Vector3f p(c.x + ((corner & 1) ? e.x : -e.x), c.y + ((corner & 2) ? e.y : -e.y), c.z + ((corner & 4) ? e.z : -e.z));
                box.Encapsulate(m.MultiplyPoint3(p));
            }
        }
    return box;
}

// The manager has to exist before a group registers; a group that finds none stays at record index
// 0.
void LODGroup::InitializeClass()
{
    CreateLODGroupManager();
    GetMessageHandler().RegisterMessageCallback(GetTypeStatic(), Messages::kTransformChanged, &lodgroup_detail::OnTransformChangedMessage, &BuiltinTypes::Int);
}

void LODGroup::CleanupClass() { DestroyLODGroupManager(); }

void RegisterLODGroupClasses()
{
    RegisterObjectClass<LODGroup>("LODGroup", LODGroup::kClassID,
                                  ObjectClassOptions{ .initializeClass = &LODGroup::InitializeClass, .cleanupClass = &LODGroup::CleanupClass });
}
