// Table B's data model and reply dispatch.
#include "Game/Tables/OlderClient/TableControllerB.h"
#include "Game/Tables/OlderClient/TableBSteps.h"
#include "Game/Tables/OlderClient/TableControllerBScene.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/UIManager.h"
#include "Game/Rooms/Room5/RoomController5.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/UIFramework/Components/BubbleView.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ServerClient/Legacy/LegacyDataObject.h"
#include "ServerClient/Legacy/LegacyErrors.h"
#include "ServerClient/Legacy/LegacyRoom.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "Platform/ScriptRuntime/ScriptNumbers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace Game
{
namespace api = OrvexEngine;
namespace TCL = GameLiterals::TableControllers;

namespace tablecontrollerb
{
// Counts runs of the builder inside CommandTable. It is 0 until the first command lookup and 1
// from then on, because the table is a function-local static.
int32_t s_CommandTableBuilds = 0;
constexpr int32_t kBuyInPanel = GameLiterals::TableControllers::kSeatBuyInPanel;

// Marked noreturn, so the range checks in ReplyInteger can call it and carry on below without a
// return of their own.
[[noreturn]] void RaiseOverflow()
{
    api::RaiseScriptException(api::EnsureSystemExceptionClass("OverflowException"), "Value was either too large or too small for an Int32.");
}

// The platform's line break in a bubble text becomes the table's separator.
std::string ReplaceLineBreaks(const std::string& text)
{
    // The result goes into a new string because the separator need not be one character long, so
    // positions in the input and output can differ. Only '\n' is replaced; a '\r' before it is
    // copied through.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\n')
            out += TCL::TextSeparator;
        else
            out += text[i];
    }
    return out;
}
} // namespace tablecontrollerb
using namespace tablecontrollerb;

std::string ReplyText(const LegacyDataObject& data, const std::string& key)
{
    // A missing key and an empty text both come back as an empty string, so callers cannot tell
    // them apart through this helper.
    const std::string* text = data.GetString(key);
    return text != nullptr ? *text : std::string();
}

double ReplyFlexibleNumber(const LegacyDataObject& data, const std::string& key)
{
    const LegacyValue value = data.Get(key);
    // Values that are not text go to GetNumber; only text is parsed here.
    if (!value.Is<std::string>())
        return data.GetNumber(key);
    const std::string& text = value.As<std::string>();
    // Empty text counts as zero here, whereas ReplyInteger raises a format error for it.
    if (text.empty())
        return 0.0;
    // The whole text, white space around it allowed, is one decimal number; group separators in
    // its whole part are allowed ("1,000"), as a server that formats its amounts writes them.
    double number = 0.0;
    if (!ScriptTryParseDouble(text, kScriptStyleFloat | kScriptStyleThousands, number))
        RaiseFormatError("Input string was not in a correct format.");
    return number;
}

// Reads a whole number sent either as text or as a number. Text must be entirely an integer, while
// a numeric value with a fraction is rounded. Both paths raise an overflow error outside the int32
// range instead of wrapping.
int32_t ReplyInteger(const LegacyDataObject& data, const std::string& key)
{
    const LegacyValue value = data.Get(key);
    if (value.Is<std::string>())
    {
        const std::string& text = value.As<std::string>();
        // std::from_chars skips no white space and accepts no leading plus, so both are stripped
        // by hand. For " +42 " first ends at 2 and last at 3, and the digits "42" are parsed. A
        // lone "+" leaves an empty range, which ends in the format error below.
        size_t first = text.find_first_not_of(" \t");
        size_t last = text.find_last_not_of(" \t");
        if (first == std::string::npos)
            RaiseFormatError("Input string was not in a correct format.");
        if (text[first] == '+')
            ++first;
        // Parsing into 64 bits lets a value such as 3000000000 be read in full and then reported
        // as an overflow by the int32 check, not as bad format.
        int64_t parsed = 0;
        const auto [end, error] = std::from_chars(text.data() + first, text.data() + last + 1, parsed);
        if (error == std::errc::result_out_of_range)
            RaiseOverflow();
        // The end pointer must reach the last non-blank character, so "12a" or "1.5" is refused
        // and not read as 12 or 1.
        if (error != std::errc() || end != text.data() + last + 1)
            RaiseFormatError("Input string was not in a correct format.");
        if (parsed < INT32_MIN || parsed > INT32_MAX)
            RaiseOverflow();
        return int32_t(parsed);
    }
    // Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives
    // 4.
    const double number = std::nearbyint(data.GetNumber(key));
    // The test is written as a negated range so that NaN, which fails every comparison, also
    // raises. Converting NaN or an out-of-range double to int32_t would be undefined behaviour.
    if (!(number >= double(INT32_MIN) && number <= double(INT32_MAX)))
        RaiseOverflow();
    return int32_t(number);
}

