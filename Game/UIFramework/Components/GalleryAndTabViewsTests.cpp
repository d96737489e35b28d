// The gallery's thumbnails and preview for picture sets of several sizes and both orientations,
// and the tab bar's marks, pages and commands.
#include "Game/UIFramework/Components/GalleryView.h"
#include "Game/UIFramework/Components/TabBarView.h"

#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Shared/StaticInstancePanel.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/UIFramework/Components/ScreenAdapter.h"
#include "Game/UIFramework/Components/Testing/ComponentTestSupport.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"
#include "UI/Layout/LayoutGroup.h"
#include "Platform/WebView/Plugin/WebViewPlugin.h"

#include <gtest/gtest.h>

namespace galleryandtabviewstests
{
using namespace Game;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace lit = GameLiterals::UIFramework;

struct GalleryAspectStub
{
    static inline float aspect = 1.5f;
    static float Aspect() { return aspect; }
};

struct GalleryViewFixture
{
    componenttest::ComponentScope scope;
    ScriptRef<GalleryView> view;
    ScriptRef<api::GameObject> landscape;
    ScriptRef<api::GameObject> portrait;
    ScriptRef<ui::Image> preview;
    ScriptRef<api::GameObject> grid;
    ScriptRef<ui::GridLayoutGroup> gridLayout;
    ScriptRef<GalleryThumbnail> thumbTemplate;

    GalleryViewFixture()
    {
        GalleryAspectStub::aspect = 1.5f;
        ScreenAdapter::SetAspectSource(&GalleryAspectStub::Aspect);
        ScriptRef<api::GameObject> root = scope.MakeRectObject("Gallery");
        view = componenttest::ComponentScope::AddGameComponent<GalleryView>(root.Get(), "GalleryView");
        landscape = scope.MakeRectObject("Landscape", root.Get());
        portrait = scope.MakeRectObject("Portrait", root.Get());
        ScriptRef<api::GameObject> previewObject = scope.MakeRectObject("Preview", root.Get());
        preview = previewObject->AddComponent<ui::Image>();
        grid = scope.MakeRectObject("Grid", root.Get());
        gridLayout = grid->AddComponent<ui::GridLayoutGroup>();
        ScriptRef<ui::ToggleGroup> group = root->AddComponent<ui::ToggleGroup>();
        thumbTemplate = MakeThumbnail("Template", nullptr);
        thumbTemplate->get_gameObject()->SetActive(false);
        view->landscapeLayout = landscape;
        view->portraitLayout = portrait;
        view->preview = preview;
        view->thumbGrid = ScriptRef<api::Component>(gridLayout.Get());
        view->thumbGroup = group;
        view->thumbTemplate = ScriptRef<api::Component>(thumbTemplate.Get());
    }
    ~GalleryViewFixture() { ScreenAdapter::SetAspectSource(nullptr); }

    ScriptRef<GalleryThumbnail> MakeThumbnail(const char* name, api::GameObject* parent)
    {
        ScriptRef<api::GameObject> go = scope.MakeRectObject(name, parent);
        ScriptRef<GalleryThumbnail> thumb = componenttest::ComponentScope::AddGameComponent<GalleryThumbnail>(go.Get(), "GalleryThumbnail");
        thumb->image = go->AddComponent<ui::Image>();
        thumb->toggle = go->AddComponent<ui::Toggle>();
        return thumb;
    }

    static ScriptRef<PictureSet> Pictures(size_t count)
    {
        ScriptRef<PictureSet> set = PictureSet::New(count);
        for (size_t i = 0; i < count; ++i)
            set->textures->At<ScriptObject*>(i) = ScriptRef<ScriptObject>(api::Texture2D::New(int32_t(8 + i), 8).Get()).Detach();
        return set;
    }

    int32_t Children() const { return grid->get_transform()->get_childCount(); }
    api::GameObject* Child(int32_t i) const { return grid->get_transform()->GetChild(i)->get_gameObject().Get(); }
    GalleryThumbnail* Thumb(int32_t i) const { return Child(i)->GetComponent<GalleryThumbnail>().Get(); }
    int32_t ActiveChildren() const
    {
        int32_t n = 0;
        for (int32_t i = 0; i < Children(); ++i)
            n += Child(i)->get_activeSelf() ? 1 : 0;
        return n;
    }
    static api::Texture2D* TextureOf(ui::Image* image) { return image->get_sprite() ? image->get_sprite()->get_texture().Get() : nullptr; }
};

struct TabBarFixture
{
    componenttest::ComponentScope scope;
    ScriptRef<TabBarView> view;
    ScriptRef<api::GameObject> bar;
    ScriptRef<api::GameObject> pageRoot;
    ScriptRef<api::Sprite> selected;
    ScriptRef<api::Sprite> normal;
    ScriptRef<ui::Image> oddTab; // a tab outside the table

