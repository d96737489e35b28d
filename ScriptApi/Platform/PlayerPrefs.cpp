/*
 * Forwards script-side preference and ping operations to the engine through internal calls looked
 * up by signature string, keeping no values in C++. The two setters turn a zero result from the
 * engine into a raised PlayerPrefsException, while reads pass the caller's default along and
 * return the engine's answer. A ping gets its engine record in the constructor call and gives it
 * back through the finalizer that RegisterPlayerPrefsClasses installs.
 */
#include "ScriptApi/Platform/PlayerPrefs.h"

#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptBinding.h"

namespace OrvexEngine
{
namespace playerprefs_detail
{
const char kCouldNotStore[] = "Could not store preference value";

// Runs when the script object is collected. A null m_Ptr means there is no engine record to
// release, so the engine is not called.
void FinalizePing(ScriptObject* object)
{
    auto* ping = static_cast<Ping*>(object);
    if (ping->m_Ptr == nullptr)
        return;
    RunFinalizerCleanup([&] { ping->DestroyPing(); });
}
} // namespace playerprefs_detail

using namespace playerprefs_detail;

ScriptRef<ScriptException> PlayerPrefsException::New(const char* message)
{
    // The root type's constructor keeps its error code; only the message is set.
    return ScriptExceptionNew(ScriptClassOf<PlayerPrefsException>(), message, nullptr);
}

void PlayerPrefs::SetInt(ScriptString* key, int32_t value)
{
    // The engine reports a refused write as 0, and only this check turns that into an error the
    // script can see.
    if (ORVEX_ICALL("OrvexEngine.PlayerPrefs::TrySetInt(System.String,System.Int32)", int32_t(ScriptString*, int32_t))(key, value) == 0)
        ScriptRaise(PlayerPrefsException::New(kCouldNotStore));
}

void PlayerPrefs::SetString(ScriptString* key, ScriptString* value)
{
    if (ORVEX_ICALL("OrvexEngine.PlayerPrefs::TrySetSetString(System.String,System.String)", int32_t(ScriptString*, ScriptString*))(key, value) == 0)
        ScriptRaise(PlayerPrefsException::New(kCouldNotStore));
}

int32_t PlayerPrefs::GetInt(ScriptString* key, int32_t defaultValue)
{
    return ORVEX_ICALL("OrvexEngine.PlayerPrefs::GetInt(System.String,System.Int32)", int32_t(ScriptString*, int32_t))(key, defaultValue);
}

ScriptRef<ScriptString> PlayerPrefs::GetString(ScriptString* key, ScriptString* defaultValue)
{
    // Adopt takes over the reference the call returns; wrapping it in a plain ScriptRef would add
    // a second one.
    return ScriptRef<ScriptString>::Adopt(
        ORVEX_ICALL("OrvexEngine.PlayerPrefs::GetString(System.String,System.String)", ScriptString*(ScriptString*, ScriptString*))(key, defaultValue));
}

ScriptRef<ScriptString> PlayerPrefs::GetString(ScriptString* key)
{
    // The local reference keeps the default string alive until the two-argument overload has
    // returned.
    ScriptRef<ScriptString> empty = ScriptStringNew("");
    return GetString(key, empty.Get());
}

bool PlayerPrefs::HasKey(ScriptString* key) { return ORVEX_ICALL("OrvexEngine.PlayerPrefs::HasKey(System.String)", int32_t(ScriptString*))(key) != 0; }
void PlayerPrefs::Save() { ORVEX_ICALL("OrvexEngine.PlayerPrefs::Save()", void())(); }

ScriptRef<Ping> Ping::New(ScriptString* address)
{
    ScriptRef<Ping> ping = NewScriptObject<Ping>();
    // The object has to exist first, because the engine's constructor works on it.
    ORVEX_ICALL("OrvexEngine.Ping::.ctor(System.String)", void(ScriptObject*, ScriptString*))(ping.Get(), address);
    return ping;
}

bool Ping::get_isDone() { return ORVEX_ICALL("OrvexEngine.Ping::get_isDone()", int32_t(ScriptObject*))(this) != 0; }
int32_t Ping::get_time() { return ORVEX_ICALL("OrvexEngine.Ping::get_time()", int32_t(ScriptObject*))(this); }
void Ping::DestroyPing() { ORVEX_ICALL("OrvexEngine.Ping::DestroyPing()", void(ScriptObject*))(this); }

void RegisterPlayerPrefsClasses(ScriptImage* image)
{
    RegisterStaticScriptClassOf<PlayerPrefs>(image, "OrvexEngine", "PlayerPrefs");
    RegisterScriptClassOf<PlayerPrefsException>(image, "OrvexEngine", "PlayerPrefsException", ScriptGetCorlibClasses().exception);
    ScriptClass* ping = RegisterScriptClassOf<Ping>(image, "OrvexEngine", "Ping", nullptr);
    // Offset 16 must stay equal to the place of m_Ptr in the C++ struct, since script and native
    // code read the same memory.
    EnsureScriptField(ping, "m_Ptr", ScriptType{ kScriptTypeI, ScriptGetCorlibClasses().intPtr }, kScriptFieldPrivate, 16);
    ping->finalizer = &FinalizePing;
}
} // namespace OrvexEngine
