// The screenshot gallery's bounded list of captures, the textures and sprites it lets go, the
// panel's fill animation and the selection of its items.
#include "Game/UIFramework/Components/ScreenshotGallery.h"

#include "Game/Components/SmallComponents.h"

#include "Game/UIFramework/Components/Testing/ComponentTestSupport.h"
#include "Platform/GameKits/Tween/Tweens.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "ScriptApi/Core/InternalCall.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/MeshEffects.h"

#include <gtest/gtest.h>

#include <set>

namespace screenshotgallerytests
{
using namespace Game;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;

using ScreenshotWidthSlot = api::InternalCallSlot<"OrvexEngine.Screen::get_width()", int32_t()>;
using ScreenshotHeightSlot = api::InternalCallSlot<"OrvexEngine.Screen::get_height()", int32_t()>;

// A fixed screen of 64 by 32, so that the tests can recognise a capture's texture by its size.
struct ScreenshotScreenSize
{
    static int32_t Width() { return 64; }
    static int32_t Height() { return 32; }
};

// A reference to a destroyed engine object is still not null; the engine's own conversion to bool
// tells whether the object behind it is alive.
bool CaptureAlive(api::Object* object) { return api::Object::op_Implicit(object); }

// A complete gallery on fake objects: a pool, a container, a preview, a panel and an item prefab.
// It leaves maxItems to each test, which must set it before it adds anything.
struct ScreenshotFixture
{
    componenttest::ComponentScope scope;
    // Member initialisers run before the constructor's body, so these two hold the functions that
    // were registered before the fakes replace them.
    const void* realWidth = ScriptResolveInternalCall("OrvexEngine.Screen::get_width()");
    const void* realHeight = ScriptResolveInternalCall("OrvexEngine.Screen::get_height()");
    ScriptRef<ScreenshotGallery> gallery;
    ScriptRef<api::GameObject> container;
    ScriptRef<ui::Image> preview;
    ScriptRef<ui::Image> panelImage;
    ScriptRef<api::GameObject> prefab;

    ScreenshotFixture()
    {
        scriptapitest::FakeNative("OrvexEngine.Screen::get_width()", &ScreenshotScreenSize::Width);
        scriptapitest::FakeNative("OrvexEngine.Screen::get_height()", &ScreenshotScreenSize::Height);
        // The slots remember the function they resolved. Emptying them makes the next call look
        // the name up again and find the fake.
        ScreenshotWidthSlot::s_Function.store(nullptr);
        ScreenshotHeightSlot::s_Function.store(nullptr);
        ScriptRef<api::GameObject> root = scope.MakeRectObject("Screenshots");
        // The pool's name must equal the gallery's poolName below, since GetPool finds the pool by
        // that text.
        GameKits::PoolRegistry::Create(root.Get(), "Screenshots");
        gallery = componenttest::ComponentScope::AddGameComponent<ScreenshotGallery>(root.Get(), "ScreenshotGallery");
        container = scope.MakeRectObject("Container", root.Get());
        preview = scope.MakeRectObject("Preview", root.Get())->AddComponent<ui::Image>();
        panelImage = scope.MakeRectObject("Panel", root.Get())->AddComponent<ui::Image>();
        prefab = scope.MakeRectObject("ItemPrefab");
        ScriptRef<SelectableImageItem> item = componenttest::ComponentScope::AddGameComponent<SelectableImageItem>(prefab.Get(), "SelectableImageItem");
        item->image = prefab->AddComponent<ui::Image>();
        item->toggle = prefab->AddComponent<ui::Toggle>();
        item->outline = ScriptRef<ui::Shadow>(prefab->AddComponent<ui::Outline>().Get());
        // The outline starts disabled, so a test that sees it enabled knows that selection did it.
        item->outline->set_enabled(false);
        // The prefab stays hidden itself; AddScreenshot activates the items made from it.
        prefab->SetActive(false);
        gallery->container = container->get_transform();
        gallery->preview = preview;
        gallery->panelImage = panelImage;
        gallery->poolName = ScriptStringNew("Screenshots");
        gallery->itemPrefab = prefab->get_transform();
        gallery->selectionGroup = root->AddComponent<ui::ToggleGroup>();
    }
    ~ScreenshotFixture()
    {
        // A fill started by a test may still be running, so the tweens end here, before the
        // members they work on are destroyed.
        GameKits::KillAllTweens();
        RegisterInternalCall("OrvexEngine.Screen::get_width()", realWidth);
        RegisterInternalCall("OrvexEngine.Screen::get_height()", realHeight);
        // Emptied once more, or later tests would go on calling the fakes through the slots.
        ScreenshotWidthSlot::s_Function.store(nullptr);
        ScreenshotHeightSlot::s_Function.store(nullptr);
    }

