/*
 * Keeps the list of VR device definitions and drives one manager that turns requested names into a
 * loaded, initialised and active device. The manager's constructor hooks free functions into the
 * engine's callback lists; they reach it through s_Manager and do nothing while that is null.
 * Creation of the graphics device registers the built-in definitions and creates a device, the
 * first scene's start initialises and activates it, and Update polls it and serves later load
 * requests. Every load goes through UnloadDevice first, which saves the old device's scales. The
 * loaded device is also published through SetVRDevice, where render events find it.
 */
#include "Runtime/VR/VRDeviceManager.h"

#include "Runtime/Core/CommandLine.h"
#include "Runtime/Core/EngineCallbacks.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/SceneManager/InterfaceRegistry.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/VR/CardboardDevice.h"
#include "Runtime/VR/VRDevice.h"

#include <cstring>

namespace vrdevicemanager_detail
{
// A function-local static is built on first use, so a definition registered during another file's
// static initialisation finds the list ready whatever the order.
std::vector<VRDeviceDefinition>& Registry()
{
    static std::vector<VRDeviceDefinition> registry;
    return registry;
}

VRDeviceManager* s_Manager = nullptr;

// The module has no types of its own to register.
void NothingToRegister() {}

// Null until the build settings manager exists; BuildEnables then answers false, so
// RegisterVRDevice accepts nothing but "None".
const BuildSettings* Build() { return GameManagerExists(kBuildSettingsSlot) ? &GetBuildSettings() : nullptr; }

bool BuildEnables(const char* name)
{
    const BuildSettings* settings = Build();
    if (settings == nullptr)
        return false;
    for (const core::string& enabled : settings->enabledVRDevices)
        if (ToLowerASCII(enabled) == ToLowerASCII(core::string(name)))
            return true;
    return false;
}

void InterfaceRegisterVRDevice(VRDeviceDefinition definition) { RegisterVRDevice(definition); }
void InterfaceRequestEyeTextureRecreate()
{
    if (s_Manager != nullptr && s_Manager->GetDevice() != nullptr)
        s_Manager->GetDevice()->RequestEyeTextureRecreate();
}
VRPluginInterface s_Interface = { &InterfaceRegisterVRDevice, &InterfaceRequestEyeTextureRecreate };

struct RegisterAtStartup
{
    RegisterAtStartup() { RegisterVRPluginInterface(); }
} s_RegisterAtStartup;

// Zero-filling leaves every callback null, so the record carries nothing but its names.
VRDeviceDefinition NamedDefinition(const char* name)
{
    VRDeviceDefinition definition{};
    SetVRNameField(definition.deviceName, name);
    SetVRNameField(definition.displayName, name);
    return definition;
}

// The engine's hooks into the global and player-loop lists.
void OnGfxDeviceCreated()
{
    if (s_Manager != nullptr)
        s_Manager->InitializeVRDevices();
}
void OnWillLoadFirstScene()
{
    if (s_Manager != nullptr)
        s_Manager->InitializeAndActivate();
}
void OnPlayerShutdown()
{
    if (s_Manager != nullptr && s_Manager->GetDevice() != nullptr)
        s_Manager->GetDevice()->Deactivate();
}
void OnAudioConfigurationChanged()
{
    if (s_Manager != nullptr && s_Manager->GetDevice() != nullptr)
        s_Manager->GetDevice()->ApplyAudioDevices();
}
// The manager's entries in the spare lists kept for it (27 and 30): no event raises them, and it
// has no work there.
void OnSpareEvent() {}
void OnSceneIntegrated(SceneHandle, AwakeFromLoadQueue&, int32_t mode)
{
    if (mode == 0 && s_Manager != nullptr && s_Manager->GetDevice() != nullptr)
        s_Manager->GetDevice()->ResetTracking();
}
// The graphics device hands queued VR render events to the loaded device on its own thread.
void ForwardRenderEvent(int code, intptr_t data)
{
    if (IVRDevice* vr = GetVRDevice())
        vr->HandleRenderThreadEvent(code, data);
}
void ManagerUpdate()
{
    if (s_Manager != nullptr)
        s_Manager->Update();
}
} // namespace vrdevicemanager_detail

