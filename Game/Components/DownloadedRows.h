// The rows of a list downloaded from the game's web service (the information panel's list and
// the home screen's schedule): the answer, trimmed of white space and of one trailing '#', is
// split at '#' into rows and each row at ',' into fields. A row's first text is the first field
// when it is the no-date marker, otherwise that moment (read leniently on the local clock: a zone
// mark is converted to local time, a time alone is today (in the mark's zone when it has one), a
// date without its year this year, a year and month the first of that month, as the class
// library's now and the device's time zone give them; a text that is no moment reads
// as the minimum moment, 0001-01-01 00:00) shifted by 10 hours and shown as a one-day
// range, "yyyy-MM-dd HH:mm ~ yyyy-MM-dd HH:mm (UTC+10)"; its other texts are fields 2 to 4 as
// they are (later fields are ignored). A row of fewer than four fields (an empty row too) is a
// format error: ParseDownloadedRows raises the script runtime's index error and gives no row,
// not even those before it, so the caller stops before it changes its list (main thread).
#pragma once

#include "Game/Components/TextRowList.h"

#include <optional>
#include <string>
#include <vector>

namespace Game
{
struct DownloadedRows
{
    std::vector<TextRow> rows;
    std::optional<size_t> shortRow; // the first row of fewer than four fields: the rows before it
};

// The rows up to the first short row, and its index, without raising.
DownloadedRows SplitDownloadedRows(const std::string& answer);
// The rows; a short row raises the index error.
std::vector<TextRow> ParseDownloadedRows(const std::string& answer);
// The first text of a row from its first field.
std::string DownloadedMomentText(const std::string& field);
} // namespace Game
