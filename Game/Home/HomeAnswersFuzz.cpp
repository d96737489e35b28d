// Fuzz target: the home screen's answers. The first byte chooses the reader: from 0xC0 on, the
// amount-levels reply (JSON) and its command; below, by its value mod 3: 0, the notices answer
// (JSON); 1, the balance line; 2, the server-list reply, whose three lists (names, addresses,
// values) are the rest's lines, items split at ';' (a value that reads as a number goes in as
// one). Every notice item must be present, a balance amount and an accepted reply's amount
// finite, every entry must come from a name, and every left-out index must be one without a name.
#include "Game/Home/BalanceLine.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Home/HomeReplies.h"
#include "Game/Home/Notices.h"
#include "Game/Home/ServerList.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Game;
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] >= 0xC0)
    {
        (void)ReplyCommandOf(text);
        if (const std::optional<AmountLevels> levels = ParseAmountLevelsReply(text); levels && !std::isfinite(levels->amount))
            abort();
        return 0;
    }
    if (data[0] % 3 == 1)
    {
        if (const std::optional<BalanceLine> line = ParseBalanceLine(text); line && !std::isfinite(line->amount))
            abort();
        return 0;
    }
    if (data[0] % 3 == 0)
    {
        const std::optional<NoticeList> list = ParseNoticesAnswer(text);
        if (list && list->items)
            for (const auto& item : *list->items)
                if (!item)
                    abort();
        return 0;
    }
    const std::vector<std::string> lines = SplitFields(text, '\n');
    LegacyDataObject reply;
    const char* keys[] = { "names", "addresses", "values" };
    for (size_t k = 0; k < 3 && k < lines.size(); ++k)
    {
        LegacyList list;
        for (const std::string& item : SplitFields(lines[k], ';'))
        {
            char* end = nullptr;
            const double number = std::strtod(item.c_str(), &end);
            if (k == 2 && !item.empty() && end != nullptr && *end == '\0')
                list.emplace_back(number);
            else
                list.emplace_back(item);
        }
        reply.PutList(std::string(keys[k]), list);
    }
    ServerTable table;
    const ServerListIssues issues = ReadServerList(reply, table);
    const size_t names = lines.empty() ? 0 : SplitFields(lines[0], ';').size();
    if (table.size() != names)
        abort();
    for (int32_t index : issues.unnamed)
        if (index < int32_t(names))
            abort();
    for (int32_t index : issues.badValues)
        if (index >= int32_t(names))
            abort();
    return 0;
}
