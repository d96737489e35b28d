/*
 * Runs a default dropdown on an 800 x 600 overlay canvas and checks what opening, choosing,
 * dismissing, refilling and breaking it do to its list, its value and its listeners. Each test
 * makes a scope first and then a rig, which builds the canvas, the event system and the dropdown
 * and connects a probe. The probe appends every value it is told to one static list that all tests
 * share, so the list is cleared before the step being measured. Time moves only when a test runs
 * frames through the scope, which is how the fade and the delayed destruction are reached.
 */
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasFrameHooks.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/ScriptCollections.h"
#include "UI/Testing/UICoreTestSupport.h"

using namespace uitest;
using namespace OrvexEngine::UI;
namespace api = OrvexEngine;

namespace dropdowntests
{
// The canvas image, not the engine's image buffer of Runtime/Images, which a test file beside
// this one in a jumbo batch may see.
using OrvexEngine::UI::Image;

// One list for the whole process, because the probe is reached through a script callback and has
// no link back to the rig. It keeps its contents between tests until a rig's constructor clears
// it.
std::vector<int32_t>& ValueChanges()
{
    static std::vector<int32_t> changes;
    return changes;
}

// The listener of a dropdown's value changes.
struct ValueProbe : es::UIBehaviour
{
    void Changed(int32_t value) { ValueChanges().push_back(value); }
};

// Registered once, on the first call, and returned from the static afterwards. Changed has to be
// bound here because the rig looks it up by name and parameter count to build its callback.
ScriptClass* ValueProbeClass()
{
    static ScriptClass* klass = [] {
        ScriptImage* image = ScriptRegisterImage("Assembly-CSharp.dll");
        ScriptClass* c = ScriptRegisterClass(image, "UITests", "ValueProbe", api::ScriptClassOf<es::UIBehaviour>(), int32_t(sizeof(ValueProbe)));
        ScriptBindNativeClass<ValueProbe>(c);
        es::RegisterClassOps(c, es::ClassOpsOf<ValueProbe>());
        api::AddScriptMethod<&ValueProbe::Changed>(c, "Changed");
        return c;
    }();
    return klass;
}

ScriptRef<api::RectTransform> DropRectOf(api::GameObject* go) { return go->GetComponent<api::RectTransform>(); }
ScriptRef<api::RectTransform> DropRectOf(api::Component* c) { return c->GetComponent<api::RectTransform>(); }

// An overlay canvas of 800 x 600 with its raycaster, the event system, and a default dropdown
// (options A, B, C) placed at the anchor on the canvas, listened to.
struct DropdownRig
{
    // The scope must outlive the rig, since the event system and the objects come from it. An
    // anchor with y = 0 puts the dropdown 15 above the bottom edge of the canvas, leaving almost
    // no room below; with other anchors it sits exactly on the anchor.
    DropdownRig(UICoreScope& scope, Vector2 anchor = Vector2(0.5f, 0.5f))
        : events(scope)
    {
        canvasObject = scope.MakeRectObject("Canvas");
        canvas = canvasObject->AddComponent<api::Canvas>();
        static_cast<::UI::Canvas*>(GetNativeObjectOfWrapper(canvas.Get()))->m_RenderMode = ::UI::kRenderModeScreenSpaceOverlay;
        DropRectOf(canvasObject.Get())->set_sizeDelta(Vector2(800, 600));
        canvasObject->AddComponent<GraphicRaycaster>();
        root = DefaultControls::CreateDropdown(DefaultControls::Resources{});
        DefaultControls::SetParentAndAlign(root.Get(), canvasObject.Get());
        ScriptRef<api::RectTransform> rect = DropRectOf(root.Get());
        rect->set_anchorMin(anchor);
        rect->set_anchorMax(anchor);
        rect->set_anchoredPosition(Vector2(0, anchor.y == 0.0f ? 15.0f : 0.0f));
        dropdown = root->GetComponent<Dropdown>();
        ScriptRef<api::GameObject> listener = scope.MakeObject("Listener");
        ScriptRef<ValueProbe> probe = AddComponentOf<ValueProbe>(listener.Get(), ValueProbeClass());
        dropdown->get_onValueChanged()->AddListener(api::EventCallback<int32_t>::Create(probe.Get(), api::FindOwnMethod(ValueProbeClass(), "Changed", 1)).Get());
        scope.Frames(2);
        // Comes after the listener is connected and two frames have run, so nothing told during
        // set-up counts in a test.
        ValueChanges().clear();
    }
    ~DropdownRig()
    {
        // Its event system goes too: the next rig's must become the current one.
        api::Object::DestroyImmediate(events.root.Get());
        // The blocker is parented to the canvas, not to the dropdown, so destroying the root would
        // leave it behind. It is present when a test ends with the list still open.
        if (!api::Object::CompareObjects(dropdown->m_Blocker.Get(), nullptr))
            api::Object::DestroyImmediate(dropdown->m_Blocker.Get());
        api::Object::DestroyImmediate(root.Get());
    }

