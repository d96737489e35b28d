// ParseOutsideJson: parses outside JSON into a document of the JSON library under the rule of
// OutsideJson.h. The parse is iterative, so only the checks bound the depth the callers walk.
// Included only by the readers that parse outside JSON; any thread.
#pragma once

#include "Runtime/Core/OutsideJson.h"

#include <rapidjson/document.h>
#include <rapidjson/memorystream.h>

// Parses text into document with the library's flags extra (encoding validation, NaN, comments).
// A memory stream reads exactly text's bytes: the library's own length-taking parse would stop
// at a NUL byte and drop a byte-order mark one byte at a time. On a failure the document is null.
template<unsigned kExtraFlags = 0, class Document>
OutsideJsonStatus ParseOutsideJson(Document& document, std::string_view text, const char* reader)
{
    size_t begin = 0;
    OutsideJsonStatus status = CheckOutsideJsonText(text, reader, begin);
    if (!status)
    {
        document.SetNull();
        return status;
    }
    rapidjson::MemoryStream stream(text.data() + begin, text.size() - begin);
    document.template ParseStream<kExtraFlags | rapidjson::kParseIterativeFlag | rapidjson::kParseStopWhenDoneFlag, rapidjson::UTF8<>>(stream);
    if (document.HasParseError())
    {
        status = OutsideJsonFailure(document.GetParseError(), begin + document.GetErrorOffset(), reader,
                                    OutsideJsonCodeText(document.GetParseError()));
        document.SetNull();
        return status;
    }
    status = CheckOutsideJsonTail(text, begin + stream.Tell(), reader);
    if (!status)
        document.SetNull();
    return status;
}

// ParseOutsideJson for readers that answer only whether the text was read: a refusal is logged
// as a warning with its message (reader, bound, offset) and answers false.
template<unsigned kExtraFlags = 0, class Document>
bool ReadOutsideJson(Document& document, std::string_view text, const char* reader)
{
    const OutsideJsonStatus status = ParseOutsideJson<kExtraFlags>(document, text, reader);
    if (!status)
        LogOutsideJsonRefusal(status);
    return bool(status);
}
