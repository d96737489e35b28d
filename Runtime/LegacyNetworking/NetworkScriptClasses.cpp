/*
 * Adds networking's types to the engine's script image and makes script objects that wrap a native
 * state packer. Registration looks a name up before creating it, so a repeated call finds what is
 * already there. It has to run before the class table is built, because NewScriptBitStream takes
 * its class from that table. The packer pointer is then written straight into the new object's
 * memory.
 */
#include "Runtime/LegacyNetworking/NetworkScriptClasses.h"

#include "Runtime/LegacyNetworking/NetworkView.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/ScriptingClassTables.h"

namespace networkscriptclasses_detail
{
ScriptClass* EnsureClass(ScriptImage* image, const char* name, ScriptClass* parent, int32_t size)
{
    if (ScriptClass* existing = ScriptClassFromName(image, "OrvexEngine", name))
        return existing;
    return ScriptRegisterClass(image, "OrvexEngine", name, parent, size);
}

ScriptClass* EnsureValueType(ScriptImage* image, const char* name, int32_t size)
{
    if (ScriptClass* existing = ScriptClassFromName(image, "OrvexEngine", name))
        return existing;
    return ScriptRegisterValueType(image, "OrvexEngine", name, size);
}
} // namespace networkscriptclasses_detail

void RegisterNetworkScriptClasses()
{
    using namespace networkscriptclasses_detail;
    ScriptImage* image = GetEngineScriptImage();
    if (image == nullptr)
        return;
    ScriptClass* stream = EnsureClass(image, "BitStream", nullptr, int32_t(sizeof(ScriptBitStream)));
    // A factory that is already set means the class was bound earlier, so a second registration
    // leaves it alone.
    if (stream->factory == nullptr)
        ScriptBindNativeClass<ScriptBitStream>(stream);
    EnsureValueType(image, "NetworkMessageInfo", int32_t(sizeof(NetworkMessageInfo)));
    EnsureValueType(image, "NetworkPlayer", 4);
    EnsureValueType(image, "NetworkViewID", int32_t(sizeof(NetworkViewID)));
    EnsureClass(image, "RPC", ScriptGetCorlibClasses().attribute, int32_t(sizeof(ScriptObject)));
}

ScriptRef<ScriptObject> NewScriptBitStream(StatePacker* packer)
{
    ScriptClass* klass = GetEngineScriptClassTable().BitStream;
    if (klass == nullptr)
        return nullptr;
    ScriptRef<ScriptObject> stream = ScriptObjectNew(klass);
    if (stream)
        SetScriptBitStreamPacker(stream.Get(), packer);
    return stream;
}

// Writes at a fixed offset, so the stream must not be null and its class must place the packer
// pointer directly behind the ScriptObject header.
void SetScriptBitStreamPacker(ScriptObject* stream, StatePacker* packer)
{
    // The packer pointer is the object's first field, whichever class made it.
    *reinterpret_cast<StatePacker**>(reinterpret_cast<char*>(stream) + sizeof(ScriptObject)) = packer;
}
