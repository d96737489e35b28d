/*
 * Turns the outcome of a finished list request into a result code, a message and table records.
 * TableListResponse::Parse settles a request error or an empty text first, then cuts the body into
 * records and lets each record's own Parse read its fields. A record that raises an error is
 * logged and dropped while the loop goes on, so one bad record does not cost the others. The
 * helpers at the top do the tolerant number reading, and the ToString methods build readable text
 * from the same members.
 */
#include "Game/Helpers/TableListResponse.h"

#include "Game/Tables/Shared/NumberText.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Helpers/WebListClient.h"
#include "Game/Literals/WebPagesLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Runtime/Core/Logging.h"

#include <stdexcept>

#include <charconv>

namespace Game::WebLists
{
namespace tablelistresponse
{
namespace lit = GameLiterals::WebListTexts;

// Plain engine log lines: the lists are read without the script runtime too.
void Warn(const std::string& text)
{
    WarningString(text.c_str());
}

void Error(const std::string& text)
{
    ErrorString(text.c_str());
}

// Accepts the text only if the number uses it up: " 12 " gives 12, while "12a", "" and a value
// beyond 32 bits give false. from_chars takes no leading '+', so it is stepped over here.
bool ReadInt(const std::string& text, int32_t& value)
{
    const std::string t = TrimBlanks(text);
    const char* begin = t.data();
    if (!t.empty() && t[0] == '+')
        ++begin;
    const auto [end, error] = std::from_chars(begin, t.data() + t.size(), value);
    return !t.empty() && error == std::errc() && end == t.data() + t.size();
}

// A real zero and an unreadable text return the same value; the log line with the field's name is
// what tells them apart.
double Number(const std::string& text, const char* field)
{
    double value = 0.0;
    // Any number style: blanks around, a sign, group separators, a decimal point, an exponent.
    if (NumberText::TryParseAmount(text, value))
        return value;
    Warn(std::string(lit::kRecordFieldWarning) + field + ": " + text);
    return 0.0;
}

int32_t Integer(const std::string& text, const char* field)
{
    int32_t value = 0;
    if (ReadInt(text, value))
        return value;
    Warn(std::string(lit::kRecordFieldWarning) + field + ": " + text);
    return 0;
}

void RemoveAll(std::string& text, const std::string& piece)
{
    // An empty piece is found at every position and erases nothing, so without this return the
    // loop would not end.
    if (piece.empty())
        return;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at))
        text.erase(at, piece.size());
}

const char* Bool(bool value)
{
    return value ? "True" : "False";
}
} // namespace tablelistresponse

std::string ResultCodeName(int32_t code)
{
    switch (code)
    {
    case kNoResult: return "NoResult";
    case kReading: return "Reading";
    case kSuccess: return "Success";
    case kCancelled: return "Cancelled";
    default: return std::to_string(code);
    }
}

std::string RequestKindName(int32_t kind)
{
    static const char* const kNames[] = { "None",     "Rooms",   "Games",  "Friends",   "Ranks",   "History",  "News",
                                          "Rewards",  "Events",  "Shop",   "Messages",  "TablesA", "TablesB" };
    // The bound 12 is the last index of kNames and has to move with the array; 11 gives "TablesA",
    // while -1 or 13 comes out as the number itself.
    return kind >= 0 && kind <= 12 ? kNames[kind] : std::to_string(kind);
}

std::string ServerEndpoint::ToString() const
{
    return FormatComposite(GameLiterals::WebListTexts::kEndpointFormat,
                           { host, std::to_string(port), tag.value_or(""), kind == 1 ? "Record" : "Default" });
}

void TableRecord::Parse(const std::string&)
{
    RaiseNotImplementedError("The method or operation is not implemented.");
}

std::string TableRecord::ToString() const
{
    namespace tl = tablelistresponse;
    return FormatComposite(GameLiterals::WebListTexts::kRecordFormat, { std::to_string(id), name, std::to_string(players), std::to_string(maxPlayers),
                                                                       tl::Bool(marked), endpoint ? endpoint->ToString() : std::string() });
}

