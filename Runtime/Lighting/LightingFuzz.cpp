// Fuzz target: the first byte picks the class (bit 2: a Light, else RenderSettings) and the
// reader (bits 0-1: streamed, byte-swapped streamed, name-checked, name-checked byte-swapped);
// the rest is read as a stored object of that class, which is then checked and has its derived
// values computed and applied as loading does.
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/Serialize/Testing/FuzzReadSupport.h"

namespace lightingfuzz_detail
{
bool Silence(const LogEntry&, void*) { return false; } // false: not printed

void RegisterClasses()
{
    RegisterPlayerLoopClasses();
    RegisterLightClasses();
    RegisterRenderSettingsClasses();
}
} // namespace lightingfuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lightingfuzz_detail;
    static TypeTree* s_Trees[2] = {};
    static const bool once = [] {
        AddLogListener(&Silence, nullptr);
        AddClassRegistrationFunction(&RegisterClasses);
        InitializeObjectModel();
        RegisterBuiltinConverters();
        s_Trees[0] = MakeDefaultsTypeTree(RenderSettings::GetTypeStatic());
        s_Trees[1] = MakeDefaultsTypeTree(Light::GetTypeStatic());
        return true;
    }();
    (void)once;
    if (size < 1)
        return 0;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    const bool light = (data[0] & 4) != 0;
    Object* object = Object::Produce(light ? Light::GetTypeStatic() : RenderSettings::GetTypeStatic());
    object->ResetToDefaults();
    ReadObjectWithFuzzedReaderOf4(*object, *s_Trees[light ? 1 : 0], bytes, data[0] % 4);
    object->CheckConsistency();
    if (light)
    {
        Light& l = static_cast<Light&>(*object);
        l.Precalc();
        l.GetLightDataForWrite().RefreshCookieInfo();
        DestroyObjectHighLevel(object, true); // releases the render data first
    }
    else
    {
        static_cast<RenderSettings&>(*object).ApplySettings();
        Object::DestroyAndFree(object);
    }
    return 0;
}
