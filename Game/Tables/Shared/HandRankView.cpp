/*
 * Turns a hand rank and its cards into display text and drives the meter that shows it. Describe
 * is the core: it takes the caption key from NameKey and composes the detail text with the
 * handrankview helpers, which read cards at fixed positions and so need them ordered by group.
 * Show is the meter's entry point; it either empties the meter or passes the hand to ShowBar and
 * ShowLabel, which each call Describe for themselves. Bar and caption are tested with IsAlive
 * before use, so the meter works with either one missing.
 */
#include "Game/Tables/Shared/HandRankView.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Services/Localization.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

namespace Game
{
namespace handrankview
{
namespace lit = GameLiterals::TablePresenterTexts;
using Cards = std::vector<ScriptRef<CardEntry>>;

// An empty slot gives 0, which RankName turns into the empty text. The index is not checked here,
// so callers test the size first.
int32_t RankOf(const Cards& cards, size_t index)
{
    return cards[index] ? cards[index]->rank : 0;
}

// The plural piece that follows a rank name: English adds "es" after an x.
std::string PluralPiece(const std::string& rankName)
{
    return !rankName.empty() && rankName.back() == 'x' ? lit::kHandPiece2AfterX : lit::kHandPiece2;
}

// A hand named by one rank. A pair, three or four of a kind is a set of that rank and reads in its
// plural ("One pair Threes"); "Three high" would name a high card, not the pair. The hands ranked
// by their top card (high card, straight, flush) read "Nine high".
std::string OneRank(const Cards& cards, bool set)
{
    if (cards.empty())
        return std::string();
    // The first card names the whole hand, so for a pair, three or four of a kind it must be one
    // of the matching cards.
    const std::string name = HandRankView::RankName(RankOf(cards, 0));
    if (set)
        return FormatComposite(lit::kHandFormatOneRankSet, { name, PluralPiece(name) });
    return FormatComposite(lit::kHandFormatOneRank, { name, lit::kHandPiece1 });
}

// Two pairs, with the cards ordered pair, pair, odd card. Ranks 13, 13, 4, 4, 9 are read at 0 and
// 2 and name the ace and the five. Fewer than five cards give the empty text.
std::string TwoRanks(const Cards& cards)
{
    if (cards.size() < 5)
        return std::string();
    const std::string first = HandRankView::RankName(RankOf(cards, 0));
    const std::string second = HandRankView::RankName(RankOf(cards, 2));
    return FormatComposite(lit::kHandFormatTwoRanks, { first, PluralPiece(first), second, PluralPiece(second) });
}

// Three of one rank followed by two of another: 7, 7, 7, 2, 2 is read at 0 and 3 and names the
// eight and the three. Read at 2, as in TwoRanks, the second name would repeat the first.
std::string Joined(const Cards& cards)
{
    if (cards.size() < 5)
        return std::string();
    const std::string first = HandRankView::RankName(RankOf(cards, 0));
    const std::string second = HandRankView::RankName(RankOf(cards, 3));
    return FormatComposite(lit::kHandFormatTwoRanksJoined, { first, PluralPiece(first), lit::kHandPiece3, second, PluralPiece(second) });
}
} // namespace handrankview

std::string HandRankView::RankName(int32_t cardRank)
{
    // The cards are the table's card records, which count from the two (1) to the ace (13): the
    // names are the records' own, so that a hand names the ranks its cards show.
    if (cardRank < 1 || cardRank > 13)
        return std::string();
    return CardRankName(cardRank);
}

std::string HandRankView::NameKey(int32_t rank)
{
    namespace lit = GameLiterals::TablePresenterTexts;
    // Indexed by hand rank, so the order of the keys must agree with the cases in Describe.
    static const char* const kKeys[] = { lit::kHandKey0, lit::kHandKey1, lit::kHandKey2, lit::kHandKey3, lit::kHandKey4, lit::kHandKey5,
                                         lit::kHandKey6, lit::kHandKey7, lit::kHandKey8, lit::kHandKey9, lit::kHandKey10 };
    return rank >= 0 && rank <= 10 ? kKeys[rank] : std::string();
}

// An unknown rank is not refused: handRank keeps it as given, while the key and the detail text
// stay empty.
HandDescription HandRankView::Describe(int32_t rank, const std::vector<ScriptRef<CardEntry>>& cards)
{
    namespace hr = handrankview;
    HandDescription d;
    d.handRank = rank;
    d.nameKey = NameKey(rank);
    switch (rank)
    {
    // Ranks 0, 4 and 5 are named by their top card, ranks 1, 3 and 7 by the one rank that repeats.
    case 0:
    case 4:
    case 5: d.detailText = hr::OneRank(cards, false); break;
    case 1:
    case 3:
    case 7: d.detailText = hr::OneRank(cards, true); break;
    case 2: d.detailText = hr::TwoRanks(cards); break;
    case 6: d.detailText = hr::Joined(cards); break;
    case 8:
    case 9:
    // No card rank is named for these three; the detail text carries the caption key itself.
    case 10: d.detailText = d.nameKey; break;
    default: break;
    }
    return d;
}

void ShowMeterTrack(OrvexEngine::UI::Image* bar, OrvexEngine::Component* meter, bool shown)
{
    if (!IsAlive(bar))
        return;
    ScriptRef<OrvexEngine::Transform> track = bar->get_transform()->get_parent();
    // Switching off the meter's own object would take the whole view with it, so in that case the
    // bar alone is switched. A bar without a parent is treated the same way.
    if (!track || (IsAlive(meter) && track.Get() == meter->get_transform().Get()))
        track = bar->get_transform();
    track->get_gameObject()->SetActive(shown);
}

void HandRankView::Show(int32_t rank, const std::vector<ScriptRef<CardEntry>>& cards)
{
    // This value must not go further: ShowBar would switch the track on and tween the bar towards
    // -99.9.
    if (rank == -999)
    {
        ShowMeterTrack(bar.Get(), this, false);
        if (IsAlive(bar.Get()))
            bar->set_fillAmount(0.0f);
        if (IsAlive(captionLabel.Get()))
            captionLabel->set_text(ScriptStringNew("").Get());
        return;
    }
    ShowBar(rank, cards);
    ShowLabel(rank, cards);
}

void HandRankView::ShowBar(int32_t rank, const std::vector<ScriptRef<CardEntry>>& cards)
{
    const HandDescription d = Describe(rank, cards);
    // An earlier call without a hand may have hidden the track, so it is switched on before the
    // bar fills.
    ShowMeterTrack(bar.Get(), this, true);
    // Rank 7 fills the bar to 0.7 and rank 10 to 1.0, the top of its range.
    TweenBar(float(d.handRank) / 10.0f, 1.0f);
    OrvexEngine::Debug::Log(ScriptStringNew((std::string(GameLiterals::TablePresenterTexts::kHandLogPrefix) + std::to_string(rank)).c_str()).Get());
}

void HandRankView::ShowLabel(int32_t rank, const std::vector<ScriptRef<CardEntry>>& cards)
{
    // The caption depends on the rank alone; the cards feed the detail text, which is not used
    // here.
    if (IsAlive(captionLabel.Get()))
        captionLabel->set_text(ScriptStringNew(Localization::Get(Describe(rank, cards).nameKey).c_str()).Get());
}

void HandRankView::TweenBar(float end, float duration)
{
    if (!IsAlive(bar.Get()))
        return;
    // Each show fills from empty, even when the rank is the same as before.
    bar->set_fillAmount(0.0f);
    // The callbacks hold the image and not the view, so they do not depend on the view's lifetime.
    // An image destroyed during the tween reads as 0 and is no longer written.
    ScriptRef<OrvexEngine::UI::Image> image = bar;
    barTween = GameKits::TweenFloat([image] { return IsAlive(image.Get()) ? image->get_fillAmount() : 0.0f; },
                                    [image](float value) {
                                        if (IsAlive(image.Get()))
                                            image->set_fillAmount(value);
                                    },
                                    end, duration);
}

ScriptClass* HandRankViewClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // A repeated call gets the class made by the first one, so the fields are not added twice.
    if (ScriptClass* existing = ScriptClassFromName(image, "", "HandRankView"))
        return existing;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<HandRankView>(image, "", "HandRankView", MessagingBehaviourClass());
    // Bar and caption are registered by name and member offset. barTween has no entry, being a
    // plain C++ handle set by TweenBar.
    ScriptAddField(klass, "bar", ScriptTypeOf(OrvexEngine::ScriptClassOf<OrvexEngine::UI::Image>()), kScriptFieldPublic, ScriptFieldOffset(&HandRankView::bar));
    ScriptAddField(klass, "captionLabel", ScriptTypeOf(OrvexEngine::ScriptClassOf<OrvexEngine::UI::Text>()), kScriptFieldPublic,
                   ScriptFieldOffset(&HandRankView::captionLabel));
    return klass;
}

ScriptClass* PlainViewClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "PlainView"))
        return existing;
    // There are no fields to add; the view has what its messaging base class brings.
    return OrvexEngine::RegisterScriptClassOf<PlainView>(image, "", "PlainView", MessagingBehaviourClass());
}
} // namespace Game