using namespace vrdevicemanager_detail;

void RegisterVRPluginInterface()
{
    if (InterfaceRegistry* registry = GetInterfaceRegistry())
        registry->RegisterInterfaceSplit(kVRPluginInterfaceGUIDHigh, kVRPluginInterfaceGUIDLow, &s_Interface);
}

// A second definition with the same name replaces the first and moves to the end of the list.
// Definitions that the build does not enable are dropped silently.
void RegisterVRDevice(const VRDeviceDefinition& definition)
{
    // The empty device is always there to be asked for ("vrmode" may put it first).
    const core::string name = VRNameText(definition.deviceName);
    if (!BuildEnables(name.c_str()) && !VRNameEquals(definition.deviceName, "None"))
        return;
    std::vector<VRDeviceDefinition>& registry = Registry();
    for (auto it = registry.begin(); it != registry.end(); ++it)
        if (VRNameEquals(it->deviceName, name.c_str()))
        {
            registry.erase(it);
            break;
        }
    registry.push_back(definition);
}

// The result points into the registry's vector, so it holds only until the next registration or
// clear.
const VRDeviceDefinition* FindVRDeviceDefinition(const char* name)
{
    for (const VRDeviceDefinition& definition : Registry())
        if (VRNameEquals(definition.deviceName, name))
            return &definition;
    return nullptr;
}

size_t GetVRDeviceDefinitionCount() { return Registry().size(); }
void ClearVRDeviceRegistry() { Registry().clear(); }

std::vector<core::string> GetRequestedVRDeviceList()
{
    std::vector<core::string> names;
    if (const BuildSettings* settings = Build())
        for (const core::string& name : settings->enabledVRDevices)
            names.push_back(name);
    // This return comes before "vrmode" is read, so the argument has no effect when the build
    // enables no device.
    if (names.empty())
        return { core::string("None") };
    const core::string mode = GetFirstValueForArgument("vrmode");
    if (!mode.empty())
    {
        std::vector<core::string> front;
        size_t start = 0;
        // The bound is inclusive so that a trailing comma yields a last, empty name. "a,b" gives
        // "a" with start 2, then "b" with start 4, past the size of 3; "a," gives "a" and then ""
        // at start 2.
        while (start <= mode.size())
        {
            size_t comma = mode.find(',', start);
            if (comma == core::string::npos)
                comma = mode.size();
            front.push_back(mode.substr(start, comma - start));
            start = comma + 1;
        }
        // Names already in the build's list are not removed: enabled A, B with "vrmode" B gives B,
        // A, B.
        names.insert(names.begin(), front.begin(), front.end());
    }
    return names;
}

VRDeviceManager::VRDeviceManager()
{
    GetGlobalCallbacks().didCreateGfxDevice.Register(&OnGfxDeviceCreated);
    GetGlobalCallbacks().willLoadFirstScene.Register(&OnWillLoadFirstScene);
    GetGlobalCallbacks().willQuit.Register(&OnPlayerShutdown);
    GetGlobalCallbacks().audioConfigurationChanged.Register(&OnAudioConfigurationChanged);
    GetGlobalCallbacks().beforeLoadedObjectsAwake.Register(&OnSceneIntegrated);
    GetGlobalCallbacks().spareHook27.Register(&OnSpareEvent);
    GetGlobalCallbacks().spareHook30.Register(&OnSpareEvent);
    // When play ends the headset stops as it does when the application quits.
    GetGlobalCallbacks().spareHook34.Register(&OnPlayerShutdown);
    GetPlayerLoopCallbacks()[kPlayerLoopVRDeviceEarlyUpdate] = &ManagerUpdate;
}

