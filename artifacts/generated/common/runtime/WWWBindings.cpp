// OrvexEngine.WWW: the legacy web request owned by its script object (first field), and
// OrvexEngine.Ping, the echo measurement owned the same way.
#include "artifacts/generated/common/runtime/EngineBindings.h"

#include "artifacts/generated/common/runtime/BindingsCommon.h"
#include "artifacts/generated/common/runtime/LegacyWebRequest.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureImageLoading.h"

namespace www_bindings
{
// Null until SetLegacyWebRequestFactory is called; InitWWW then stores no request.
LegacyWebRequestFactory s_Factory = nullptr;
// Null until SetPingService is called; a ping is then created but not handed to anyone.
PingService s_PingService = nullptr;

const char* const kDisposed = "WWW class has already been disposed.";
const char* const kCachedData = "WWWCached data can only be accessed using the assetBundle property!";

// Raises with the disposed message when the object holds no request, so callers use the result
// without a null test.
LegacyWebRequest* Request(ScriptObject* self)
{
    return RequireNativePointer<LegacyWebRequest>(self, kDisposed);
}

// Keys and values alternate; a trailing odd element is ignored; a later key replaces an earlier.
void InitWWW(ScriptObject* self, ScriptString* url, ScriptArray* postData, ScriptArray* headers)
{
    CheckNullReference(self);
    WebRequestHeaders map;
    const size_t count = GetScriptingArrayLength(headers);
    // Stopping at i + 1 < count keeps the value index in range. With 7 elements the pairs start at
    // 0, 2 and 4; at 6 the test 7 < 7 fails and the last key is dropped.
    for (size_t i = 0; i + 1 < count; i += 2)
        map[ScriptingStringToCore(headers->At<ScriptString*>(i))] = ScriptingStringToCore(headers->At<ScriptString*>(i + 1));
    const void* data = postData ? postData->Elements() : nullptr;
    // -1 tells the factory that there is no post data, as opposed to an empty array with length 0.
    // The data pointer reaches into the script's array, which is not kept alive here beyond the
    // call.
    const int32_t length = postData ? int32_t(GetScriptingArrayLength(postData)) : -1;
    const core::string address = ScriptingStringToCore(url);
    // Without a factory the field is set to null, and later property calls raise as if the object
    // had been disposed.
    LegacyWebRequest* request = s_Factory ? s_Factory(address, data, length, map) : nullptr;
    // A second InitWWW on the same object would otherwise leak the first request. It is cancelled,
    // as DestroyWWW does when its argument is true.
    if (LegacyWebRequest* previous = static_cast<LegacyWebRequest*>(GetNativePointerField(self)))
        previous->Release(true);
    SetNativePointerField(self, request);
}

// May be called repeatedly: once the field is null it does nothing.
void DestroyWWW(ScriptObject* self, int32_t cancel)
{
    LegacyWebRequest* request = static_cast<LegacyWebRequest*>(GetNativePointerField(self));
    if (request == nullptr)
        return;
    // Cleared before the release, so that the script object never points to a request that may be
    // gone.
    SetNativePointerField(self, nullptr);
    request->Release(ArgBool(cancel));
}

ScriptString* get_responseHeadersString(ScriptObject* self) { return ReturnString(Request(self)->GetResponseHeaders()); }

// Copies the received bytes into a new array that the caller owns. A cached request logs an error
// and gives null instead.
ScriptObject* get_bytes(ScriptObject* self)
{
    LegacyWebRequest* request = Request(self);
    if (request->GetType() == LegacyWebRequest::kCachedRequest)
    {
        ErrorString(kCachedData);
        return nullptr;
    }
    ScriptClass* byteClass = ScriptGetCorlibClasses().byte;
    // A request that failed passes this test and returns whatever bytes it has, possibly none.
    if (request->GetError() == nullptr && !request->IsDownloadFinished())
        return ReturnRef(ScriptArrayNew(byteClass, 0)); // not finished: empty, never null
    // Missing data counts as size 0, which also keeps the null pointer away from memcpy below.
    const size_t size = request->GetData() ? request->GetDataSize() : 0;
    ScriptRef<ScriptArray> bytes = ScriptArrayNew(byteClass, size);
    if (size != 0)
        std::memcpy(bytes->Elements(), request->GetData(), size);
    return ReturnRef(bytes);
}

ScriptString* get_error(ScriptObject* self)
{
    const char* error = Request(self)->GetError();
    // Null, not an empty string, is how the script learns that there is no error.
    return error ? ReturnString(error) : nullptr;
}

// A new texture of the received image (the placeholder until every byte has arrived), uploaded.
ScriptObject* WWWGetTexture(ScriptObject* self, int32_t markNonReadable)
{
    // The disposed and cached checks come before the texture is created, so a refused call leaves
    // no texture behind.
    LegacyWebRequest* request = Request(self);
    if (request->GetType() == LegacyWebRequest::kCachedRequest)
    {
        ErrorString(kCachedData);
        return nullptr;
    }
    Texture2D* texture = CreateTexture2DObject(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemBaseObject);
    if (texture == nullptr)
        return nullptr;
    // Only completion counts here, not the error: an unfinished request passes null and 0, which
    // yields the placeholder.
    const bool finished = request->IsDownloadFinished();
    LoadImageAndUpload(*texture, finished ? request->GetData() : nullptr, finished ? request->GetDataSize() : 0, false, ArgBool(markNonReadable));
    return ReturnObject(texture);
}

// The received image into the script's texture; compressed again when the texture was DXT.
void WWWLoadImageIntoTexture(ScriptObject* self, ScriptObject* managedTexture)
{
    LegacyWebRequest* request = Request(self);
    if (request->GetType() == LegacyWebRequest::kCachedRequest)
    {
        ErrorString(kCachedData);
        return;
    }
    // Returns before the texture argument is looked at, so a null texture raises only once the
    // download has finished.
    if (!request->IsDownloadFinished())
        return;
    Texture2D* texture = RequireNative<Texture2D>(managedTexture);
    // Read before loading, because the load can change the format.
    const int32_t format = texture->GetTextureFormat();
    // The range includes both ends: format 12 is compressed again, format 5 is not.
    const bool compress = format >= 10 && format <= 12;
    // The last argument is false, so the script's texture stays readable.
    LoadImageAndUpload(*texture, request->GetData(), request->GetData() ? request->GetDataSize() : 0, compress, false);
}

int32_t get_isDone(ScriptObject* self) { return ReturnBool(Request(self)->IsDone()); }
float get_progress(ScriptObject* self) { return Request(self)->GetProgress(); }

// Does not raise on null, unlike Request, so callers decide what a disposed ping means.
PingRecord* Ping(ScriptObject* self)
{
    return static_cast<PingRecord*>(GetNativePointerField(self));
}

void PingConstructor(ScriptObject* self, ScriptString* address)
{
    CheckNullReference(self);
    // The script object owns the reference the record is created with; a service that goes on
    // using the record after the call needs a Retain of its own.
    PingRecord* record = new PingRecord(ScriptingStringToCore(address));
    if (PingRecord* previous = Ping(self))
        previous->Release();
    // Stored before the service runs, so the object already holds its record if the service
    // answers at once.
    SetNativePointerField(self, record);
    if (s_PingService != nullptr)
        s_PingService(record);
}

void DestroyPing(ScriptObject* self)
{
    PingRecord* record = Ping(self);
    if (record == nullptr)
        return;
    // The field is cleared first, which makes a second call return early instead of releasing
    // twice.
    SetNativePointerField(self, nullptr);
    record->Release();
}

// A disposed ping reads as not done, whereas get_pingTime below raises for it.
int32_t get_pingIsDone(ScriptObject* self)
{
    PingRecord* record = Ping(self);
    return ReturnBool(record != nullptr && record->IsDone());
}

int32_t get_pingTime(ScriptObject* self)
{
    return RequireNativePointer<PingRecord>(self)->GetTime();
}
} // namespace www_bindings

// Affects later InitWWW calls; requests already made stay with their objects.
void SetLegacyWebRequestFactory(LegacyWebRequestFactory factory) { www_bindings::s_Factory = factory; }
LegacyWebRequestFactory GetLegacyWebRequestFactory() { return www_bindings::s_Factory; }
void SetPingService(PingService service) { www_bindings::s_PingService = service; }

void RegisterWWWBindings()
{
    using namespace www_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.WWW::InitWWW", InitWWW),
        BINDING("OrvexEngine.WWW::DestroyWWW", DestroyWWW),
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
