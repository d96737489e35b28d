// The second table screen's requests against a dealer room, for the dealer's fuzz target: any
// request of the table's (and one it does not have) from three users, with any seat, chips,
// action and amount texts, between clock steps. After every step the ledger's balances and the
// table's chips together stay what they were, no stack goes below zero, and a hole-card push
// reaches the owner of that seat only.
#pragma once

#include "Game/Literals/TablePokerScreenLiterals.h"
#include "ServerClient/Data/TypedObject.h"
#include "Tools/GameServer/DealerScreens.h"
#include "Tools/GameServer/GameExtension.h"
#include "Tools/GameServer/Testing/FuzzBytes.h"

#include <memory>
#include <string>
#include <vector>

namespace gameserver::fuzzing
{
inline void FuzzTable2ScreenRequests(const uint8_t* data, size_t size)
{
    namespace lit = GameLiterals::TableViews;
    Bytes in{ data, size };
    auto ledger = std::make_shared<Ledger>();
    TableHouse house(ledger);
    TableRules rules;
    rules.bots = in.Byte() % 3;
    rules.smallBlind = 10;
    rules.bigBlind = 20;
    rules.minBuyIn = 100;
    rules.maxBuyIn = 2000;
    rules.turnMs = 1000;
    rules.botDelayMs = 100;
    rules.handPauseMs = 300;
    rules.seed = in.Byte();
    const std::string room = "t";
    house.AddTable(room, rules, 0);
    std::vector<SpokenReply> pushed;
    DealerScreens screens(house, *ledger, [&](const std::string& user, const std::string& command, const std::shared_ptr<TypedObject>& params) {
        pushed.push_back({ user, command, params });
    });
    const std::vector<std::string> users = { "p0", "p1", "p2", "bot1", "bot2" };
    auto total = [&] {
        int64_t sum = house.Dealer(room)->ChipsOnTable() - house.HouseRefills(room);
        for (const std::string& user : users)
            sum += ledger->Balance(house.Account(room, user));
        return sum;
    };
    const int64_t start = total();
    const char* const commands[] = { lit::kCmdTableState, lit::kCmdKeepAlive, lit::kCmdSeatRequest, lit::kCmdSitDown,      lit::kCmdStandUp,
                                     lit::kCmdBuyChips,   lit::kCmdPlayerAction, lit::kCmdJackpotChoice, lit::kCmdChat, lit::kCmdAmountRequest,
                                     lit::kCmdSticker,    "t2.unknown" };
    const char* const texts[] = { "", "0", "1", "3", "6", "7", "-1", "100", "2000", "2001", "abc", "12x", "99999999999999999999", "call", "raise", "fold", "a_b" };
    auto text = [&] {
        const uint8_t pick = in.Byte();
        return pick & 0x80 ? std::to_string(int(in.Short())) : std::string(texts[pick % std::size(texts)]);
    };
    int64_t now = 0;
    for (int op = 0; op < 1000 && in.More(); ++op)
    {
        const uint8_t code = in.Byte();
        const std::string user = users[in.Byte() % 3];
        if (code % 4 == 0)
        {
            now += int64_t(in.Byte()) * 50;
            screens.Tick(now);
        }
        else
        {
            const char* command = commands[in.Byte() % std::size(commands)];
            std::vector<RequestValue> values;
            for (const char* key : { lit::kKeySeat, lit::kKeyChips, lit::kKeyAction, lit::kKeyActionAmount, lit::kKeyChatText, lit::kKeySticker })
                if (in.Byte() & 1)
                    values.push_back({ key, 8, text() });
            std::vector<TableScreenReply> replies;
            const bool answered = screens.Request(user, room, command, values, &replies, now);
            Check(answered == (std::string(command) != "t2.unknown"));
        }
        Check(total() == start);
        for (const DealerSeat& seat : house.Dealer(room)->Seats())
            Check(seat.stack >= 0);
        for (const SpokenReply& r : pushed)
            if (r.command == lit::kCmdDeal)
            {
                const std::shared_ptr<TypedObject> deal = r.params->GetObject(lit::kKeyReplyData);
                // A deal is the board's (no seat), the user's own hole cards, or a deal of no cards
                // (a watcher's: it shows the backs of the seats in the hand, at any seat).
                bool noCards = false;
                if (deal)
                    if (const IntArrayRef cards = deal->GetIntArray(lit::kKeyCards))
                        noCards = cards->empty();
                Check(deal && (deal->GetInt(lit::kKeySeat) == lit::kBoardSeat || deal->GetInt(lit::kKeySeat) == house.Dealer(room)->SeatOf(r.user) + 1 || noCards));
            }
        pushed.clear();
    }
}
} // namespace gameserver::fuzzing
