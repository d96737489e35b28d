/*
 * Each test opens a ComponentScope, builds rectangle objects in it, attaches the component under
 * test through Add and then calls the component's methods by hand. Stored fields are written
 * directly, and results are read back from what the user would see: placement, text, colour,
 * active flag or scale. Two tests touch state that outlives them, the screen size natives with
 * their cached call slots and the listener's static lists, and both put it back before they end.
 * Tween time moves only through StepTweens, so the pop test does not depend on real time.
 */
#include "Game/UIFramework/Components/SmallUIComponents.h"

#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/UIFramework/Components/Testing/ComponentTestSupport.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "UI/Graphics/Text.h"
#include "Platform/GameKits/Tween/TableTween.h"

#include <gtest/gtest.h>

namespace smalluicomponentstests
{
using namespace Game;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace lit = GameLiterals::UIFramework;

// The name selects the script class and T gives the type of the returned reference, so the two
// have to mean the same component.
template<class T>
ScriptRef<T> Add(api::GameObject* go, const char* name)
{
    return componenttest::ComponentScope::AddGameComponent<T>(go, name);
}

// The downcast is unchecked: it holds only for objects whose transform is a rectangle, as with
// those MakeRectObject builds here.
api::RectTransform* Rect(api::GameObject* go) { return static_cast<api::RectTransform*>(go->get_transform().Get()); }

// The elements are stored by value in the order given, and that order matters to the caller: index
// 0 is the placement for state 1, index 1 the one for any other state.
ScriptRef<ScriptArray> Vectors(std::initializer_list<api::Vector2> values)
{
    ScriptRef<ScriptArray> array = ScriptArrayNew(api::ScriptClassOf<api::Vector2>(), values.size());
    size_t i = 0;
    for (const api::Vector2& v : values)
        array->At<api::Vector2>(i++) = v;
    return array;
}

TEST(TwoStateElement, StateOneTakesTheFirstPlacementAndEveryOtherTheSecond)
{
    componenttest::ComponentScope scope;
    ScriptRef<api::GameObject> go = scope.MakeRectObject("Seat");
    ScriptRef<TwoStateElement> element = Add<TwoStateElement>(go.Get(), "TwoStateElement");
    EXPECT_EQ(ScriptArrayLength(element->Positions.Get()), 0u);
    element->SetState(1); // empty lists: nothing
    element->Positions = Vectors({ { 1, 2 }, { 3, 4 } });
    element->Sizes = Vectors({ { 10, 20 }, { 30, 40 } });
    // States 0 and 2 both read index 1, which shows that the choice is "1 or not 1" and not an
    // index. State 1 comes again after state 0 to show that the element also moves back.
    const struct
    {
        int32_t state;
        api::Vector2 position;
        api::Vector2 size;
    } cases[] = { { 1, { 1, 2 }, { 10, 20 } }, { 0, { 3, 4 }, { 30, 40 } }, { 1, { 1, 2 }, { 10, 20 } }, { 2, { 3, 4 }, { 30, 40 } } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.state);
        element->SetState(c.state);
        EXPECT_EQ(Rect(go.Get())->get_anchoredPosition(), c.position);
        EXPECT_EQ(Rect(go.Get())->get_sizeDelta(), c.size);
    }
    // Positions still holds two entries here, but Sizes only one. The last case left the element
    // at (3, 4), and state 1 would move it to (1, 2), so an unchanged position proves that neither
    // list was applied.
    element->Sizes = Vectors({ { 50, 50 } });
    element->SetState(1);
    EXPECT_EQ(Rect(go.Get())->get_anchoredPosition(), api::Vector2(3, 4)) << "one size: the placement stays";
}

