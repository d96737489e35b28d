/*
 * Encodes and decodes database cells and tables, and builds the client's three requests. A cell is
 * a kind byte followed by a payload that depends on the kind; tables reuse the cell codec without
 * names, because the column list already carries them. The client methods write a common header,
 * append their own fields and pass the stream to the attached peer as a reliable ordered message.
 * Decoders return false on bad input and may then leave the output partly filled.
 */
#include "Platform/NetKit/LightweightDatabase.h"

#include <cstring>

namespace netkit
{
// The fields a kind does not use keep their defaults. That matters because operator== compares
// every field, whatever the kind.
DatabaseCell DatabaseCell::Numeric(const char* name, double value)
{
    DatabaseCell c;
    c.name = name;
    c.kind = kCellNumeric;
    c.number = value;
    return c;
}

DatabaseCell DatabaseCell::Text(const char* name, const std::string& value)
{
    DatabaseCell c;
    c.name = name;
    c.kind = kCellText;
    c.text = value;
    return c;
}

DatabaseCell DatabaseCell::Binary(const char* name, const void* data, size_t size)
{
    DatabaseCell c;
    c.name = name;
    c.kind = kCellBinary;
    c.binary.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    return c;
}

namespace
{
// The buffer has the codec's largest size, so a text written by WriteCompressedText fits.
bool ReadText(BitStream& in, std::string& text)
{
    std::vector<char> buffer(kMaxCompressedTextBytes);
    if (!in.ReadCompressedText(buffer.data(), buffer.size()))
        return false;
    text = buffer.data();
    return true;
}
} // namespace

// The reader must be given the same withName value, since nothing in the encoding tells whether a
// name is present. An empty cell is its kind byte alone.
void WriteDatabaseCell(BitStream& out, const DatabaseCell& cell, bool withName)
{
    if (withName)
        out.WriteCompressedText(cell.name.c_str());
    out.WriteUInt8(cell.kind);
    switch (cell.kind)
    {
    case kCellNumeric:
    {
        uint64_t bits;
        // The double travels as its bit pattern in network byte order: 1.0 is 0x3FF0000000000000
        // and is sent as 3F F0 and six zero bytes.
        std::memcpy(&bits, &cell.number, 8);
        out.WriteUInt64(bits);
        break;
    }
    case kCellText:
        out.WriteCompressedText(cell.text.c_str());
        break;
    case kCellBinary:
        out.WriteUInt32(uint32_t(cell.binary.size()));
        out.WriteBytes(cell.binary.data(), cell.binary.size());
        break;
    default:
        break;
    }
}

bool ReadDatabaseCell(BitStream& in, DatabaseCell& cell, bool withName)
{
    // Clearing first keeps values of an earlier read out of a reused cell.
    cell = DatabaseCell();
    if (withName && !ReadText(in, cell.name))
        return false;
    uint8_t kind = 0;
    if (!in.ReadUInt8(kind))
        return false;
    cell.kind = DatabaseCellKind(kind);
    switch (kind)
    {
    case kCellEmpty:
        return true;
    case kCellNumeric:
    {
        uint64_t bits = 0;
        if (!in.ReadUInt64(bits))
            return false;
        std::memcpy(&cell.number, &bits, 8);
        return true;
    }
    case kCellText:
        return ReadText(in, cell.text);
    case kCellBinary:
    {
        // The product is taken in 64 bits: a size of 0x20000000 times 8 would wrap to 0 in 32 bits
        // and pass the check.
        uint32_t size = 0;
        // The size comes from the sender: it must fit in what is left of the message.
        if (!in.ReadUInt32(size) || uint64_t(size) * 8 > in.GetNumberOfUnreadBits())
            return false;
        cell.binary.resize(size);
        return in.ReadBytes(cell.binary.data(), size);
    }
    default:
        return false;
    }
}

void WriteDatabaseTable(BitStream& out, const DatabaseTable& table)
{
    out.WriteUInt32(uint32_t(table.columns.size()));
    for (const std::string& column : table.columns)
        out.WriteCompressedText(column.c_str());
    out.WriteUInt32(uint32_t(table.rows.size()));
    for (const DatabaseRow& row : table.rows)
    {
        out.WriteUInt32(row.rowID);
        // The loop runs over the columns, not the row's cells, because the reader expects exactly
        // one cell per column and no count is sent. A short row is filled up with empty cells and
        // surplus cells are left out.
        for (size_t i = 0; i < table.columns.size(); ++i)
        {
            DatabaseCell empty;
            WriteDatabaseCell(out, i < row.cells.size() ? row.cells[i] : empty, false);
        }
    }
}

bool ReadDatabaseTable(BitStream& in, DatabaseTable& table)
{
    table = DatabaseTable();
    uint32_t columns = 0;
    // Every column name takes at least one byte, every row at least four and a byte a cell.
    if (!in.ReadUInt32(columns) || uint64_t(columns) * 8 > in.GetNumberOfUnreadBits())
        return false;
    table.columns.resize(columns);
    for (std::string& column : table.columns)
        if (!ReadText(in, column))
            return false;
    uint32_t rows = 0;
    // With 3 columns a row takes at least 32 + 24 = 56 bits, so a claim of 100 rows needs 5600
    // unread bits. Checking before the resize keeps a short message from causing a huge
    // allocation.
    if (!in.ReadUInt32(rows) || uint64_t(rows) * (32 + 8 * uint64_t(columns)) > in.GetNumberOfUnreadBits())
        return false;
    table.rows.resize(rows);
    for (DatabaseRow& row : table.rows)
    {
        if (!in.ReadUInt32(row.rowID))
            return false;
        row.cells.resize(columns);
        for (size_t i = 0; i < columns; ++i)
        {
            if (!ReadDatabaseCell(in, row.cells[i], false))
                return false;
            // Cells in a table travel without names, so the name is filled in from the column.
            row.cells[i].name = table.columns[i];
        }
    }
    return true;
}

bool LightweightDatabaseClient::Send(const BitStream& message, const SystemAddress& to)
{
    return m_Peer != nullptr && m_Peer->Send(message, kPriorityHigh, kReliableOrdered, 0, to, false);
}

// The version goes out as raw bytes between the two texts, and the text codec need not end on a
// byte boundary, so a reader has to take the fields in this order from a bit stream.
void LightweightDatabaseClient::WriteHeader(BitStream& m, uint8_t identifier, const char* table, const DatabaseVersion& version, const char* password)
{
    m.WriteUInt8(identifier);
    m.WriteCompressedText(table);
    m.WriteBytes(version.data(), version.size());
    m.WriteCompressedText(password);
}

bool LightweightDatabaseClient::UpdateRow(const char* table, const DatabaseVersion& version, const char* password, uint8_t mode, bool hasRowID,
                                          uint32_t rowID, const std::vector<DatabaseCell>& cells, const SystemAddress& to)
{
    BitStream m;
    WriteHeader(m, kKitDatabaseUpdateRow, table, version, password);
    m.WriteUInt8(mode);
    // The flag tells the reader whether 32 bits of row identifier follow; without it rowID is
    // ignored.
    m.WriteBit(hasRowID);
    if (hasRowID)
        m.WriteUInt32(rowID);
    m.WriteUInt8(uint8_t(cells.size()));
    for (const DatabaseCell& cell : cells)
        WriteDatabaseCell(m, cell, true);
    return Send(m, to);
}

bool LightweightDatabaseClient::QueryTable(const char* table, const DatabaseVersion& version, const char* password, const SystemAddress& to)
{
    BitStream m;
    WriteHeader(m, kKitDatabaseQuery, table, version, password);
    m.WriteUInt8(0); // columns: all
    m.WriteUInt8(0); // filters: none
    m.WriteUInt8(0); // rows: all
    return Send(m, to);
}

bool LightweightDatabaseClient::RemoveRow(const char* table, const DatabaseVersion& version, const char* password, uint32_t rowID,
                                          const SystemAddress& to)
{
    BitStream m;
    WriteHeader(m, kKitDatabaseRemoveRow, table, version, password);
    m.WriteUInt32(rowID);
    return Send(m, to);
}
} // namespace netkit
