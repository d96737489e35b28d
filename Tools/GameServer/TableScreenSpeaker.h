// The first table screen's speaker for a dealer room: the dealer's events as the replies that
// screen reads, each in its envelope (status, message, data), to every user watching the room.
// Seats count from 1 on the wire; cards are suit x 100000 + rank; action, option and category
// codes as docs/table-dealer-rules.md gives them. Hole cards go to their owner only; bots get
// nothing, until nobody can bet any more: the hands still in play are then turned up (each seat's
// cards to everyone but their owner). A hand's result goes out per pot once the hand has ended. Not wired to a protocol
// service yet. Runs on the server's event-loop thread only.
#pragma once

#include "Tools/GameServer/Dealer/TableDealer.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class TypedObject;

namespace gameserver
{
struct SpokenReply
{
    std::string user;
    std::string command;
    std::shared_ptr<TypedObject> params;
};

class TableScreenSpeaker
{
public:
    static int32_t CardCode(Card card);
    static int32_t ActionCode(ActionKind action);
    static int32_t OptionCode(const ActionOptions& options, int64_t stack);
    // Shared with the three-card screen's speaker: card codes; an enveloped reply to every
    // watcher, or to the one user when he watches.
    static std::vector<int32_t> CardCodes(const std::vector<Card>& cards);
    static void ToAll(std::vector<SpokenReply>& out, const std::vector<std::string>& watchers, const char* command,
                      const std::shared_ptr<TypedObject>& data);
    static void ToOne(std::vector<SpokenReply>& out, const std::vector<std::string>& watchers, const std::string& user, const char* command,
                      const std::shared_ptr<TypedObject>& data);

    // The replies of one event to the watchers (the users in the room), in send order. Only
    // what the event carries is read: the dealer may have moved on by the time it is spoken.
    std::vector<SpokenReply> Speak(const DealerEvent& event, const std::vector<std::string>& watchers);
    // The state request's answer, mid-hand too: the table's snapshot (the user's own cards in
    // his entry, no one else's) and the board dealt so far.
    static std::vector<SpokenReply> State(const TableDealer& dealer, const std::string& tableName, const std::string& user);

    // How long a broke player's rebuy offer stays open.
    static constexpr int32_t kRebuySeconds = 20;

private:
    // This hand's hole cards by seat (the owner's name with them), for the best-hand notes.
    std::map<int, DealerEvent> m_Hole;
    // When nobody can bet any more: the hands in play are then turned up, each to the others.
    RunOutWatch m_RunOut;
    // This hand's, until it ends: the pots won (and the returned bet), the shown hands and the
    // final pots.
    HandOutcome m_Outcome;
    std::vector<int64_t> m_Pots;
};
} // namespace gameserver
