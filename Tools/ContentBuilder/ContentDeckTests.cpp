// The kit's deck through the whole player: content with the art kit and the game's other resource
// kinds, run in-process. The kit's CardSet holds 52 distinct faces under the card records' suit and
// rank numbers and the back; each face, drawn by a CardView (turned face up through its card flip)
// on an overlay canvas into the display's off-screen framebuffer, matches the content builder's own
// rasterisation of that face over the clear colour; a red and a black face differ in their suit's
// colour. The other resources load by their paths as their types. Hold'em table A2's board draws
// the kit's face of each card it is sent, in every suit.
#include "Game/UIFramework/Kit/ArtKit.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Game/UIFramework/CardsAndChips/Cards.h"
#include "Game/Tables/OlderClient/TableControllerA2.h"
#include "Game/Tables/OlderClient/TableControllerAScenes.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Audio/Audio.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Rendering/TextGenerator.h"
#include "ScriptApi/Rendering/Texture.h"
#include "Tools/ContentBuilder/Testing/DisplayImage.h"
#include "Tools/ContentBuilder/Testing/HeadlessPlayer.h"
#include "Tools/ContentBuilder/Testing/ImageComparison.h"
#include "UI/Graphics/Image.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace contentdecktests
{
constexpr int kWidth = 1024, kHeight = 528;
// The camera's clear colour, which the cards' rounded corners show.
constexpr uint8_t kClear[3] = { 51, 89, 64 };
constexpr float kCellX = 76.0f, kCellY = 104.0f, kMargin = 4.0f;

// The player run on content with the art kit and the game's other resource kinds, its stepped
// clock driving it; false (with a failure) when the content does not build.
bool LaunchWithTheKit(headlessplayer::Bundle& bundle)
{
    std::string error;
    {
        LogCapture quiet;
        if (!bundle.Build("camera \"Main Camera\" clear=solid background=0.2,0.35,0.25,1 depth=-1 position=0,0,-3 tag=MainCamera\n"
                          "canvas \"Deck Canvas\" mode=overlay\n"
                          "kit source=Art/Kit.txt\n"
                          "textasset \"Text/Localization\" source=Text/Localization.csv\n"
                          "font \"Fonts/Bold\" weight=bold\n"
                          "prefab \"Prefabs/EffectsPlayer\" audio=on script=AudioHelpers\n"
                          "sound \"Sound1\" notes=1568 seconds=0.07 resource=Sounds/Sound1\n",
                          &error))
        {
            ADD_FAILURE() << error;
            return false;
        }
    }
    SetElapsedSecondsFunction(&headlessplayer::SteppedClock);
    headlessplayer::Launch(bundle.Path(), kWidth, kHeight);
    headlessplayer::Frames(2);
    return true;
}
} // namespace contentdecktests