    // The index is not checked and the cast is static: assert ItemCount first. The items exist
    // only while a list is open or fading, in option order.
    DropdownItem* Item(size_t i) { return static_cast<DropdownItem*>(api::ListAt(dropdown->m_Items.Get(), i)); }
    size_t ItemCount() { return api::ListCount(dropdown->m_Items.Get()); }

    EventSystemRig events;
    ScriptRef<api::GameObject> canvasObject;
    ScriptRef<api::Canvas> canvas;
    ScriptRef<api::GameObject> root;
    ScriptRef<Dropdown> dropdown;
};

std::string CaptionOf(Dropdown* dropdown) { return scriptapitest::Utf8(dropdown->get_captionText()->get_text()); }

TEST(UIDropdown, OpeningShowsOneItemPerOptionFromTheTopWithTheValuesItemOnAndSelected)
{
    UICoreScope scope;
    DropdownRig rig(scope);
    // The middle option is used so that the chosen item has a neighbour on both sides and differs
    // from the initial value 0.
    rig.dropdown->set_value(1);
    ASSERT_EQ("Option B", CaptionOf(rig.dropdown.Get()));
    // Drops the 1 just told by set_value, so that the final check on the list proves that opening
    // by itself tells nothing.
    ValueChanges().clear();
    rig.dropdown->Show();
    ASSERT_EQ(3u, rig.ItemCount());
    ASSERT_TRUE(rig.dropdown->m_Dropdown);

    const char* const names[] = { "Item 0: Option A", "Item 1: Option B", "Item 2: Option C" };
    // Items are 20 apart, counted up from the lowest: 14, 14 + 20 = 34, 14 + 40 = 54. Option A
    // therefore has the largest y and is at the top.
    const float heights[] = { 54.0f, 34.0f, 14.0f };
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        DropdownItem* item = rig.Item(i);
        EXPECT_EQ(names[i], scriptapitest::Utf8(item->get_gameObject()->get_name()));
        // Skips the eight characters of "Item 0: ", leaving "Option A", the text the item should
        // show.
        EXPECT_EQ(std::string(names[i]).substr(8), scriptapitest::Utf8(item->m_Text->get_text()));
        EXPECT_EQ(i == 1, item->m_Toggle->get_isOn());
        EXPECT_FLOAT_EQ(heights[i], item->get_rectTransform()->get_anchoredPosition().y);
        const OrvexEngine::UI::Navigation nav = item->m_Toggle->get_navigation();
        EXPECT_EQ(OrvexEngine::UI::Navigation::Mode::Explicit, nav.m_Mode);
        // The links are explicit and do not wrap: the first item has nothing above it and the last
        // nothing below. Item 1 must point to the toggles of items 0 and 2.
        EXPECT_EQ(i > 0 ? static_cast<Selectable*>(rig.Item(i - 1)->m_Toggle.Get()) : nullptr, nav.m_SelectOnUp.Get());
        EXPECT_EQ(i < 2 ? static_cast<Selectable*>(rig.Item(i + 1)->m_Toggle.Get()) : nullptr, nav.m_SelectOnDown.Get());
    }
    EXPECT_EQ(rig.Item(1)->get_gameObject().Get(), rig.events.system->get_currentSelectedGameObject().Get());
    // The list shrinks from the template's 150 to its three items' 68.
    EXPECT_FLOAT_EQ(68.0f, DropRectOf(rig.dropdown->m_Dropdown.Get())->get_rect().get_height());
    // The open list is a copy, so the template itself has to stay inactive while the list is
    // shown.
    EXPECT_FALSE(rig.dropdown->m_Template->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(ValueChanges().empty());
}

TEST(UIDropdown, SettingTheValueClampsItAndTellsOnlyChanges)
{
    UICoreScope scope;
    // The rule that an unchanged value or an empty dropdown does nothing holds only while playing,
    // so the cases below mean nothing otherwise.
    ASSERT_TRUE(api::Application::get_isPlaying());
    struct Case
    {
        bool clearOptions;
        int32_t value;
        int32_t stored;
        std::vector<int32_t> told;
    };
    // With three options and a current value of 0: 0 is equal and ignored, and 7 is clamped to 2
    // and told. -4 differs from 0, so it passes the equality check, is clamped to 0 and is told as
    // 0 although the stored value stays the same. Without options, 1 is ignored.
    const Case cases[] = {
        { false, 0, 0, {} },
        { false, 7, 2, { 2 } },
        { false, -4, 0, { 0 } },
        { true, 1, 0, {} },
    };
    // A new rig for each case brings the value back to 0 and empties the list of told values, so
    // no case depends on the one before.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        DropdownRig rig(scope);
        if (c.clearOptions)
            rig.dropdown->ClearOptions();
        rig.dropdown->set_value(c.value);
        EXPECT_EQ(c.stored, rig.dropdown->get_value());
        EXPECT_EQ(c.told, ValueChanges());
    }
}

