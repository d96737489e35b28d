// The three-card table screen laid out from the art kit, through the whole player run in-process
// at 640 x 480: the felt, the six seats (three taken: their plates show, the other three their
// empty-seat buttons), the bottom seat's three cards face up and the hand strength meter's bar
// filled for them, against its reference image (Content/Reference/ThreeCard.png). The seats and
// cards are shown through the controller's and the seat views' own operations, as the replies'
// handling ends in them; the screen is still when the shot is taken.
#include "Game/Shared/ResourceUtil.h"
#include "Game/Services/Localization.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/ThreeCardScreen/AltTableController.h"
#include "Game/Tables/ThreeCardScreen/AltTableView.h"
#include "Game/Tables/ThreeCardScreen/ThreeCardScreenScene.h"
#include "Game/UIFramework/Core/UiContext.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/UIFramework/CardsAndChips/Cards.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Testing/LogCapture.h"
#include "Tools/ContentBuilder/Testing/CanvasPixels.h"
#include "Tools/ContentBuilder/Testing/DisplayImage.h"
#include "Tools/ContentBuilder/Testing/HeadlessPlayer.h"
#include "Tools/ContentBuilder/Testing/ImageComparison.h"
#include "Tools/ContentBuilder/Testing/ProgramRun.h"
#include "UI/Controls/Toggle.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace threecardscreenchecktests
{
constexpr int kWidth = 640, kHeight = 480;

using canvaspixels::At;
using canvaspixels::Near;

int Sum(const uint8_t* pixel)
{
    return int(pixel[0]) + int(pixel[1]) + int(pixel[2]);
}
} // namespace threecardscreenchecktests