TEST(HeadlessPlayerDeck, TheKitsCardsDrawAsTheBuilderRasterisesThemAndTheResourcesLoadByPath)
{
    namespace api = OrvexEngine;
    namespace deck = contentdecktests;
    HEADLESS_PLAYER_REQUIRE_RUN();
    headlessplayer::Bundle bundle;
    std::string error;
    LogCapture log;
    ASSERT_TRUE(deck::LaunchWithTheKit(bundle));

    // The other resource kinds, each under its path as its type.
    EXPECT_TRUE(api::Resources::Load<api::TextAsset>(ScriptStringNew("Text/Localization").Get())) << "the localisation table";
    EXPECT_TRUE(api::Resources::Load<api::Font>(ScriptStringNew(Game::Kit::kBoldFont).Get())) << "the bold font";
    EXPECT_TRUE(api::Resources::Load<api::GameObject>(ScriptStringNew("Prefabs/EffectsPlayer").Get())) << "the effects player's prefab";
    EXPECT_TRUE(api::Resources::Load<api::AudioClip>(ScriptStringNew("Sounds/Sound1").Get())) << "the click";
    EXPECT_TRUE(Game::Kit::LoadTexture(Game::Kit::kBackground)) << "a picture with a texture of its own";

    ScriptRef<api::GameObject> canvas = api::GameObject::Find(ScriptStringNew("Deck Canvas").Get());
    ASSERT_TRUE(canvas);
    ScriptRef<api::GameObject> holder = Game::Kit::Node("Deck", canvas.Get(), Game::Kit::Place{ 0.0f, 1.0f, 0.0f, 0.0f, float(deck::kWidth), float(deck::kHeight) });
    ScriptRef<Game::CardSet> set = Game::Kit::AddCardSet(holder.Get());
    ASSERT_TRUE(set->entries);
    ASSERT_EQ(ScriptArrayLength(set->entries.Get()), 52u);
    std::set<api::Sprite*> sprites;
    for (int32_t suit = 1; suit <= 4; ++suit)
        for (int32_t rank = 1; rank <= 13; ++rank)
        {
            SCOPED_TRACE(Game::CardRankName(rank) + " of " + Game::CardSuitName(suit));
            Game::CardEntry* entry = set->Lookup(suit, rank);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->suit, suit);
            EXPECT_EQ(entry->rank, rank);
            ASSERT_TRUE(Game::IsAlive(entry->sprite.Get()));
            EXPECT_EQ(ScriptStringToUtf8(entry->sprite->get_name().Get()), "Card_" + std::to_string(suit) + "_" + std::to_string(rank));
            sprites.insert(entry->sprite.Get());
        }
    ASSERT_TRUE(Game::IsAlive(set->defaultEntry->sprite.Get()));
    sprites.insert(set->defaultEntry->sprite.Get());
    EXPECT_EQ(sprites.size(), 53u) << "52 faces and the back, each its own sprite";
    // A table naming its card pictures its own way gets them from the same deck.
    ScriptRef<api::GameObject> faces = Game::Kit::Node("Faces", canvas.Get(), Game::Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
    Game::Kit::AddCardFaces(faces.Get(), [](int32_t suit, int32_t rank) { return Game::CardRankName(rank) + Game::CardSuitName(suit); });
    ASSERT_EQ(faces->get_transform()->get_childCount(), 52);
    for (int32_t suit = 1; suit <= 4; ++suit)
        for (int32_t rank = 1; rank <= 13; ++rank)
        {
            ScriptRef<api::Transform> face = faces->get_transform()->Find(ScriptStringNew((Game::CardRankName(rank) + Game::CardSuitName(suit)).c_str()).Get());
            ASSERT_TRUE(face) << Game::CardRankName(rank) << Game::CardSuitName(suit);
            EXPECT_EQ(face->GetComponent<api::UI::Image>()->get_sprite().Get(), set->Lookup(suit, rank)->sprite.Get());
        }
    faces->SetActive(false);

    // A view per card, face down, then turned face up through its flip; the back in the last cell.
    std::vector<ScriptRef<Game::CardView>> views;
    for (int32_t i = 0; i <= 52; ++i)
    {
        const float x = deck::kMargin + float(i % 13) * deck::kCellX, y = -(deck::kMargin + float(i / 13) * deck::kCellY);
        ScriptRef<api::GameObject> node = Game::Kit::Node(("Card" + std::to_string(i)).c_str(), holder.Get(),
                                                          Game::Kit::Place{ 0.0f, 1.0f, x, y, Game::Kit::kCardSize[0], Game::Kit::kCardSize[1] });
        ScriptRef<api::UI::Image> image = Game::Kit::AddImage(node.Get(), Game::Kit::kCardBack);
        ScriptRef<Game::CardView> view = node->AddComponent<Game::CardView>();
        view->cardSet = set;
        view->image = image;
        // The flip finds the view on its object as it is enabled.
        node->AddComponent<Game::CardFlip>();
        if (i < 52)
            view->SetCard(i / 13 + 1, i % 13 + 1);
        views.push_back(view);
    }
    headlessplayer::Frames(2);
    for (int32_t i = 0; i < 52; ++i)
        views[size_t(i)]->SetHidden(false);
    headlessplayer::Frames(40); // the flips' two halves of 0.2 s
    const imagecheck::Image shown = headlessplayer::LastFrameImage();
    ContentArtKit kit;
    ASSERT_TRUE(imagecheck::ReadProjectKit(kit, &error)) << error;
    const imagecheck::Tolerance tolerance;
    for (int32_t i = 0; i <= 52; ++i)
    {
        const std::string path = i < 52 ? Game::Kit::CardPath(i / 13 + 1, i % 13 + 1) : std::string(Game::Kit::kCardBack);
        SCOPED_TRACE(path);
        imagecheck::Image drawn;
        ASSERT_TRUE(imagecheck::RasteriseKitSprite(kit, path, drawn, &error)) << error;
        const int x = int(deck::kMargin + float(i % 13) * deck::kCellX), y = int(deck::kMargin + float(i / 13) * deck::kCellY);
        const imagecheck::Comparison comparison =
            imagecheck::Compare(imagecheck::Region(shown, x, y, drawn.width, drawn.height), imagecheck::Over(drawn, deck::kClear), tolerance);
        EXPECT_TRUE(comparison.Passed(tolerance)) << comparison.Text();
    }
    // A red and a black face: the middles of the aces of hearts and spades.
    const uint8_t* hearts = shown.Pixel(int(deck::kMargin + 12 * deck::kCellX) + 36, int(deck::kMargin + 2 * deck::kCellY) + 52);
    const uint8_t* spades = shown.Pixel(int(deck::kMargin + 12 * deck::kCellX) + 36, int(deck::kMargin + 3 * deck::kCellY) + 52);
    EXPECT_TRUE(hearts[0] > 150 && hearts[1] < 60 && hearts[2] < 80) << int(hearts[0]) << "," << int(hearts[1]) << "," << int(hearts[2]);
    EXPECT_TRUE(spades[0] < 60 && spades[1] < 60 && spades[2] < 60) << int(spades[0]) << "," << int(spades[1]) << "," << int(spades[2]);
    EXPECT_FALSE(log.Contains("Exception"));
    SetElapsedSecondsFunction(nullptr);
}

