// The lobby's per-kind table directories and table records, and the room-join flags: the state
// through which the lobby, the shared room-event store (NetworkEvents) and the lobby's join flows
// meet. The lobby creates and fills the directories; the records are the selections of
// NetworkEvents. Plain objects; main thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Game
{
// A listed table or room of one kind. Label is the text the selection operations overwrite;
// the other fields are the lobby's.
struct TableRecord
{
    std::string Label;
    std::string RoomName;
    std::string Host;
    int32_t Port = 0;
    bool Locked = false;
};

struct TableRecord0 : TableRecord {};
struct TableRecord1 : TableRecord {};
struct TableRecord2 : TableRecord {};
// Also the selected entry of NetworkEvents group F; the kind-4 join writes the four limits.
struct TableRecord4
{
    double LowerLimit = 0.0;
    double UpperLimit = 0.0;
    double FirstStake = 0.0;
    double SecondStake = 0.0;
    std::string Label;
};
struct TableRecord5 : TableRecord {};
struct TableRecord6 : TableRecord {};
struct TableRecord7 : TableRecord {};

// A directory: its one field, the records by key (table number for kind 0, text otherwise).
template<class Key, class Record>
struct TableDirectory
{
    using KeyType = Key;
    using RecordType = Record;
    std::map<Key, std::shared_ptr<Record>> Tables;
};

struct TableDirectory0 : TableDirectory<int32_t, TableRecord0> {};
struct TableDirectory1 : TableDirectory<std::string, TableRecord1> {};
struct TableDirectory2 : TableDirectory<std::string, TableRecord2> {};
struct TableDirectory4 : TableDirectory<std::string, TableRecord4> {};
struct TableDirectory5 : TableDirectory<std::string, TableRecord5> {};
struct TableDirectory6 : TableDirectory<std::string, TableRecord6> {};
struct TableDirectory7 : TableDirectory<std::string, TableRecord7> {};

// The class-wide join flags of the room-join flows: cleared by a flow right before it joins,
// set by NetworkEvents' room-joined handler for the kind chosen in the lobby; never cleared
// after use.
struct RoomJoinFlags
{
    static inline bool Flow1 = false; // kind 1
    static inline bool Flow2 = false; // kinds 2 and 3
    static inline bool Flow4 = false;
    static inline bool Flow5 = false;
    static inline bool Flow6 = false;
    static inline bool Flow7 = false;
    // The flag of a game kind, or null for a kind without one (0 and unknown kinds).
    static bool* ForKind(int32_t kind)
    {
        switch (kind)
        {
        case 1: return &Flow1;
        case 2:
        case 3: return &Flow2;
        case 4: return &Flow4;
        case 5: return &Flow5;
        case 6: return &Flow6;
        case 7: return &Flow7;
        default: return nullptr;
        }
    }
};
} // namespace Game
