// OrvexEngine.Networking.OrvexWebRequest: the native request behind a script request. A request
// is configured only while it has not been sent: every setter and a second send raise
// InvalidOperationException with their own text and change nothing; refusals of the request
// itself raise their error's text. The script object holds one reference on the request, which
// InternalDestroy gives back (the transfer and the request's own job hold theirs).
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/WebRequestHandlerBindings.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/WebRequest/OrvexWebRequest.h"

namespace orvexwebrequest_bindings
{
// Ties a script object to a native web request through the object's native pointer field.
// InternalCreate fills that field and InternalDestroy empties it; the calls in between reach the
// request through Self, and those that configure or send it go through Unsent, which also demands
// the created state. The request then judges the values itself, and RaiseOnError turns its
// refusals into script exceptions. Reading the error or a handler needs a live request but no
// particular state.
OrvexWebRequest& Self(const ScriptObject* self)
{
    OrvexWebRequest* request = static_cast<OrvexWebRequest*>(GetNativePointerField(self));
    // The field is null after InternalDestroy and also when InternalCreate got no request, so both
    // cases end here with the same text. The raise must not return, since the next statement
    // dereferences the pointer.
    if (request == nullptr)
        RaiseNullReferenceException("OrvexWebRequest has already been destroyed");
    return *request;
}

// The request, still unsent; otherwise the call's own text.
OrvexWebRequest& Unsent(const ScriptObject* self, const char* alreadySent)
{
    OrvexWebRequest& request = Self(self);
    // Whatever state follows the created one is refused, so a failed request can't be set up
    // afresh either. Self has run by now, so a destroyed request raises the null reference and not
    // this text.
    if (request.GetState() != kWebRequestCreated)
        RaiseInvalidOperationException("%s", alreadySent);
    return request;
}

// A refusal from the request (31 when it left Created under us, 32-36 for bad values).
void RaiseOnError(int32_t code)
{
    if (code == kWebErrorOK)
        return;
    const char* text = GetWebRequestErrorString(code);
    // The text goes in as an argument to a fixed format, so a percent sign inside it is printed as
    // it stands. A code without a text still raises, with the general wording.
    RaiseInvalidOperationException("%s", text != nullptr ? text : "Unknown Error");
}

void InternalCreate(ScriptObject* self)
{
    CheckNullReference(self);
    // A failed creation is logged and not raised: the script object then exists with an empty
    // field, and its first call through Self raises.
    OrvexWebRequest* request = CreateWebRequest();
    if (request == nullptr)
    {
        LogBindingMessage("Unable to initialize OrvexWebRequest", 0x11, __LINE__, 0);
        return;
    }
    SetNativePointerField(self, request);
}

void InternalDestroy(ScriptObject* self)
{
    // Reads the field directly and not through Self, so a second destroy, or one after a failed
    // create, returns quietly.
    OrvexWebRequest* request = static_cast<OrvexWebRequest*>(GetNativePointerField(self));
    if (request == nullptr)
        return;
    // Emptied before the abort, so a call that reaches this script object from here on finds null
    // and not a request that is being given up.
    SetNativePointerField(self, nullptr);
    // Abort has to come before Release: this may be the last reference, and the request can't be
    // used once it is given back.
    request->Abort();
    request->Release();
}

ScriptObject* InternalBegin(ScriptObject* self)
{
    OrvexWebRequest& request = Unsent(self, "OrvexWebRequest has already been sent; cannot begin sending the request again");
    OrvexWebRequestAsyncOperation* operation = new OrvexWebRequestAsyncOperation(&request);
    // The operation is attached before the request starts, so that Begin already finds it in
    // place.
    const int32_t attached = request.SetAsyncOperation(operation);
    // Begin runs only when attaching succeeded; otherwise the attach code becomes the answer, and
    // both kinds of refusal end in the one branch below.
    const int32_t answer = attached == kWebErrorOK ? request.Begin() : attached;
    if (answer >= kWebErrorUnknown)
    {
        // Released ahead of the raise, because control doesn't come back from it and the reference
        // made with the operation would be left without an owner.
        operation->Release();
        RaiseOnError(answer);
    }
    // The managed operation takes over the reference the operation was made with.
    return ReturnAsyncOperation(operation);
}

void InternalSetMethod(ScriptObject* self, int32_t method)
{
    OrvexWebRequest& request = Unsent(self, "OrvexWebRequest has already been sent and its request method can no longer be altered");
    RaiseOnError(request.SetMethod(method));
}

// Shares its text with InternalSetMethod, so a late change gives the same message whether the
// method is named by number or by string.
void InternalSetCustomMethod(ScriptObject* self, ScriptString* method)
{
    OrvexWebRequest& request = Unsent(self, "OrvexWebRequest has already been sent and its request method can no longer be altered");
    RaiseOnError(request.SetCustomMethod(ScriptingStringToCore(method)));
}

ScriptString* get_error(ScriptObject* self)
{
    const OrvexWebRequest& request = Self(self);
    // Null means that there is no failure to report, as for a request that is still unsent. A
    // failed request whose code has no text also answers null, without the wording that
    // RaiseOnError falls back on.
    if (request.GetState() != kWebRequestFailed)
        return nullptr;
    const char* text = GetWebRequestErrorString(request.GetErrorCode());
    return text != nullptr ? ReturnString(text) : nullptr;
}

void InternalSetUrl(ScriptObject* self, ScriptString* url)
{
    OrvexWebRequest& request = Unsent(self, "OrvexWebRequest has already been sent and its URL cannot be altered");
    RaiseOnError(request.SetUrl(ScriptingStringToCore(url)));
}

void InternalSetRequestHeader(ScriptObject* self, ScriptString* name, ScriptString* value)
{
    // The state is checked before either string is converted, so a request already sent is refused
    // whatever the name and value are.
    OrvexWebRequest& request = Unsent(self, "OrvexWebRequest has already been sent and its request headers cannot be altered");
    RaiseOnError(request.SetRequestHeader(ScriptingStringToCore(name), ScriptingStringToCore(value)));
}

ScriptObject* GetUploadHandler(ScriptObject* self) { return webrequestbindings::ReturnUploadHandler(Self(self).GetUploadHandler()); }
ScriptObject* GetDownloadHandler(ScriptObject* self) { return webrequestbindings::ReturnDownloadHandler(Self(self).GetDownloadHandler()); }

void set_uploadHandler(ScriptObject* self, ScriptObject* handler)
{
    OrvexWebRequest& request = Unsent(self, "OrvexWebRequest has already been sent; cannot modify the upload handler");
    RaiseOnError(request.SetUploadHandler(webrequestbindings::UploadHandlerOf(handler)));
}

void set_downloadHandler(ScriptObject* self, ScriptObject* handler)
{
    OrvexWebRequest& request = Unsent(self, "OrvexWebRequest has already been sent; cannot modify the download handler");
    RaiseOnError(request.SetDownloadHandler(webrequestbindings::DownloadHandlerOf(handler)));
}
} // namespace orvexwebrequest_bindings