// Hold'em table A2 reads each card as a rank and a suit text: the face it draws on the board is
// the kit's face of that very card, for each of the four suits.
TEST(HeadlessPlayerDeck, TheHoldemTablesBoardDrawsTheFaceOfTheCardItWasSentInEverySuit)
{
    namespace api = OrvexEngine;
    namespace deck = contentdecktests;
    HEADLESS_PLAYER_REQUIRE_RUN();
    headlessplayer::Bundle bundle;
    LogCapture log;
    ASSERT_TRUE(deck::LaunchWithTheKit(bundle));
    ScriptRef<api::GameObject> canvas = api::GameObject::Find(ScriptStringNew("Deck Canvas").Get());
    ASSERT_TRUE(canvas);
    ScriptRef<api::GameObject> root = Game::Kit::Node("Table", canvas.Get(), Game::Kit::Centre(0.0f, 0.0f, Game::Kit::kLayoutWidth, Game::Kit::kLayoutHeight));
    root->SetActive(false);
    Game::TableControllerA2* table = Game::BuildTableA2Screen(root.Get(), root.Get());
    ASSERT_NE(table, nullptr);
    struct Case
    {
        const char* rank;
        const char* suit;
        int32_t kitSuit; // the kit's suit number of the card sent
        int32_t kitRank;
    };
    const Case cases[] = {
        { "Q", "c", int32_t(Game::CardSuit::Clubs), int32_t(Game::CardRank::Queen) },
        { "7", "d", int32_t(Game::CardSuit::Diamonds), int32_t(Game::CardRank::Seven) },
        { "A", "h", int32_t(Game::CardSuit::Hearts), int32_t(Game::CardRank::Ace) },
        { "2", "s", int32_t(Game::CardSuit::Spades), int32_t(Game::CardRank::Two) },
    };
    ScriptRef<api::Transform> board = table->boardCards->get_transform();
    int32_t position = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.rank) + c.suit);
        table->PlaceBoardCard(position, c.rank, c.suit);
        ScriptRef<api::UI::Image> image = board->GetChild(position)->GetComponent<api::UI::Image>();
        ASSERT_TRUE(image);
        ASSERT_TRUE(Game::IsAlive(image->get_sprite().Get()));
        EXPECT_EQ(ScriptStringToUtf8(image->get_sprite()->get_name().Get()), "Card_" + std::to_string(c.kitSuit) + "_" + std::to_string(c.kitRank));
        ++position;
    }
    EXPECT_FALSE(log.Contains("Exception"));
    SetElapsedSecondsFunction(nullptr);
}
