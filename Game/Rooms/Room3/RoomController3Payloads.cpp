/*
 * Describes the room's payload structs to the script runtime, so that reply data can be written
 * into C++ objects by field name. A single function builds a script class per struct under a
 * common base, then ties a public script field to the matching member's offset. The field types
 * come from the core library classes and from array classes made from them. A guard at the top
 * makes repeated calls harmless.
 */
#include "Game/Rooms/Room3/RoomController3Payloads.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/ScriptBinding.h"

#include <string>

namespace Game
{
void RegisterRoom3PayloadClasses()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // Room3SeatJoinPayload stands for the whole set: it is the first class created below, so
    // finding it means an earlier call has already been here, and nothing is added twice.
    if (ScriptClassFromName(image, "", "Room3SeatJoinPayload") != nullptr)
        return;
    // Goes before the PayloadBase lookup, because the result of that lookup is the parent handed
    // to the classes below.
    RegisterPayloadClasses();
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* base = ScriptClassFromName(image, "", "PayloadBase");
    // The structs hold lists as plain ScriptArray references, which carry no element type in C++.
    // The array class given with the field is what states it, so it must agree with how the room
    // reads the elements.
    ScriptClass* texts = ScriptArrayClassOf(c.string);
    ScriptClass* ints = ScriptArrayClassOf(c.int32);
    ScriptClass* doubles = ScriptArrayClassOf(c.doubleClass);

    ScriptClass* join = NewPayloadClass<Room3SeatJoinPayload>(image, "Room3SeatJoinPayload", base);
    AddPayloadField(join, "seatNumber", c.int32, &Room3SeatJoinPayload::seatNumber);
    AddPayloadField(join, "amount", c.doubleClass, &Room3SeatJoinPayload::amount);
    AddPayloadField(join, "playerName", c.string, &Room3SeatJoinPayload::playerName);

    AddPayloadField(NewPayloadClass<Room3SeatPayload>(image, "Room3SeatPayload", base), "seatNumber", c.int32, &Room3SeatPayload::seatNumber);

    ScriptClass* named = NewPayloadClass<Room3NamedAmountsPayload>(image, "Room3NamedAmountsPayload", base);
    AddPayloadField(named, "amounts", doubles, &Room3NamedAmountsPayload::amounts);
    AddPayloadField(named, "playerNames", texts, &Room3NamedAmountsPayload::playerNames);

    AddPayloadField(NewPayloadClass<Room3EntriesPayload>(image, "Room3EntriesPayload", base), "entries", texts, &Room3EntriesPayload::entries);
    AddPayloadField(NewPayloadClass<Room3ValuePayload>(image, "Room3ValuePayload", base), "value", c.int32, &Room3ValuePayload::value);

    ScriptClass* deal = NewPayloadClass<Room3DealCardsPayload>(image, "Room3DealCardsPayload", base);
    AddPayloadField(deal, "dealerValue", c.int32, &Room3DealCardsPayload::dealerValue);
    AddPayloadField(deal, "seatValues", ints, &Room3DealCardsPayload::seatValues);
    AddPayloadField(deal, "hands", ints, &Room3DealCardsPayload::hands);

    AddPayloadField(NewPayloadClass<Room3SeatsPayload>(image, "Room3SeatsPayload", base), "seats", ints, &Room3SeatsPayload::seats);

    ScriptClass* amount = NewPayloadClass<Room3SeatAmountPayload>(image, "Room3SeatAmountPayload", base);
    AddPayloadField(amount, "seatNumber", c.int32, &Room3SeatAmountPayload::seatNumber);
    AddPayloadField(amount, "amount", c.doubleClass, &Room3SeatAmountPayload::amount);

    ScriptClass* balances = NewPayloadClass<Room3BalancesPayload>(image, "Room3BalancesPayload", base);
    static const char* const kBalanceKeys[8] = { "balance0", "balance1", "balance2", "balance3", "balance4", "balance5", "balance6", "balance7" };
    // C++ has no member pointer to a single array element, so these fields are added by hand: the
    // array's offset plus i references. balance3 thus lies three references past the start and
    // reads as balances[3]. The bound, the key list and the struct's array must keep the same
    // length.
    for (int i = 0; i < 8; ++i)
        ScriptAddField(balances, kBalanceKeys[i], ScriptTypeOf(c.string), kScriptFieldPublic,
                       ScriptFieldOffset(&Room3BalancesPayload::balances) + int32_t(i * sizeof(ScriptRef<ScriptString>)));

    ScriptClass* bet = NewPayloadClass<Room3PlayerBetPayload>(image, "Room3PlayerBetPayload", base);
    AddPayloadField(bet, "seatNumber", c.int32, &Room3PlayerBetPayload::seatNumber);
    AddPayloadField(bet, "sideBets", doubles, &Room3PlayerBetPayload::sideBets);
    AddPayloadField(bet, "mainBets", doubles, &Room3PlayerBetPayload::mainBets);

    ScriptClass* next = NewPayloadClass<Room3NextTurnPayload>(image, "Room3NextTurnPayload", base);
    AddPayloadField(next, "value", c.int32, &Room3NextTurnPayload::value);
    AddPayloadField(next, "nextSeatNumber", c.int32, &Room3NextTurnPayload::nextSeatNumber);

    ScriptClass* dealt = NewPayloadClass<Room3CardDealtPayload>(image, "Room3CardDealtPayload", base);
    AddPayloadField(dealt, "faceUp", c.boolean, &Room3CardDealtPayload::faceUp);
    AddPayloadField(dealt, "nextSeatNumber", c.int32, &Room3CardDealtPayload::nextSeatNumber);
    AddPayloadField(dealt, "seatNumber", c.int32, &Room3CardDealtPayload::seatNumber);
    AddPayloadField(dealt, "dealValue", c.int32, &Room3CardDealtPayload::dealValue);
    static const char* const kCardKeys[6] = { "cardCode1", "cardCode2", "cardCode3", "cardCode4", "cardCode5", "cardCode6" };
    // Same layout as the balances, but the keys count from 1: cardCode1 is cardCodes[0] at offset
    // +0, and cardCode6 is cardCodes[5], 20 bytes further on.
    for (int i = 0; i < 6; ++i)
        ScriptAddField(dealt, kCardKeys[i], ScriptTypeOf(c.int32), kScriptFieldPublic,
                       ScriptFieldOffset(&Room3CardDealtPayload::cardCodes) + int32_t(i * sizeof(int32_t)));

    ScriptClass* text = NewPayloadClass<Room3TextPayload>(image, "Room3TextPayload", base);
    // Registered as a string although it holds a number, matching the member's string reference; a
    // numeric type here would not fit the storage.
    AddPayloadField(text, "amountText", c.string, &Room3TextPayload::amountText);
    AddPayloadField(text, "text", c.string, &Room3TextPayload::text);
}
} // namespace Game
