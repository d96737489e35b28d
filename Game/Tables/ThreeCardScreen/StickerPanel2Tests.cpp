// The three-card screen's sticker panel on canvas objects built in code, under a screen context:
// the buttons made once (entries without a picture left out), a tap's notice and hiding, a
// picture of another type, and the seat visuals found by name.
#include "Game/Tables/ThreeCardScreen/StickerPanel2.h"

#include "Game/Components/Testing/GameComponentTestSupport.h"
#include "Game/Literals/ThreeCardTableLiterals.h"
#include "Game/Tables/FirstScreen/Testing/PeripheryNotices.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Image.h"

#include <gtest/gtest.h>

namespace stickerpanel2tests
{
using namespace Game;
using Game::ThreeCard::StickerDefinition;
using Game::ThreeCard::StickerPanel;
using peripherytest::TextNotices;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;

// A panel under a context with a grid and a button template (an image, a button and a framework
// element), three stickers of which the second has no picture.
struct PanelFixture
{
    // Members are built in this order and destroyed in reverse, so the scope has to come first:
    // the objects below are made through it, and each parent must exist before its child.
    componenttest::ComponentScope scope;
    ScriptRef<api::GameObject> context = scope.MakeRectObject("Screen");
    ScriptRef<api::GameObject> root = scope.MakeRectObject("Stickers", context.Get());
    ScriptRef<api::GameObject> grid = scope.MakeRectObject("Grid", root.Get());
    ScriptRef<api::GameObject> templateButton = scope.MakeRectObject("Template", root.Get());
    // The two sizes differ and this one is not square, so a sprite rect of 8 by 4 can only come
    // from this picture with its width and height in the right places.
    ScriptRef<api::Texture2D> pictureA = api::Texture2D::New(8, 4);
    ScriptRef<api::Texture2D> pictureC = api::Texture2D::New(2, 2);
    ScriptRef<api::GameObject> visualA = scope.MakeObject("Visual A");
    ScriptRef<api::GameObject> visualB = scope.MakeObject("Visual B");
    ScriptRef<StickerPanel> panel;

