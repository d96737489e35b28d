// Fuzz target: text through the game's JSON codec. The input is read as UTF-8 text
// (DecodeText) and as bytes (DecodeAscii), and, wrapped in as many brackets as its first byte
// says times 64, as deeply nested text that must fail past the nesting limit. Whatever reads is
// written again, and the written text must read back with success to a value that writes the
// same text. A mismatch, a crash or a failed write of a value the reader made is a finding.
// The same input goes through the web record-list readers: a board list that reads has one
// record per record line and amounts that read again as numbers, every field's number reads or
// is refused without a crash, and the percent-encoding of the input holds only unreserved
// characters and escapes and decodes back to the input.
#include "Game/UIFramework/Components/JsonCodec.h"
#include "Game/UIFramework/Components/WebRecordLists.h"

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

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void CheckRecordLists(const std::string& text)
{
    const std::vector<std::string> lines = SplitWebRecords(text);
    if (lines.empty())
        abort(); // an answer has at least one (maybe empty) record
    for (const std::string& line : lines)
        for (const std::string& field : SplitWebFields(line))
            (void)ParseAndFormat(field);
    std::string error;
    if (const auto records = ReadBoardRecords(text, &error))
    {
        if (records->size() != lines.size())
            abort();
        for (const BoardRecordFields& record : *records)
            if (!ReadWebNumber(record.amountText))
                abort(); // the amount text is a number again
    }
    else if (error.empty())
        abort(); // a refusal says why

    const std::string encoded = PercentEncode(text);
    std::string decoded;
    for (size_t i = 0; i < encoded.size(); ++i)
    {
        const char c = encoded[i];
        if (c == '%')
        {
            if (i + 2 >= encoded.size())
                abort();
            const int high = HexValue(encoded[i + 1]);
            const int low = HexValue(encoded[i + 2]);
            if (high < 0 || low < 0)
                abort();
            decoded.push_back(char(high * 16 + low));
            i += 2;
        }
        else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~')
            decoded.push_back(c);
        else
            abort(); // a reserved character left as it is
    }
    if (decoded != text)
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
    CheckRecordLists(std::string(text));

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