TEST(UIDropdown, ChoosingAnItemSetsTheValueAndClosesTheListWhichGoesAfterTheFade)
{
    UICoreScope scope;
    struct Case
    {
        size_t chosen;
        std::vector<int32_t> told;
    };
    // Option 0 is already the value and its toggle is already on. Clicking it must still close the
    // list, as the item reacts to either toggle state, but the value does not change and nobody is
    // told.
    const Case cases[] = { { 2, { 2 } }, { 0, {} } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.chosen);
        DropdownRig rig(scope);
        rig.dropdown->Show();
        // Kept apart from the dropdown's own reference, which is cleared when the list goes, so
        // the destroyed object can still be examined.
        ScriptRef<api::GameObject> list = rig.dropdown->m_Dropdown;
        ASSERT_EQ(3u, rig.ItemCount());
        // The engine's click on the item's toggle.
        rig.Item(c.chosen)->m_Toggle->OnPointerClick(es::PointerEventData::New(rig.events.system.Get()).Get());
        EXPECT_EQ(int32_t(c.chosen), rig.dropdown->get_value());
        EXPECT_EQ(c.told, ValueChanges());
        // Closing drops the blocker and returns the selection to the dropdown at once; only the
        // list remains for the fade.
        EXPECT_FALSE(rig.dropdown->m_Blocker);
        EXPECT_EQ(rig.root.Get(), rig.events.system->get_currentSelectedGameObject().Get());
        rig.dropdown->Show();
        EXPECT_EQ(list.Get(), rig.dropdown->m_Dropdown.Get()) << "no second list while the first fades";
        // Ten frames of 0.02 s make 0.2 s, past the 0.15 s after which the list is destroyed.
        scope.Frames(10, 0.02);
        EXPECT_TRUE(api::Object::CompareObjects(list.Get(), nullptr)) << "destroyed 0.15 real seconds after closing";
        EXPECT_FALSE(rig.dropdown->m_Dropdown);
        EXPECT_EQ(0u, rig.ItemCount());
    }
}

TEST(UIDropdown, TheBlockerSitsJustBelowTheListAndATapOnItClosesTheList)
{
    UICoreScope scope;
    DropdownRig rig(scope);
    rig.dropdown->Show();
    ScriptRef<api::GameObject> blocker = rig.dropdown->m_Blocker;
    ASSERT_TRUE(blocker);
    ScriptRef<api::Canvas> blockerCanvas = blocker->GetComponent<api::Canvas>();
    EXPECT_TRUE(blockerCanvas->get_overrideSorting());
    EXPECT_EQ(30000, rig.dropdown->m_Dropdown->GetComponent<api::Canvas>()->get_sortingOrder());
    EXPECT_EQ(29999, blockerCanvas->get_sortingOrder());
    EXPECT_EQ(rig.canvasObject->get_transform().Get(), blocker->get_transform()->get_parent().Get());
    // Fully transparent, yet still a graphic that the raycaster can hit, which is what lets it
    // catch the tap.
    EXPECT_EQ(api::Color(0, 0, 0, 0), blocker->GetComponent<Image>()->get_color());

    // A tap far from the dropdown and its list lands on the blocker only.
    // The graphics rebuild and the engine numbers the renderers' depths as it batches the
    // canvases before drawing them: a graphic without a depth is not hit.
    scope.Frame(0.02);
    scope.RenderCanvases();
    ::UI::WillRenderCanvases();
    // The press and the release are given in separate frames, so that the event system processes
    // each and makes a click of the pair.
    scope.Touch(0, Vector2(30, 30), api::TouchPhase::Began);
    scope.Frame(0.02);
    scope.Touch(0, Vector2(30, 30), api::TouchPhase::Ended);
    scope.Frame(0.02);
    EXPECT_TRUE(api::Object::CompareObjects(blocker.Get(), nullptr)) << "the blocker goes at once";
    scope.Frames(10, 0.02);
    EXPECT_FALSE(rig.dropdown->m_Dropdown);
    // Dismissing the list through the blocker is not a choice: the value stays and no listener
    // hears of it.
    EXPECT_TRUE(ValueChanges().empty());
}

