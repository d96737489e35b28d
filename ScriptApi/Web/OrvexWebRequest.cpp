/*
 * Implements script-side web requests over engine calls: a script object carries the handle and
 * ownership flags, and the methods pass their arguments on to the engine by internal-call name. A
 * request is created first, then given its URL and method, then handlers and headers, and is
 * started last. URLs pass through RequestUrlUtility before the engine sees them. Reading a
 * download handler goes through the script runtime's virtual dispatch, so the C++ types depend on
 * the registration at the end, which must run before objects are created. Release has two paths,
 * an explicit Dispose and a finalizer, and Dispose turns the finalizer off.
 */
#include "ScriptApi/Web/OrvexWebRequest.h"

#include "Platform/Foundation/URLConnection.h"
#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/StringDictionary.h"
#include "ScriptApi/Web/WebForm.h"

#include <regex>
#include <string>

namespace OrvexEngine
{
// The base that set_url completes against: a URL given as "/a" goes to this scheme and host.
const char OrvexWebRequest::kDefaultBaseUrl[] = "http://localhost/";

namespace orvexwebrequest_detail
{
const char kEmptyMethod[] = "Cannot set a null or empty request method.";
const char kEmptyHeaderName[] = "Cannot set a request header with a null or empty name.";
const char kNullHeaderValue[] = "Cannot set a request header to a null value.";
const char kAudioHasNoText[] = "An audio clip download handler holds no text.";
const char kInvalidUri[] = "Invalid URI: The format of the URI could not be determined.";

// A URL that opens with a host name and no scheme: dotted labels ending in a name, localhost,
// or a dotted IPv4 address, then an optional port and the rest.
const char kHostPattern[] = R"(^(localhost|([A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?\.)+[A-Za-z]{2,}|[0-9]{1,3}(\.[0-9]{1,3}){3})(:[0-9]+)?([/?#].*)?$)";

// Built on first use and kept, since compiling a std::regex costs far more than matching with it.
// CompleteUrl uses it with regex_match, so the whole text must fit, not just its start.
const std::regex& HostPattern()
{
    static const std::regex pattern(kHostPattern, std::regex::ECMAScript | std::regex::optimize);
    return pattern;
}

// Wraps an object returned by an internal call. The cast is unchecked, so T must be the class that
// the named call really returns.
template<class T>
ScriptRef<T> AdoptAs(ScriptObject* object)
{
    return ScriptRef<T>::Adopt(static_cast<T*>(object));
}

[[noreturn]] void RaiseInvalidUri()
{
    RaiseScriptException(ScriptGetCorlibClasses().formatException, kInvalidUri);
}

// Finds the base class's method by name with no parameters. CallVirtualMethod then picks the
// override for the actual object, so the name must match the one given in
// RegisterWebRequestClasses.
ScriptMethod* DownloadHandlerMethod(const char* name)
{
    return ScriptClassGetMethod(ScriptClassOf<DownloadHandler>(), name, 0);
}

// Serves the derived handler classes too, as the handle sits in the base. It calls InternalDestroy
// and not Dispose, because finalization is already under way and there is nothing left to
// suppress.
void FinalizeDownloadHandler(ScriptObject* object)
{
    RunFinalizerCleanup([&] { static_cast<DownloadHandler*>(object)->InternalDestroy(); });
}

void FinalizeUploadHandler(ScriptObject* object)
{
    RunFinalizerCleanup([&] { static_cast<UploadHandler*>(object)->InternalDestroy(); });
}

// Runs when a script dropped the request without disposing it. The handlers go first because they
// are looked up through the request's own engine record, which InternalDestroy gives up.
void FinalizeRequest(ScriptObject* object)
{
    auto* request = static_cast<OrvexWebRequest*>(object);
    // The request's own record goes even when releasing a handler fails.
    RunFinalizerCleanup([&] { request->ReleaseOwnedHandlers(); });
    // A separate cleanup and not a second statement in the one above, where a raised exception
    // would skip it.
    RunFinalizerCleanup([&] { request->InternalDestroy(); });
}
} // namespace orvexwebrequest_detail

using namespace orvexwebrequest_detail;

// ---- Download handlers ----------------------------------------------------------------------------
ScriptRef<ScriptArray> DownloadHandler::GetData() { return nullptr; }

// Reads the bytes through get_data, not GetData: these C++ methods are not virtual, so a direct
// call would run the base version, which returns null, even on a derived handler.
ScriptRef<ScriptString> DownloadHandler::GetText()
{
    ScriptRef<ScriptArray> data = get_data();
    // Null and empty data both give an empty string. Without this test null data would raise in
    // TextEncoding::GetString.
    if (!data || ByteArrayLength(data.Get()) == 0)
        return ScriptStringNew("");
    return TextEncoding::UTF8()->GetString(data.Get());
}

// The entry point for callers holding a base pointer: it reaches the GetData of the object's
// script class, for example the buffer handler's. Calling GetData on the pointer itself would
// bypass the override.
ScriptRef<ScriptArray> DownloadHandler::get_data() { return CallVirtualMethod<ScriptRef<ScriptArray>>(this, DownloadHandlerMethod("GetData")); }
ScriptRef<ScriptString> DownloadHandler::get_text() { return CallVirtualMethod<ScriptRef<ScriptString>>(this, DownloadHandlerMethod("GetText")); }

void DownloadHandler::InternalDestroy() { ORVEX_ICALL("OrvexEngine.Networking.DownloadHandler::InternalDestroy()", void(ScriptObject*))(this); }

// Suppression comes last: if InternalDestroy raises, the object keeps its finalizer. Once it
// succeeds, the finalizer must not destroy the engine's handler a second time.
void DownloadHandler::Dispose()
{
    InternalDestroy();
    SuppressFinalize(this);
}

// The script object has to exist before the engine call, which receives it as the object to set
// up.
ScriptRef<DownloadHandlerBuffer> DownloadHandlerBuffer::New()
{
    ScriptRef<DownloadHandlerBuffer> handler = NewScriptObject<DownloadHandlerBuffer>();
    ORVEX_ICALL("OrvexEngine.Networking.DownloadHandler::InternalCreateBuffer()", void(ScriptObject*))(handler.Get());
    return handler;
}

ScriptRef<ScriptArray> DownloadHandlerBuffer::GetData()
{
    return AdoptAs<ScriptArray>(ORVEX_ICALL("OrvexEngine.Networking.DownloadHandlerBuffer::InternalGetData()", ScriptObject*(ScriptObject*))(this));
}

// The text comes from the engine, so the base's UTF-8 reading of the data is not used for this
// handler.
ScriptRef<ScriptString> DownloadHandlerBuffer::GetText()
{
    return AdoptAs<ScriptString>(ORVEX_ICALL("OrvexEngine.Networking.DownloadHandlerBuffer::InternalGetText()", ScriptObject*(ScriptObject*))(this));
}

// The audio type travels as a plain integer and is not range-checked here; the engine receives it
// as given.
ScriptRef<DownloadHandlerAudioClip> DownloadHandlerAudioClip::New(ScriptString* url, int32_t audioType)
{
    ScriptRef<DownloadHandlerAudioClip> handler = NewScriptObject<DownloadHandlerAudioClip>();
    ORVEX_ICALL("OrvexEngine.Networking.DownloadHandlerAudioClip::InternalCreateAudioClip(System.String,OrvexEngine.AudioType)",
                void(ScriptObject*, ScriptString*, int32_t))(handler.Get(), url, audioType);
    return handler;
}

ScriptRef<ScriptArray> DownloadHandlerAudioClip::GetData()
{
    return AdoptAs<ScriptArray>(ORVEX_ICALL("OrvexEngine.Networking.DownloadHandlerAudioClip::InternalGetData()", ScriptObject*(ScriptObject*))(this));
}

// Overrides the base so that get_text on an audio handler raises instead of reading sound data as
// UTF-8. The raise does not return, hence no return statement.
ScriptRef<ScriptString> DownloadHandlerAudioClip::GetText()
{
    RaiseScriptException(EnsureSystemExceptionClass("NotSupportedException"), kAudioHasNoText);
}

// ---- Upload handlers ------------------------------------------------------------------------------
void UploadHandler::InternalDestroy() { ORVEX_ICALL("OrvexEngine.Networking.UploadHandler::InternalDestroy()", void(ScriptObject*))(this); }

// Same order as DownloadHandler::Dispose: destroy, then suppress the finalizer.
void UploadHandler::Dispose()
{
    InternalDestroy();
    SuppressFinalize(this);
}

// Passes the array on unchanged. A caller with an empty body must turn it into null first, as Post
// does.
ScriptRef<UploadHandlerRaw> UploadHandlerRaw::New(ScriptArray* data)
{
    ScriptRef<UploadHandlerRaw> handler = NewScriptObject<UploadHandlerRaw>();
    ORVEX_ICALL("OrvexEngine.Networking.UploadHandler::InternalCreateRaw(System.Byte[])", void(ScriptObject*, ScriptArray*))(handler.Get(), data);
    return handler;
}

// ---- The request ----------------------------------------------------------------------------------
ScriptRef<OrvexWebRequest> OrvexWebRequest::New(ScriptString* url, ScriptString* method)
{
    ScriptRef<OrvexWebRequest> request = NewScriptObject<OrvexWebRequest>();
    // Must precede the two setters, which address the engine's request through this object.
    ORVEX_ICALL("OrvexEngine.Networking.OrvexWebRequest::InternalCreate()", void(ScriptObject*))(request.Get());
    request->SetDefaultOwnership();
    request->set_url(url);
    request->set_method(method);
    return request;
}

// Makes the request responsible for handlers attached later. A script that wants to keep a handler
// past the request's release clears the matching flag before disposing.
void OrvexWebRequest::SetDefaultOwnership()
{
    m_OwnsDownloadHandler = 1;
    m_OwnsUploadHandler = 1;
}

// Completes the text before handing it on, so the engine gets an absolute URL. Null and malformed
// input raise inside CompleteUrl, and the engine's URL is then left as it was.
void OrvexWebRequest::set_url(ScriptString* url)
{
    ScriptRef<ScriptString> base = ScriptStringNew(kDefaultBaseUrl);
    ScriptRef<ScriptString> complete = RequestUrlUtility::CompleteUrl(url, base.Get());
    ORVEX_ICALL("OrvexEngine.Networking.OrvexWebRequest::InternalSetUrl(System.String)", void(ScriptObject*, ScriptString*))(this, complete.Get());
}

void OrvexWebRequest::set_method(ScriptString* method)
{
    if (method == nullptr || method->m_Length == 0)
        RaiseScriptException(ScriptGetCorlibClasses().argumentException, kEmptyMethod);
    // Upper-casing by the invariant rules keeps the result independent of the user's language;
    // under Turkish rules, for instance, "i" would not become "I" and a method holding it would go
    // out misspelt.
    ScriptRef<ScriptString> upper = ScriptStringToUpperInvariant(method);
    const std::string text = ScriptStringToUtf8(upper.Get());
    // The index is the number sent to the engine, so the order must follow OrvexWebRequestMethod:
    // "put" becomes "PUT", matches at 2 and is sent as Put. "delete" matches none and goes out
    // below as the custom text "DELETE".
    static const char* const kNumbered[] = { "GET", "POST", "PUT", "HEAD" };
    for (int32_t i = 0; i < 4; ++i)
        if (text == kNumbered[i])
        {
            ORVEX_ICALL("OrvexEngine.Networking.OrvexWebRequest::InternalSetMethod(OrvexEngine.Networking.OrvexWebRequest/OrvexWebRequestMethod)",
                        void(ScriptObject*, int32_t))(this, i);
            return;
        }
    ORVEX_ICALL("OrvexEngine.Networking.OrvexWebRequest::InternalSetCustomMethod(System.String)", void(ScriptObject*, ScriptString*))(this, upper.Get());
}

// An empty value is accepted and passed on; a null value, or a null or empty name, raises before
// the engine is called.
void OrvexWebRequest::SetRequestHeader(ScriptString* name, ScriptString* value)
{
    if (name == nullptr || name->m_Length == 0)
        RaiseScriptException(ScriptGetCorlibClasses().argumentException, kEmptyHeaderName);
    if (value == nullptr)
        RaiseScriptException(ScriptGetCorlibClasses().argumentException, kNullHeaderValue);
    ORVEX_ICALL("OrvexEngine.Networking.OrvexWebRequest::InternalSetRequestHeader(System.String,System.String)",
                void(ScriptObject*, ScriptString*, ScriptString*))(this, name, value);
}

// Builds on New, so the URL is completed here as well. The null form is refused first, before any
// engine object is created.
ScriptRef<OrvexWebRequest> OrvexWebRequest::Post(ScriptString* uri, WebForm* formData)
{
    if (formData == nullptr)
        ScriptRaiseNullReference();
    ScriptRef<ScriptString> post = ScriptStringNew("POST");
    ScriptRef<OrvexWebRequest> request = New(uri, post.Get());
    ScriptRef<ScriptArray> data = formData->get_data();
    // The engine refuses an empty array but accepts null, so a form without data is sent as null.
    // ByteArrayLength gives 0 for null too, which makes this test cover both.
    if (ByteArrayLength(data.Get()) == 0)
        data.Reset();
    ScriptRef<UploadHandlerRaw> upload = UploadHandlerRaw::New(data.Get());
    // The local references end with this function; the ownership flags set in New are what make
    // the request dispose of both handlers later.
    request->set_uploadHandler(upload.Get());
    ScriptRef<DownloadHandlerBuffer> download = DownloadHandlerBuffer::New();
    request->set_downloadHandler(download.Get());
    ScriptRef<StringDictionary> headers = formData->get_headers();
    // Header entries go through the checks of SetRequestHeader, so a null value in the form's
    // dictionary raises and no request is returned.
    for (int32_t i = 0; i < headers->get_Count(); ++i)
        request->SetRequestHeader(headers->KeyAt(size_t(i)), headers->ValueAt(size_t(i)));
    return request;
}

ScriptRef<AsyncOperation> OrvexWebRequest::Send()
{
    return AdoptAs<AsyncOperation>(ORVEX_ICALL("OrvexEngine.Networking.OrvexWebRequest::InternalBegin()", ScriptObject*(ScriptObject*))(this));
}

ScriptRef<ScriptString> OrvexWebRequest::get_error()
{
    return AdoptAs<ScriptString>(ORVEX_ICALL("OrvexEngine.Networking.OrvexWebRequest::get_error()", ScriptString*(ScriptObject*))(this));
}

ScriptRef<DownloadHandler> OrvexWebRequest::get_downloadHandler()
{
    return AdoptAs<DownloadHandler>(ORVEX_ICALL("OrvexEngine.Networking.OrvexWebRequest::get_downloadHandler()", ScriptObject*(ScriptObject*))(this));
}

void OrvexWebRequest::set_downloadHandler(DownloadHandler* handler)
{
    ORVEX_ICALL("OrvexEngine.Networking.OrvexWebRequest::set_downloadHandler(OrvexEngine.Networking.DownloadHandler)",
                void(ScriptObject*, ScriptObject*))(this, handler);
}

void OrvexWebRequest::set_uploadHandler(UploadHandler* handler)
{
    ORVEX_ICALL("OrvexEngine.Networking.OrvexWebRequest::set_uploadHandler(OrvexEngine.Networking.UploadHandler)", void(ScriptObject*, ScriptObject*))(
        this, handler);
}

ScriptRef<DownloadHandler> OrvexWebRequest::GetDownloadHandler()
{
    return AdoptAs<DownloadHandler>(ORVEX_ICALL("OrvexEngine.Networking.OrvexWebRequest::GetDownloadHandler()", ScriptObject*(ScriptObject*))(this));
}

ScriptRef<UploadHandler> OrvexWebRequest::GetUploadHandler()
{
    return AdoptAs<UploadHandler>(ORVEX_ICALL("OrvexEngine.Networking.OrvexWebRequest::GetUploadHandler()", ScriptObject*(ScriptObject*))(this));
}

// Shared by Dispose and the finalizer. A cleared flag leaves that handler for the script to
// dispose, and a request with no handler attached is skipped by the null test. The flags are not
// changed here.
void OrvexWebRequest::ReleaseOwnedHandlers()
{
    if (m_OwnsDownloadHandler != 0)
        if (ScriptRef<DownloadHandler> handler = GetDownloadHandler())
            handler->Dispose();
    if (m_OwnsUploadHandler != 0)
        if (ScriptRef<UploadHandler> handler = GetUploadHandler())
            handler->Dispose();
}

void OrvexWebRequest::InternalDestroy() { ORVEX_ICALL("OrvexEngine.Networking.OrvexWebRequest::InternalDestroy()", void(ScriptObject*))(this); }

// Handlers first, as they are fetched through the engine's request. If a step raises, the later
// ones do not run and finalization stays enabled, so the finalizer can still finish the release.
void OrvexWebRequest::Dispose()
{
    ReleaseOwnedHandlers();
    InternalDestroy();
    SuppressFinalize(this);
}

// ---- URLs -----------------------------------------------------------------------------------------
ScriptRef<ScriptString> RequestUrlUtility::CompleteUrl(ScriptString* targetUrl, ScriptString* baseUrl)
{
    if (targetUrl == nullptr || baseUrl == nullptr)
        ScriptRaise(ScriptArgumentNullException(targetUrl == nullptr ? "targetUrl" : "baseUrl"));
    foundation::AbsoluteURL base;
    // The base is parsed first because the prefixes below are taken from its scheme and host; a
    // bad base therefore raises even when the target is already absolute.
    if (!foundation::ParseAbsoluteURL(ScriptStringToUtf8(baseUrl), base))
        RaiseInvalidUri();
    std::string target = ScriptStringToUtf8(targetUrl);
    // Must come before the single-slash test, which "//" would pass as well and then gain the
    // base's host in front of its own. After this step the target starts with a scheme, so the
    // next two leave it alone.
    if (target.rfind("//", 0) == 0)
        target = base.scheme + ":" + target;
    if (target.rfind("/", 0) == 0)
        target = base.scheme + "://" + base.host + target;
    // "localhost:8080/a" gains the base's scheme here. Without this the text before the colon
    // could be read as a scheme. "images/a" has no dotted name in front and stays a relative
    // reference, while "page.html" has the shape of a host name and is treated as one.
    if (std::regex_match(target, HostPattern()))
        target = base.scheme + "://" + target;
    // A '%' is taken as a sign that the text is already escaped. Escaping it again would turn
    // "%20" into "%2520".
    const bool escaped = target.find('%') != std::string::npos;
    foundation::AbsoluteURL absolute;
    std::string result;
    if (foundation::ParseAbsoluteURL(target, absolute))
        result = escaped ? target : absolute.text;
    else if (!foundation::ResolveReference(base.text, target, !escaped, result))
        RaiseInvalidUri();
    return ScriptStringNew(result.c_str());
}

// Takes the base first, the reverse of CompleteUrl, and adds no scheme to bare host names. It also
// returns the parsed or resolved form even when the text holds '%'.
ScriptRef<ScriptString> RequestUrlUtility::ResolveAgainst(ScriptString* baseUrl, ScriptString* targetUrl)
{
    if (targetUrl == nullptr || baseUrl == nullptr)
        ScriptRaise(ScriptArgumentNullException(targetUrl == nullptr ? "targetUrl" : "baseUrl"));
    const std::string target = ScriptStringToUtf8(targetUrl);
    foundation::AbsoluteURL absolute;
    // A leading slash is tested before the parser is asked, so such a target goes to the base
    // whatever the parser would make of it. An absolute target returns here without the base being
    // parsed, so a malformed base raises only when it is needed.
    if (target.rfind("/", 0) != 0 && foundation::ParseAbsoluteURL(target, absolute))
        return ScriptStringNew(absolute.text.c_str());
    foundation::AbsoluteURL base;
    if (!foundation::ParseAbsoluteURL(ScriptStringToUtf8(baseUrl), base))
        RaiseInvalidUri();
    std::string resolved;
    if (!foundation::ResolveReference(base.text, target, true, resolved))
        RaiseInvalidUri();
    return ScriptStringNew(resolved.c_str());
}

// Declares the classes to the script runtime. A parent comes before its children, since its class
// pointer is passed to their registration.
void RegisterWebRequestClasses(ScriptImage* image)
{
    // The runtime's error of an operation a class does not offer.
    EnsureSystemExceptionClass("NotSupportedException");
    const char* ns = "OrvexEngine.Networking";
    const ScriptType intPtr{ kScriptTypeI, ScriptGetCorlibClasses().intPtr };
    const ScriptType int32 = ScriptTypeOf(ScriptGetCorlibClasses().int32);
    ScriptClass* request = RegisterScriptClassOf<OrvexWebRequest>(image, ns, "OrvexWebRequest", nullptr);
    // The offsets must agree with the C++ struct: the handle takes bytes 16 to 23, and the two
    // 32-bit flags follow at 24 and 28. Changing the members of the struct means changing these
    // numbers.
    EnsureScriptField(request, "m_Ptr", intPtr, kScriptFieldPrivate, 16);
    EnsureScriptField(request, "m_OwnsDownloadHandler", int32, kScriptFieldPrivate, 24);
    EnsureScriptField(request, "m_OwnsUploadHandler", int32, kScriptFieldPrivate, 28);
    request->finalizer = &FinalizeRequest;

    ScriptClass* download = RegisterScriptClassOf<DownloadHandler>(image, ns, "DownloadHandler", nullptr);
    EnsureScriptField(download, "m_Ptr", intPtr, kScriptFieldPrivate, 16);
    download->finalizer = &FinalizeDownloadHandler;
    // Virtual, and under the names that get_data and get_text look up. Each derived class below
    // registers its own versions; one left out would make the getters run the base method.
    EnsureScriptMethod<&DownloadHandler::GetData>(download, "GetData", 0, kScriptMethodVirtual);
    EnsureScriptMethod<&DownloadHandler::GetText>(download, "GetText", 0, kScriptMethodVirtual);
    ScriptClass* buffer = RegisterScriptClassOf<DownloadHandlerBuffer>(image, ns, "DownloadHandlerBuffer", download);
    // Set on the derived class explicitly, as for the other handler classes.
    buffer->finalizer = &FinalizeDownloadHandler;
    EnsureScriptMethod<&DownloadHandlerBuffer::GetData>(buffer, "GetData", 0, kScriptMethodVirtual);
    EnsureScriptMethod<&DownloadHandlerBuffer::GetText>(buffer, "GetText", 0, kScriptMethodVirtual);
    ScriptClass* audio = RegisterScriptClassOf<DownloadHandlerAudioClip>(image, ns, "DownloadHandlerAudioClip", download);
    audio->finalizer = &FinalizeDownloadHandler;
    EnsureScriptMethod<&DownloadHandlerAudioClip::GetData>(audio, "GetData", 0, kScriptMethodVirtual);
    EnsureScriptMethod<&DownloadHandlerAudioClip::GetText>(audio, "GetText", 0, kScriptMethodVirtual);

    ScriptClass* upload = RegisterScriptClassOf<UploadHandler>(image, ns, "UploadHandler", nullptr);
    EnsureScriptField(upload, "m_Ptr", intPtr, kScriptFieldPrivate, 16);
    upload->finalizer = &FinalizeUploadHandler;
    ScriptClass* raw = RegisterScriptClassOf<UploadHandlerRaw>(image, ns, "UploadHandlerRaw", upload);
    raw->finalizer = &FinalizeUploadHandler;
}
} // namespace OrvexEngine
