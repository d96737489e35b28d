/*
 * Describes the third room's reply payloads to the script runtime, so that they can be found by
 * class name and their fields reached by name. After the check for an earlier run, the shared
 * payload classes are registered and their base is fetched, then each payload is created under
 * that base and its fields are attached. Two payloads keep a C++ array that is spread over several
 * numbered script fields; the others map one member to one field.
 */
#include "Game/Rooms/RoomController3Payloads.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/ScriptBinding.h"

#include <string>

namespace Game
{
namespace room3payloads
{
template<class T, class M>
void Field(ScriptClass* klass, const char* name, ScriptClass* type, M T::*member)
{
    ScriptAddField(klass, name, ScriptTypeOf(type), kScriptFieldPublic, ScriptFieldOffset(member));
}

// T ties the script class to its C++ struct, and the returned class is the one that Field must be
// given. Passing the class of another payload would compile, yet attach the field to the wrong
// class with an offset from a different struct.
template<class T>
ScriptClass* NewClass(ScriptImage* image, const char* name, ScriptClass* base)
{
    return OrvexEngine::RegisterScriptClassOf<T>(image, "", name, base);
}
} // namespace room3payloads

void RegisterRoom3PayloadClasses()
{
    namespace P = room3payloads;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // The first class registered below serves as the mark for all of them. It has to stay one that
    // this function itself creates, as a name registered elsewhere could end the call before the
    // room's payloads exist.
    if (ScriptClassFromName(image, "", "Room3SeatJoinPayload") != nullptr)
        return;
    RegisterPayloadClasses();
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* base = ScriptClassFromName(image, "", "PayloadBase");
    // The array classes are fetched once and shared by the array fields below; such a field holds
    // a reference to a script array, not the elements themselves.
    ScriptClass* texts = ScriptArrayClassOf(c.string);
    ScriptClass* ints = ScriptArrayClassOf(c.int32);
    ScriptClass* doubles = ScriptArrayClassOf(c.doubleClass);

    ScriptClass* join = P::NewClass<Room3SeatJoinPayload>(image, "Room3SeatJoinPayload", base);
    P::Field(join, "seatNumber", c.int32, &Room3SeatJoinPayload::seatNumber);
    P::Field(join, "amount", c.doubleClass, &Room3SeatJoinPayload::amount);
    P::Field(join, "playerName", c.string, &Room3SeatJoinPayload::playerName);

    P::Field(P::NewClass<Room3SeatPayload>(image, "Room3SeatPayload", base), "seatNumber", c.int32, &Room3SeatPayload::seatNumber);

    ScriptClass* named = P::NewClass<Room3NamedAmountsPayload>(image, "Room3NamedAmountsPayload", base);
    P::Field(named, "amounts", doubles, &Room3NamedAmountsPayload::amounts);
    P::Field(named, "playerNames", texts, &Room3NamedAmountsPayload::playerNames);

    P::Field(P::NewClass<Room3EntriesPayload>(image, "Room3EntriesPayload", base), "entries", texts, &Room3EntriesPayload::entries);
    P::Field(P::NewClass<Room3ValuePayload>(image, "Room3ValuePayload", base), "value", c.int32, &Room3ValuePayload::value);

    ScriptClass* deal = P::NewClass<Room3DealCardsPayload>(image, "Room3DealCardsPayload", base);
    P::Field(deal, "dealerValue", c.int32, &Room3DealCardsPayload::dealerValue);
    P::Field(deal, "seatValues", ints, &Room3DealCardsPayload::seatValues);
    P::Field(deal, "hands", ints, &Room3DealCardsPayload::hands);

    P::Field(P::NewClass<Room3SeatsPayload>(image, "Room3SeatsPayload", base), "seats", ints, &Room3SeatsPayload::seats);

    ScriptClass* amount = P::NewClass<Room3SeatAmountPayload>(image, "Room3SeatAmountPayload", base);
    P::Field(amount, "seatNumber", c.int32, &Room3SeatAmountPayload::seatNumber);
    P::Field(amount, "amount", c.doubleClass, &Room3SeatAmountPayload::amount);

    ScriptClass* balances = P::NewClass<Room3BalancesPayload>(image, "Room3BalancesPayload", base);
    static const char* const kBalanceKeys[8] = { "balance0", "balance1", "balance2", "balance3", "balance4", "balance5", "balance6", "balance7" };
    // Exposes the elements of the balances array as eight text fields. The step is the size of one
    // reference, so balance0 sits at the array's start and balance7 seven references further on.
    for (int i = 0; i < 8; ++i)
        ScriptAddField(balances, kBalanceKeys[i], ScriptTypeOf(c.string), kScriptFieldPublic,
                       ScriptFieldOffset(&Room3BalancesPayload::balances) + int32_t(i * sizeof(ScriptRef<ScriptString>)));

    ScriptClass* bet = P::NewClass<Room3PlayerBetPayload>(image, "Room3PlayerBetPayload", base);
    P::Field(bet, "seatNumber", c.int32, &Room3PlayerBetPayload::seatNumber);
    P::Field(bet, "sideBets", doubles, &Room3PlayerBetPayload::sideBets);
    P::Field(bet, "mainBets", doubles, &Room3PlayerBetPayload::mainBets);

    ScriptClass* next = P::NewClass<Room3NextTurnPayload>(image, "Room3NextTurnPayload", base);
    P::Field(next, "value", c.int32, &Room3NextTurnPayload::value);
    P::Field(next, "nextSeatNumber", c.int32, &Room3NextTurnPayload::nextSeatNumber);

    ScriptClass* dealt = P::NewClass<Room3CardDealtPayload>(image, "Room3CardDealtPayload", base);
    P::Field(dealt, "faceUp", c.boolean, &Room3CardDealtPayload::faceUp);
    P::Field(dealt, "nextSeatNumber", c.int32, &Room3CardDealtPayload::nextSeatNumber);
    P::Field(dealt, "seatNumber", c.int32, &Room3CardDealtPayload::seatNumber);
    P::Field(dealt, "dealValue", c.int32, &Room3CardDealtPayload::dealValue);
    static const char* const kCardKeys[6] = { "cardCode1", "cardCode2", "cardCode3", "cardCode4", "cardCode5", "cardCode6" };
    // The card codes lie inside the payload as plain integers, unlike the hands of
    // Room3DealCardsPayload, which are a script array. The names count from 1 and the index from
    // 0: cardCode4 is i = 3, which puts it 3 * 4 = 12 bytes after cardCode1. A seventh code would
    // need a longer array, another key and a higher bound.
    for (int i = 0; i < 6; ++i)
        ScriptAddField(dealt, kCardKeys[i], ScriptTypeOf(c.int32), kScriptFieldPublic,
                       ScriptFieldOffset(&Room3CardDealtPayload::cardCodes) + int32_t(i * sizeof(int32_t)));

    ScriptClass* text = P::NewClass<Room3TextPayload>(image, "Room3TextPayload", base);
    P::Field(text, "amountText", c.string, &Room3TextPayload::amountText);
    P::Field(text, "text", c.string, &Room3TextPayload::text);
}
} // namespace Game
