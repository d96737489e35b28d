// Table A's life cycle, its reply dispatch and the payload classes its JSON replies read into.
#include "Game/Tables/OlderClient/TableControllerA.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Home/ExtensionReplies.h"
#include "Game/Lobby/LobbyPayloads.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Network/PayloadReader.h"
#include "Game/Services/CredentialStore.h"
#include "Game/Services/Localization.h"
#include "Game/Tables/Shared/TableExits.h"
#include "Game/Tables/Shared/TableScreenElements.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/OlderClient/AvatarAddresses.h"
#include "Game/Tables/OlderClient/TableControllerA2Parts.h"
#include "Game/Tables/OlderClient/TableControllerAParts.h"
#include "Game/Tables/OlderClient/TableControllerAScenes.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Platform/MediaPlayer/MediaPlayer.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/Transform.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "ServerClient/Legacy/LegacyRoom.h"
#include "UI/Controls/Selectable.h"
#include "UI/EventSystem/StandaloneInputModule.h"
#include "Runtime/Core/OutsideJsonParse.h"

#include <rapidjson/document.h>

#include <cstring>
#include <unordered_map>

namespace Game
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;

namespace tablecontrollera
{
namespace AL = GameLiterals::TableA;
using tablebsteps::Need;
using tablebsteps::SetText;
using tablebsteps::Show;

// Raised inside the initializer of the handler map, so it shows how often that map was built;
// WrappedMapBuilds hands it out.
int32_t s_WrappedMapBuilds = 0;

// ---- Payload classes: member names are the keys the server writes ----
struct SecondsShape : PayloadBase { int32_t seconds; };
// The shapes hold fields that several replies share. A derived reply adds no field of its own and
// is registered with the shape's script class as parent, which is how its inherited field is
// found.
struct SeatShape : PayloadBase { int32_t seat; };
struct SeatAmountShape : PayloadBase { int32_t seat; double amount; };
struct CountdownStartData : SecondsShape {};
struct ShowCardData : PayloadBase { int32_t slot; int32_t card; };
struct WinnerSeat : PayloadBase { int32_t rank; int32_t seat; };
// The elements are WinnerSeat objects; the array's element class is fixed at registration.
struct PotToWinnersData : PayloadBase { ScriptRef<ScriptArray> winners; };
// For replies whose content is not used. Their handlers never go through DataOf, so a missing data
// object is not a failure there.
struct EmptyData : PayloadBase {};
struct FixedBetData : PayloadBase { double amount; ScriptRef<ScriptString> name; };
struct SitDownData : PayloadBase { int32_t seat; ScriptRef<ScriptString> name; double amount; ScriptRef<ScriptString> avatar; };
struct StandUpData : SeatShape {};
// The outer object of a wrapped command, with the real payload under "data". The template itself
// is not registered; each reply derived from it is, with its own "data" field of the matching
// class.
template<class Data>
struct Wrapped : PayloadBase { ScriptRef<Data> data; };
// A separate C++ type for each reply, though the body is empty, because the class cache in
// PayloadClassOf is kept per type.
struct CountdownStartReply : Wrapped<CountdownStartData> {};
struct ShowCardReply : Wrapped<ShowCardData> {};
struct PotToWinnersReply : Wrapped<PotToWinnersData> {};
struct CountdownEndReply : Wrapped<EmptyData> {};
struct IgnoredReply : Wrapped<EmptyData> {};
struct FixedBetReply : Wrapped<FixedBetData> {};
struct SitDownReply : Wrapped<SitDownData> {};
struct StandUpReply : Wrapped<StandUpData> {};
struct SeatJoinReply : PayloadBase { int32_t seat; double amount; int32_t level; ScriptRef<ScriptString> name; ScriptRef<ScriptString> avatar; };
struct SeatLeaveReply : SeatShape {};
struct DealStartReply : PayloadBase { int32_t round; ScriptRef<ScriptArray> amounts; ScriptRef<ScriptArray> names; };
struct NewRoundReply : PayloadBase { int32_t round; ScriptRef<ScriptArray> names; };
struct DealCardsReply : PayloadBase
{
    ScriptRef<ScriptArray> values, cards1, cards2, amounts, names;
};
struct BetCountdownReply : SecondsShape {};
// Same shape and same handler as the bet countdown. HandleFlat tells them apart by the flag it
// passes to OnBetCountdown: true for the bet countdown, false for the tick.
struct CountdownTickReply : SecondsShape {};
struct RevealCardsReply : PayloadBase { int32_t seat, card1, card2, value; };
struct ShowdownReply : PayloadBase { ScriptRef<ScriptArray> values, cards1, cards2; };
struct BankerPaysReply : SeatAmountShape {};
struct BankerCollectsReply : SeatAmountShape {};
// Eight numbered texts instead of a list; HandleFlat gathers them in order, so amount1 becomes
// element 0.
struct BalancesReply : PayloadBase { ScriptRef<ScriptString> amount1, amount2, amount3, amount4, amount5, amount6, amount7, amount8; };
// The total is read with the reply, but HandleFlat passes on just the seat and the bets.
struct BetPlacedReply : PayloadBase { int32_t seat; double total; ScriptRef<ScriptArray> bets; };
struct RoundNumberReply : PayloadBase { int32_t round; };
struct JackpotReply : PayloadBase { ScriptRef<ScriptString> amount; };
struct ResetTableReply : PayloadBase {};
struct WinnerReply : PayloadBase { ScriptRef<ScriptArray> names; ScriptRef<ScriptArray> amounts; };

template<class T>
ScriptClass* NewClass(ScriptImage* image, const char* name, ScriptClass* parent)
{
    return api::RegisterScriptClassOf<T>(image, "", name, parent);
}

// Ties a script field to a C++ member by its offset. The script type and the member are given
// separately and not compared here, so when one changes the other must change with it.
template<class T, class M>
void Field(ScriptClass* klass, const char* name, ScriptClass* type, M T::*member)
{
    ScriptAddField(klass, name, ScriptTypeOf(type), kScriptFieldPublic, ScriptFieldOffset(member));
}

void RegisterPayloads()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // The first class this function registers itself, so finding it means an earlier call has
    // already done the work. Both the controller's registration and PayloadClassOf call in here.
    if (ScriptClassFromName(image, "", "TableASecondsShape") != nullptr)
        return;
    // Has to come before the lookup of PayloadBase, which is the parent of the payload classes
    // below, directly or through a shape.
    RegisterPayloadClasses();
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* base = ScriptClassFromName(image, "", "PayloadBase");
    ScriptClass* ints = ScriptArrayClassOf(c.int32);
    ScriptClass* doubles = ScriptArrayClassOf(c.doubleClass);
    ScriptClass* texts = ScriptArrayClassOf(c.string);

