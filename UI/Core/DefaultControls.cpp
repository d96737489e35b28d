/*
 * Builds ready-made UI controls as small trees of game objects and returns the root of each. A
 * builder creates the root and its children, adds graphics and the control component, links the
 * component to the parts it drives, and sets the rectangles. Children take their parent's layer
 * when they are attached. CreateDropdown and CreateScrollView reuse CreateScrollbar and then
 * rename, attach and reshape its result. The caller receives an unparented root and places it, for
 * which SetParentAndAlign can be used.
 */
#include "UI/Core/DefaultControls.h"

#include "ScriptApi/Core/ScriptCollections.h"
#include "ScriptApi/Input/RectTransform.h"
#include "UI/Controls/Controls.h"
#include "UI/Core/Button.h"
#include "UI/Core/Dropdown.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Mask.h"
#include "UI/Graphics/Text.h"

namespace OrvexEngine::UI
{
namespace defaultcontrols_detail
{
// Asks the object system instead of testing the pointer, so whatever it treats as equal to null
// counts as not live.
bool Live(Object* object) { return !Object::CompareObjects(object, nullptr); }

ScriptRef<ScriptString> Str(const char* text) { return ScriptStringNew(text); }

ScriptRef<RectTransform> RectOf(GameObject* go) { return go->GetComponent<RectTransform>(); }

// The RectTransform type is passed to the constructor, so the object has its rectangle from the
// start; the size is set through it right away without a null check.
ScriptRef<GameObject> CreateRoot(const char* name, Vector2 size)
{
    ScriptRef<ScriptArray> types = ScriptArrayNew(ScriptGetCorlibClasses().type, 1);
    types->At<ScriptObject*>(0) = ScriptClassGetTypeObject(ScriptClassOf<RectTransform>());
    ScriptRef<GameObject> root = GameObject::New(Str(name).Get(), types.Get());
    RectOf(root.Get())->set_sizeDelta(size);
    return root;
}

// The 100 by 100 size is provisional: the builders below lay out each child again after creating
// it.
ScriptRef<GameObject> CreateUIObject(const char* name, GameObject* parent)
{
    ScriptRef<GameObject> go = CreateRoot(name, Vector2(100.0f, 100.0f));
    DefaultControls::SetParentAndAlign(go.Get(), parent);
    return go;
}

// Sets the object first and then descends through its children, so a whole attached subtree ends
// up on one layer. An object without children ends the recursion.
void SetLayerRecursively(GameObject* go, int32_t layer)
{
    go->set_layer(layer);
    ScriptRef<Transform> t = go->get_transform();
    for (int32_t i = 0; i < t->get_childCount(); ++i)
        SetLayerRecursively(t->GetChild(i)->get_gameObject().Get(), layer);
}

// A graphic draws through its object's canvas renderer, which nothing else adds.
template<class T>
ScriptRef<T> AddGraphic(GameObject* go)
{
    // Checked first so that an object which already has a renderer does not get a second one.
    if (!Live(go->GetComponent<CanvasRenderer>().Get()))
        go->AddComponent<CanvasRenderer>();
    return go->AddComponent<T>();
}

ScriptRef<Image> AddImage(GameObject* go, Sprite* sprite)
{
    ScriptRef<Image> image = AddGraphic<Image>(go);
    image->set_sprite(sprite);
    return image;
}

// An image whose sprite's borders keep their size.
ScriptRef<Image> AddSlicedImage(GameObject* go, Sprite* sprite, Color color)
{
    ScriptRef<Image> image = AddImage(go, sprite);
    image->set_type(Image::Type::Sliced);
    image->set_color(color);
    return image;
}

ScriptRef<Text> AddText(GameObject* go, const char* caption)
{
    ScriptRef<Text> text = AddGraphic<Text>(go);
    // Null and empty differ here: null leaves the component's text untouched for the caller to
    // fill in later, while "" assigns an empty string.
    if (caption != nullptr)
        text->set_text(Str(caption).Get());
    text->set_color(DefaultControls::TextColor());
    text->AssignDefaultFont();
    return text;
}

// With the anchors on the parent's corners, sizeDelta is the difference from the parent's size, so
// zero makes both sizes equal. The anchored position is left alone; CreatePanel resets it itself.
void Stretch(RectTransform* rect)
{
    rect->set_anchorMin(Vector2(0.0f, 0.0f));
    rect->set_anchorMax(Vector2(1.0f, 1.0f));
    rect->set_sizeDelta(Vector2(0.0f, 0.0f));
}

void SetAnchors(RectTransform* rect, Vector2 min, Vector2 max)
{
    rect->set_anchorMin(min);
    rect->set_anchorMax(max);
}
} // namespace defaultcontrols_detail

using namespace defaultcontrols_detail;

void DefaultControls::SetParentAndAlign(GameObject* child, GameObject* parent)
{
    // Without a live parent the child keeps both its place in the hierarchy and its layer.
    if (parent == nullptr || !Live(parent))
        return;
    // Passing false keeps the local placement rather than the world placement, so the rectangle
    // values are read relative to the new parent.
    child->get_transform()->SetParent(parent->get_transform().Get(), false);
    SetLayerRecursively(child, parent->get_layer());
}

// get_colors returns a copy, so the edited block has to be written back with set_colors. The
// normal colour, multiplier and fade time stay as the selectable had them. The disabled colour is
// opaque here, unlike the half-transparent one in the default block.
void DefaultControls::SetDefaultColorTransitionValues(Selectable* selectable)
{
    ColorBlock colors = selectable->get_colors();
    colors.m_HighlightedColor = Color(0.882f, 0.882f, 0.882f, 1.0f);
    colors.m_PressedColor = Color(0.698f, 0.698f, 0.698f, 1.0f);
    colors.m_DisabledColor = Color(0.521f, 0.521f, 0.521f, 1.0f);
    selectable->set_colors(colors);
}

ScriptRef<GameObject> DefaultControls::CreatePanel(const Resources& resources)
{
    ScriptRef<GameObject> panel = CreateRoot("Panel", ThickElementSize());
    ScriptRef<RectTransform> rect = RectOf(panel.Get());
    // Replaces the size given to CreateRoot: a panel fills whatever parent it is later attached
    // to.
    Stretch(rect.Get());
    rect->set_anchoredPosition(Vector2(0.0f, 0.0f));
    AddSlicedImage(panel.Get(), resources.background.Get(), PanelColor());
    return panel;
}

ScriptRef<GameObject> DefaultControls::CreateButton(const Resources& resources)
{
    ScriptRef<GameObject> button = CreateRoot("Button", ThickElementSize());
    ScriptRef<GameObject> label = CreateUIObject("Text", button.Get());
    AddSlicedImage(button.Get(), resources.standard.Get(), DefaultSelectableColor());
    ScriptRef<Button> control = button->AddComponent<Button>();
    SetDefaultColorTransitionValues(control.Get());
    ScriptRef<Text> text = AddText(label.Get(), "Button");
    text->set_alignment(TextAnchor::MiddleCenter);
    // The label covers the whole button, so the centred alignment places the caption in the
    // button's middle.
    Stretch(RectOf(label.Get()).Get());
    return button;
}

ScriptRef<GameObject> DefaultControls::CreateText(const Resources&)
{
    ScriptRef<GameObject> go = CreateRoot("Text", ThickElementSize());
    AddText(go.Get(), "New Text");
    return go;
}

ScriptRef<GameObject> DefaultControls::CreateImage(const Resources&)
{
    ScriptRef<GameObject> go = CreateRoot("Image", ImageElementSize());
    // Neither a sprite nor a colour is assigned, so the image keeps the component's own defaults.
    AddGraphic<Image>(go.Get());
    return go;
}

ScriptRef<GameObject> DefaultControls::CreateRawImage(const Resources&)
{
    ScriptRef<GameObject> go = CreateRoot("RawImage", ImageElementSize());
    AddGraphic<RawImage>(go.Get());
    return go;
}

ScriptRef<GameObject> DefaultControls::CreateSlider(const Resources& resources)
{
    // The fill and the handle each sit in an area of their own, which lets the two travel ranges
    // be inset separately from the slider's edges.
    ScriptRef<GameObject> root = CreateRoot("Slider", ThinElementSize());
    ScriptRef<GameObject> background = CreateUIObject("Background", root.Get());
    ScriptRef<GameObject> fillArea = CreateUIObject("Fill Area", root.Get());
    ScriptRef<GameObject> fill = CreateUIObject("Fill", fillArea.Get());
    ScriptRef<GameObject> handleArea = CreateUIObject("Handle Slide Area", root.Get());
    ScriptRef<GameObject> handle = CreateUIObject("Handle", handleArea.Get());

    AddSlicedImage(background.Get(), resources.background.Get(), DefaultSelectableColor());
    ScriptRef<RectTransform> backgroundRect = RectOf(background.Get());
    // Anchors at a quarter and three quarters of the height with no extra size give a bar half as
    // tall as the slider.
    SetAnchors(backgroundRect.Get(), Vector2(0.0f, 0.25f), Vector2(1.0f, 0.75f));
    backgroundRect->set_sizeDelta(Vector2(0.0f, 0.0f));

    ScriptRef<RectTransform> fillAreaRect = RectOf(fillArea.Get());
    SetAnchors(fillAreaRect.Get(), Vector2(0.0f, 0.25f), Vector2(1.0f, 0.75f));
    // With a centred pivot, a width 20 smaller than the slider leaves 10 free on each side, and
    // the shift of -5 turns that into 5 on the left and 15 on the right.
    fillAreaRect->set_anchoredPosition(Vector2(-5.0f, 0.0f));
    fillAreaRect->set_sizeDelta(Vector2(-20.0f, 0.0f));

    AddSlicedImage(fill.Get(), resources.standard.Get(), DefaultSelectableColor());
    // Adds 10 to the width between the fill's anchors, 5 on each side. When its left anchor is at
    // the area's left edge, this cancels the area's inset of 5 and the fill starts flush with the
    // slider.
    RectOf(fill.Get())->set_sizeDelta(Vector2(10.0f, 0.0f));

    ScriptRef<RectTransform> handleAreaRect = RectOf(handleArea.Get());
    // The area loses 10 on each side, half the handle's width of 20, so a handle centred on either
    // end of it stops flush with the slider's edge.
    handleAreaRect->set_sizeDelta(Vector2(-20.0f, 0.0f));
    SetAnchors(handleAreaRect.Get(), Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f));

