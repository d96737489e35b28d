// Table A2 at the end of a betting round and of a hand: the bets into the pots, the winner, his
// cards, winnings and hand name, the jackpot, and the server's notices.
#include "Game/Tables/OlderClient/TableControllerA2.h"

#include "Game/Helpers/ChipStackFlight.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/SmallHelpers.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/OlderClient/TableControllerA2Parts.h"
#include "Game/Tables/OlderClient/TableControllerB.h"
#include "Game/Tables/Effects/TableEases.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Platform/GameKits/Tween/TableTween.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Input/Time.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "UI/Core/Graphic.h"
#include "ServerClient/Legacy/LegacyDataObject.h"

namespace Game
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace A2L = GameLiterals::TableA2;

namespace tablecontrollera2results
{
std::string FoldWord() { return std::string(A2L::LitFoldMarkOpen) + UpperCaseRoot(Localization::Get(A2L::CmdFold)) + A2L::LitMarkClose; }

void ScheduleWhenAlone(TableControllerA2& table)
{
    if (PlayerRegistry::GetInstance()->GetPlayers().size() <= 1)
        table.ScheduleDelayedReset();
}

void HideBetAndChips(SeatView* seat)
{
    tablea2::ShowObject(seat->betLabel.Get(), false);
    tablea2::ReturnPooledChips(seat->chipStack.Get());
}

std::string WinText(double amount) { return std::string(A2L::LitWinMarkOpen) + GameUtility::FormatNumber(amount) + A2L::LitWinMarkClose; }

void SetAlpha(ui::Graphic* graphic, float alpha)
{
    if (!IsAlive(graphic))
        return;
    api::Color colour = graphic->get_color();
    colour.a = alpha;
    graphic->set_color(colour);
}

// The hand-name and jackpot banners' fade: each step sets the alpha of the panel's image and of
// its text; near 0 the table tweens still running on the panel end with it and the panel hides.
void FadeFlash(api::GameObject* panel, ui::Text* text, float delay)
{
    ScriptRef<api::GameObject> held(panel);
    ScriptRef<ui::Text> label(text);
    GameUtility::TweenPanel(panel, [held, label](float alpha) {
        if (!IsAlive(held.Get()))
            return;
        SetAlpha(held->GetComponent<ui::Image>().Get(), alpha);
        SetAlpha(label.Get(), alpha);
        if (alpha <= 0.05f)
        {
            GameKits::TableTweenStop(held.Get());
            held->SetActive(false);
        }
    }, delay, 1.0f);
}
} // namespace tablecontrollera2results

void TableControllerA2::OnRoundEnd(const LegacyDataObject& data)
{
    handEnded = true;
    ++potSettlements;
    tablecontrollera2results::ScheduleWhenAlone(*this);
    handIdle = false;
    roundEndTime = api::Time::get_timeSinceLevelLoad();
    const int32_t collector = ReplyInteger(data, A2L::Key2);
    if (!IsAlive(betPanel.Get()))
        RaiseNullReferenceError();
    betPanel->get_gameObject()->SetActive(false);
    const std::string foldWord = tablecontrollera2results::FoldWord();
    for (size_t i = 0; i < seatViews.size(); ++i)
    {
        SeatView* seat = tablea2::Seat(*this, int32_t(i));
        // The names come back in full, drawn smaller on one line when long: at the name's size
        // a long one ("bot2@Royal Flush") wrapped and ran out of its plate over the felt.
        if (tablea2::ReadText(seat->nameLabel.Get()) != foldWord)
            tablea2::WriteSeatName(seat, seat->storedName);
        seat->ResetTimer();
        tablecontrollera2results::HideBetAndChips(seat);
    }
    // Nobody acts once the round has ended: every seat is in its normal frame.
    ShowTurnFrames(-1);
    SeatView* seat = tablea2::Seat(*this, collector);
    tablea2::ShowObject(seat->winnerNode.Get(), true);
    tablea2::ShowObject(seat->winnerBadge.Get(), true);
    tablea2::ShowObject(seat->cards[0].Get(), false);
    tablea2::ShowObject(seat->cards[1].Get(), false);
    tablea2::ShowObject(seat->cardBacks.Get(), false);
    tablea2::WriteText(seat->amountLabel.Get(), GameUtility::FormatNumber(data.GetNumber(A2L::Key3)));
    tablea2::WriteText(seat->winText.Get(), tablecontrollera2results::WinText(data.GetNumber(A2L::Key4)));
    tablea2::WriteText(seat->thirdText.Get(), GameUtility::FormatNumber(data.GetNumber(A2L::Key5)));
    tablea2::ShowObject(actionPanel.Get(), false);
    tablea2::ShowObject(preActionPanel.Get(), false);
    tablea2::ShowObject(seatedPanel.Get(), false);

    // The pots go whole to the collecting seat; without a pot on show the collect effect flies.
    const api::Vector3 at = seat->get_transform()->get_localPosition();
    bool moved = false;
    for (const ScriptRef<PotView>& view : potViews)
    {
        if (!IsAlive(view.Get()))
            RaiseNullReferenceError();
        if (!view->get_gameObject()->get_activeSelf())
            continue;
        view->MoveToOnce(PotView::kMoveWhole, at.x, at.y, at.z);
        moved = true;
    }
    if (!moved)
    {
        if (!IsAlive(collectEffect.Get()))
            RaiseNullReferenceError();
        collectEffect->SetActive(true);
        // The effect's chip flight: its stack of chips flies to the seat, then the effect hides.
        ScriptRef<ChipStackFlight> flight = collectEffect->GetComponent<ChipStackFlight>();
        if (!IsAlive(flight.Get()))
            RaiseNullReferenceError();
        flight->FlyTo(at.x, at.y, at.z);
    }
}

