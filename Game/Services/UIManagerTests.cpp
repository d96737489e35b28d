// The loading overlay's time-out.
#include "Game/Services/UIManager.h"

#include "Game/Literals/GameLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/Testing/GameTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace uimanagertests
{
using namespace Game;
namespace L = GameLiterals::Services;

size_t TimeoutMessages(const UIManager* ui)
{
    return size_t(std::count(ui->messages.begin(), ui->messages.end(), Localization::Get(L::kOverlayTimeoutKey)));
}

TEST(UIManagerOverlay, GivesUpAfterTwentySecondsShownAndEveryShowRestartsTheCount)
{
    gametest::GameScope scope;
    UIManager* ui = UIManager::GetInstance();
    ui->HideLoading(true);
    ui->messages.clear();
    scope.Frames(1100, 0.02); // hidden: nothing counts
    EXPECT_EQ(TimeoutMessages(ui), 0u);

    ui->ShowLoading(false, true);
    scope.Frames(900, 0.02); // 18 s
    ui->ShowLoading(false, true); // the count starts again
    scope.Frames(900, 0.02);
    EXPECT_TRUE(ui->IsLoadingShown());
    EXPECT_EQ(TimeoutMessages(ui), 0u);
    scope.Frames(150, 0.02); // past 20 s since the second show
    EXPECT_FALSE(ui->IsLoadingShown());
    EXPECT_EQ(TimeoutMessages(ui), 1u);
    scope.Frames(1100, 0.02);
    EXPECT_EQ(TimeoutMessages(ui), 1u) << "once hidden it stays quiet";
    ui->messages.clear();
}
} // namespace uimanagertests
