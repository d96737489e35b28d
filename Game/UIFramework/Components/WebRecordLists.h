// The game web service's plain record lists: records separated by "#", fields by ",". Here are
// the readers the record board and the history lists share (plain C++, no script objects, so
// the fuzz target runs them as they are), the number reading and formatting of their fields, and
// the addresses of the lists' requests. Main thread for the address; the readers anywhere.
#pragma once

#include "Runtime/Core/PercentEncoding.h"

#include <optional>
#include <string>
#include <vector>

namespace Game
{
// The answer trimmed of white space, one trailing "#" dropped, split at every "#" (an empty
// answer gives one empty record).
std::vector<std::string> SplitWebRecords(const std::string& answer);
// A record's fields, split at every ",".
std::vector<std::string> SplitWebFields(const std::string& record);

// A number field as the class library's double parser reads it with thousands allowed: group
// separators and white space ignored, one decimal number; none for anything else.
std::optional<double> ReadWebNumber(const std::string& text);
// The field read as a number and written as the game's amount text; none when it is no number.
std::optional<std::string> ParseAndFormat(const std::string& text);

// One record of the record board: fields 0, 1 and 3, and field 2 as an amount text.
struct BoardRecordFields
{
    std::string first;
    std::string second;
    std::string sectionCode;
    std::string amountText;
};

// Every record of a board answer, or none with the reason when a record has fewer than four
// fields or its amount is no number (nothing is kept of a list that fails).
std::optional<std::vector<BoardRecordFields>> ReadBoardRecords(const std::string& answer, std::string* error);

// The record lists' addresses: the session's web address (SessionManager::GetUrl, the chosen
// web server and the request path) followed by the list's own path.
struct WebRecordService
{
    static std::string Address(const std::string& path);
};
} // namespace Game