void TableControllerA2::OnPots(const LegacyDataObject& data)
{
    const int32_t count = ReplyInteger(data, A2L::Key2);
    potTotal = 0.0;
    for (int32_t pot = count - 1; pot >= 0; --pot)
    {
        PotView* view = tablea2::PotFor(potViews, pot);
        if (view == nullptr)
            continue;
        const double amount = data.GetNumber(std::to_string(pot + 3));
        StartCoroutine(AnimatePot(ScriptRef<PotView>(view), amount));
        potTotal += amount;
    }
    if (!IsAlive(betPanel.Get()))
        RaiseNullReferenceError();
    betPanel->limitPot = potTotal;
    for (size_t i = 0; i < seatViews.size(); ++i)
    {
        SeatView* seat = tablea2::Seat(*this, int32_t(i));
        if (ScriptRef<ui::Text> bet = FirstChildText(seat->betLabel.Get()))
            bet->set_text(ScriptStringNew(A2L::LitEmptyAmount).Get());
        tablea2::ShowObject(seat->betLabel.Get(), false);
    }
}

void TableControllerA2::MoveStackAndClear(api::GameObject* stack, api::Vector3 target, std::function<void()> landed)
{
    // The chips leave the felt once they reach the pot: the pot's own view shows them from then on.
    ScriptRef<api::GameObject> held(stack);
    GameKits::TweenLocalMove(stack->get_transform().Get(), target, 1.0f)->OnComplete([held, landed] {
        if (IsAlive(held.Get()))
            tablea2::ReturnPooledChips(held.Get());
        if (landed)
            landed();
    });
}

ScriptCoroutine TableControllerA2::AnimatePot(ScriptRef<PotView> pot, double amount)
{
    ScriptRef<TableControllerA2> self(this);
    const uint32_t settlements = potSettlements;
    // The pot counts up and shows once, as the chips land on it: the sequence's own wait ends a
    // frame or more after the chips' move (they left the felt, the pot still hid), so the first
    // landing shows it and the wait's end only when no chips flew.
    const auto shown = std::make_shared<bool>(false);
    const std::function<void()> reveal = [self, pot, amount, settlements, shown] {
        if (*shown || !IsAlive(self.Get()) || !IsAlive(pot.Get()) || !IsAlive(pot->amountText.Get()))
            return;
        // A hand won while its pot waited here (everyone else folded: the collect effect already
        // flew the chips to the winner), or a next hand begun, leaves the pot off the felt: shown,
        // it read as chips still to be won.
        if (self->potSettlements != settlements)
            return;
        *shown = true;
        GameUtility::TweenNumber(pot->amountText.Get(), tablea2::ShownAmount(pot->amountText.Get()), amount);
        pot->get_gameObject()->SetActive(true);
    };
    co_yield NewWaitForSeconds(0.25f);
    if (!IsAlive(self.Get()))
        co_return;
    // The seats' bet chips fly into the pot, then leave the table.
    for (size_t i = 0; i < self->seatViews.size(); ++i)
    {
        // A missing seat, stack or parent is a broken table: the error ends the collection here.
        SeatView* seat = self->seatViews[i].Get();
        if (!IsAlive(seat) || !IsAlive(seat->chipStack.Get()))
            RaiseNullReferenceError();
        ScriptRef<api::Transform> stack = seat->chipStack->get_transform();
        if (stack->get_childCount() == 0)
            continue;
        stack->set_localPosition(api::Vector3{ 0.0f, 0.0f, 0.0f });
        if (!stack->get_parent())
            RaiseNullReferenceError();
        const api::Vector3 parent = stack->get_parent()->get_localPosition();
        const api::Vector3 spot = ChipSpotOffset(int32_t(i));
        MoveStackAndClear(seat->chipStack.Get(), api::Vector3{ -parent.x - spot.x, -parent.y - spot.y - 100.0f, 0.0f }, reveal);
    }
    co_yield NewWaitForSeconds(1.0f);
    if (!IsAlive(self.Get()))
        co_return;
    if (!IsAlive(pot.Get()) || !IsAlive(pot->amountText.Get()))
        RaiseNullReferenceError();
    reveal();
}