void RaiseIndexOutOfRange()
{
    api::RaiseScriptException(ScriptGetCorlibClasses().indexOutOfRangeException, "Index was outside the bounds of the array.");
}

// Seat numbers index the list from zero. The sign is tested before the cast, since a negative
// number would turn into a huge size_t. The returned pointer owns nothing; the list keeps the
// reference.
SeatView* SeatAt(const std::vector<ScriptRef<SeatView>>& seats, int32_t number)
{
    if (number < 0 || size_t(number) >= seats.size())
        RaiseIndexOutOfRange();
    return seats[size_t(number)].Get();
}

const std::unordered_map<std::string, int32_t>& TableControllerB::CommandTable()
{
    // Built once, on the first call. Each command's position in the list is its value in the map
    // and also its index into kHandlers in OnExtensionResponse, so the two lists must keep the
    // same order and length.
    static const std::unordered_map<std::string, int32_t> table = [] {
        ++s_CommandTableBuilds;
        const char* const commands[] = { TCL::CmdBalance,   TCL::CmdTopUpReady, TCL::CmdNewHand,    TCL::CmdBetLevel,    TCL::CmdTurn,
                                         TCL::CmdPlayerBet, TCL::CmdSeatCharge, TCL::CmdOwnCards,   TCL::CmdActionLimits, TCL::LocBet,
                                         TCL::LocFold,      TCL::CmdHandWon,    TCL::LocCall,       TCL::CmdAllIn,       TCL::CmdPots,
                                         TCL::CmdFlop,      TCL::CmdTurnCard,   TCL::CmdRiverCard,  TCL::TextWinners,    TCL::CmdNotice,
                                         TCL::CmdRevealHands };
        std::unordered_map<std::string, int32_t> built(21);
        // The count 21 is repeated for the bucket hint, this loop and the handler array; adding a
        // command means changing all three along with both lists.
        for (int32_t i = 0; i < 21; ++i)
            built.emplace(commands[i], i);
        return built;
    }();
    return table;
}

int32_t TableControllerB::CommandTableBuilds() { return s_CommandTableBuilds; }

// Handles one server reply in three independent passes: the KeyCommand text, the KeyEvent text,
// and the command looked up in CommandTable. The passes are not exclusive, so one reply can
// trigger work in each of them.
void TableControllerB::OnExtensionResponse(const std::any& reply, const std::string& format)
{
    if (format != TCL::ExtMessageFormat)
        return;
    // The pointer form of any_cast gives null on a type mismatch instead of throwing, so a wrong
    // payload gets the script cast error. A payload of the right type holding a null pointer is
    // told apart just below.
    const auto* held = std::any_cast<std::shared_ptr<LegacyDataObject>>(&reply);
    if (held == nullptr)
        RaiseInvalidCastError("The extension response is not a data object.");
    if (!*held)
        RaiseNullReferenceError();
    const LegacyDataObject& data = **held;

    const std::string* kind = data.GetString(TCL::KeyCommand);
    if (kind != nullptr)
    {
        if (*kind == TCL::CmdBubbleText)
        {
            const std::string text = ReplyText(data, TCL::KeyBubbleText);
            // Empty bubble text ends the whole reply, so its event and command keys are not read
            // either.
            if (text.empty())
                return;
            if (!IsAlive(bubbleView.Get()))
                RaiseNullReferenceError();
            bubbleView->SetText(ScriptStringNew(ReplaceLineBreaks(text).c_str()).Get());
        }
        else if (*kind == TCL::CmdTableSnapshot)
            OnTableSnapshot(data);
        else if (*kind == TCL::CmdTopUpResult)
            OnTopUpResult(data);
    }

    if (const std::string* event = data.GetString(TCL::KeyEvent))
    {
        if (*event == TCL::KeySeatNumber)
            OnSeatEvent(data);
        else if (*event == TCL::CmdSeatLeft)
            OnPlayerLeft(data);
    }

    // The string in TextZeroAmount serves here as the key under which the command is stored.
    const std::string* command = data.GetString(TCL::TextZeroAmount);
    if (command == nullptr)
        return;
    const auto& table = CommandTable();
    const auto found = table.find(*command);
    if (found == table.end())
    {
        // The buy-in information is not a table command. It matters only while a sit-down is
        // pending; otherwise it is dropped like any unknown command.
        if (sitPending && *command == TCL::CmdBuyInInfo)
            ApplyBuyInValues(data);
        return;
    }
    using Handler = void (TableControllerB::*)(const LegacyDataObject&);
    static constexpr Handler kHandlers[21] = {
        &TableControllerB::OnBalance,    &TableControllerB::OnTopUpReady,   &TableControllerB::OnNewHand,  &TableControllerB::OnBetLevel,
        &TableControllerB::OnSeatTurn,   &TableControllerB::OnPlayerBet,    &TableControllerB::OnSeatCharge, &TableControllerB::OnOwnCards,
        &TableControllerB::OnActionLimits, &TableControllerB::OnRaise,      &TableControllerB::OnFold,     &TableControllerB::OnHandWon,
        &TableControllerB::OnCall,       &TableControllerB::OnAllIn,        &TableControllerB::OnPots,     &TableControllerB::OnFlop,
        &TableControllerB::OnTurnCard,   &TableControllerB::OnRiverCard,    &TableControllerB::OnShowdown, &TableControllerB::OnNotice,
        &TableControllerB::OnRevealHands,
    };
    // Index 18 is TextWinners, handled by OnShowdown. shownSeat is set before the handler runs,
    // and a reply without the result object raises before reaching it. Inserting a command earlier
    // in the list would shift this number.
    if (found->second == 18)
    {
        // The pot's result names the seat whose cards it shows; the reveal skips that seat.
        const LegacyDataObjectPtr result = data.GetObject(TCL::CardRank2);
        if (!result)
            RaiseNullReferenceError();
        shownSeat = ReplyInteger(*result, TCL::CardRank4);
    }
    (this->*kHandlers[found->second])(data);
}

