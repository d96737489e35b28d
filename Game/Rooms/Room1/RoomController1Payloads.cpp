/*
 * Registers one script class for each reply payload struct of the room, so that a reply can be
 * read into it by field name. Each class derives from PayloadBase in the content assembly's image,
 * and each of its fields ties a key's text and a script type to the place of the matching C++
 * member. The script type is stated here by hand, so it has to agree with the member's C++ type. A
 * change to a struct in the header needs the same change here. The whole set is registered in a
 * single pass, and later calls return early.
 */
#include "Game/Rooms/Room1/RoomController1Payloads.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/ScriptBinding.h"

#include <string>

namespace Game
{
void RegisterRoom1PayloadClasses()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // SeatTakenPayload is the first class registered below, so finding it means an earlier call
    // has already run. One lookup therefore stands for the whole set, and a repeated call adds no
    // class twice.
    if (ScriptClassFromName(image, "", "SeatTakenPayload") != nullptr)
        return;
    // Runs before the PayloadBase lookup, since the class found there becomes the parent of every
    // payload below.
    RegisterPayloadClasses();
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* base = ScriptClassFromName(image, "", "PayloadBase");
    // The structs hold each list as a plain ScriptArray reference, which says nothing of its
    // elements. The array class given with the field is what tells text, int32 and double lists
    // apart.
    ScriptClass* texts = ScriptArrayClassOf(c.string);
    ScriptClass* ints = ScriptArrayClassOf(c.int32);
    ScriptClass* doubles = ScriptArrayClassOf(c.doubleClass);

    ScriptClass* taken = NewPayloadClass<SeatTakenPayload>(image, "SeatTakenPayload", base);
    AddPayloadField(taken, "seat", c.int32, &SeatTakenPayload::seat);
    AddPayloadField(taken, "amount", c.doubleClass, &SeatTakenPayload::amount);
    AddPayloadField(taken, "name", c.string, &SeatTakenPayload::name);
    AddPayloadField(taken, "avatar", c.string, &SeatTakenPayload::avatar);

    AddPayloadField(NewPayloadClass<SeatLeftPayload>(image, "SeatLeftPayload", base), "seat", c.int32, &SeatLeftPayload::seat);

    ScriptClass* opened = NewPayloadClass<BetsOpenedPayload>(image, "BetsOpenedPayload", base);
    AddPayloadField(opened, "amounts", doubles, &BetsOpenedPayload::amounts);
    AddPayloadField(opened, "names", texts, &BetsOpenedPayload::names);

    ScriptClass* reset = NewPayloadClass<RoundResetPayload>(image, "RoundResetPayload", base);
    // Both lists are text here, the amounts too, while BetsOpenedPayload and WinnerShownPayload
    // take their amounts as doubles.
    AddPayloadField(reset, "names", texts, &RoundResetPayload::names);
    AddPayloadField(reset, "amountTexts", texts, &RoundResetPayload::amountTexts);

    AddPayloadField(NewPayloadClass<BetTimerPayload>(image, "BetTimerPayload", base), "seconds", c.int32, &BetTimerPayload::seconds);

    ScriptClass* deal = NewPayloadClass<InitialDealPayload>(image, "InitialDealPayload", base);
    AddPayloadField(deal, "dealerValue", c.int32, &InitialDealPayload::dealerValue);
    AddPayloadField(deal, "turn", c.int32, &InitialDealPayload::turn);
    AddPayloadField(deal, "values", ints, &InitialDealPayload::values);
    AddPayloadField(deal, "first", ints, &InitialDealPayload::first);
    AddPayloadField(deal, "second", ints, &InitialDealPayload::second);

    ScriptClass* banker = NewPayloadClass<BankerCardPayload>(image, "BankerCardPayload", base);
    AddPayloadField(banker, "card", c.int32, &BankerCardPayload::card);
    AddPayloadField(banker, "value", c.int32, &BankerCardPayload::value);

    AddPayloadField(NewPayloadClass<ActionsClosedPayload>(image, "ActionsClosedPayload", base), "seats", ints, &ActionsClosedPayload::seats);