void RegisterOrvexWebRequestBindings()
{
    using namespace orvexwebrequest_bindings;
    // GetDownloadHandler is bound under two names, its own and get_downloadHandler, so a change to
    // it reaches both script entry points. The table is static and stays valid after this function
    // returns.
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.Networking.OrvexWebRequest::InternalCreate", InternalCreate),
        BINDING("OrvexEngine.Networking.OrvexWebRequest::InternalDestroy", InternalDestroy),
        BINDING("OrvexEngine.Networking.OrvexWebRequest::InternalBegin", InternalBegin),
        BINDING("OrvexEngine.Networking.OrvexWebRequest::InternalSetMethod", InternalSetMethod),
        BINDING("OrvexEngine.Networking.OrvexWebRequest::InternalSetCustomMethod", InternalSetCustomMethod),
        BINDING("OrvexEngine.Networking.OrvexWebRequest::get_error", get_error),
        BINDING("OrvexEngine.Networking.OrvexWebRequest::InternalSetUrl", InternalSetUrl),
        BINDING("OrvexEngine.Networking.OrvexWebRequest::InternalSetRequestHeader", InternalSetRequestHeader),
        BINDING("OrvexEngine.Networking.OrvexWebRequest::GetUploadHandler", GetUploadHandler),
        BINDING("OrvexEngine.Networking.OrvexWebRequest::set_uploadHandler", set_uploadHandler),
        BINDING("OrvexEngine.Networking.OrvexWebRequest::GetDownloadHandler", GetDownloadHandler),
        BINDING("OrvexEngine.Networking.OrvexWebRequest::get_downloadHandler", GetDownloadHandler),
        BINDING("OrvexEngine.Networking.OrvexWebRequest::set_downloadHandler", set_downloadHandler),
    };
    RegisterBindingTable(entries);
}
