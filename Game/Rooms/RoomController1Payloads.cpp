/*
 * Registers the first room's reply payloads with the script runtime, giving each class a name in
 * the content image and each field a name, a script type and an offset into the C++ struct. The
 * single public function gets the image, stops if the classes are already there, runs the shared
 * payload registration, looks up the base class and then adds class after class with its fields.
 * The two templates keep the C++ struct and its script description tied together, so no offset is
 * written by hand.
 */
#include "Game/Rooms/RoomController1Payloads.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/ScriptBinding.h"

#include <string>

namespace Game
{
namespace room1payloads
{
// The offset is taken from the member pointer, so moving a member within its struct needs no
// change here. The script type is a separate argument that this template doesn't compare with M:
// when a member changes from int32_t to double, the type passed for it has to change too.
template<class T, class M>
void Field(ScriptClass* klass, const char* name, ScriptClass* type, M T::*member)
{
    ScriptAddField(klass, name, ScriptTypeOf(type), kScriptFieldPublic, ScriptFieldOffset(member));
}

template<class T>
ScriptClass* NewClass(ScriptImage* image, const char* name, ScriptClass* base)
{
    return OrvexEngine::RegisterScriptClassOf<T>(image, "", name, base);
}
} // namespace room1payloads

void RegisterRoom1PayloadClasses()
{
    namespace P = room1payloads;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // SeatTakenPayload is the first class registered below and stands for the whole set, so a
    // repeated call returns before any class or field is added twice. If that class is renamed,
    // the name here has to follow, or the check would no longer find it.
    if (ScriptClassFromName(image, "", "SeatTakenPayload") != nullptr)
        return;
    // Runs before the lookup of PayloadBase, because the class found there is passed as the parent
    // of each class below.
    RegisterPayloadClasses();
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* base = ScriptClassFromName(image, "", "PayloadBase");
    ScriptClass* texts = ScriptArrayClassOf(c.string);
    ScriptClass* ints = ScriptArrayClassOf(c.int32);
    ScriptClass* doubles = ScriptArrayClassOf(c.doubleClass);

    ScriptClass* taken = P::NewClass<SeatTakenPayload>(image, "SeatTakenPayload", base);
    P::Field(taken, "seat", c.int32, &SeatTakenPayload::seat);
    P::Field(taken, "amount", c.doubleClass, &SeatTakenPayload::amount);
    P::Field(taken, "name", c.string, &SeatTakenPayload::name);
    P::Field(taken, "avatar", c.string, &SeatTakenPayload::avatar);

    // The argument is evaluated first, so the class is registered before its only field is added,
    // and no local variable is needed.
    P::Field(P::NewClass<SeatLeftPayload>(image, "SeatLeftPayload", base), "seat", c.int32, &SeatLeftPayload::seat);

    ScriptClass* opened = P::NewClass<BetsOpenedPayload>(image, "BetsOpenedPayload", base);
    P::Field(opened, "amounts", doubles, &BetsOpenedPayload::amounts);
    P::Field(opened, "names", texts, &BetsOpenedPayload::names);

    ScriptClass* reset = P::NewClass<RoundResetPayload>(image, "RoundResetPayload", base);
    P::Field(reset, "names", texts, &RoundResetPayload::names);
    P::Field(reset, "amountTexts", texts, &RoundResetPayload::amountTexts);

    P::Field(P::NewClass<BetTimerPayload>(image, "BetTimerPayload", base), "seconds", c.int32, &BetTimerPayload::seconds);

    ScriptClass* deal = P::NewClass<InitialDealPayload>(image, "InitialDealPayload", base);
    P::Field(deal, "dealerValue", c.int32, &InitialDealPayload::dealerValue);
    P::Field(deal, "turn", c.int32, &InitialDealPayload::turn);
    P::Field(deal, "values", ints, &InitialDealPayload::values);
    P::Field(deal, "first", ints, &InitialDealPayload::first);
    P::Field(deal, "second", ints, &InitialDealPayload::second);

    ScriptClass* banker = P::NewClass<BankerCardPayload>(image, "BankerCardPayload", base);
    P::Field(banker, "card", c.int32, &BankerCardPayload::card);
    P::Field(banker, "value", c.int32, &BankerCardPayload::value);

    P::Field(P::NewClass<ActionsClosedPayload>(image, "ActionsClosedPayload", base), "seats", ints, &ActionsClosedPayload::seats);

    ScriptClass* settled = P::NewClass<SeatSettledPayload>(image, "SeatSettledPayload", base);
    P::Field(settled, "seat", c.int32, &SeatSettledPayload::seat);
    P::Field(settled, "amount", c.doubleClass, &SeatSettledPayload::amount);

    ScriptClass* collected = P::NewClass<BankCollectedPayload>(image, "BankCollectedPayload", base);
    P::Field(collected, "seat", c.int32, &BankCollectedPayload::seat);
    // A text here, while SeatSettledPayload has a double under the same name; a handler can't read
    // the two alike.
    P::Field(collected, "amount", c.string, &BankCollectedPayload::amount);

    ScriptClass* info = P::NewClass<SeatInfoTextPayload>(image, "SeatInfoTextPayload", base);
    static const char* const kInfoKeys[8] = { "t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7" };
    // The struct holds one array, but scripts see eight separate fields. Each offset is the
    // array's start plus i references: with references of 8 bytes, t3 would lie 24 bytes after t0.
    // The bound has to agree with both the key list and the length of the array, since a larger
    // one would read past the keys and describe memory beyond the texts.
    for (int i = 0; i < 8; ++i)
        ScriptAddField(info, kInfoKeys[i], ScriptTypeOf(c.string), kScriptFieldPublic,
                       ScriptFieldOffset(&SeatInfoTextPayload::texts) + int32_t(i * sizeof(ScriptRef<ScriptString>)));

    ScriptClass* amounts = P::NewClass<SeatAmountsPayload>(image, "SeatAmountsPayload", base);
    P::Field(amounts, "seat", c.int32, &SeatAmountsPayload::seat);
    P::Field(amounts, "amounts", doubles, &SeatAmountsPayload::amounts);

    P::Field(P::NewClass<SeatNumberPayload>(image, "SeatNumberPayload", base), "seat", c.int32, &SeatNumberPayload::seat);

    ScriptClass* dealt = P::NewClass<CardDealtPayload>(image, "CardDealtPayload", base);
    P::Field(dealt, "firstFlag", c.boolean, &CardDealtPayload::firstFlag);
    P::Field(dealt, "secondFlag", c.boolean, &CardDealtPayload::secondFlag);
    P::Field(dealt, "turn", c.int32, &CardDealtPayload::turn);
    P::Field(dealt, "seat", c.int32, &CardDealtPayload::seat);
    P::Field(dealt, "hand", c.int32, &CardDealtPayload::hand);
    P::Field(dealt, "firstValue", c.int32, &CardDealtPayload::firstValue);
    P::Field(dealt, "secondValue", c.int32, &CardDealtPayload::secondValue);
    P::Field(dealt, "firstCards", ints, &CardDealtPayload::firstCards);
    P::Field(dealt, "secondCards", ints, &CardDealtPayload::secondCards);

    ScriptClass* doubled = P::NewClass<DoubledDownPayload>(image, "DoubledDownPayload", base);
    P::Field(doubled, "turn", c.int32, &DoubledDownPayload::turn);
    P::Field(doubled, "seat", c.int32, &DoubledDownPayload::seat);

    P::Field(P::NewClass<RoundNumberPayload>(image, "RoundNumberPayload", base), "round", c.int32, &RoundNumberPayload::round);
    P::Field(P::NewClass<BalanceChangedPayload>(image, "BalanceChangedPayload", base), "balance", c.string, &BalanceChangedPayload::balance);
    // Adds no fields of its own, so the returned class isn't kept.
    P::NewClass<TableClearedPayload>(image, "TableClearedPayload", base);

    ScriptClass* winner = P::NewClass<WinnerShownPayload>(image, "WinnerShownPayload", base);
    P::Field(winner, "names", texts, &WinnerShownPayload::names);
    P::Field(winner, "amounts", doubles, &WinnerShownPayload::amounts);
}
} // namespace Game