TEST(LocalizedText, TakesItsKeyFromTheTextAndRefreshesOnlyOnceStarted)
{
    componenttest::ComponentScope scope;
    ScriptRef<api::GameObject> go = scope.MakeRectObject("Title");
    ScriptRef<ui::Text> text = go->AddComponent<ui::Text>();
    // The text has to be set before Start, because with an empty Key the component takes the
    // text's own content as its key.
    text->set_text(ScriptStringNew("lobby_title").Get());
    ScriptRef<LocalizedText> localized = Add<LocalizedText>(go.Get(), "LocalizedText");
    EXPECT_EQ(scriptapitest::Utf8(text->get_text()), "lobby_title") << "the enable before the start does nothing";
    localized->Start();
    EXPECT_EQ(scriptapitest::Utf8(localized->Key), "lobby_title");
    EXPECT_EQ(scriptapitest::Utf8(text->get_text()), Localization::Get("lobby_title"));
    localized->SetText(ScriptStringNew("").Get());
    EXPECT_EQ(scriptapitest::Utf8(text->get_text()), Localization::Get("lobby_title")) << "an empty text is ignored";

    // With neither a Key nor a text there is no key to look up, and Start has to leave the text
    // empty.
    ScriptRef<api::GameObject> bare = scope.MakeRectObject("Empty");
    ScriptRef<ui::Text> empty = bare->AddComponent<ui::Text>();
    ScriptRef<LocalizedText> none = Add<LocalizedText>(bare.Get(), "LocalizedText");
    none->Start();
    EXPECT_EQ(scriptapitest::Utf8(empty->get_text()), "") << "no key: nothing shown";
}

TEST(FillBar, ColoursThroughItsStopsAndClampsTheFill)
{
    componenttest::ComponentScope scope;
    ScriptRef<api::GameObject> go = scope.MakeRectObject("Bar");
    ScriptRef<ui::Image> image = go->AddComponent<ui::Image>();
    // Fill is left unset, so the bar has to find the image on its own object.
    ScriptRef<FillBar> bar = Add<FillBar>(go.Get(), "FillBar");
    {
        // The count runs over the whole capture: the first Validate logs one warning, and a count
        // still at 1 after the second shows that a filled image adds none.
        LogCapture log;
        bar->Validate();
        EXPECT_EQ(log.Count(lit::kFillBarNotFilled), 1u);
        image->set_type(ui::Image::Type::Filled);
        bar->Validate();
        EXPECT_EQ(log.Count(lit::kFillBarNotFilled), 1u);
    }
    const api::Color red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 1);
    struct Case
    {
        std::vector<api::Color> colors;
        float fill;
        api::Color expected;
    };
    // Three stops lie at fills 0, 0.5 and 1. A fill of 0.25 is halfway between red and green,
    // hence (0.5, 0.5, 0). A fill of 1 lands on the last stop, which has no following stop to
    // blend with, and a single stop gives its colour at any fill, so both ends of the list are
    // covered.
    const Case cases[] = {
        { { red, green, blue }, 0.5f, green },
        { { red, green, blue }, 1.0f, blue },
        { { red, green, blue }, 0.25f, api::Color(0.5f, 0.5f, 0, 1) },
        { { green }, 0.7f, green },
        { { green }, 0.0f, green },
    };
    // The stops have alpha 1 and the image 0.4, so the alpha check below can tell a kept alpha
    // from one taken out of the stops.
    image->set_color(api::Color(1, 1, 1, 0.4f));
    for (const Case& c : cases)
    {
        ScriptRef<ScriptArray> colors = ScriptArrayNew(api::ScriptClassOf<api::Color>(), c.colors.size());
        for (size_t i = 0; i < c.colors.size(); ++i)
            colors->At<api::Color>(i) = c.colors[i];
        bar->Colors = colors;
        bar->SetFill(c.fill);
        bar->UpdateColor();
        const api::Color shown = image->get_color();
        EXPECT_NEAR(shown.r, c.expected.r, 1e-5f);
        EXPECT_NEAR(shown.g, c.expected.g, 1e-5f);
        EXPECT_NEAR(shown.b, c.expected.b, 1e-5f);
        EXPECT_NEAR(shown.a, 0.4f, 1e-6f) << "the alpha is kept";
    }
    bar->SetFill(1.7f);
    EXPECT_EQ(bar->GetFill(), 1.0f);
    bar->SetFill(-2.0f);
    EXPECT_EQ(bar->GetFill(), 0.0f);
}

using WidthSlot = api::InternalCallSlot<"OrvexEngine.Screen::get_width()", int32_t()>;
using HeightSlot = api::InternalCallSlot<"OrvexEngine.Screen::get_height()", int32_t()>;

// The size is static because the natives are plain functions without an object to read from. They
// read it on every call, so a case changes the screen by assigning the two values, without
// installing the natives again.
struct ScreenSize
{
    static inline int32_t width = 1280;
    static inline int32_t height = 640;
    static int32_t Width() { return width; }
    static int32_t Height() { return height; }
};