void TableRecordWithAmounts::Parse(const std::string& text)
{
    namespace tl = tablelistresponse;
    namespace lit = GameLiterals::WebListTexts;
    const std::vector<std::string> f = SplitFields(text, ',');
    // SplitFields returns at least one field even for an empty text, so f[0] exists. An unreadable
    // id does not stop the record.
    if (!tl::ReadInt(f[0], id))
    {
        tl::Warn(std::string(lit::kRecordIdWarning) + text);
        id = 0;
    }
    // Has to come before f[1] is touched. The error ends this Parse and is caught in
    // TableListResponse::Parse.
    if (f.size() < 2)
        RaiseIndexError();
    // Looked for before the lines below erase the markers from the shown name; afterwards only
    // this flag tells that one was there.
    marked = f[1].find(lit::kNameMarkerA) != std::string::npos || f[1].find(lit::kNameMarkerB) != std::string::npos;
    std::string shown = f[1];
    tl::RemoveAll(shown, lit::kNameMarkerA);
    tl::RemoveAll(shown, lit::kNameMarkerB);
    tl::RemoveAll(shown, lit::kNameStrip);
    name = TrimBlanks(shown);
    // From here on a record may stop after any field, and the members of the absent ones keep
    // their values. "7,Oak,5,10" sets id, name and both amounts and leaves range, players and
    // endpoint alone.
    if (f.size() < 3)
        return;
    amountA = tl::Number(f[2], "amountA");
    if (f.size() < 4)
        return;
    amountB = tl::Number(f[3], "amountB");
    if (f.size() < 5)
        return;
    const std::vector<std::string> range = SplitFields(f[4], '/');
    rangeLow = tl::Number(range[0], "rangeLow");
    if (range.size() > 1)
        rangeHigh = tl::Number(range[1], "rangeHigh");
    extraAmount = 0.0;
    if (f.size() < 6)
        return;
    const std::vector<std::string> seats = SplitFields(f[5], '/');
    players = tl::Integer(seats[0], "players");
    if (seats.size() > 1)
        maxPlayers = tl::Integer(seats[1], "maxPlayers");
    if (f.size() < 7)
        return;
    endpoint = std::make_shared<ServerEndpoint>();
    const std::vector<std::string> address = SplitFields(f[6], ':');
    endpoint->host = address[0];
    // An address without ':' keeps ServerEndpoint's default port, but an unreadable port becomes
    // 0, which makes IsValid false.
    if (address.size() > 1)
        endpoint->port = tl::Integer(address[1], "port");
    endpoint->kind = 1;
}

std::string TableRecordWithAmounts::ToString() const
{
    // The qualified call runs the base version and puts its whole text in as value 0; an
    // unqualified one would call this method again without end.
    return FormatComposite(GameLiterals::WebListTexts::kRecordFormatFull, { TableRecord::ToString(), PlainNumberText(amountA), PlainNumberText(amountB),
                                                                           PlainNumberText(rangeLow), PlainNumberText(rangeHigh),
                                                                           PlainNumberText(extraAmount) });
}

void WebResponse::MarkSuccess()
{
    success = true;
    message = std::string();
    code = kSuccess;
}

std::string WebResponse::ToString() const
{
    return FormatComposite(GameLiterals::WebListTexts::kResponseFormat, { tablelistresponse::Bool(success), ResultCodeName(code), message.value_or("") });
}

void TableListResponse::Parse(const WebTask& task)
{
    Parse(task.error, task.text);
}

void TableListResponse::Parse(const std::optional<std::string>& error, const std::optional<std::string>& text)
{
    namespace tl = tablelistresponse;
    namespace lit = GameLiterals::WebListTexts;
    // An error settles the response before the text is looked at. Only the exact cancel text gives
    // kCancelled; other errors give kNoResult.
    if (error && !error->empty())
    {
        code = *error == lit::kRequestCancelledText ? kCancelled : kNoResult;
        message = *error;
        return;
    }
    code = kReading;
    // No text counts as an empty list, not as a failure.
    if (!text || text->empty())
    {
        MarkSuccess();
        return;
    }
    std::string body = TrimBlanks(*text);
    if (!body.empty() && body.back() == '#')
        body.pop_back();
    for (const std::string& part : SplitFields(body, '#'))
    {
        if (part.empty())
            continue;
        std::shared_ptr<TableRecord> record;
        if (kind == kKindTablesB)
            record = std::make_shared<TableRecordB>();
        else if (kind == kKindTablesA)
            record = std::make_shared<TableRecordA>();
        else
        {
            tl::Warn(std::string(lit::kUnknownKindWarning) + RequestKindName(kind));
            continue;
        }
        try
        {
            record->Parse(part);
            // Reached only if Parse returned, so a record that failed halfway is not added.
            items.push_back(std::move(record));
        }
        catch (...)
        {
            // The failure's two descriptions: its message, then its full text form.
            tl::Error(std::string(lit::kRecordFailurePrefix) + RequestKindName(kind) + lit::kRecordFailureMid + CurrentFailureMessage() +
                      lit::kListJoin + CurrentFailureText());
        }
    }
    // Success means the body was gone through; records dropped above do not change it, so items
    // may hold fewer records than the text did.
    MarkSuccess();
}

std::string TableListResponse::ToString() const
{
    namespace lit = GameLiterals::WebListTexts;
    std::string joined;
    for (size_t i = 0; i < items.size(); ++i)
        joined += (i > 0 ? std::string(lit::kListJoin) : std::string()) + items[i]->ToString();
    return FormatComposite(lit::kListResponseFormat, { ResultCodeName(code), message.value_or(""), RequestKindName(kind), name, joined });
}
} // namespace Game::WebLists
