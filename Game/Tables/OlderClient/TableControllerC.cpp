// Table C's reply handler: the command of the reply's JSON text, then its payload read into the
// command's fields and applied to the seats, cards, chips, count-downs and the bet panel.
#include "Game/Tables/OlderClient/TableControllerC.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Home/ExtensionReplies.h"
#include "Game/Literals/LobbyLiterals.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/OlderClient/AvatarAddresses.h"
#include "Game/Tables/OlderClient/ChipOffset.h"
#include "Game/Tables/Shared/TableScreenElements.h"
#include "Game/Tables/OlderClient/TableBSteps.h"
#include "Game/Tables/OlderClient/TableSceneKit.h"
#include "Game/Tables/OlderClient/TableControllerB.h"
#include "Game/Tables/Effects/PooledDealEffects.h"
#include "Game/Tables/Shared/TableExits.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/GameKits/Tween/TableTween.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/Transform.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "UI/Controls/Selectable.h"
#include "Runtime/Core/OutsideJsonParse.h"

#include <optional>

namespace Game
{
namespace tablecontrollerc
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace TC = GameLiterals::TableC;
namespace TCL = GameLiterals::TableControllers;
using tablebsteps::Need;
using tablebsteps::SetText;
using tablebsteps::Show;
using tablebsteps::TextOf;

constexpr int32_t kNoCard = 52;

// A payload read from the reply's JSON: absent members, null values and values of another type
// leave a field at its default (0, "" or, for a list, none); a missing list read is the
// null-reference failure and an element past its end the index failure.
class Payload
{
public:
    explicit Payload(const std::string& json)
    {
        if (!ReadOutsideJson(m_Document, json, "Table reply") || !m_Document.IsObject())
            RaiseNullReferenceError();
    }
    int32_t Int(const char* key) const
    {
        const rapidjson::Value* value = Member(key);
        if (value == nullptr || !value->IsNumber())
            return 0;
        return value->IsInt() ? value->GetInt() : int32_t(value->GetDouble());
    }
    double Number(const char* key) const
    {
        const rapidjson::Value* value = Member(key);
        return value != nullptr && value->IsNumber() ? value->GetDouble() : 0.0;
    }
    std::string Text(const char* key) const
    {
        const rapidjson::Value* value = Member(key);
        return value != nullptr && value->IsString() ? std::string(value->GetString(), value->GetStringLength()) : std::string();
    }
    // The list's length; a list the payload lacks is the null-reference failure.
    int32_t Length(const char* key) const { return int32_t(List(key).Size()); }
    int32_t IntAt(const char* key, int32_t i) const
    {
        const rapidjson::Value& item = Item(key, i);
        return item.IsNumber() ? (item.IsInt() ? item.GetInt() : int32_t(item.GetDouble())) : 0;
    }
    double NumberAt(const char* key, int32_t i) const
    {
        const rapidjson::Value& item = Item(key, i);
        return item.IsNumber() ? item.GetDouble() : 0.0;
    }
    std::string TextAt(const char* key, int32_t i) const
    {
        const rapidjson::Value& item = Item(key, i);
        return item.IsString() ? std::string(item.GetString(), item.GetStringLength()) : std::string();
    }

private:
    const rapidjson::Value* Member(const char* key) const
    {
        const auto found = m_Document.FindMember(key);
        return found == m_Document.MemberEnd() || found->value.IsNull() ? nullptr : &found->value;
    }
    const rapidjson::Value& List(const char* key) const
    {
        const rapidjson::Value* value = Member(key);
        if (value == nullptr || !value->IsArray())
            RaiseNullReferenceError();
        return *value;
    }
    const rapidjson::Value& Item(const char* key, int32_t i) const
    {
        const rapidjson::Value& list = List(key);
        if (i < 0 || rapidjson::SizeType(i) >= list.Size())
            RaiseIndexOutOfRange();
        return list[rapidjson::SizeType(i)];
    }

