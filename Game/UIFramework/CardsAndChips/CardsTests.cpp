// Card entries, card sets and card views against the script host: the set's lookup, which face
// changes set the picture and which raise the view's change event, and the hide and reveal
// helpers.
#include "Game/UIFramework/CardsAndChips/Cards.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Testing/GameTestSupport.h"
#include "ScriptApi/Core/Events.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Graphics/Image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace cardtests
{
using namespace Game;
using namespace gametest;
namespace api = OrvexEngine;

// "suit,rank" of every raised change, and the picture it carried.
struct Change
{
    int32_t suit;
    int32_t rank;
    api::Sprite* picture;
};

// The list is created on first use and lives as long as the process, so changes carry over between
// tests unless someone clears them. CardFixture clears it in its constructor, and tests that care
// only about later events clear it again.
std::vector<Change>& Changes()
{
    static std::vector<Change> changes;
    return changes;
}

struct ChangeListener : ScriptObject
{
    void Changed(int32_t suit, int32_t rank, api::Sprite* picture) { Changes().push_back({ suit, rank, picture }); }
};

ScriptClass* ListenerClass()
{
    // Class registration outlasts a single test, so a second fixture must find the class already
    // there instead of registering it twice.
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "CardChangeListener"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<ChangeListener>(image, "", "CardChangeListener", nullptr);
    api::AddScriptMethod<&ChangeListener::Changed>(klass, "Changed");
    return klass;
}

// Each call makes a new sprite on its own texture, so the tests can tell faces apart by comparing
// pointers alone.
ScriptRef<api::Sprite> MakeSprite()
{
    ScriptRef<api::Texture2D> texture = api::Texture2D::New(4, 4);
    return api::Sprite::Create(texture.Get(), api::Rect(0.0f, 0.0f, 4.0f, 4.0f), api::Vector2(0.5f, 0.5f), 100.0f);
}

// A set of 52 faces with a back picture, and a view on an image that listens for changes.
struct CardFixture
{
    // Declared first and therefore destroyed last: the references below are released while the
    // scope still exists.
    GameScope scope;
    std::vector<int32_t> made;
    CardSet* set = nullptr;
    CardView* view = nullptr;
    ScriptRef<api::UI::Image> image;
    ScriptRef<api::Sprite> back;
    std::vector<ScriptRef<api::Sprite>> faces;
    ScriptRef<ChangeListener> listener;

    CardFixture()
    {
        Changes().clear();
        set = scope.AddScript<CardSet>(GameClass("CardSet"));
        back = MakeSprite();
        set->defaultEntry->sprite = back;
        set->entries = ScriptArrayNew(CardEntryClass(), 52);
        for (int32_t suit = 1; suit <= 4; ++suit)
            for (int32_t rank = 1; rank <= 13; ++rank)
            {
                faces.push_back(MakeSprite());
                // Suits and ranks count from 1, so the slot is (suit - 1) * 13 + (rank - 1): 1,1
                // lands in 0 and 4,13 in 51. Detach gives up the local reference because the raw
                // slot now owns the entry.
                set->entries->At<CardEntry*>(size_t(suit * 13 + rank - 14)) = CardEntry::New(suit, rank, faces.back().Get()).Detach();
            }
        ::GameObject* go = CreateGameObject("Card", "RectTransform", nullptr);
        made.push_back(go->GetInstanceID());
        ScriptRef<api::GameObject> managed(static_cast<api::GameObject*>(GetOrCreateScriptingWrapper(go)));
        // The image has to be on the object before CardView is added, because the view looks for
        // it on wake-up.
        image = managed->AddComponent<api::UI::Image>();
        view = static_cast<CardView*>(bindingstest::AddScript(*go, GameClass("CardView"))->GetInstance());
        view->cardSet = ScriptRef<CardSet>(set);
        listener = api::NewScriptObject<ChangeListener>(ListenerClass());
        using Callback = api::EventCallback<int32_t, int32_t, api::Sprite*>;
        view->cardChanged->AddListener(Callback::Create(listener.Get(), api::FindOwnMethod(ListenerClass(), "Changed", 3)).Get());
    }
    ~CardFixture()
    {
        // Objects are kept by instance id, so one that a test has already destroyed is looked up
        // as null and skipped.
        for (int32_t id : made)
            if (::Object* object = ::Object::IDToPointer(id))
                DestroyObjectHighLevel(object, true);
    }

    // No range check: suit must be 1 to 4 and rank 1 to 13.
    api::Sprite* Face(int32_t suit, int32_t rank) { return faces[size_t(suit * 13 + rank - 14)].Get(); }
    api::Sprite* Shown() { return image->get_sprite().Get(); }
};
} // namespace cardtests

using namespace cardtests;