    TabBarFixture()
    {
        ScriptRef<api::GameObject> root = scope.MakeRectObject("Tabs");
        view = componenttest::ComponentScope::AddGameComponent<TabBarView>(root.Get(), "TabBarView");
        bar = scope.MakeRectObject("Bar", root.Get());
        pageRoot = scope.MakeRectObject("Pages", root.Get());
        for (size_t i = 0; i < std::size(lit::kTabNames); ++i)
        {
            MakeTab(lit::kTabNames[i]);
            scope.MakeRectObject(lit::kTabPages[i], pageRoot.Get());
        }
        oddTab = MakeTab("Extra");
        ScriptRef<api::Texture2D> texture = api::Texture2D::New(4, 4);
        selected = api::Sprite::Create(texture.Get(), api::Rect(0, 0, 4, 4), api::Vector2(0.5f, 0.5f), 100.0f);
        normal = api::Sprite::Create(texture.Get(), api::Rect(0, 0, 2, 2), api::Vector2(0.5f, 0.5f), 100.0f);
        view->tabBar = ScriptRef<api::Component>(bar->get_transform().Get());
        view->pages = ScriptRef<api::Component>(pageRoot->get_transform().Get());
        view->selectedSprite = selected;
        view->normalSprite = normal;
    }

    ScriptRef<ui::Image> MakeTab(const char* name)
    {
        ScriptRef<api::GameObject> tab = scope.MakeRectObject(name, bar.Get());
        ScriptRef<ui::Image> image = tab->AddComponent<ui::Image>();
        scope.MakeRectObject("Text", tab.Get())->AddComponent<ui::Text>();
        return image;
    }

    api::Transform* Tab(const char* name) const { return bar->get_transform()->Find(ScriptStringNew(name).Get()).Get(); }
    api::Sprite* SpriteOf(const char* name) const { return Tab(name)->get_gameObject()->GetComponent<ui::Image>()->get_sprite().Get(); }
    api::Color TextColourOf(const char* name) const { return Tab(name)->GetChild(0)->get_gameObject()->GetComponent<ui::Text>()->get_color(); }
    // The names of the pages shown.
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> names;
        ScriptRef<api::Transform> all = pageRoot->get_transform();
        for (int32_t i = 0; i < all->get_childCount(); ++i)
            if (all->GetChild(i)->get_gameObject()->get_activeSelf())
                names.push_back(ScriptStringToUtf8(all->GetChild(i)->get_gameObject()->get_name().Get()));
        return names;
    }
    static int32_t Sounds() { return SoundController::GetInstance()->played; }
};
} // namespace galleryandtabviewstests

using namespace galleryandtabviewstests;