    ScriptRef<Image> handleImage = AddImage(handle.Get(), resources.knob.Get());
    handleImage->set_color(DefaultSelectableColor());
    RectOf(handle.Get())->set_sizeDelta(Vector2(20.0f, 0.0f));

    ScriptRef<Slider> slider = root->AddComponent<Slider>();
    // The slider is linked to rectangles inside its own tree, so both parts have to exist by now.
    // The handle's image, not the bar, is the target graphic that takes the state colours.
    slider->set_fillRect(RectOf(fill.Get()).Get());
    slider->set_handleRect(RectOf(handle.Get()).Get());
    slider->set_targetGraphic(handleImage.Get());
    slider->set_direction(Slider::Direction::LeftToRight);
    SetDefaultColorTransitionValues(slider.Get());
    return root;
}

ScriptRef<GameObject> DefaultControls::CreateScrollbar(const Resources& resources)
{
    ScriptRef<GameObject> root = CreateRoot("Scrollbar", ThinElementSize());
    ScriptRef<GameObject> slidingArea = CreateUIObject("Sliding Area", root.Get());
    ScriptRef<GameObject> handle = CreateUIObject("Handle", slidingArea.Get());

    AddSlicedImage(root.Get(), resources.background.Get(), DefaultSelectableColor());
    ScriptRef<Image> handleImage = AddSlicedImage(handle.Get(), resources.standard.Get(), DefaultSelectableColor());

    ScriptRef<RectTransform> slidingRect = RectOf(slidingArea.Get());
    // The area is 10 smaller than the scrollbar on every side and the handle adds 20 to the span
    // of its anchors. A handle anchored across the whole area of a bar W wide is therefore W - 20
    // + 20 = W, covering the bar exactly.
    slidingRect->set_sizeDelta(Vector2(-20.0f, -20.0f));
    SetAnchors(slidingRect.Get(), Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f));
    RectOf(handle.Get())->set_sizeDelta(Vector2(20.0f, 20.0f));

    ScriptRef<Scrollbar> scrollbar = root->AddComponent<Scrollbar>();
    scrollbar->set_handleRect(RectOf(handle.Get()).Get());
    scrollbar->set_targetGraphic(handleImage.Get());
    SetDefaultColorTransitionValues(scrollbar.Get());
    return root;
}