TEST(HeadlessPlayerThreeCardScreen, TheThreeCardScreenFromTheArtKitMatchesItsReferenceImage)
{
    namespace api = OrvexEngine;
    namespace check = threecardscreenchecktests;
    HEADLESS_PLAYER_REQUIRE_RUN();
    headlessplayer::Bundle bundle;
    std::string error;
    {
        LogCapture quiet;
        ASSERT_TRUE(bundle.Build("camera \"ThreeCard Camera\" clear=solid background=0.03,0.04,0.07,1 depth=-1 position=0,0,-3 tag=MainCamera hdr=off msaa=off\n"
                                 "canvas \"ThreeCard Canvas\" mode=overlay\n"
                                 "script \"ThreeCard Screen\" class=ThreeCardScreenScene\n"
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
    ScriptRef<api::GameObject> screen = api::GameObject::Find(ScriptStringNew("ThreeCard Screen").Get());
    ASSERT_TRUE(screen);
    ScriptRef<Game::AltTableView> view = screen->GetComponent<Game::AltTableView>();
    ScriptRef<Game::AltTableController> controller = screen->GetComponent<Game::AltTableController>();
    ASSERT_TRUE(view && controller);
    // The scene's load reset the table, whose first step asks for the loading overlay until the
    // table's state comes. Whether the overlay shows is read off the overlay's object, which the
    // game's interface layer gives the manager; this content has no such layer and the load runs
    // inside the launch, before a test could give one, so the manager's record of the request is
    // what shows the reset here.
    EXPECT_EQ(Game::UIManager::GetInstance()->loadingShows, 1) << "entering the table did not reset it";
    const imagecheck::Image before = headlessplayer::LastFrameImage();

    // Three players seated; the bottom seat's hand shown face up, its strength on the meter.
    controller->SetSeatCount(Game::kThreeCardSeats);
    const int32_t seated[3] = { 1, 3, 5 };
    const char* names[3] = { "Dana", "Ann", "Ben" };
    for (int i = 0; i < 3; ++i)
        controller->SeatPlayer(seated[i], names[i], names[i], "", 0, 3200.0 + 900.0 * i, 0.0, 0.0);
    const Game::AltCardList hand{ Game::CardEntry::New(1, 12), Game::CardEntry::New(3, 12), Game::CardEntry::New(4, 12) };
    Game::AltSeatView* bottom = view->GetSeatView(1);
    ASSERT_NE(bottom, nullptr);
    bottom->ShowCards(bottom->GetCardSlots(), &hand);
    view->SetNumberText(27);
    view->ShowHandStrength(&hand);
    headlessplayer::Frames(70); // the cards' flips and the bar's fill
    const imagecheck::Image shot = headlessplayer::LastFrameImage();

    // The meter's bar from the canvas's lower left corner: gold where it has filled.
    {
        const float* place = Game::kThreeCardMeterPlace;
        const float left = place[0] - float(check::kWidth) / 2.0f, bottom = place[1] - float(check::kHeight) / 2.0f;
        const uint8_t* filled = check::At(shot, left + place[2] * 0.15f, bottom + 6.0f);
        const uint8_t* unfilled = check::At(before, left + place[2] * 0.15f, bottom + 6.0f);
        EXPECT_GT(int(filled[0]) - int(filled[2]), 80) << "the filled bar is not gold";
        EXPECT_GT(check::Sum(filled), check::Sum(unfilled) + 150) << "the bar has not filled";
    }
    // The bottom seat's three faces above its plate, where the felt showed.
    const float* seat = Game::kThreeCardSeatPositions[0];
    for (int k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        const float x = seat[0] + Game::kThreeCardSlotX[k] - 6.0f, y = seat[1] + Game::kThreeCardSlotY + 12.0f;
        EXPECT_GT(check::Sum(check::At(shot, x, y)), check::Sum(check::At(before, x, y)) + 150) << "no face in slot " << k;
    }
    // A taken seat shows its plate where its button showed; a free seat still shows its button.
    for (int32_t n = 1; n <= Game::kThreeCardSeats; ++n)
    {
        SCOPED_TRACE(n);
        const float x = Game::kThreeCardSeatPositions[n - 1][0], y = Game::kThreeCardSeatPositions[n - 1][1];
        const bool taken = n == seated[0] || n == seated[1] || n == seated[2];
        EXPECT_EQ(check::Near(check::At(before, x + 42.0f, y), check::At(shot, x + 42.0f, y)), !taken) << "beside the button";
    }
    // The points hands are named one way with the game's texts, the top one too ("Points 10"
    // beats "Points 9"; it read "Ten points" beside "Points 9").
    for (int32_t points = 1; points <= 10; ++points)
    {
        SCOPED_TRACE(points);
        using R = Game::CardRank;
        // A pip card of the points (the ace for one) and two faces; a four, a six and a king for ten.
        const R pips[] = { R::Ace, R::Two, R::Three, R::Four, R::Five, R::Six, R::Seven, R::Eight, R::Nine };
        const R first = points == 10 ? R::Four : pips[points - 1], second = points == 10 ? R::Six : R::Queen;
        const Game::AltCardList cards{ Game::CardEntry::New(1, int32_t(first)), Game::CardEntry::New(2, int32_t(second)), Game::CardEntry::New(3, int32_t(R::King)) };
        view->ShowHandStrength(&cards);
        EXPECT_EQ(gametest::Utf8(view->handStrength->nameLabel->get_text().Get()), "Points " + std::to_string(points));
    }
    view->ShowHandStrength(&hand);
    const std::string folder = programrun::BuildFolder() + "/screen-checks";
    std::filesystem::create_directories(folder);
    Game::Localization::CurrentTable.reset();
    const imagecheck::ReferenceCheck result = imagecheck::CheckAgainstReference(shot, "ThreeCard", folder, imagecheck::Tolerance());
    EXPECT_TRUE(result.passed) << result.message;

    // The seat's rebuy choices are the kit's chips, not bare boxes.
    ASSERT_EQ(view->autoRebuyToggles.size(), 3u);
    for (size_t i = 0; i < view->autoRebuyToggles.size(); ++i)
    {
        SCOPED_TRACE(i);
        auto* box = static_cast<api::UI::Image*>(view->autoRebuyToggles[i]->get_targetGraphic().Get());
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->get_sprite());
        EXPECT_EQ(gametest::Utf8(box->get_sprite()->get_name().Get()).rfind("Chip", 0), 0u);
    }

    // The floating action word carries its colour as markup: the label draws the word, not its tags
    // (the tags would more than double its width).
    Game::AltSeatView* left = view->GetSeatView(3);
    ASSERT_NE(left, nullptr);
    left->ShowCheckLabel();
    ScriptRef<api::UI::Text> word = left->actionLabelNode->GetComponentInChildren<api::UI::Text>(true);
    ASSERT_TRUE(word);
    EXPECT_NE(gametest::Utf8(word->get_text().Get()).find("</"), std::string::npos) << "the word is written with its colour";
    const float drawn = word->get_preferredWidth();
    word->set_supportRichText(false);
    const float raw = word->get_preferredWidth();
    EXPECT_LT(drawn * 2.0f, raw) << "the markup is drawn as text";
}