TEST(UIDropdown, AListThatWouldLeaveTheCanvasBelowOpensUpwards)
{
    UICoreScope scope;
    // At 0.5 the dropdown has about 300 units of canvas below it and the 68-unit list fits. At 0
    // it sits 15 above the edge, so the list has to flip.
    for (const float anchorY : { 0.5f, 0.0f })
    {
        SCOPED_TRACE(anchorY);
        DropdownRig rig(scope, Vector2(0.5f, anchorY));
        rig.dropdown->Show();
        ScriptRef<api::RectTransform> list = DropRectOf(rig.dropdown->m_Dropdown.Get());
        const bool flipped = anchorY == 0.0f;
        // Flipping mirrors the vertical pivot and anchors: the pivot goes from 1 to 0 and the
        // lower anchor from 0 to 1, so the list grows upwards from the dropdown's top.
        EXPECT_EQ(flipped ? 0.0f : 1.0f, list->get_pivot().y);
        EXPECT_EQ(0.5f, list->get_pivot().x) << "the other axis is left alone";
        EXPECT_EQ(flipped ? 1.0f : 0.0f, list->get_anchorMin().y);
    }
}

TEST(UIDropdown, AnInvalidTemplateLogsAndStaysClosedUntilItIsMended)
{
    UICoreScope scope;
    DropdownRig rig(scope);
    ScriptRef<api::GameObject> templateObject = rig.dropdown->m_Template->get_gameObject();
    // The argument includes inactive objects; the template is inactive, so the search would miss
    // its toggle without it.
    ScriptRef<Toggle> itemToggle = templateObject->GetComponentInChildren<Toggle>(true);
    ScriptRef<api::GameObject> item = itemToggle->get_gameObject();
    ScriptRef<api::Transform> itemParent = item->get_transform()->get_parent();

    struct Case
    {
        const char* name;
        void (*breakIt)(api::GameObject* templateObject, api::GameObject* item);
    };
    const Case cases[] = {
        { "no toggle", [](api::GameObject*, api::GameObject* it) { it->get_transform()->SetParent(nullptr, false); } },
        { "the toggle on the template itself", [](api::GameObject* t, api::GameObject* it) {
             // The item's toggle is taken out first, so the one on the template is the only one
             // found. An item may not be the template itself.
             it->get_transform()->SetParent(nullptr, false);
             t->AddComponent<Toggle>();
         } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.breakIt(templateObject.Get(), item.Get());
        {
            // The capture covers Show alone, so messages from breaking or mending the template
            // cannot alter the count of one.
            LogCapture log;
            rig.dropdown->Show();
            ASSERT_EQ(1u, log.Entries().size());
            EXPECT_EQ(kLogTypeError, log.Entries()[0].type);
        }
        EXPECT_FALSE(rig.dropdown->m_Dropdown);
        EXPECT_FALSE(templateObject->get_activeSelf());
        // Mended: the item back in place, no toggle on the template.
        if (ScriptRef<Toggle> extra = templateObject->GetComponent<Toggle>())
            api::Object::DestroyImmediate(extra.Get());
        // Passing false keeps the item's local placement, so it returns to its parent with its
        // original layout.
        item->get_transform()->SetParent(itemParent.Get(), false);
        item->get_transform()->SetAsFirstSibling();
    }
    // Opening after two failures shows that a rejected template is examined again at the next Show
    // and not refused for good.
    rig.dropdown->Show();
    EXPECT_TRUE(rig.dropdown->m_Dropdown);
    EXPECT_EQ(3u, rig.ItemCount());
}

TEST(UIDropdown, RefreshingWithoutOptionsShowsAnEmptyCaptionAndHidesTheCaptionImage)
{
    UICoreScope scope;
    DropdownRig rig(scope);
    ScriptRef<api::GameObject> imageObject = scope.MakeRectObject("Caption Image", rig.root.Get());
    imageObject->AddComponent<api::CanvasRenderer>();
    ScriptRef<Image> captionImage = imageObject->AddComponent<Image>();
    rig.dropdown->set_captionImage(captionImage.Get());
    // Assigning the caption image refreshes the display at once, without a call to
    // RefreshShownValue.
    EXPECT_FALSE(captionImage->get_enabled()) << "no sprite in option A";
    rig.dropdown->ClearOptions();
    EXPECT_EQ("", CaptionOf(rig.dropdown.Get()));
    EXPECT_FALSE(captionImage->get_enabled());
    ScriptRef<ScriptList> texts = api::NewScriptList(ScriptGetCorlibClasses().string);
    api::ListAdd(texts.Get(), ScriptStringNew("Only").Get());
    // The value is still 0 after clearing, so the first text appended becomes the caption without
    // set_value being called.
    rig.dropdown->AddOptionTexts(texts.Get());
    EXPECT_EQ("Only", CaptionOf(rig.dropdown.Get()));
}

} // namespace dropdowntests
