// The information panel's tabs: the optional tabs their switches show, the fixed tab's caption,
// the selection kept and redrawn by Refresh, one section shown at a time, and the links.
#include "Game/Components/InfoTabPanel.h"

#include "Game/Components/Testing/GameComponentTestSupport.h"
#include "Game/Literals/ComponentsLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/Services/SoundController.h"
#include "Game/Testing/FakedCall.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "ScriptApi/Core/InternalCall.h"

#include <gtest/gtest.h>

namespace infotabpaneltests
{
using namespace Game;
using namespace gamecomponenttest;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace lit = GameLiterals::Components;

// A panel with five tabs and five sections of the same names in the same order, so one index
// addresses both; index 4 is the fixed tab. The scope is declared first because the members after
// it are built with it.
struct InfoFixture
{
    componenttest::ComponentScope scope;
    ScriptRef<api::GameObject> panelObject = scope.MakeRectObject("Info");
    ScriptRef<InfoTabPanel> panel;
    std::vector<ScriptRef<api::GameObject>> tabs;     // the optional tabs, then the fixed one
    std::vector<ScriptRef<api::GameObject>> sections; // the same order
    int32_t savedSwitches[4];
    gametest::PagesOpened pages; // read back as gametest::OpenedPages()
    // The caption ends in accented letters, so upper-casing that handled ASCII alone would fail
    // the check.
    gametest::LoadedTexts texts{ std::string(lit::kInfoFixedKey) + ",About the game \xC3\xA9t\xC3\xA9\n" };