    PanelFixture()
    {
        // The context is set up before any messaging component or the panel is added beneath it.
        peripherytest::MakeContext(context.Get());
        templateButton->AddComponent<ui::Image>();
        templateButton->AddComponent<ui::Button>();
        uitest::AddComponentOf<MessagingComponent>(templateButton.Get(), MessagingComponentClass());
        // The template stays hidden, so a button found active later was switched on by Show() and
        // did not inherit that from its template.
        templateButton->SetActive(false);
        // The panel is added while its object is inactive, so it does not wake before the fields
        // below are filled. It also gives Show() something to switch on.
        root->SetActive(false);
        panel = uitest::AddComponentOf<StickerPanel>(root.Get(), ThreeCard::StickerPanelClass());
        panel->buttonParent = grid->get_transform();
        panel->buttonPrefab = templateButton->get_transform();
        // The entries cover the combinations the tests need: "smile" has a picture and a visual,
        // "wink" only a visual, "cry" only a picture.
        panel->stickers = {
            StickerDefinition{ std::string("smile"), ScriptRef<api::Object>(pictureA.Get()), ScriptRef<api::Object>(visualA.Get()) },
            StickerDefinition{ std::string("wink"), ScriptRef<api::Object>(), ScriptRef<api::Object>(visualB.Get()) },
            StickerDefinition{ std::string("cry"), ScriptRef<api::Object>(pictureC.Get()), ScriptRef<api::Object>() },
        };
    }
    // Lists the grid's children in sibling order. The template hangs under the root, not the grid,
    // so it is never counted.
    std::vector<std::string> Buttons()
    {
        std::vector<std::string> names;
        ScriptRef<api::Transform> t = grid->get_transform();
        for (int32_t i = 0; i < t->get_childCount(); ++i)
            names.push_back(ScriptStringToUtf8(t->GetChild(i)->get_name().Get()));
        return names;
    }
    // The index counts buttons, not stickers: "wink" gets none, so 0 is "smile" and 1 is "cry".
    ScriptRef<api::GameObject> Button(int32_t i) { return grid->get_transform()->GetChild(i)->get_gameObject(); }
};

TEST(ThreeCardStickerPanel, TheFirstShowMakesAButtonPerPictureAndLaterShowsMakeNone)
{
    PanelFixture f;
    f.panel->Show();
    EXPECT_TRUE(f.root->get_activeSelf());
    EXPECT_EQ(f.root->get_transform()->get_localScale(), api::Vector3(1, 1, 1));
    EXPECT_EQ(f.Buttons(), (std::vector<std::string>{ "smile", "cry" })) << "no picture, no button";
    ASSERT_TRUE(f.panel->stickerSet.has_value());
    EXPECT_EQ(f.panel->stickerSet->GetNamePrefix(), ThreeCard::AltStickerSetRecord::Default().GetNamePrefix());
    EXPECT_FLOAT_EQ(f.panel->stickerSet->GetDelay(), 0.4f);
    ScriptRef<api::GameObject> smile = f.Button(0);
    EXPECT_TRUE(smile->get_activeSelf());
    ScriptRef<ui::Image> image = smile->GetComponent<ui::Image>();
    ASSERT_TRUE(image->get_sprite());
    EXPECT_EQ(image->get_sprite()->get_texture().Get(), f.pictureA.Get());
    // The sprite must cover the whole texture, from the corner to its full 8 by 4.
    EXPECT_EQ(image->get_sprite()->get_rect(), api::Rect(0, 0, 8, 4));
    EXPECT_TRUE(image->get_preserveAspect());

    f.panel->Hide();
    EXPECT_FALSE(f.root->get_activeSelf());
    // One show after a hide and one while already open: neither may add to the two buttons of the
    // first show.
    f.panel->Show();
    f.panel->Show();
    EXPECT_EQ(f.Buttons().size(), 2u) << "the buttons are made once";
}

TEST(ThreeCardStickerPanel, ATapNotifiesTheStickersTextThroughTheButtonAndHidesThePanel)
{
    PanelFixture f;
    f.panel->Show();
    // The notice list is not the fixture's own, so it is emptied after the show. The count of one
    // below is then the tap's alone.
    TextNotices().clear();
    ScriptRef<api::GameObject> cry = f.Button(1);
    cry->GetComponent<ui::Button>()->get_onClick()->Invoke();
    ASSERT_EQ(TextNotices().size(), 1u);
    EXPECT_EQ(TextNotices()[0].name, GameLiterals::ThreeCardTable::kEvtSendSticker);
    // The sender is the messaging component on the tapped button itself, a copy of the template's,
    // and not the panel.
    EXPECT_EQ(TextNotices()[0].sender, static_cast<ScriptObject*>(cry->GetComponent<MessagingComponent>().Get()));
    EXPECT_EQ(TextNotices()[0].texts, std::vector<std::string>{ f.panel->stickerSet->StickerText("cry") });
    // Spells out the form of the text, the prefix, an underscore and the sticker's name, so that
    // StickerText() is not merely compared with itself.
    EXPECT_EQ(TextNotices()[0].texts[0], f.panel->stickerSet->GetNamePrefix() + "_cry");
    EXPECT_FALSE(f.root->get_activeSelf());
}

TEST(ThreeCardStickerPanel, APictureThatIsNoTextureRaisesTheInvalidCastError)
{
    PanelFixture f;
    // A game object is not null, so the entry is not passed over as one without a picture; the
    // cast to a texture is reached and fails.
    f.panel->stickers[0].picture = ScriptRef<api::Object>(f.visualA.Get());
    const bindingstest::Raised raised = bindingstest::Catch([&] { f.panel->Show(); });
    EXPECT_EQ(raised.className, "System.InvalidCastException");
}

TEST(ThreeCardStickerPanel, FindsTheSeatVisualOfTheFirstEntryOfThatName)
{
    // The panel is never shown here: the lookup reads the sticker list and needs no buttons.
    PanelFixture f;
    // This second "smile" carries the other visual, so a search that kept the last match would
    // return visual B and fail the first case.
    f.panel->stickers.push_back(StickerDefinition{ std::string("smile"), ScriptRef<api::Object>(), ScriptRef<api::Object>(f.visualB.Get()) });
    const struct Case
    {
        const char* name;
        api::Object* visual;
    } cases[] = {
        { "smile", f.visualA.Get() }, // the first of two
        { "wink", f.visualB.Get() },  // found without a picture
        { "cry", nullptr },           // an entry without a visual
        { "Smile", nullptr },         // ordinal
        { "none", nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f.panel->FindSeatVisual(c.name), c.visual);
    }
    // The list is now smile, the nameless entry, wink, cry, smile. A search for "smile" ends at
    // index 0, while one for "wink" must compare the missing name at index 1 and raises.
    f.panel->stickers.insert(f.panel->stickers.begin() + 1, StickerDefinition{});
    EXPECT_EQ(f.panel->FindSeatVisual("smile"), f.visualA.Get()) << "found before the nameless entry";
    EXPECT_EQ(bindingstest::Catch([&] { f.panel->FindSeatVisual("wink"); }).className, "System.NullReferenceException");
}
} // namespace stickerpanel2tests
