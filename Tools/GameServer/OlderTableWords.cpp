#include "Tools/GameServer/OlderTableWords.h"

#include "Game/Literals/OlderTablesLiterals.h"

namespace gameserver
{
namespace oldertablewords
{
namespace A2L = GameLiterals::TableA2;
namespace TCL = GameLiterals::TableControllers;

// The card names' rank texts of the dealer's ranks (two ... ace).
const char* const kRankTexts[] = { TCL::CardRank2,  TCL::CardRank3,  TCL::CardRank4,  TCL::CardRank5, TCL::CardRank6,
                                   TCL::CardRank7,  TCL::CardRank8,  TCL::CardRank9,  TCL::CardRank10, TCL::CardRank11,
                                   TCL::CardRank12, TCL::CardRank13, TCL::CardRankAce };
// Table A2's suits by the dealer's (clubs, diamonds, hearts, spades): its names and numbers
// (0 spades, 1 hearts, 2 clubs, 3 diamonds).
const char* const kA2SuitTexts[] = { TCL::ActionCall, TCL::CardSuit3, TCL::CardSuit1, TCL::CardSuit0 };
constexpr int32_t kA2SuitNumbers[] = { 2, 3, 1, 0 };
// Table B names a card's image from its rank and suit numbers: the rank number read as the rank
// texts' own numbering (1 and 14 the ace letter, 2 to 13 the texts "2" to "K") and the suit
// number as the texts' order "s", "h", "c", "d" (from 0; past it nothing). The names differ for
// every card, which is all the best five's lighting needs.
const char* const kBNameSuits[] = { TCL::CardSuit0, TCL::CardSuit1, TCL::ActionCall, TCL::CardSuit3 };

const OlderTableWords kA2 = {
    OlderTable::A2,
    A2L::KeySeatEvent, A2L::CmdSitDownReply, A2L::CmdStandUp, A2L::CmdSeated, A2L::KeyBuyInOptions,
    A2L::CmdBet, A2L::CmdBetPlaced, A2L::CmdHoleCards, A2L::CmdBetLimits, A2L::CmdRiver, A2L::CmdRoundEnd, A2L::CmdWinner,
    A2L::CmdShowdown, A2L::CmdTopUpArmed,
    A2L::KeyWinAmount, A2L::KeyJackpotWin, A2L::KeyBestCards,
    "action_refused", A2L::TextSitRefused,
};

const OlderTableWords kB = {
    OlderTable::B,
    TCL::KeyEvent, TCL::KeySeatNumber, TCL::CmdSeatLeft, TCL::CmdPlayerSat, TCL::KeyTopUpLevels,
    TCL::CmdPlayerBet, TCL::LocBet, TCL::CmdOwnCards, TCL::CmdActionLimits, TCL::CmdRiverCard, TCL::CmdHandWon, TCL::TextWinners,
    TCL::CmdRevealHands, TCL::CmdTopUpReady,
    TCL::KeyWonAmount, TCL::KeyBonusAmount, TCL::KeyHandText,
    "action_refused", TCL::LocSeatNotice,
};
} // namespace oldertablewords

const OlderTableWords& OlderTableWords::For(OlderTable table)
{
    return table == OlderTable::B ? oldertablewords::kB : oldertablewords::kA2;
}

std::string OlderTableWords::RankText(Card card) const
{
    if (table == OlderTable::B)
        return std::to_string(RankNumber(card));
    return oldertablewords::kRankTexts[CardRank(card)];
}

std::string OlderTableWords::SuitText(Card card) const
{
    if (table == OlderTable::B)
        return std::to_string(SuitNumber(card));
    return oldertablewords::kA2SuitTexts[CardSuit(card)];
}

int32_t OlderTableWords::RankNumber(Card card) const
{
    // Table B's rank numbers run 1 (two) to 13 (ace), table A2's 2 to 14.
    return CardRank(card) + (table == OlderTable::B ? 1 : 2);
}

int32_t OlderTableWords::SuitNumber(Card card) const
{
    // Table B's suits run 1 clubs, 2 diamonds, 3 hearts, 4 spades: the dealer's order.
    return table == OlderTable::B ? CardSuit(card) + 1 : oldertablewords::kA2SuitNumbers[CardSuit(card)];
}

std::string OlderTableWords::CardName(Card card) const
{
    if (table == OlderTable::A2)
        return RankText(card) + SuitText(card);
    const int32_t rank = RankNumber(card);
    const int32_t suit = SuitNumber(card);
    std::string name = rank == 1 ? oldertablewords::TCL::CardRankAce : oldertablewords::kRankTexts[rank - 2];
    if (suit >= 0 && suit <= 3)
        name += oldertablewords::kBNameSuits[suit];
    return name;
}
} // namespace gameserver