TEST(AspectHeightFitter, ATallerElementOnScreensWiderThanTheFittersRatio)
{
    componenttest::ComponentScope scope;
    // The real natives are looked up before the fakes replace them, since afterwards the same
    // names resolve to the fakes.
    const void* realWidth = ScriptResolveInternalCall("OrvexEngine.Screen::get_width()");
    const void* realHeight = ScriptResolveInternalCall("OrvexEngine.Screen::get_height()");
    scriptapitest::FakeNative("OrvexEngine.Screen::get_width()", &ScreenSize::Width);
    scriptapitest::FakeNative("OrvexEngine.Screen::get_height()", &ScreenSize::Height);
    // A slot caches the function it resolved. Clearing it makes the next call resolve the name
    // again and reach the fake, which matters when an earlier call has already bound the real one.
    WidthSlot::s_Function.store(nullptr);
    HeightSlot::s_Function.store(nullptr);

    ScriptRef<api::GameObject> go = scope.MakeRectObject("Table");
    ScriptRef<ui::AspectRatioFitter> ratio = go->AddComponent<ui::AspectRatioFitter>();
    ratio->set_aspectRatio(1.5f);
    Rect(go.Get())->set_sizeDelta(api::Vector2(100, 50));
    ScriptRef<AspectHeightFitter> fitter = Add<AspectHeightFitter>(go.Get(), "AspectHeightFitter");
    EXPECT_EQ(fitter->ReferenceWidth, 640);
    // The cases run in order on one element, and a case that changes nothing expects the height of
    // the case before it. 1280x640 gives aspect 2, so 640 / 2 = 320. 1200x800 keeps that 320,
    // where fitting would have given 640 / 1.5 = 426. The last case likewise keeps 274.
    const struct
    {
        int32_t width, height;
        float expected;
    } cases[] = {
        { 1280, 640, 320.0f }, // 2:1 over 1.5
        { 1200, 800, 320.0f }, // exactly 1.5: not wider, kept
        { 2100, 900, 274.0f }, // 640 / 2.333 truncated
        { 800, 0, 274.0f },    // no height: nothing
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        ScreenSize::width = c.width;
        ScreenSize::height = c.height;
        fitter->Start();
        EXPECT_EQ(Rect(go.Get())->get_sizeDelta(), api::Vector2(100, c.expected));
    }

    // The real functions are registered first and the slots cleared after, so that the next call
    // binds to the real ones and no slot keeps a fake beyond this test.
    RegisterInternalCall("OrvexEngine.Screen::get_width()", realWidth);
    RegisterInternalCall("OrvexEngine.Screen::get_height()", realHeight);
    WidthSlot::s_Function.store(nullptr);
    HeightSlot::s_Function.store(nullptr);
}