    // The shapes come first because their script classes are passed as parents further down.
    ScriptClass* seconds = NewClass<SecondsShape>(image, "TableASecondsShape", base);
    Field(seconds, "seconds", c.int32, &SecondsShape::seconds);
    ScriptClass* seat = NewClass<SeatShape>(image, "TableASeatShape", base);
    Field(seat, "seat", c.int32, &SeatShape::seat);
    ScriptClass* seatAmount = NewClass<SeatAmountShape>(image, "TableASeatAmountShape", base);
    Field(seatAmount, "seat", c.int32, &SeatAmountShape::seat);
    Field(seatAmount, "amount", c.doubleClass, &SeatAmountShape::amount);

    ScriptClass* countdownData = NewClass<CountdownStartData>(image, "CountdownStartData", seconds);
    ScriptClass* showCardData = NewClass<ShowCardData>(image, "ShowCardData", base);
    Field(showCardData, "slot", c.int32, &ShowCardData::slot);
    Field(showCardData, "card", c.int32, &ShowCardData::card);
    ScriptClass* winner = NewClass<WinnerSeat>(image, "WinnerSeat", base);
    Field(winner, "rank", c.int32, &WinnerSeat::rank);
    Field(winner, "seat", c.int32, &WinnerSeat::seat);
    ScriptClass* potData = NewClass<PotToWinnersData>(image, "PotToWinnersData", base);
    // The array class is made from the element class, so WinnerSeat must be registered before this
    // field.
    Field(potData, "winners", ScriptArrayClassOf(winner), &PotToWinnersData::winners);
    // The registered name need not equal the C++ name: EmptyData is "TableAEmptyData" here, and
    // the three shapes carry the same prefix.
    ScriptClass* empty = NewClass<EmptyData>(image, "TableAEmptyData", base);
    ScriptClass* fixedData = NewClass<FixedBetData>(image, "FixedBetData", base);
    Field(fixedData, "amount", c.doubleClass, &FixedBetData::amount);
    Field(fixedData, "name", c.string, &FixedBetData::name);
    ScriptClass* sitData = NewClass<SitDownData>(image, "SitDownData", base);
    Field(sitData, "seat", c.int32, &SitDownData::seat);
    Field(sitData, "name", c.string, &SitDownData::name);
    Field(sitData, "amount", c.doubleClass, &SitDownData::amount);
    Field(sitData, "avatar", c.string, &SitDownData::avatar);
    ScriptClass* standData = NewClass<StandUpData>(image, "StandUpData", seat);

    // Registers a reply and its "data" field in one go. The tag is a null pointer that carries
    // nothing but the reply's type and is never dereferenced.
    const auto wrapped = [&](auto* tag, const char* name, ScriptClass* data) {
        using Reply = std::remove_pointer_t<decltype(tag)>;
        ScriptClass* klass = NewClass<Reply>(image, name, base);
        Field(klass, "data", data, &Reply::data);
    };
    wrapped(static_cast<CountdownStartReply*>(nullptr), "CountdownStartReply", countdownData);
    wrapped(static_cast<ShowCardReply*>(nullptr), "ShowCardReply", showCardData);
    wrapped(static_cast<PotToWinnersReply*>(nullptr), "PotToWinnersReply", potData);
    wrapped(static_cast<CountdownEndReply*>(nullptr), "CountdownEndReply", empty);
    wrapped(static_cast<IgnoredReply*>(nullptr), "IgnoredReply", empty);
    wrapped(static_cast<FixedBetReply*>(nullptr), "FixedBetReply", fixedData);
    wrapped(static_cast<SitDownReply*>(nullptr), "SitDownReply", sitData);
    wrapped(static_cast<StandUpReply*>(nullptr), "StandUpReply", standData);

