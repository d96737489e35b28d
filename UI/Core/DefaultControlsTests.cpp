/*
 * Builds every kind of control with no sprites and checks the hierarchy, sizes, wiring and colours
 * that come out. A tree is compared as a string of nested names, so one expected line covers the
 * names, the nesting and the sibling order. Each test opens a UICoreScope before it creates an
 * object. The remaining tests look closely at the image and button, at parenting with layers, and
 * at the references inside a dropdown.
 */
#include "UI/Testing/UICoreTestSupport.h"

using namespace uitest;
using namespace OrvexEngine::UI;
namespace api = OrvexEngine;

namespace defaultcontrolstests
{
// The canvas image, not the engine's image buffer of Runtime/Images, which a test file beside
// this one in a jumbo batch may see.
using OrvexEngine::UI::Image;

ScriptRef<api::RectTransform> ControlRectOf(api::GameObject* go) { return go->GetComponent<api::RectTransform>(); }

// The object's name and its children's, depth first: "Button(Text)".
std::string ShapeOf(api::GameObject* go)
{
    // Siblings are joined by a space and a nested level by brackets, so a toggle reads
    // "Toggle(Background(Checkmark) Label)". Swapping two siblings changes the string as surely as
    // renaming one.
    std::string shape = scriptapitest::Utf8(go->get_name());
    ScriptRef<api::Transform> t = go->get_transform();
    if (t->get_childCount() == 0)
        return shape;
    shape += "(";
    for (int32_t i = 0; i < t->get_childCount(); ++i)
        shape += (i > 0 ? " " : "") + ShapeOf(t->GetChild(i)->get_gameObject().Get());
    return shape + ")";
}

// Compares through the engine's object comparison rather than testing the returned pointer.
template<class T>
bool HasComponent(api::GameObject* go)
{
    return !api::Object::CompareObjects(go->GetComponent<T>().Get(), nullptr);
}

// The path starts below the object itself and may go several levels down, as in
// "Background/Checkmark". A path that matches nothing gives null. Inactive objects are found too,
// which the dropdown test needs because its template is switched off.
ScriptRef<api::GameObject> ChildAt(api::GameObject* go, const char* path)
{
    ScriptRef<api::Transform> found = go->get_transform()->Find(ScriptStringNew(path).Get());
    return found ? found->get_gameObject() : nullptr;
}

// Runs one table of builders, so a new control is covered by adding a row with its shape and size.
TEST(UIDefaultControls, EachBuilderMakesItsHierarchyAtItsSizeWithoutAnySprite)
{
    UICoreScope scope;
    using Builder = ScriptRef<api::GameObject> (*)(const DefaultControls::Resources&);
    struct Case
    {
        Builder build;
        const char* shape;
        Vector2 size;
    };
    // The size is the sizeDelta, which is measured against the span between the anchors. The
    // panel's (0, 0) therefore says that it adds nothing to that span.
    const Case cases[] = {
        { &DefaultControls::CreatePanel, "Panel", Vector2(0, 0) },
        { &DefaultControls::CreateButton, "Button(Text)", Vector2(160, 30) },
        { &DefaultControls::CreateText, "Text", Vector2(160, 30) },
        { &DefaultControls::CreateImage, "Image", Vector2(100, 100) },
        { &DefaultControls::CreateRawImage, "RawImage", Vector2(100, 100) },
        { &DefaultControls::CreateSlider, "Slider(Background Fill Area(Fill) Handle Slide Area(Handle))", Vector2(160, 20) },
        { &DefaultControls::CreateScrollbar, "Scrollbar(Sliding Area(Handle))", Vector2(160, 20) },
        { &DefaultControls::CreateToggle, "Toggle(Background(Checkmark) Label)", Vector2(160, 20) },
        { &DefaultControls::CreateInputField, "InputField(Placeholder Text)", Vector2(160, 30) },
        { &DefaultControls::CreateDropdown,
          "Dropdown(Label Arrow Template(Viewport(Content(Item(Item Background Item Checkmark Item Label))) Scrollbar(Sliding Area(Handle))))",
          Vector2(160, 30) },
        { &DefaultControls::CreateScrollView, "Scroll View(Viewport(Content) Scrollbar Horizontal(Sliding Area(Handle)) Scrollbar Vertical(Sliding Area(Handle)))",
          Vector2(200, 200) },
    };
    for (const Case& c : cases)
    {
        // Names the failing row by its shape, since the checks below are shared by all rows.
        SCOPED_TRACE(c.shape);
        ScriptRef<api::GameObject> root = c.build(DefaultControls::Resources{});
        EXPECT_EQ(c.shape, ShapeOf(root.Get()));
        EXPECT_EQ(c.size, ControlRectOf(root.Get())->get_sizeDelta());
        EXPECT_FALSE(root->get_transform()->get_parent());
        // Every graphic draws through a renderer of its own object.
        ScriptRef<ScriptArray> graphics = root->GetComponentsInChildren<Graphic>(true);
        // The search above passes true to include inactive objects; without it the graphics under
        // the dropdown's switched-off template would go unchecked.
        for (size_t i = 0; i < ScriptArrayLength(graphics.Get()); ++i)
            EXPECT_TRUE(HasComponent<api::CanvasRenderer>(graphics->At<Graphic*>(i)->get_gameObject().Get()));
        // The builders return unparented roots, so no parent would clean them up; the row destroys
        // its own at once.
        api::Object::DestroyImmediate(root.Get());
    }
}

TEST(UIDefaultControls, AnImageIsAHundredSquareWithNoSpriteAndAButtonHasItsGreysAndCaption)
{
    UICoreScope scope;
    ScriptRef<api::GameObject> image = DefaultControls::CreateImage(DefaultControls::Resources{});
    // An assert, not an expect, because the next line dereferences the component.
    ASSERT_TRUE(HasComponent<Image>(image.Get()));
    EXPECT_FALSE(image->GetComponent<Image>()->get_sprite());

    ScriptRef<api::GameObject> button = DefaultControls::CreateButton(DefaultControls::Resources{});
    ScriptRef<Button> control = button->GetComponent<Button>();
    ASSERT_TRUE(control);
    const ColorBlock colors = control->get_colors();
    // The greys are compared as exact floats, so these literals must match the ones the control is
    // given digit for digit.
    EXPECT_EQ(api::Color(1, 1, 1, 1), colors.m_NormalColor);
    EXPECT_EQ(api::Color(0.882f, 0.882f, 0.882f, 1), colors.m_HighlightedColor);
    EXPECT_EQ(api::Color(0.698f, 0.698f, 0.698f, 1), colors.m_PressedColor);
    EXPECT_EQ(api::Color(0.521f, 0.521f, 0.521f, 1), colors.m_DisabledColor);
    // The cast brings both sides to the same pointer type: the graphic the button tints must be
    // the image on its own object.
    EXPECT_EQ(button->GetComponent<Image>().Get(), static_cast<Graphic*>(control->get_targetGraphic().Get()));
    EXPECT_EQ(Image::Type::Sliced, button->GetComponent<Image>()->get_type());

    ScriptRef<Text> label = ChildAt(button.Get(), "Text")->GetComponent<Text>();
    EXPECT_EQ("Button", scriptapitest::Utf8(label->get_text()));
    EXPECT_EQ(api::TextAnchor::MiddleCenter, label->get_alignment());
    EXPECT_EQ(DefaultControls::TextColor(), label->get_color());
    ScriptRef<api::RectTransform> labelRect = ControlRectOf(label->get_gameObject().Get());
    // Anchors at opposite corners with a zero sizeDelta make the caption fill the button, 160 by
    // 30 here, and follow it when it is resized.
    EXPECT_EQ(Vector2(0, 0), labelRect->get_anchorMin());
    EXPECT_EQ(Vector2(1, 1), labelRect->get_anchorMax());
    EXPECT_EQ(Vector2(0, 0), labelRect->get_sizeDelta());
}

TEST(UIDefaultControls, ParentingAlignsTheLayerOfTheWholeHierarchyAndANullParentChangesNothing)
{
    UICoreScope scope;
    ScriptRef<api::GameObject> toggle = DefaultControls::CreateToggle(DefaultControls::Resources{});
    ScriptRef<api::GameObject> checkmark = ChildAt(toggle.Get(), "Background/Checkmark");
    ASSERT_TRUE(checkmark);
    // A layer that differs from the root's 0 shows whether the null-parent call below spreads the
    // root's layer to the descendants.
    checkmark->set_layer(3);
    DefaultControls::SetParentAndAlign(toggle.Get(), nullptr);
    EXPECT_FALSE(toggle->get_transform()->get_parent());
    EXPECT_EQ(0, toggle->get_layer());
    EXPECT_EQ(3, checkmark->get_layer());

    ScriptRef<api::GameObject> parent = scope.MakeRectObject("Parent");
    parent->set_layer(5);
    // The position is set before parenting, so the last check can tell a kept local placement from
    // a kept world position.
    ControlRectOf(toggle.Get())->set_anchoredPosition(Vector2(40, 50));
    DefaultControls::SetParentAndAlign(toggle.Get(), parent.Get());
    EXPECT_EQ(parent->get_transform().Get(), toggle->get_transform()->get_parent().Get());
    // Covers a grandchild as well as direct children, and the checkmark's earlier layer 3 must be
    // overwritten with 5.
    for (const char* path : { "Background", "Background/Checkmark", "Label" })
        EXPECT_EQ(5, ChildAt(toggle.Get(), path)->get_layer()) << path;
    EXPECT_EQ(5, toggle->get_layer());
    EXPECT_EQ(Vector2(40, 50), ControlRectOf(toggle.Get())->get_anchoredPosition()) << "the local placement is kept";
    api::Object::DestroyImmediate(toggle.Get());
}

// Checks the references by identity: template, caption, item text and scrollbar must be the very
// objects found at their paths under the root.
TEST(UIDefaultControls, TheDropdownIsWiredToItsTemplateCaptionAndThreeSampleOptions)
{
    UICoreScope scope;
    ScriptRef<api::GameObject> root = DefaultControls::CreateDropdown(DefaultControls::Resources{});
    ScriptRef<Dropdown> dropdown = root->GetComponent<Dropdown>();
    ASSERT_TRUE(dropdown);
    ScriptRef<api::GameObject> templateObject = ChildAt(root.Get(), "Template");
    EXPECT_EQ(ControlRectOf(templateObject.Get()).Get(), dropdown->get_template().Get());
    EXPECT_FALSE(templateObject->get_activeSelf());
    EXPECT_EQ(ChildAt(root.Get(), "Label")->GetComponent<Text>().Get(), dropdown->get_captionText().Get());
    EXPECT_EQ(ChildAt(root.Get(), "Template/Viewport/Content/Item/Item Label")->GetComponent<Text>().Get(), dropdown->get_itemText().Get());
    EXPECT_EQ(3u, api::ListCount(dropdown->get_options().Get()));
    // No value has been set, so the caption must already show the option at index 0.
    EXPECT_EQ("Option A", scriptapitest::Utf8(dropdown->get_captionText()->get_text()));
    ScriptRef<ScrollRect> scroll = templateObject->GetComponent<ScrollRect>();
    EXPECT_FALSE(scroll->get_horizontal());
    EXPECT_EQ(ChildAt(root.Get(), "Template/Scrollbar")->GetComponent<Scrollbar>().Get(), scroll->get_verticalScrollbar().Get());
    EXPECT_EQ(Scrollbar::Direction::BottomToTop, scroll->get_verticalScrollbar()->get_direction());
    EXPECT_FALSE(ChildAt(root.Get(), "Template/Viewport")->GetComponent<Mask>()->get_showMaskGraphic());
    api::Object::DestroyImmediate(root.Get());
}

} // namespace defaultcontrolstests
