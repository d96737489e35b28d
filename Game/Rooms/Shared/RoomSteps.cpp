/*
 * Stateless steps that a room controller calls with its own views, labels and callbacks; the
 * session, the local player and the player registry are looked up at each call. Requests go out
 * through SendExtension, with BetParameters building the table for a bet, and replies come back
 * through DispatchJsonReply, which catches and logs what its handler throws. The other steps catch
 * nothing, so an error raised by a parse or a lookup travels up to the caller, and changes made
 * before it stay. The banner steps depend on each other: ShowWinner writes an opaque line and
 * starts the tween, and FadeBanner ends it and leaves the text nearly transparent until the next
 * line.
 */
#include "Game/Rooms/Shared/RoomSteps.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Rooms/Room1/RoomController1Literals.h"
#include "Game/Rooms/Room1/RoomController1Parts.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "Game/Services/SessionManager.h"
#include "Game/Tables/Effects/DealSteps.h"
#include "Game/Rooms/Room5/RoomController5.h"
#include "Game/Tables/Shared/SeatView.h"
#include "Game/Tables/Shared/TableExits.h"
#include "Platform/GameKits/Tween/TableTween.h"
#include "ScriptApi/Core/Logging.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "UI/Core/Graphic.h"
#include "UI/EventSystem/EventData.h"
#include "UI/EventSystem/EventSystem.h"

#include <charconv>
#include <map>

