// Shared by the loader's tests (serialization and scenes): a stored test class with a value,
// a strong and a weak reference, and a fresh persistent manager per test that writes its
// files under a private temporary folder.
#pragma once

#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Serialize/ObjectFileWriter.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Testing/LogCapture.h"

#include <cstdio>
#include <string>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

// A stored object with one value, a strong and a weak reference; records its awake calls.
class StoredProbe : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(StoredProbe, NamedObject)
public:
    static constexpr int32_t kClassID = 93201;
    explicit StoredProbe(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : NamedObject(label, mode) {}

    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Strong, "m_Strong", kStrongReference);
        transfer.Transfer(m_Weak, "m_Weak");
        if (transfer.IsReading() && s_DereferenceWhileReading)
            m_DereferencedDuringRead = m_Strong.GetInstanceID() != 0 ? static_cast<Object*>(m_Strong) : nullptr;
        if (transfer.IsReading())
        {
            ++m_ReadCount;
            // Stands for a script's after-read callback.
            if ((transfer.GetFlags() & kSkipSerializationCallbacks) == 0)
                ++m_CallbackCount;
            if (s_LookUpTargetWhileReading)
                LookUpTarget();
        }
        transfer.Transfer(m_After, "m_After");
    }
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()
    void AwakeAfterLoad(int32_t mode) override
    {
        ++m_AwakeCount;
        m_LastAwakeMode = mode;
    }
    // As a script reference is read: an object of the load only once it has been read
    // (its value known), else it is made to join the load and the value stays unknown (-1).
    void LookUpTarget()
    {
        const int32_t id = m_Strong.GetInstanceID();
        Object* target = InstanceIDToObjectThreadSafe(id, 1);
        if (target == nullptr && id != 0 && GetPersistentManagerInterface() != nullptr)
            GetPersistentManagerInterface()->FindObjectThreaded(id);
        const StoredProbe* probe = dynamic_pptr_cast<StoredProbe>(target);
        m_SeenValue = probe != nullptr ? probe->m_Value : -1;
    }

    int32_t m_Value = 0;
    PPtr<Object> m_Strong;
    PPtr<Object> m_Weak;
    int32_t m_After = 0;
    int32_t m_AwakeCount = 0;
    int32_t m_LastAwakeMode = -1;
    Object* m_DereferencedDuringRead = nullptr;
    int32_t m_ReadCount = 0;
    int32_t m_CallbackCount = 0;
    int32_t m_SeenValue = 0;
    static inline bool s_DereferenceWhileReading = false;
    static inline bool s_LookUpTargetWhileReading = false;
};

// A folder under /tmp removed with its files at the end of the scope.
class ScopedTempFolder
{
public:
    ScopedTempFolder()
    {
        char name[] = "/tmp/orvex-persist-XXXXXX";
        m_Path = mkdtemp(name) != nullptr ? name : "/tmp";
    }
    ~ScopedTempFolder()
    {
        for (const std::string& file : m_Files)
            unlink(file.c_str());
        rmdir(m_Path.c_str());
    }
    std::string File(const char* name)
    {
        std::string path = m_Path + "/" + name;
        m_Files.push_back(path);
        return path;
    }
    std::string Write(const char* name, const dynamic_array<uint8_t>& bytes)
    {
        std::string path = File(name);
        if (FILE* f = std::fopen(path.c_str(), "wb"))
        {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return path;
    }
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
    std::vector<std::string> m_Files;
};

// Object model ready, a fresh manager installed for the scope.
class PersistentTestScope
{
public:
    PersistentTestScope()
    {
        {
            LogCapture quiet;
            EnsureObjectModel();
        }
        m_Previous = GetPersistentManagerInterface();
        m_Manager = new PathNamePersistentManager();
    }
    ~PersistentTestScope()
    {
        delete m_Manager;
        SetPersistentManagerInterface(m_Previous);
    }
    PersistentManager& Manager() { return *m_Manager; }

private:
    PersistentManagerInterface* m_Previous;
    PathNamePersistentManager* m_Manager;
};

inline StoredProbe* MakeStoredProbe(int32_t value)
{
    StoredProbe* probe = Object::Produce<StoredProbe>();
    probe->m_Value = value;
    probe->m_After = value * 10;
    return probe;
}

// Writes probes with the given values under local identifiers 1..n; probe i's strong
// reference goes to strongTarget[i] (a local identifier, 0 none).
inline std::string WriteProbeFile(ScopedTempFolder& folder, const char* name, const std::vector<int32_t>& values,
                                  const std::vector<int64_t>& strongTarget = {}, const std::vector<int64_t>& localIDs = {})
{
    std::vector<StoredProbe*> probes;
    for (int32_t v : values)
        probes.push_back(MakeStoredProbe(v));
    ObjectFileWriter writer;
    for (size_t i = 0; i < probes.size(); ++i)
    {
        const int64_t local = localIDs.empty() ? static_cast<int64_t>(i + 1) : localIDs[i];
        writer.AddObject(*probes[i], local);
    }
    for (size_t i = 0; i < probes.size() && i < strongTarget.size(); ++i)
        if (strongTarget[i] != 0)
            probes[i]->m_Strong = PPtr<Object>(probes[static_cast<size_t>(strongTarget[i] - 1)]);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    writer.Write(bytes);
    for (StoredProbe* p : probes)
        Object::DestroyAndFree(p);
    return folder.Write(name, bytes);
}