ScriptRef<GameObject> DefaultControls::CreateToggle(const Resources& resources)
{
    ScriptRef<GameObject> root = CreateRoot("Toggle", ThinElementSize());
    ScriptRef<GameObject> background = CreateUIObject("Background", root.Get());
    ScriptRef<GameObject> checkmark = CreateUIObject("Checkmark", background.Get());
    ScriptRef<GameObject> label = CreateUIObject("Label", root.Get());

    ScriptRef<Toggle> toggle = root->AddComponent<Toggle>();
    toggle->set_isOn(true);

    ScriptRef<Image> backgroundImage = AddSlicedImage(background.Get(), resources.standard.Get(), DefaultSelectableColor());
    ScriptRef<Image> checkmarkImage = AddImage(checkmark.Get(), resources.checkmark.Get());
    AddText(label.Get(), "Toggle");

    // Two images with separate roles: the checkmark is the toggle's graphic for the on state, and
    // the box behind it takes the state colours.
    toggle->graphic = ScriptRef<Graphic>(checkmarkImage.Get());
    toggle->set_targetGraphic(backgroundImage.Get());
    SetDefaultColorTransitionValues(toggle.Get());

    ScriptRef<RectTransform> backgroundRect = RectOf(background.Get());
    // Both anchors are on the root's top left corner. With a centred pivot, a 20 by 20 box at (10,
    // -10) spans 0 to 20 across and 0 to 20 down, touching that corner.
    SetAnchors(backgroundRect.Get(), Vector2(0.0f, 1.0f), Vector2(0.0f, 1.0f));
    backgroundRect->set_anchoredPosition(Vector2(10.0f, -10.0f));
    backgroundRect->set_sizeDelta(Vector2(20.0f, 20.0f));

    ScriptRef<RectTransform> checkmarkRect = RectOf(checkmark.Get());
    SetAnchors(checkmarkRect.Get(), Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f));
    checkmarkRect->set_anchoredPosition(Vector2(0.0f, 0.0f));
    checkmarkRect->set_sizeDelta(Vector2(20.0f, 20.0f));

    ScriptRef<RectTransform> labelRect = RectOf(label.Get());
    SetAnchors(labelRect.Get(), Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f));
    // Starts 3 past the right edge of the 20 wide box. The remaining margins are 1 at the bottom,
    // 5 on the right and 2 at the top.
    labelRect->set_offsetMin(Vector2(23.0f, 1.0f));
    labelRect->set_offsetMax(Vector2(-5.0f, -2.0f));
    return root;
}