namespace Game::roomsteps
{
namespace C = roomcontroller1;
namespace R1 = Room1Literals;
namespace es = OrvexEngine::EventSystems;

void DispatchJsonReply(const std::any& data, const std::string& format, const std::function<void(const std::string&, const std::string&)>& handle)
{
    // A reply in another format is dropped without a log entry; only failures past this point are
    // logged.
    if (format != LegacyLiterals::kJsonFormat)
        return;
    try
    {
        // The pointer form of any_cast gives null for another type instead of throwing, so a wrong
        // type and an empty pointer end in the same cast error, caught below.
        const auto* json = std::any_cast<std::shared_ptr<LegacyJsonObject>>(&data);
        if (json == nullptr || !*json)
            RaiseInvalidCastError("Specified cast is not valid.");
        const std::string& text = JsonValueToText(**json);
        handle(GameUtility::ReadJsonCommand(text), text);
    }
    catch (...)
    {
        // The failure stops here, so the caller cannot tell it from success, and whatever handle
        // changed before failing stays changed.
        LogCurrentFailure();
    }
}

void ShowWinner(OrvexEngine::GameObject* banner, const char* textChild, const ScriptRef<ScriptArray>& names, const ScriptRef<ScriptArray>& amounts,
                const char* separator, const std::function<void(OrvexEngine::UI::Text*, float)>& fade, float delay, float time)
{
    // Without a winner the banner is not touched at all, so an earlier line or a running fade
    // carries on.
    const std::optional<int32_t> winner = C::FirstWinner(names, amounts);
    if (!winner)
        return;
    OrvexEngine::GameObject* shown = C::Need(ScriptRef<OrvexEngine::GameObject>(banner));
    ScriptRef<OrvexEngine::Transform> child = shown->get_transform()->Find(C::Text(textChild).Get());
    ScriptRef<OrvexEngine::UI::Text> text = C::Need(child)->get_gameObject()->GetComponent<OrvexEngine::UI::Text>();
    // A separator that ends in a plus gives it up before a loss: the figure's own minus stands there.
    const double amount = C::ListAt<double>(amounts, *winner);
    // With the separator " +", an amount of 50 keeps the plus, while -50 leaves only the space
    // before the figure.
    std::string between = separator;
    if (amount < 0.0 && !between.empty() && between.back() == '+')
        between.pop_back();
    SetBannerLine(C::Need(text), C::TextAt(names, *winner) + between + GameUtility::FormatNumber(amount));
    // The tween calls back after this function has returned, so the lambda holds its own copy of
    // fade and its own reference to the text. Capturing the parameters by reference would leave
    // them dangling.
    GameUtility::TweenPanel(shown, [fade, text](float value) { fade(text.Get(), value); }, delay, time);
}

void SetBannerLine(OrvexEngine::UI::Text* text, const std::string& line)
{
    // A missing or destroyed text is passed over silently, unlike in ShowWinner's own lookups.
    if (!IsAlive(text))
        return;
    C::SetText(text, line);
    // The colour is read back and only its alpha changed, so the label keeps its tint.
    OrvexEngine::Color colour = text->get_color();
    colour.a = 1.0f;
    text->set_color(colour);
}

void FadeBanner(OrvexEngine::GameObject* banner, OrvexEngine::UI::Text* text, float value)
{
    OrvexEngine::GameObject* shown = C::Need(ScriptRef<OrvexEngine::GameObject>(banner));
    // The banner may have no graphic of its own and the text may be gone; each is checked
    // separately, so the other still fades.
    for (OrvexEngine::UI::Graphic* graphic : { static_cast<OrvexEngine::UI::Graphic*>(shown->GetComponent<OrvexEngine::UI::Graphic>().Get()),
                                               static_cast<OrvexEngine::UI::Graphic*>(text) })
        if (IsAlive(graphic))
        {
            OrvexEngine::Color colour = graphic->get_color();
            colour.a = value;
            graphic->set_color(colour);
        }
    // The fade ends short of zero: a step of 0.04 sets both alphas to 0.04, then stops the tweens
    // before hiding the banner, so no later step works on a hidden object.
    if (value <= 0.05f)
    {
        GameKits::TableTweenStop(shown);
        shown->SetActive(false);
    }
}

bool OnDesktop()
{
    const int32_t platform = RunningPlatform();
    return platform == kEditorPlatform || platform == kDesktopPlatform;
}

void SendExtension(const char* command, const LegacyTable& parameters)
{
    SessionManager& session = C::Service<SessionManager>();
    LegacyServerClient& client = session.GetClient();
    // The room is read at the moment of sending, so the message goes to whichever room is active
    // then, not to the one active when the parameters were built.
    client.SendExtensionMessage(session.ExtensionName, command, parameters, LegacyLiterals::kJsonFormat, client.GetActiveRoomId());
}

LegacyTable BetParameters(double amount, const LegacyValue* sideAmount)
{
    namespace L = RoomLiterals;
    LocalPlayerInfo* local = C::Local();
    LegacyTable parameters;
    parameters.emplace_back(LegacyKey(std::string(L::kParamBetAmount)), LegacyValue(amount));
    // Null leaves the key out altogether, whereas a side amount of zero is still sent as a value.
    if (sideAmount != nullptr)
        parameters.emplace_back(LegacyKey(std::string(L::kParamSideBetAmount)), *sideAmount);
    parameters.emplace_back(LegacyKey(std::string(L::kParamPlayerName)), LegacyValue(local->GetName()));
    // The local number counts from 0 and the message from 1, so number 0 is sent as seat 1.
    parameters.emplace_back(LegacyKey(std::string(L::kParamSeatNumber)), LegacyValue(int32_t(local->GetNumber() + 1)));
    return parameters;
}

void SendRoomChat(const std::string& text)
{
    LegacyServerClient& client = C::Service<SessionManager>().GetClient();
    client.SendRoomMessage(text, client.GetActiveRoomId());
}

std::string FieldText(OrvexEngine::UI::InputField* field)
{
    return C::TextOf(C::Need(ScriptRef<OrvexEngine::UI::InputField>(field))->get_text());
}

void ClearField(OrvexEngine::UI::InputField* field) { field->set_text(C::Text(std::string()).Get()); }

void Focus(OrvexEngine::UI::InputField* field)
{
    ScriptRef<es::EventSystem> events = es::EventSystem::get_current();
    // Both events below are built on the current event system, so its absence is raised before the
    // field has been touched.
    if (!IsAlive(events.Get()))
        RaiseNullReferenceError();
    field->OnPointerClick(es::PointerEventData::New(events.Get()).Get());
    events->SetSelectedGameObject(field->get_gameObject().Get(), es::BaseEventData::New(events.Get()).Get());
}

std::optional<int32_t> ButtonAction(const std::string& name)
{
    // Built on first use and kept.
    static const std::map<std::string, int32_t> index = [] {
        std::map<std::string, int32_t> built;
        // A name's position in kButtonNames is its action number, so that array's order must match
        // the cases in RunNamedButton. Should a name occur twice, emplace keeps the earlier
        // position.
        for (int32_t i = 0; i < 7; ++i)
            built.emplace(R1::kButtonNames[i], i);
        return built;
    }();
    const auto found = index.find(name);
    return found == index.end() ? std::nullopt : std::optional<int32_t>(found->second);
}

std::optional<int32_t> SeatButtonNumber(const std::string& name)
{
    const std::string marker = R1::kSeatMarker;
    if (name.find(marker) == std::string::npos)
        return std::nullopt;
    std::string rest = name;
    // Text on either side of a marker is kept and joined: with M as the marker, "M3" and "3M" both
    // give 3, and "M1M2" gives 12.
    for (size_t at = rest.find(marker); at != std::string::npos; at = rest.find(marker))
        rest.erase(at, marker.size());
    int32_t number = 0;
    const char* end = rest.data() + rest.size();
    // The whole remainder must be the number. A space, a leading plus, trailing letters, an empty
    // rest or a value beyond 32 bits gives nothing, while a minus sign is accepted.
    if (const auto [at, error] = std::from_chars(rest.data(), end, number); rest.empty() || error != std::errc() || at != end)
        return std::nullopt;
    return number;
}

void RunNamedButton(const std::string& name, RoomDialog* dialog, const std::function<void()>& toggleSound, const std::function<void(int32_t)>& sit)
{
    // The dialog is checked only in the actions that use it, so the sound switch and the seat
    // buttons work without one.
    const ScriptRef<RoomDialog> room(dialog);
    if (const std::optional<int32_t> action = ButtonAction(name))
    {
        switch (*action)
        {
        case 0: C::Need(room)->Open(); return;
        case 1: toggleSound(); return;
        // A known name with nothing to do; returning here also keeps it from being tried as a seat
        // button.
        case 2: return;
        case 3:
        {
            ScriptRef<OrvexEngine::GameObject> profile = OrvexEngine::GameObject::Find(C::Text(R1::kProfileObject).Get());
            ScriptRef<TableViewB> view = C::Need(profile)->GetComponent<TableViewB>();
            C::Need(view)->ShowPlayerAvatar();
            return;
        }
        case 4: C::Need(room)->Close(); return;
        case 5: C::Need(room)->SendAndReturn(); return;
        case 6: C::Need(room)->SendCommand(); return;
        }
    }
    // A seat button numbered -1 stands for no seat: nothing happens.
    if (const std::optional<int32_t> number = SeatButtonNumber(name); number && *number != -1)
        sit(*number);
}

void ToggleMenu(bool& menuOpen, OrvexEngine::Animator* menu)
{
    const bool wasOpen = menuOpen;
    menuOpen = !menuOpen;
    OrvexEngine::Animator* animator = C::Need(ScriptRef<OrvexEngine::Animator>(menu));
    if (wasOpen)
        animator->SetTrigger(C::Text(R1::kMenuCloseTrigger).Get());
    else
    {
        // The object is made active before the trigger is set, because an inactive animator would
        // not play it. On closing it stays active, so that the closing animation can run.
        animator->get_gameObject()->SetActive(true);
        animator->SetTrigger(C::Text(R1::kMenuOpenTrigger).Get());
    }
}

std::string FormatWith(const std::string& format, const std::vector<std::string>& arguments)
{
    std::string text = format;
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string marker = "{" + std::to_string(i) + "}";
        // The search goes on behind the inserted text, so an argument that contains its own
        // marker, such as "{0}" for argument 0, is not replaced again without end. Markers of a
        // higher index inside it are still filled in by later rounds, and markers without an
        // argument stay as they are.
        for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + arguments[i].size()))
            text.replace(at, marker.size(), arguments[i]);
    }
    return text;
}