    // One capture, taken at the end of the frame it was asked in.
    ScriptRef<api::Sprite> CaptureOnce()
    {
        // The last sprite is compared rather than the number of captures: a full gallery drops one
        // capture for each it adds, so with three items the count stays at 3. An empty reference
        // means that no new capture was recorded.
        api::Sprite* before = gallery->captures.empty() ? nullptr : gallery->captures.back().Get();
        gallery->Capture();
        scope.Frame(0.02);
        return !gallery->captures.empty() && gallery->captures.back().Get() != before ? gallery->captures.back() : ScriptRef<api::Sprite>();
    }

    int32_t Items() const { return container->get_transform()->get_childCount(); }
    // The index must be below Items(), as the child and its component are used without a check.
    SelectableImageItem* Item(int32_t i) const { return container->get_transform()->GetChild(i)->get_gameObject()->GetComponent<SelectableImageItem>().Get(); }
    api::Sprite* ItemSprite(int32_t i) const { return Item(i)->GetSprite(); }
};
} // namespace screenshotgallerytests

using namespace screenshotgallerytests;

// After three captures the children hold shots 0, 1, 2. The fourth finds the list full, takes the
// item at index 2 and moves it to the front, which gives 3, 0, 1 and releases shot 2.
TEST(ScreenshotGallery, FourCapturesIntoThreeItemsPutTheNewestFirstAndFreeTheOneReplaced)
{
    ScreenshotFixture f;
    f.gallery->maxItems = 3;
    // The test keeps its own references, so it can still ask about a sprite or texture after the
    // gallery has let it go.
    std::vector<ScriptRef<api::Sprite>> shots;
    std::vector<ScriptRef<api::Texture2D>> textures;
    for (int i = 0; i < 4; ++i)
    {
        shots.push_back(f.CaptureOnce());
        ASSERT_TRUE(shots.back()) << "capture " << i;
        textures.push_back(shots.back()->get_texture());
        EXPECT_EQ(textures.back()->get_width(), 64);
        EXPECT_EQ(textures.back()->get_height(), 32);
    }
    ASSERT_EQ(f.Items(), 3);
    EXPECT_EQ(f.ItemSprite(0), shots[3].Get()) << "the last item, reused at the front";
    // The pool adds new items after the others, so the item reused held the third capture.
    EXPECT_EQ(f.ItemSprite(1), shots[0].Get());
    EXPECT_EQ(f.ItemSprite(2), shots[1].Get());
    f.scope.Frame(0.02); // destruction is at the end of the frame
    EXPECT_FALSE(CaptureAlive(shots[2].Get())) << "the replaced capture's sprite is freed";
    EXPECT_FALSE(CaptureAlive(textures[2].Get())) << "and its full-screen texture";
    for (size_t i : { 0u, 1u, 3u })
        EXPECT_TRUE(CaptureAlive(textures[i].Get())) << i;
    // The list of owned sprites shrinks with each replacement, so it matches the three items and
    // not the four captures.
    EXPECT_EQ(f.gallery->captures.size(), 3u);
}

