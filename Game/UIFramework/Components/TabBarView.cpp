/*
 * Keeps one tab selected by name and applies that choice to the marks of the tab buttons and to
 * the page shown. SelectTab drops a name that is already current; otherwise it clears the marks,
 * stores the name, marks the new tab and ends in ShowPage. Reselect gets past that check by
 * emptying currentTab first, and it is also registered as Start. OnCommand shows or hides the
 * whole view and does not itself change currentTab.
 */
#include "Game/UIFramework/Components/TabBarView.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Shared/StaticInstancePanel.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/UIFramework/Components/TabMarks.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Transform.h"

#include <string>

namespace Game
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::UIFramework;

namespace
{
void PlayTabClick() { SoundController::GetInstance()->PlaySound(1, false, 0.0f); }

// Compares the characters, not the objects, and without trimming. Two nulls are equal, which makes
// selecting null while nothing is current do nothing.
bool SameTabName(const ScriptString* a, const ScriptString* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return ScriptStringToUtf8(a) == ScriptStringToUtf8(b);
}
} // namespace

// Only the name is set here; no mark or page follows until Reselect runs.
void TabBarView::Construct() { currentTab = ScriptStringNew(lit::kTabNames[1]); }

void TabBarView::SelectTab(ScriptString* name)
{
    if (SameTabName(name, currentTab.Get()))
        return;
    // Without a tab bar the marks are skipped, but the name is still stored and the page still
    // switched.
    ScriptRef<api::Transform> bar = api::Object::op_Implicit(tabBar.Get()) ? tabBar->get_transform() : ScriptRef<api::Transform>();
    if (bar)
        UnmarkTabs(bar.Get(), normalSprite.Get());
    currentTab = ScriptRef<ScriptString>(name);
    if (bar && name != nullptr)
    {
        // Only the button lookup uses the trimmed name. ShowPage gets the name as given and
        // matches it exactly against the table.
        ScriptRef<api::Transform> tab = bar->Find(ScriptStringNew(TrimmedTabName(ScriptStringToUtf8(name)).c_str()).Get());
        if (api::Object::op_Implicit(tab.Get()))
            MarkTab(tab.Get(), selectedSprite.Get(), true);
    }
    ShowPage(name);
}

void TabBarView::ShowPage(ScriptString* name)
{
    // The click comes before the checks, so it sounds even without pages, and also when Reselect
    // runs at start-up.
    PlayTabClick();
    if (!api::Object::op_Implicit(pages.Get()))
        return;
    ScriptRef<api::Transform> all = pages->get_transform();
    for (int32_t i = 0; i < all->get_childCount(); ++i)
        all->GetChild(i)->get_gameObject()->SetActive(false);
    if (name == nullptr)
        return;
    const std::string tab = ScriptStringToUtf8(name);
    // Names and pages are paired by index, so both tables need the same order. If the page object
    // is missing, all pages stay hidden.
    for (size_t i = 0; i < std::size(lit::kTabNames); ++i)
        if (tab == lit::kTabNames[i])
        {
            ScriptRef<api::Transform> page = all->Find(ScriptStringNew(lit::kTabPages[i]).Get());
            if (api::Object::op_Implicit(page.Get()))
                page->get_gameObject()->SetActive(true);
            return;
        }
}

void TabBarView::Reselect()
{
    // This reference keeps the string alive while currentTab is empty, since SelectTab receives
    // only a bare pointer.
    ScriptRef<ScriptString> was = currentTab;
    currentTab = ScriptRef<ScriptString>();
    SelectTab(was.Get());
}

void TabBarView::OnCommand(ScriptString* command)
{
    if (command == nullptr)
        return;
    const std::string text = ScriptStringToUtf8(command);
    if (text == lit::kTabOpenCommand)
    {
        if (StaticInstancePanel* panel = StaticInstancePanel::Instance(); panel != nullptr && panel->IsHeldBehaviourActive())
            panel->HideSelfAndTarget();
        get_gameObject()->SetActive(true);
        UIManager::GetInstance()->HideSecondaryObject(false);
    }
    else if (text == lit::kTabCloseCommand)
    {
        // The click still plays after the view is inactive, because it goes through the sound
        // controller and not this object.
        get_gameObject()->SetActive(false);
        UIManager::GetInstance()->RefreshPlayerHeader();
        PlayTabClick();
    }
}

void RegisterTabBarViewClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // A second call finds the class and adds nothing.
    if (ScriptClassFromName(image, "", "TabBarView") != nullptr)
        return;
    const uint32_t pub = kScriptFieldPublic;
    ScriptClass* component = api::ScriptClassOf<api::Component>();
    ScriptClass* sprite = api::ScriptClassOf<api::Sprite>();
    ScriptClass* view = api::RegisterScriptClassOf<TabBarView>(image, "", "TabBarView", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(view, "tabBar", ScriptTypeOf(component), pub, ScriptFieldOffset(&TabBarView::tabBar));
    ScriptAddField(view, "selectedSprite", ScriptTypeOf(sprite), pub, ScriptFieldOffset(&TabBarView::selectedSprite));
    ScriptAddField(view, "normalSprite", ScriptTypeOf(sprite), pub, ScriptFieldOffset(&TabBarView::normalSprite));
    ScriptAddField(view, "currentTab", ScriptTypeOf(ScriptGetCorlibClasses().string), pub, ScriptFieldOffset(&TabBarView::currentTab));
    ScriptAddField(view, "pages", ScriptTypeOf(component), pub, ScriptFieldOffset(&TabBarView::pages));
    ScriptAddVoidMethod<TabBarView, &TabBarView::Construct>(view, ".ctor");
    api::AddScriptMethod<&TabBarView::SelectTab>(view, "SelectTab");
    api::AddScriptMethod<&TabBarView::ShowPage>(view, "ShowPage");
    ScriptAddVoidMethod<TabBarView, &TabBarView::Reselect>(view, "Start");
    ScriptAddVoidMethod<TabBarView, &TabBarView::Reselect>(view, "Reselect");
    api::AddScriptMethod<&TabBarView::OnCommand>(view, "OnCommand");
}
} // namespace Game
