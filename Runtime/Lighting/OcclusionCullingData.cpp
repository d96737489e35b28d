/*
 * Holds baked visibility data and answers which renderer or portal sits at a position in the lists
 * that several scenes share. Reading a data object hands its bytes to the occlusion module, keeps
 * the resulting tome pointer, then checks the scene table. CollectOcclusionSceneBindings pairs
 * loaded scenes' settings with table entries, and the two GetCombined functions search those
 * pairs. Releasing a bound tome, and loading or destroying settings, asks the shared culling scene
 * for a rebuild. Bindings borrow pointers to table entries and settings, so they must be collected
 * again once either changes.
 */
#include "Runtime/Lighting/OcclusionCullingData.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Lighting/CullingScene.h"
#include "Runtime/Lighting/OcclusionPortal.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/SerializedValueTypes.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <type_traits>

ORVEX_DEFINE_OBJECT_CLASS(OcclusionCullingData)
ORVEX_DEFINE_OBJECT_CLASS(OcclusionCullingSettings)

namespace occlusioncullingdata_detail
{
template<class TF> inline constexpr bool kOcclusionSafeRead = std::is_same_v<TF, transfer::SafeRead>;
template<class TF> inline constexpr bool kOcclusionRemap = std::is_same_v<TF, transfer::RemapPPtr>;

// A sum of sizes that may be negative or huge in damaged data: negative sizes count as 0 and
// the total stops at the largest int.
template<class Field>
int32_t SumOfSizes(const dynamic_array<OcclusionScene>& scenes, Field field)
{
    // The running total is 64-bit so that adding one more size to a total already at the cap
    // cannot overflow before std::min cuts it back. Sizes 10, -3 and 5 give 15.
    int64_t total = 0;
    for (const OcclusionScene& scene : scenes)
        total = std::min<int64_t>(total + std::max(scene.*field, 0), INT32_MAX);
    return static_cast<int32_t>(total);
}

// The sum is widened because index and size may both be near the largest int. With a total of 12,
// index 8 and size 4 fit exactly, while index 9 and size 4 reach 13 and fail. An empty range at
// index 12 passes.
bool RangeInside(int32_t index, int32_t size, int32_t total)
{
    return index >= 0 && size >= 0 && static_cast<int64_t>(index) + size <= total;
}
} // namespace occlusioncullingdata_detail

// ---- OcclusionCullingData ----
OcclusionCullingData::OcclusionCullingData(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode), m_Scenes(label) {}

// An object freed without its clean-up still gives its tome back.
OcclusionCullingData::~OcclusionCullingData() { ReleaseTome(); }

void OcclusionCullingData::ReleaseTome()
{
    if (m_Tome == nullptr)
        return;
    // The culling scene lets go of the tome before the kit frees it.
    CullingScene& scene = GetRendererScene();
    // A culling scene bound to another object's tome is left alone.
    if (scene.GetOcclusionTome() == m_Tome)
        scene.RequestOcclusionRebuild();
    if (UmbraModule* module = GetUmbraModule())
        module->UnloadOcclusionData(m_Tome);
    // Clean-up before destruction and the destructor both come through here; the cleared pointer
    // makes the second call return early instead of unloading the same tome twice.
    m_Tome = nullptr;
}

void OcclusionCullingData::LoadTome(const uint8_t* bytes, size_t size)
{
    // Releasing comes before the input is tested, so empty input still drops the old tome. The
    // bytes must therefore not point into the tome currently held.
    ReleaseTome();
    UmbraModule* module = GetUmbraModule();
    if (module != nullptr && bytes != nullptr && size != 0)
        m_Tome = module->LoadOcclusionData(bytes, size);
}

template<class TransferFunction>
void OcclusionCullingData::Transfer(TransferFunction& transfer)
{
    using namespace occlusioncullingdata_detail;
    transfer.SetVersion(1);
    TransferNamedObjectName(transfer, *this);
    // The reference pass has nothing to visit beyond the named object.
    if constexpr (!kOcclusionRemap<TransferFunction>)
    {
        // The tome is not kept as bytes: written from the kit's loaded form, read into a
        // temporary array and handed to the kit.
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        UmbraModule* module = GetUmbraModule();
        // With no tome or no module the array stays empty but is still transferred, so the stored
        // field order is the same either way.
        if (transfer.IsWriting() && m_Tome != nullptr && module != nullptr)
        {
            const size_t size = module->GetOcclusionDataSize(m_Tome);
            bytes.resize_uninitialized(size);
            // Relies on the loaded tome being one contiguous block of the size the module reports,
            // starting at the tome pointer.
            std::memcpy(bytes.data(), m_Tome, size);
        }
        transfer.Transfer(bytes, "m_PVSData", kHideInEditorMask);
        // The byte array can have any length; the padding must be applied alike when reading and
        // writing, or the scene table would be read from the wrong offset.
        transfer.Align();
        // A safe read may find no such field in the stored layout. The current tome is then kept,
        // whereas a field that is present but empty releases it.
        bool present = true;
        if constexpr (kOcclusionSafeRead<TransferFunction>)
            present = transfer.DidReadLastProperty();
        if (transfer.IsReading() && present)
            LoadTome(bytes.data(), bytes.size());
        transfer.Transfer(m_Scenes, "m_Scenes");
        // Runs after the name and the whole table are read, since the message quotes the name and
        // the totals need every entry. Bad entries stay in the table; FindScene passes over them.
        if (transfer.IsReading())
            ReportUnusableScenes();
    }
}
ORVEX_DEFINE_BINARY_TRANSFERS(OcclusionCullingData)