void TableControllerA2::OnWinner(const LegacyDataObject& data)
{
    handEnded = true;
    ++potSettlements;
    tablecontrollera2results::ScheduleWhenAlone(*this);
    handIdle = false;
    for (size_t i = 0; i < seatViews.size(); ++i)
    {
        SeatView* seat = tablea2::Seat(*this, int32_t(i));
        seat->ResetTimer();
        tablea2::ShowObject(seat->betLabel.Get(), false);
        tablea2::ShowObject(seat->cardBacks.Get(), false);
        for (int32_t c = 2; c < 4; ++c)
        {
            ScriptRef<api::Transform> card = seat->cards[c]->get_transform();
            card->set_localPosition(api::Vector3{ card->get_localPosition().x, 36.0f, 0.0f });
        }
    }
    ShowTurnFrames(-1);
    if (!IsAlive(betPanel.Get()))
        RaiseNullReferenceError();
    betPanel->get_gameObject()->SetActive(false);
    tablea2::ShowObject(handNamePanel.Get(), false);
    const double jackpot = data.GetNumber(A2L::Key4);
    GlobalSettings::jackpot = jackpot;
    GameUtility::TweenNumber(jackpotText.Get(), tablea2::ShownAmount(jackpotText.Get()), jackpot);

    const LegacyDataObjectPtr winner = data.GetObject(A2L::Key2);
    if (!winner)
        return;
    const int32_t pot = ReplyInteger(*winner, A2L::Key2) - 3;
    const int32_t number = ReplyInteger(*winner, A2L::Key4);
    const double chipsAfter = winner->GetNumber(A2L::Key5);
    SeatView* seat = tablea2::Seat(*this, number);
    const double shown = tablea2::ShownAmount(seat->amountLabel.Get());
    const double won = winner->GetNumber(A2L::KeyWinAmount);
    const double jackpotWon = winner->GetNumber(A2L::KeyJackpotWin);
    const std::string handText = ReplyText(*winner, A2L::Key3);
    tablea2::ShowObject(actionPanel.Get(), false);
    tablea2::ShowObject(preActionPanel.Get(), false);
    tablea2::ShowObject(seatedPanel.Get(), false);
    RefreshSeatNames();
    // Every seat the hand has paid keeps its frame and badge: a pot split between two seats
    // comes as one reply per winner, and marking the last alone left the other's stack grown
    // with no mark of his win.
    for (size_t i = 0; i < seatViews.size(); ++i)
    {
        SeatView* other = tablea2::Seat(*this, int32_t(i));
        const bool paid = int32_t(i) == number || handWinnings.count(int32_t(i)) != 0;
        tablea2::ShowObject(other->winnerNode.Get(), paid);
        tablea2::ShowObject(other->winnerBadge.Get(), paid);
    }
    // A seat paid from two pots shows what the hand paid it, not the last pot alone.
    const double wonInHand = handWinnings[number] += won;
    tablea2::WriteText(seat->winText.Get(), tablecontrollera2results::WinText(wonInHand));

    // The hand's name, faded out after 4 s.
    if (!IsAlive(handNamePanel.Get()))
        RaiseNullReferenceError();
    ScriptRef<api::Transform> nameHolder = handNamePanel->get_transform();
    if (nameHolder->get_childCount() == 0)
        tablea2::RaiseIndexFailure();
    ScriptRef<ui::Text> handName = nameHolder->GetChild(0)->GetComponent<ui::Text>();
    if (handText.empty() || handText[0] < '0' || handText[0] > '9')
        RaiseFormatError("Input string was not in a correct format.");
    tablea2::WriteText(handName.Get(), HandCategoryText::LabelFor(handText[0] - '0'));
    tablecontrollera2results::SetAlpha(handName.Get(), 1.0f);
    handNamePanel->SetActive(true);
    tablecontrollera2results::FadeFlash(handNamePanel.Get(), handName.Get(), 4.0f);

    if (jackpotWon > 0.0)
    {
        if (!IsAlive(jackpotWinPanel.Get()))
            RaiseNullReferenceError();
        ScriptRef<api::Transform> holder = jackpotWinPanel->get_transform()->Find(ScriptStringNew(A2L::ObjWinnerText).Get());
        if (!holder)
            RaiseNullReferenceError();
        ScriptRef<ui::Text> text = holder->GetComponent<ui::Text>();
        tablea2::WriteText(text.Get(), seat->storedName + A2L::LitWinnerSeparator + GameUtility::FormatNumber(jackpotWon));
        jackpotWinPanel->SetActive(true);
        tablecontrollera2results::FadeFlash(jackpotWinPanel.Get(), text.Get(), 4.0f);
    }

    // His two cards face up, the best five highlighted.
    const char* const cardKeys[2][2] = { { A2L::Key6, A2L::Key7 }, { A2L::Key8, A2L::Key9 } };
    for (int32_t c = 0; c < 2; ++c)
    {
        ShowFaceUpCard(seat->cards[2 + c].Get(), *winner, cardKeys[c][0], cardKeys[c][1]);
        if (ScriptRef<ui::Image> image = seat->cards[2 + c]->GetComponent<ui::Image>())
            image->set_color(api::Color{ 1.0f, 1.0f, 1.0f, 0.1f });
    }
    cardsShown = true;
    tablea2::ShowObject(seat->cards[0].Get(), false);
    tablea2::ShowObject(seat->cards[1].Get(), false);
    tablea2::ShowObject(seat->cards[2].Get(), true);
    tablea2::ShowObject(seat->cards[3].Get(), true);
    if (!IsAlive(boardCards.Get()))
        RaiseNullReferenceError();
    ScriptRef<api::Transform> board = boardCards->get_transform();
    for (int32_t j = 0; j < board->get_childCount(); ++j)
    {
        ScriptRef<api::Transform> card = board->GetChild(j);
        card->set_localPosition(api::Vector3{ card->get_localPosition().x, 0.0f, 0.0f });
        if (ScriptRef<ui::Image> image = card->GetComponent<ui::Image>())
            image->set_color(api::Color{ 1.0f, 1.0f, 1.0f, 0.2f });
    }
    const float height = (number == 2 || number == 3) ? 36.0f : (number >= 6 && number <= 8) ? 116.0f : 60.0f;
    for (int32_t c = 2; c < 4; ++c)
    {
        ScriptRef<api::Transform> card = seat->cards[c]->get_transform();
        card->set_localScale(api::Vector3{ 1.3f, 1.3f, 1.0f });
        card->set_localPosition(api::Vector3{ card->get_localPosition().x, height, 0.0f });
    }

    const std::string best = ReplyText(*winner, A2L::KeyBestCards);
    if (best.size() > 4)
        for (const std::string& name : SplitFields(best.substr(4), ' '))
        {
            if (name.empty())
                continue;
            ScriptRef<api::Transform> onBoard = board->Find(ScriptStringNew(name.c_str()).Get());
            if (onBoard)
            {
                if (ScriptRef<ui::Image> image = onBoard->GetComponent<ui::Image>())
                    image->set_color(api::Color{ 1.0f, 1.0f, 1.0f, 1.0f });
                GameKits::TweenArgs args;
                namespace Args = GameKits::TableTweenArgs;
                args.Set(Args::kLocal, GameKits::BoxBool(true).Get());
                args.Set(Args::kY, GameKits::BoxFloat(50.0f).Get());
                args.Set(Args::kDuration, GameKits::BoxFloat(0.3f).Get());
                args.Set(Args::kEase, GameKits::BoxEase(TableEase(13)).Get());
                GameKits::TableTweenMoveTo(onBoard->get_gameObject().Get(), args);
                continue;
            }
            for (int32_t c = 2; c < 4; ++c)
                if (ScriptStringToUtf8(seat->cards[c]->get_name().Get()) == name)
                    if (ScriptRef<ui::Image> image = seat->cards[c]->GetComponent<ui::Image>())
                        image->set_color(api::Color{ 1.0f, 1.0f, 1.0f, 1.0f });
        }

    tablea2::WriteText(seat->amountLabel.Get(), GameUtility::FormatNumber(chipsAfter));
    // The net result against the stack the seat began the hand with: against the shown stack, a
    // second pot's reply (the stack already written by the first) read 0.
    const auto started = handStartStacks.find(number);
    const double net = chipsAfter - (started != handStartStacks.end() ? started->second : shown);
    tablea2::WriteText(seat->thirdText.Get(), GameUtility::FormatNumber(net));

    // The pot's payout: what this reply adds to what earlier replies for the pot paid. All of
    // what the pot shows goes as the whole pot; less flies as a share and comes back.
    PotView* paidPot = nullptr;
    for (const ScriptRef<PotView>& view : potViews)
        if (IsAlive(view.Get()) && view->potIndex == pot && view->get_gameObject()->get_activeSelf())
            paidPot = view.Get();
    if (paidPot != nullptr)
    {
        const auto previous = potPayouts.find(pot);
        const double paid = chipsAfter + won - (previous != potPayouts.end() ? previous->second : 0.0);
        potPayouts[pot] = paid;
        const bool whole = paid >= tablea2::ShownAmount(paidPot->amountText.Get());
        const api::Vector3 at = seat->get_transform()->get_localPosition();
        paidPot->MoveToOnce(whole ? PotView::kMoveWhole : PotView::kMoveShare, at.x, at.y, at.z);
    }
    else
        api::Debug::LogError(ScriptStringNew((std::string(A2L::LitPotMissingLog) + std::to_string(pot)).c_str()).Get());
    SoundController::GetInstance()->PlaySound(A2L::kSoundWinner, false, 0.0f);
}

