// The kit's lightweight database plug-in: a client that asks a remote table keeper to add or
// update a row (75), to send a table (76) or to remove a row (77); the keeper answers a query
// with the table (78), or says the table is unknown (79) or the password wrong (80). Rows are
// lists of named cells. The encodings are in docs/legacy-networking.md; decoding checks every
// length against the message. Call from the peer's thread.
#pragma once

#include "Platform/NetKit/Peer.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace netkit
{
enum : uint8_t
{
    kKitDatabaseUpdateRow = 75,
    kKitDatabaseQuery = 76,
    kKitDatabaseRemoveRow = 77,
    kKitDatabaseQueryResult = 78,
    kKitDatabaseUnknownTable = 79,
    kKitDatabaseIncorrectPassword = 80,
};

enum DatabaseCellKind : uint8_t
{
    kCellEmpty = 0,
    kCellNumeric = 1,
    kCellText = 2,
    kCellBinary = 3,
};

// The caller's protocol version, three bytes that follow the table name in every request so
// that the keeper can refuse requests of a version it does not speak.
using DatabaseVersion = std::array<uint8_t, 3>;

struct DatabaseCell
{
    std::string name;
    DatabaseCellKind kind = kCellEmpty;
    double number = 0.0;
    std::string text;
    std::vector<uint8_t> binary;

    static DatabaseCell Numeric(const char* name, double value);
    static DatabaseCell Text(const char* name, const std::string& value);
    static DatabaseCell Binary(const char* name, const void* data, size_t size);
    bool operator==(const DatabaseCell& o) const
    {
        return name == o.name && kind == o.kind && number == o.number && text == o.text && binary == o.binary;
    }
};

struct DatabaseRow
{
    uint32_t rowID = 0;
    std::vector<DatabaseCell> cells; // one per column, in column order
};

struct DatabaseTable
{
    std::vector<std::string> columns;
    std::vector<DatabaseRow> rows;
};

void WriteDatabaseCell(BitStream& out, const DatabaseCell& cell, bool withName);
bool ReadDatabaseCell(BitStream& in, DatabaseCell& cell, bool withName);
// 78's body: the column names, then each row's identifier and cells.
void WriteDatabaseTable(BitStream& out, const DatabaseTable& table);
bool ReadDatabaseTable(BitStream& in, DatabaseTable& table);

class LightweightDatabaseClient
{
public:
    void Attach(Peer& peer) { m_Peer = &peer; }
    void Detach() { m_Peer = nullptr; }
    bool IsAttached() const { return m_Peer != nullptr; }
    // Mode 1 adds the row when it has no identifier or the keeper does not know it.
    bool UpdateRow(const char* table, const DatabaseVersion& version, const char* password, uint8_t mode, bool hasRowID, uint32_t rowID,
                   const std::vector<DatabaseCell>& cells, const SystemAddress& to);
    // All columns, no filter, no row list.
    bool QueryTable(const char* table, const DatabaseVersion& version, const char* password, const SystemAddress& to);
    bool RemoveRow(const char* table, const DatabaseVersion& version, const char* password, uint32_t rowID, const SystemAddress& to);

private:
    bool Send(const BitStream& message, const SystemAddress& to);
    static void WriteHeader(BitStream& m, uint8_t identifier, const char* table, const DatabaseVersion& version, const char* password);
    Peer* m_Peer = nullptr;
};
} // namespace netkit