int32_t OcclusionCullingData::GetTotalRendererCount() const { return occlusioncullingdata_detail::SumOfSizes(m_Scenes, &OcclusionScene::sizeRenderers); }
int32_t OcclusionCullingData::GetTotalPortalCount() const { return occlusioncullingdata_detail::SumOfSizes(m_Scenes, &OcclusionScene::sizePortals); }

// The totals come from the whole table, so changing one entry can alter the verdict on another.
// Renderer ranges (0, 10) and (10, 5) total 15 and both fit; moving the second to index 11 makes
// it end at 16 and fail. Overlapping ranges are not rejected.
bool OcclusionCullingData::IsSceneUsable(const OcclusionScene& entry) const
{
    using occlusioncullingdata_detail::RangeInside;
    return RangeInside(entry.indexRenderers, entry.sizeRenderers, GetTotalRendererCount()) &&
           RangeInside(entry.indexPortals, entry.sizePortals, GetTotalPortalCount());
}

// With duplicate GUIDs, an unusable entry does not hide a usable one after it. The result points
// into m_Scenes and goes stale when the table is replaced or read again.
const OcclusionScene* OcclusionCullingData::FindScene(const OrvexGUID& scene) const
{
    for (const OcclusionScene& entry : m_Scenes)
        if (entry.scene == scene && IsSceneUsable(entry))
            return &entry;
    return nullptr;
}

void OcclusionCullingData::SetScenes(const OcclusionScene* scenes, size_t count)
{
    m_Scenes.assign(scenes, scenes + count);
    ReportUnusableScenes();
}

void OcclusionCullingData::ReportUnusableScenes() const
{
    const int32_t renderers = GetTotalRendererCount(), portals = GetTotalPortalCount();
    for (size_t i = 0; i < m_Scenes.size(); ++i)
    {
        const OcclusionScene& entry = m_Scenes[i];
        if (IsSceneUsable(entry))
            continue;
        ErrorStringObject(FormatString("The occlusion culling data '%s' has a scene entry (%d) whose renderers (%d, %d) or portals (%d, %d) lie outside "
                                       "its %d renderers and %d portals; the entry is ignored.",
                                       GetName(), static_cast<int>(i), entry.indexRenderers, entry.sizeRenderers, entry.indexPortals, entry.sizePortals,
                                       renderers, portals)
                              .c_str(),
                          GetInstanceID());
    }
}

// ---- OcclusionCullingSettings ----
OcclusionCullingSettings::OcclusionCullingSettings(MemLabelIdentifier label, ObjectCreationMode mode)
    : LevelGameManager(label, mode), m_StaticRenderers(label), m_Portals(label)
{
}

OcclusionCullingSettings::~OcclusionCullingSettings() = default;

void OcclusionCullingSettings::CleanupBeforeDestroy()
{
    // Requested without comparing tomes as ReleaseTome does: other loaded scenes may go on using
    // the same data while this scene's renderers and portals leave the combined lists.
    GetRendererScene().RequestOcclusionRebuild();
    LevelGameManager::CleanupBeforeDestroy();
}

void OcclusionCullingSettings::AwakeAfterLoad(int32_t awakeMode)
{
    LevelGameManager::AwakeAfterLoad(awakeMode);
    GetRendererScene().RequestOcclusionRebuild();
}

// The reference is resolved on each call, and callers must test the result for null.
OcclusionCullingData* OcclusionCullingSettings::GetOcclusionCullingData() const
{
    return m_OcclusionCullingData.IsNull() ? nullptr : static_cast<OcclusionCullingData*>(m_OcclusionCullingData);
}

template<class TransferFunction>
void OcclusionCullingSettings::Transfer(TransferFunction& transfer)
{
    // Version 2 marks the layout without embedded visibility bytes; the check for old data below
    // depends on this number.
    transfer.SetVersion(2);
    transfer.Transfer(m_SceneGUID, "m_SceneGUID");
    transfer.Transfer(m_OcclusionCullingData, "m_OcclusionCullingData");
    transfer.Transfer(m_StaticRenderers, "m_StaticRenderers");
    transfer.Transfer(m_Portals, "m_Portals");
    if constexpr (occlusioncullingdata_detail::kOcclusionSafeRead<TransferFunction>)
    {
        // Before version 2 the settings carried the visibility bytes themselves.
        if (transfer.StoredVersionAtMost(1))
        {
            // The old bytes are read only to learn whether any existed, then dropped without
            // conversion. Settings that never held baked data raise no error.
            dynamic_array<uint8_t> old(kMemTempAlloc);
            transfer.Transfer(old, "m_PVSData");
            if (!old.empty())
                ErrorString("Occlusion culling data is out of date. Please rebake");
        }
    }
}
ORVEX_DEFINE_BINARY_TRANSFERS(OcclusionCullingSettings)