void TableControllerA2::OnNotice(const LegacyDataObject& data)
{
    const std::string notice = ReplyText(data, A2L::Key2);
    UIManager* manager = UIManager::GetInstance();
    ScriptRef<TableControllerA2> self(this);
    if (notice == A2L::Key2)
    {
        ui::Toggle* chosen = IsAlive(buyInOption1Toggle.Get()) && buyInOption1Toggle->get_isOn()   ? buyInOption1Toggle.Get()
                             : IsAlive(buyInOption2Toggle.Get()) && buyInOption2Toggle->get_isOn() ? buyInOption2Toggle.Get()
                                                                                                     : buyInOption3Toggle.Get();
        if (!IsAlive(chosen))
            RaiseNullReferenceError();
        ScriptRef<api::Transform> label = chosen->get_transform()->Find(ScriptStringNew(A2L::ObjToggleLabel).Get());
        if (!label)
            RaiseNullReferenceError();
        const double amount = tablea2::ShownAmount(label->GetComponent<ui::Text>().Get());
        std::string message = Localization::Get(A2L::TextTopUpPrompt);
        const size_t slot = message.find("{0}");
        if (slot != std::string::npos)
            message.replace(slot, 3, PlainNumberText(amount));
        manager->ShowMessageWithCallback(message, [self] { return IsAlive(self.Get()) ? self->OnTopUpPromptConfirmed() : true; });
        manager->HideLoading(true);
    }
    else if (notice == A2L::TextNoticeWithAction)
    {
        manager->ShowMessageWithCallback(Localization::Get(A2L::TextNoticeWithAction),
                                         [self] { return IsAlive(self.Get()) ? self->OnNoticeConfirmed() : true; });
        manager->HideLoading(true);
    }
    else
    {
        manager->ShowMessage(Localization::Get(notice));
        manager->HideLoading(true);
    }
}

// The two notices close when confirmed; the server acts on its side.
bool TableControllerA2::OnTopUpPromptConfirmed() { return true; }
bool TableControllerA2::OnNoticeConfirmed() { return true; }
} // namespace Game
