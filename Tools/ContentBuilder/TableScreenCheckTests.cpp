// The first table screen laid out from the art kit, through the whole player run in-process at
// 640 x 480: the felt table, the nine seats (two of them taken: their views show, the other seven
// show their empty-seat buttons), three board cards face up, the title and the balance with its
// caption, leave, the menu, the sticker and chat buttons, against its reference
// image (Content/Reference/Table.png). The seats and cards are shown through the table view's own
// operations, as a snapshot's handling ends in them; the hand-strength meter shows a rank of 5 (its
// bar half filled in the gold); the screen is still when the shot is taken. Then a turn with its
// timer, a bet and the pot (TableTurn.png), the raise panel open over it (TableRaise.png), and a
// showdown with a side pot and a chat line (TableShowdown.png).
#include "Game/Tables/Shared/HandRankView.h"
#include "Game/Shared/ResourceUtil.h"
#include "Game/Services/Localization.h"
#include "Game/Tables/FirstScreen/PlayerSeatView.h"
#include "Game/Tables/FirstScreen/RaiseSliderPanel.h"
#include "Game/Tables/FirstScreen/TableScreenScene.h"
#include "Game/Tables/FirstScreen/TableView.h"
#include "Game/UIFramework/Components/SmallUIComponents.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Game/UIFramework/Kit/ArtKit.h"
#include "Game/UIFramework/CardsAndChips/AmountLabel.h"
#include "Game/UIFramework/CardsAndChips/Cards.h"
#include "Game/UIFramework/CardsAndChips/ChipStack.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Testing/LogCapture.h"
#include "Tools/ContentBuilder/Testing/CanvasPixels.h"
#include "Tools/ContentBuilder/Testing/DisplayImage.h"
#include "Tools/ContentBuilder/Testing/HeadlessPlayer.h"
#include "Tools/ContentBuilder/Testing/ImageComparison.h"
#include "Tools/ContentBuilder/Testing/ProgramRun.h"
#include "UI/Controls/Slider.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tablescreenchecktests
{
constexpr int kWidth = 640, kHeight = 480;

using canvaspixels::At;
using canvaspixels::Near;
} // namespace tablescreenchecktests

