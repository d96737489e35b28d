// Fuzz target: a script's web request and buffer handler over arbitrary bytes. The input is
// split into a header name, a header value and a response body (first two bytes: the name's
// and the value's lengths); the header goes through InternalSetRequestHeader (a refusal is a
// script exception, caught), the body is received in chunks and read back through
// InternalGetText and InternalGetData, whose bytes must equal what was received.
#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Bindings/EngineBindings.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/WebRequest/DownloadHandler.h"
#include "Runtime/WebRequest/OrvexWebRequest.h"

#include <cstdlib>
#include <cstring>

namespace webrequestbindingsfuzz_detail
{
bool Silence(const LogEntry&, void*) { return true; }

template<class Signature>
Signature* Call(const char* name)
{
    const void* function = ScriptLookupInternalCall(name);
    if (function == nullptr)
        abort();
    return reinterpret_cast<Signature*>(const_cast<void*>(function));
}

bool Start()
{
    AddLogListener(&Silence, nullptr);
    RegisterEngineBindings();
    InstallScriptingObjectInterface();
    StartScriptRuntime("Managed", "Managed", 0, nullptr);
    InitializeWebRequestModule();
    return true;
}

ScriptRef<ScriptObject> New(const char* name) { return ScriptObjectNew(ScriptClassFromName(GetEngineScriptImage(), "OrvexEngine.Networking", name)); }
} // namespace webrequestbindingsfuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace webrequestbindingsfuzz_detail;
    static const bool started = Start();
    (void)started;
    static auto create = Call<void(ScriptObject*)>("OrvexEngine.Networking.OrvexWebRequest::InternalCreate");
    static auto destroy = Call<void(ScriptObject*)>("OrvexEngine.Networking.OrvexWebRequest::InternalDestroy");
    static auto setHeader = Call<void(ScriptObject*, ScriptString*, ScriptString*)>("OrvexEngine.Networking.OrvexWebRequest::InternalSetRequestHeader");
    static auto createBuffer = Call<void(ScriptObject*)>("OrvexEngine.Networking.DownloadHandler::InternalCreateBuffer");
    static auto destroyBuffer = Call<void(ScriptObject*)>("OrvexEngine.Networking.DownloadHandler::InternalDestroy");
    static auto getText = Call<ScriptString*(ScriptObject*)>("OrvexEngine.Networking.DownloadHandlerBuffer::InternalGetText");
    static auto getData = Call<ScriptObject*(ScriptObject*)>("OrvexEngine.Networking.DownloadHandlerBuffer::InternalGetData");

    size_t nameLength = size > 0 ? data[0] : 0, valueLength = size > 1 ? data[1] : 0;
    const uint8_t* rest = data + (size > 2 ? 2 : size);
    size_t left = size > 2 ? size - 2 : 0;
    nameLength = nameLength < left ? nameLength : left;
    const char* name = reinterpret_cast<const char*>(rest);
    rest += nameLength;
    left -= nameLength;
    valueLength = valueLength < left ? valueLength : left;
    const char* value = reinterpret_cast<const char*>(rest);
    rest += valueLength;
    left -= valueLength;

    ScriptRef<ScriptObject> request = New("OrvexWebRequest");
    create(request.Get());
    try
    {
        setHeader(request.Get(), NewScriptingStringWithLength(name, int(nameLength)).Get(), NewScriptingStringWithLength(value, int(valueLength)).Get());
    }
    catch (const ScriptExceptionError&)
    {
    }
    destroy(request.Get());

    ScriptRef<ScriptObject> buffer = New("DownloadHandlerBuffer");
    createBuffer(buffer.Get());
    DownloadHandler* handler = static_cast<DownloadHandler*>(GetNativePointerField(buffer.Get()));
    // The body arrives as a connection would deliver it: in pieces of varying size.
    size_t offset = 0;
    for (size_t piece = 1; offset < left; piece = piece * 3 + 1)
    {
        const size_t length = piece < left - offset ? piece : left - offset;
        handler->ReceiveData(rest + offset, uint32_t(length));
        offset += length;
    }
    ScriptRef<ScriptString> text = ScriptRef<ScriptString>::Adopt(getText(buffer.Get()));
    if (!text)
        abort();
    ScriptRef<ScriptObject> bytes = ScriptRef<ScriptObject>::Adopt(getData(buffer.Get()));
    ScriptArray* array = static_cast<ScriptArray*>(bytes.Get());
    if (array == nullptr || GetScriptingArrayLength(array) != left || (left != 0 && std::memcmp(array->Elements(), rest, left) != 0))
        abort();
    destroyBuffer(buffer.Get());
    return 0;
}
