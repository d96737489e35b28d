// Fuzz target: the input as UTF-16 text (pairs of bytes, little-endian) through the rich-text
// parser; every change it keeps must lie in the text and the kept markup must nest.
#include "Runtime/TextRendering/RichText.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint16_t> text(size / 2);
    if (!text.empty())
        std::memcpy(text.data(), data, text.size() * 2);
    dynamic_array<TextFormatChange> changes(kMemTempAlloc);
    ParseRichText(text.data(), int32_t(text.size()), changes);
    for (const TextFormatChange& change : changes)
        if (change.start < 0 || change.start >= int32_t(text.size()) || change.length < 0 || change.start + change.length > int32_t(text.size()) + 1)
            std::abort();
    if (!ValidateTagNesting(changes))
        std::abort();
    return 0;
}