// Both values take the maxItems <= 0 branch of AddScreenshot, where the sprite has already been
// recorded and must be released again.
TEST(ScreenshotGallery, ACaptureThatIsNotAddedIsFreed)
{
    for (int32_t maxItems : { 0, -1 })
    {
        SCOPED_TRACE(maxItems);
        ScreenshotFixture f;
        f.gallery->maxItems = maxItems;
        // Textures other tests of the program left alive are not this capture's.
        const auto liveTextures = [] {
            std::set<api::Texture2D*> live;
            ScriptRef<ScriptArray> textures = api::Object::FindObjectsOfType(ScriptClassGetTypeObject(api::ScriptClassOf<api::Texture2D>()));
            for (size_t i = 0; i < ScriptArrayLength(textures.Get()); ++i)
                live.insert(static_cast<api::Texture2D*>(textures->At<ScriptObject*>(i)));
            return live;
        };
        // Taken before the capture, so the check below looks only at textures that appeared after
        // it.
        const std::set<api::Texture2D*> before = liveTextures();
        f.gallery->Capture();
        f.scope.Frame(0.02);
        EXPECT_EQ(f.Items(), 0);
        EXPECT_TRUE(f.gallery->captures.empty());
        // The first frame runs the capture and asks for the destruction; this second one lets it
        // take effect before the textures are counted.
        f.scope.Frame(0.02);
        for (api::Texture2D* texture : liveTextures())
        {
            if (before.count(texture) == 0)
            {
                // Other new textures are allowed; only one of the fake screen's size would be a
                // capture left behind.
                EXPECT_FALSE(texture->get_width() == 64 && texture->get_height() == 32) << "no screen-sized texture is left";
            }
        }
    }
}

// The coroutine is stopped while it waits for the end of the frame, before it has made a texture,
// so neither the list nor the container changes.
TEST(ScreenshotGallery, ACaptureStoppedDuringItsWaitCapturesNothing)
{
    ScreenshotFixture f;
    f.gallery->maxItems = 3;
    f.gallery->Capture();
    f.gallery->StopAllCoroutines();
    f.scope.Frame(0.02);
    EXPECT_TRUE(f.gallery->captures.empty());
    EXPECT_EQ(f.Items(), 0);
}

TEST(ScreenshotGallery, TheGalleryFreesItsCapturesWhenItGoes)
{
    ScreenshotFixture f;
    f.gallery->maxItems = 2;
    // The reference is taken while the gallery is alive, because the sprite that leads to the
    // texture is destroyed with it.
    ScriptRef<api::Texture2D> texture = f.CaptureOnce()->get_texture();
    // DestroyImmediate removes the gallery at once, but its OnDestroy uses the delayed Destroy on
    // the captures, hence the frame that follows.
    api::Object::DestroyImmediate(f.gallery.Get());
    f.scope.Frame(0.02);
    EXPECT_FALSE(CaptureAlive(texture.Get()));
}

TEST(ScreenshotGallery, ShowLatestShowsTheFirstItemOrClearsThePreview)
{
    ScreenshotFixture f;
    // This sprite is made by the test and goes straight to AddScreenshot, so it never enters
    // captures.
    ScriptRef<api::Texture2D> texture = api::Texture2D::New(4, 4);
    ScriptRef<api::Sprite> sprite = api::Sprite::Create(texture.Get(), api::Rect(0, 0, 4, 4), api::Vector2(0.5f, 0.5f), 100.0f);
    f.preview->set_sprite(sprite.Get());
    f.gallery->ShowLatest();
    EXPECT_FALSE(f.preview->get_sprite()) << "an empty container clears the preview";
    f.gallery->maxItems = 1;
    f.gallery->AddScreenshot(sprite.Get());
    f.gallery->ShowLatest();
    EXPECT_EQ(f.preview->get_sprite().Get(), sprite.Get());
    // Showing brings the preview up to date; hiding leaves it.
    f.preview->set_sprite(nullptr);
    f.gallery->Hide();
    EXPECT_FALSE(f.preview->get_sprite()) << "hiding does not touch the preview";
    f.gallery->Show();
    EXPECT_EQ(f.preview->get_sprite().Get(), sprite.Get());
    // With one item allowed, the same sprite lands on the item that already holds it. The old and
    // new sprites are equal, so AddScreenshot releases nothing.
    f.gallery->AddScreenshot(sprite.Get());
    f.scope.Frame(0.02);
    EXPECT_TRUE(CaptureAlive(sprite.Get())) << "a sprite the gallery did not capture is never destroyed";
}