// The device is unloaded first, while the hooks are still in place. Each registration in the
// constructor needs its match here, or a list would keep a callback of a module that was cleaned
// up.
VRDeviceManager::~VRDeviceManager()
{
    UnloadDevice();
    GetPlayerLoopCallbacks()[kPlayerLoopVRDeviceEarlyUpdate] = nullptr;
    GetGlobalCallbacks().spareHook34.Unregister(&OnPlayerShutdown);
    GetGlobalCallbacks().spareHook30.Unregister(&OnSpareEvent);
    GetGlobalCallbacks().spareHook27.Unregister(&OnSpareEvent);
    GetGlobalCallbacks().beforeLoadedObjectsAwake.Unregister(&OnSceneIntegrated);
    GetGlobalCallbacks().audioConfigurationChanged.Unregister(&OnAudioConfigurationChanged);
    GetGlobalCallbacks().willQuit.Unregister(&OnPlayerShutdown);
    GetGlobalCallbacks().willLoadFirstScene.Unregister(&OnWillLoadFirstScene);
    GetGlobalCallbacks().didCreateGfxDevice.Unregister(&OnGfxDeviceCreated);
}

void VRDeviceManager::RegisterBuiltinDevices()
{
    const InterfaceRegistry* registry = GetInterfaceRegistry();
    const auto* plugin = registry != nullptr
                             ? static_cast<const VRPluginInterface*>(registry->GetInterfaceSplit(kVRPluginInterfaceGUIDHigh, kVRPluginInterfaceGUIDLow))
                             : nullptr;
    if (plugin == nullptr)
        return;
    plugin->RegisterVRDevice(MakeCardboardDefinition());
    plugin->RegisterVRDevice(NamedDefinition("None"));
}

// True unless a pending request asked for no enabling: a start-up load has nothing pending and
// passes true, while RequestDeviceLoad(names, false) leads to false. It must therefore run before
// LoadDevice clears m_LoadPending.
bool VRDeviceManager::InitializeDevice(VRDevice& device) { return device.Initialize(!m_LoadPending || m_EnableOnLoad); }

void VRDeviceManager::DestroyDevice()
{
    if (m_Device == nullptr)
        return;
    m_Device->Shutdown();
    // The published pointer is cleared between Shutdown and the delete, so GetVRDevice still finds
    // the device during its shutdown and never a deleted one.
    SetVRDevice(nullptr);
    m_Device.reset();
}

// Takes the first name that is registered and, when initialise is set, also initialises. "None"
// ends the search with no device, so names after it are not tried.
void VRDeviceManager::LoadDevice(const std::vector<core::string>& names, bool initialise)
{
    UnloadDevice();
    for (const core::string& name : names)
    {
        const VRDeviceDefinition* definition = FindVRDeviceDefinition(name.c_str());
        if (definition == nullptr)
            continue;
        if (VRNameEquals(definition->deviceName, "None"))
        {
            m_LoadPending = false;
            m_CurrentName = VRNameText(definition->deviceName);
            m_Initialised = false;
            return;
        }
        m_Device = std::make_unique<VRDevice>(*definition);
        SetVRDevice(m_Device.get());
        // Without initialise the first registered name is kept untested; InitializeAndActivate
        // deals with a later failure.
        if (!initialise || InitializeDevice(*m_Device))
            break;
        // DestroyDevice rather than UnloadDevice: the saved scales have not been applied to this
        // device yet, and saving now would overwrite them.
        DestroyDevice();
    }
    // No name worked. m_LoadPending is left as it was, so a pending request is tried again at the
    // next Update.
    if (m_Device == nullptr)
        return;
    m_CurrentName = m_Device->GetDeviceName();
    m_Initialised = initialise;
    m_LoadPending = false;
    if (auto saved = m_SavedScales.find(m_CurrentName); saved != m_SavedScales.end())
    {
        m_Device->SetRenderScale(saved->second.first);
        m_Device->SetRenderViewportScale(saved->second.second);
    }
    if (initialise)
        PrintToConsole("[VRDevice] Successfully created device %s.\n", m_CurrentName.c_str());
}

void VRDeviceManager::UnloadDevice()
{
    m_CurrentName = "None";
    m_Initialised = false;
    if (m_Device == nullptr)
        return;
    // The scales must be read before the device is destroyed. LoadDevice restores them when a
    // device of this name is loaded again.
    m_SavedScales[m_Device->GetDeviceName()] = { m_Device->GetRenderScale(), m_Device->GetRenderViewportScale() };
    DestroyDevice();
}

