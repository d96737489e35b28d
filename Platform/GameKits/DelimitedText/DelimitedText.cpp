/*
 * Splits delimited text into records of string fields in one forward pass, then converts single
 * fields to typed values through the ConvertField overloads. Reading leaves field text untrimmed,
 * and conversion ignores outer blanks for numbers and bools only. Malformed quoting and
 * unconvertible fields both throw DelimitedTextError.
 */
#include "Platform/GameKits/DelimitedText/DelimitedText.h"

#include <charconv>

namespace GameKits
{
std::vector<std::vector<std::string>> ReadDelimitedRecords(const std::string& text, char delimiter, int64_t maxRecords)
{
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    // Tells a blank line, which yields no record, from a line holding just "", which yields one
    // empty field.
    bool fieldStarted = false; // the record has content (a field or a delimiter)
    size_t i = 0;
    const size_t n = text.size();
    auto endRecord = [&] {
        if (fieldStarted)
        {
            record.push_back(std::move(field));
            records.push_back(std::move(record));
        }
        // The moves leave both strings and vectors unspecified, so they are cleared before reuse.
        record.clear();
        field.clear();
        fieldStarted = false;
    };
    // Text past the limit is not examined, so an unterminated quote there goes unreported; a limit
    // of zero or less gives no records.
    while (i < n && int64_t(records.size()) < maxRecords)
    {
        const char c = text[i];
        // A quote opens a quoted part only while the field is empty; in ab"c it is an ordinary
        // character.
        if (c == '"' && field.empty())
        {
            fieldStarted = true;
            ++i;
            bool closed = false;
            while (i < n)
            {
                if (text[i] == '"')
                {
                    // A doubled quote stands for one: "a""b" gives a"b. Delimiters and line breaks
                    // in here are plain text.
                    if (i + 1 < n && text[i + 1] == '"')
                    {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                field += text[i++];
            }
            if (!closed)
                throw DelimitedTextError("An unterminated quoted field in record " + std::to_string(records.size() + 1) + ".");
            continue;
        }
        if (c == delimiter)
        {
            fieldStarted = true;
            // The field after the last delimiter is added by endRecord, so "a," gives two fields,
            // the second empty.
            record.push_back(std::move(field));
            field.clear();
            ++i;
            continue;
        }
        if (c == '\r' && i + 1 < n && text[i + 1] == '\n')
        {
            endRecord();
            i += 2;
            continue;
        }
        if (c == '\n')
        {
            endRecord();
            ++i;
            continue;
        }
        fieldStarted = true;
        field += c;
        ++i;
    }
    // The last record may lack a line break.
    if (int64_t(records.size()) < maxRecords)
        endRecord();
    return records;
}

namespace
{
std::string Trimmed(const std::string& text)
{
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

template<class N>
void ConvertNumber(const std::string& text, N& out)
{
    std::string trimmed = Trimmed(text);
    // from_chars rejects a leading plus sign.
    if (!trimmed.empty() && trimmed[0] == '+')
        trimmed.erase(0, 1);
    const char* first = trimmed.data();
    const char* last = first + trimmed.size();
    N value{};
    const auto result = std::from_chars(first, last, value);
    // The whole text must be consumed: for an integer, "3.5" stops at the point and throws, as
    // does an out-of-range value. The output is then left unchanged.
    if (trimmed.empty() || result.ec != std::errc() || result.ptr != last)
        throw DelimitedTextError("The field \"" + text + "\" is not a number of its column's type.");
    out = value;
}
} // namespace

void ConvertField(const std::string& text, std::string& out) { out = text; }
void ConvertField(const std::string& text, int32_t& out) { ConvertNumber(text, out); }
void ConvertField(const std::string& text, int64_t& out) { ConvertNumber(text, out); }
void ConvertField(const std::string& text, double& out) { ConvertNumber(text, out); }
void ConvertField(const std::string& text, float& out) { ConvertNumber(text, out); }

void ConvertField(const std::string& text, bool& out)
{
    const std::string trimmed = Trimmed(text);
    if (trimmed == "true" || trimmed == "True" || trimmed == "1")
        out = true;
    else if (trimmed == "false" || trimmed == "False" || trimmed == "0")
        out = false;
    else
        throw DelimitedTextError("The field \"" + text + "\" is not a bool.");
}
} // namespace GameKits
