// Fuzz target: bundle bytes as a download delivers them. They are streamed through a bundle
// load (the converter into a "mem:/" folder, the archive reader, the CRC-free open), mounted,
// opened with the full serialized-file reader, the AssetBundle object read, every listed
// asset loaded (bounded) and the bundle unloaded with its objects, so that every block, node,
// object size and offset from the data meets the real buffers.
#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/AssetBundleLoad.h"
#include "Runtime/AssetBundles/AssetBundleUnload.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

#include <cstddef>
#include <cstdint>

namespace assetbundleloadfuzz_detail
{
bool Silence(const LogEntry&, void*) { return true; }

// The stored probe of the seed bundles (same class ID and fields as the tests' probe).
class FuzzStoredProbe : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(FuzzStoredProbe, NamedObject)
public:
    explicit FuzzStoredProbe(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : NamedObject(label, mode) {}
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Strong, "m_Strong", kStrongReference);
        transfer.Transfer(m_Weak, "m_Weak");
        transfer.Transfer(m_After, "m_After");
    }
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()
    int32_t m_Value = 0;
    PPtr<Object> m_Strong;
    PPtr<Object> m_Weak;
    int32_t m_After = 0;
};

void RegisterFuzzClasses() { RegisterObjectClass<FuzzStoredProbe>("StoredProbe", 93201); }

constexpr size_t kMaxAssets = 64;
} // namespace assetbundleloadfuzz_detail

ORVEX_DEFINE_OBJECT_CLASS(assetbundleloadfuzz_detail::FuzzStoredProbe)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace assetbundleloadfuzz_detail;
    static const bool once = [] {
        AddLogListener(&Silence, nullptr);
        AddClassRegistrationFunction(&RegisterFuzzClasses);
        InitializeObjectModel();
        CreateFileSystem();
        InitPersistentManager();
        return true;
    }();
    (void)once;
    AssetBundle* bundle = LoadAssetBundleFromMemory(data, size);
    if (bundle == nullptr)
        return 0;
    size_t loaded = 0;
    for (const AssetBundleContainerEntry& entry : bundle->GetContainer())
    {
        if (++loaded > kMaxAssets)
            break;
        Object* asset = entry.second.asset;
        (void)asset;
    }
    for (const PPtr<Object>& reference : bundle->m_PreloadTable)
    {
        if (++loaded > 2 * kMaxAssets)
            break;
        Object* object = reference;
        (void)object;
    }
    UnloadAssetBundle(bundle, true);
    return 0;
}
