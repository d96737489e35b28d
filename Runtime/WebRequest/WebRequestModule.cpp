/*
 * Wires the web request module and the legacy WWW request into the engine. InstallWebRequestModule
 * hands over two module registrations and one script class registration, and publishes a table of
 * three functions. The registration functions, once called, put the type, initialise and cleanup
 * hooks into the engine callbacks. Through the table a caller turns a script WWW into an opaque
 * native pointer, then gives that pointer back to start a coroutine's wait.
 */
#include "Runtime/WebRequest/WebRequestModule.h"

#include "Platform/Foundation/URLConnection.h"
#include "Runtime/Core/EngineCallbacks.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/ScriptHostModules.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/PlatformLayer/iOS/PlayerEngineServices.h"
#include "Runtime/WebRequest/OrvexWebRequest.h"
#include "Runtime/WebRequest/WWW.h"

namespace webrequestmodule_detail
{
// OrvexEngine.WWW: the native request at +16.
struct ScriptWWW : ScriptObject
{
    WWW* m_Ptr;
};

// Null in gives null out. The downcast is unchecked, so the argument must really be a WWW script
// object, and the result may still be null when its m_Ptr is.
void* NativeRequestOfWWW(ScriptObject* www)
{
    return www != nullptr ? static_cast<ScriptWWW*>(www)->m_Ptr : nullptr;
}

void WaitForRequestThenContinue(void* request, CoroutineContinueFunction resume, MonoBehaviour& behaviour, void* coroutine,
                                CoroutineCleanupFunction cleanup)
{
    // The cast back is valid only for a pointer that began as a WWW*, which is what
    // NativeRequestOfWWW returns.
    WaitForWWW(static_cast<WWW*>(request), resume, behaviour, coroutine, cleanup);
}

// Lives at namespace scope because InstallWebRequestModule hands out its address, not a copy.
const WebRequestModuleInterface kScriptHostInterface = [] {
    WebRequestModuleInterface module;
    module.waitForRequestThenContinue = &WaitForRequestThenContinue;
    module.waitCallback = &WaitForWWWCallback;
    module.nativeRequestOfWWW = &NativeRequestOfWWW;
    return module;
}();

ScriptRef<ScriptObject> RedirectTo(void*, void** args)
{
    // Arguments come in declaration order: the current URL, then the location. A relative location
    // replaces the last path segment: "d" against the path "/b/c" gives "/b/d".
    const core::string base = ScriptingStringToCore(static_cast<ScriptString*>(args[0]));
    const core::string location = ScriptingStringToCore(static_cast<ScriptString*>(args[1]));
    const std::string target = foundation::ResolveLocation(base.c_str(), location.c_str());
    return ScriptRef<ScriptObject>(ScriptStringNew(target.c_str()).Get());
}

// The legacy request object's module: it has no types of its own (they come with the web
// request's) and stands in the spare module list, where no event raises it.
void WWWModuleTypes() {}
// Does nothing when called; its address is the key by which the entry is registered and removed.
void OnWWWSpareModuleEvent() {}
void InitializeWWWModule()
{
    // Removing before adding keeps a single entry when initialisation runs again.
    GetGlobalCallbacks().spareModuleHook1.Unregister(&OnWWWSpareModuleEvent);
    GetGlobalCallbacks().spareModuleHook1.Register(&OnWWWSpareModuleEvent);
}
void CleanupWWWModule() { GetGlobalCallbacks().spareModuleHook1.Unregister(&OnWWWSpareModuleEvent); }
} // namespace webrequestmodule_detail

using namespace webrequestmodule_detail;

void RegisterWebRequestScriptClasses()
{
    ScriptClass* utils = ScriptRegisterClass(GetEngineScriptImage(), "OrvexEngineInternal", "WebRequestUtils", nullptr, int32_t(sizeof(ScriptObject)));
    // A second run finds the two-argument method and leaves before adding a duplicate.
    if (ScriptClassGetMethod(utils, "RedirectTo", 2) != nullptr)
        return;
    const ScriptType string = ScriptTypeOf(ScriptGetCorlibClasses().string);
    ScriptAddMethod(utils, "RedirectTo", { string, string }, string, kScriptMethodStatic, &RedirectTo);
}

void RegisterWebRequestModule()
{
    EngineCallbacks& callbacks = GetEngineCallbacks();
    callbacks.moduleTypeRegistration.Register(&NoModuleTypesToRegister);
    callbacks.initializeModules.Register(&InitializeWebRequestModule);
    callbacks.cleanupModules.Register(&CleanupWebRequestModule);
}

void RegisterWWWModule()
{
    EngineCallbacks& callbacks = GetEngineCallbacks();
    callbacks.moduleTypeRegistration.Register(&WWWModuleTypes);
    callbacks.initializeModules.Register(&InitializeWWWModule);
    callbacks.cleanupModules.Register(&CleanupWWWModule);
}

void InstallWebRequestModule()
{
    static bool s_Installed = false;
    if (s_Installed)
        return;
    // Set before the calls below, so a nested call returns at once. The flag has no lock and
    // relies on the main thread.
    s_Installed = true;
    AddEngineModule(&RegisterWebRequestModule);
    AddEngineModule(&RegisterWWWModule);
    SetWebRequestServices(&kScriptHostInterface);
    AddScriptClassRegistration(&RegisterWebRequestScriptClasses);
}
