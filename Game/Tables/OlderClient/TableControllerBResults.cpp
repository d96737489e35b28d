// Table B's hand results: a hand won without showdown, the showdown of one pot (one reply per
// pot) and the other players' revealed cards.
#include "Game/Tables/OlderClient/TableControllerB.h"
#include "Game/Tables/Shared/ChipPile.h"

#include "Game/Helpers/TextHelpers.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/SmallHelpers.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SoundController.h"
#include "Game/Tables/OlderClient/CardNames.h"
#include "Game/Tables/OlderClient/TableBSteps.h"
#include "Game/Tables/OlderClient/TableControllerA2.h"
#include "Game/Tables/Effects/TableEases.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Platform/GameKits/Tween/TableTween.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Input/Time.h"
#include "ServerClient/Legacy/LegacyDataObject.h"
#include "UI/Graphics/Image.h"

namespace Game
{
namespace tablecontrollerbresults
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace TCL = GameLiterals::TableControllers;
using tablebsteps::Need;
using tablebsteps::SetText;
using tablebsteps::Show;
using tablebsteps::TextOf;

constexpr int32_t kNameSize = 25;
constexpr int32_t kShowdownSound = 7;
constexpr float kFadeDelay = 4.0f;
constexpr float kFadeSeconds = 1.0f;
constexpr float kWinningCardSeconds = 0.3f;
constexpr int32_t kOutSine = 13;

ui::Image* ImageOf(api::GameObject* object) { return Need(Need(object)->GetComponent<ui::Image>()); }

void SetLocalY(api::GameObject* object, float y)
{
    ScriptRef<api::Transform> transform = Need(object)->get_transform();
    transform->set_localPosition(api::Vector3(transform->get_localPosition().x, y, 0.0f));
}

void SetAlpha(ui::Graphic* graphic, float alpha)
{
    if (!IsAlive(graphic))
        return;
    api::Color colour = graphic->get_color();
    colour.a = alpha;
    graphic->set_color(colour);
}

void WriteWin(SeatView* seat, double amount) { SetText(seat->winText.Get(), std::string(TCL::WinPrefix) + GameUtility::FormatNumber(amount) + TCL::WinSuffix); }

// Handing over and waiting for the next: the hand is over, a lone player's table resets later.
void StartHandOver(TableControllerB& table)
{
    table.handOver = true;
    // A pot still waiting to show is settled with the hand. A pot already on the felt takes its
    // last collection's figure now: the last round's bets went into it, and the winner's gain
    // beside a badge that missed them read as more than the pot held.
    ++table.potSettlements;
    for (const ScriptRef<PotView>& view : table.potViews)
    {
        if (!IsAlive(view.Get()) || !view->get_gameObject()->get_activeSelf() || !IsAlive(view->amountText.Get()))
            continue;
        const auto collected = table.collectedPots.find(view->potIndex);
        if (collected != table.collectedPots.end())
            SetText(view->amountText.Get(), GameUtility::FormatNumber(collected->second));
    }
    if (PlayerRegistry::GetInstance()->GetPlayers().size() <= 1)
        table.ScheduleDelayedReset();
    table.handLive = false;
    Show(Need(table.waitNextHandObject)->get_gameObject().Get(), false);
}

void HideTurnControls(TableControllerB& table)
{
    Show(table.actionPanel.Get(), false);
    Show(table.preActionPanel.Get(), false);
    Show(table.seatedControls.Get(), false);
}

void StartHistoryOnce(TableControllerB& table, float delay)
{
    if (!PlayerRegistry::GetInstance()->GetLocalPlayer()->seated || table.historyStarted)
        return;
    table.historyStarted = true;
    table.HistoryAfterHand(delay);
}

// The pot view bound to the pot index, or null.
PotView* BoundPot(TableControllerB& table, int32_t pot)
{
    for (const ScriptRef<PotView>& view : table.potViews)
        if (Need(view)->potIndex == pot)
            return view.Get();
    return nullptr;
}

// A flash panel (the hand's name, the bonus line) shown, faded out after 4 s over 1 s with its
// text; at 0.05 and below the panel's table tweens stop (the fade's own too) and it is hidden.
void FlashPanel(api::GameObject* panel, ui::Graphic* text)
{
    ScriptRef<api::GameObject> held(panel);
    ScriptRef<ui::Graphic> label(text);
    GameUtility::TweenPanel(panel, [held, label](float alpha) {
        if (!IsAlive(held.Get()))
            return;
        if (ScriptRef<ui::Image> image = held->GetComponent<ui::Image>())
            SetAlpha(image.Get(), alpha);
        SetAlpha(label.Get(), alpha);
        if (alpha <= 0.05f)
        {
            GameKits::TableTweenStop(held.Get());
            GameKits::KillTweensOf(held.Get());
            held->SetActive(false);
        }
    }, kFadeDelay, kFadeSeconds);
}
} // namespace tablecontrollerbresults

