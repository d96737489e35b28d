/*
 * Fills a picker box with three items and ties each to an option that resizes the menu and
 * relabels those same items. Start builds the items, gives each a callback leading to ApplyOption,
 * then hands them to the menu and selects the second. Later selection changes reach
 * RandomBackground through the menu's own callbacks. Start and RandomBackground are registered as
 * script methods, and the menu has to be set and alive before Start runs.
 */
#include "Game/UIFramework/Components/OptionMenuDemo.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/UIFramework/Components/RectLayout.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/Texture.h"

namespace Game
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::UIFramework;

void OptionMenuDemo::RandomBackground()
{
    // Drawn in separate statements because C++ leaves the order of constructor arguments open. The
    // upper bound is exclusive, so 255 is the largest draw.
    const int32_t r = api::Random::Range(0, 256);
    const int32_t g = api::Random::Range(0, 256);
    const int32_t b = api::Random::Range(0, 256);
    ScriptRef<api::Camera> camera = api::Camera::get_main();
    if (!IsAlive(camera.Get()))
        RaiseNullReferenceError();
    camera->set_backgroundColor(api::Color(float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, 1.0f));
}

void OptionMenuDemo::ApplyOption(int32_t option, PickerItem& first, PickerItem& second, PickerItem& third)
{
    struct Option
    {
        float leftSize, rightSize;
        int labels[3]; // 1..6
        int selected;  // 0..2
    };
    // Labels count from 1. Option 1 applies sizes 180 and 40, gives the items
    // kOptionMenuLabels[3], [4] and [2], and disables the first.
    static constexpr Option kOptions[3] = { { 180, 40, { 4, 5, 3 }, 0 }, { 160, 30, { 1, 2, 3 }, 1 }, { 160, 20, { 1, 5, 6 }, 2 } };
    // Options count from 1 and index the table unchecked, so callers must pass 1, 2 or 3.
    const Option& o = kOptions[option - 1];
    if (!IsAlive(menu.Get()))
        RaiseNullReferenceError();
    ScriptRef<api::RectTransform> rect = RectLayout::AsRectTransform(menu->get_transform().Get());
    if (!rect)
        RaiseInvalidCastError(lit::kNotARectTransform);
    rect->SetInsetAndSizeFromParentEdge(api::RectTransform::Edge(0), 0.0f, o.leftSize);
    // Both edges size the same horizontal axis, so the later call decides the width: option 1 ends
    // at 40.
    rect->SetInsetAndSizeFromParentEdge(api::RectTransform::Edge(1), 0.0f, o.rightSize);
    // Comes after the sizing, because the button group is fitted to the menu's new width.
    menu->UpdateLayout();
    PickerItem* entries[3] = { &first, &second, &third };
    for (int i = 0; i < 3; ++i)
    {
        entries[i]->set_Caption(lit::kOptionMenuLabels[o.labels[i] - 1]);
        entries[i]->set_IsDisabled(i == o.selected);
    }
}

void OptionMenuDemo::Start()
{
    if (!IsAlive(menu.Get()))
        RaiseNullReferenceError();
    auto first = PickerItem::Create(lit::kOptionMenuLabels[0]);
    auto second = PickerItem::Create(lit::kOptionMenuLabels[1], secondEntryLink.Get(), true);
    auto third = PickerItem::Create(lit::kOptionMenuLabels[2]);
    ScriptRef<OptionMenuDemo> self(this);
    // Each option captures the three entries and the demo.
    for (int32_t option = 1; option <= 3; ++option)
    {
        const std::shared_ptr<PickerItem> owner = option == 1 ? first : option == 2 ? second : third;
        // The demo may be destroyed while the menu still holds its items, so the callback checks
        // it before use.
        owner->OnSelect.push_back([self, option, first, second, third] {
            if (IsAlive(self.Get()))
                self->ApplyOption(option, *first, *second, *third);
        });
    }
    menu->set_Items({ first, second, third });
    menu->set_SelectedIndex(1);
    // Added after the first selection, so starting the demo leaves the background alone.
    menu->SelectionChanged.push_back([](int32_t) { RandomBackground(); });
}

void RegisterOptionMenuDemoClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "OptionMenuDemo") != nullptr)
        return;
    ScriptClass* demo = api::RegisterScriptClassOf<OptionMenuDemo>(image, "", "OptionMenuDemo", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(demo, "menu", ScriptTypeOf(api::ScriptClassOf<PickerBox>()), kScriptFieldPublic, ScriptFieldOffset(&OptionMenuDemo::menu));
    ScriptAddField(demo, "secondEntryLink", ScriptTypeOf(api::ScriptClassOf<api::Sprite>()), kScriptFieldPublic,
                   ScriptFieldOffset(&OptionMenuDemo::secondEntryLink));
    ScriptAddVoidMethod<OptionMenuDemo, &OptionMenuDemo::Start>(demo, "Start");
    api::AddScriptMethod<&OptionMenuDemo::RandomBackground>(demo, "RandomBackground");
}
} // namespace Game
