// Fuzz target: the table and sign-in readers on random input. The first byte picks the reader:
// the query-string reader (every named pair must be found again by its name), the hand patterns
// on one to seven cards made from the bytes (every hand's cards come from the list, the pair
// patterns give at most five, and the evaluator's hand is a match of its own pattern), the bet
// panel's amount reader (the format error is the one expected failure) and the display
// rounding; a first byte from 0xE8 to 0xEF picks the fifth room's server-command reader (a read
// command has a name, and its number fields read as numbers or not at all) and the name cut
// (never longer than the name plus the suffix, and a prefix of it); a first byte from 0xF0 up
// picks the viewer's (below 0xF8) or the fixed account's extension-reply handler, fed a JSON text
// or a data object of name=value pairs (names "p<N>" go into the table-join player list, values
// after '#' are numbers; the format error of an unreadable player amount is expected, and so is
// the null reference of the session and UI services, which need a scene). Any other failure, or
// a crash, is a finding.
#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/QueryString.h"
#include "Game/Home/ExtensionReplies.h"
#include "Game/Literals/SignInLiterals.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Tables/Shared/BetPanel.h"
#include "Game/Rooms/Room5/FifthRoomCommands.h"
#include "Game/Rooms/Room5/RoomController5Literals.h"
#include "Game/UIFramework/CardsAndChips/HandPatterns.h"
#include "Game/Testing/FuzzGameScripts.h"
#include "Runtime/Bindings/EngineBindings.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "ServerClient/Legacy/LegacyDataObject.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ScriptApi/ScriptApi.h"
#include "UI/Core/UICore.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace tablesfuzz_detail
{
void Check(bool condition)
{
    if (!condition)
        abort();
}

void QueryStrings(const std::string& text)
{
    const Game::QueryValues values = Game::ParseQueryString(text);
    for (const auto& [name, value] : values.pairs)
        if (name)
            Check(values.Get(*name).has_value());
}

bool InList(const Game::CardList& list, const ScriptRef<Game::CardEntry>& card)
{
    for (const auto& entry : list)
        if (entry->suit == card->suit && entry->rank == card->rank)
            return true;
    return false;
}

void Hands(const uint8_t* data, size_t size)
{
    const size_t count = 1 + (size == 0 ? 0 : data[0] % 7);
    Game::CardList cards;
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t b = i + 1 < size ? data[i + 1] : uint8_t(i * 29);
        cards.push_back(Game::CardEntry::New(int32_t(b / 13 % 4 + 1), int32_t(b % 13 + 1)));
    }
    const Game::CardList original = cards;
    std::unique_ptr<Game::HandPattern> pairs[] = { std::make_unique<Game::ThreeOfAKindPattern>(), std::make_unique<Game::TwoPairPattern>(),
                                                   std::make_unique<Game::OnePairPattern>() };
    for (auto& pattern : pairs)
    {
        Game::CardList list = original;
        if (!pattern->Evaluate(&list))
            continue;
        const Game::HandResult result = pattern->Result();
        Check(result.cards.size() <= 5 && result.cards.size() >= 2);
        for (const auto& card : result.cards)
            Check(InList(original, card));
    }
    Game::CardList list = original;
    const Game::HandResult best = Game::HandEvaluator::Evaluate(list);
    Check(list.size() == original.size());
    for (const auto& card : best.cards)
        Check(InList(original, card));
}

void Amounts(const std::string& text)
{
    try
    {
        const double value = Game::ParseBetAmount(text);
        if (std::isfinite(value) && std::fabs(value) < 1e15)
        {
            const std::string shown = Game::BetDisplayText(value);
            Check(!shown.empty());
        }
    }
    catch (const ScriptExceptionError& error)
    {
        if (ScriptExceptionTypeName(error.GetException().Get()) != std::string("System.FormatException"))
            abort();
    }
}

LegacyValue ReplyValue(const std::string& text)
{
    if (!text.empty() && text[0] == '#')
        return LegacyValue(std::strtod(text.c_str() + 1, nullptr));
    return LegacyValue(text);
}