    rapidjson::Document m_Document;
};

ui::Image* ImageOf(api::GameObject* object) { return Need(Need(object)->GetComponent<ui::Image>()); }

void SetCardFace(TableControllerC& table, api::GameObject* card, int32_t code, bool show)
{
    api::GameObject* face = table.FindCardFace(code);
    if (face == nullptr)
        return;
    ImageOf(card)->set_sprite(ImageOf(face)->get_sprite().Get());
    if (show)
        card->SetActive(true);
}

void ShowCountdown(TableControllerC& table, int32_t value)
{
    api::GameObject* object = Need(Need(table.countdownText)->get_gameObject().Get());
    if (value != 0)
    {
        if (!table.cardsRevealed)
            object->SetActive(true);
    }
    else
        object->SetActive(false);
}

// The count-down's copy by the player's own cards shows only while the count-down it copies
// does: a number left there after the count-down ended would stand by the cards meaning nothing.
// The bet count-down writes only the count-down and leaves the copy as it stands: a round's
// betting comes after the last round's reveal, which has taken the copy away.
void ShowCountdownCopy(TableControllerC& table, bool shown)
{
    if (IsAlive(table.countdownMirrorText.Get()))
        table.countdownMirrorText->get_gameObject()->SetActive(shown);
}

// The balance line, when the scene has one: the local balance, what is off the table.
void ShowBalance(TableControllerC& table, const LocalPlayerInfo& local)
{
    if (IsAlive(table.balanceText.Get()))
        tableparts::SetBalanceFigure(table.balanceText.Get(), GameUtility::FormatNumber(local.Amount));
}

void HideBetPanel() { UIManager::GetInstance()->ClosePanel(TC::kBetPanel, nullptr); }

void LogWarning(const std::string& text) { api::Debug::LogWarning(ScriptStringNew(text.c_str()).Get()); }

// The one callback the removal message keeps for the run; its answer is always true.
const std::function<bool()>& RemovedCallback()
{
    static const std::function<bool()> callback = [] { return true; };
    return callback;
}
} // namespace tablecontrollerc

SeatView* SeatAtNumber(const std::vector<ScriptRef<SeatView>>& seats, int32_t number) { return SeatAt(seats, number - 1); }

OrvexEngine::GameObject* TableControllerC::FindCardFace(int32_t code)
{
    namespace C = tablecontrollerc;
    if (code == C::kNoCard || code < 0 || code > C::kNoCard)
        return nullptr;
    // The code's rank and suit counted from 0; the card enumerations count them from 1.
    const std::string name = CardFaceName(code % 13 + 1, code / 13 + 1);
    ScriptRef<C::api::Transform> face = C::Need(cardLibrary)->get_transform()->Find(ScriptStringNew(name.c_str()).Get());
    return face ? face->get_gameObject().Get() : nullptr;
}

void TableControllerC::ClearChips(OrvexEngine::GameObject* parent)
{
    namespace C = tablecontrollerc;
    // Each chip goes back to the pool that spawned it. The seats' chips come from this scene's
    // seat pool, not the deal's (whose name the round's reset once gave every chip): handed to a
    // pool that did not spawn it a chip is refused with a warning and stays on the felt. A chip
    // no pool spawned (a flung clone still in flight) is released where it lands.
    ScriptRef<C::api::Transform> transform = C::Need(parent)->get_transform();
    for (int32_t i = 0; i < transform->get_childCount(); ++i)
    {
        ScriptRef<C::api::Transform> child = transform->GetChild(i);
        GameKits::SpawnPool* pool = SeatView::ChipPoolHolding(child.Get());
        if (pool != nullptr && !pool->IsDespawned(child.Get()))
            pool->Despawn(child.Get());
    }
}

void TableControllerC::OnExtensionResponse(const std::any& data, const std::string& format)
{
    namespace C = tablecontrollerc;
    if (format != C::TC::FormatJson)
        return;
    const auto* held = std::any_cast<std::shared_ptr<LegacyJsonObject>>(&data);
    if (held == nullptr)
        RaiseInvalidCastError("The extension response is not a JSON payload.");
    if (!*held)
        RaiseNullReferenceError();
    const std::string& json = JsonValueToText(**held);
    const std::string command = GameUtility::ReadJsonCommand(json);
    C::LogWarning(C::TC::LogCommand + command);
    HandleCommand(command, json);
}