TEST(ScreenshotGallery, HideRightAfterShowRunsTheFillDownFromWhereItGot)
{
    ScreenshotFixture f;
    // Starts from empty, so that Show has a distance to cover and the amount reached can be told
    // from a full one.
    f.panelImage->set_fillAmount(0.0f);
    f.gallery->Show();
    EXPECT_TRUE(f.panelImage->get_gameObject()->get_activeSelf());
    GameKits::StepTweens(0.0f, 0.0f); // the tween starts
    // Half of the 0.3-second fill. The bounds that follow are wide, so the test does not depend on
    // the exact easing curve.
    GameKits::StepTweens(0.15f, 0.15f);
    const float reached = f.panelImage->get_fillAmount();
    EXPECT_GT(reached, 0.2f);
    EXPECT_LT(reached, 1.0f);
    f.gallery->Hide();
    EXPECT_FALSE(f.panelImage->get_gameObject()->get_activeSelf());
    GameKits::StepTweens(0.0f, 0.0f);
    // A sixth of the new fill. If the opening tween were still alive, it would go on pushing the
    // amount towards 1 and this check would fail.
    GameKits::StepTweens(0.05f, 0.05f);
    EXPECT_LT(f.panelImage->get_fillAmount(), reached) << "runs down, not up to 1 first";
    // Together with the 0.05 before, 0.35 seconds have passed, which is more than the 0.3 the fill
    // takes, so it must have ended at exactly 0.
    GameKits::StepTweens(0.3f, 0.3f);
    EXPECT_FLOAT_EQ(f.panelImage->get_fillAmount(), 0.0f);
}

TEST(ScreenshotGallery, SelectingAThumbnailOutlinesItAndShowsItsCaptureInThePreview)
{
    ScreenshotFixture f;
    f.gallery->maxItems = 2;
    ScriptRef<api::Sprite> first = f.CaptureOnce();
    ScriptRef<api::Sprite> second = f.CaptureOnce();
    ASSERT_EQ(f.Items(), 2);
    f.scope.Frame(0.02); // the items start listening to their toggles
    SelectableImageItem* item = nullptr;
    SelectableImageItem* other = nullptr;
    // Picks the item by its sprite, so the test does not depend on the order of the children. If
    // both items held the same capture, one pointer would stay null and fail the checks below.
    for (int32_t i = 0; i < 2; ++i)
        (f.ItemSprite(i) == first.Get() ? item : other) = f.Item(i);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(other, nullptr);
    // The items are copies of one prefab, and each copy must refer to its own outline instead of
    // sharing one.
    ASSERT_NE(item->outline.Get(), other->outline.Get()) << "each item outlines itself";
    EXPECT_EQ(item->toggle->get_group().Get(), f.gallery->selectionGroup.Get());

    // Switching the toggle on drives the whole path: the item's onSelected callback calls
    // SetPreview with the item's sprite.
    item->toggle->set_isOn(true);
    EXPECT_TRUE(item->outline->get_enabled());
    EXPECT_FALSE(other->outline->get_enabled());
    EXPECT_EQ(f.preview->get_sprite().Get(), first.Get());
    // One item of the group is on at a time: the other's selection turns this one off.
    other->toggle->set_isOn(true);
    EXPECT_FALSE(item->toggle->get_isOn());
    EXPECT_FALSE(item->outline->get_enabled());
    EXPECT_TRUE(other->outline->get_enabled());
    EXPECT_EQ(f.preview->get_sprite().Get(), second.Get());

    // A reused item hands its new capture to the preview.
    item->toggle->set_isOn(true);
    // The gallery is full at two items, so the last child, which held the second capture, is
    // reused. That capture is released, but the preview shows the first one and is therefore not
    // cleared.
    ScriptRef<api::Sprite> third = f.CaptureOnce();
    ASSERT_EQ(f.Item(0), other) << "the last item, reused";
    ASSERT_EQ(f.ItemSprite(0), third.Get());
    EXPECT_EQ(f.preview->get_sprite().Get(), first.Get());
    // This toggle was switched off by the group when the first item was selected, so setting it on
    // is a real change and the item reports its new sprite.
    f.Item(0)->toggle->set_isOn(true);
    EXPECT_EQ(f.preview->get_sprite().Get(), third.Get());
}