ScriptRef<GameObject> DefaultControls::CreateInputField(const Resources& resources)
{
    ScriptRef<GameObject> root = CreateRoot("InputField", ThickElementSize());
    ScriptRef<GameObject> placeholder = CreateUIObject("Placeholder", root.Get());
    ScriptRef<GameObject> textObject = CreateUIObject("Text", root.Get());

    AddSlicedImage(root.Get(), resources.inputField.Get(), DefaultSelectableColor());
    ScriptRef<InputField> field = root->AddComponent<InputField>();
    SetDefaultColorTransitionValues(field.Get());

    ScriptRef<Text> text = AddText(textObject.Get(), "");
    text->set_supportRichText(false);

    ScriptRef<Text> prompt = AddText(placeholder.Get(), "Enter text...");
    prompt->set_fontStyle(FontStyle::Italic);
    // The prompt takes the typed text's colour with half its alpha, so an alpha of 1 becomes 0.5.
    // It is derived from the component, so it follows a change to TextColor.
    Color promptColor = text->get_color();
    promptColor.a *= 0.5f;
    prompt->set_color(promptColor);

    // Prompt and typed text share one rectangle, so the text appears where the prompt stood.
    // Stretch has to come first, since it resets the size that the offsets then define: margins of
    // 10 left and right, 6 below and 7 above.
    for (GameObject* go : { textObject.Get(), placeholder.Get() })
    {
        ScriptRef<RectTransform> rect = RectOf(go);
        Stretch(rect.Get());
        rect->set_offsetMin(Vector2(10.0f, 6.0f));
        rect->set_offsetMax(Vector2(-10.0f, -7.0f));
    }

    field->set_textComponent(text.Get());
    field->set_placeholder(prompt.Get());
    return root;
}

