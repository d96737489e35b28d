// The three-card table screen's speaker for a dealer room of the three-card game: the dealer's
// events as the replies that screen reads, each in the first table's envelope, to every user
// watching the room. Seats count from 1 and cards are coded as the first table's
// (TableScreenSpeaker); the action and option codes are the screen's own (ActionCode,
// OptionCode). The first two cards and the third go to their owner; the others hear only
// that a third card was dealt to the seat. At the hand's end the shown hands are revealed,
// then every pot's winners. Runs on the server's event-loop thread only.
#pragma once

#include "Tools/GameServer/Dealer/TableDealer.h"
#include "Tools/GameServer/TableScreenSpeaker.h"

#include <map>
#include <string>
#include <vector>

namespace gameserver
{
class ThreeCardScreenSpeaker
{
public:
    explicit ThreeCardScreenSpeaker(const TableRules& rules) : m_Rules(rules) {}

    std::vector<SpokenReply> Speak(const DealerEvent& event, const std::vector<std::string>& watchers);
    // The state request's answer: the table, its players and the dealer; mid-hand the asker's
    // own cards and the pots follow.
    static std::vector<SpokenReply> State(const TableDealer& dealer, const std::string& user);
    // The action code of a seat's action and the turn's option code, as the screen reads them.
    static int32_t ActionCode(ActionKind action);
    static int32_t OptionCode(const ActionOptions& options, int64_t stack);

private:
    TableRules m_Rules;
    // This hand's, until it ends: the pots won, the returned bet, the shown hands.
    HandOutcome m_Outcome;
};
} // namespace gameserver
