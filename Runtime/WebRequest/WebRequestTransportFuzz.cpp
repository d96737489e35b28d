// Fuzz target: a server's answer as the shell's connection hands it to the transport. The input
// is the raw response (status line, header lines, body); its header block becomes the shell's
// text (the status line rewritten as "Status: ..."), every header goes through the set rules, and
// the body arrives in chunks whose sizes the body's own bytes choose, with the announced length
// from its Content-Length (which may lie). Checks what must hold whatever the server sent.
#include "Runtime/WebRequest/DownloadHandler.h"
#include "Runtime/WebRequest/HeaderHelper.h"
#include "Runtime/WebRequest/TransportiPhone.h"
#include "Runtime/WebRequest/WebRequestError.h"
#include "Runtime/WebRequest/WebRequestResponse.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>

namespace
{
int s_Token;

void InstallConnection()
{
    WebConnectionFunctions table;
    table.create = [](void*, const char*, const foundation::HeaderFields&, const char*) -> void* { return &s_Token; };
    table.isDone = [](void*) { return true; };
    SetWebConnectionFunctions(table);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool installed = (InstallConnection(), true);
    (void)installed;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t headEnd = input.find("\r\n\r\n");
    const std::string head = input.substr(0, headEnd);
    const std::string body = headEnd == std::string::npos ? std::string() : input.substr(headEnd + 4);

    // The shell's block: the status line first, then "Name: value" lines.
    const size_t firstBreak = head.find("\r\n");
    const std::string statusLine = head.substr(0, firstBreak);
    const size_t space = statusLine.find(' ');
    // HTTP status codes have three digits; the connection hands on nothing else.
    int64_t status = space == std::string::npos ? 200 : std::strtoll(statusLine.c_str() + space + 1, nullptr, 10);
    if (status < 100 || status > 999)
        status = 200;
    std::string shellText = "Status: " + statusLine + "\n";
    uint64_t announced = 0;
    HeaderHelper checked;
    size_t at = firstBreak == std::string::npos ? head.size() : firstBreak + 2;
    while (at < head.size())
    {
        const size_t end = std::min(head.find("\r\n", at), head.size());
        const std::string line = head.substr(at, end - at);
        const size_t colon = line.find(':');
        if (colon != std::string::npos)
        {
            const std::string name = line.substr(0, colon);
            const std::string value = line.substr(colon + 1);
            const int32_t code = checked.SetHeader(core::string(name.data(), name.size()), core::string(value.data(), value.size()));
            if (code != 0 && code != 32 && code != 33 && code != 34)
                __builtin_trap();
            const bool nameOK = HeaderHelper::IsValidName(name.data(), name.size());
            if (code == 0 && !(nameOK && HeaderHelper::IsValidValue(value.data(), value.size())))
                __builtin_trap();
            if (name == "Content-Length")
                announced = std::strtoull(value.c_str(), nullptr, 10);
        }
        shellText += line + "\n";
        at = end + 2;
    }
    // What was stored is written out and read back (a folded value may read as more lines).
    HeaderHelper reparsed;
    reparsed.ParseHeaders(checked.FormatHeaders().c_str());
    reparsed.ParseHeaders(head.c_str());

    TransportiPhone transport;
    ResponseHelper response;
    DownloadHandlerBuffer* buffer = new DownloadHandlerBuffer();
    transport.Send("http://fuzz/", TransportiPhone::kNoTimeout, 0, "", &checked, nullptr, buffer, &response, false);
    if (status >= 400)
        TransportOnError(&transport, static_cast<int32_t>(status), "status");
    TransportOnResponse(&transport, status, announced, shellText.c_str());
    size_t fed = 0;
    while (fed < body.size())
    {
        const size_t chunk = std::min<size_t>(body.size() - fed, 1 + static_cast<unsigned char>(body[fed]) % 97);
        TransportOnData(&transport, reinterpret_cast<const unsigned char*>(body.data() + fed), static_cast<uint32_t>(chunk),
                        static_cast<uint32_t>(announced));
        fed += chunk;
    }
    TransportOnFinished(&transport);

    // A redirect's body never reaches the handler; any other answer's does, whole.
    const uint64_t expected = StatusHelper::IsRedirectCode(status) ? 0 : body.size();
    if (buffer->GetDataSize() != expected || !buffer->IsDone())
        __builtin_trap();
    if (buffer->GetProgress() < 0.0f || buffer->GetProgress() > 1.0f)
        __builtin_trap();
    if (response.headers.FindHeader("Status") == nullptr)
        __builtin_trap();
    if (status >= 400 && transport.GetResultCode() != kWebErrorUnknown)
        __builtin_trap();
    buffer->Release();
    return 0;
}
