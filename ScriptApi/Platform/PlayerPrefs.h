// PlayerPrefs: small settings kept by the platform's per-application store across restarts,
// integers and strings under string keys (an integer and a string under one key replace each
// other; reading the other kind gives the default). A write the store refuses raises
// PlayerPrefsException. Ping: a round-trip measurement to a host, started by its constructor;
// its engine record (at +16) lives until the object is finalized. Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"

#include <cstdint>

namespace OrvexEngine
{
struct PlayerPrefsException : ScriptException
{
    static ScriptRef<ScriptException> New(const char* message);
};

struct PlayerPrefs
{
    static void SetInt(ScriptString* key, int32_t value);
    static void SetString(ScriptString* key, ScriptString* value);
    static int32_t GetInt(ScriptString* key, int32_t defaultValue);
    static int32_t GetInt(ScriptString* key) { return GetInt(key, 0); }
    static ScriptRef<ScriptString> GetString(ScriptString* key, ScriptString* defaultValue);
    static ScriptRef<ScriptString> GetString(ScriptString* key);
    static bool HasKey(ScriptString* key);
    static void Save();
};

struct Ping : ScriptObject
{
    void* m_Ptr; // the engine's ping

    static ScriptRef<Ping> New(ScriptString* address);
    bool get_isDone();
    // -1 until a reply arrived.
    int32_t get_time();
    void DestroyPing();
};

void RegisterPlayerPrefsClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