ScriptRef<GameObject> DefaultControls::CreateDropdown(const Resources& resources)
{
    // The template holds the viewport and a scrollbar, the viewport holds the content, and the
    // content holds a single item with its background, checkmark and label. Parents are created
    // before their children because CreateUIObject attaches at once.
    ScriptRef<GameObject> root = CreateRoot("Dropdown", ThickElementSize());
    ScriptRef<GameObject> label = CreateUIObject("Label", root.Get());
    ScriptRef<GameObject> arrow = CreateUIObject("Arrow", root.Get());
    ScriptRef<GameObject> templateObject = CreateUIObject("Template", root.Get());
    ScriptRef<GameObject> viewport = CreateUIObject("Viewport", templateObject.Get());
    ScriptRef<GameObject> content = CreateUIObject("Content", viewport.Get());
    ScriptRef<GameObject> item = CreateUIObject("Item", content.Get());
    ScriptRef<GameObject> itemBackground = CreateUIObject("Item Background", item.Get());
    ScriptRef<GameObject> itemCheckmark = CreateUIObject("Item Checkmark", item.Get());
    ScriptRef<GameObject> itemLabel = CreateUIObject("Item Label", item.Get());

    ScriptRef<GameObject> scrollbarObject = CreateScrollbar(resources);
    scrollbarObject->set_name(Str("Scrollbar").Get());
    // The scrollbar comes back as a finished tree, so the recursive layer change also reaches its
    // sliding area and handle.
    SetParentAndAlign(scrollbarObject.Get(), templateObject.Get());
    ScriptRef<Scrollbar> scrollbar = scrollbarObject->GetComponent<Scrollbar>();
    scrollbar->SetDirection(Scrollbar::Direction::BottomToTop, true);
    ScriptRef<RectTransform> scrollbarRect = RectOf(scrollbarObject.Get());
    SetAnchors(scrollbarRect.Get(), Vector2(1.0f, 0.0f), Vector2(1.0f, 1.0f));
    scrollbarRect->set_pivot(Vector2(1.0f, 1.0f));
    // Read after SetDirection: x is kept as the bar's thickness, and y becomes 0 so that the
    // height follows the anchors along the right edge.
    scrollbarRect->set_sizeDelta(Vector2(scrollbarRect->get_sizeDelta().x, 0.0f));

    ScriptRef<Text> itemLabelText = AddText(itemLabel.Get(), nullptr);
    itemLabelText->set_alignment(TextAnchor::MiddleLeft);
    ScriptRef<Image> itemBackgroundImage = AddGraphic<Image>(itemBackground.Get());
    itemBackgroundImage->set_color(Color(245.0f / 255.0f, 245.0f / 255.0f, 245.0f / 255.0f, 1.0f));
    ScriptRef<Image> itemCheckmarkImage = AddImage(itemCheckmark.Get(), resources.checkmark.Get());
    ScriptRef<Toggle> itemToggle = item->AddComponent<Toggle>();
    itemToggle->set_targetGraphic(itemBackgroundImage.Get());
    itemToggle->graphic = ScriptRef<Graphic>(itemCheckmarkImage.Get());
    itemToggle->set_isOn(true);
    SetDefaultColorTransitionValues(itemToggle.Get());

    AddSlicedImage(templateObject.Get(), resources.standard.Get(), DefaultSelectableColor());
    ScriptRef<ScrollRect> scrollRect = templateObject->AddComponent<ScrollRect>();
    scrollRect->set_content(RectOf(content.Get()).Get());
    scrollRect->set_viewport(RectOf(viewport.Get()).Get());
    scrollRect->set_horizontal(false);
    scrollRect->set_movementType(ScrollRect::MovementType::Clamped);
    scrollRect->set_verticalScrollbar(scrollbar.Get());
    scrollRect->set_verticalScrollbarVisibility(ScrollRect::ScrollbarVisibility::AutoHideAndExpandViewport);
    scrollRect->set_verticalScrollbarSpacing(-3.0f);

    // The mask takes its shape from this image, so the image is needed even though showMaskGraphic
    // then keeps it from being drawn.
    AddSlicedImage(viewport.Get(), resources.mask.Get(), DefaultSelectableColor());
    ScriptRef<Mask> viewportMask = viewport->AddComponent<Mask>();
    viewportMask->set_showMaskGraphic(false);

    ScriptRef<Text> labelText = AddText(label.Get(), nullptr);
    labelText->set_alignment(TextAnchor::MiddleLeft);
    AddImage(arrow.Get(), resources.dropdown.Get());

    ScriptRef<Image> rootImage = AddSlicedImage(root.Get(), resources.standard.Get(), DefaultSelectableColor());
    ScriptRef<Dropdown> dropdown = root->AddComponent<Dropdown>();
    dropdown->set_targetGraphic(rootImage.Get());
    SetDefaultColorTransitionValues(dropdown.Get());
    dropdown->set_template(RectOf(templateObject.Get()).Get());
    dropdown->set_captionText(labelText.Get());
    dropdown->set_itemText(itemLabelText.Get());

    static const char* const kSampleOptions[] = { "Option A", "Option B", "Option C" };
    // The item label was created without a caption; the first sample gives the template row some
    // text.
    itemLabelText->set_text(Str(kSampleOptions[0]).Get());
    ScriptRef<ScriptList> options = dropdown->get_options();
    // The options go straight into the list that get_options returns, without passing through a
    // setter, so the caption is refreshed explicitly once all three are in.
    for (const char* option : kSampleOptions)
        ListAdd(options.Get(), OptionData::New(Str(option).Get()).Get());
    dropdown->RefreshShownValue();

    ScriptRef<RectTransform> labelRect = RectOf(label.Get());
    SetAnchors(labelRect.Get(), Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f));
    labelRect->set_offsetMin(Vector2(10.0f, 6.0f));
    // The right margin of 25 makes room for the arrow: 20 wide and centred 15 from the right edge,
    // it occupies the strip from 25 to 5.
    labelRect->set_offsetMax(Vector2(-25.0f, -7.0f));

    ScriptRef<RectTransform> arrowRect = RectOf(arrow.Get());
    SetAnchors(arrowRect.Get(), Vector2(1.0f, 0.5f), Vector2(1.0f, 0.5f));
    arrowRect->set_sizeDelta(Vector2(20.0f, 20.0f));
    arrowRect->set_anchoredPosition(Vector2(-15.0f, 0.0f));

    ScriptRef<RectTransform> templateRect = RectOf(templateObject.Get());
    // Anchored along the root's bottom edge with the pivot at its own top, the list hangs below
    // the control. Raised by 2 and 150 high, it runs from 2 above that edge to 148 below it.
    SetAnchors(templateRect.Get(), Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f));
    templateRect->set_pivot(Vector2(0.5f, 1.0f));
    templateRect->set_anchoredPosition(Vector2(0.0f, 2.0f));
    templateRect->set_sizeDelta(Vector2(0.0f, 150.0f));

    ScriptRef<RectTransform> viewportRect = RectOf(viewport.Get());
    SetAnchors(viewportRect.Get(), Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f));
    // With the pivot on the left, the whole 18 comes off the right side, where the scrollbar
    // stands.
    viewportRect->set_sizeDelta(Vector2(-18.0f, 0.0f));
    viewportRect->set_pivot(Vector2(0.0f, 1.0f));

    ScriptRef<RectTransform> contentRect = RectOf(content.Get());
    SetAnchors(contentRect.Get(), Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f));
    contentRect->set_pivot(Vector2(0.5f, 1.0f));
    contentRect->set_anchoredPosition(Vector2(0.0f, 0.0f));
    // The height of 28 holds one 20 high item centred in it, which leaves 4 above and 4 below.
    contentRect->set_sizeDelta(Vector2(0.0f, 28.0f));

    ScriptRef<RectTransform> itemRect = RectOf(item.Get());
    SetAnchors(itemRect.Get(), Vector2(0.0f, 0.5f), Vector2(1.0f, 0.5f));
    itemRect->set_sizeDelta(Vector2(0.0f, 20.0f));

    Stretch(RectOf(itemBackground.Get()).Get());

    ScriptRef<RectTransform> itemCheckmarkRect = RectOf(itemCheckmark.Get());
    SetAnchors(itemCheckmarkRect.Get(), Vector2(0.0f, 0.5f), Vector2(0.0f, 0.5f));
    itemCheckmarkRect->set_sizeDelta(Vector2(20.0f, 20.0f));
    // Centred at 10 with a width of 20, the checkmark covers 0 to 20, and the item label's left
    // margin of 20 begins where it ends.
    itemCheckmarkRect->set_anchoredPosition(Vector2(10.0f, 0.0f));

    ScriptRef<RectTransform> itemLabelRect = RectOf(itemLabel.Get());
    SetAnchors(itemLabelRect.Get(), Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f));
    itemLabelRect->set_offsetMin(Vector2(20.0f, 1.0f));
    itemLabelRect->set_offsetMax(Vector2(-10.0f, -2.0f));

    // Comes after the whole list is built. Deactivating the template hides everything beneath it,
    // so a new dropdown appears closed.
    templateObject->SetActive(false);
    return root;
}