    ScriptClass* join = NewClass<SeatJoinReply>(image, "SeatJoinReply", base);
    Field(join, "seat", c.int32, &SeatJoinReply::seat);
    Field(join, "amount", c.doubleClass, &SeatJoinReply::amount);
    Field(join, "level", c.int32, &SeatJoinReply::level);
    Field(join, "name", c.string, &SeatJoinReply::name);
    Field(join, "avatar", c.string, &SeatJoinReply::avatar);
    NewClass<SeatLeaveReply>(image, "SeatLeaveReply", seat);
    ScriptClass* dealStart = NewClass<DealStartReply>(image, "DealStartReply", base);
    Field(dealStart, "round", c.int32, &DealStartReply::round);
    Field(dealStart, "amounts", doubles, &DealStartReply::amounts);
    Field(dealStart, "names", texts, &DealStartReply::names);
    ScriptClass* newRound = NewClass<NewRoundReply>(image, "NewRoundReply", base);
    Field(newRound, "round", c.int32, &NewRoundReply::round);
    Field(newRound, "names", texts, &NewRoundReply::names);
    ScriptClass* deal = NewClass<DealCardsReply>(image, "DealCardsReply", base);
    Field(deal, "values", ints, &DealCardsReply::values);
    Field(deal, "cards1", ints, &DealCardsReply::cards1);
    Field(deal, "cards2", ints, &DealCardsReply::cards2);
    Field(deal, "amounts", doubles, &DealCardsReply::amounts);
    Field(deal, "names", texts, &DealCardsReply::names);
    NewClass<BetCountdownReply>(image, "BetCountdownReply", seconds);
    NewClass<CountdownTickReply>(image, "CountdownTickReply", seconds);
    ScriptClass* reveal = NewClass<RevealCardsReply>(image, "RevealCardsReply", base);
    Field(reveal, "seat", c.int32, &RevealCardsReply::seat);
    Field(reveal, "card1", c.int32, &RevealCardsReply::card1);
    Field(reveal, "card2", c.int32, &RevealCardsReply::card2);
    Field(reveal, "value", c.int32, &RevealCardsReply::value);
    ScriptClass* showdown = NewClass<ShowdownReply>(image, "ShowdownReply", base);
    Field(showdown, "values", ints, &ShowdownReply::values);
    Field(showdown, "cards1", ints, &ShowdownReply::cards1);
    Field(showdown, "cards2", ints, &ShowdownReply::cards2);
    NewClass<BankerPaysReply>(image, "BankerPaysReply", seatAmount);
    NewClass<BankerCollectsReply>(image, "BankerCollectsReply", seatAmount);
    ScriptClass* balances = NewClass<BalancesReply>(image, "BalancesReply", base);
    // Member pointers in the order of the keys, so the loop can pair them: i = 0 registers
    // "amount1" with the first, i = 7 registers "amount8" with the last.
    ScriptRef<ScriptString> BalancesReply::*amounts[8] = { &BalancesReply::amount1, &BalancesReply::amount2, &BalancesReply::amount3,
                                                           &BalancesReply::amount4, &BalancesReply::amount5, &BalancesReply::amount6,
                                                           &BalancesReply::amount7, &BalancesReply::amount8 };
    for (int i = 0; i < 8; ++i)
        Field(balances, ("amount" + std::to_string(i + 1)).c_str(), c.string, amounts[i]);
    ScriptClass* bet = NewClass<BetPlacedReply>(image, "BetPlacedReply", base);
    Field(bet, "seat", c.int32, &BetPlacedReply::seat);
    Field(bet, "total", c.doubleClass, &BetPlacedReply::total);
    Field(bet, "bets", doubles, &BetPlacedReply::bets);
    ScriptClass* round = NewClass<RoundNumberReply>(image, "RoundNumberReply", base);
    Field(round, "round", c.int32, &RoundNumberReply::round);
    // Read must be given this registered name, not the C++ one; HandleFlat passes
    // "TableAJackpotReply" for the jackpot command.
    ScriptClass* jackpot = NewClass<JackpotReply>(image, "TableAJackpotReply", base);
    Field(jackpot, "amount", c.string, &JackpotReply::amount);
    NewClass<ResetTableReply>(image, "ResetTableReply", base);
    ScriptClass* winners = NewClass<WinnerReply>(image, "WinnerReply", base);
    Field(winners, "names", texts, &WinnerReply::names);
    Field(winners, "amounts", doubles, &WinnerReply::amounts);
}

// The reply (parsed once for its command and its payload) read into a new object of the payload
// class; a reply that is no JSON object is the reader's failure. A result of another class would
// reach the handler as a missing payload: the handler's first read of it is the null-reference
// failure.
// The payload class is found by its name on the first read of its reply and kept: script classes
// stay registered for the rest of the run, so no reply searches the image's classes again.
template<class T>
ScriptClass* PayloadClassOf(const char* className)
{
    static ScriptClass* s_Class = nullptr;
    static const char* s_Name = nullptr;
    // The cache belongs to the type T, so the name is checked as well. Comparing the pointers
    // first spares the text comparison when the same literal comes in again.
    if (s_Class == nullptr || (s_Name != className && std::strcmp(s_Name, className) != 0))
    {
        // Makes sure the classes exist before the search, even if the controller's own
        // registration has not run; once they are registered it returns at its first check.
        RegisterPayloads();
        s_Class = ScriptClassFromName(ScriptRegisterImage(kContentAssemblyName), "", className);
        // Keeps the pointer and not a copy, so the name must live for the whole run, as the string
        // literals passed by the handlers do.
        s_Name = className;
    }
    return s_Class;
}