void TableControllerC::HandleCommand(const std::string& command, const std::string& json)
{
    namespace C = tablecontrollerc;
    namespace TC = GameLiterals::TableC;
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    LocalPlayerInfo* local = registry->GetLocalPlayer();
    UIManager* manager = UIManager::GetInstance();
    if (command == TC::CmdSeatTaken)
    {
        const C::Payload p(json);
        const int32_t s = p.Int(TC::KeySeat) - 1;
        const double amount = p.Number(TC::KeyAmount);
        const std::string name = p.Text(TC::KeyName);
        const std::string avatar = p.Text(TC::KeyAvatar);
        SeatView* seat = C::Need(SeatAt(seats, s));
        // The player's own seat named again (a round moved its stack) is no second sit-down: the
        // chips are the table's already, and taking them from the balance again would lose them.
        const bool again = name == local->Name && local->seated && mySeat == s;
        C::SetText(seat->nameLabel.Get(), name);
        C::SetText(seat->amountLabel.Get(), GameUtility::FormatNumber(amount));
        C::Show(seat->occupiedMarker.Get(), true);
        C::Show(seat->sitButton.Get(), false);
        seat->storedName = name;
        for (int32_t c = 0; c < 3; ++c)
            C::Show(seat->cards[size_t(c)].Get(), false);
        C::Show(seat->cardBacks.Get(), false);
        C::Show(seat->betLabel.Get(), false);
        seat->joinedMidRound = true;
        seat->allInMark = false;
        ClearChips(seat->chipStack.Get());
        C::LogWarning(name + C::TC::LogSeated);
        if (name == local->Name)
        {
            C::HideBetPanel();
            for (const ScriptRef<SeatView>& each : seats)
                C::Show(C::Need(each)->sitButton.Get(), false);
            local->seated = true;
            local->Option2 = true;
            local->Number = s;
            local->Amount2 = amount;
            if (!again)
                local->Amount -= amount;
            mySeat = s;
            // The balance line shows what the buy-in left off the table (written at the table's
            // start only, it kept the figure the buy-in was taken from).
            C::ShowBalance(*this, *local);
            manager->ShowHeaderAvatarOn(seat->avatar.Get());
            manager->HideLoading(true);
        }
        else
        {
            ScriptRef<SeatView> target(seat);
            StartCoroutine(UIManager::DownloadTexture(AvatarAddressOf(GlobalSettings::avatarBaseUrl, avatar), [target](C::api::Texture2D* texture) {
                if (texture != nullptr && IsAlive(target.Get()) && IsAlive(target->avatar.Get()))
                    UIManager::ApplyAvatarTexture(target->avatar.Get(), texture, UIManager::AvatarUpright::Always);
            }));
            // A player who sits again keeps one record, now at the new seat.
            PlayerInfo* player = tablebsteps::RegisteredPlayerNamed(name);
            player->Text1 = avatar;
            player->Number = s;
            player->Amount2 = amount;
        }
        for (size_t j = 0; j < seats.size(); ++j)
        {
            if (int32_t(j) == s)
                continue;
            SeatView* other = C::Need(seats[j]);
            if (other->storedName != name)
                continue;
            other->ResetSeat();
            C::Show(other->sitButton.Get(), false);
        }
    }
    else if (command == TC::CmdPlayerLeft)
    {
        const C::Payload p(json);
        PlayerInfo* player = registry->FindPlayerByNumber(p.Int(TC::KeySeat) - 1);
        if (player == nullptr)
            return;
        C::LogWarning(player->Name + C::TC::LogLeft);
        if (player->Number == -1 && player->Name == local->Name)
            return;
        SeatView* seat = C::Need(SeatAt(seats, player->Number));
        const double stack = GameUtility::ParseNumber(C::TextOf(seat->amountLabel.Get()));
        seat->ResetSeat();
        if (!player->GetFlag())
        {
            if (local->seated)
                C::Show(seat->sitButton.Get(), false);
            registry->RemovePlayer(player->Name);
            return;
        }
        manager->HideLoading(true);
        C::HideBetPanel();
        local->seated = false;
        local->Option2 = false;
        local->Number = -1;
        mySeat = -1;
        if (stack > 0.0)
            local->Amount += stack;
        C::ShowBalance(*this, *local);
        for (size_t i = 0; i < seats.size(); ++i)
        {
            bool held = false;
            for (const auto& [name, other] : registry->GetPlayers())
                if (other && !other->GetFlag() && other->Number == int32_t(i))
                    held = true;
            if (!held)
                C::Need(seats[i])->ResetSeat();
        }
        if (GlobalSettings::leaveAfterStandUp)
        {
            NetworkEvents::GetInstance()->Leaving = true;
            GlobalSettings::leaveAfterStandUp = false;
            LoadSceneAsync(GameLiterals::Lobby::kLobbyScene);
        }
        if (GlobalSettings::inputFlag)
        {
            ScriptRef<C::api::Transform> target = C::Need(roomDialog)->get_transform()->Find(ScriptStringNew(C::TC::ChildFocusTargetB).Get());
            if (!IsAlive(target.Get()))
                RaiseNullReferenceError();
            C::Need(target->get_gameObject()->GetComponent<C::ui::Selectable>().Get())->Select();
        }
    }
    else if (command == TC::CmdBetsPlaced)
    {
        const C::Payload p(json);
        potTotal = 0.0;
        if (local->seated)
        {
            local->Option2 = true;
            manager->HideLoading(true);
        }
        for (int32_t i = 0; i < p.Length(TC::KeyNames); ++i)
        {
            // An empty name skips its place before its amount is read: the amounts list may
            // end before such a place.
            if (p.TextAt(TC::KeyNames, i).empty())
                continue;
            const double amount = p.NumberAt(TC::KeyAmounts, i);
            if (!(amount > 0.0))
                continue;
            SeatView* seat = C::Need(SeatAt(seats, i));
            seat->hasBet = true;
            for (int32_t c = 0; c < 3; ++c)
                C::Show(seat->cards[size_t(c)].Get(), false);
            if (!C::Need(seat->betLabel)->get_activeSelf())
            {
                const C::api::Vector3 offset = ChipOffset(i);
                seat->MoveChipsTo(0, offset.x, offset.y, offset.z, amount);
            }
        }
        TableCDealEffect* deal = C::Need(dealEffect);
        deal->get_gameObject()->SetActive(true);
        deal->DealOpeningCards();
    }
    else if (command == TC::CmdNewRound)
    {
        const C::Payload p(json);
        potTotal = 0.0;
        cardsRevealed = false;
        for (int32_t i = 0; i < p.Length(TC::KeyNames); ++i)
        {
            SeatView* seat = C::Need(SeatAt(seats, i));
            C::Show(seat->betLabel.Get(), false);
            C::Show(seat->winnerBadge.Get(), false);
            C::Show(seat->cardBacks.Get(), false);
            C::SetText(C::Need(FirstChildText(seat->betLabel.Get()).Get()), std::string());
            C::SetText(C::Need(FirstChildText(seat->labelledMarkers[0].Get()).Get()), std::string());
            C::Show(seat->labelledMarkers[0].Get(), false);
            for (int32_t c = 0; c < 3; ++c)
                C::Show(seat->cards[size_t(c)].Get(), false);
            ClearChips(seat->chipStack.Get());
        }
        // The own cards' display goes back to its backs: the last round's cards are no hand now.
        const ScriptRef<C::ui::Image>* own[3] = { &ownCardImage1, &ownCardImage2, &ownCardImage3 };
        for (int32_t k = 0; k < 3 && emptyOwnCardsKept; ++k)
            if (IsAlive(own[k]->Get()))
                (*own[k])->set_sprite(emptyOwnCards[k].Get());
    }
    else if (command == TC::CmdMyCards)
    {
        const C::Payload p(json);
        const char* keys[3] = { TC::KeyCards1, TC::KeyCards2, TC::KeyCards3 };
        for (int32_t i = 0; i < p.Length(TC::KeyNames); ++i)
        {
            if (i != mySeat)
                continue;
            SeatView* seat = C::Need(SeatAt(seats, i));
            bool any = false;
            for (int32_t k = 0; k < 3; ++k)
            {
                const int32_t code = p.IntAt(keys[k], i);
                if (code == C::kNoCard)
                    continue;
                any = true;
                C::SetCardFace(*this, C::Need(seat->cards[size_t(k)]), code, false);
            }
            if (!any)
                continue;
            const ScriptRef<C::ui::Image>* own[3] = { &ownCardImage1, &ownCardImage2, &ownCardImage3 };
            for (int32_t k = 0; k < 3 && !emptyOwnCardsKept; ++k)
                emptyOwnCards[k] = C::Need(*own[k])->get_sprite();
            emptyOwnCardsKept = true;
            for (int32_t k = 0; k < 3; ++k)
                C::Need(*own[k])->set_sprite(C::ImageOf(seat->cards[size_t(k)].Get())->get_sprite().Get());
        }
    }
    else if (command == TC::CmdBetCountdown)
    {
        // The number shown is the server's, which keeps the betting time: counted down here on
        // the frames' clock it ran ahead of it wherever the frames come faster than the seconds,
        // and the bets still came in after it showed 0.
        const C::Payload p(json);
        const int32_t value = p.Int(TC::KeyValue);
        C::SetText(countdownText.Get(), std::to_string(value));
        C::ShowCountdown(*this, value);
        if (local->seated && local->Option2 && mySeat != BankerSeat && !manager->IsPanelOpen(TC::kBetPanel))
            manager->OpenPanel(TC::kBetPanel, nullptr);
    }
    else if (command == TC::CmdCountdown)
    {
        const C::Payload p(json);
        const int32_t value = p.Int(TC::KeyValue);
        C::SetText(countdownText.Get(), std::to_string(value));
        C::SetText(countdownMirrorText.Get(), std::to_string(value));
        C::ShowCountdown(*this, value);
        C::ShowCountdownCopy(*this, countdownText->get_gameObject()->get_activeSelf());
    }
    else if (command == TC::CmdShowCards)
    {
        const C::Payload p(json);
        const int32_t s = p.Int(TC::KeySeat) - 1;
        SeatView* seat = C::Need(SeatAt(seats, s));
        const char* keys[3] = { TC::KeyCard1, TC::KeyCard2, TC::KeyCard3 };
        for (int32_t k = 0; k < 3; ++k)
            C::SetCardFace(*this, C::Need(seat->cards[size_t(k)]), p.Int(keys[k]), true);
        C::Show(seat->cardBacks.Get(), false);
        if (s == mySeat)
            C::Show(ownCardBacksObject.Get(), false);
    }
    else if (command == TC::CmdRevealAll)
    {
        const C::Payload p(json);
        const char* keys[3] = { TC::KeyCards1, TC::KeyCards2, TC::KeyCards3 };
        for (int32_t i = 0; i < p.Length(TC::KeyScores); ++i)
        {
            SeatView* seat = C::Need(SeatAt(seats, i));
            bool any = false;
            for (int32_t k = 0; k < 3; ++k)
            {
                const int32_t code = p.IntAt(keys[k], i);
                if (code == C::kNoCard)
                    continue;
                any = true;
                C::SetCardFace(*this, C::Need(seat->cards[size_t(k)]), code, true);
            }
            if (any)
            {
                C::Need(FirstChildText(seat->labelledMarkers[0].Get()).Get());
                tablescenekit::ShowValueFigure(seat->labelledMarkers[0].Get(), p.IntAt(TC::KeyScores, i));
                C::Show(seat->labelledMarkers[0].Get(), true);
            }
            C::Show(seat->cardBacks.Get(), false);
            if (i == mySeat)
                C::Show(ownCardBacksObject.Get(), false);
        }
        cardsRevealed = true;
        C::Show(C::Need(countdownText)->get_gameObject().Get(), false);
        C::ShowCountdownCopy(*this, false);
    }
    else if (command == TC::CmdPayout)
    {
        const C::Payload p(json);
        SeatView* seat = C::Need(SeatAtNumber(seats, p.Int(TC::KeySeat)));
        C::SetText(seat->payoutText.Get(), GameUtility::FormatNumber(p.Number(TC::KeyAmount)));
        C::Show(seat->winnerBadge.Get(), true);
        C::Show(seat->betLabel.Get(), false);
        const C::api::Vector3 at = seat->get_transform()->get_localPosition();
        C::Need(SeatAt(seats, BankerSeat))->StartMoveCoroutine(at.x, at.y, at.z);
    }
    else if (command == TC::CmdCollect)
    {
        const C::Payload p(json);
        SeatView* seat = C::Need(SeatAtNumber(seats, p.Int(TC::KeySeat)));
        SeatView* banker = C::Need(SeatAt(seats, BankerSeat));
        const C::api::Vector3 at = banker->get_transform()->get_localPosition();
        seat->StartCoroutine(seat->ThrowChipsTo(at.x, at.y, at.z, 0.35f));
        C::Show(banker->winnerBadge.Get(), true);
        potTotal += p.Number(TC::KeyAmount);
        C::SetText(banker->payoutText.Get(), GameUtility::FormatNumber(potTotal));
    }
    else if (command == TC::CmdBankerStack)
    {
        const C::Payload p(json);
        C::SetText(C::Need(SeatAt(seats, BankerSeat))->amountLabel.Get(), GameUtility::FormatNumber(GameUtility::ParseNumber(p.Text(TC::KeyAmount))));
    }
    else if (command == TC::LocBet)
    {
        const C::Payload p(json);
        SoundController::GetInstance()->PlaySound(TC::kBetSound, false, 0.0f);
        const int32_t s = p.Int(TC::KeySeat) - 1;
        const double amount = p.NumberAt(TC::KeyAmounts, s);
        if (s == mySeat)
        {
            local->Option2 = false;
            GlobalSettings::lastBetAmount = amount;
            C::HideBetPanel();
        }
        SeatView* seat = C::Need(SeatAt(seats, s));
        const C::api::Vector3 offset = ChipOffset(s);
        seat->MoveChipsTo(0, offset.x, offset.y, offset.z, amount);
        C::Show(seat->betLabel.Get(), true);
        C::SetText(C::Need(FirstChildText(seat->betLabel.Get()).Get()), GameUtility::FormatNumber(amount));
    }
    else if (command == TC::CmdLeaveTable)
    {
        if (NetworkEvents::GetInstance()->Leaving)
        {
            GlobalSettings::nextScene = GameLiterals::Lobby::kLobbyScene;
            LoadSceneAsync(C::TCL::SceneTransit);
        }
    }
    else if (command == TC::CmdTableInfo)
    {
        const C::Payload p(json);
        C::SetText(infoText.Get(), C::TC::TextInfoPrefix + std::to_string(p.Int(TC::KeyValue)));
        // The number is the bank's round: its caption says so beside it.
        if (infoCaption)
            C::Show(infoCaption.Get(), true);
    }
    else if (command == TC::CmdIgnored)
    {
    }
    else if (command == TC::CmdRoundOver)
    {
        const C::Payload p(json);
        StartCoroutine(RoundOverSequence());
    }
    else if (command == TC::CmdMessage)
    {
        manager->HideLoading(true);
        manager->ShowMessage(Localization::Get(TC::LocNotice));
    }
    else if (command == TC::CmdRemoved)
    {
        if (!local->seated)
            mySeat = -1;
        manager->HideLoading(true);
        manager->ShowMessageWithCallback(Localization::Get(TC::LocRemoved), C::RemovedCallback());
    }
}
} // namespace Game
