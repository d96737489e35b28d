// OrvexEngine.Networking.DownloadHandler: creating the buffer handler behind a script handler
// and letting it go. The native handler lives by its count: the script object's reference,
// and one for each request that uses it, so either may go first.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/WebRequestHandlerBindings.h"
#include "Runtime/WebRequest/DownloadHandler.h"

namespace webrequestbindings
{
DownloadHandler* DownloadHandlerOf(const ScriptObject* managed) { return static_cast<DownloadHandler*>(GetNativePointerField(managed)); }

ScriptObject* ReturnDownloadHandler(DownloadHandler* handler)
{
    if (handler == nullptr)
        return nullptr;
    ScriptObject* managed = static_cast<ScriptObject*>(handler->GetScriptObject());
    if (managed == nullptr)
        RaiseNullReferenceException("DownloadHandler has already been destroyed");
    managed->Retain();
    return managed;
}
} // namespace webrequestbindings

namespace downloadhandler_bindings
{
void InternalCreateBuffer(ScriptObject* self)
{
    CheckNullReference(self);
    DownloadHandlerBuffer* handler = new DownloadHandlerBuffer();
    SetNativePointerField(self, handler);
    handler->SetScriptObject(self);
}

// The handler forgets its script object before the script object forgets it, so a request
// still holding the handler sees a destroyed handler, never a dangling object.
void InternalDestroy(ScriptObject* self)
{
    DownloadHandler* handler = webrequestbindings::DownloadHandlerOf(self);
    if (handler == nullptr)
        return;
    handler->SetScriptObject(nullptr);
    SetNativePointerField(self, nullptr);
    handler->Release();
}
} // namespace downloadhandler_bindings

void RegisterDownloadHandlerBindings()
{
    using namespace downloadhandler_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.Networking.DownloadHandler::InternalCreateBuffer", InternalCreateBuffer),
        BINDING("OrvexEngine.Networking.DownloadHandler::InternalDestroy", InternalDestroy),
    };
    RegisterBindingTable(entries);
}