template<class T>
ScriptRef<T> Read(const rapidjson::Value& json, const char* className)
{
    // Fills the object by the script class, while the caller gets it as T. The class name and T
    // must therefore be changed together.
    ScriptRef<ScriptObject> object = PayloadReader::FromJsonValue(json, PayloadClassOf<T>(className));
    if (!object)
        RaiseSerializationError(std::string("the reply does not read as ") + className);
    return ScriptRef<T>(static_cast<T*>(object.Get()));
}

// A missing text becomes an empty one, so an absent name or avatar reaches the handler as "" and
// not as a failure.
std::string Text(const ScriptRef<ScriptString>& text) { return text ? ScriptStringToUtf8(text.Get()) : std::string(); }

// Turns the script array into a plain vector in the same order, so the table's handlers work
// without script arrays.
std::vector<int32_t> Ints(const ScriptRef<ScriptArray>& list)
{
    std::vector<int32_t> out;
    out.reserve(PayloadListLength(list));
    for (size_t i = 0; i < PayloadListLength(list); ++i)
        out.push_back(PayloadInt(list, i));
    return out;
}

std::vector<double> Doubles(const ScriptRef<ScriptArray>& list)
{
    std::vector<double> out;
    out.reserve(PayloadListLength(list));
    for (size_t i = 0; i < PayloadListLength(list); ++i)
        out.push_back(PayloadDouble(list, i));
    return out;
}

// A payload object that must be there (a missing one is the null-reference failure).
template<class T>
T* Present(T* payload)
{
    if (payload == nullptr)
        RaiseNullReferenceError();
    return payload;
}

// The result points into the reply and does not keep it alive. A handler that uses it in more than
// one statement holds the reply in a local; the one-line handlers finish within the statement
// whose temporary still holds it.
template<class Reply>
auto* DataOf(const ScriptRef<Reply>& reply)
{
    return Present(reply->data.Get());
}

using WrappedHandler = void (*)(TableControllerA&, const rapidjson::Value&);

// The wrapped commands and their handlers, built once and kept for the run.
const std::unordered_map<std::string, WrappedHandler>& WrappedHandlers()
{
    // A function-local static: the lambda runs on the first call, and later calls return the same
    // map.
    static const std::unordered_map<std::string, WrappedHandler> handlers = [] {
        ++s_WrappedMapBuilds;
        std::unordered_map<std::string, WrappedHandler> built;
        // The temporary reply lives until the end of the full statement, so reading the seconds
        // straight from its data is valid.
        built.emplace(AL::CmdCountdownStart, [](TableControllerA& t, const rapidjson::Value& json) {
            t.OnCountdownStart(DataOf(Read<CountdownStartReply>(json, "CountdownStartReply"))->seconds);
        });
        built.emplace(AL::CmdShowCard, [](TableControllerA& t, const rapidjson::Value& json) {
            ScriptRef<ShowCardReply> reply = Read<ShowCardReply>(json, "ShowCardReply");
            ShowCardData* data = DataOf(reply);
            t.OnShowCard(data->slot, data->card);
        });
        built.emplace(AL::CmdPotToWinners, [](TableControllerA& t, const rapidjson::Value& json) {
            ScriptRef<PotToWinnersReply> reply = Read<PotToWinnersReply>(json, "PotToWinnersReply");
            PotToWinnersData* data = DataOf(reply);
            std::vector<int32_t> seats;
            // Keeps the seats in list order and leaves the rank out: entries of rank 1, seat 4 and
            // rank 2, seat 0 give {4, 0}. A null entry raises the null-reference failure before
            // the table is touched.
            for (size_t i = 0; i < PayloadListLength(data->winners); ++i)
                seats.push_back(Present(data->winners->At<WinnerSeat*>(i))->seat);
            t.OnPotToWinners(seats);
        });
        built.emplace(AL::CmdCountdownEnd, [](TableControllerA& t, const rapidjson::Value& json) {
            // The result is not used, but the read still matters: a reply that cannot be read
            // raises here, and the countdown is then not ended.
            Read<CountdownEndReply>(json, "CountdownEndReply");
            t.OnCountdownEnd();
        });
        // Having an entry keeps this command from going on to the flat comparisons; the reply is
        // read and the table is left as it is.
        built.emplace(AL::CmdIgnored, [](TableControllerA&, const rapidjson::Value& json) { Read<IgnoredReply>(json, "IgnoredReply"); });
        // Of the payload only the name goes to the table; the amount is read but not passed.
        built.emplace(AL::CmdFixedBet, [](TableControllerA& t, const rapidjson::Value& json) {
            t.OnFixedBet(Text(DataOf(Read<FixedBetReply>(json, "FixedBetReply"))->name));
        });
        // The flat sit-down command ends in the same SitDown call with the same four values, so a
        // change to that method affects both forms.
        built.emplace(AL::CmdSitDownWrapped, [](TableControllerA& t, const rapidjson::Value& json) {
            ScriptRef<SitDownReply> reply = Read<SitDownReply>(json, "SitDownReply");
            SitDownData* data = DataOf(reply);
            t.SitDown(data->seat, Text(data->name), data->amount, Text(data->avatar));
        });
        built.emplace(AL::CmdLeaveSeatWrapped, [](TableControllerA& t, const rapidjson::Value& json) {
            t.StandUp(DataOf(Read<StandUpReply>(json, "StandUpReply"))->seat);
        });
        return built;
    }();
    return handlers;
}

