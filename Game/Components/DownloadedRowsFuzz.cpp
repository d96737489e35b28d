// Fuzz target: text through the downloaded-list reader. Every row it keeps must be made of
// fields (no separator inside its second to fourth texts), its first text must be the no-date
// marker or a one-day range, and a short row ends the reading.
#include "Game/Components/DownloadedRows.h"

#include "Game/Literals/ComponentsLiterals.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Game;
    namespace lit = GameLiterals::Components;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const DownloadedRows result = SplitDownloadedRows(text);
    for (const TextRow& row : result.rows)
    {
        for (const std::string* field : { &row.second, &row.third, &row.fourth })
            if (field->find_first_of("#,") != std::string::npos)
                abort();
        if (row.first == lit::kNoDateMarker)
            continue;
        // Two moments around the separator, then the suffix.
        const std::string suffix = lit::kRangeSuffix;
        if (row.first.size() < suffix.size() || row.first.compare(row.first.size() - suffix.size(), suffix.size(), suffix) != 0 ||
            row.first.find(lit::kRangeSeparator) == std::string::npos)
            abort();
    }
    // Every answer has at least one row, read or short; the reading stops at the first short row.
    if (result.rows.empty() && !result.shortRow)
        abort();
    if (result.shortRow && *result.shortRow != result.rows.size())
        abort();
    return 0;
}
