// Fuzz target: opens arbitrary bytes as a serialized file and reads every object it lists.
#include "Runtime/Serialize/SerializedFile.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/TransferUtility.h"

namespace serializedfilefuzz_detail
{
static bool Silence(const LogEntry&, void*) { return true; }

// A stand-in object: a number, a string and an array, read by whatever path the file picks.
class FuzzProbe : public Object
{
    ORVEX_DECLARE_OBJECT_CLASS(FuzzProbe, Object)
public:
    explicit FuzzProbe(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Object(label, mode) {}
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Values, "m_Values");
    }
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()
    int32_t m_Value = 0;
    core::string m_Name;
    dynamic_array<float> m_Values;
};
ORVEX_DEFINE_OBJECT_CLASS(FuzzProbe)
} // namespace serializedfilefuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace serializedfilefuzz_detail;
    static const bool once = [] {
        AddLogListener(&Silence, nullptr);
        InitializeObjectModel();
        RegisterBuiltinConverters();
        return true;
    }();
    (void)once;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data, data + size);
    MemoryCacheReader reader(bytes);
    SerializedFile* file = new SerializedFile();
    if (file->InitializeRead(reader, "fuzz.assets", 0) == 0)
    {
        for (const ObjectInfo& info : file->GetObjects())
        {
            FuzzProbe probe(kMemTempAlloc);
            file->ReadObject(info.pathID, 0, false, nullptr, nullptr, probe);
        }
    }
    file->Release();
    return 0;
}