// The flat commands, compared one after the other; false when the command is none of them.
bool HandleFlat(TableControllerA& t, const std::string& command, const rapidjson::Value& json)
{
    // Each branch reads the payload class of its own command before it calls the table, so a reply
    // that does not read changes nothing. The leave-table, server-message and seat-refused
    // commands call their handlers without reading a payload.
    if (command == AL::CmdSitDown)
    {
        // The local keeps the reply alive while its fields are converted for the call.
        auto r = Read<SeatJoinReply>(json, "SeatJoinReply");
        t.SitDown(r->seat, Text(r->name), r->amount, Text(r->avatar));
    }
    else if (command == AL::CmdLeaveSeat)
        t.StandUp(Read<SeatLeaveReply>(json, "SeatLeaveReply")->seat);
    else if (command == AL::CmdDealStart)
    {
        // The round number in the reply is not passed on; the same holds for the new-round command
        // below.
        auto r = Read<DealStartReply>(json, "DealStartReply");
        t.OnDealStart(Doubles(r->amounts), PayloadTexts(r->names));
    }
    else if (command == AL::CmdNewRound)
        t.OnNewRound(PayloadTexts(Read<NewRoundReply>(json, "NewRoundReply")->names));
    else if (command == AL::CmdDealCards)
    {
        auto r = Read<DealCardsReply>(json, "DealCardsReply");
        t.OnDealCards(Ints(r->values), Ints(r->cards1), Ints(r->cards2), Doubles(r->amounts), PayloadTexts(r->names));
    }
    else if (command == AL::CmdBetCountdown)
        t.OnBetCountdown(Read<BetCountdownReply>(json, "BetCountdownReply")->seconds, true);
    else if (command == AL::CmdCountdownTick)
        t.OnBetCountdown(Read<CountdownTickReply>(json, "CountdownTickReply")->seconds, false);
    else if (command == AL::CmdRevealCards)
    {
        auto r = Read<RevealCardsReply>(json, "RevealCardsReply");
        t.OnRevealCards(r->seat, r->card1, r->card2, r->value);
    }
    else if (command == AL::CmdRevealAll)
    {
        // The showdown's lists are handed over whole, while the reveal command above carries the
        // cards of a single seat as plain numbers.
        auto r = Read<ShowdownReply>(json, "ShowdownReply");
        t.OnShowdown(Ints(r->values), Ints(r->cards1), Ints(r->cards2));
    }
    else if (command == AL::CmdBankerPays)
    {
        auto r = Read<BankerPaysReply>(json, "BankerPaysReply");
        t.OnBankerPays(r->seat, r->amount);
    }
    else if (command == AL::CmdBankerCollects)
    {
        auto r = Read<BankerCollectsReply>(json, "BankerCollectsReply");
        t.OnBankerCollects(r->seat, r->amount);
    }
    else if (command == AL::CmdBalances)
    {
        auto r = Read<BalancesReply>(json, "BalancesReply");
        // The list has eight entries whatever the reply contains: a missing amount becomes an
        // empty text and the later ones keep their positions.
        t.OnBalances({ Text(r->amount1), Text(r->amount2), Text(r->amount3), Text(r->amount4), Text(r->amount5), Text(r->amount6),
                       Text(r->amount7), Text(r->amount8) });
    }
    else if (command == AL::CmdBetPlaced)
    {
        auto r = Read<BetPlacedReply>(json, "BetPlacedReply");
        t.OnBetPlaced(r->seat, Doubles(r->bets));
    }
    else if (command == AL::CmdLeaveTable)
        t.OnLeaveTable();
    else if (command == AL::CmdRoundNumber)
        t.OnRoundNumber(Read<RoundNumberReply>(json, "RoundNumberReply")->round);
    else if (command == AL::CmdJackpotAmount)
        t.OnJackpot(Text(Read<JackpotReply>(json, "TableAJackpotReply")->amount));
    else if (command == AL::CmdResetTable)
    {
        // Read before the reset, so a reply that fails to read leaves the table standing.
        Read<ResetTableReply>(json, "ResetTableReply");
        t.ResetTable();
    }
    else if (command == AL::CmdWinnerBanner)
    {
        auto r = Read<WinnerReply>(json, "WinnerReply");
        t.OnWinnerBanner(PayloadTexts(r->names), Doubles(r->amounts));
    }
    else if (command == AL::CmdServerMessage)
        t.OnServerMessage();
    else if (command == AL::CmdSeatRefused)
        t.OnSeatRefused();
    else
        return false;
    // Reached after one of the commands matched; a failure in a handler leaves by its error and
    // does not come back as false.
    return true;
}

void Warn(const std::string& line) { api::Debug::LogWarning(ScriptStringNew(line.c_str()).Get()); }
} // namespace tablecontrollera