    ScriptClass* settled = NewPayloadClass<SeatSettledPayload>(image, "SeatSettledPayload", base);
    AddPayloadField(settled, "seat", c.int32, &SeatSettledPayload::seat);
    AddPayloadField(settled, "amount", c.doubleClass, &SeatSettledPayload::amount);

    ScriptClass* collected = NewPayloadClass<BankCollectedPayload>(image, "BankCollectedPayload", base);
    AddPayloadField(collected, "seat", c.int32, &BankCollectedPayload::seat);
    // This amount is a string field, unlike the double of the same name in SeatSettledPayload, so
    // the two are not interchangeable.
    AddPayloadField(collected, "amount", c.string, &BankCollectedPayload::amount);

    ScriptClass* info = NewPayloadClass<SeatInfoTextPayload>(image, "SeatInfoTextPayload", base);
    static const char* const kInfoKeys[8] = { "t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7" };
    // A member pointer can name the texts array but not one of its elements, so these fields
    // bypass AddPayloadField and compute their offsets: the array's own offset plus i references.
    // With 8-byte references, "t3" lies 24 bytes past "t0". The loop's bound, the key list and the
    // array's length in the struct must stay equal.
    for (int i = 0; i < 8; ++i)
        ScriptAddField(info, kInfoKeys[i], ScriptTypeOf(c.string), kScriptFieldPublic,
                       ScriptFieldOffset(&SeatInfoTextPayload::texts) + int32_t(i * sizeof(ScriptRef<ScriptString>)));

    ScriptClass* amounts = NewPayloadClass<SeatAmountsPayload>(image, "SeatAmountsPayload", base);
    AddPayloadField(amounts, "seat", c.int32, &SeatAmountsPayload::seat);
    AddPayloadField(amounts, "amounts", doubles, &SeatAmountsPayload::amounts);

    AddPayloadField(NewPayloadClass<SeatNumberPayload>(image, "SeatNumberPayload", base), "seat", c.int32, &SeatNumberPayload::seat);

    ScriptClass* dealt = NewPayloadClass<CardDealtPayload>(image, "CardDealtPayload", base);
    // The flags are registered as boolean to match the one-byte bool members; the int32 fields
    // after them follow the struct's own layout through their member pointers.
    AddPayloadField(dealt, "firstFlag", c.boolean, &CardDealtPayload::firstFlag);
    AddPayloadField(dealt, "secondFlag", c.boolean, &CardDealtPayload::secondFlag);
    AddPayloadField(dealt, "turn", c.int32, &CardDealtPayload::turn);
    AddPayloadField(dealt, "seat", c.int32, &CardDealtPayload::seat);
    AddPayloadField(dealt, "hand", c.int32, &CardDealtPayload::hand);
    AddPayloadField(dealt, "firstValue", c.int32, &CardDealtPayload::firstValue);
    AddPayloadField(dealt, "secondValue", c.int32, &CardDealtPayload::secondValue);
    AddPayloadField(dealt, "firstCards", ints, &CardDealtPayload::firstCards);
    AddPayloadField(dealt, "secondCards", ints, &CardDealtPayload::secondCards);

    ScriptClass* doubled = NewPayloadClass<DoubledDownPayload>(image, "DoubledDownPayload", base);
    AddPayloadField(doubled, "turn", c.int32, &DoubledDownPayload::turn);
    AddPayloadField(doubled, "seat", c.int32, &DoubledDownPayload::seat);

    AddPayloadField(NewPayloadClass<RoundNumberPayload>(image, "RoundNumberPayload", base), "round", c.int32, &RoundNumberPayload::round);
    AddPayloadField(NewPayloadClass<BalanceChangedPayload>(image, "BalanceChangedPayload", base), "balance", c.string, &BalanceChangedPayload::balance);
    // This payload has no fields of its own, yet it is registered so that its class can be found
    // by name like the others.
    NewPayloadClass<TableClearedPayload>(image, "TableClearedPayload", base);

    ScriptClass* winner = NewPayloadClass<WinnerShownPayload>(image, "WinnerShownPayload", base);
    AddPayloadField(winner, "names", texts, &WinnerShownPayload::names);
    AddPayloadField(winner, "amounts", doubles, &WinnerShownPayload::amounts);
}
} // namespace Game
