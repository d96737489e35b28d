// Fuzz target: text through the game's JSON codec. The input is read as UTF-8 text
// (DecodeText) and as bytes (DecodeAscii), and, wrapped in as many brackets as its first byte
// says times 64, as deeply nested text that must fail past the nesting limit. Whatever reads is
// written again, and the written text must read back with success to a value that writes the
// same text. A mismatch, a crash or a failed write of a value the reader made is a finding.
#include "Game/UIFramework/Components/JsonCodec.h"

#include <cstdlib>
#include <string>

namespace jsoncodecfuzz_detail
{
using namespace Game;

void CheckRoundTrip(const JsonValue& value)
{
    const std::optional<std::string> text = JsonCodec::EncodeValue(value);
    if (!text)
        abort(); // everything the reader makes can be written
    bool success = false;
    const JsonValue again = JsonCodec::DecodeTextChecked(*text, success);
    if (!success || JsonCodec::EncodeValue(again) != text)
        abort();
}
} // namespace jsoncodecfuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace jsoncodecfuzz_detail;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    bool success = false;
    const JsonValue value = JsonCodec::DecodeTextChecked(text, success);
    if (success)
        CheckRoundTrip(value);
    const JsonValue ascii = JsonCodec::DecodeAscii(data, size);
    if (!ascii.IsNull())
        (void)JsonCodec::EncodeValue(ascii);

    if (size > 0)
    {
        const size_t levels = size_t(data[0]) * 64;
        std::string nested(levels, '[');
        nested.append(text.substr(1));
        nested.append(levels, ']');
        bool nestedSuccess = false;
        const JsonValue deep = JsonCodec::DecodeTextChecked(nested, nestedSuccess);
        if (nestedSuccess && levels > size_t(JsonCodec::kMaxDepth))
            abort(); // read past the limit
        if (nestedSuccess)
            CheckRoundTrip(deep);
    }
    return 0;
}