std::string CardFaceName(int32_t card)
{
    // Tested before the range check, because kNoCard is itself the upper bound of that range.
    if (card == GameLiterals::TableA::kNoCard)
        return "FaceNone";
    // What remains valid is 0 up to kNoCard - 1; -1, for instance, raises with "Requested value
    // '-1' was not found."
    if (card < 0 || card > GameLiterals::TableA::kNoCard)
        RaiseArgumentError("Requested value '" + std::to_string(card) + "' was not found.");
    // The number goes into the name unpadded: card 7 gives "Face7".
    return "Face" + std::to_string(card);
}

void tableaparts::TurnNavigationOff(OrvexEngine::MonoBehaviour& table, const char* eventSystemName)
{
    // A missing event system, or one without this input module, is passed over, and the controls
    // below still lose their navigation.
    if (ScriptRef<api::GameObject> events = api::GameObject::Find(ScriptStringNew(eventSystemName).Get()))
        if (ScriptRef<api::EventSystems::StandaloneInputModule> module = events->GetComponent<api::EventSystems::StandaloneInputModule>())
            module->set_forceModuleActive(false);
    ScriptRef<ScriptArray> selectables = table.GetComponentsInChildren<ui::Selectable>(false);
    // No array counts as no controls, so the loop does not run.
    const size_t count = selectables ? ScriptArrayLength(selectables.Get()) : 0;
    // One value serves for all the controls; with mode None the keys do not move the focus from
    // one to another.
    ui::Navigation none{};
    none.m_Mode = ui::Navigation::Mode::None;
    for (size_t i = 0; i < count; ++i)
        if (auto* selectable = selectables->At<ui::Selectable*>(i); selectable != nullptr)
            selectable->set_navigation(none);
}

int32_t TableControllerA::WrappedMapBuilds() { return tablecontrollera::s_WrappedMapBuilds; }

void TableControllerA::Awake()
{
    namespace ta = tablecontrollera;
    SessionManager* session = SessionManager::GetInstance();
    const int32_t kind = session->GetGameKind();
    // The badge is switched on for these two kinds; for others this method does not touch it, so
    // it stays as the scene has it.
    if (kind == 14 || kind == 17)
        ta::Show(kindBadge.Get(), true);
    UIManager::GetInstance()->ShowPlayerHeader(false);

    // Without the flag a second Awake would add the listeners again and overwrite the tokens, and
    // the first pair could no longer be removed in OnDestroy.
    if (!m_Listening)
    {
        tablebsteps::AddTableListeners<TableControllerA, &TableControllerA::OnRoomMessage>(this, m_ReplyToken, m_MessageToken);
        m_Listening = true;
    }

    CredentialStore* store = CredentialStore::GetInstance();
    soundOn = store->ReadBool(PreferenceSlot::EffectsOn);
    musicOn = store->ReadBool(PreferenceSlot::MusicOn);
    SoundController* sound = SoundController::GetInstance();
    // The settings say "on" while the controller takes "muted", hence the negation. With effects
    // off in the store, soundOn is false, the effects are muted, and the off icon shows in place
    // of the on icon.
    sound->SetEffectsMuted(!soundOn);
    sound->SetMusicMuted(!musicOn);
    ta::Show(soundOnIcon.Get(), soundOn);
    ta::Show(soundOffIcon.Get(), !soundOn);

    NetworkEvents::GetInstance();

    if (!GlobalSettings::inputFlag)
        tableaparts::TurnNavigationOff(*this, GameLiterals::TableA::ObjEventSystem);
    LastBet = 0.0;
}

void TableControllerA::Start()
{
    namespace ta = tablecontrollera;
    namespace AL = GameLiterals::TableA;
    if (IsAlive(mediaPlayer.Get()))
    {
        mediaPlayer->Play();
        // Arms OnMediaFrame before it is added as a listener, so the first frame reported to it is
        // counted as the start.
        mediaStartPending = true;
        // The handler is looked up by name with no parameters, so the text must match the name
        // under which RegisterTableControllerAClasses registers the method.
        mediaPlayer->FrameReady->AddListener(
            api::EventCallback<>::Create(this, api::FindOwnMethod(api::ScriptClassOf<TableControllerA>(), "OnMediaFrame", 0)).Get());
    }

    tablea2::CollectTablePotViews(ta::Need(potArea.Get()), AL::LitTablePool, potViews);
    // One entry for each seat view, all false at first: nobody counts as in the hand when the
    // table opens.
    inHand.assign(seatViews.size(), false);

    if (NetworkEvents::GetInstance()->GroupE.Selection)
    {
        const std::string sep = AL::LitInfoSeparator;
        ta::SetText(infoText.Get(), Localization::Get(AL::TextInfoLine1) + sep + Localization::Get(AL::TextInfoLine2) + sep +
                                        Localization::Get(AL::TextInfoLine3) + sep + Localization::Get(AL::TextInfoLine4));
        ta::SetText(infoCaptionText.Get(), AL::LitInfoCaption);
    }

    // Seats the players already known to the registry when the table opens. Later arrivals come
    // through the sit-down replies.
    for (auto& [name, player] : PlayerRegistry::GetInstance()->GetPlayers())
    {
        if (player->GetFlag())
        {
            // -1 stands for no seat; RequestStandUp and OnRoomMessage test for it. Such a player
            // is skipped here because there is no seat to look up or fill.
            player->SetNumber(-1);
            continue;
        }
        const int32_t number = player->GetNumber();
        SeatView* seat = SeatOf(number);
        // Only the label gets the shortened name; storedName below keeps the full one.
        ta::SetText(seat->nameLabel.Get(), GameUtility::TruncateText(name, AL::kNameLength));
        ta::SetText(seat->amountLabel.Get(), GameUtility::FormatNumber(player->GetAmount2()));
        ta::Show(seat->occupiedMarker.Get(), true);
        ta::Show(seat->sitButton.Get(), false);
        seat->storedName = name;
        // Starts a download and returns, so the seat shows its name and amount before the picture
        // arrives.
        DownloadAvatarFor(number, player->GetText1());
    }

    ta::SetText(jackpotText.Get(), GameUtility::FormatNumber(GlobalSettings::jackpot));
    ta::SetText(roomTitleText.Get(), NetworkEvents::GetInstance()->SelectedName);
    // Without a local player the balance and the name keep the texts they have.
    if (PlayerRegistry::GetInstance()->HasLocalPlayer())
    {
        LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
        tableparts::SetBalanceFigure(tablebsteps::Need(balanceText.Get()), GameUtility::FormatNumber(local->GetAmount()));
        ta::SetText(playerNameText.Get(), local->GetName());
    }
}

