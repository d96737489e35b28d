// A master server for the tests, over the peer kit on 127.0.0.1: it keeps one table of host
// rows per game type through the lightweight database requests (75 add or update a row,
// answered with 200 and the row identifier for a new row; 76 query, answered with 78 or 79;
// 77 remove), each with the table name and the client's three version bytes first; it
// records every request's identifier and version. A row has 13 columns: its own four (sender
// address, GUID, row identifier, update count), the 8 host cells as sent, and a host text.
// Serviced by its owner's loop.
#pragma once

#include "Platform/NetKit/LightweightDatabase.h"
#include "Platform/NetKit/Peer.h"
#include "Runtime/LegacyNetworking/MasterServerInterface.h"

#include <map>
#include <string>
#include <vector>

namespace networksessiontest
{
// Requests come in through Service(), change m_Tables and are answered within the same call; a
// test reads the tables, counters and request list between calls. There is no locking, so both
// belong on one thread.
class FakeMasterServer
{
public:
    FakeMasterServer() { m_Started = m_Peer.Startup(8, 0, "127.0.0.1"); }
    ~FakeMasterServer() { m_Peer.Shutdown(0); }
    bool IsStarted() const { return m_Started; }
    netkit::SystemAddress Address() const
    {
        netkit::SystemAddress a;
        a.FromString("127.0.0.1");
        a.port = m_Peer.GetBoundPort();
        return a;
    }
    size_t UpdateCount() const { return m_Updates; }
    size_t QueryCount() const { return m_Queries; }
    struct Request
    {
        uint8_t identifier;
        netkit::DatabaseVersion version;
    };
    const std::vector<Request>& Requests() const { return m_Requests; }
    // Asking for a table that does not exist creates it empty, and a query for it then gets a
    // table result instead of the unknown-table answer. The reference survives new tables being
    // added to the map, but Service() may change the rows behind it.
    const std::vector<netkit::DatabaseRow>& Rows(const std::string& table) { return m_Tables[table]; }

    void Service()
    {
        while (netkit::Packet* p = m_Peer.Receive())
        {
            Handle(*p);
            m_Peer.DeallocatePacket(p);
        }
    }

    // The order has to match the cells Handle() stores: the server's four, the client's eight,
    // then the host text, 4 + 8 + 1 = 13.
    static std::vector<std::string> Columns()
    {
        return { "System address", "GUID", "Row ID", "Updates", "NAT", "Game name", "Connected players", "Player limit", "Password protected",
                 "IP address", "Port", "Comment", "Host text" };
    }

private:
    static bool ReadText(netkit::BitStream& in, std::string& text)
    {
        char buffer[netkit::kMaxCompressedTextBytes];
        if (!in.ReadCompressedText(buffer, sizeof(buffer)))
            return false;
        text = buffer;
        return true;
    }

    void Handle(const netkit::Packet& p)
    {
        // The range test relies on the three request identifiers, 75 to 77, being consecutive.
        // Other packets, such as connection events, are dropped unrecorded.
        if (p.length == 0 || p.data[0] < netkit::kKitDatabaseUpdateRow || p.data[0] > netkit::kKitDatabaseRemoveRow)
            return;
        netkit::BitStream in(p.data, p.length, false);
        in.IgnoreBits(8);
        std::string table, password;
        netkit::DatabaseVersion version{};
        ReadText(in, table);
        in.ReadBytes(version.data(), version.size());
        // Read to move the stream on to the fields of the particular request.
        ReadText(in, password);
        // Recorded before the branches, so a query for an unknown table is listed too.
        m_Requests.push_back(Request{ p.data[0], version });
        if (p.data[0] == netkit::kKitDatabaseUpdateRow)
        {
            ++m_Updates;
            uint8_t mode = 0, count = 0;
            bool hasRow = false;
            uint32_t rowID = 0;
            in.ReadUInt8(mode);
            in.ReadBit(hasRow);
            if (hasRow)
                in.ReadUInt32(rowID);
            in.ReadUInt8(count);
            std::vector<netkit::DatabaseCell> cells(count);
            for (netkit::DatabaseCell& cell : cells)
                netkit::ReadDatabaseCell(in, cell, true);
            std::vector<netkit::DatabaseRow>& rows = m_Tables[table];
            netkit::DatabaseRow* row = nullptr;
            // An update that names no row, or one no longer in this table, leaves row null and so
            // gets a new row, a new identifier and a reply. A match is overwritten in place
            // without a reply.
            for (netkit::DatabaseRow& r : rows)
                if (hasRow && r.rowID == rowID)
                    row = &r;
            if (row == nullptr)
            {
                rows.push_back(netkit::DatabaseRow{ m_NextRow++, {} });
                // Taken after the push_back, which may move the rows; the vector does not grow
                // again while the pointer is in use.
                row = &rows.back();
                // The identifier's low byte goes last: the first row is answered with 0, 0, 0, 1.
                uint8_t reply[5] = { kIdMasterServerRowIdentifier, 0, 0, 0, uint8_t(row->rowID) };
                m_Peer.Send(reply, 5, netkit::kPriorityHigh, netkit::kReliableOrdered, 0, p.systemAddress, false);
            }
            // Replaces the whole row, so an update has to carry the full set of host cells. The
            // update count is server-wide: after two rows are sent once each, the second shows 2.
            row->cells = { netkit::DatabaseCell::Binary("System address", &p.systemAddress, 6), netkit::DatabaseCell::Text("GUID", p.guid.ToString()),
                           netkit::DatabaseCell::Numeric("Row ID", row->rowID), netkit::DatabaseCell::Numeric("Updates", double(m_Updates)) };
            for (const netkit::DatabaseCell& cell : cells)
                row->cells.push_back(cell);
            row->cells.push_back(netkit::DatabaseCell::Text("Host text", "host-" + std::to_string(row->rowID)));
            return;
        }
        if (p.data[0] == netkit::kKitDatabaseQuery)
        {
            ++m_Queries;
            netkit::BitStream reply;
            // find() does not add a missing table as operator[] would, which keeps the
            // unknown-table answer reachable.
            auto found = m_Tables.find(table);
            if (found == m_Tables.end())
                reply.WriteUInt8(netkit::kKitDatabaseUnknownTable);
            else
            {
                reply.WriteUInt8(netkit::kKitDatabaseQueryResult);
                netkit::WriteDatabaseTable(reply, netkit::DatabaseTable{ Columns(), found->second });
            }
            m_Peer.Send(reply, netkit::kPriorityHigh, netkit::kReliableOrdered, 0, p.systemAddress, false);
            return;
        }
        if (p.data[0] == netkit::kKitDatabaseRemoveRow)
        {
            uint32_t rowID = 0;
            in.ReadUInt32(rowID);
            // A table emptied by a removal stays in the map, so a later query gets a result with
            // no rows.
            std::vector<netkit::DatabaseRow>& rows = m_Tables[table];
            // Row identifiers are unique, so at most one row matches and the shift after the erase
            // cannot hide a second match.
            for (size_t i = 0; i < rows.size(); ++i)
                if (rows[i].rowID == rowID)
                    rows.erase(rows.begin() + std::ptrdiff_t(i));
        }
    }

    netkit::Peer m_Peer;
    bool m_Started = false;
    std::map<std::string, std::vector<netkit::DatabaseRow>> m_Tables;
    // Shared by all tables and not wound back by a removal, so an old identifier does not come to
    // name another row.
    uint32_t m_NextRow = 1;
    size_t m_Updates = 0;
    size_t m_Queries = 0;
    std::vector<Request> m_Requests;
};
} // namespace networksessiontest