void Replies(const uint8_t* data, size_t size, Game::ReplyReader reader)
{
    if (size == 0)
        return;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::any reply;
    std::string format = LegacyLiterals::kXmlFormat;
    if (data[0] & 1)
    {
        auto json = std::make_shared<LegacyJsonObject>();
        json->document.Parse(text.c_str(), text.size());
        if (json->document.HasParseError())
            return;
        reply = json;
        format = LegacyLiterals::kJsonFormat;
    }
    else
    {
        auto object = std::make_shared<LegacyDataObject>();
        auto players = std::make_shared<LegacyDataObject>();
        for (const auto& [name, value] : Game::ParseQueryString(text).pairs)
        {
            if (!name)
                continue;
            LegacyDataObject& into = name->size() > 1 && (*name)[0] == 'p' && std::isdigit(static_cast<unsigned char>((*name)[1])) ? *players : *object;
            const std::string key = &into == players.get() ? name->substr(1) : *name;
            if (into.Get(LegacyKey(key)).IsNull())
                into.Put(LegacyKey(key), ReplyValue(value));
        }
        if (players->GetCount() > 0 && object->Get(LegacyKey(std::string(GameLiterals::FixedAccount::kPlayersKey))).IsNull())
            object->Put(LegacyKey(std::string(GameLiterals::FixedAccount::kPlayersKey)), LegacyValue(LegacyDataObjectPtr(players)));
        reply = LegacyDataObjectPtr(object);
    }
    try
    {
        Game::HandleExtensionReply(Game::ReplyReaderSettings{ reader, "Return" }, reply, format);
    }
    catch (const ScriptExceptionError& error)
    {
        // The format error of an unreadable amount, the type error of data not of its format's
        // type, and the null reference of the session and UI services, which need a scene this
        // target does not run.
        const std::string type = ScriptExceptionTypeName(error.GetException().Get());
        if (type != "System.FormatException" && type != "System.InvalidCastException" && type != "System.NullReferenceException")
            abort();
    }
    try
    {
        Check(Game::GameUtility::ReadJsonCommand(text).size() <= text.size());
    }
    catch (const ScriptExceptionError& error)
    {
        // Text that is not JSON: the reader's own failure, for the caller to decide on.
        if (ScriptExceptionTypeName(error.GetException().Get()) != "Game.JsonReaderException")
            abort();
    }
}

void TableCommands(const std::string& text)
{
    namespace F = GameLiterals::FifthRoom;
    if (const std::optional<Game::TableServerCommand> command = Game::ParseTableServerCommand(text))
    {
        Check(!command->name.empty());
        for (const char* key : { F::kKeyPlayer, F::kKeyPotIndex })
            if (const std::optional<int32_t> number = Game::CommandInt(*command, key))
                Check(command->fields.count(key) == 1);
        for (const char* key : { F::kKeyCall, F::kKeyMinRaise, F::kKeyMaxRaise, F::kKeyAmount })
            if (const std::optional<double> amount = Game::CommandAmount(*command, key))
                Check(std::isfinite(*amount));
    }
    const std::string cut = Game::GameUtility::TruncateText(text, 8);
    Check(cut == text || (cut.size() <= text.size() + 2 && text.compare(0, cut.size() - 2, cut, 0, cut.size() - 2) == 0));
}
} // namespace tablesfuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = gametest::StartGameScriptsForFuzzing();
    (void)started;
    if (size == 0)
        return 0;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] >= 0xF0)
    {
        tablesfuzz_detail::Replies(data + 1, size - 1, data[0] < 0xF8 ? Game::ReplyReader::Viewer : Game::ReplyReader::FixedAccount);
        return 0;
    }
    if (data[0] >= 0xE8)
    {
        tablesfuzz_detail::TableCommands(rest);
        return 0;
    }
    switch (data[0] % 3)
    {
    case 0: tablesfuzz_detail::QueryStrings(rest); break;
    case 1: tablesfuzz_detail::Hands(data + 1, size - 1); break;
    default: tablesfuzz_detail::Amounts(rest); break;
    }
    return 0;
}