TEST(RowStacker, StacksMarkedRowsAndHidesTheRest)
{
    componenttest::ComponentScope scope;
    ScriptRef<api::GameObject> list = scope.MakeRectObject("Rows");
    ScriptRef<RowStacker> stacker = Add<RowStacker>(list.Get(), "RowStacker");
    stacker->Spacing = 5;
    stacker->Update();
    // The new child changes the child count, but no layout has placed a row yet. Had Update laid
    // out, this child without a marker would have been hidden.
    ScriptRef<api::GameObject> lone = scope.MakeRectObject("Before any layout", list.Get());
    stacker->Update();
    EXPECT_TRUE(lone->get_activeSelf()) << "a stacker that never laid out a row does not react";
    // Removed at once so that it is not among the children counted by the layouts below.
    api::Object::DestroyImmediate(lone.Get());

    // A row's height comes from its marker child's rectangle, not from the row itself. For an
    // unmarked child the height argument is therefore unused.
    auto row = [&](const char* name, float height, bool marked) {
        ScriptRef<api::GameObject> child = scope.MakeRectObject(name, list.Get());
        if (marked)
        {
            ScriptRef<api::GameObject> marker = scope.MakeRectObject(lit::kRowStackerMarker, child.Get());
            Rect(marker.Get())->set_sizeDelta(api::Vector2(100, height));
        }
        return child;
    };
    ScriptRef<api::GameObject> a = row("A", 30, true);
    ScriptRef<api::GameObject> plain = row("Plain", 0, false);
    ScriptRef<api::GameObject> b = row("B", 20, true);
    // A takes 0 and is 30 high, so with the spacing of 5 B starts at 35. After B, NextY is 35 + 20
    // + 5 = 60: the spacing is added after the last row too. The hidden child takes no room.
    stacker->Layout(false);
    EXPECT_EQ(a->get_transform()->get_localPosition(), api::Vector3(0, 0, 0));
    EXPECT_EQ(b->get_transform()->get_localPosition(), api::Vector3(0, 35, 0));
    EXPECT_FALSE(plain->get_activeSelf());
    EXPECT_EQ(stacker->NextY, 60.0f);

    // Reversed, the last child comes first: B at 0, then A at 20 + 5 = 25. Positions start again
    // from 0 and do not continue from the earlier NextY.
    stacker->Layout(true);
    EXPECT_EQ(b->get_transform()->get_localPosition(), api::Vector3(0, 0, 0));
    EXPECT_EQ(a->get_transform()->get_localPosition(), api::Vector3(0, 25, 0));

    // Update sees four children after a layout of three and repeats it in the stored direction: C
    // at 0, B at 10 + 5 = 15, A at 15 + 20 + 5 = 40. LaidOutCount is 4 because it counts the
    // hidden child as well.
    ScriptRef<api::GameObject> c = row("C", 10, true);
    stacker->Update();
    EXPECT_EQ(stacker->LaidOutCount, 4);
    EXPECT_EQ(c->get_transform()->get_localPosition(), api::Vector3(0, 0, 0)) << "laid out again, still reversed";
    EXPECT_EQ(a->get_transform()->get_localPosition(), api::Vector3(0, 40, 0));
}
// What the group's two events delivered, in order: the first toggle on, and the toggles on.
struct GroupListener : ScriptObject
{
    // Static, so the test can read the results without going through the listener object. The
    // pointers are not owned and serve only for comparison.
    static inline std::vector<ScriptObject*> firsts;
    static inline std::vector<std::vector<ScriptObject*>> actives;
    void First(ui::Toggle* toggle) { firsts.push_back(toggle); }
    // The elements are copied out during the call, so a later check does not depend on the array
    // that was delivered. A null array is recorded as an empty list.
    void Active(ScriptArray* toggles)
    {
        std::vector<ScriptObject*> got;
        for (size_t i = 0; toggles != nullptr && i < ScriptArrayLength(toggles); ++i)
            got.push_back(toggles->At<ScriptObject*>(i));
        actives.push_back(got);
    }
};

// The class stays registered after the first call, so later calls find it by name and do not
// register it twice. Both methods are registered by name because the event callbacks are made from
// a lookup by name and parameter count.
ScriptClass* GroupListenerClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "ToggleGroupTestListener"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<GroupListener>(image, "", "ToggleGroupTestListener", nullptr);
    api::AddScriptMethod<&GroupListener::First>(klass, "First");
    api::AddScriptMethod<&GroupListener::Active>(klass, "Active");
    return klass;
}