TEST(Cards, SetLookupByIndexWithTheDefaultOutside)
{
    CardFixture f;
    struct Case
    {
        int32_t suit;
        int32_t rank;
        // The valid rows follow the slot formula: 2,5 gives 26 + 5 - 14 = 17. The invalid ones sit
        // at both edges: 0,13 and 1,0 would compute -1, while 5,1 and 4,14 would compute 52, one
        // past the end.
        int32_t index; // -1: the default entry
    } cases[] = { { 1, 1, 0 }, { 4, 13, 51 }, { 2, 5, 17 }, { 0, 13, -1 }, { 1, 0, -1 }, { 5, 1, -1 }, { 4, 14, -1 }, { -3, 2, -1 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.suit << "," << c.rank);
        CardEntry* expected = c.index < 0 ? f.set->defaultEntry.Get() : f.set->entries->At<CardEntry*>(size_t(c.index));
        EXPECT_EQ(f.set->Lookup(c.suit, c.rank), expected);
    }
    f.set->entries = nullptr;
    EXPECT_EQ(f.set->Lookup(1, 1), f.set->defaultEntry.Get()) << "a set without entries answers its default";
    // These two values are what a view takes over when it is given an unknown card.
    EXPECT_EQ(f.set->defaultEntry->suit, 3);
    EXPECT_EQ(f.set->defaultEntry->rank, 1);
}

TEST(Cards, EntriesCompareBySuitAndRankAndNameThemselves)
{
    GameScope scope;
    ScriptRef<CardEntry> one = CardEntry::New(4, 13);
    ScriptRef<CardEntry> same = CardEntry::New(4, 13, nullptr);
    // Only this entry gets a picture, so the comparison below would fail if pictures were part of
    // equality.
    same->sprite = ScriptRef<api::Sprite>(api::NewScriptObject<api::Sprite>().Get());
    ScriptRef<CardEntry> other = CardEntry::New(3, 13);
    EXPECT_TRUE(one->Equals(same.Get())) << "pictures do not count";
    EXPECT_FALSE(one->Equals(other.Get()));
    // The text equals the entry's own printed name, which shows that Equals does not fall back on
    // comparing strings.
    ScriptRef<ScriptString> text = ScriptStringNew("Ace of Spades");
    EXPECT_FALSE(one->Equals(text.Get())) << "anything else compares by identity";
    EXPECT_TRUE(one->Equals(one.Get()));
    // Ranks start at Two, so rank 13 is the Ace and rank 1 the Two; suit 4 is Spades and suit 1
    // Clubs.
    EXPECT_EQ(Utf8(ScriptObjectToString(one.Get())), "Ace of Spades");
    EXPECT_EQ(Utf8(ScriptObjectToString(CardEntry::New(1, 1).Get())), "Two of Clubs");
}

TEST(Cards, FaceChangesFromTheBackGoThroughTheChangeEvent)
{
    CardFixture f;
    EXPECT_TRUE(f.view->hidden);
    EXPECT_EQ(f.view->suit, 1);
    EXPECT_EQ(f.view->rank, 1);
    EXPECT_EQ(f.view->image.Get(), f.image.Get()) << "the image of its object, found on wake-up";

    // A hidden view keeps its back while its card changes.
    f.view->SetCard(2, 10);
    EXPECT_EQ(f.view->suit, 2);
    EXPECT_EQ(f.view->rank, 10);
    EXPECT_TRUE(Changes().empty());
    EXPECT_EQ(f.Shown(), nullptr);

    // Turning it face up raises the change (the flip shows the picture), and sets nothing itself.
    f.view->SetHidden(false);
    ASSERT_EQ(Changes().size(), 1u);
    EXPECT_EQ(Changes()[0].suit, 2);
    EXPECT_EQ(Changes()[0].rank, 10);
    EXPECT_EQ(Changes()[0].picture, f.Face(2, 10));
    // No CardFlip is attached here and the listener merely records, so nobody puts the picture
    // from the event on the image.
    EXPECT_EQ(f.Shown(), nullptr);
    EXPECT_FALSE(f.view->hidden);

    // Already face up: the picture is set at once, no event.
    f.view->ShowFace();
    EXPECT_EQ(Changes().size(), 1u);
    EXPECT_EQ(f.Shown(), f.Face(2, 10));

    // A new card raises one change; the same card again raises none.
    f.view->SetCard(3, 4);
    // The second call matches the stored suit and rank, so the count below rises from 1 to 2, not
    // 3.
    f.view->SetCard(3, 4);
    ASSERT_EQ(Changes().size(), 2u);
    EXPECT_EQ(Changes()[1].picture, f.Face(3, 4));

    // Back again: the set's back picture.
    f.view->SetHidden(true);
    EXPECT_EQ(f.Shown(), f.back.Get());
}

