/*
 * Runs a tabbed panel in which a tab's name is the key to both its button under tabBar and its
 * section under contentContainer. Activation leads to Refresh, which turns on the available tabs
 * and passes the remembered name to SelectTab; HighlightOption recolours the buttons and calls
 * back into ShowSection, which swaps the visible section. The containers, the fixed tab and the
 * sections must exist by then, as a missing one raises a null reference error. Registration at the
 * end exposes the fields and methods to scripts by name.
 */
#include "Game/Components/InfoTabPanel.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/ComponentsLiterals.h"
#include "Game/Components/PanelToggle.h"
#include "Game/Network/GameErrors.h"
#include "Game/Services/Localization.h"
#include "Game/Services/SoundController.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Transform.h"
#include "UI/Graphics/Text.h"

#include <cctype>

namespace Game
{
namespace api = OrvexEngine;
namespace infolit = GameLiterals::Components;

namespace
{
// A dead parent is an error here, but a child that is not found is left to the caller: an optional
// tab is then skipped, while the fixed tab or a section raises.
ScriptRef<api::Transform> InfoChild(const ScriptRef<api::GameObject>& parent, const std::string& name)
{
    if (!IsAlive(parent.Get()))
        RaiseNullReferenceError();
    return parent->get_transform()->Find(ScriptStringNew(name.c_str()).Get());
}

// Turns off every level below the parent, not the parent itself. Objects nested in a section
// therefore stay off when ShowSection turns only the section back on.
void InfoDeactivateDescendants(api::Transform* parent)
{
    for (int32_t i = 0; i < parent->get_childCount(); ++i)
    {
        ScriptRef<api::Transform> child = parent->GetChild(i);
        child->get_gameObject()->SetActive(false);
        InfoDeactivateDescendants(child.Get());
    }
}

// For "  Info " the first kept index is 2 and the last is 5, so 5 - 2 + 1 = 4 characters remain.
// Text of blanks alone must return early, because substr would throw on npos.
std::string InfoTrimmed(const std::string& text)
{
    const size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return std::string();
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}
} // namespace

// Registered as the script constructor, so the first activation already has a name to select.
void InfoTabPanel::Construct() { selectedTab = std::string(infolit::kInfoOptionalTabs[0]); }

void InfoTabPanel::Refresh()
{
    const OptionValue saved = selectedTab;
    // Selecting the current tab again does nothing, so the remembered name is set aside and
    // cleared first; SelectTab then sees a change and redraws buttons and section.
    selectedTab = std::string();
    ShowAvailableTabs();
    SelectTab(saved.value_or(std::string()));
}

void InfoTabPanel::ShowAvailableTabs()
{
    // Only the value 1 turns a tab on. Any other value leaves the button as it was, so this loop
    // never hides a tab.
    for (int i = 0; i < 4; ++i)
        if (GlobalSettings::ConfigSwitch(infolit::kInfoOptionalSwitches[i]) == 1)
            if (ScriptRef<api::Transform> tab = InfoChild(tabBar, infolit::kInfoOptionalTabs[i]); IsAlive(tab.Get()))
                tab->get_gameObject()->SetActive(true);
    ScriptRef<api::Transform> fixed = InfoChild(tabBar, infolit::kInfoFixedTab);
    // The caption is read from child 0, so a fixed tab without children has to be stopped before
    // GetChild.
    if (!IsAlive(fixed.Get()) || fixed->get_childCount() == 0)
        RaiseNullReferenceError();
    fixed->get_gameObject()->SetActive(true);
    ScriptRef<api::UI::Text> caption = fixed->GetChild(0)->GetComponent<api::UI::Text>();
    if (!IsAlive(caption.Get()))
        RaiseNullReferenceError();
    // Letters of the caption in upper case, in every script the language uses (its other
    // characters as they are).
    const std::string text = UpperCaseRoot(Localization::Get(infolit::kInfoFixedKey));
    caption->set_text(ScriptStringNew(text.c_str()).Get());
}

void InfoTabPanel::SelectTab(const std::string& name)
{
    OptionGroupStyle style;
    style.container = tabBar;
    style.normalSprite = normalSprite;
    style.selectedSprite = selectedSprite;
    style.normalText = OptionColors::kTabNormal;
    style.selectedText = OptionColors::kTabSelected;
    InfoTabPanel* self = this;
    // Runs once a button has been matched, so the section changes only after the buttons have. The
    // captured pointer is valid only while this panel lives.
    style.afterSelecting = [self](const std::string& tab) { self->ShowSection(tab); };
    // A name that fits no button ends in a null reference error, with the sections untouched.
    style.unmatchedRaises = true;
    // Receives selectedTab to compare with the new name and to update; nothing else in this method
    // stores the selection.
    HighlightOption(style, selectedTab, name);
}

void InfoTabPanel::ShowSection(const std::string& name)
{
    SoundController::GetInstance()->PlaySound(1, false, 0.0f);
    if (!IsAlive(contentContainer.Get()))
        RaiseNullReferenceError();
    // Hiding comes before the lookup, so when no section has the name, all of them are already off
    // as the error is raised.
    InfoDeactivateDescendants(contentContainer->get_transform().Get());
    ScriptRef<api::Transform> section = InfoChild(contentContainer, InfoTrimmed(name));
    if (!IsAlive(section.Get()))
        RaiseNullReferenceError();
    section->get_gameObject()->SetActive(true);
}

// Keys and pages are parallel arrays: the key at index i opens the page at index i, so both must
// keep the same order and length.
void InfoTabPanel::OpenLink(const std::string& key)
{
    for (int i = 0; i < 5; ++i)
        if (key == infolit::kInfoLinkKeys[i])
        {
            api::Application::OpenURL(ScriptStringNew(infolit::kInfoLinkPages[i]).Get());
            return;
        }
}

void InfoTabPanel::TogglePanel(ScriptString* command)
{
    RunPanelToggle(*this, command, {infolit::kInfoPanelOpenCommand, infolit::kInfoPanelCloseCommand, true, nullptr, nullptr});
}

void RegisterInfoTabPanelClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // The class may be registered only once per image; a second call stops here.
    if (ScriptClassFromName(image, "", "InfoTabPanel") != nullptr)
        return;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* klass = api::RegisterScriptClassOf<InfoTabPanel>(image, "", "InfoTabPanel", api::ScriptClassOf<api::MonoBehaviour>());
    const ScriptType objectType = ScriptTypeOf(api::ScriptClassOf<api::GameObject>());
    const ScriptType spriteType = ScriptTypeOf(api::ScriptClassOf<api::Sprite>());
    ScriptAddField(klass, "tabBar", objectType, kScriptFieldPublic, ScriptFieldOffset(&InfoTabPanel::tabBar));
    ScriptAddField(klass, "selectedSprite", spriteType, kScriptFieldPublic, ScriptFieldOffset(&InfoTabPanel::selectedSprite));
    ScriptAddField(klass, "normalSprite", spriteType, kScriptFieldPublic, ScriptFieldOffset(&InfoTabPanel::normalSprite));
    ScriptAddField(klass, "contentContainer", objectType, kScriptFieldPublic, ScriptFieldOffset(&InfoTabPanel::contentContainer));
    ScriptAddVoidMethod<InfoTabPanel, &InfoTabPanel::Construct>(klass, ".ctor");
    ScriptAddVoidMethod<InfoTabPanel, &InfoTabPanel::OnEnable>(klass, "OnEnable");
    api::AddScriptMethod<&InfoTabPanel::TogglePanel>(klass, "TogglePanel");
    // Scripts may pass a null string; it becomes "" before the C++ method sees it. The empty
    // reference returned stands for void.
    ScriptAddMethod(klass, "SelectTab", { ScriptTypeOf(c.string) }, ScriptTypeOf(c.voidClass), 0, [](void* target, void** args) {
        const ScriptString* text = static_cast<ScriptString*>(args[0]);
        static_cast<InfoTabPanel*>(target)->SelectTab(text != nullptr ? ScriptStringToUtf8(text) : std::string());
        return ScriptRef<ScriptObject>();
    });
    ScriptAddMethod(klass, "OpenLink", { ScriptTypeOf(c.string) }, ScriptTypeOf(c.voidClass), 0, [](void* target, void** args) {
        const ScriptString* text = static_cast<ScriptString*>(args[0]);
        static_cast<InfoTabPanel*>(target)->OpenLink(text != nullptr ? ScriptStringToUtf8(text) : std::string());
        return ScriptRef<ScriptObject>();
    });
}
} // namespace Game
