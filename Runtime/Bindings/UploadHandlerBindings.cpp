// OrvexEngine.Networking.UploadHandler: the raw upload handler behind a script handler (a copy
// of the script's bytes) and its release. As with download handlers, the native handler lives
// by its count, shared with the requests that use it.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/WebRequestHandlerBindings.h"
#include "Runtime/WebRequest/UploadHandler.h"

namespace webrequestbindings
{
UploadHandler* UploadHandlerOf(const ScriptObject* managed) { return static_cast<UploadHandler*>(GetNativePointerField(managed)); }

ScriptObject* ReturnUploadHandler(UploadHandler* handler)
{
    if (handler == nullptr)
        return nullptr;
    ScriptObject* managed = static_cast<ScriptObject*>(handler->GetScriptObject());
    if (managed == nullptr)
        RaiseNullReferenceException("UploadHandler has already been destroyed");
    managed->Retain();
    return managed;
}
} // namespace webrequestbindings

namespace uploadhandler_bindings
{
void InternalCreateRaw(ScriptObject* self, ScriptArray* data)
{
    CheckNullReference(self);
    if (data != nullptr && GetScriptingArrayLength(data) == 0)
        RaiseArgumentException("Cannot create a data handler without payload data");
    const size_t length = GetScriptingArrayLength(data);
    UploadHandlerRaw* handler = new UploadHandlerRaw(length != 0 ? data->Elements() : nullptr, length);
    SetNativePointerField(self, handler);
    handler->SetScriptObject(self);
}

void InternalDestroy(ScriptObject* self)
{
    UploadHandler* handler = webrequestbindings::UploadHandlerOf(self);
    if (handler == nullptr)
        return;
    handler->SetScriptObject(nullptr);
    SetNativePointerField(self, nullptr);
    handler->Release();
}
} // namespace uploadhandler_bindings

void RegisterUploadHandlerBindings()
{
    using namespace uploadhandler_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.Networking.UploadHandler::InternalCreateRaw", InternalCreateRaw),
        BINDING("OrvexEngine.Networking.UploadHandler::InternalDestroy", InternalDestroy),
    };
    RegisterBindingTable(entries);
}