    InfoFixture()
    {
        // The switches are global; the destructor puts these values back for later tests.
        for (int i = 0; i < 4; ++i)
            savedSwitches[i] = GlobalSettings::ConfigSwitch(lit::kInfoOptionalSwitches[i]);

        // Adding the component to an active object would run OnEnable, and so Refresh, while
        // tabBar is still empty, which raises a null reference error. The panel stays inactive
        // until a test opens it.
        panelObject->SetActive(false);
        panel = Add<InfoTabPanel>(panelObject.Get(), "InfoTabPanel");
        panel->tabBar = scope.MakeRectObject("Tabs", panelObject.Get());
        panel->contentContainer = scope.MakeRectObject("Sections", panelObject.Get());
        std::vector<const char*> names(std::begin(lit::kInfoOptionalTabs), std::end(lit::kInfoOptionalTabs));
        names.push_back(lit::kInfoFixedTab);
        for (const char* name : names)
        {
            tabs.push_back(MakeButton(scope, name, panel->tabBar.Get()));
            // Buttons start hidden because ShowAvailableTabs only ever turns them on.
            tabs.back()->SetActive(false);
            sections.push_back(scope.MakeRectObject(name, panel->contentContainer.Get()));
            // A nested object in each section lets a test see that hiding goes deeper than the
            // sections themselves.
            scope.MakeRectObject("Inner", sections.back().Get());
        }
    }
    ~InfoFixture()
    {
        for (int i = 0; i < 4; ++i)
            GlobalSettings::ConfigSwitch(lit::kInfoOptionalSwitches[i]) = savedSwitches[i];
    }
    // A tab counts as selected when its caption, the Text on the button's first child, has the
    // selected colour.
    bool Selected(size_t tab) { return tabs[tab]->get_transform()->GetChild(0)->GetComponent<ui::Text>()->get_color() == OptionColors::kTabSelected; }
    // Reads each section's own flag, so the answer does not depend on whether the panel around it
    // is active.
    std::vector<bool> SectionsShown()
    {
        std::vector<bool> shown;
        for (const auto& section : sections)
            shown.push_back(section->get_activeSelf());
        return shown;
    }
};

// The second row has a switch of 2, which must leave its tab hidden just as 0 does; the fifth
// value is true in every row because the fixed tab has no switch.
TEST(InfoTabPanel, SwitchesShowTheOptionalTabsAndTheFixedTabAlways)
{
    const struct
    {
        int32_t switches[4]; // 6, 3, 4, 8
        std::vector<bool> shown;
    } cases[] = {
        { { 1, 1, 1, 1 }, { true, true, true, true, true } },
        { { 0, 1, 2, 1 }, { false, true, false, true, true } },
        { { 0, 0, 0, 0 }, { false, false, false, false, true } },
    };
    for (const auto& c : cases)
    {
        // Each row needs a new fixture, since tabs shown for one row would stay shown in the next.
        InfoFixture f;
        for (int i = 0; i < 4; ++i)
            GlobalSettings::ConfigSwitch(lit::kInfoOptionalSwitches[i]) = c.switches[i];
        // Called directly on the closed panel, so no selection or sound is involved.
        f.panel->ShowAvailableTabs();
        std::vector<bool> shown;
        for (const auto& tab : f.tabs)
            shown.push_back(tab->get_activeSelf());
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(scriptapitest::Utf8(f.tabs[4]->get_transform()->GetChild(0)->GetComponent<ui::Text>()->get_text()), "ABOUT THE GAME \xC3\x89T\xC3\x89") << "letters beyond ASCII too";
    }
}

TEST(InfoTabPanel, TheSelectionIsKeptAndRedrawnAndOneSectionShows)
{
    InfoFixture f;
    SoundController* sound = SoundController::GetInstance();
    // The sound controller is shared, so plays are counted from here and not from zero.
    int32_t played = sound->played;
    // Activation runs Refresh, which clears and reselects the tab named at construction: one
    // change, so one click.
    f.panelObject->SetActive(true); // Refresh: the first optional tab
    EXPECT_EQ(sound->played, played + 1);
    EXPECT_TRUE(f.Selected(0));
    EXPECT_EQ(f.SectionsShown(), (std::vector<bool>{ true, false, false, false, false }));
    EXPECT_FALSE(f.sections[0]->get_transform()->GetChild(0)->get_gameObject()->get_activeSelf()) << "every descendant is hidden first";

    f.panel->SelectTab(lit::kInfoOptionalTabs[2]);
    EXPECT_TRUE(f.Selected(2));
    EXPECT_FALSE(f.Selected(0));
    EXPECT_EQ(f.SectionsShown(), (std::vector<bool>{ false, false, true, false, false }));
    played = sound->played;
    f.panel->SelectTab(lit::kInfoOptionalTabs[2]);
    EXPECT_EQ(sound->played, played) << "the same tab again: nothing";

    // Closed and opened again: the kept tab is drawn afresh.
    f.sections[2]->SetActive(false);
    f.panelObject->SetActive(false);
    f.panelObject->SetActive(true);
    // The count was taken before the repeated selection, which plays nothing, so the one extra
    // click belongs to reopening.
    EXPECT_EQ(sound->played, played + 1);
    EXPECT_TRUE(f.Selected(2));
    EXPECT_EQ(f.SectionsShown(), (std::vector<bool>{ false, false, true, false, false }));

    // Called past SelectTab, this changes the visible section but neither the buttons nor the
    // remembered tab.
    f.panel->ShowSection(std::string("  ") + lit::kInfoFixedTab + " ");
    EXPECT_EQ(f.SectionsShown(), (std::vector<bool>{ false, false, false, false, true })) << "the name is trimmed";

    // A name no tab button carries: the buttons go normal, the name is kept, and the null-reference
    // error ends the selection before any section changes.
    const auto failure = bindingstest::Catch([&] { f.panel->SelectTab("no such tab"); });
    EXPECT_EQ(failure.className, "System.NullReferenceException");
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(f.Selected(i)) << i;
    // Stops the test here if the option is empty, as the next line dereferences it.
    ASSERT_TRUE(f.panel->selectedTab);
    EXPECT_EQ(*f.panel->selectedTab, "no such tab");
    // Still the section shown by the direct call above: had ShowSection run for the unknown name,
    // every section would be off.
    EXPECT_EQ(f.SectionsShown(), (std::vector<bool>{ false, false, false, false, true }));
}

TEST(InfoTabPanel, LinksOpenTheirPagesAndUnknownKeysNothing)
{
    InfoFixture f;
    for (int i = 0; i < 5; ++i)
        f.panel->OpenLink(lit::kInfoLinkKeys[i]);
    // Seven calls in all but five pages expected: comparing the whole list checks the order of the
    // pages and also that these two keys opened nothing.
    f.panel->OpenLink("");
    f.panel->OpenLink("NoSuchLink");
    EXPECT_EQ(gametest::OpenedPages(), std::vector<std::string>(std::begin(lit::kInfoLinkPages), std::end(lit::kInfoLinkPages)));
}
} // namespace infotabpaneltests