std::string ThousandsLimitText(const std::string& format, double limit) { return FormatWith(format, { PlainNumberText(limit / 1000.0) }); }

int32_t ParseWhole(const std::string& text)
{
    int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    // Parsing must use up the whole text: "21" gives 21, but "21 " stops at the space and raises
    // the error, as does a number too large for 32 bits. A leading minus is accepted.
    if (text.empty() || error != std::errc() || at != end)
        RaiseFormatError("Input string was not in a correct format.");
    return value;
}

void RefreshSeatNames(const std::function<SeatView&(int32_t)>& seatAt)
{
    for (auto& entry : PlayerRegistry::GetInstance()->GetPlayers())
    {
        PlayerInfo* player = entry.second.get();
        // Empty entries and flagged players are passed over too; the local player is dealt with
        // after the loop.
        if (player == nullptr || player->GetFlag() || player->GetOption1())
            continue;
        // The name comes from the seat view's stored name, not from the player, so the view must
        // have been given it beforehand.
        SeatView& view = seatAt(player->GetNumber());
        C::SetText(view.nameLabel.Get(), GameUtility::TruncateText(view.storedName, 8));
    }
    LocalPlayerInfo* local = C::Local();
    // Without a seat his number points at no view of his, so seatAt is not asked.
    if (local->seated && !local->GetOption1())
    {
        SeatView& view = seatAt(local->GetNumber());
        C::SetText(view.nameLabel.Get(), GameUtility::TruncateText(view.storedName, 8));
    }
}