// Only records the request; the swap happens in Update. A later request replaces one not yet
// served, including its enable choice.
void VRDeviceManager::RequestDeviceLoad(const std::vector<core::string>& names, bool enable)
{
    if (m_Device != nullptr && m_Device->GetRuntime().cannotUnload != 0)
    {
        const core::string message =
            FormatString("VRDevice %s cannot be unloaded on this platform. Requested VRDevice %s will not be loaded.", m_Device->GetDeviceName().c_str(),
                         names.empty() ? "" : names.front().c_str());
        WarningString(message.c_str());
        return;
    }
    m_LoadPending = true;
    m_RequestedNames = names;
    m_EnableOnLoad = enable;
}

void VRDeviceManager::InitializeVRDevices()
{
    // Must come first, as LoadDevice finds devices by their registered definitions.
    RegisterBuiltinDevices();
    LoadDevice(GetRequestedVRDeviceList(), false);
}

void VRDeviceManager::InitializeAndActivate()
{
    const std::vector<core::string> requested = GetRequestedVRDeviceList();
    // The device made earlier may be a fallback. With A, B requested and A unregistered at that
    // time, B was created; it is unloaded here so that A gets another chance before B.
    if (m_Device != nullptr && !requested.empty() && ToLowerASCII(m_Device->GetDeviceName()) != ToLowerASCII(requested.front()))
        UnloadDevice();
    if (!m_Initialised && m_Device != nullptr)
        m_Initialised = InitializeDevice(*m_Device);
    // Also reached when the existing device failed to initialise; LoadDevice then unloads it and
    // walks the whole list from the front.
    if (!m_Initialised)
        LoadDevice(requested, true);
    if (m_Device != nullptr)
        m_Device->Activate();
}

void VRDeviceManager::Update()
{
    if (m_Device != nullptr)
        m_Device->UpdatePauseState();
    if (m_Device != nullptr)
        m_Device->PollStatus();
    // Follows the polling, so a request made during it is served in the same update. Without a
    // graphics device that has a renderer, the request stays pending.
    if (m_LoadPending && IsGfxDeviceCreated() && GetMainGfxDevice()->GetRenderer() != kRendererNone)
        LoadDevice(m_RequestedNames, true);
    if (m_EnableOnLoad && m_Device != nullptr)
    {
        m_Device->Activate();
        // The flag stays set until the device reports itself active, so activation is tried again
        // at each update.
        if (m_Device->GetActive())
            m_EnableOnLoad = false;
    }
    if (m_Device != nullptr)
        m_Device->UpdateSplash();
}

VRDeviceManager* GetVRDeviceManager() { return s_Manager; }

void RequestVRDeviceLoad(const core::string& name, bool enable)
{
    if (s_Manager != nullptr)
        s_Manager->RequestDeviceLoad({ name }, enable);
}

void CreateVRDeviceManager()
{
    if (s_Manager == nullptr)
        s_Manager = new VRDeviceManager();
    GetGfxDeviceServices().forwardVRPluginEvent = &ForwardRenderEvent;
}

void DestroyVRDeviceManager()
{
    // s_Manager and the forwarding hook stay set while the destructor runs, so render events
    // raised by the device's shutdown can still reach it.
    delete s_Manager;
    s_Manager = nullptr;
    // Clears the hook only if it is still this one, leaving a replacement in place.
    if (GetGfxDeviceServices().forwardVRPluginEvent == &ForwardRenderEvent)
        GetGfxDeviceServices().forwardVRPluginEvent = nullptr;
}

void RegisterVRModule()
{
    EngineCallbacks& callbacks = GetEngineCallbacks();
    callbacks.moduleTypeRegistration.Register(&vrdevicemanager_detail::NothingToRegister);
    callbacks.initializeModules.Register(&CreateVRDeviceManager);
    callbacks.cleanupModules.Register(&DestroyVRDeviceManager);
}
