// OrvexWebRequest: the request a script configures (method, URL against the default base,
// headers, an upload handler supplying the body, a download handler receiving the response)
// and starts with Send, waiting on the operation it returns. The request owns the engine's
// request (its handle at +16) and, while its two flags are set, the handlers attached to it:
// releasing the request releases the download handler, then the upload handler, then itself.
// RequestUrlUtility completes partial URLs and resolves references against a base through the
// one URL resolver of the platform layer. Main thread.
#pragma once

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Web/TextEncoding.h"

namespace OrvexEngine
{
struct WebForm;

// Withdraws the object from finalization (its finalizer will not run).
inline void SuppressFinalize(ScriptObject* object)
{
    object->m_CountAndFlags.fetch_or(ScriptObject::kFlagFinalized, std::memory_order_relaxed);
}

struct DownloadHandler : ScriptObject
{
    void* m_Ptr; // the engine's handler

    // Script-virtual: the base has no data, and its text is the data read as UTF-8.
    ScriptRef<ScriptArray> GetData();
    ScriptRef<ScriptString> GetText();
    ScriptRef<ScriptArray> get_data();
    ScriptRef<ScriptString> get_text();
    void InternalDestroy();
    void Dispose();
};

struct DownloadHandlerBuffer : DownloadHandler
{
    static ScriptRef<DownloadHandlerBuffer> New();
    ScriptRef<ScriptArray> GetData();
    ScriptRef<ScriptString> GetText();
};

struct DownloadHandlerAudioClip : DownloadHandler
{
    static ScriptRef<DownloadHandlerAudioClip> New(ScriptString* url, int32_t audioType);
    ScriptRef<ScriptArray> GetData();
    // An audio handler has no text: NotSupportedException.
    ScriptRef<ScriptString> GetText();
};

struct UploadHandler : ScriptObject
{
    void* m_Ptr;

    void InternalDestroy();
    void Dispose();
};

struct UploadHandlerRaw : UploadHandler
{
    // Null data is allowed; an empty array is refused by the engine.
    static ScriptRef<UploadHandlerRaw> New(ScriptArray* data);
};

enum class OrvexWebRequestMethod : int32_t
{
    Get = 0,
    Post = 1,
    Put = 2,
    Head = 3,
    Custom = 4,
};

struct OrvexWebRequest : ScriptObject
{
    void* m_Ptr;
    int32_t m_OwnsDownloadHandler; // widened flags, as the engine reads the record
    int32_t m_OwnsUploadHandler;

    static const char kDefaultBaseUrl[];

    static ScriptRef<OrvexWebRequest> New(ScriptString* url, ScriptString* method);
    // The form's body (none when it is empty) and headers, with buffer and raw handlers the
    // request owns; not yet sent.
    static ScriptRef<OrvexWebRequest> Post(ScriptString* uri, WebForm* formData);

    void SetDefaultOwnership();
    void set_url(ScriptString* url);
    // "get", "Get" and "GET" select GET; an unknown method goes as its upper-case text.
    void set_method(ScriptString* method);
    void SetRequestHeader(ScriptString* name, ScriptString* value);
    ScriptRef<AsyncOperation> Send();
    ScriptRef<ScriptString> get_error();
    ScriptRef<DownloadHandler> get_downloadHandler();
    void set_downloadHandler(DownloadHandler* handler);
    void set_uploadHandler(UploadHandler* handler);
    ScriptRef<DownloadHandler> GetDownloadHandler();
    ScriptRef<UploadHandler> GetUploadHandler();
    bool get_ownsDownloadHandler() const { return m_OwnsDownloadHandler != 0; }
    void set_ownsDownloadHandler(bool value) { m_OwnsDownloadHandler = value ? 1 : 0; }
    bool get_ownsUploadHandler() const { return m_OwnsUploadHandler != 0; }
    void set_ownsUploadHandler(bool value) { m_OwnsUploadHandler = value ? 1 : 0; }
    void Dispose();
    void ReleaseOwnedHandlers();
    void InternalDestroy();
};

struct RequestUrlUtility
{
    // The target completed from the base: a network path takes the base's scheme, a root path
    // its scheme and host, a bare host name its scheme; then the absolute URL, or the reference
    // resolved against the base. Text holding '%' comes back exactly as completed, other text
    // escaped. A malformed base, or a result that is neither, raises FormatException.
    static ScriptRef<ScriptString> CompleteUrl(ScriptString* targetUrl, ScriptString* baseUrl);
    static ScriptRef<ScriptString> ResolveAgainst(ScriptString* baseUrl, ScriptString* targetUrl);
};

void RegisterWebRequestClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
