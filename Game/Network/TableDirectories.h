// The lobby's per-kind table directories and table records, and the room-join flags: the state
// through which the lobby, the shared room-event store (NetworkEvents) and the lobby's join flows
// meet. The lobby creates and fills the directories; the records are the selections of
// NetworkEvents. Plain objects; main thread.
#pragma once

#include "Game/Network/InsertionOrderedMap.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Game
{
// A listed table or room of one kind. Label is the text the selection operations overwrite (the
// room text); RoomName, Host and Port are the room's name and game server. The lobby's room
// lists fill the rest; records are created empty.
struct TableRecord
{
    std::string Label;
    std::string RoomName;
    std::string Host;
    int32_t Port = 0;
    bool Locked = false;
    int32_t players = 0;
    double amountA = 0.0;
    double amountB = 0.0;
    double amountC = 0.0;
};

// List 0, keyed by the room id.
struct TableRecord0 : TableRecord
{
    int32_t id = 0;
    double amountD = 0.0;
    int32_t maxPlayers = 0;
};
// List 1: markValue is 9 when the name holds the list's marker, else 20.
struct TableRecord1 : TableRecord
{
    float markValue = 0.0f;
    int32_t id = 0;
    int32_t maxPlayers = 0;
};
// Lists 2 to 6 keep the seat count as the decimal text the replies carry.
struct TableRecord2 : TableRecord
{
    std::string maxPlayers;
};
// List 3; also the selected entry of NetworkEvents group F; the kind-4 join writes the four
// limits.
struct TableRecord4 : TableRecord
{
    double LowerLimit = 0.0;
    double UpperLimit = 0.0;
    double FirstStake = 0.0;
    double SecondStake = 0.0;
    std::string maxPlayers;
    int32_t id = 0;
    double extraValue = 0.0; // written only by the text-row loader
};
struct TableRecord5 : TableRecord2 {};
struct TableRecord6 : TableRecord2 {};
struct TableRecord7 : TableRecord2 {};

// A directory: its one field, the records by key (room id for list 0, the name otherwise) in
// the order the keys were first added (loaders replace a key's record in place and append new
// keys; a sort builds the directory anew in its order).
template<class Key, class Record>
struct TableDirectory
{
    using KeyType = Key;
    using RecordType = Record;
    using MapType = InsertionOrderedMap<Key, std::shared_ptr<Record>>;
    InsertionOrderedMap<Key, std::shared_ptr<Record>> Tables;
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
