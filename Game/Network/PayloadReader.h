// The game's payload data classes and the JSON reader that fills them: the older client's
// extension replies carry JSON text, which the screens read into plain classes with public
// fields named after the reply's keys. The reader walks a class's registered fields (its bases'
// first) and fills each from the key of the same name; absent keys, null values and values of
// another type leave the field at its default. Main thread.
#pragma once

#include "Game/GameScripts.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptApi/Core/ScriptBinding.h"

#include <rapidjson/fwd.h>

#include <string>

namespace Game
{
// Registers a payload class of the content's image under its name, derived from parent.
template<class T>
ScriptClass* NewPayloadClass(ScriptImage* image, const char* name, ScriptClass* parent)
{
    return OrvexEngine::RegisterScriptClassOf<T>(image, "", name, parent);
}

// Registers a public field of a payload class at its member's offset (the reader fills the
// fields by these names).
template<class T, class M>
void AddPayloadField(ScriptClass* klass, const char* name, ScriptClass* type, M T::*member)
{
    ScriptAddField(klass, name, ScriptTypeOf(type), kScriptFieldPublic, ScriptFieldOffset(member));
}

// The empty base of most payload classes.
struct PayloadBase : ScriptObject
{
};

// The answer to the kind-0 session-start command.
struct SessionStartPayload : PayloadBase
{
    ScriptRef<ScriptString> sk; // the session key
};

// One table of the kind-0 table list.
struct TableInfoPayload : PayloadBase
{
    int32_t t;     // table number
    ScriptRef<ScriptString> name;
    int32_t players;
    int32_t seats;
    bool locked;
    double minBuyIn;
};

// The extension's sign-in reply.
struct SignInReplyPayload : ScriptObject
{
    ScriptRef<ScriptString> _cmd;
    ScriptRef<ScriptString> name;
    ScriptRef<ScriptString> err;
    int64_t balance;
    ScriptRef<TableInfoPayload> lastTable; // a nested payload
};

namespace PayloadReader
{
// A new instance of the class filled from the JSON text; null when the text is no JSON object.
ScriptRef<ScriptObject> FromJson(const std::string& json, ScriptClass* klass);
// The same from a parsed JSON value, for a reader that has parsed the text already; null when
// the value is no object.
ScriptRef<ScriptObject> FromJsonValue(const rapidjson::Value& json, ScriptClass* klass);
template<class T>
ScriptRef<T> FromJson(const std::string& json, ScriptClass* klass)
{
    ScriptRef<ScriptObject> object = FromJson(json, klass);
    return ScriptRef<T>(static_cast<T*>(object.Get()));
}
} // namespace PayloadReader

// Registers the payload classes (part of RegisterGameScriptClasses).
void RegisterPayloadClasses();
} // namespace Game
