// OrvexEngine.WWW: the web request module's legacy request, owned by its script object (first
// field), and OrvexEngine.Ping, the echo measurement owned the same way.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Bindings/LegacyWebRequest.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureImageLoading.h"
#include "Runtime/WebRequest/WWW.h"

namespace www_bindings
{
const char* const kDisposed = "WWW class has already been disposed.";
const char* const kCachedData = "WWWCached data can only be accessed using the assetBundle property!";

// The accessors that need a live request come through here, so after disposal they raise with the
// text above. Init and destroy read the field directly, because a null pointer is a normal state
// for them.
WWW* Request(ScriptObject* self)
{
    return RequireNativePointer<WWW>(self, kDisposed);
}

// Keys and values alternate; a trailing odd element is ignored; a later key replaces an earlier.
void InitWWW(ScriptObject* self, ScriptString* url, ScriptArray* postData, ScriptArray* headers)
{
    CheckNullReference(self);
    WWWHeaders map;
    const size_t count = GetScriptingArrayLength(headers);
    // Testing i + 1 drops an unpaired last element: with 7 strings the pairs start at 0, 2 and 4,
    // and index 6 is skipped. Written as i < count - 1 it would wrap for an empty array, since
    // count is unsigned.
    for (size_t i = 0; i + 1 < count; i += 2)
        map[ScriptingStringToCore(headers->At<ScriptString*>(i))] = ScriptingStringToCore(headers->At<ScriptString*>(i + 1));
    const void* data = postData ? postData->Elements() : nullptr;
    // A length of -1 means no post data at all, which is distinct from an empty array with length
    // 0.
    const int32_t length = postData ? int32_t(GetScriptingArrayLength(postData)) : -1;
    WWW* request = CreateWWW(ScriptingStringToCore(url), data, length, map, false, 0, 0, 0);
    // Calling init again on the same script object replaces its request. The field is the script
    // object's link to the old one, so that request is destroyed before the field is overwritten.
    if (WWW* previous = static_cast<WWW*>(GetNativePointerField(self)))
        ::DestroyWWW(previous, true);
    SetNativePointerField(self, request);
}

void DestroyWWWCall(ScriptObject* self, int32_t cancel)
{
    WWW* request = static_cast<WWW*>(GetNativePointerField(self));
    if (request == nullptr)
        return;
    // Cleared before the request goes away, so a second destroy returns early and later accessors
    // raise instead of reaching a dead request.
    SetNativePointerField(self, nullptr);
    ::DestroyWWW(request, ArgBool(cancel));
}

ScriptString* get_responseHeadersString(ScriptObject* self) { return ReturnString(Request(self)->GetResponseHeaders()); }

ScriptObject* get_bytes(ScriptObject* self)
{
    WWW* request = Request(self);
    if (request->GetType() == WWW::kTypeCached)
    {
        ErrorString(kCachedData);
        return nullptr;
    }
    // A request with an error skips this branch and returns whatever data it holds, even though
    // its download never completed.
    if (request->GetError().empty() && !request->IsDownloadComplete())
        return ReturnByteArray(nullptr, 0); // not finished: empty, never null
    return ReturnByteArray(request->GetData(), request->GetSize());
}

ScriptString* get_error(ScriptObject* self)
{
    // Null, not an empty string, tells the script that there is no error.
    const core::string error = Request(self)->GetError();
    return error.empty() ? nullptr : ReturnString(error);
}

// A new texture of the received image (the placeholder until every byte has arrived), uploaded.
ScriptObject* WWWGetTexture(ScriptObject* self, int32_t markNonReadable)
{
    WWW* request = Request(self);
    // Checked before the texture is created, so a refused call leaves no texture behind.
    if (request->GetType() == WWW::kTypeCached)
    {
        ErrorString(kCachedData);
        return nullptr;
    }
    Texture2D* texture = CreateTexture2DObject(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemBaseObject);
    if (texture == nullptr)
        return nullptr;
    // Bytes of an unfinished download never reach the image loader; it gets null and 0 instead,
    // which yields the placeholder.
    const bool finished = request->IsDownloadComplete();
    LoadImageAndUpload(*texture, finished ? request->GetData() : nullptr, finished ? request->GetSize() : 0, false, ArgBool(markNonReadable));
    return ReturnObject(texture);
}

// The received image into the script's texture; compressed again when the texture was DXT.
void WWWLoadImageIntoTexture(ScriptObject* self, ScriptObject* managedTexture)
{
    WWW* request = Request(self);
    if (request->GetType() == WWW::kTypeCached)
    {
        ErrorString(kCachedData);
        return;
    }
    // Comes before the texture argument is looked at, so a null texture raises only once the
    // download is complete.
    if (!request->IsDownloadComplete())
        return;
    Texture2D* texture = RequireNative<Texture2D>(managedTexture);
    // Read before the load, because loading can change the texture's format.
    const int32_t format = texture->GetTextureFormat();
    const bool compress = format >= 10 && format <= 12;
    LoadImageAndUpload(*texture, request->GetData(), request->GetData() ? request->GetSize() : 0, compress, false);
}

int32_t get_isDone(ScriptObject* self) { return ReturnBool(Request(self)->IsDone()); }
float get_progress(ScriptObject* self) { return Request(self)->GetProgress(); }

// Returns null after disposal without raising; the callers decide what that means.
PingRecord* Ping(ScriptObject* self)
{
    return static_cast<PingRecord*>(GetNativePointerField(self));
}

void PingConstructor(ScriptObject* self, ScriptString* address)
{
    CheckNullReference(self);
    PingRecord* record = new PingRecord(ScriptingStringToCore(address));
    // The new record is built first and the old one released after it. Release drops just the
    // script object's reference, so a service that still holds the old record keeps it alive.
    if (PingRecord* previous = Ping(self))
        previous->Release();
    // Stored before the service is called, since the service may run the whole measurement inside
    // that call. A service that keeps the record longer must retain it.
    SetNativePointerField(self, record);
    if (PingService service = GetPingService())
        service(record);
}

void DestroyPing(ScriptObject* self)
{
    PingRecord* record = Ping(self);
    if (record == nullptr)
        return;
    // The field is emptied first, so a repeated call finds nothing and the reference is released
    // once.
    SetNativePointerField(self, nullptr);
    record->Release();
}

int32_t get_pingIsDone(ScriptObject* self)
{
    // A disposed ping counts as not done, whereas asking for its time raises.
    PingRecord* record = Ping(self);
    return ReturnBool(record != nullptr && record->IsDone());
}

int32_t get_pingTime(ScriptObject* self)
{
    return RequireNativePointer<PingRecord>(self)->GetTime();
}
} // namespace www_bindings

