/*
 * Runs a web request through the engine's internal calls and does the text work around it on this
 * side. The New overloads reduce their arguments to a URL, a body and a flat header array and pass
 * them to InitWWW; after that, state is polled and results are read through the same object.
 * Reading text chains several steps: get_text fetches the bytes, GetTextEncoding parses the
 * response headers, and EncodingOfContentType picks the charset. Flattening, parsing and URL
 * escaping are static and use no request state.
 */
#include "ScriptApi/Web/WWW.h"

#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Web/UrlTranscoder.h"
#include "ScriptApi/Web/WebForm.h"

#include <string>

namespace OrvexEngine
{
namespace www_detail
{
const char kHeadersNotDone[] = "WWW is not finished downloading yet";
const char kTextNotDone[] = "WWW is not ready downloading yet";
const char kNullHeaderText[] = "The response header text must not be null.";
const char kStatusLinePrefix[] = "HTTP/";
const char kStatusKey[] = "STATUS";
const char kListSeparator[] = ", ";
const char kCharsetName[] = "charset";
const char kUnknownCharsetPrefix[] = "Unsupported encoding: '";
const char kUnknownCharsetSuffix[] = "'";

// Passes 0 where Dispose passes 1, and does nothing when the object holds no engine request.
void FinalizeWWW(ScriptObject* object)
{
    auto* request = static_cast<WWW*>(object);
    if (request->m_Ptr == nullptr)
        return;
    RunFinalizerCleanup([&] { ORVEX_ICALL("OrvexEngine.WWW::DestroyWWW(System.Boolean)", void(ScriptObject*, int32_t))(request, 0); });
}

bool IsSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0x85 || c == 0xA0;
}

// Position of the ASCII needle in the text, ignoring ASCII letter case; npos when absent.
size_t FindIgnoringCase(const std::u16string& text, const char* needle, size_t from = 0)
{
    const size_t n = std::char_traits<char>::length(needle);
    auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
    // Adding n on the left lets a text shorter than the needle end the loop at once; subtracting
    // it from the size would wrap around.
    for (size_t i = from; i + n <= text.size(); ++i)
    {
        size_t k = 0;
        while (k < n && fold(text[i + k]) == fold(char16_t(needle[k])))
            ++k;
        if (k == n)
            return i;
    }
    return std::u16string::npos;
}

// A text made up only of dropped characters becomes empty. The predicate is a plain function
// pointer, so a lambda passed here cannot capture.
void Trim(std::u16string& text, bool (*drop)(char16_t))
{
    size_t begin = 0, end = text.size();
    while (begin < end && drop(text[begin]))
        ++begin;
    while (end > begin && drop(text[end - 1]))
        --end;
    text = text.substr(begin, end - begin);
}

// Reads through the pointer without a test, so callers rule out null first.
std::u16string Chars(const ScriptString* text)
{
    return std::u16string(text->Chars(), size_t(text->m_Length));
}

ScriptRef<ScriptString> StringOf(const std::u16string& text)
{
    return ScriptStringNewUtf16(text.data(), text.size());
}
} // namespace www_detail

using namespace www_detail;

ScriptRef<WWW> WWW::New(ScriptString* url)
{
    ScriptRef<WWW> request = NewScriptObject<WWW>();
    request->InitWWW(url, nullptr, nullptr);
    return request;
}

ScriptRef<WWW> WWW::New(ScriptString* url, ScriptArray* postData)
{
    ScriptRef<WWW> request = NewScriptObject<WWW>();
    request->InitWWW(url, postData, nullptr);
    return request;
}

ScriptRef<WWW> WWW::New(ScriptString* url, ScriptArray* postData, StringDictionary* headers)
{
    ScriptRef<WWW> request = NewScriptObject<WWW>();
    ScriptRef<ScriptArray> flat = FlattenHeaders(headers);
    request->InitWWW(url, postData, flat.Get());
    return request;
}

// The form must not change between taking its headers and its body: either call may redraw the
// boundary, and the one named in Content-Type has to be the one used in the body.
ScriptRef<WWW> WWW::New(ScriptString* url, WebForm* form)
{
    if (form == nullptr)
        ScriptRaiseNullReference();
    ScriptRef<WWW> request = NewScriptObject<WWW>();
    ScriptRef<StringDictionary> headers = form->get_headers();
    ScriptRef<ScriptArray> flat = FlattenHeaders(headers.Get());
    ScriptRef<ScriptArray> body = form->get_data();
    request->InitWWW(url, body.Get(), flat.Get());
    return request;
}

void WWW::InitWWW(ScriptString* url, ScriptArray* postData, ScriptArray* iHeaders)
{
    ORVEX_ICALL("OrvexEngine.WWW::InitWWW(System.String,System.Byte[],System.String[])", void(ScriptObject*, ScriptString*, ScriptArray*, ScriptArray*))(
        this, url, postData, iHeaders);
}

