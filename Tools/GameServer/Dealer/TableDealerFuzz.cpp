// Random sit-downs, leaves (drops are leaves to the dealer), actions with any amounts, top-ups
// and clock steps against one dealer table. After every command the chips on the table must be
// exactly those brought in less those stood up with, no stack may go below zero, and every
// finished hand's record must add up. Every event is spoken by the table speakers (the older
// one in table A2's and table B's words, and the second table screen's), whose hole cards must
// reach their owner only. Then the same input plays the banker rooms' requests
// (Testing/BankerFuzzing.h) and the second table screen's requests against a dealer room
// (Testing/Table2ScreenFuzzing.h).
#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Literals/ThreeCardTableLiterals.h"
#include "Tools/GameServer/Dealer/TableDealer.h"
#include "Tools/GameServer/Testing/BankerFuzzing.h"
#include "Tools/GameServer/Testing/FuzzBytes.h"
#include "Tools/GameServer/Ledger.h"
#include "Tools/GameServer/Testing/Table2ScreenFuzzing.h"
#include "Tools/GameServer/Table2ScreenSpeaker.h"
#include "Tools/GameServer/TableA2Speaker.h"
#include "Tools/GameServer/TableScreenSpeaker.h"
#include "Tools/GameServer/ThreeCardScreenSpeaker.h"

#include "ServerClient/Data/TypedObject.h"

#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <string>

namespace tabledealerfuzz
{
using Reader = gameserver::fuzzing::Bytes;
using gameserver::fuzzing::Check;
} // namespace tabledealerfuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace tf = tabledealerfuzz;
    tf::Reader in { data, size };
    gameserver::TableRules rules;
    const uint8_t shape = in.Byte();
    rules.kind = shape & 1 ? gameserver::TableKind::ThreeCard : gameserver::TableKind::Holdem;
    rules.seats = 2 + (shape >> 1) % 8;
    rules.smallBlind = 1 + in.Byte() % 20;
    rules.bigBlind = rules.smallBlind * 2;
    rules.ante = in.Byte() % 30;
    rules.minBuyIn = 1;
    rules.maxBuyIn = 5000;
    rules.turnMs = 1000;
    rules.botDelayMs = (shape >> 4) * 100;
    rules.handPauseMs = 500;
    rules.seed = in.Byte();
    gameserver::TableDealer dealer(rules);
    gameserver::TableScreenSpeaker first;
    gameserver::TableA2Speaker older(rules, nullptr);
    // Table B's words, with the balances its winner replies show each watcher.
    gameserver::Ledger ledger;
    gameserver::TableA2Speaker olderB(rules, &ledger, gameserver::OlderTable::B);
    gameserver::ThreeCardScreenSpeaker threeCard(rules);
    gameserver::Table2ScreenSpeaker second;
    const std::vector<std::string> watchers = { "p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9", "watcher" };
    int64_t now = 0;
    int64_t brought = 0;
    int64_t taken = 0;
    for (int op = 0; op < 2000 && in.More(); ++op)
    {
        const uint8_t code = in.Byte();
        const std::string name = "p" + std::to_string(in.Byte() % 10);
        switch (code % 7)
        {
        case 0:
            dealer.Sit(name, in.Short(), (code & 0x80) != 0, now);
            break;
        case 1:
            dealer.Leave(name, now);
            break;
        case 2:
        case 3:
        {
            const auto kind = gameserver::RequestKind(in.Byte() % 5);
            const int64_t amount = in.Short();
            // Aim most actions at the seat whose turn it is.
            const int turn = dealer.TurnSeat();
            const std::string actor = (code & 0x40) && turn >= 0 ? dealer.Seats()[size_t(turn)].name : name;
            dealer.Act(actor, { kind, amount }, now);
            break;
        }
        case 4:
            now += int64_t(in.Byte()) * 50;
            dealer.Advance(now);
            break;
        case 5:
            dealer.SitBack(name);
            break;
        case 6:
        {
            const int64_t amount = in.Short();
            if (dealer.TopUp(name, amount))
                brought += amount;
            break;
        }
        }
        for (const gameserver::DealerEvent& e : dealer.TakeEvents())
        {
            const bool hole = e.type == gameserver::DealerEventType::HoleCards;
            for (const gameserver::SpokenReply& r : first.Speak(e, watchers))
                tf::Check(!hole || r.user == e.name);
            for (const gameserver::LegacySpokenReply& r : older.Speak(e, watchers))
                tf::Check(!hole || r.user == e.name);
            for (const gameserver::LegacySpokenReply& r : olderB.Speak(e, watchers))
                tf::Check(!hole || r.user == e.name);
            for (const gameserver::SpokenReply& r : threeCard.Speak(e, watchers))
            {
                // The others hear of a third card, without its faces.
                const TypedObjectRef data = r.params->GetObject(GameLiterals::TableScreen::kKeyData);
                tf::Check(!hole || r.user == e.name || (data && data->GetIntArray(GameLiterals::ThreeCardTable::kKeyCards)->empty()));
            }
            for (const gameserver::SpokenReply& r : second.Speak(e, watchers))
                tf::Check(!hole || r.user == e.name);
            if (e.type == gameserver::DealerEventType::Seated)
                brought += e.amount;
            else if (e.type == gameserver::DealerEventType::StoodUp)
                taken += e.amount;
        }
        tf::Check(dealer.ChipsOnTable() == brought - taken);
        for (const gameserver::DealerSeat& s : dealer.Seats())
            tf::Check(s.stack >= 0 && s.contributed >= 0);
        for (const gameserver::HandRecord& r : dealer.TakeRecords())
        {
            const int64_t put = std::accumulate(r.contributions.begin(), r.contributions.end(), int64_t(0));
            const int64_t pots = std::accumulate(r.pots.begin(), r.pots.end(), int64_t(0));
            int64_t paid = 0;
            for (const gameserver::PotPayout& p : r.payouts)
                paid += p.amount;
            tf::Check(put == pots + r.returned && pots == paid);
        }
    }
    // The banker rooms' requests on the same input (table A's, then table C's), then the second
    // table screen's requests to a dealer room.
    gameserver::fuzzing::FuzzBankerRooms(data, size);
    gameserver::fuzzing::FuzzBankerRooms(data, size, true);
    gameserver::fuzzing::FuzzTable2ScreenRequests(data, size);
    return 0;
}