void TableControllerB::ApplyBuyInValues(const LegacyDataObject& data)
{
    const double value = ReplyFlexibleNumber(data, TCL::CardRank2);
    // The negated test turns away zero, negative amounts and NaN. sitPending stays set in that
    // case, so a later reply can still open the panel.
    if (!(value > 0.0))
        return;
    PlayerRegistry::GetInstance()->GetLocalPlayer()->Amount = value;
    ScriptRef<BuyInRequest> request = BuyInArgsFor(value);
    UIManager::GetInstance()->OpenPanel(kBuyInPanel, request.Get());
    // Cleared last, so an error raised while building the request or opening the panel leaves the
    // sit-down pending. Once cleared, further buy-in replies are ignored until it is set again.
    sitPending = false;
}

ScriptRef<BuyInRequest> TableControllerB::BuyInArgsFor(double value) const
{
    const RoomSettings* room = NetworkEvents::GetInstance()->Settings.get();
    if (room == nullptr)
        RaiseNullReferenceError();
    // Two of the figures are multiples of FirstHigh: with FirstHigh at 50 they are 1000 and 500.
    // The value and SecondLow pass through unchanged.
    return BuyInRequest::New(mySeat, value, 20.0 * room->FirstHigh, room->SecondLow, 10.0 * room->FirstHigh);
}


void TableControllerB::AddServerListeners()
{
    // Guards against registering twice, since there is only one pair of tokens to remove the
    // handlers with later.
    if (m_Listening)
        return;
    tablebsteps::AddTableListeners<TableControllerB, &TableControllerB::OnRoomMessage>(this, m_ReplyToken, m_MessageToken);
    m_Listening = true;
}

void TableControllerB::RemoveServerListeners()
{
    if (!m_Listening)
        return;
    m_Listening = false;
    tablebsteps::RemoveTableListeners(m_ReplyToken, m_MessageToken);
}

// Shows a chat line at the sender's seat. The local player's seat number comes from the local
// record and needs the seated flag; the second lookup goes through the registry by name. A sender
// the registry does not know gets nothing from that second step.
void TableControllerB::OnRoomMessage(const std::string& message, const LegacyUserPtr& sender, int32_t)
{
    if (!sender)
        RaiseNullReferenceError();
    LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
    if (sender->GetName() == local->GetName() && local->seated)
        SeatAt(seats, local->GetNumber())->ShowAndTweenNode(message);
    PlayerInfo* player = PlayerRegistry::GetInstance()->FindPlayerByName(sender->GetName());
    if (player == nullptr)
        return;
    SeatAt(seats, player->GetNumber())->ShowAndTweenNode(message);
}

void RegisterTableControllerBClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // An already registered class ends the call here, so repeated calls do not add the methods
    // twice.
    if (ScriptClassFromName(image, "", "TableControllerB") != nullptr)
        return;
    RegisterSeatViewClasses();
    RegisterPotViewClass();
    RegisterRoomController5Classes();
    RegisterTableBSceneClass();
    ScriptClass* controller = api::RegisterScriptClassOf<TableControllerB>(image, "", "TableControllerB", api::ScriptClassOf<api::MonoBehaviour>());
    AddPersistentSingletonMessages<TableControllerB>(controller);
    ScriptAddVoidMethod<TableControllerB, &TableControllerB::Start>(controller, "Start");
    ScriptAddVoidMethod<TableControllerB, &TableControllerB::OnDestroy>(controller, "OnDestroy");
    ScriptAddVoidMethod<TableControllerB, &TableControllerB::InvokeDelayedReset>(controller, TCL::MethodDelayedReset);
    ScriptAddVoidMethod<TableControllerB, &TableControllerB::OpenRaisePanel>(controller, "OpenRaisePanel");
    ScriptAddVoidMethod<TableControllerB, &TableControllerB::ShowTurnButtons>(controller, "ShowTurnButtons");
    ScriptAddVoidMethod<TableControllerB, &TableControllerB::OnFoldButton>(controller, "OnFoldButton");
    ScriptAddVoidMethod<TableControllerB, &TableControllerB::OnCallButton>(controller, "OnCallButton");
    ScriptAddVoidMethod<TableControllerB, &TableControllerB::ToggleChatPanel>(controller, "ToggleChatPanel");
    ScriptAddVoidMethod<TableControllerB, &TableControllerB::SendChatFromInput>(controller, "SendChatFromInput");
    ScriptAddVoidMethod<TableControllerB, &TableControllerB::SubmitChatLine>(controller, "SubmitChatLine");
    ScriptAddVoidMethod<TableControllerB, &TableControllerB::ToggleSound>(controller, "ToggleSound");
    ScriptAddVoidMethod<TableControllerB, &TableControllerB::OpenSnapshots>(controller, "OpenSnapshots");
    ScriptAddVoidMethod<TableControllerB, &TableControllerB::UpdateTopUpLabels>(controller, "UpdateTopUpLabels");
    ScriptAddVoidMethod<TableControllerB, &TableControllerB::OpenBuyIn>(controller, "OpenBuyIn");
    api::AddScriptMethod<&TableControllerB::OnSeatTapped>(controller, "OnSeatTapped");
    // A button's click takes no answer: the seat buy-in's close runs CloseBuyInPanel through this.
    ScriptAddMethod(controller, TCL::kBuyInCloseMethod, {}, ScriptTypeOf(ScriptGetCorlibClasses().voidClass), 0, [](void* target, void**) {
        // The cast is unchecked and relies on the runtime passing an instance of this class. The
        // empty reference matches the void return type declared above.
        static_cast<TableControllerB*>(target)->CloseBuyInPanel();
        return ScriptRef<ScriptObject>();
    });
}
} // namespace Game

namespace Game::tablebsteps
{
void RemoveTableListeners(int32_t replyToken, int32_t messageToken)
{
    // Without a session manager there is no client to detach from, and the tokens are simply
    // dropped.
    if (!SessionManager::HasInstance())
        return;
    LegacyEventHandlers& handlers = SessionManager::GetInstance()->GetClient().Handlers();
    handlers.ExtensionResponse().Remove(replyToken);
    handlers.RoomMessage().Remove(messageToken);
}

// Looks the name up first, so a known player is reused and not added twice. The returned pointer
// owns nothing and stays valid only while something, such as the registry, holds the shared
// player.
PlayerInfo* RegisteredPlayerNamed(const std::string& name)
{
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    if (PlayerInfo* known = registry->FindPlayerByName(name))
        return known;
    auto made = std::make_shared<PlayerInfo>(name);
    registry->AddPlayer(made);
    return made.get();
}

// Runs the callback and turns script and legacy errors into log lines, so the caller continues
// after them. Other exceptions still propagate, including the std::bad_function_call thrown by an
// empty callback.
void RunLoggingFailure(const std::function<void()>& run)
{
    try
    {
        run();
    }
    catch (const ScriptExceptionError&)
    {
        LogScriptError(CurrentFailureMessage());
    }
    catch (const LegacyError&)
    {
        LogScriptError(CurrentFailureMessage());
    }
}
} // namespace Game::tablebsteps
