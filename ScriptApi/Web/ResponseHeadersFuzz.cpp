// Fuzz target: a response-header block as the engine hands it over. The bytes are read as
// UTF-8 text and parsed into headers; the Content-Type's charset picks an encoding that decodes
// the bytes again; the bytes are URL-decoded, and URL encoding then decoding must give back
// exactly the input.
#include "Runtime/Core/Logging.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "ScriptApi/ScriptApi.h"
#include "ScriptApi/Web/UrlTranscoder.h"
#include "ScriptApi/Web/WWW.h"

#include <cstdlib>
#include <string>

namespace responseheadersfuzz_detail
{
bool Silence(const LogEntry&, void*) { return true; }

bool Start()
{
    AddLogListener(&Silence, nullptr);
    RegisterScriptApiClasses();
    InstallScriptingObjectInterface();
    StartScriptRuntime("Managed", "Managed", 0, nullptr);
    return true;
}
} // namespace responseheadersfuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace OrvexEngine;
    static const bool started = responseheadersfuzz_detail::Start();
    (void)started;
    ScriptRef<ScriptString> text = TextEncoding::UTF8()->GetString(data, size);
    ScriptRef<StringDictionary> headers = WWW::ParseResponseHeaders(text.Get());
    for (int32_t i = 0; i < headers->get_Count(); ++i)
        if (headers->KeyAt(size_t(i)) == nullptr || headers->ValueAt(size_t(i)) == nullptr)
            abort();
    std::string unknown;
    if (const TextEncoding* encoding = WWW::EncodingOfContentType(headers->Find("Content-Type"), &unknown))
        (void)encoding->GetString(data, size);
    const std::vector<uint8_t> decoded = UrlTranscoder::Decode(data, size, '%', '+');
    if (decoded.size() > size)
        abort();
    const std::vector<uint8_t> encoded = UrlTranscoder::UrlEncode(data, size);
    if (UrlTranscoder::Decode(encoded.data(), encoded.size(), '%', '+') != std::vector<uint8_t>(data, data + size))
        abort();
    return 0;
}
