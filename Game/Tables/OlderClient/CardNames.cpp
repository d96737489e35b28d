/*
 * Turns rank and suit numbers into a card's name by table lookup, and rounds vector components to
 * tenths. Build joins the two lookups, each of which answers an empty string for a number it does
 * not know, so it has no failure path.
 */
#include "Game/Tables/OlderClient/CardNames.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/ScriptBinding.h"

#include <cmath>

namespace Game
{
namespace TCL = GameLiterals::TableControllers;

namespace cardnames
{
const char* RankText(int32_t rank)
{
    static const char* const kRanks[] = { TCL::CardRank2, TCL::CardRank3,  TCL::CardRank4,  TCL::CardRank5,  TCL::CardRank6, TCL::CardRank7,
                                          TCL::CardRank8, TCL::CardRank9, TCL::CardRank10, TCL::CardRank11, TCL::CardRank12, TCL::CardRank13 };
    if (rank == 1 || rank == 14)
        return TCL::CardRankAce;
    // The table starts at rank 2, so rank 13 reads index 11, its last entry.
    if (rank >= 2 && rank <= 13)
        return kRanks[rank - 2];
    return "";
}

const char* SuitText(int32_t suit)
{
    // Suit 2 takes its text from ActionCall, so changing that literal also renames the suit's
    // cards.
    static const char* const kSuits[] = { TCL::CardSuit0, TCL::CardSuit1, TCL::ActionCall, TCL::CardSuit3 };
    return suit >= 0 && suit <= 3 ? kSuits[suit] : "";
}

float RoundToTenth(float value)
{
    // Ties to even on the tenths (the default rounding mode), then back in single precision.
    return float(std::nearbyint(double(value) * 10.0)) / 10.0f;
}
} // namespace cardnames

std::string CardNames::Build(int32_t rank, int32_t suit)
{
    return std::string(cardnames::RankText(rank)) + cardnames::SuitText(suit);
}

// Inside the parentheses x, y and z are the parameters, not the members being set.
RoundedVector3::RoundedVector3(float x, float y, float z)
    : x(cardnames::RoundToTenth(x))
    , y(cardnames::RoundToTenth(y))
    , z(cardnames::RoundToTenth(z))
{
}

void RegisterCardNamesClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // A second call finds the class and leaves it as registered.
    if (ScriptClassFromName(image, "", "CardNames") != nullptr)
        return;
    OrvexEngine::RegisterScriptClassOf<CardNames>(image, "", "CardNames", OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
}
} // namespace Game