OcclusionCullingSettings* GetOcclusionCullingSettings()
{
    Object* manager = GetGameManagerTable()[kOcclusionCullingSettingsSlot];
    return manager != nullptr ? dynamic_pptr_cast<OcclusionCullingSettings>(manager) : nullptr;
}

// ---- The combined lists ----
void CollectOcclusionSceneBindings(const OcclusionCullingData& data, dynamic_array<OcclusionSceneBinding>& out, bool throughOwnData)
{
    out.clear();
    RuntimeSceneManager& manager = GetRuntimeSceneManager();
    dynamic_array<OrvexScene*> scenes(kMemTempAlloc);
    manager.GetLoadedScenes(scenes);
    for (OrvexScene* scene : scenes)
    {
        // Level manager 0 of a scene is its slot-25 manager.
        const OcclusionCullingSettings* settings = dynamic_pptr_cast<OcclusionCullingSettings>(manager.GetLevelManager(scene, 0));
        const OcclusionCullingData* own = settings != nullptr ? settings->GetOcclusionCullingData() : nullptr;
        // By default only settings naming this very data object pass. With throughOwnData,
        // settings naming another object pass too if this data has a usable entry for their GUID;
        // the binding then takes its entry from that other object.
        if (own == nullptr || (!throughOwnData && own != &data))
            continue;
        // A scene baked apart from the data's scenes numbers its portals and renderers in
        // another bake's order: it has no place in this numbering.
        if (throughOwnData && data.FindScene(settings->m_SceneGUID) == nullptr)
            continue;
        if (const OcclusionScene* entry = own->FindScene(settings->m_SceneGUID))
            out.push_back(OcclusionSceneBinding{ entry, settings });
    }
}

namespace occlusioncullingdata_detail
{
// Scenes are copied into the combined list in load order, so where ranges meet the later scene
// holds the position.
template<class List>
int32_t CombinedID(const dynamic_array<OcclusionSceneBinding>& scenes, int64_t position, int32_t OcclusionScene::*index, int32_t OcclusionScene::*size,
                   List OcclusionCullingSettings::*list)
{
    int32_t id = 0;
    // The loop has no early exit, which is what lets the last matching scene win.
    for (const OcclusionSceneBinding& scene : scenes)
    {
        const int64_t at = position - scene.entry->*index;
        const auto& ids = scene.settings->*list;
        // The third test covers a settings list shorter than its entry claims. With index 10, size
        // 5 and three listed items, position 12 gives item 2, while position 13 gives offset 3 and
        // leaves the ID as it was.
        if (at >= 0 && at < scene.entry->*size && static_cast<uint64_t>(at) < ids.size())
            id = ids[static_cast<size_t>(at)].GetInstanceID();
    }
    return id;
}
} // namespace occlusioncullingdata_detail

int32_t GetCombinedRendererID(const dynamic_array<OcclusionSceneBinding>& scenes, int64_t position)
{
    return occlusioncullingdata_detail::CombinedID(scenes, position, &OcclusionScene::indexRenderers, &OcclusionScene::sizeRenderers,
                                                   &OcclusionCullingSettings::m_StaticRenderers);
}

// Expects a position within the portal list, so the caller subtracts the renderer total from a
// gate's user ID first: with 40 renderers, gate 43 is position 3.
int32_t GetCombinedPortalID(const dynamic_array<OcclusionSceneBinding>& scenes, int64_t position)
{
    return occlusioncullingdata_detail::CombinedID(scenes, position, &OcclusionScene::indexPortals, &OcclusionScene::sizePortals,
                                                   &OcclusionCullingSettings::m_Portals);
}

void RegisterOcclusionCullingClasses() { RegisterOcclusionCullingClassesInto(GetTypeRegistry()); }

void RegisterOcclusionCullingClassesInto(TypeRegistry& registry)
{
    // The portal is the occlusion module's (RegisterUmbraModuleClasses): it registers it once.
    RegisterObjectClass<OcclusionCullingData>("OcclusionCullingData", OcclusionCullingData::kClassID, ObjectClassOptions(), &registry);
    RegisterObjectClass<OcclusionCullingSettings>("OcclusionCullingSettings", OcclusionCullingSettings::kClassID, ObjectClassOptions(), &registry);
    RegisterObjectClass<OcclusionArea>("OcclusionArea", OcclusionArea::kClassID, ObjectClassOptions(), &registry);
}