void WWW::Dispose() { ORVEX_ICALL("OrvexEngine.WWW::DestroyWWW(System.Boolean)", void(ScriptObject*, int32_t))(this, 1); }
bool WWW::get_isDone() { return ORVEX_ICALL("OrvexEngine.WWW::get_isDone()", int32_t(ScriptObject*))(this) != 0; }
float WWW::get_progress() { return ORVEX_ICALL("OrvexEngine.WWW::get_progress()", float(ScriptObject*))(this); }

ScriptRef<ScriptString> WWW::get_error()
{
    return ScriptRef<ScriptString>::Adopt(ORVEX_ICALL("OrvexEngine.WWW::get_error()", ScriptString*(ScriptObject*))(this));
}

ScriptRef<ScriptArray> WWW::get_bytes()
{
    return ScriptRef<ScriptArray>::Adopt(static_cast<ScriptArray*>(ORVEX_ICALL("OrvexEngine.WWW::get_bytes()", ScriptObject*(ScriptObject*))(this)));
}

ScriptRef<ScriptString> WWW::get_responseHeadersString()
{
    return ScriptRef<ScriptString>::Adopt(ORVEX_ICALL("OrvexEngine.WWW::get_responseHeadersString()", ScriptString*(ScriptObject*))(this));
}

// Parses the header block anew on each call. Null header text still raises after completion,
// through ParseResponseHeaders.
ScriptRef<StringDictionary> WWW::get_responseHeaders()
{
    if (!get_isDone())
        ScriptRaise(OrvexException::New(kHeadersNotDone));
    ScriptRef<ScriptString> text = get_responseHeadersString();
    return ParseResponseHeaders(text.Get());
}

// The result is never null, so get_text calls through it directly. The exceptions of
// get_responseHeaders pass through to the caller.
const TextEncoding* WWW::GetTextEncoding()
{
    ScriptRef<StringDictionary> headers = get_responseHeaders();
    std::string unknown;
    // The parser stores upper-case keys, so this mixed-case lookup relies on the dictionary
    // ignoring letter case.
    const TextEncoding* encoding = EncodingOfContentType(headers->Find("Content-Type"), &unknown);
    if (encoding == nullptr)
    {
        const std::string message = std::string(kUnknownCharsetPrefix) + unknown + kUnknownCharsetSuffix;
        Debug::Log(ScriptStringNew(message.c_str()).Get());
        return TextEncoding::UTF8();
    }
    return encoding;
}

// Takes what follows the first '=' after "charset", so text/html; Charset="UTF-8" names UTF-8. A
// missing parameter falls back to UTF-8 here, whereas null is kept for a name that was read but
// not known, which lets GetTextEncoding log it.
const TextEncoding* WWW::EncodingOfContentType(const ScriptString* contentType, std::string* unknownName)
{
    if (contentType == nullptr)
        return TextEncoding::UTF8();
    const std::u16string value = Chars(contentType);
    const size_t charset = FindIgnoringCase(value, kCharsetName);
    if (charset == std::u16string::npos)
        return TextEncoding::UTF8();
    const size_t equals = value.find(u'=', charset);
    if (equals == std::u16string::npos)
        return TextEncoding::UTF8();
    std::u16string name = value.substr(equals + 1);
    // The three passes peel from the outside in: blanks around the value, then quotes, then blanks
    // inside the quotes, so = " utf-8 " yields utf-8.
    Trim(name, &IsSpace);
    Trim(name, [](char16_t c) { return c == u'\'' || c == u'"'; });
    Trim(name, &IsSpace);
    const size_t semicolon = name.find(u';');
    if (semicolon != std::u16string::npos)
        name.resize(semicolon);
    ScriptRef<ScriptString> nameText = StringOf(name);
    const std::string utf8 = ScriptStringToUtf8(nameText.Get());
    // A charset name is ASCII; anything else cannot name an encoding.
    bool ascii = true;
    for (char16_t c : name)
        ascii = ascii && c < 0x80;
    const TextEncoding* encoding = ascii ? TextEncoding::GetEncoding(utf8) : nullptr;
    if (encoding == nullptr && unknownName != nullptr)
        *unknownName = utf8;
    return encoding;
}

// Tests for completion itself, so that the caller gets this message and not the one of
// get_responseHeaders.
ScriptRef<ScriptString> WWW::get_text()
{
    if (!get_isDone())
        ScriptRaise(OrvexException::New(kTextNotDone));
    ScriptRef<ScriptArray> bytes = get_bytes();
    return GetTextEncoding()->GetString(ByteArrayData(bytes.Get()), ByteArrayLength(bytes.Get()));
}

ScriptRef<Texture2D> WWW::GetTexture(bool markNonReadable)
{
    ScriptObject* texture = ORVEX_ICALL("OrvexEngine.WWW::GetTexture(System.Boolean)", ScriptObject*(ScriptObject*, int32_t))(this, markNonReadable ? 1 : 0);
    return ScriptRef<Texture2D>::Adopt(static_cast<Texture2D*>(texture));
}

void WWW::LoadImageIntoTexture(Texture2D* texture)
{
    ORVEX_ICALL("OrvexEngine.WWW::LoadImageIntoTexture(OrvexEngine.Texture2D)", void(ScriptObject*, ScriptObject*))(this, texture);
}

