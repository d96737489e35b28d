// OrvexEngine.Application: quitting, the play state and this platform's fixed answers, the
// player's folders (new managed strings of UTF-8 paths), opening URLs, the frame rate, and the
// forwarding of log messages to the script side's log callback.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Assets/DataFolders.h"
#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/PlatformLayer/iOS/EngineInterface.h"
#include "Runtime/PlatformLayer/iOS/ShellSettings.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/PlayerLoop/InputManager.h"

namespace application_bindings
{
// The platform number of this phone player, whatever machine runs it.
constexpr int32_t kPlatformIPhonePlayer = 8;

// The input manager exists once the game managers are made; before that there is nothing to tell.
void Quit()
{
    if (InputManager* input = GetInputManagerIfExists())
        input->RequestQuit();
}
int32_t get_isPlaying() { return ReturnBool(IsWorldPlaying()); }
int32_t get_isEditor() { return 0; }
int32_t get_platform() { return kPlatformIPhonePlayer; }
void set_runInBackground(int32_t run) { SetRunInBackground(ArgBool(run)); }
ScriptString* get_dataPath() { return ReturnString(GetDataFolder()); }
ScriptString* get_streamingAssetsPath() { return ReturnString(GetStreamingAssetsFolder()); }
// Empty when the platform gives no such folder or it cannot be created.
ScriptString* get_persistentDataPath() { return ReturnString(GetPersistentDataFolder()); }
void OpenURL(ScriptString* url) { EngineOpenURL(ScriptingStringToCore(url).c_str()); }
void set_targetFrameRate(int32_t rate) { SetTargetFrameRate(rate); }

// A log message logged while this thread is already inside the script callback (the
// callback's own exception, or a message it logs itself) is not forwarded again: that would
// call the callback from inside itself without end.
thread_local bool t_Forwarding = false;

// Runs on whichever thread logged; only threads the script runtime knows may call into it.
void ForwardLogMessage(const core::string& message, const core::string& stackTrace, LogType type, bool flag)
{
    if (t_Forwarding || FindMonoManager() == nullptr || !IsThreadAttachedToScriptRuntime())
        return;
    ScriptMethod* callback = GetEngineScriptClassTable().Application_CallLogCallback;
    if (callback == nullptr)
        return;
    t_Forwarding = true;
    ScriptMethodCall call(callback);
    call.AddString(message.c_str());
    call.AddString(stackTrace.c_str());
    call.AddInt(type);
    call.AddBool(flag);
    call.SetLogException(true);
    ScriptRef<ScriptException> exception;
    call.Invoke(&exception);
    t_Forwarding = false;
}

void SetLogCallbackDefined(int32_t defined)
{
    auto& list = GetGlobalCallbacks().logMessageReceived;
    for (uint32_t i = 0; i < list.GetCount(); ++i)
    {
        const CallbackListBase::Entry& entry = list.GetEntry(i);
        if (entry.function == reinterpret_cast<CallbackListBase::GenericFunction>(&ForwardLogMessage) && entry.userData == nullptr)
        {
            if (!ArgBool(defined))
                list.Unregister(&ForwardLogMessage);
            return;
        }
    }
    if (ArgBool(defined))
        list.Register(&ForwardLogMessage);
}
} // namespace application_bindings

void RegisterApplicationBindings()
{
    using namespace application_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.Application::Quit", Quit),
        BINDING("OrvexEngine.Application::get_isPlaying", get_isPlaying),
        BINDING("OrvexEngine.Application::get_isEditor", get_isEditor),
        BINDING("OrvexEngine.Application::get_platform", get_platform),
        BINDING("OrvexEngine.Application::set_runInBackground", set_runInBackground),
        BINDING("OrvexEngine.Application::get_dataPath", get_dataPath),
        BINDING("OrvexEngine.Application::get_streamingAssetsPath", get_streamingAssetsPath),
        BINDING("OrvexEngine.Application::get_persistentDataPath", get_persistentDataPath),
        BINDING("OrvexEngine.Application::OpenURL", OpenURL),
        BINDING("OrvexEngine.Application::set_targetFrameRate", set_targetFrameRate),
        BINDING("OrvexEngine.Application::SetLogCallbackDefined", SetLogCallbackDefined),
    };
    RegisterBindingTable(entries);
}