TEST(ToggleGroupEvents, AnnouncesTheTogglesThatAreOnOnEveryChange)
{
    componenttest::ComponentScope scope;
    GroupListener::firsts.clear();
    GroupListener::actives.clear();
    ScriptRef<api::GameObject> groupObject = scope.MakeRectObject("Seats");
    ScriptRef<ui::ToggleGroup> group = groupObject->AddComponent<ui::ToggleGroup>();
    // Allowing all toggles off lets the test start with none on, and it is also what makes an
    // unforced Notify announce.
    group->set_allowSwitchOff(true);
    std::vector<ScriptRef<ui::Toggle>> toggles;
    ScriptRef<ScriptArray> array = ScriptArrayNew(api::ScriptClassOf<ui::Toggle>(), 3);
    for (size_t i = 0; i < 3; ++i)
    {
        ScriptRef<api::GameObject> go = scope.MakeRectObject("Seat", groupObject.Get());
        toggles.push_back(go->AddComponent<ui::Toggle>());
        // Turned off before it joins the group, so the group starts with no toggle on.
        toggles.back()->set_isOn(false);
        toggles.back()->set_group(group.Get());
        // The array slot takes over the reference that Detach gives up, while the vector keeps its
        // own.
        array->At<ScriptObject*>(i) = ScriptRef<ScriptObject>(toggles.back().Get()).Detach();
    }
    // Disabled while it is set up; enabling listens to the toggles.
    groupObject->SetActive(false);
    ScriptRef<ToggleGroupEvents> events = Add<ToggleGroupEvents>(groupObject.Get(), "ToggleGroupEvents");
    events->Toggles = array;
    events->FirstActiveChanged = FirstToggleEvent::New();
    events->ActiveChanged = ActiveTogglesEvent::New();
    ScriptRef<GroupListener> listener = api::NewScriptObject<GroupListener>(GroupListenerClass());
    events->FirstActiveChanged->AddListener(
        api::EventCallback<ui::Toggle*>::Create(listener.Get(), api::FindOwnMethod(GroupListenerClass(), "First", 1)).Get());
    events->ActiveChanged->AddListener(
        api::EventCallback<ScriptArray*>::Create(listener.Get(), api::FindOwnMethod(GroupListenerClass(), "Active", 1)).Get());
    // OnEnable goes through Toggles at this point, so the array has to be in place before the
    // object becomes active.
    groupObject->SetActive(true);

    // Exactly one announcement also proves that the set-up and the enabling announced nothing.
    events->Notify(false);
    ASSERT_EQ(GroupListener::firsts.size(), 1u);
    EXPECT_EQ(GroupListener::firsts.back(), nullptr) << "no toggle on: none";
    EXPECT_TRUE(GroupListener::actives.back().empty());

    toggles[1]->set_isOn(true);
    EXPECT_EQ(GroupListener::firsts.back(), toggles[1].Get());
    EXPECT_EQ(GroupListener::actives.back(), std::vector<ScriptObject*>{ toggles[1].Get() });

    // A group that does not allow all toggles off announces only when forced (every change is).
    group->set_allowSwitchOff(false);
    const size_t before = GroupListener::firsts.size();
    events->Notify(false);
    EXPECT_EQ(GroupListener::firsts.size(), before);
    // Turning toggle 2 on makes the group turn toggle 1 off, and both are changes that can
    // announce. The count therefore only has to grow, and the last announcement is the one
    // compared.
    toggles[2]->set_isOn(true);
    EXPECT_GT(GroupListener::firsts.size(), before);
    EXPECT_EQ(GroupListener::actives.back(), std::vector<ScriptObject*>{ toggles[2].Get() });

    // Disabling runs OnDisable, which takes the listener off every toggle.
    events->set_enabled(false);
    const size_t disabled = GroupListener::firsts.size();
    toggles[0]->set_isOn(true);
    EXPECT_EQ(GroupListener::firsts.size(), disabled) << "a disabled component does not listen";
    // The lists hold bare pointers to toggles of this scope, so they are emptied before the scope
    // ends.
    GroupListener::firsts.clear();
    GroupListener::actives.clear();
}

TEST(PopEffect, PunchesTheWidthOnceAndEndsWhereItStarted)
{
    componenttest::ComponentScope scope;
    ScriptRef<api::GameObject> go = scope.MakeRectObject("Badge");
    ScriptRef<PopEffect> pop = Add<PopEffect>(go.Get(), "PopEffect");
    pop->Start();
    float widest = 1.0f;
    // Ten steps of 0.02 cover 0.2 seconds. The largest width is collected over all of them, since
    // the peak need not fall on a particular step.
    for (int frame = 0; frame < 10; ++frame)
    {
        GameKits::StepTweens(0.02f, 0.02f);
        const api::Vector3 scale = go->get_transform()->get_localScale();
        widest = std::max(widest, scale.x);
        EXPECT_FLOAT_EQ(scale.y, 1.0f) << "only the width pops";
        EXPECT_FLOAT_EQ(scale.z, 1.0f);
    }
    EXPECT_GT(widest, 1.05f);
    // The small margin covers float rounding; beyond it the width may not exceed the punch amount.
    EXPECT_LE(widest, 1.0f + lit::kPopAmount + 1e-4f);
    // One step of the full duration finishes the tween however far the loop has brought it.
    GameKits::StepTweens(lit::kPopSeconds, lit::kPopSeconds);
    EXPECT_NEAR(go->get_transform()->get_localScale().x, 1.0f, 1e-5f);
    EXPECT_EQ(GameKits::TableTweenStop(go.Get()), 0) << "one pop, over";
}
} // namespace smalluicomponentstests