TEST(GalleryView, SevenPicturesShowFiveThumbnailsWithTheFirstInThePreview)
{
    GalleryViewFixture f;
    ScriptRef<PictureSet> set = GalleryViewFixture::Pictures(7);
    f.view->Show(set.Get());
    ASSERT_EQ(f.Children(), 5);
    EXPECT_EQ(f.ActiveChildren(), 5);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(GalleryViewFixture::TextureOf(f.Thumb(i)->image.Get()), set->textures->At<ScriptObject*>(size_t(i)));
    EXPECT_EQ(GalleryViewFixture::TextureOf(f.preview.Get()), set->textures->At<ScriptObject*>(0));
    EXPECT_TRUE(f.preview->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(f.Thumb(0)->toggle->get_isOn());
    EXPECT_EQ(f.Thumb(3)->toggle->get_group().Get(), f.view->thumbGroup.Get()) << "new thumbnails join the group";

    // A touched thumbnail shows large (the click callback the gallery appended).
    f.Thumb(3)->OnClick();
    EXPECT_EQ(GalleryViewFixture::TextureOf(f.preview.Get()), set->textures->At<ScriptObject*>(3));
}

TEST(GalleryView, FewerPicturesHideTheThumbnailsLeftOver)
{
    const struct Case
    {
        const char* name;
        size_t pictures;
        int32_t existing;
        std::vector<bool> active; // per child after the show
    } cases[] = {
        { "two into four", 2, 4, { true, true, false, false } },
        { "none hides all and the preview", 0, 3, { false, false, false } },
        // With more pictures than shown, children past the fifth keep their state.
        { "seven into six", 7, 6, { true, true, true, true, true, true } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GalleryViewFixture f;
        for (int32_t i = 0; i < c.existing; ++i)
            f.MakeThumbnail(("Thumb" + std::to_string(i)).c_str(), f.grid.Get());
        f.view->Show(GalleryViewFixture::Pictures(c.pictures).Get());
        ASSERT_EQ(f.Children(), c.existing);
        for (int32_t i = 0; i < c.existing; ++i)
            EXPECT_EQ(f.Child(i)->get_activeSelf(), c.active[size_t(i)]) << i;
        EXPECT_EQ(f.preview->get_gameObject()->get_activeSelf(), c.pictures > 0);
    }
}

TEST(GalleryView, AnEntryThatIsNoTextureEndsThePictures)
{
    GalleryViewFixture f;
    ScriptRef<PictureSet> set = GalleryViewFixture::Pictures(4);
    set->textures->At<ScriptObject*>(2) = ScriptRef<ScriptObject>(ScriptStringNew("not a picture").Get()).Detach();
    f.view->Show(set.Get());
    EXPECT_EQ(f.ActiveChildren(), 2);
}

TEST(GalleryView, TheLayoutAndCellSizeFollowTheCameraOrientation)
{
    const struct Case
    {
        float aspect;
        bool landscape;
        api::Vector2 cell;
    } cases[] = { { 1.5f, true, { 220, 140 } }, { 1.0f, true, { 220, 140 } }, { 0.99f, false, { 194, 320 } } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.aspect);
        GalleryViewFixture f;
        GalleryAspectStub::aspect = c.aspect;
        f.view->Show(nullptr);
        EXPECT_EQ(f.landscape->get_activeSelf(), c.landscape);
        EXPECT_EQ(f.portrait->get_activeSelf(), !c.landscape);
        EXPECT_EQ(f.gridLayout->get_cellSize(), c.cell);
        EXPECT_EQ(f.Children(), 0) << "no data: only the layout";
    }
}

TEST(GalleryView, DataThatIsNoPictureSetRaisesInvalidCast)
{
    GalleryViewFixture f;
    const bindingstest::Raised raised = bindingstest::Catch([&] { f.view->Show(ScriptStringNew("text").Get()); });
    EXPECT_EQ(raised.className, "System.InvalidCastException");
}

TEST(GalleryView, CloseClicksAndClosesPanelTwelve)
{
    GalleryViewFixture f;
    ScriptRef<api::GameObject> panelObject = f.scope.MakeRectObject("Panel12");
    ScriptRef<UIPanel> panel = panelObject->AddComponent<UIPanel>();
    panel->panelId = lit::kGalleryPanelId;
    UIManager::GetInstance()->RegisterPanel(panel.Get());
    UIManager::GetInstance()->openPanels.push_back(panel);
    const int32_t sounds = TabBarFixture::Sounds();
    f.view->Close();
    EXPECT_EQ(TabBarFixture::Sounds(), sounds + 1);
    EXPECT_EQ(SoundController::GetInstance()->lastSound, 1);
    EXPECT_TRUE(UIManager::GetInstance()->openPanels.empty());
}

TEST(TabBarView, SelectingMarksTheTabAndShowsItsPage)
{
    TabBarFixture f;
    f.view->SelectTab(ScriptStringNew(lit::kTabNames[3]).Get());
    EXPECT_EQ(f.SpriteOf(lit::kTabNames[3]), f.selected.Get());
    EXPECT_EQ(f.TextColourOf(lit::kTabNames[3]), api::Color(181.0f / 255.0f, 231.0f / 255.0f, 247.0f / 255.0f, 1.0f));
    for (const char* other : { lit::kTabNames[0], lit::kTabNames[1], "Extra" })
    {
        EXPECT_EQ(f.SpriteOf(other), f.normal.Get()) << other;
        EXPECT_EQ(f.TextColourOf(other), api::Color(115.0f / 255.0f, 101.0f / 255.0f, 173.0f / 255.0f, 1.0f)) << other;
    }
    EXPECT_EQ(f.Shown(), std::vector<std::string>{ lit::kTabPages[3] });
}

TEST(TabBarView, TheCurrentTabAgainChangesNothing)
{
    TabBarFixture f;
    f.view->SelectTab(ScriptStringNew(lit::kTabNames[0]).Get());
    const int32_t sounds = TabBarFixture::Sounds();
    f.pageRoot->get_transform()->GetChild(2)->get_gameObject()->SetActive(true);
    f.view->SelectTab(ScriptStringNew(lit::kTabNames[0]).Get());
    EXPECT_EQ(TabBarFixture::Sounds(), sounds) << "no sound";
    EXPECT_EQ(f.Shown().size(), 2u) << "no page change";
}

TEST(TabBarView, ANameOutsideTheTableMarksTabsAndHidesEveryPage)
{
    TabBarFixture f;
    f.view->SelectTab(ScriptStringNew(lit::kTabNames[0]).Get());
    f.view->SelectTab(ScriptStringNew(" Extra ").Get());
    EXPECT_EQ(f.SpriteOf("Extra"), f.selected.Get()) << "found by the trimmed name";
    EXPECT_EQ(f.SpriteOf(lit::kTabNames[0]), f.normal.Get());
    EXPECT_TRUE(f.Shown().empty());
}

TEST(TabBarView, ReselectAppliesTheDefaultTabAtStart)
{
    TabBarFixture f;
    EXPECT_EQ(ScriptStringToUtf8(f.view->currentTab.Get()), lit::kTabNames[1]);
    f.view->Reselect();
    EXPECT_EQ(f.SpriteOf(lit::kTabNames[1]), f.selected.Get());
    EXPECT_EQ(f.Shown(), std::vector<std::string>{ lit::kTabPages[1] });
}

TEST(TabBarView, TheOpenCommandHidesTheStaticPanelOnlyWhileItsBehaviourRuns)
{
    for (bool running : { true, false })
    {
        SCOPED_TRACE(running);
        TabBarFixture f;
        ScriptRef<api::GameObject> panelObject = f.scope.MakeRectObject("StaticPanel");
        ScriptRef<api::GameObject> target = f.scope.MakeRectObject("Target");
        ScriptRef<StaticInstancePanel> panel = componenttest::ComponentScope::AddGameComponent<StaticInstancePanel>(panelObject.Get(), "StaticInstancePanel");
        panel->Awake();
        ScriptRef<webviewplugin::WebViewObject> held = target->AddComponent<webviewplugin::WebViewObject>();
        held->set_enabled(running);
        panel->webView = held;
        panel->hideTarget = target;
        ScriptRef<api::GameObject> secondary = f.scope.MakeRectObject("Secondary");
        UIManager::GetInstance()->secondaryObject = secondary;
        f.view->get_gameObject()->SetActive(false);

        f.view->OnCommand(ScriptStringNew(lit::kTabOpenCommand).Get());
        EXPECT_TRUE(f.view->get_gameObject()->get_activeSelf());
        EXPECT_EQ(panelObject->get_activeSelf(), !running);
        EXPECT_EQ(target->get_activeSelf(), !running);
        EXPECT_FALSE(secondary->get_activeSelf());

        const int32_t sounds = TabBarFixture::Sounds();
        f.view->OnCommand(ScriptStringNew("somethingElse").Get());
        f.view->OnCommand(nullptr);
        EXPECT_TRUE(f.view->get_gameObject()->get_activeSelf());
        f.view->OnCommand(ScriptStringNew(lit::kTabCloseCommand).Get());
        EXPECT_FALSE(f.view->get_gameObject()->get_activeSelf());
        EXPECT_EQ(TabBarFixture::Sounds(), sounds + 1);
        EXPECT_TRUE(secondary->get_activeSelf()) << "the header refresh shows the avatar holder again";
        UIManager::GetInstance()->secondaryObject = ScriptRef<api::GameObject>();
    }
}

TEST(StaticInstancePanel, TheInstanceGoesWithItsObject)
{
    componenttest::ComponentScope scope;
    ScriptRef<api::GameObject> go = scope.MakeRectObject("StaticPanel");
    ScriptRef<StaticInstancePanel> panel = componenttest::ComponentScope::AddGameComponent<StaticInstancePanel>(go.Get(), "StaticInstancePanel");
    panel->Awake();
    EXPECT_EQ(StaticInstancePanel::Instance(), panel.Get());
    EXPECT_FALSE(panel->IsHeldBehaviourActive()) << "nothing held";
    api::Object::DestroyImmediate(go.Get());
    EXPECT_EQ(StaticInstancePanel::Instance(), nullptr);
}
