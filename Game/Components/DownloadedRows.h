// The rows of a list downloaded from the game's web service (the information panel's list and
// the home screen's schedule): the answer, trimmed of white space and of one trailing '#', is
// split at '#' into rows and each row at ',' into fields. A row's first text is the first field
// when it is the no-date marker, otherwise that moment (read leniently; a text that is no moment
// reads as the minimum moment, 0001-01-01 00:00) shifted by 10 hours and shown as a one-day
// range, "yyyy-MM-dd HH:mm ~ yyyy-MM-dd HH:mm (UTC+10)"; its other texts are fields 2 to 4 as
// they are (later fields are ignored). A row of fewer than four fields is left out with a
// warning line naming its index, so one bad row does not cost the others. ParseDownloadedRows
// logs through the script side: main thread.
#pragma once

#include "Game/Components/TextRowList.h"

#include <string>
#include <vector>

namespace Game
{
struct DownloadedRows
{
    std::vector<TextRow> rows;
    std::vector<size_t> leftOut; // indices of the rows of fewer than four fields
};

// The rows, and the rows left out, without logging (any thread).
DownloadedRows SplitDownloadedRows(const std::string& answer);
// The rows; a warning line for each row left out.
std::vector<TextRow> ParseDownloadedRows(const std::string& answer);
// The first text of a row from its first field.
std::string DownloadedMomentText(const std::string& field);
} // namespace Game
