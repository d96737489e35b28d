// Fuzz target: the first byte picks the reader (streamed, byte-swapped streamed, or name-checked
// under the current layout), the rest is read as a stored Halo on a game object; the halo then
// refreshes its record and the list is turned into chunks and vertices as a camera would draw it.
#include "Runtime/Camera/Halo.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/Serialize/Testing/FuzzReadSupport.h"

#include <vector>

namespace halofuzz_detail
{
bool Silence(const LogEntry&, void*) { return false; } // false: not printed

void RegisterClasses()
{
    RegisterPlayerLoopClasses();
    RegisterCameraClasses();
}

void Exercise(Halo& halo)
{
    halo.AwakeAfterLoad(0);
    halo.RefreshRecord();
    HaloManager& list = GetHaloManager();
    std::vector<HaloRecord> records(list.GetRecords().begin(), list.GetRecords().end());
    std::vector<HaloDrawChunk> chunks((records.size() + kHalosPerChunk - 1) / kHalosPerChunk);
    Matrix4x4f view;
    view.SetScale(Vector3f(1, 1, -1));
    for (bool stereo : { false, true })
    {
        const uint32_t n = BuildHaloChunks(records.data(), static_cast<uint32_t>(records.size()), view, ~0u, Vector3f(0, 0, -3), stereo, chunks.data());
        for (uint32_t i = 0; i < n; ++i)
        {
            std::vector<HaloVertex> vertices(chunks[i].vertexCount);
            FillHaloChunk(chunks[i], vertices.data());
        }
    }
}
} // namespace halofuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace halofuzz_detail;
    static TypeTree* s_Tree = nullptr;
    static const bool once = [] {
        AddLogListener(&Silence, nullptr);
        AddClassRegistrationFunction(&RegisterClasses);
        InitializeObjectModel();
        RegisterBuiltinConverters();
        s_Tree = MakeDefaultsTypeTree(Halo::GetTypeStatic());
        return true;
    }();
    (void)once;
    if (size < 1)
        return 0;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    GameObject* go = CreateGameObject("Halo", "Transform", nullptr);
    Halo* halo = static_cast<Halo*>(AddComponent(*go, Halo::GetTypeStatic()));
    ReadObjectWithFuzzedReader(*halo, bytes, data[0], *s_Tree);
    Exercise(*halo);
    DestroyObjectHighLevel(go, true);
    GetHaloManager().Clear();
    return 0;
}
