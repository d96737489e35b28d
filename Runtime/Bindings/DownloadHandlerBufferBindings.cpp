// OrvexEngine.Networking.DownloadHandlerBuffer: the bytes a buffer handler received, as a new
// byte array or as text.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/WebRequestHandlerBindings.h"
#include "Runtime/WebRequest/DownloadHandler.h"

namespace downloadhandlerbuffer_bindings
{
DownloadHandler& Self(const ScriptObject* self)
{
    DownloadHandler* handler = webrequestbindings::DownloadHandlerOf(self);
    if (handler == nullptr)
        RaiseNullReferenceException("DownloadHandlerBuffer has already been destroyed");
    return *handler;
}

ScriptObject* InternalGetData(ScriptObject* self)
{
    const DownloadHandler& handler = Self(self);
    const uint64_t size = handler.GetDataSize();
    if (size == 0)
        return ReturnByteArray(nullptr, 0);
    return ReturnByteArray(handler.GetData(), size_t(size));
}

// UTF-8 as received; bytes that are not UTF-8 become replacement characters in the string.
ScriptString* InternalGetText(ScriptObject* self)
{
    const DownloadHandler& handler = Self(self);
    const uint64_t size = handler.GetDataSize();
    const uint8_t* data = handler.GetData();
    if (size == 0 || data == nullptr)
        return ReturnString("");
    return NewScriptingStringWithLength(reinterpret_cast<const char*>(data), int(size)).Detach();
}
} // namespace downloadhandlerbuffer_bindings

void RegisterDownloadHandlerBufferBindings()
{
    using namespace downloadhandlerbuffer_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.Networking.DownloadHandlerBuffer::InternalGetData", InternalGetData),
        BINDING("OrvexEngine.Networking.DownloadHandlerBuffer::InternalGetText", InternalGetText),
    };
    RegisterBindingTable(entries);
}
