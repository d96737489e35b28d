#include "Runtime/Connect/RemoteSettings.h"

#include "Runtime/Connect/ConnectConfig.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Serialize/JsonReadTransfer.h"
#include "Runtime/Threads/BackgroundWorker.h"


namespace OrvexEngine
{
namespace Connect
{
namespace
{
const char kPrefsKey[] = "prefs";

RemoteSettingValue ValueOf(const JsonValue& node)
{
    RemoteSettingValue value;
    if (node.IsInt())
    {
        value.kind = RemoteSettingValue::kInteger;
        value.integer = node.GetInt();
    }
    else if (node.IsNumber())
    {
        // Whole numbers past 32 bits keep their value as floating point rather than none.
        value.kind = RemoteSettingValue::kFloat;
        value.floating = node.GetDouble();
    }
    else if (node.IsBool())
    {
        value.kind = RemoteSettingValue::kBool;
        value.boolean = node.GetBool();
    }
    else if (node.IsString())
    {
        value.kind = RemoteSettingValue::kString;
        value.text.assign(node.GetString(), static_cast<size_t>(node.GetStringLength()));
    }
    return value;
}

void NotifyScripts(void*) { CallRemoteSettingsOnUpdate(); }
} // namespace

void RemoteSettingsStore::Register(ConfigHandlerRegistry* registry)
{
    if (registry == nullptr || m_Registered)
        return;
    m_Registered = registry->Register(core::string(kPrefsKey), &Handler, this);
}

void RemoteSettingsStore::Unregister(ConfigHandlerRegistry* registry)
{
    if (registry == nullptr || !m_Registered)
        return;
    registry->Unregister(core::string(kPrefsKey), &Handler, this);
    m_Registered = false;
}

void RemoteSettingsStore::Handler(void* store, const core::string& key, JsonReadTransfer& reader)
{
    static_cast<RemoteSettingsStore*>(store)->OnConfig(key, reader);
}

void RemoteSettingsStore::OnConfig(const core::string& key, JsonReadTransfer& reader)
{
    if (!(key == kPrefsKey))
        return;
    const JsonValue* prefs = reader.GetValueForKey(kPrefsKey);
    if (prefs == nullptr || !prefs->IsObject())
        return;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        m_Values.clear();
        for (auto member = prefs->MemberBegin(); member != prefs->MemberEnd(); ++member)
            m_Values.emplace(core::string(member->name.GetString(), static_cast<size_t>(member->name.GetStringLength())), ValueOf(member->value));
    }
    if (HasBackgroundWorker())
        GetBackgroundWorker().QueueMainThreadCallback(&NotifyScripts, nullptr);
}

RemoteSettingsStore::Values RemoteSettingsStore::GetValues() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_Values;
}

void CallRemoteSettingsOnUpdate()
{
    ScriptMethod* method = FindScriptingMethod(kEngineAssemblyName, "OrvexEngine", "RemoteSettings", "CallOnUpdate");
    if (method == nullptr)
        return;
    ScriptMethodCall call(method);
    call.Invoke();
}
} // namespace Connect
} // namespace OrvexEngine