TEST(Cards, AnUnknownCardBecomesTheDefaultAndShowsTheBack)
{
    CardFixture f;
    f.view->SetHidden(false);
    f.view->ShowFace();
    // Turning the view face up raised a change of its own; dropping it leaves the list empty for
    // the check on SetCard.
    Changes().clear();
    f.view->SetCard(0, 13);
    EXPECT_EQ(f.view->suit, 3) << "the default entry's suit and rank";
    EXPECT_EQ(f.view->rank, 1);
    EXPECT_TRUE(f.view->hidden);
    EXPECT_EQ(f.Shown(), f.back.Get());
    EXPECT_TRUE(Changes().empty());
}

TEST(Cards, HideAndRevealGiveTheViewASetWhenItHasNone)
{
    CardFixture f;
    f.view->cardSet = nullptr;
    f.view->ShowFace();
    EXPECT_TRUE(Changes().empty()) << "no set: nothing happens";
    // The view is still hidden, so revealing it both stores the set and turns the card, which
    // raises exactly one change.
    EXPECT_EQ(RevealCard(f.view, f.set), f.view);
    EXPECT_EQ(f.view->cardSet.Get(), f.set);
    EXPECT_EQ(Changes().size(), 1u);
    // A null set leaves the view's present set in place, and the back picture still comes from
    // there.
    EXPECT_EQ(HideCard(f.view, nullptr), f.view);
    EXPECT_EQ(f.Shown(), f.back.Get());
    EXPECT_EQ(HideCard(nullptr, f.set), nullptr);
}

TEST(Cards, ASetWithAMissingEntryShowsTheBackForThatCard)
{
    CardFixture f;
    f.view->SetHidden(false);
    f.view->ShowFace();
    // A reference to the slot itself, 26 + 5 - 14 = 17, so that clearing it changes the array. The
    // slot owns its entry, hence the Release before it is set to null.
    ScriptObject*& slot = f.set->entries->At<ScriptObject*>(size_t(2 * 13 + 5 - 14));
    slot->Release();
    slot = nullptr;
    Changes().clear();
    f.view->SetCard(2, 5);
    EXPECT_TRUE(f.view->hidden) << "no face to show: the back";
    EXPECT_EQ(f.Shown(), f.back.Get());
    EXPECT_TRUE(Changes().empty());
    // Unlike an unknown card, which stores the default entry's suit and rank, a missing entry
    // leaves the fixture's starting card untouched.
    EXPECT_EQ(f.view->suit, 1) << "the card it had stays stored";
}

TEST(Cards, AFlipTurnsEdgeOnShowsTheNewFaceAndTurnsBack)
{
    CardFixture f;
    ::GameObject* card = static_cast<::GameObject*>(::Object::IDToPointer(f.made[0]));
    auto* flip = static_cast<CardFlip*>(bindingstest::AddScript(*card, GameClass("CardFlip"))->GetInstance());
    EXPECT_EQ(flip->GetView(), f.view);
    EXPECT_EQ(flip->GetCardView(), f.view);
    ScriptRef<api::Transform> at = f.view->get_transform();
    at->set_eulerAngles(api::Vector3(10.0f, 30.0f, 5.0f));
    // Maps an angle into 0 to 360, so -90 reads as 270 and a full turn as 0.
    auto y = [&] { return std::fmod(at->get_eulerAngles().y + 360.0f, 360.0f); };

    f.view->SetCard(2, 10); // hidden: no change yet
    f.view->SetHidden(false);
    // Six frames of 0.02 make 0.12 seconds, still inside the first half of the turn. The next
    // eight reach 0.28, past edge-on, and the last fifteen reach 0.58, after the end.
    f.scope.Frames(6, 0.02);
    EXPECT_EQ(f.Shown(), nullptr) << "the old picture while turning edge-on";
    // Starting at 30 and passing through 0, the angle must lie between 270 and 360 here; turning
    // the long way round would keep it below 270.
    EXPECT_GT(y(), 270.5f);
    EXPECT_LT(y(), 359.5f) << "turning from 30 towards -90 the shortest way";
    f.scope.Frames(8, 0.02);
    EXPECT_EQ(f.Shown(), f.Face(2, 10)) << "the new face once edge-on";
    f.scope.Frames(15, 0.02);
    const api::Vector3 end = at->get_eulerAngles();
    EXPECT_NEAR(end.x, 10.0f, 0.05f);
    EXPECT_NEAR(std::fmod(end.y + 360.0f, 360.0f), 0.0f, 0.05f) << "the second half ends at 0, not at the y read first";
    EXPECT_NEAR(end.z, 5.0f, 0.05f);

    // Disabled, the flip no longer listens: the change still goes out, nothing turns.
    flip->set_enabled(false);
    f.view->SetCard(3, 4);
    // One change came from turning the card face up and one from this SetCard.
    EXPECT_EQ(Changes().size(), 2u);
    // 0.6 seconds, longer than the whole flip took above, so a turn that had started would show.
    f.scope.Frames(30, 0.02);
    EXPECT_EQ(f.Shown(), f.Face(2, 10));
    EXPECT_NEAR(std::fmod(at->get_eulerAngles().y + 360.0f, 360.0f), 0.0f, 0.05f);
}
