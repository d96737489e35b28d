// Fuzz target: random texts through the table-list reader and the login page's message and
// origin readers. The first byte picks the list kind (11, 12 or another) and whether the text
// is a failed request's error; the rest is the text. No record kept may hold a separator in
// its name, the response must end read (or failed, with no records), and a login message's arguments must
// come back from its own encoding.
#include "Game/Helpers/TableListResponse.h"
#include "Game/Helpers/WebLoginPanel.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/PercentEncoding.h"

#include <cstdlib>
#include <string>

namespace weblistsfuzz
{
bool Silence(const LogEntry&, void*) { return true; }
} // namespace weblistsfuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool silenced = [] {
        AddLogListener(&weblistsfuzz::Silence, nullptr);
        return true;
    }();
    (void)silenced;
    if (size == 0)
        return 0;
    const int32_t kinds[] = { 11, 12, 5 };
    const int32_t kind = kinds[data[0] % 3];
    const bool failed = (data[0] & 0x80) != 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    Game::WebLists::TableListResponse response(kind, "fuzz");
    if (failed)
        response.Parse(text, std::nullopt);
    else
        response.Parse(std::nullopt, text);
    if (!failed || text.empty())
    {
        if (!response.success || response.code != Game::WebLists::kSuccess)
            abort();
        for (const auto& record : response.items)
            if (record->name.find_first_of(",#") != std::string::npos)
                abort();
        if (kind == 5 && !response.items.empty())
            abort();
    }
    else if (response.success || !response.items.empty())
        abort();
    (void)response.ToString();

    // The login page's message: arguments survive their own encoding.
    const Game::WebPageMessage message = Game::ParseWebPageMessage(text);
    std::string again = PercentEncode(message.path);
    char separator = '?';
    for (const auto& [key, value] : message.arguments)
    {
        again += separator + PercentEncode(key) + "=" + PercentEncode(value);
        separator = '&';
    }
    const Game::WebPageMessage reread = Game::ParseWebPageMessage(again);
    if (reread.path != message.path || reread.arguments != message.arguments)
        abort();
    const std::string origin = Game::WebOrigin(text);
    if (!origin.empty() && Game::WebOrigin(origin) != origin)
        abort();
    return 0;
}
