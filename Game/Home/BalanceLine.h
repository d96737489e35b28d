// The balance line the home screen downloads: comma-separated fields, field 4 (from 0) the
// account's number, field 5 its amount. Read with one culture-free reader; a line of five fields
// or fewer gives none (the home screen then changes nothing but its count-up), and so does a line
// whose two fields are no numbers, which also sets *malformed (the home screen's download then
// fails there, as a parse failure ends it). Any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Game
{
struct BalanceLine
{
    int32_t number = 0;
    double amount = 0.0;
};

std::optional<BalanceLine> ParseBalanceLine(const std::string& text, bool* malformed = nullptr);
} // namespace Game