// Entry i fills slots 2i and 2i + 1, so the pairs A: 1 and B: 2 become A, 1, B, 2. An empty
// dictionary gives an empty array, not null.
ScriptRef<ScriptArray> WWW::FlattenHeaders(StringDictionary* headers)
{
    if (headers == nullptr)
        return nullptr;
    const size_t count = size_t(headers->get_Count());
    ScriptRef<ScriptArray> flat = ScriptArrayNew(ScriptGetCorlibClasses().string, count * 2);
    for (size_t i = 0; i < count; ++i)
    {
        flat->At<ScriptRef<ScriptString>>(2 * i) = ScriptRef<ScriptString>(headers->KeyAt(i));
        flat->At<ScriptRef<ScriptString>>(2 * i + 1) = ScriptRef<ScriptString>(headers->ValueAt(i));
    }
    return flat;
}

// Only the first line can be the status line; other lines count only if they hold ": ". The lines
// "HTTP/1.1 200 OK", "Set-Cookie: a" and "set-cookie: b" give STATUS = "HTTP/1.1 200 OK" and
// SET-COOKIE = "a, b", repeated headers being joined in order of arrival.
ScriptRef<StringDictionary> WWW::ParseResponseHeaders(const ScriptString* text)
{
    if (text == nullptr)
        RaiseScriptException(ScriptGetCorlibClasses().argumentException, kNullHeaderText);
    ScriptRef<StringDictionary> headers = StringDictionary::New(true);
    const std::u16string all = Chars(text);
    size_t position = 0;
    bool first = true;
    ScriptRef<ScriptString> separator = ScriptStringNew(kListSeparator);
    while (position < all.size())
    {
        // A line ends at CR, LF or CR LF.
        size_t end = position;
        while (end < all.size() && all[end] != u'\r' && all[end] != u'\n')
            ++end;
        const std::u16string line = all.substr(position, end - position);
        // Each branch moves the position forward, which is what ends the outer loop. CR LF is
        // consumed as a pair; otherwise its LF would be read as an extra empty line.
        if (end == all.size())
            position = end;
        else if (all[end] == u'\r' && end + 1 < all.size() && all[end + 1] == u'\n')
            position = end + 2;
        else
            position = end + 1;
        const bool statusCandidate = first;
        first = false;
        // A line shorter than the prefix, even an empty one, simply compares unequal.
        if (statusCandidate && line.compare(0, sizeof(kStatusLinePrefix) - 1, std::u16string(kStatusLinePrefix, kStatusLinePrefix + sizeof(kStatusLinePrefix) - 1)) == 0)
        {
            headers->set_Item(ScriptStringNew(kStatusKey).Get(), StringOf(line).Get());
            continue;
        }
        // Splits at the first colon followed by a space, so the value may hold more of them: "A:
        // b: c" gives key A and value "b: c". A line "A:" with nothing after it is skipped.
        const size_t colon = line.find(u": ");
        if (colon == std::u16string::npos)
            continue;
        ScriptRef<ScriptString> key = ScriptStringToUpperInvariant(StringOf(line.substr(0, colon)).Get());
        std::u16string value = line.substr(colon + 2);
        if (const ScriptString* stored = headers->Find(key.Get()))
            value = Chars(stored) + Chars(separator.Get()) + value;
        headers->set_Item(key.Get(), StringOf(value).Get());
    }
    return headers;
}

// The order of the tests decides the result: an empty text gives an empty text even with a null
// encoding, while a non-empty one then gives null instead of raising.
ScriptRef<ScriptString> WWW::EscapeUrl(ScriptString* text, const TextEncoding* encoding)
{
    if (text == nullptr)
        return nullptr;
    if (text->m_Length == 0)
        return ScriptStringNew("");
    if (encoding == nullptr)
        return nullptr;
    return UrlTranscoder::UrlEncode(text, encoding);
}

// Text without '%' or '+' comes back as the same object, so its non-ASCII characters survive. Any
// other text goes through UrlDecode, which turns those characters into '?' and raises for a null
// encoding.
ScriptRef<ScriptString> WWW::UnescapeUrl(ScriptString* text, const TextEncoding* encoding)
{
    if (text == nullptr)
        return nullptr;
    const std::u16string chars = Chars(text);
    if (chars.find(u'%') == std::u16string::npos && chars.find(u'+') == std::u16string::npos)
        return ScriptRef<ScriptString>(text);
    return UrlTranscoder::UrlDecode(text, encoding);
}

void RegisterWWWClass(ScriptImage* image)
{
    ScriptClass* klass = RegisterScriptClassOf<WWW>(image, "OrvexEngine", "WWW", nullptr);
    // Offset 16 has to agree with where m_Ptr lies in the C++ struct, since both describe the same
    // slot.
    EnsureScriptField(klass, "m_Ptr", ScriptType{ kScriptTypeI, ScriptGetCorlibClasses().intPtr }, kScriptFieldPrivate, 16);
    klass->finalizer = &FinalizeWWW;
}
} // namespace OrvexEngine