void TableControllerB::OnHandWon(const LegacyDataObject& data)
{
    namespace R = tablecontrollerbresults;
    R::StartHandOver(*this);
    handOverTime = R::api::Time::get_timeSinceLevelLoad();
    const int32_t winner = ReplyInteger(data, R::TCL::CardRank2);
    R::Show(R::Need(raisePanel)->get_gameObject().Get(), false);
    const std::string foldLabel = std::string(R::TCL::LabelStyleFold) + UpperCaseRoot(Localization::Get(R::TCL::LocFold)) + R::TCL::LabelStyleEnd;
    // Every table scene keeps the cards' pool: one without it is a broken scene, raised, not
    // skipped.
    GameKits::PoolRegistry::Get(R::TCL::PoolTableCards);
    for (const ScriptRef<SeatView>& view : seats)
    {
        SeatView* seat = R::Need(view);
        if (R::TextOf(seat->nameLabel.Get()) != foldLabel)
        {
            // Whole: the scene's name box shrinks and wraps a long name to stay on the plate.
            R::SetText(seat->nameLabel.Get(), seat->storedName);
            seat->nameLabel->set_fontSize(R::kNameSize);
        }
        seat->ResetTimer();
        R::Show(seat->timerNode.Get(), false);
        R::Show(seat->betLabel.Get(), false);
        // Each chip back to the pool it came from: the seats' bets come from the chips' pool,
        // which the cards' pool does not hold, and handed to that one they stayed on the felt
        // through the whole pause after the hand.
        DespawnPooledChildren(R::Need(seat->chipStack));
    }
    SeatView* seat = R::Need(SeatAt(seats, winner));
    R::Show(seat->winnerNode.Get(), true);
    R::Show(seat->winnerBadge.Get(), true);
    R::Show(seat->cards[0].Get(), false);
    R::Show(seat->cards[1].Get(), false);
    R::Show(seat->cardBacks.Get(), false);
    R::SetText(seat->amountLabel.Get(), GameUtility::FormatNumber(data.GetNumber(R::TCL::CardRank3)));
    R::WriteWin(seat, data.GetNumber(R::TCL::CardRank4));
    R::SetText(seat->thirdText.Get(), GameUtility::FormatNumber(data.GetNumber(R::TCL::CardRank5)));
    R::HideTurnControls(*this);
    const R::api::Vector3 at = seat->get_transform()->get_localPosition();
    bool sent = false;
    for (const ScriptRef<PotView>& pot : potViews)
    {
        if (!R::Need(pot)->get_gameObject()->get_activeSelf())
            continue;
        pot->MoveToOnce(PotView::kMoveWhole, at.x, at.y, at.z);
        sent = true;
    }
    if (!sent)
    {
        // The pile stacks its chips as it shows, then gathers them all to the winner and hides.
        R::api::GameObject* chips = R::Need(potChipsObject);
        chips->SetActive(true);
        // Through the component's type: the pile's own Release hides the reference count's.
        ScriptRef<R::api::Component> pile = chips->GetComponent(ScriptClassGetTypeObject(R::api::ScriptClassOf<ChipPile>()));
        if (!IsAlive(pile.Get()))
            RaiseNullReferenceError();
        static_cast<ChipPile*>(pile.Get())->Gather(true, at.x, at.y, at.z);
    }
    R::StartHistoryOnce(*this, 2.0f);
}

