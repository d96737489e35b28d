/*
 * Values a hand of cards and shows the result as a bar and a label. Pips turns a card record into
 * a number, PointsOf caps it at ten, and Evaluate tries the special three-card hands from highest
 * to lowest before falling back to the points. ShowRank and ShowName each evaluate the hand they
 * are given, so the bar and the label share no stored result. The valuing methods are static and
 * keep no state; the display methods accept a meter whose image or label is gone.
 */
#include "Game/Tables/FirstScreen/HandStrengthMeter.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/ThreeCardTableLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/Tables/Shared/HandRankView.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Math/Mathf.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

namespace Game
{
namespace handstrengthmeter
{
namespace lit = GameLiterals::ThreeCardTable;

template<class Holds>
bool AllCards(const ThreeCardHand& cards, Holds holds)
{
    // The test gets pips, not the record's rank, and a missing card counts as 0 pips. An empty
    // hand would pass any test, which is why Evaluate calls this just for three cards or more.
    for (const ScriptRef<CardEntry>& card : cards)
        if (!holds(HandStrengthMeter::Pips(card.Get())))
            return false;
    return true;
}

int32_t PointsSum(const ThreeCardHand& cards)
{
    int32_t sum = 0;
    for (const ScriptRef<CardEntry>& card : cards)
        sum += HandStrengthMeter::PointsOf(card.Get());
    return sum;
}

HandInfo Info(const char* key, int32_t rank)
{
    return HandInfo{ std::string(key), std::string(key), rank };
}
} // namespace handstrengthmeter

int32_t HandStrengthMeter::Pips(const CardEntry* card)
{
    if (card == nullptr || card->rank < int32_t(CardRank::Two) || card->rank > int32_t(CardRank::Ace))
        return 0;
    // The records start at two = 1 and put the ace last at 13. So a king's 12 becomes 13 pips and
    // the ace goes to the bottom as 1.
    return card->rank == int32_t(CardRank::Ace) ? 1 : card->rank + 1;
}

int32_t HandStrengthMeter::PointsOf(const CardEntry* card)
{
    const int32_t pips = Pips(card);
    return pips < 10 ? pips : 10;
}

HandInfo HandStrengthMeter::Evaluate(const ThreeCardHand& cards)
{
    namespace hs = handstrengthmeter;
    namespace lit = GameLiterals::ThreeCardTable;
    // With fewer cards the special hands are skipped: two queens count 20 points and not as faces.
    const bool three = cards.size() >= 3;
    if (three)
    {
        const int32_t first = Pips(cards[0].Get());
        // Tested before the three-faces rule, because three kings satisfy both. The lower bound of
        // 11 keeps three nines or three tens out; they are left to the points.
        if (hs::AllCards(cards, [first](int32_t pips) { return pips >= 11 && pips == first; }))
            return hs::Info(lit::kLocHandSameFaceTriple, 13);
        if (hs::AllCards(cards, [](int32_t pips) { return pips > 10; }))
            return hs::Info(lit::kLocHandThreeFaces, 12);
        // Raw pips are added here, and the sum must be exactly 10. 2, 3, 5 qualifies, while 9, 9,
        // 2 adds up to 20 and falls through to the points.
        int32_t pipsSum = 0;
        for (const ScriptRef<CardEntry>& card : cards)
            pipsSum += Pips(card.Get());
        if (hs::AllCards(cards, [](int32_t pips) { return pips < 10; }) && pipsSum == 10)
            return hs::Info(lit::kLocHandSmallTen, 11);
    }
    // 4, 6 and a king make 4 + 6 + 10 = 20, so 0 here and rank 10 below; three nines make 27, so
    // rank 7.
    const int32_t points = hs::PointsSum(cards) % 10;
    if (points == 0)
        return hs::Info(lit::kLocHandTenPoints, 10);
    return hs::Info(lit::kLocHandPoints, points);
}

int32_t HandStrengthMeter::GetPoints(const ThreeCardHand* cards)
{
    if (cards == nullptr || cards->empty())
        return 0;
    // Gives 0 to 9 and knows no special hands: jack, queen, king gives 0 here, while Evaluate
    // ranks it 12.
    return handstrengthmeter::PointsSum(*cards) % 10;
}

HandInfo HandStrengthMeter::GetHandInfo(const ThreeCardHand* cards)
{
    // Evaluate would value an empty hand as ten points, so it is kept out here and gets a record
    // of rank 0 without a key.
    return cards != nullptr && !cards->empty() ? Evaluate(*cards) : HandInfo{};
}

void HandStrengthMeter::ShowHand(const ThreeCardHand* cards)
{
    if (cards != nullptr)
    {
        // A hand that is present but empty makes both calls return early, so the meter keeps
        // showing what it showed before. Clearing needs a null hand.
        ShowRank(cards);
        ShowName(cards);
        return;
    }
    ShowMeterTrack(fillImage.Get(), this, false);
    if (IsAlive(fillImage.Get()))
        fillImage->set_fillAmount(0.0f);
    if (IsAlive(nameLabel.Get()))
        nameLabel->set_text(ScriptStringNew("").Get());
}

void HandStrengthMeter::ShowRank(const ThreeCardHand* cards)
{
    namespace lit = GameLiterals::ThreeCardTable;
    if (cards == nullptr || cards->empty())
        return;
    const HandInfo info = Evaluate(*cards);
    ShowMeterTrack(fillImage.Get(), this, true);
    if (IsAlive(fillImage.Get()))
    {
        // The tween reads its start from the image, so the bar is emptied first; otherwise a new
        // hand would fill on from the last one's level.
        fillImage->set_fillAmount(0.0f);
        // Held by the tween's functions in place of the meter, so they can test the image itself
        // at each step.
        ScriptRef<OrvexEngine::UI::Image> image = fillImage;
        // The end is the rank as a share of kHandRankCount, which is 13 by the tests: rank 7 fills
        // 7/13, about 0.54, and rank 13 fills the bar.
        fillTween = GameKits::TweenFloat([image] { return IsAlive(image.Get()) ? image->get_fillAmount() : 0.0f; },
                                         [image](float value) {
                                             if (IsAlive(image.Get()))
                                                 image->set_fillAmount(value);
                                         },
                                         float(info.rank) / float(lit::kHandRankCount), lit::kFillSeconds);
    }
    OrvexEngine::Debug::Log(ScriptStringNew((std::string(lit::kHandStrengthLogPrefix) + std::to_string(info.rank)).c_str()).Get());
}

void HandStrengthMeter::ShowName(const ThreeCardHand* cards)
{
    namespace lit = GameLiterals::ThreeCardTable;
    if (cards == nullptr || cards->empty() || !IsAlive(nameLabel.Get()))
        return;
    const HandInfo info = Evaluate(*cards);
    std::string text = Localization::Get(info.nameKey.value_or(""));
    // Below 10 the rank is the points, so it is added to the name. From 10 upwards it is just an
    // order among the special hands and would mislead as a number of points.
    if (info.rank < 10)
        text += std::string(lit::kTextSeparator) + std::to_string(info.rank);
    nameLabel->set_text(ScriptStringNew(text.c_str()).Get());
}

void HandStrengthMeter::ShowSampleHand()
{
    const auto hand = [] {
        ThreeCardHand cards;
        // 7 + 3 + 10 = 20 points, so rank 10. Evaluate does not look at suits, so the random ones
        // cannot make the two hands differ in rank or name.
        for (const CardRank rank : { CardRank::Seven, CardRank::Three, CardRank::Jack })
            cards.push_back(CardEntry::New(OrvexEngine::Random::Range(1, 4), int32_t(rank)));
        return cards;
    };
    const ThreeCardHand first = hand();
    const ThreeCardHand second = hand();
    ShowRank(&first);
    ShowName(&second);
}

ScriptClass* HandStrengthMeterClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "HandStrengthMeter"))
        return existing;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<HandStrengthMeter>(image, "", "HandStrengthMeter", MessagingBehaviourClass());
    ScriptAddField(klass, "fillImage", ScriptTypeOf(OrvexEngine::ScriptClassOf<OrvexEngine::UI::Image>()), kScriptFieldPublic,
                   ScriptFieldOffset(&HandStrengthMeter::fillImage));
    ScriptAddField(klass, "nameLabel", ScriptTypeOf(OrvexEngine::ScriptClassOf<OrvexEngine::UI::Text>()), kScriptFieldPublic,
                   ScriptFieldOffset(&HandStrengthMeter::nameLabel));
    // Registered so that script code can start it by name; fillTween, in contrast, is not
    // registered and stays on the C++ side.
    ScriptAddVoidMethod<HandStrengthMeter, &HandStrengthMeter::ShowSampleHand>(klass, "ShowSampleHand");
    return klass;
}
} // namespace Game
