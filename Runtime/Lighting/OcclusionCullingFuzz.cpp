// Fuzz target: the first byte picks the class (bit 2: OcclusionCullingSettings, else
// OcclusionCullingData) and the reader (bits 0-1: streamed, byte-swapped streamed, name-checked,
// name-checked byte-swapped); the rest is read as a stored object of that class through the
// occlusion module, and then walked as the culling code walks it: the data's scene table and
// tome tables, the settings' references.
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
}

volatile int32_t s_Sink = 0;

void WalkData(const OcclusionCullingData& data)
{
    for (const OcclusionScene& entry : data.GetScenes())
        if (const OcclusionScene* found = data.FindScene(entry.scene))
            s_Sink = s_Sink + found->indexRenderers + found->sizePortals;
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