void TableControllerB::OnShowdown(const LegacyDataObject& data)
{
    namespace R = tablecontrollerbresults;
    R::StartHandOver(*this);
    for (const ScriptRef<SeatView>& view : seats)
    {
        SeatView* seat = R::Need(view);
        seat->ResetTimer();
        R::Show(seat->betLabel.Get(), false);
        R::Show(seat->cardBacks.Get(), false);
        R::SetLocalY(seat->cards[2].Get(), 36.0f);
        R::SetLocalY(seat->cards[3].Get(), 36.0f);
    }
    R::Show(R::Need(raisePanel)->get_gameObject().Get(), false);
    R::Show(handNameObject.Get(), false);
    const double balance = data.GetNumber(R::TCL::CardRank4);
    GlobalSettings::lastWinAmount = balance;
    R::ui::Text* balanceLabel = R::Need(balanceText);
    GameUtility::TweenNumber(balanceLabel, GameUtility::ParseNumber(R::TextOf(balanceLabel)), balance);

    const LegacyDataObjectPtr result = data.GetObject(R::TCL::CardRank2);
    if (!result)
        return;
    const int32_t pot = ReplyInteger(*result, R::TCL::CardRank2) - 3;
    const std::string category = tablebsteps::ValueText(*result, R::TCL::CardRank3);
    const int32_t winner = ReplyInteger(*result, R::TCL::CardRank4);
    const double stack = result->GetNumber(R::TCL::CardRank5);
    // The card texts stay raw until their faces are looked up (the rank's alias is read there
    // too): a card text of no card stops the handler only after the winner is marked.
    const std::string rankTexts[2] = { tablebsteps::ValueText(*result, R::TCL::CardRank6), tablebsteps::ValueText(*result, R::TCL::CardRank8) };
    const std::string suitTexts[2] = { tablebsteps::ValueText(*result, R::TCL::CardRank7), tablebsteps::ValueText(*result, R::TCL::CardRank9) };
    const std::string handText = ReplyText(*result, R::TCL::KeyHandText);
    const double won = result->GetNumber(R::TCL::KeyWonAmount);
    const double bonus = result->GetNumber(R::TCL::KeyBonusAmount);
    SeatView* seat = R::Need(SeatAt(seats, winner));
    const double before = GameUtility::ParseNumber(R::TextOf(seat->amountLabel.Get()));

    R::HideTurnControls(*this);
    RestoreNameLabels();
    for (const ScriptRef<SeatView>& view : seats)
    {
        R::Show(view->winnerNode.Get(), view.Get() == seat);
        R::Show(view->winnerBadge.Get(), view.Get() == seat);
    }
    R::WriteWin(seat, won);

    // The hand's name flashes, and the bonus line when there is one.
    R::api::GameObject* handName = R::Need(handNameObject);
    ScriptRef<R::ui::Text> nameText = handName->get_transform()->GetChild(0)->get_gameObject()->GetComponent<R::ui::Text>();
    R::Need(nameText)->set_text(ScriptStringNew(HandCategoryText::LabelFor(category.empty() ? -1 : category[0] - '0').c_str()).Get());
    R::SetAlpha(nameText.Get(), 1.0f);
    R::FlashPanel(handName, nameText.Get());
    if (bonus > 0.0)
    {
        R::api::GameObject* bonusPanel = R::Need(bonusObject);
        ScriptRef<R::api::Transform> child = bonusPanel->get_transform()->Find(ScriptStringNew(R::TCL::ChildBonusText).Get());
        if (!IsAlive(child.Get()))
            RaiseNullReferenceError();
        ScriptRef<R::ui::Text> bonusText = child->get_gameObject()->GetComponent<R::ui::Text>();
        R::SetText(bonusText.Get(), seat->storedName + R::TCL::TextNameAmountSep + GameUtility::FormatNumber(bonus));
        R::FlashPanel(bonusPanel, bonusText.Get());
    }

    // The winner's cards face up, dimmed until the winning combination lights them.
    for (int32_t c = 0; c < 2; ++c)
    {
        const int32_t rank = ParseCardRankText(rankTexts[c]);
        const int32_t suit = ParseCardSuitText(suitTexts[c]);
        R::api::GameObject* face = FindCardFace(rank, suit);
        if (face == nullptr)
            continue;
        R::api::GameObject* card = R::Need(seat->cards[size_t(2 + c)]);
        card->set_name(ScriptStringNew(CardNames::Build(rank, suit).c_str()).Get());
        R::ui::Image* image = R::ImageOf(card);
        image->set_sprite(R::ImageOf(face)->get_sprite().Get());
        image->set_color(R::api::Color(1.0f, 1.0f, 1.0f, 0.1f));
    }
    ownCardsShown = true;
    R::Show(seat->cards[0].Get(), false);
    R::Show(seat->cards[1].Get(), false);
    R::Show(seat->cards[2].Get(), true);
    R::Show(seat->cards[3].Get(), true);
    ScriptRef<R::api::Transform> board = R::Need(boardCards)->get_transform();
    for (int32_t j = 0; j < board->get_childCount(); ++j)
    {
        ScriptRef<R::api::GameObject> slot = board->GetChild(j)->get_gameObject();
        R::SetLocalY(slot.Get(), 0.0f);
        R::ImageOf(slot.Get())->set_color(R::api::Color(1.0f, 1.0f, 1.0f, 0.2f));
    }
    for (int32_t c = 2; c < 4; ++c)
    {
        R::api::GameObject* card = seat->cards[size_t(c)].Get();
        card->get_transform()->set_localScale(R::api::Vector3(1.3f, 1.3f, 1.0f));
        if (size_t(winner) < winnerCardRises.size())
            R::SetLocalY(card, winnerCardRises[size_t(winner)]);
        else if (winner == 0 || winner == 1 || winner == 4 || winner == 5)
            R::SetLocalY(card, 60.0f);
        else if (winner >= 6 && winner <= 8)
            R::SetLocalY(card, 116.0f);
    }
    if (handText.size() > 4)
    {
        const std::string rest = handText.substr(4);
        size_t start = 0;
        while (start <= rest.size())
        {
            const size_t end = rest.find(' ', start);
            const std::string part = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
            ScriptRef<R::api::Transform> onBoard = part.empty() ? ScriptRef<R::api::Transform>() : board->Find(ScriptStringNew(part.c_str()).Get());
            if (IsAlive(onBoard.Get()))
            {
                R::ImageOf(onBoard->get_gameObject().Get())->set_color(R::api::Color(1.0f, 1.0f, 1.0f, 1.0f));
                const R::api::Vector3 at = onBoard->get_localPosition();
                GameKits::TweenLocalMove(onBoard.Get(), R::api::Vector3(at.x, 50.0f, at.z), R::kWinningCardSeconds)->SetEase(TableEase(R::kOutSine));
            }
            else
            {
                for (int32_t c = 2; c < 4; ++c)
                    if (part == ScriptStringToUtf8(seat->cards[size_t(c)]->get_name().Get()))
                        R::ImageOf(seat->cards[size_t(c)].Get())->set_color(R::api::Color(1.0f, 1.0f, 1.0f, 1.0f));
            }
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }
    R::SetText(seat->amountLabel.Get(), GameUtility::FormatNumber(stack));
    R::SetText(seat->thirdText.Get(), GameUtility::FormatNumber(stack - before));

    // The pot's credit: what this reply adds beyond what earlier replies for the pot credited.
    PotView* view = R::BoundPot(*this, pot);
    if (view != nullptr && view->get_gameObject()->get_activeSelf())
    {
        const auto credited = potAmounts.find(pot);
        const double earlier = credited != potAmounts.end() ? credited->second : 0.0;
        const double amount = stack + won - earlier;
        potAmounts[pot] = amount;
        const R::api::Vector3 at = seat->get_transform()->get_localPosition();
        const bool whole = amount >= GameUtility::ParseNumber(R::TextOf(R::Need(view->amountText)));
        view->MoveToOnce(whole ? PotView::kMoveWhole : PotView::kMoveShare, at.x, at.y, at.z);
    }
    else
        R::api::Debug::LogError(ScriptStringNew((std::string(R::TCL::LogPotNotShown) + std::to_string(pot)).c_str()).Get());
    R::Show(ownCardsPanel.Get(), false);
    SoundController::GetInstance()->PlaySound(R::kShowdownSound, false, 0.0f);
    R::StartHistoryOnce(*this, 1.0f);
}

void TableControllerB::OnRevealHands(const LegacyDataObject& data)
{
    namespace R = tablecontrollerbresults;
    const LegacyDataObjectPtr hands = data.GetObject(R::TCL::CardRank2);
    if (!hands)
        RaiseNullReferenceError();
    ownCardsShown = true;
    for (const ScriptRef<SeatView>& view : seats)
    {
        SeatView* seat = R::Need(view);
        seat->ResetTimer();
        R::Show(seat->betLabel.Get(), false);
        R::Show(seat->cardBacks.Get(), false);
        R::Show(seat->timerNode.Get(), false);
    }
    for (int32_t a = 2; a < hands->GetCount() - 2; a += 5)
    {
        const int32_t seatIndex = ReplyInteger(*hands, std::to_string(a));
        if (seatIndex == shownSeat)
            continue;
        SeatView* seat = R::Need(SeatAt(seats, seatIndex));
        for (int32_t c = 0; c < 2; ++c)
        {
            const int32_t rank = ParseCardRankText(tablebsteps::ValueText(*hands, std::to_string(a + 1 + 2 * c)));
            const int32_t suit = ParseCardSuitText(tablebsteps::ValueText(*hands, std::to_string(a + 2 + 2 * c)));
            R::api::GameObject* face = FindCardFace(rank, suit);
            if (face == nullptr)
                continue;
            R::api::GameObject* card = R::Need(seat->cards[size_t(2 + c)]);
            card->set_name(ScriptStringNew(CardNames::Build(rank, suit).c_str()).Get());
            R::ImageOf(card)->set_sprite(R::ImageOf(face)->get_sprite().Get());
        }
        for (int32_t c = 2; c < 4; ++c)
        {
            R::api::GameObject* card = R::Need(seat->cards[size_t(c)]);
            card->get_transform()->set_localScale(R::api::Vector3(1.5f, 1.5f, 1.0f));
            R::SetLocalY(card, 36.0f);
            R::ImageOf(card)->set_color(R::api::Color(1.0f, 1.0f, 1.0f, 1.0f));
            card->SetActive(true);
        }
        R::Show(seat->cards[0].Get(), false);
        R::Show(seat->cards[1].Get(), false);
    }
}
} // namespace Game