ScriptRef<GameObject> DefaultControls::CreateScrollView(const Resources& resources)
{
    ScriptRef<GameObject> root = CreateRoot("Scroll View", Vector2(200.0f, 200.0f));
    ScriptRef<GameObject> viewport = CreateUIObject("Viewport", root.Get());
    ScriptRef<GameObject> content = CreateUIObject("Content", viewport.Get());

    ScriptRef<GameObject> horizontalObject = CreateScrollbar(resources);
    horizontalObject->set_name(Str("Scrollbar Horizontal").Get());
    SetParentAndAlign(horizontalObject.Get(), root.Get());
    ScriptRef<RectTransform> horizontalRect = RectOf(horizontalObject.Get());
    SetAnchors(horizontalRect.Get(), Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f));
    horizontalRect->set_pivot(Vector2(0.0f, 0.0f));
    // The mirror image of the vertical bar below: here y is the thickness to keep, and the width
    // comes from the anchors along the bottom edge.
    horizontalRect->set_sizeDelta(Vector2(0.0f, horizontalRect->get_sizeDelta().y));

    ScriptRef<GameObject> verticalObject = CreateScrollbar(resources);
    verticalObject->set_name(Str("Scrollbar Vertical").Get());
    SetParentAndAlign(verticalObject.Get(), root.Get());
    ScriptRef<Scrollbar> vertical = verticalObject->GetComponent<Scrollbar>();
    vertical->SetDirection(Scrollbar::Direction::BottomToTop, true);
    ScriptRef<RectTransform> verticalRect = RectOf(verticalObject.Get());
    SetAnchors(verticalRect.Get(), Vector2(1.0f, 0.0f), Vector2(1.0f, 1.0f));
    verticalRect->set_pivot(Vector2(1.0f, 1.0f));
    // As in the dropdown, x is read only after SetDirection has turned the bar, and the height is
    // left to the anchors.
    verticalRect->set_sizeDelta(Vector2(verticalRect->get_sizeDelta().x, 0.0f));

    ScriptRef<RectTransform> viewportRect = RectOf(viewport.Get());
    Stretch(viewportRect.Get());
    viewportRect->set_pivot(Vector2(0.0f, 1.0f));

    ScriptRef<RectTransform> contentRect = RectOf(content.Get());
    SetAnchors(contentRect.Get(), Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f));
    // As wide as the viewport and 300 high. Against a view of 200, that leaves 100 to scroll
    // vertically when the viewport has its full height.
    contentRect->set_sizeDelta(Vector2(0.0f, 300.0f));
    contentRect->set_pivot(Vector2(0.0f, 1.0f));

    ScriptRef<ScrollRect> scrollRect = root->AddComponent<ScrollRect>();
    scrollRect->set_content(contentRect.Get());
    scrollRect->set_viewport(viewportRect.Get());
    // Both scrollbars are handed over before their visibility and spacing are set. Unlike the
    // dropdown's list, this view keeps horizontal scrolling and the default movement type.
    scrollRect->set_horizontalScrollbar(horizontalObject->GetComponent<Scrollbar>().Get());
    scrollRect->set_verticalScrollbar(vertical.Get());
    scrollRect->set_horizontalScrollbarVisibility(ScrollRect::ScrollbarVisibility::AutoHideAndExpandViewport);
    scrollRect->set_verticalScrollbarVisibility(ScrollRect::ScrollbarVisibility::AutoHideAndExpandViewport);
    scrollRect->set_horizontalScrollbarSpacing(-3.0f);
    scrollRect->set_verticalScrollbarSpacing(-3.0f);
    AddSlicedImage(root.Get(), resources.background.Get(), PanelColor());

    AddSlicedImage(viewport.Get(), resources.mask.Get(), DefaultSelectableColor());
    ScriptRef<Mask> viewportMask = viewport->AddComponent<Mask>();
    viewportMask->set_showMaskGraphic(false);
    return root;
}
} // namespace OrvexEngine::UI
