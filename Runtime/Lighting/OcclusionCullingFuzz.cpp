// Fuzz target: the first byte picks the class (bit 2: OcclusionCullingSettings, else
// OcclusionCullingData) and the reader (bits 0-1: streamed, byte-swapped streamed, name-checked,
// name-checked byte-swapped); the rest is read as a stored object of that class through the
// occlusion module, and then walked as the culling code walks it: the data's scene table (the
// first and last 64 entries looked up by their scene) and tome tables, the settings' references.
#include "Runtime/Lighting/OcclusionCullingData.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Lighting/OcclusionPortal.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/RenderLoops/UmbraModule.h"
#include "Runtime/Serialize/Testing/FuzzReadSupport.h"

#include <algorithm>

namespace occlusioncullingfuzz_detail
{
bool Silence(const LogEntry&, void*) { return false; } // false: not printed

void RegisterClasses()
{
    RegisterPlayerLoopClasses();
    RegisterOcclusionCullingClasses();
    RegisterUmbraModuleClasses();
}

volatile uint32_t s_Sink = 0; // sums of read values: unsigned, so they wrap

// How many of the scene table's entries are looked up by their scene: every look-up walks the
// table and sums its sizes, so a look-up for each of a long table's entries made the target
// quadratic (half its time went there) while the 129th look-up reaches nothing the first 128 did
// not (the hit counts' last bucket is 128 and up). The first and the last entries are looked up:
// the look-up's early and late matches both.
constexpr size_t kLookedUpScenes = 128;

void WalkData(const OcclusionCullingData& data)
{
    const auto& entries = data.GetScenes();
    const size_t count = entries.size();
    for (size_t i = 0; i < count; ++i)
    {
        // Past the first half of the budget, only the table's last entries.
        if (i == kLookedUpScenes / 2 && count > kLookedUpScenes)
            i = count - kLookedUpScenes / 2;
        if (const OcclusionScene* found = data.FindScene(entries[i].scene))
            s_Sink = s_Sink + found->indexRenderers + found->sizePortals;
    }
    dynamic_array<OcclusionSceneBinding> scenes(kMemTempAlloc);
    CollectOcclusionSceneBindings(data, scenes);
    const int32_t total = std::min(data.GetTotalRendererCount(), 4096);
    for (int32_t u = 0; u < total; ++u)
        s_Sink = s_Sink + GetCombinedRendererID(scenes, u);
    UmbraModule* module = GetUmbraModule();
    if (const OcclusionKit::Tome* tome = data.GetTome())
    {
        const int32_t objects = module->GetStaticObjectCount(tome);
        for (int32_t i = 0; i < objects; ++i)
            s_Sink = s_Sink + module->GetStaticObjectUserId(tome, i);
        s_Sink = s_Sink + static_cast<int32_t>(module->GetOcclusionDataSize(tome));
    }
}

void WalkSettings(const OcclusionCullingSettings& settings)
{
    s_Sink = s_Sink + (settings.GetOcclusionCullingData() != nullptr ? 1 : 0) + static_cast<int32_t>(settings.m_SceneGUID.data[0]);
    for (const PPtr<Renderer>& renderer : settings.m_StaticRenderers)
        s_Sink = s_Sink + renderer.GetInstanceID();
    for (const PPtr<OcclusionPortal>& portal : settings.m_Portals)
        s_Sink = s_Sink + (portal.IsValid() ? 1 : 0);
}
} // namespace occlusioncullingfuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace occlusioncullingfuzz_detail;
    static TypeTree* s_Trees[2] = {};
    static const bool once = [] {
        AddLogListener(&Silence, nullptr);
        AddClassRegistrationFunction(&RegisterClasses);
        InitializeObjectModel();
        RegisterBuiltinConverters();
        InitializeUmbraModule();
        s_Trees[0] = MakeDefaultsTypeTree(OcclusionCullingData::GetTypeStatic());
        s_Trees[1] = MakeDefaultsTypeTree(OcclusionCullingSettings::GetTypeStatic());
        return true;
    }();
    (void)once;
    if (size < 1)
        return 0;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    const bool settings = (data[0] & 4) != 0;
    Object* object = Object::Produce(settings ? OcclusionCullingSettings::GetTypeStatic() : OcclusionCullingData::GetTypeStatic());
    object->ResetToDefaults();
    ReadObjectWithFuzzedReaderOf4(*object, *s_Trees[settings ? 1 : 0], bytes, data[0] % 4);
    if (settings)
        WalkSettings(static_cast<OcclusionCullingSettings&>(*object));
    else
        WalkData(static_cast<OcclusionCullingData&>(*object));
    DestroyObjectHighLevel(object, true); // gives the tome back
    return 0;
}