void TableControllerA::OnMediaFrame()
{
    if (!mediaStartPending)
        return;
    // Cleared before the call, so a further frame reported while OnMediaStarted runs does not
    // start it twice. Frames after the first end at the check above.
    mediaStartPending = false;
    OnMediaStarted();
}

std::string TableControllerA::AvatarAddressFor(const std::string& path)
{
    // The path is the server's: percent-encoded whole, so it cannot leave the avatar folder's
    // address or add a query, and fetched only from a web address.
    const std::string address = AvatarAddressOf(AvatarBaseUrl, path);
    // An empty result means there is nothing to fetch, and DownloadAvatarFor returns on it without
    // starting a coroutine.
    return IsFetchableAvatarAddress(address) ? address : std::string();
}

void TableControllerA::DownloadAvatarFor(int32_t seatIndex, const std::string& path)
{
    const std::string address = AvatarAddressFor(path);
    if (address.empty())
        return;
    // The callback holds this reference until the download ends. The table may have been destroyed
    // by then, so the callback checks IsAlive before it touches the seat.
    ScriptRef<TableControllerA> self(this);
    StartCoroutine(UIManager::DownloadTexture(address, [self, seatIndex](api::Texture2D* texture) {
        if (IsAlive(self.Get()))
            tablebsteps::RunLoggingFailure([&] { self->OnAvatarLoaded(seatIndex, texture); });
    }));
}

void TableControllerA::OnDestroy()
{
    // Covers a table whose listeners were never added or are already removed; the tokens mean
    // nothing in either case.
    if (!m_Listening)
        return;
    m_Listening = false;
    // Asked before GetInstance: once the session is gone there is no client to take the listeners
    // from.
    if (!SessionManager::HasInstance())
        return;
    LegacyEventHandlers& handlers = SessionManager::GetInstance()->GetClient().Handlers();
    handlers.ExtensionResponse().Remove(m_ReplyToken);
    handlers.RoomMessage().Remove(m_MessageToken);
}

void TableControllerA::RequestStandUp()
{
    namespace AL = GameLiterals::TableA;
    LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
    // Both are required: a local player who is not seated, or who has no seat number, sends no
    // request.
    if (!local->seated || local->GetNumber() == -1)
        return;
    LegacyTable params;
    // The request carries the seat number plus one: seat 4 goes out as 5.
    tableaparts::Put(params, AL::KeySeat, LegacyValue(local->GetNumber() + 1));
    tableaparts::Put(params, AL::KeySessionValue, LegacyValue(SessionManager::GetInstance()->GetSetting(1)));
    // Just the request is sent here. The seat itself is given up in StandUp, which the leave-seat
    // replies call.
    tableaparts::SendJson(AL::CmdLeaveSeatRequest, params);
}

void TableControllerA::OnExtensionResponse(const std::any& data, const std::string& format)
{
    namespace ta = tablecontrollera;
    // Replies in another format are left alone without a failure, since this listener hears the
    // client's extension replies in general.
    if (format != GameLiterals::TableA::LitFormatJson)
        return;
    // The pointer form of any_cast gives null on a different type instead of throwing, so the
    // mismatch can be raised as the script runtime's cast error. The match must be exact: this
    // very shared_ptr type.
    const auto* held = std::any_cast<std::shared_ptr<LegacyJsonObject>>(&data);
    if (held == nullptr)
        RaiseInvalidCastError("Unable to cast the extension response to a JSON value.");
    // The type can be right and the pointer still empty, so this is checked apart from the cast.
    if (!*held)
        RaiseNullReferenceError();
    const std::string& text = JsonValueToText(**held);
    // The text is parsed once: its command and then its payload are read from the same value.
    rapidjson::Document reply;
    // When the text does not parse, the document is set to a plain null, so the command is read
    // from a defined value and not from a half-read one.
    if (!ReadOutsideJson(reply, text, "Viewer command"))
        reply.SetNull();
    const std::string command = GameUtility::ReadJsonCommand(reply);
    ta::Warn(GameLiterals::TableA::LitReplyLogPrefix + command);
    // The wrapped commands are looked up first. If a command stood in both places, the wrapped
    // handler would take it and the flat one would never run.
    const auto& wrapped = ta::WrappedHandlers();
    if (const auto found = wrapped.find(command); found != wrapped.end())
    {
        found->second(*this, reply);
        return;
    }
    // The result is not used: a command that neither side knows changes nothing and leaves just
    // the log line above.
    ta::HandleFlat(*this, command, reply);
}

