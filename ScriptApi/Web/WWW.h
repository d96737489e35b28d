// WWW: the legacy request a script starts by constructing it (a POST when it carries at least
// one byte of post data, otherwise a GET) and polls until done; then it reads the body as
// bytes, as text in the response's charset, or as a texture. The engine's request is the
// object's own (its handle at +16), released by Dispose (cancelling a transfer in progress) or
// at finalization. The script side flattens request headers, parses the response-header
// block into upper-case keys and picks the body's text encoding. Main thread.
#pragma once

#include "ScriptApi/Core/StringDictionary.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ScriptApi/Web/TextEncoding.h"

#include <string>

namespace OrvexEngine
{
struct WebForm;

struct WWW : ScriptObject
{
    void* m_Ptr; // the engine's request

    static ScriptRef<WWW> New(ScriptString* url);
    static ScriptRef<WWW> New(ScriptString* url, ScriptArray* postData);
    static ScriptRef<WWW> New(ScriptString* url, ScriptArray* postData, StringDictionary* headers);
    static ScriptRef<WWW> New(ScriptString* url, WebForm* form);

    void InitWWW(ScriptString* url, ScriptArray* postData, ScriptArray* iHeaders);
    void Dispose();
    bool get_isDone();
    float get_progress();
    ScriptRef<ScriptString> get_error();
    ScriptRef<ScriptArray> get_bytes();
    ScriptRef<ScriptString> get_responseHeadersString();
    // Raises OrvexException until the request is done.
    ScriptRef<StringDictionary> get_responseHeaders();
    ScriptRef<ScriptString> get_text();
    // The charset of the Content-Type header; UTF-8 when there is none, or (with one log line)
    // when the text-encoding library does not know it.
    const TextEncoding* GetTextEncoding();
    ScriptRef<Texture2D> GetTexture(bool markNonReadable);
    ScriptRef<Texture2D> get_texture() { return GetTexture(false); }
    void LoadImageIntoTexture(Texture2D* texture);

    // Keys and values alternate (null for a null dictionary).
    static ScriptRef<ScriptArray> FlattenHeaders(StringDictionary* headers);
    static ScriptRef<StringDictionary> ParseResponseHeaders(const ScriptString* text);
    // The encoding a Content-Type value names: UTF-8 for none (or no value, or no charset
    // parameter); null, with the name read, when the text-encoding library does not know it.
    static const TextEncoding* EncodingOfContentType(const ScriptString* contentType, std::string* unknownName);
    static ScriptRef<ScriptString> EscapeUrl(ScriptString* text) { return EscapeUrl(text, TextEncoding::UTF8()); }
    static ScriptRef<ScriptString> EscapeUrl(ScriptString* text, const TextEncoding* encoding);
    static ScriptRef<ScriptString> UnescapeUrl(ScriptString* text) { return UnescapeUrl(text, TextEncoding::UTF8()); }
    static ScriptRef<ScriptString> UnescapeUrl(ScriptString* text, const TextEncoding* encoding);
    static const TextEncoding* get_protocolEncoding() { return TextEncoding::ASCII(); }
};

void RegisterWWWClass(ScriptImage* engineImage);
} // namespace OrvexEngine
