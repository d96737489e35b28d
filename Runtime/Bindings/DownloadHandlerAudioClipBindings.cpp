// OrvexEngine.Networking.DownloadHandlerAudioClip: the web request module's audio download
// handler, its native record in the script object's first field.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/WebRequest/DownloadHandler.h"


namespace downloadhandleraudioclip_bindings
{
// Links the two sides both ways: the script object's field leads to the handler, and the handler
// knows its script object. The audio type is passed on unchecked.
void InternalCreateAudioClip(ScriptObject* self, ScriptString* url, int32_t audioType)
{
    // Raised before the allocation, so a null self leaves no handler behind.
    CheckNullReference(self);
    DownloadHandlerAudioClip* handler = new DownloadHandlerAudioClip(ScriptingStringToCore(url), audioType);
    SetNativePointerField(self, handler);
    handler->SetScriptObject(self);
}

// Reads through the base DownloadHandler, as nothing here depends on audio. A null self and a
// cleared field raise the same message, so the script sees one error for both.
ScriptObject* InternalGetData(ScriptObject* self)
{
    DownloadHandler* handler = self != nullptr ? static_cast<DownloadHandler*>(GetNativePointerField(self)) : nullptr;
    if (handler == nullptr)
        RaiseNullReferenceException("DownloadHandlerAudioClip has already been destroyed");
    return ReturnByteArray(handler->GetData(), static_cast<size_t>(handler->GetDataSize()));
}
} // namespace downloadhandleraudioclip_bindings

void RegisterDownloadHandlerAudioClipBindings()
{
    using namespace downloadhandleraudioclip_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.Networking.DownloadHandlerAudioClip::InternalCreateAudioClip", InternalCreateAudioClip),
        BINDING("OrvexEngine.Networking.DownloadHandlerAudioClip::InternalGetData", InternalGetData),
    };
    RegisterBindingTable(entries);
}
