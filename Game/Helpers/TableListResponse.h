// The web service's table lists as records: a finished list request's result code and its text
// read as records separated by '#', fields by ',', pairs inside a field by '/', and a game-server
// address as host ':' port. A record without a name field, or a kind without a record type, is
// logged and left out; an unreadable number is logged and read as 0. These are the web lists'
// own records (Game::WebLists), not the lobby's table directory. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Game::WebLists
{
struct WebTask;

// Result codes of a web response.
enum WebResultCode : int32_t
{
    kNoResult = -8999,
    kReading = -1,
    kSuccess = 0,
    kCancelled = 7,
};
std::string ResultCodeName(int32_t code);

// The list kinds of the web service; the member name is sent, not the number.
std::string RequestKindName(int32_t kind);
inline constexpr int32_t kKindTablesA = 11;
inline constexpr int32_t kKindTablesB = 12;

struct ServerEndpoint
{
    std::string host;
    int32_t port = 9339;
    std::optional<std::string> tag;
    int32_t kind = 0; // 0 default, 1 read from a table record

    bool IsValid() const { return !host.empty() && port > 0; }
    std::string ToString() const;
};

struct TableRecord
{
    int32_t id = 0;
    std::string name;
    int32_t players = 0;
    int32_t maxPlayers = 0;
    bool statusFlag = false;
    std::shared_ptr<ServerEndpoint> endpoint;
    bool marked = false;

    virtual ~TableRecord() = default;
    bool IsFull() const { return players >= maxPlayers; }
    bool HasEndpoint() const { return endpoint && endpoint->IsValid(); }
    // The base reads nothing: the not-implemented error.
    virtual void Parse(const std::string& text);
    virtual std::string ToString() const;
};

// The records of kinds 11 and 12: two amounts, a range pair and an extra amount.
struct TableRecordWithAmounts : TableRecord
{
    double amountA = 0.0;
    double amountB = 0.0;
    double rangeLow = 0.0;
    double rangeHigh = 0.0;
    double extraAmount = 0.0;

    // Fields id, name, amount A, amount B, range "low/high", players "n/max", "host:port";
    // fewer than two fields is the index error.
    void Parse(const std::string& text) override;
    std::string ToString() const override;
};
struct TableRecordA : TableRecordWithAmounts
{
};
struct TableRecordB : TableRecordWithAmounts
{
};

struct WebResponse
{
    bool success = false;
    int32_t code = kNoResult;
    std::optional<std::string> message;

    void MarkSuccess();
    std::string ToString() const;
};

struct TableListResponse : WebResponse
{
    int32_t kind = -1;
    std::string name;
    std::vector<std::shared_ptr<TableRecord>> items;

    TableListResponse() = default;
    explicit TableListResponse(int32_t listKind, std::string listName = std::string()) : kind(listKind), name(std::move(listName)) {}
    // The finished request's error, or its text read as records.
    void Parse(const WebTask& task);
    // The same from the error and the text directly.
    void Parse(const std::optional<std::string>& error, const std::optional<std::string>& text);
    std::string ToString() const;
};
} // namespace Game::WebLists
