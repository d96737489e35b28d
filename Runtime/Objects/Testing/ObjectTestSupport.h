// Helpers for the object model's tests (and tests above it): each test program process
// registers its test-only classes through AddClassRegistrationFunction while it loads, and
// every test that makes objects first calls EnsureObjectModel.
#pragma once

#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Objects/PersistentManagerInterface.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

// Start-up often runs under a log capture, which would hide a class registered twice under
// one class ID (two stand-ins, or a registration function that runs twice): the process
// stops here instead, naming every conflict.
inline void EnsureObjectModel()
{
    if (IsObjectModelInitialized())
        return;
    InitializeObjectModel();
    const std::vector<core::string>& conflicts = GetTypeRegistry().GetClassIDConflicts();
    if (conflicts.empty())
        return;
    for (const core::string& conflict : conflicts)
        std::fprintf(stderr, "%s\n", conflict.c_str());
    std::fprintf(stderr, "The object model registered %zu classes under a class ID already taken.\n", conflicts.size());
    std::abort();
}

// Registers a test class at load time: ORVEX_TEST_CLASS_REGISTRATION(fn) in any test file that
// needs fn's classes. A function named twice runs once; the flag's name carries a counter, so
// two test files of one unity file may both name it.
#define ORVEX_TEST_CLASS_REGISTRATION_FLAG2(Function, Counter) s_TestClassRegistration_##Function##_##Counter
#define ORVEX_TEST_CLASS_REGISTRATION_FLAG(Function, Counter) ORVEX_TEST_CLASS_REGISTRATION_FLAG2(Function, Counter)
#define ORVEX_TEST_CLASS_REGISTRATION(Function) \
    static const bool ORVEX_TEST_CLASS_REGISTRATION_FLAG(Function, __COUNTER__) = (AddClassRegistrationFunction(&Function), true)

// A persistent manager that knows nothing and records what it was asked.
class RecordingPersistentManager : public PersistentManagerInterface
{
public:
    std::vector<int32_t> loadRequests;
    std::vector<std::pair<int32_t, bool>> goingAway;

    Object* FindOrLoadObject(int32_t instanceID) override
    {
        loadRequests.push_back(instanceID);
        return nullptr;
    }
    Object* FindObjectThreaded(int32_t) override { return nullptr; }
    Object* FindObjectBeingLoaded(int32_t) override { return nullptr; }
    bool IsObjectLoadable(int32_t) override { return false; }
    bool IsInstanceIDInLoadedFile(int32_t) override { return false; }
    void ObjectGoingAway(int32_t instanceID, bool destroyed) override { goingAway.emplace_back(instanceID, destroyed); }
    void InstanceIDToFileIdentifier(int32_t, int32_t& fileID, int64_t& pathID) override
    {
        fileID = 0;
        pathID = 0;
    }
    int32_t FileIdentifierToInstanceID(int32_t, int64_t) override { return 0; }
    int32_t GetPersistentInstanceID(const char*, int64_t) override { return 0; }
    void LoadObjects(const int32_t*, int32_t) override {}
    int32_t LoadFileCompletely(const char*) override { return 0; }
    bool GetPreloadDataAssetInstanceIDs(Object*, int32_t**, int32_t*) override { return false; }
};

// Installs a persistent manager for one scope.
class ScopedPersistentManager
{
public:
    explicit ScopedPersistentManager(PersistentManagerInterface* manager) : m_Previous(GetPersistentManagerInterface())
    {
        SetPersistentManagerInterface(manager);
    }
    ~ScopedPersistentManager() { SetPersistentManagerInterface(m_Previous); }

private:
    PersistentManagerInterface* m_Previous;
};
