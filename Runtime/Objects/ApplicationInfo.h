// What the player says about itself (platform constants, the two-letter code of the device
// language), the unloading of every scene object before a single-mode scene load, and the base
// state of the legacy web request object. Main thread, except the constant queries (any).
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Threads/Mutex.h"

int32_t GetRuntimePlatform();
core::string GetPlatformName();
int32_t GetOperatingSystemFamily();
bool IsPlatformNumberIn3To5(int32_t platform);
// The two capability answers of the device capability mask (bits 1 and 2).
bool SupportsCapabilityBit1();
bool SupportsCapabilityBit2();

// "af" ... "vi" for the language numbers 0-39; "" for any other.
core::string GetSystemLanguageCode(int32_t language);

// What the unload uses of the layers above: the graphics device's pending-job completion and
// the scene manager's dropping of unloaded scenes. Unset entries are skipped.
struct UnloadSceneObjectsHooks
{
    void (*completePendingGfxJobs)() = nullptr;
    void (*dropUnloadedScenes)() = nullptr;
};
void SetUnloadSceneObjectsHooks(const UnloadSceneObjectsHooks& hooks);

// Destroys every live game object that is neither persistent nor marked (hide flag 4): roots
// first, then what is left; prints "UnloadTime: %f ms".
void UnloadAllSceneObjects();

// The base of the legacy web request object.
class WWW : public NonCopyable
{
public:
    WWW(bool flag, uint64_t valueA, uint64_t valueB, uint32_t valueC);
    virtual ~WWW();

    virtual void SetText(const core::string& text) { m_Text = text; }
    virtual uint32_t GetSetting() const { return m_Setting; }
    virtual void SetSetting(uint32_t setting) { m_Setting = setting; }
    virtual void* GetOwner() const { return m_Owner; }
    virtual void SetOwner(void* owner) { m_Owner = owner; }
    virtual core::string GetSecondText() const { return m_SecondText; }

    const core::string& GetText() const { return m_Text; }
    Mutex& GetMutex() { return m_Mutex; }

protected:
    void* m_InnerOperation;
    void* m_Owner;
    core::string m_Text;
    uint32_t m_Setting;
    core::string m_SecondText;
    Mutex m_Mutex;
    bool m_Flag;
    uint64_t m_ValueA;
    uint64_t m_ValueB;
    uint32_t m_ValueC;
};