void TableControllerA::OnRoomMessage(const std::string& text, const std::shared_ptr<LegacyUser>& sender, int32_t roomId)
{
    namespace AL = GameLiterals::TableA;
    if (!sender)
        RaiseNullReferenceError();
    // Logged before the sender is looked up, so messages from people without a seat are in the log
    // as well.
    api::Debug::Log(ScriptStringNew((text + AL::LitChatLogSep1 + sender->GetName() + AL::LitChatLogSep2 + std::to_string(roomId)).c_str()).Get());
    PlayerInfo* player = PlayerRegistry::GetInstance()->FindPlayerByName(sender->GetName());
    // A sender who is not registered, or has no seat, has no seat view to show the text on.
    if (player == nullptr || player->GetNumber() == -1)
        return;
    SeatOf(player->GetNumber())->ShowAndTweenNode(text);
}

void RegisterTableControllerAClasses()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // The controller is the last class registered here, so once it is found the seat, scene and
    // payload classes have been dealt with too, and a second call does nothing.
    if (ScriptClassFromName(image, "", "TableControllerA") != nullptr)
        return;
    namespace AL = GameLiterals::TableA;
    RegisterSeatViewClasses();
    RegisterTableSceneClasses();
    tablecontrollera::RegisterPayloads();
    ScriptClass* controller = api::RegisterScriptClassOf<TableControllerA>(image, "", "TableControllerA", api::ScriptClassOf<api::MonoBehaviour>());
    AddPersistentSingletonMessages<TableControllerA>(controller);
    // From here on methods are tied to the names by which the engine and the scene call them.
    // Renaming a C++ method is harmless as long as its text stays the same.
    ScriptAddVoidMethod<TableControllerA, &TableControllerA::Awake>(controller, "Awake");
    ScriptAddVoidMethod<TableControllerA, &TableControllerA::Start>(controller, "Start");
    ScriptAddVoidMethod<TableControllerA, &TableControllerA::OnDestroy>(controller, "OnDestroy");
    ScriptAddVoidMethod<TableControllerA, &TableControllerA::RequestStandUp>(controller, "RequestStandUp");
    ScriptAddVoidMethod<TableControllerA, &TableControllerA::OnTableButton>(controller, "OnTableButton");
    api::AddScriptMethod<&TableControllerA::OnSeatClicked>(controller, "OnSeatClicked");
    ScriptAddVoidMethod<TableControllerA, &TableControllerA::ToggleSlidePanel>(controller, "ToggleSlidePanel");
    ScriptAddVoidMethod<TableControllerA, &TableControllerA::ToggleSound>(controller, "ToggleSound");
    ScriptAddVoidMethod<TableControllerA, &TableControllerA::FlipOwnCard>(controller, "FlipOwnCard");
    ScriptAddVoidMethod<TableControllerA, &TableControllerA::ToggleMedia>(controller, "ToggleMedia");
    ScriptAddVoidMethod<TableControllerA, &TableControllerA::RequestRevealCards>(controller, "RequestRevealCards");
    ScriptAddVoidMethod<TableControllerA, &TableControllerA::SendChat>(controller, "SendChat");
    ScriptAddVoidMethod<TableControllerA, &TableControllerA::SubmitDesktopChat>(controller, "SubmitDesktopChat");
    ScriptAddVoidMethod<TableControllerA, &TableControllerA::ToggleDesktopChat>(controller, "ToggleDesktopChat");
    ScriptAddVoidMethod<TableControllerA, &TableControllerA::ResendAutoOption>(controller, "ResendAutoOption");
    ScriptAddVoidMethod<TableControllerA, &TableControllerA::EmptyHandler>(controller, "EmptyHandler");
    // Start finds the media listener by this name, so the two texts must stay equal.
    ScriptAddVoidMethod<TableControllerA, &TableControllerA::OnMediaFrame>(controller, "OnMediaFrame");
    ScriptAddVoidMethod<TableControllerA, &TableControllerA::CountdownTick>(controller, AL::LitCountdownTickMethod);
    // The completion of a chip's flight: the chip's game object.
    ScriptAddMethod(controller, AL::LitDespawnChipMethod, { ScriptTypeOf(ScriptGetCorlibClasses().object) },
                    ScriptTypeOf(ScriptGetCorlibClasses().voidClass), 0, [](void* target, void** args) {
                        // The argument arrives as a plain object, as the signature declares, and
                        // is cast to the game object here. The empty object returned stands for
                        // the void result.
                        ScriptRef<api::GameObject> chip = api::CastResult<api::GameObject>(ScriptRef<ScriptObject>(static_cast<ScriptObject*>(args[0])));
                        static_cast<TableControllerA*>(target)->DespawnChip(chip.Get());
                        return ScriptRef<ScriptObject>();
                    });
}
} // namespace Game