void RegisterWWWBindings()
{
    using namespace www_bindings;
    // The table is static, so its entries outlive this call.
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.WWW::InitWWW", InitWWW),
        BINDING("OrvexEngine.WWW::DestroyWWW", DestroyWWWCall),
        BINDING("OrvexEngine.WWW::get_responseHeadersString", get_responseHeadersString),
        BINDING("OrvexEngine.WWW::get_bytes", get_bytes),
        BINDING("OrvexEngine.WWW::get_error", get_error),
        BINDING("OrvexEngine.WWW::GetTexture", WWWGetTexture),
        BINDING("OrvexEngine.WWW::LoadImageIntoTexture", WWWLoadImageIntoTexture),
        BINDING("OrvexEngine.WWW::get_isDone", get_isDone),
        BINDING("OrvexEngine.WWW::get_progress", get_progress),
    };
    RegisterBindingTable(entries);
}

void RegisterPingBindings()
{
    using namespace www_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.Ping::.ctor", PingConstructor),
        BINDING("OrvexEngine.Ping::DestroyPing", DestroyPing),
        BINDING("OrvexEngine.Ping::get_isDone", get_pingIsDone),
        BINDING("OrvexEngine.Ping::get_time", get_pingTime),
    };
    RegisterBindingTable(entries);
}
