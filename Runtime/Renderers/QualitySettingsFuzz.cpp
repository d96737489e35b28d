// Fuzz target: the first byte picks the reader (streamed, byte-swapped streamed, name-checked,
// name-checked byte-swapped) and, for the name-checked ones, the stored layout (the current one,
// or the older forms of version 4, 3 and 2 with version-1 levels); the rest is read as a stored
// QualitySettings, which is then checked, loaded and applied as the project settings are.
#include "Runtime/Renderers/QualitySettings.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/Renderers/Testing/QualitySettingsTestSupport.h"
#include "Runtime/Serialize/Testing/FuzzReadSupport.h"

namespace qualitysettingsfuzz_detail
{
bool Silence(const LogEntry&, void*) { return false; } // false: not printed

void RegisterClasses()
{
    RegisterPlayerLoopClasses();
    RegisterCameraClasses();
}

TypeTree* OldTree(int16_t version)
{
    qualitysettingstest::StoredSettings stored;
    stored.version = version;
    stored.levels.resize(6);
    TypeTree* tree = new TypeTree();
    qualitysettingstest::MakeStoredTree(stored, *tree);
    return tree;
}
} // namespace qualitysettingsfuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qualitysettingsfuzz_detail;
    static TypeTree* s_Trees[4] = {};
    static const bool once = [] {
        AddLogListener(&Silence, nullptr);
        AddClassRegistrationFunction(&RegisterClasses);
        InitializeObjectModel();
        RegisterBuiltinConverters();
        s_Trees[0] = MakeDefaultsTypeTree(QualitySettings::GetTypeStatic());
        s_Trees[1] = OldTree(4);
        s_Trees[2] = OldTree(3);
        s_Trees[3] = OldTree(2);
        return true;
    }();
    (void)once;
    if (size < 1)
        return 0;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    QualitySettings* settings = Object::Produce<QualitySettings>();
    ReadObjectWithFuzzedReaderOf4(*settings, *s_Trees[(data[0] / 4) % 4], bytes, data[0] % 4);
    settings->CheckConsistency();
    settings->AwakeAfterLoad(0);
    settings->SetShadowDistance(settings->GetShadowDistance() + 1.0f);
    Object::DestroyAndFree(settings);
    return 0;
}
