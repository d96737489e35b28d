// Fuzz target: the first byte picks the reader (streamed, byte-swapped streamed, or name-checked
// under the current layout), the rest is read as a stored Flare; its elements are then laid out
// as a camera would draw them, mono and stereo, point and directional, in every atlas layout the
// asset names.
#include "Runtime/Camera/LensFlare.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/Serialize/Testing/FuzzReadSupport.h"

#include <vector>

namespace lensflarefuzz_detail
{
bool Silence(const LogEntry&, void*) { return false; } // false: not printed

void RegisterClasses()
{
    RegisterPlayerLoopClasses();
    RegisterCameraClasses();
}

void Exercise(const Flare& flare)
{
    const dynamic_array<FlareElement>& elements = flare.GetElements();
    std::vector<FlareVertex> vertices(elements.size() * 4);
    FlareDrawRecord r{};
    r.worldToCamera.SetScale(Vector3f(1, 1, -1));
    r.cameraToWorld.SetScale(Vector3f(1, 1, -1));
    r.intensity = 0.75f;
    r.color = ColorRGBA(1, 0.5f, 0.25f, 1);
    r.layout = flare.GetTextureLayout();
    r.fogDensity = 0.05f;
    r.twiceNear = 0.6f;
    r.useFog = flare.GetUseFog();
    r.halfTexelU = r.halfTexelV = 1.0f / 64.0f;
    r.elementCount = static_cast<uint32_t>(elements.size());
    r.elements = elements.data();
    for (int mode = 0; mode < 4; ++mode)
    {
        r.stereo = (mode & 1) != 0;
        r.directional = (mode & 2) != 0;
        r.position = r.directional ? Vector3f(0, 0, 1) : Vector3f(1, 2, 10);
        FillFlareVertices(r, vertices.data());
    }
}
} // namespace lensflarefuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lensflarefuzz_detail;
    static TypeTree* s_Tree = nullptr;
    static const bool once = [] {
        AddLogListener(&Silence, nullptr);
        AddClassRegistrationFunction(&RegisterClasses);
        InitializeObjectModel();
        RegisterBuiltinConverters();
        s_Tree = MakeDefaultsTypeTree(Flare::GetTypeStatic());
        return true;
    }();
    (void)once;
    if (size < 1)
        return 0;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    Flare* flare = Object::Produce<Flare>();
    flare->ResetToDefaults();
    ReadObjectWithFuzzedReader(*flare, bytes, data[0], *s_Tree);
    Exercise(*flare);
    Object::DestroyAndFree(flare);
    return 0;
}
