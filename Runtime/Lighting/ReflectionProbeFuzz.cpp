// Fuzz target: the first byte picks the class (bit 2: a Projector, else a ReflectionProbe) and
// the reader (bits 0-1: streamed, byte-swapped streamed, name-checked, name-checked
// byte-swapped); the rest is read as a stored object of that class, which is then checked and
// asked what rendering asks of it: a probe's texture, box and realtime cubemap (its resolution
// is a size), a projector's queue and matrices.
#include "Runtime/Lighting/Projector.h"
#include "Runtime/Lighting/ReflectionProbe.h"
#include "Runtime/Lighting/RenderSettings.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Serialize/Testing/FuzzReadSupport.h"

namespace reflectionprobefuzz_detail
{
bool Silence(const LogEntry&, void*) { return false; } // false: not printed

void RegisterClasses()
{
    RegisterPlayerLoopClasses();
    RegisterCameraClasses(); // the probe's realtime cubemap is a render texture
    RegisterRenderSettingsClasses();
}
} // namespace reflectionprobefuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace reflectionprobefuzz_detail;
    static TypeTree* s_Trees[2] = {};
    static const bool once = [] {
        AddLogListener(&Silence, nullptr);
        AddClassRegistrationFunction(&RegisterClasses);
        InitializeObjectModel();
        RegisterBuiltinConverters();
        s_Trees[0] = MakeDefaultsTypeTree(ReflectionProbe::GetTypeStatic());
        s_Trees[1] = MakeDefaultsTypeTree(Projector::GetTypeStatic());
        return true;
    }();
    (void)once;
    if (size < 1)
        return 0;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    const bool projector = (data[0] & 4) != 0;
    Object* object = Object::Produce(projector ? Projector::GetTypeStatic() : ReflectionProbe::GetTypeStatic());
    object->ResetToDefaults();
    ReadObjectWithFuzzedReaderOf4(*object, *s_Trees[projector ? 1 : 0], bytes, data[0] % 4);
    object->CheckConsistency();
    if (projector)
    {
        Projector& p = static_cast<Projector&>(*object);
        (void)p.GetRegistrationQueue();
        const Projector::Matrices matrices = p.CalculateMatrices();
        (void)matrices;
    }
    else
    {
        ReflectionProbe& probe = static_cast<ReflectionProbe&>(*object);
        (void)probe.GetCurrentTexture();
        (void)probe.GetBounds();
        if (RenderTexture* texture = probe.CreateRealtimeCubemap(true))
            DestroyObjectHighLevel(texture, true);
    }
    Object::DestroyAndFree(object);
    return 0;
}