void UpdateSeatStakes(SeatView& seat, int32_t seatIndex, double bet, double chips, const std::function<void()>& clearChips)
{
    OrvexEngine::UI::Text* betText = C::BetText(seat.betLabel.Get());
    if (C::LabelText(betText).empty())
        C::SetText(betText, R1::kZeroText);
    // Counting starts from what the label shows at this moment: a label at 50 and a bet of 80 run
    // from 50 to 80. An empty label was set to zero above so that there is a number to read.
    const double from = GameUtility::ParseNumber(C::LabelText(betText));
    if (bet != 0.0)
    {
        C::Show(seat.betLabel.Get(), true);
        GameUtility::TweenNumber(betText, from, bet);
    }
    else
    {
        // A zero bet is written at once instead of counted down, and the hidden label then holds
        // the start value for the next bet.
        C::SetText(betText, R1::kZeroText);
        C::Show(seat.betLabel.Get(), false);
        clearChips();
    }
    OrvexEngine::UI::Text* amount = C::Need(seat.amountLabel);
    if (C::LabelText(amount).empty())
        C::SetText(amount, R1::kZeroText);
    GameUtility::TweenNumber(amount, GameUtility::ParseNumber(C::LabelText(amount)), chips);
    // The player gets the final amount immediately while the label is still counting towards it,
    // so the label is no source for the current amount. A seat without a registered player updates
    // only its view.
    if (PlayerInfo* player = PlayerRegistry::GetInstance()->FindPlayerByNumber(seatIndex))
        player->SetAmount2(chips);
}

bool PlaceSeatCards(const std::vector<std::vector<int32_t>>& cards, int32_t seat, const std::function<bool(int32_t)>& place)
{
    constexpr int32_t kNoCard = 52;
    const auto card = [&cards, seat](size_t list) { return dealsteps::ValueAt(cards[list], seat); };
    // The tests run in this order because card(1) reads into the second list, which must first be
    // known to exist and not be empty.
    if (cards.size() < 2 || cards[0].empty() || cards[1].empty() || card(1) == kNoCard)
        return false;
    place(card(0));
    // The first placement's answer is ignored; from the second on, each answer decides whether the
    // chain continues.
    bool shown = place(card(1));
    // If the lists hold 10, 23, 5, 52 and 8 for this seat, then 10, 23 and 5 are placed and the 52
    // ends the chain, so the 8 is never reached.
    for (size_t n = 2; shown && n < 7 && n < cards.size() && !cards[n].empty() && card(n) != kNoCard; ++n)
        shown = place(card(n));
    // True says that the seat had its first two cards to place, even if place answered false for
    // them.
    return true;
}

bool OutscoresDealer(const std::vector<std::string>& totals, int32_t dealerSeat, int32_t seat)
{
    const auto total = [&totals](int32_t index) {
        if (index < 0 || size_t(index) >= totals.size())
            RaiseIndexError();
        return ParseWhole(totals[size_t(index)]);
    };
    // Both totals are parsed before any comparison, so a bad entry raises its error even where the
    // other total alone would settle the answer.
    const int32_t d = total(dealerSeat);
    const int32_t s = total(seat);
    // A seat on 20 beats a dealer on 18 but not one on 20, as a tie is no win. With the dealer on
    // 22 the answer is false for every seat total.
    return s != 52 && s > d && d <= 21;
}
} // namespace Game::roomsteps
