// Fuzz target: reply text through the game's readers. The input is read as JSON into each payload
// class, as a typed object whose every key (and one key that is absent) goes through ReadNumber
// and whose arrays go through ReadArrayNumber at every index and one past the end, and as an
// older-client data object whose keys go through ReadLegacyNumber. The specified failures are
// expected: the null-reference error for a missing or null key, the invalid-cast error for a
// source that is no typed object. Any other failure, or a crash, is a finding.
#include "Content/Scripts/ContentScripts.h"
#include "Game/Network/PayloadReader.h"
#include "Game/Network/TypedDataHelpers.h"
#include "Runtime/Bindings/EngineBindings.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "ScriptApi/ScriptApi.h"
#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Data/TypedArray.h"

#include <rapidjson/document.h>

#include <cstdlib>
#include <string>

namespace gamedatafuzz_detail
{
bool Silence(const LogEntry&, void*) { return true; }

bool Start()
{
    AddLogListener(&Silence, nullptr);
    RegisterScriptApiClasses();
    RegisterEngineBindings();
    InstallScriptingObjectInterface();
    StartScriptRuntime("Managed", "Managed", 0, nullptr);
    Game::RegisterPayloadClasses();
    return true;
}

// Runs f; the specified failure classes are expected, anything else ends the run.
template<class F>
void Expecting(F&& f)
{
    try
    {
        f();
    }
    catch (const ScriptExceptionError& error)
    {
        const std::string type = ScriptExceptionTypeName(error.GetException().Get());
        if (type != "System.NullReferenceException" && type != "System.InvalidCastException")
            abort();
    }
}

LegacyDataObject LegacyObjectOf(const rapidjson::Value& json)
{
    LegacyDataObject object;
    for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it)
    {
        const std::string key(it->name.GetString(), it->name.GetStringLength());
        const rapidjson::Value& v = it->value;
        LegacyValue value;
        if (v.IsString())
            value = LegacyValue(std::string(v.GetString(), v.GetStringLength()));
        else if (v.IsInt())
            value = LegacyValue(int32_t(v.GetInt()));
        else if (v.IsNumber())
            value = LegacyValue(v.GetDouble());
        else if (v.IsBool())
            value = LegacyValue(v.GetBool());
        else if (v.IsObject())
            value = LegacyValue(std::make_shared<LegacyDataObject>());
        if (object.Get(key).IsNull() && object.GetKeys().count(key) == 0)
            object.Put(key, value);
    }
    return object;
}
} // namespace gamedatafuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace gamedatafuzz_detail;
    static const bool started = Start();
    (void)started;
    const std::string text(reinterpret_cast<const char*>(data), size);
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    for (const char* name : { "SessionStartPayload", "TableInfoPayload", "SignInReplyPayload" })
        Game::PayloadReader::FromJson(text, ScriptClassFromName(image, "", name));

    std::shared_ptr<JsonTypedObject> typed;
    try
    {
        typed = TypedObject::FromJson(text);
    }
    catch (const ServerError&)
    {
        // Text the codec refuses: nothing to read.
    }
    if (typed)
    {
        const std::any source(typed);
        for (const std::string& key : typed->GetKeys())
        {
            Expecting([&] { Game::RequestParameters::ReadNumber(source, key); });
            const TypedValue* value = typed->FindValue(key);
            if (value != nullptr && value->Kind() == int32_t(TypedValueKind::Array))
            {
                TypedArrayRef array = typed->GetArray(key);
                for (int32_t i = -1; array && i <= array->Size(); ++i)
                    Game::TypedDataHelpers::ReadArrayNumber(array.get(), i);
            }
        }
        Expecting([&] { Game::RequestParameters::ReadNumber(source, "\x01" "absent"); });
        Expecting([&] { Game::RequestParameters::ReadNumber(std::any(text), "k"); });
    }

    rapidjson::Document document;
    document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (!document.HasParseError() && document.IsObject())
    {
        const LegacyDataObject legacy = LegacyObjectOf(document);
        for (const auto& entry : legacy.GetKeys())
            Expecting([&] { Game::TypedDataHelpers::ReadLegacyNumber(legacy, entry.first); });
        Expecting([&] { Game::TypedDataHelpers::ReadLegacyNumber(legacy, "\x01" "absent"); });
        Game::TypedDataHelpers::PrintLegacyObject(&legacy, 0);
    }
    return 0;
}
