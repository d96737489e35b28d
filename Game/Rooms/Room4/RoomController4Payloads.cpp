/*
 * Describes room 4's reply payloads to the script runtime, so that the payload reader can fill
 * their C++ fields from JSON by name. Each struct becomes a script class under PayloadBase, and
 * each of its fields is tied to a key string and a script type. The classes live in the content
 * assembly's image, which also serves as the record of whether the work has been done.
 */
#include "Game/Rooms/Room4/RoomController4Payloads.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/ScriptBinding.h"

namespace Game
{
void RegisterRoom4PayloadClasses()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // room4parts::Read calls this before each payload it reads, so repeat calls must end here. The
    // first class registered below stands for the whole set: keep it first, and add new classes
    // after this check.
    if (ScriptClassFromName(image, "", "Room4SeatJoinPayload") != nullptr)
        return;
    // Has to come before the PayloadBase lookup, whose result is the parent of every class below.
    RegisterPayloadClasses();
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* base = ScriptClassFromName(image, "", "PayloadBase");
    // The structs hold each list as a plain ScriptArray, which does not name its element type;
    // that is stated only through these three array classes.
    ScriptClass* texts = ScriptArrayClassOf(c.string);
    ScriptClass* ints = ScriptArrayClassOf(c.int32);
    ScriptClass* doubles = ScriptArrayClassOf(c.doubleClass);

    ScriptClass* join = NewPayloadClass<Room4SeatJoinPayload>(image, "Room4SeatJoinPayload", base);
    // The string is the reply's key and must match it exactly, while the script type must fit the
    // member's C++ type.
    AddPayloadField(join, "seatNumber", c.int32, &Room4SeatJoinPayload::seatNumber);
    AddPayloadField(join, "amount", c.doubleClass, &Room4SeatJoinPayload::amount);
    AddPayloadField(join, "playerName", c.string, &Room4SeatJoinPayload::playerName);
    AddPayloadField(join, "avatarId", c.string, &Room4SeatJoinPayload::avatarId);

    ScriptClass* reset = NewPayloadClass<Room4RoundResetPayload>(image, "Room4RoundResetPayload", base);
    AddPayloadField(reset, "dealerSeatNumber", c.int32, &Room4RoundResetPayload::dealerSeatNumber);
    AddPayloadField(reset, "entries", texts, &Room4RoundResetPayload::entries);
    AddPayloadField(reset, "seatAmountTexts", texts, &Room4RoundResetPayload::seatAmountTexts);

    ScriptClass* countdown = NewPayloadClass<Room4CountdownPayload>(image, "Room4CountdownPayload", base);
    AddPayloadField(countdown, "value", c.int32, &Room4CountdownPayload::value);
    AddPayloadField(countdown, "dealerSeatNumber", c.int32, &Room4CountdownPayload::dealerSeatNumber);

    ScriptClass* hands = NewPayloadClass<Room4HandsPayload>(image, "Room4HandsPayload", base);
    AddPayloadField(hands, "points", ints, &Room4HandsPayload::points);
    AddPayloadField(hands, "cards1", ints, &Room4HandsPayload::cards1);
    AddPayloadField(hands, "cards2", ints, &Room4HandsPayload::cards2);
    AddPayloadField(hands, "results", doubles, &Room4HandsPayload::results);
    AddPayloadField(hands, "playerNames", texts, &Room4HandsPayload::playerNames);

    ScriptClass* cards = NewPayloadClass<Room4SeatCardsPayload>(image, "Room4SeatCardsPayload", base);
    AddPayloadField(cards, "seatNumber", c.int32, &Room4SeatCardsPayload::seatNumber);
    AddPayloadField(cards, "card1", c.int32, &Room4SeatCardsPayload::card1);
    AddPayloadField(cards, "card2", c.int32, &Room4SeatCardsPayload::card2);
    AddPayloadField(cards, "points", c.int32, &Room4SeatCardsPayload::points);

    AddPayloadField(NewPayloadClass<Room4BalanceListPayload>(image, "Room4BalanceListPayload", base), "balances", texts, &Room4BalanceListPayload::balances);

    ScriptClass* bet = NewPayloadClass<Room4SeatBetPayload>(image, "Room4SeatBetPayload", base);
    AddPayloadField(bet, "seatNumber", c.int32, &Room4SeatBetPayload::seatNumber);
    AddPayloadField(bet, "bets", doubles, &Room4SeatBetPayload::bets);
}
} // namespace Game