TEST(HeadlessPlayerTableScreen, TheTableScreenFromTheArtKitMatchesItsReferenceImage)
{
    namespace api = OrvexEngine;
    namespace check = tablescreenchecktests;
    HEADLESS_PLAYER_REQUIRE_RUN();
    headlessplayer::Bundle bundle;
    std::string error;
    {
        LogCapture quiet;
        ASSERT_TRUE(bundle.Build("camera \"Table Camera\" clear=solid background=0.03,0.04,0.07,1 depth=-1 position=0,0,-3 tag=MainCamera hdr=off msaa=off\n"
                                 "canvas \"Table Canvas\" mode=overlay\n"
                                 "script \"Table Screen\" class=TableScreenScene\n"
                                 "kit source=Art/Kit.txt\n"
                                 "textasset \"Text/Localization\" source=Text/Localization.csv\n"
                                 "font \"Fonts/Bold\" weight=bold\n",
                                 &error))
            << error;
    }
    LogCapture log;
    SetElapsedSecondsFunction(&headlessplayer::SteppedClock);
    headlessplayer::Launch(bundle.Path(), check::kWidth, check::kHeight);
    headlessplayer::Frames(3);
    EXPECT_FALSE(log.Contains("ArtKit: no ")) << "every sprite the screen names is in the kit";
    ScriptRef<api::GameObject> screen = api::GameObject::Find(ScriptStringNew("Table Screen").Get());
    ASSERT_TRUE(screen);
    ScriptRef<Game::TableView> view = screen->GetComponent<Game::TableView>();
    ASSERT_TRUE(view);
    const imagecheck::Image before = headlessplayer::LastFrameImage();

    // Two players seated, the snapshot's title, and a flop.
    const int32_t seated[2] = { 2, 5 };
    const char* names[2] = { "Ann", "Ben" };
    for (int i = 0; i < 2; ++i)
    {
        Game::PlayerSeatView* seat = view->GetSeatView(seated[i]);
        ASSERT_NE(seat, nullptr);
        seat->get_gameObject()->SetActive(true);
        seat->SetTexts(names[i], i == 0 ? "3,200" : "4,100");
        view->GetEmptySeatButton(seated[i])->get_gameObject()->SetActive(false);
    }
    view->SetTitleText("TABLE 1  1K/2.5K/50  500-5K");
    view->SetBalanceText({}, 12500);
    const int32_t flop[3][2] = { { 1, 13 }, { 3, 11 }, { 4, 6 } };
    for (int i = 0; i < 3; ++i)
    {
        Game::CardView* card = view->GetBoardCards()[size_t(i)].Get();
        card->get_gameObject()->SetActive(true);
        card->SetCard(flop[i][0], flop[i][1]);
        card->SetHidden(false);
    }
    ScriptRef<Game::HandRankView> meter = api::Object::FindObjectOfType<Game::HandRankView>();
    ASSERT_TRUE(meter);
    // The caption's text from the bundle's texts, as the game has loaded them by the table.
    Game::ResourceUtil::LoadLocalization();
    // The screen's own captions were laid out before the texts were in: they read them again,
    // as a screen built after the sign-in reads them at once.
    ScriptRef<api::GameObject> canvas = api::GameObject::Find(ScriptStringNew("Table Canvas").Get());
    ASSERT_TRUE(canvas);
    ScriptRef<ScriptArray> captions = canvas->GetComponentsInChildren<Game::LocalizedText>(true);
    for (size_t i = 0; captions && i < ScriptArrayLength(captions.Get()); ++i)
        static_cast<Game::LocalizedText*>(captions->At<ScriptObject*>(uint32_t(i)))->Refresh();
    meter->Show(5, {});
    headlessplayer::Frames(70); // the cards' flips (two halves of 0.2 s) and the bar's one-second fill
    const imagecheck::Image shot = headlessplayer::LastFrameImage();

    // The meter's bar, from the canvas's lower left corner: gold in its filled left half, the
    // dark track in its right half.
    {
        const float* place = Game::kTableScreenMeterPlace;
        const float left = place[0] - float(check::kWidth) / 2.0f, bottom = place[1] - float(check::kHeight) / 2.0f;
        const uint8_t* filled = check::At(shot, left + place[2] * 0.2f, bottom + 6.0f);
        const uint8_t* empty = check::At(shot, left + place[2] * 0.8f, bottom + 6.0f);
        EXPECT_GT(int(filled[0]) - int(filled[2]), 80) << "the filled bar is not gold";
        EXPECT_GT(int(filled[0]) + int(filled[1]) + int(filled[2]), int(empty[0]) + int(empty[1]) + int(empty[2]) + 150) << "the bar fills past its half";
    }

    // A taken seat shows its plate where its button showed; a free seat still shows its button.
    for (int32_t seat = 1; seat <= Game::kTableScreenSeats; ++seat)
    {
        SCOPED_TRACE(seat);
        const float x = Game::kTableScreenSeatPositions[seat - 1][0], y = Game::kTableScreenSeatPositions[seat - 1][1];
        const bool taken = seat == seated[0] || seat == seated[1];
        EXPECT_EQ(check::Near(check::At(before, x + 42.0f, y), check::At(shot, x + 42.0f, y)), !taken) << "beside the button";
        EXPECT_EQ(check::Near(check::At(before, x, y), check::At(shot, x, y)), !taken) << "the button's middle";
    }
    const uint8_t* felt = check::At(shot, 0.0f, -90.0f);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const uint8_t* face = check::At(shot, (float(i) - 2.0f) * (Game::Kit::kCardSize[0] * 0.6f + 6.0f), -20.0f);
        EXPECT_GT(int(face[0]) + int(face[1]) + int(face[2]), int(felt[0]) + int(felt[1]) + int(felt[2]) + 120) << "the face is not shown";
    }
    const std::string folder = programrun::BuildFolder() + "/screen-checks";
    std::filesystem::create_directories(folder);
    const imagecheck::ReferenceCheck result = imagecheck::CheckAgainstReference(shot, "Table", folder, imagecheck::Tolerance());
    EXPECT_TRUE(result.passed) << result.message;

    // Ann's turn, four seconds into its 20: her timer ring round the avatar, Ben's bet of 150 with
    // its amount, the pot's 400 on its badge, and the action bar: fold, call 150, raise.
    Game::PlayerSeatView* ann = view->GetSeatView(seated[0]);
    Game::PlayerSeatView* ben = view->GetSeatView(seated[1]);
    ben->GetBetStack()->SetAmount(true, 150);
    view->GetPotNode(1)->SetAmount(true, 400);
    ann->StartTimer(20.0f);
    view->SetMyTurnNodeShown(true);
    view->ShowActionOptions(9, 3200, 150, 300, 3200, 550);
    headlessplayer::Frames(240);
    const imagecheck::Image turn = headlessplayer::LastFrameImage();
    EXPECT_TRUE(ann->timerRoot->get_gameObject()->get_activeInHierarchy()) << "the acting seat's timer shows";
    const imagecheck::ReferenceCheck turnCheck = imagecheck::CheckAgainstReference(turn, "TableTurn", folder, imagecheck::Tolerance());
    EXPECT_TRUE(turnCheck.passed) << turnCheck.message;

    // Raise opens the panel in the place of the call and raise buttons, right of fold: the amount
    // field, the slider from 300 to 3,200 moved to 1,200, the pot presets and confirm.
    view->SetRaisePanelShown(true);
    headlessplayer::Frames(2);
    view->raisePanel->amountSlider->set_value(1200.0f);
    headlessplayer::Frames(10);
    const imagecheck::Image raise = headlessplayer::LastFrameImage();
    const float* panel = Game::kTableScreenRaisePanelPlace;
    const float panelX = float(check::kWidth) / 2.0f + panel[0] - panel[2] / 2.0f, panelY = -float(check::kHeight) / 2.0f + panel[1] + panel[3] / 2.0f;
    EXPECT_FALSE(check::Near(check::At(turn, panelX, panelY + 20.0f), check::At(raise, panelX, panelY + 20.0f))) << "the panel is drawn over the table";
    const imagecheck::ReferenceCheck raiseCheck = imagecheck::CheckAgainstReference(raise, "TableRaise", folder, imagecheck::Tolerance());
    EXPECT_TRUE(raiseCheck.passed) << raiseCheck.message;

    // The showdown after an all in: the main pot of 900 and the side pot of 250 apart on their
    // two piles, both seats' cards face up, Ben's win of 1,150 on his seat, and Ann's chat line
    // in her bubble (TableShowdown.png).
    view->SetRaisePanelShown(false);
    view->SetMyTurnNodeShown(false);
    ann->StopTimer();
    ben->GetBetStack()->SetAmount(true, 0);
    view->GetPotNode(1)->SetAmount(true, 900);
    view->GetPotNode(2)->SetAmount(true, 250);
    for (int i = 4; i < 5; ++i)
    {
        Game::CardView* card = view->GetBoardCards()[size_t(i - 1)].Get();
        card->get_gameObject()->SetActive(true);
        card->SetCard(2, 9);
        card->SetHidden(false);
    }
    for (const auto& slot : ann->cardViews)
        slot->get_gameObject()->SetActive(true);
    ann->ShowCards(ann->cardViews, { Game::CardEntry::New(2, 13), Game::CardEntry::New(4, 12) }, false);
    ben->ShowResult({ Game::CardEntry::New(1, 11), Game::CardEntry::New(2, 11) }, 1150, 5250);
    ann->ShowChat("good luck all");
    headlessplayer::Frames(30);
    // The piles' labels count up once their piles show the amounts (the event the piles' flights
    // end with), as the collected pots' do.
    ScriptRef<ScriptArray> potLabels = canvas->GetComponentsInChildren<Game::AmountLabel>(true);
    for (size_t i = 0; potLabels && i < ScriptArrayLength(potLabels.Get()); ++i)
    {
        auto* label = static_cast<Game::AmountLabel*>(potLabels->At<ScriptObject*>(uint32_t(i)));
        for (int32_t pot : { 1, 2 })
            if (label->stack.Get() == view->GetPotNode(pot))
                label->OnAmountShown(pot == 1 ? 900 : 250);
    }
    headlessplayer::Frames(60);

    const imagecheck::Image showdown = headlessplayer::LastFrameImage();
    EXPECT_TRUE(view->GetPotNode(2)->get_gameObject()->get_activeInHierarchy()) << "the side pot's pile shows";
    const imagecheck::ReferenceCheck showdownCheck = imagecheck::CheckAgainstReference(showdown, "TableShowdown", folder, imagecheck::Tolerance());
    EXPECT_TRUE(showdownCheck.passed) << showdownCheck.message;
    Game::Localization::CurrentTable.reset();
}
