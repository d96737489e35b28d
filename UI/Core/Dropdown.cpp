/*
 * Opens a list of options as a copy of a template hierarchy, lets the user choose one through its
 * toggle, and shows the choice in a caption. Show prepares the template on first use, copies it,
 * adds an item per option, places everything and puts a click-catching blocker behind the list. A
 * toggle change runs from the item through its owner to OnSelectItem, which sets the value and
 * calls Hide. Hide starts a fade and a delayed destruction, and while m_Dropdown is still live,
 * Show does nothing. Callbacks are looked up by the method names registered at the end.
 */
#include "UI/Core/Dropdown.h"

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/SavedListeners.h"
#include "ScriptApi/Core/ScriptCollections.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Math/Mathf.h"
#include "UI/Core/Button.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/EventSystem/UIClassRegistration.h"
#include "UI/Graphics/GraphicRaycaster.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <string>

namespace OrvexEngine::UI
{
namespace dropdown_detail
{
// The list's canvas sorts above every other canvas; the blocker just below it.
constexpr int32_t kListSortingOrder = 30000;
// In seconds, and shared by the fade and by the wait before the list is destroyed. A shorter wait
// would cut the fade off.
constexpr float kFadeDuration = 0.15f;

// Lets a template bring its own canvas, raycaster or canvas group; one is added where it is
// absent.
template<class T>
ScriptRef<T> GetOrAddComponent(GameObject* go)
{
    ScriptRef<T> found = go->GetComponent<T>();
    if (Object::CompareObjects(found.Get(), nullptr))
        found = go->AddComponent<T>();
    return found;
}

// Asks the engine's object comparison instead of testing the bare pointer, since a reference here
// can outlast the object it names. The const_cast only satisfies the signature.
bool Live(const Object* object) { return !Object::CompareObjects(const_cast<Object*>(object), nullptr); }

void LogTemplateError(const char* message, Object* context) { Debug::LogError(ScriptStringNew(message).Get(), context); }

ScriptRef<RectTransform> RectOf(Component* component)
{
    return component->GetComponent<RectTransform>();
}

// Whether the transform is the root or one of its descendants.
bool IsOnOrBelow(Transform* candidate, Transform* root)
{
    // Climbs from the candidate towards the scene root, so the cost is the candidate's depth, not
    // the size of the hierarchy. A null candidate gives false.
    for (ScriptRef<Transform> t(candidate); Live(t.Get()); t = t->get_parent())
        if (t.Get() == root)
            return true;
    return false;
}

ScriptRef<ScriptString> EmptyString() { return ScriptStringNew(""); }
} // namespace dropdown_detail

using namespace dropdown_detail;

// ---- Option data ------------------------------------------------------------------------------------

ScriptRef<OptionData> OptionData::New(ScriptString* text, Sprite* image)
{
    // Either field may be null: an option can have text, an image, both or neither, and the code
    // that shows it copes with each.
    ScriptRef<ScriptObject> object = ScriptObjectNew(ScriptClassOf<OptionData>());
    ScriptRef<OptionData> data(static_cast<OptionData*>(object.Get()));
    data->m_Text = ScriptRef<ScriptString>(text);
    data->m_Image = ScriptRef<Sprite>(image);
    return data;
}

// The list exists from construction on, so options can be added without creating it first.
void OptionDataList::Construct() { m_Options = NewScriptList(ScriptClassOf<OptionData>()); }

ScriptRef<OptionDataList> OptionDataList::New() { return NewConstructedScriptObject<OptionDataList>(); }

// ---- Items ------------------------------------------------------------------------------------------

void DropdownItem::OnPointerEnter(EventSystems::PointerEventData*)
{
    // Hovering moves the event system's selection to the item, so pointer and keyboard navigation
    // continue from the same place.
    ScriptRef<EventSystems::EventSystem> current = EventSystems::EventSystem::get_current();
    if (Live(current.Get()))
        current->SetSelectedGameObject(get_gameObject().Get());
}

void DropdownItem::OnCancel(EventSystems::BaseEventData*)
{
    // The open list is parented beside the template, so the dropdown is found by searching
    // upwards. With none above, cancelling does nothing.
    ScriptRef<Dropdown> dropdown = GetComponentInParent<Dropdown>();
    if (Live(dropdown.Get()))
        dropdown->Hide();
}

// The new state is ignored on purpose of the flow: switching off the current option's toggle is
// also a choice, and OnSelectItem sorts out the state. An item without an owner, such as the
// template's, does nothing.
void DropdownItem::OnToggleValueChanged(bool)
{
    if (Live(m_Owner.Get()))
    {
        ScriptRef<Dropdown> owner = m_Owner;
        owner->OnSelectItem(m_Toggle.Get());
    }
}

// ---- Dropdown ---------------------------------------------------------------------------------------

ScriptRef<Dropdown::DropdownEvent> Dropdown::DropdownEvent::New() { return NewConstructedScriptObject<DropdownEvent>(); }

// Created on first use and shared by all dropdowns, so its fields must not be changed.
// RefreshShownValue shows it when there are no options.
ScriptRef<OptionData> Dropdown::get_noOptionData()
{
    static ScriptStatic<OptionData> s_NoOptionData;
    if (!s_NoOptionData.ref)
        s_NoOptionData.ref = OptionData::New();
    return s_NoOptionData.ref;
}

// The option list, the event and the item list are created here because other methods use them
// without a null check: set_options writes through m_Options and set_value invokes
// m_OnValueChanged. validTemplate starts false so that the first Show runs SetupTemplate.
void Dropdown::Construct()
{
    m_Options = OptionDataList::New();
    m_OnValueChanged = DropdownEvent::New();
    m_Items = NewScriptList(ScriptClassOf<DropdownItem>());
    validTemplate = false;
    Selectable::Construct();
}

void Dropdown::set_template(RectTransform* value)
{
    m_Template = ScriptRef<RectTransform>(value);
    RefreshShownValue();
}
// Refreshing at once fills the newly assigned text with the current option, with no need to wait
// for a value change.
void Dropdown::set_captionText(Text* value)
{
    m_CaptionText = ScriptRef<Text>(value);
    RefreshShownValue();
}
void Dropdown::set_captionImage(Image* value)
{
    m_CaptionImage = ScriptRef<Image>(value);
    RefreshShownValue();
}
void Dropdown::set_itemText(Text* value)
{
    m_ItemText = ScriptRef<Text>(value);
    RefreshShownValue();
}
void Dropdown::set_itemImage(Image* value)
{
    m_ItemImage = ScriptRef<Image>(value);
    RefreshShownValue();
}
void Dropdown::set_options(ScriptList* value)
{
    // The list is held by reference, not copied. Code that later changes it directly must call
    // RefreshShownValue for the caption to follow.
    m_Options->m_Options = ScriptRef<ScriptList>(value);
    RefreshShownValue();
}

// In play, setting the current value again or having no options returns without raising the event.
// Otherwise the value is clamped to the options: with three of them, 7 is stored as 2. The caption
// is refreshed before the event, so listeners already see the new choice.
void Dropdown::set_value(int32_t value)
{
    ScriptRef<ScriptList> options = get_options();
    const int32_t count = int32_t(ListCount(options.Get()));
    if (Application::get_isPlaying() && (value == m_Value || count == 0))
        return;
    m_Value = Mathf::Clamp(value, 0, count - 1);
    RefreshShownValue();
    // The call goes through a local reference, so the event object stays alive even if a listener
    // replaces the field.
    ScriptRef<DropdownEvent> changed = m_OnValueChanged;
    changed->Invoke(m_Value);
}

void Dropdown::AddOptions(ScriptList* options)
{
    ScriptRef<ScriptList> list = get_options();
    for (size_t i = 0; i < ListCount(options); ++i)
        ListAdd(list.Get(), ListAt(options, i));
    // The caption is refreshed once after the loop, not per option. It can change here, for
    // instance when the list was empty before.
    RefreshShownValue();
}

void Dropdown::AddOptionTexts(ScriptList* options)
{
    ScriptRef<ScriptList> list = get_options();
    // The elements are cast without a check, so the list must hold strings. Each is wrapped in
    // option data with the text as its content.
    for (size_t i = 0; i < ListCount(options); ++i)
        ListAdd(list.Get(), OptionData::New(static_cast<ScriptString*>(ListAt(options, i))).Get());
    RefreshShownValue();
}

void Dropdown::AddOptionImages(ScriptList* options)
{
    ScriptRef<ScriptList> list = get_options();
    for (size_t i = 0; i < ListCount(options); ++i)
        ListAdd(list.Get(), OptionData::New(static_cast<Sprite*>(ListAt(options, i))).Get());
    RefreshShownValue();
}

// The value is left as it is; only the shown option changes. Options added later are shown by the
// old value, clamped to their count.
void Dropdown::ClearOptions()
{
    ListClear(get_options().Get());
    RefreshShownValue();
}

void Dropdown::RefreshShownValue()
{
    ScriptRef<OptionData> data = get_noOptionData();
    ScriptRef<ScriptList> options = get_options();
    // The index is clamped for display and m_Value is not touched: a value of 5 with three options
    // shows the one at index 2 and stays 5.
    if (const size_t count = ListCount(options.Get()); count > 0)
        data = ScriptRef<OptionData>(static_cast<OptionData*>(ListAt(options.Get(), size_t(Mathf::Clamp(m_Value, 0, int32_t(count) - 1)))));
    if (Live(m_CaptionText.Get()))
    {
        ScriptRef<Text> caption = m_CaptionText;
        // An option's text may be null, so the caption is handed a string object in that case.
        caption->set_text(data->m_Text ? data->m_Text.Get() : EmptyString().Get());
    }
    if (Live(m_CaptionImage.Get()))
    {
        ScriptRef<Image> caption = m_CaptionImage;
        caption->set_sprite(data->m_Image.Get());
        // An image without a sprite would draw as a plain coloured rectangle, so it is disabled
        // instead and comes back with the next option that has one.
        caption->set_enabled(Live(caption->get_sprite().Get()));
    }
}

void Dropdown::Awake()
{
    Selectable::Awake();
    // The runner must be tied to this component before AlphaFadeList first starts a tween on it.
    m_AlphaTweenRunner.Init(this);
    if (Live(m_CaptionImage.Get()))
    {
        ScriptRef<Image> caption = m_CaptionImage;
        caption->set_enabled(Live(caption->get_sprite().Get()));
    }
    // The template serves as a pattern to copy; left active, it would show up as a list that is
    // always open.
    if (Live(m_Template.Get()))
        m_Template->get_gameObject()->SetActive(false);
}

// Checks the template and fits it with what the list needs, leaving validTemplate true on success.
// On failure it logs one error, switches the template off again and leaves the flag false, so the
// next Show tries again.
void Dropdown::SetupTemplate()
{
    validTemplate = false;
    if (!Live(m_Template.Get()))
    {
        LogTemplateError("The dropdown has no template: assign a rect transform with a child holding a toggle, the item.", this);
        return;
    }
    ScriptRef<RectTransform> templateRect = m_Template;
    ScriptRef<GameObject> templateObject = templateRect->get_gameObject();
    // Switched on before the search below, which does not ask for inactive objects; Awake has
    // switched the template off. Both ways out after this point switch it off again.
    templateObject->SetActive(true);
    ScriptRef<Toggle> itemToggle = templateObject->GetComponentInChildren<Toggle>();

    const char* error = nullptr;
    // The order of the tests matters: later ones dereference the toggle found here. A toggle on
    // the template itself is refused, because the items need a parent inside the copied list.
    if (!Live(itemToggle.Get()) || itemToggle->get_transform().Get() == static_cast<Transform*>(templateRect.Get()))
        error = "The dropdown's template needs a child holding a toggle, the item.";
    else if (!Live(RectOf(itemToggle->get_transform()->get_parent().Get()).Get()))
        error = "The dropdown's item needs a parent with a rect transform.";
    else if (Live(m_ItemText.Get()) && !IsOnOrBelow(m_ItemText->get_transform().Get(), itemToggle->get_transform().Get()))
        error = "The dropdown's item text must be on the item or below it.";
    else if (Live(m_ItemImage.Get()) && !IsOnOrBelow(m_ItemImage->get_transform().Get(), itemToggle->get_transform().Get()))
        error = "The dropdown's item image must be on the item or below it.";
    if (error != nullptr)
    {
        LogTemplateError(error, templateRect.Get());
        templateObject->SetActive(false);
        return;
    }

    // These references point into the template's own hierarchy. Instantiate redirects references
    // within the copied hierarchy to the copies, so every item gets its own text, image and
    // toggle. That is why the text and image had to be on the item or below it.
    ScriptRef<DropdownItem> item = itemToggle->get_gameObject()->AddComponent<DropdownItem>();
    item->m_Text = m_ItemText;
    item->m_Image = m_ItemImage;
    item->m_Toggle = itemToggle;
    item->m_RectTransform = RectOf(itemToggle.Get());

    ScriptRef<Canvas> popupCanvas = GetOrAddComponent<Canvas>(templateObject.Get());
    popupCanvas->set_overrideSorting(true);
    popupCanvas->set_sortingOrder(kListSortingOrder);
    // The list has a canvas of its own, so it also needs its own raycaster to receive pointer
    // events. The canvas group is what the fade changes.
    GetOrAddComponent<GraphicRaycaster>(templateObject.Get());
    GetOrAddComponent<CanvasGroup>(templateObject.Get());
    templateObject->SetActive(false);
    validTemplate = true;
}

// Builds and opens the list in a fixed order: copy, measure the sample item, add the items, size
// the content, trim the list, flip it if needed, place the items, then add the blocker. It does
// nothing while the dropdown is inactive or not interactable, or while an earlier list exists,
// even one that is fading out.
void Dropdown::Show()
{
    if (!IsActive() || !IsInteractable() || Live(m_Dropdown.Get()))
        return;
    if (!validTemplate)
    {
        SetupTemplate();
        if (!validTemplate)
            return;
    }

    // Looked up before anything is created, so a dropdown outside any canvas returns with nothing
    // to undo.
    ScriptRef<ScriptArray> canvases = get_gameObject()->GetComponentsInParent<Canvas>(false);
    if (!canvases || ScriptArrayLength(canvases.Get()) == 0)
        return;
    ScriptRef<Canvas> rootCanvas(canvases->At<Canvas*>(0));

    ScriptRef<RectTransform> templateRect = m_Template;
    ScriptRef<GameObject> templateObject = templateRect->get_gameObject();
    // The template is on while it is copied and measured, and goes off again near the end of the
    // method.
    templateObject->SetActive(true);
    m_Dropdown = CreateDropdownList(templateObject.Get());
    ScriptRef<GameObject> list = m_Dropdown;
    list->set_name(ScriptStringNew("Dropdown List").Get());
    list->SetActive(true);
    ScriptRef<RectTransform> listRect = list->GetComponent<RectTransform>();
    // False keeps the local placement, so the copy lies exactly where the template does.
    listRect->SetParent(templateRect->get_parent().Get(), false);

    ScriptRef<DropdownItem> itemTemplate = list->GetComponentInChildren<DropdownItem>();
    ScriptRef<RectTransform> content = RectOf(itemTemplate->get_rectTransform()->get_parent().Get());
    itemTemplate->get_rectTransform()->get_gameObject()->SetActive(true);

    const Rect contentRect = content->get_rect();
    const Rect itemRect = itemTemplate->get_rectTransform()->get_rect();
    const Vector3 itemPosition = itemTemplate->get_rectTransform()->get_localPosition();
    // The offsets are the gaps between the sample item and the content's edges. For a content 28
    // high with its pivot at the top and a centred item 20 high, the item's y is -14, so
    // offsetMin.y is -10 + 28 - 14 = 4 and offsetMax.y is 10 - 0 - 14 = -4.
    const Vector2 offsetMin(0.0f, itemRect.get_yMin() - contentRect.get_yMin() + itemPosition.y);
    const Vector2 offsetMax(0.0f, itemRect.get_yMax() - contentRect.get_yMax() + itemPosition.y);
    const float itemHeight = itemRect.get_height();

    ListClear(m_Items.Get());
    ScriptRef<ScriptList> options = get_options();
    ScriptRef<Toggle> previous;
    // Found by name and argument count, so both must match the registration of DropdownItem's
    // method below.
    ScriptMethod* const choose = FindOwnMethod(ScriptClassOf<DropdownItem>(), "OnToggleValueChanged", 1);
    for (size_t i = 0; i < ListCount(options.Get()); ++i)
    {
        auto* data = static_cast<OptionData*>(ListAt(options.Get(), i));
        ScriptRef<DropdownItem> item = AddItem(data, m_Value == int32_t(i), itemTemplate.Get(), m_Items.Get());
        if (!Live(item.Get()))
            continue;
        item->m_Owner = ScriptRef<Dropdown>(this);
        ScriptRef<Toggle> toggle = item->m_Toggle;
        if (!Live(toggle.Get()))
            continue;
        // The state is set before the listener is added. The other way round, marking the current
        // option would count as a choice and hide the list while it is being built.
        toggle->set_isOn(m_Value == int32_t(i));
        toggle->onValueChanged->AddListener(EventCallback<bool>::Create(item.Get(), choose).Get());
        if (toggle->get_isOn())
            toggle->Select();
        if (Live(previous.Get()))
        {
            // Links neighbours into an explicit chain: down and right lead to the next item, up
            // and left to the previous one. A middle item is written twice, so its navigation is
            // read back first to keep the link made in the earlier pass. The ends have no link
            // outwards.
            Navigation previousNavigation = previous->get_navigation();
            Navigation navigation = toggle->get_navigation();
            previousNavigation.m_Mode = Navigation::Mode::Explicit;
            navigation.m_Mode = Navigation::Mode::Explicit;
            previousNavigation.m_SelectOnDown = toggle;
            previousNavigation.m_SelectOnRight = toggle;
            navigation.m_SelectOnLeft = previous;
            navigation.m_SelectOnUp = previous;
            previous->set_navigation(previousNavigation);
            toggle->set_navigation(navigation);
        }
        previous = toggle;
    }

    const size_t itemCount = ListCount(m_Items.Get());
    Vector2 contentSize = content->get_sizeDelta();
    // Keeps the sample's gaps at both ends. With gaps of 4 and three items 20 high, the height is
    // 4 + 60 + 4 = 68.
    contentSize.y = offsetMin.y + itemHeight * float(itemCount) - offsetMax.y;
    content->set_sizeDelta(contentSize);

    // Measured after the content has its new height. A list 150 high around a content of 68 loses
    // 82; a list shorter than its content keeps its size and scrolls.
    const float extraSpace = listRect->get_rect().get_height() - content->get_rect().get_height();
    if (extraSpace > 0.0f)
    {
        Vector2 listSize = listRect->get_sizeDelta();
        listSize.y -= extraSpace;
        listRect->set_sizeDelta(listSize);
    }

    // A list that would stick out of the canvas opens the other way on that axis.
    ScriptRef<ScriptArray> corners = ScriptArrayNew(ScriptClassOf<Vector3>(), 4);
    listRect->GetWorldCorners(corners.Get());
    // This pointer leads into the script array, so it is valid as long as the corners reference is
    // held.
    const auto* worldCorners = reinterpret_cast<const Vector3*>(corners->Elements());
    ScriptRef<RectTransform> rootRect = rootCanvas->GetComponent<RectTransform>();
    const Rect rootBounds = rootRect->get_rect();
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        for (int32_t corner = 0; corner < 4; ++corner)
        {
            // Brought into the root rect's local space, so that corners and bounds are compared in
            // the same units whatever the canvas's scale or rotation.
            const Vector3 local = rootRect->InverseTransformPoint(worldCorners[corner]);
            const float value = axis == 0 ? local.x : local.y;
            const float lo = axis == 0 ? rootBounds.get_xMin() : rootBounds.get_yMin();
            const float hi = axis == 0 ? rootBounds.get_xMax() : rootBounds.get_yMax();
            if (value < lo || value > hi)
            {
                RectTransformUtility::FlipLayoutOnAxis(listRect.Get(), axis, false, false);
                // One corner outside is enough. Going on could flip the same axis a second time
                // and undo the first flip.
                break;
            }
        }
    }

    for (size_t i = 0; i < itemCount; ++i)
    {
        ScriptRef<RectTransform> itemRectTransform = static_cast<DropdownItem*>(ListAt(m_Items.Get(), i))->get_rectTransform();
        // Anchoring to the content's bottom comes before the position, which is measured from the
        // anchors. The x values stay as the template has them.
        itemRectTransform->set_anchorMin(Vector2(itemRectTransform->get_anchorMin().x, 0.0f));
        itemRectTransform->set_anchorMax(Vector2(itemRectTransform->get_anchorMax().x, 0.0f));
        const float pivotY = itemRectTransform->get_pivot().y;
        // Counts up from the bottom so that option 0 ends on top. With three items 20 high, a gap
        // of 4 and a pivot of 0.5, item 0 sits at 4 + 40 + 10 = 54 and item 2 at 4 + 0 + 10 = 14.
        itemRectTransform->set_anchoredPosition(Vector2(itemRectTransform->get_anchoredPosition().x,
                                                        offsetMin.y + itemHeight * float(itemCount - 1 - i) + itemHeight * pivotY));
        itemRectTransform->set_sizeDelta(Vector2(itemRectTransform->get_sizeDelta().x, itemHeight));
    }

    AlphaFadeList(kFadeDuration, 0.0f, 1.0f);
    templateObject->SetActive(false);
    // The sample item is hidden but not destroyed: it keeps its place as the content's first
    // child, which OnSelectItem allows for when it works out the index.
    itemTemplate->get_gameObject()->SetActive(false);
    // Comes last because the blocker takes its sorting from the canvas of m_Dropdown.
    m_Blocker = CreateBlocker(rootCanvas.Get());
}

// Copies the sample item, fills it from the option and appends it to the list. If no item could be
// made, it returns null and the list is unchanged. The data must not be null.
ScriptRef<DropdownItem> Dropdown::AddItem(OptionData* data, bool, DropdownItem* itemTemplate, ScriptList* items)
{
    ScriptRef<DropdownItem> item = CreateItem(itemTemplate);
    if (!Live(item.Get()))
        return nullptr;
    item->get_rectTransform()->SetParent(itemTemplate->get_rectTransform()->get_parent().Get(), false);
    item->get_gameObject()->SetActive(true);
    // The count is taken before the item is appended, so numbering starts at 0, as in "Item 0:
    // Option A".
    std::string name = "Item " + std::to_string(ListCount(items));
    if (data->m_Text)
        name += ": " + ScriptStringToUtf8(data->m_Text.Get());
    item->get_gameObject()->set_name(ScriptStringNew(name.c_str()).Get());
    // Clears whatever state the copied toggle had; Show sets the real one afterwards.
    if (Live(item->m_Toggle.Get()))
        item->m_Toggle->set_isOn(false);
    if (Live(item->m_Text.Get()))
    {
        ScriptRef<Text> text = item->m_Text;
        text->set_text(data->m_Text.Get());
    }
    if (Live(item->m_Image.Get()))
    {
        ScriptRef<Image> image = item->m_Image;
        image->set_sprite(data->m_Image.Get());
        image->set_enabled(Live(image->get_sprite().Get()));
    }
    ListAdd(items, item.Get());
    return item;
}

ScriptRef<GameObject> Dropdown::CreateDropdownListImpl(GameObject* templateObject) { return Object::Instantiate(templateObject); }

ScriptRef<DropdownItem> Dropdown::CreateItemImpl(DropdownItem* itemTemplate) { return Object::Instantiate(itemTemplate); }

// Makes an invisible, clickable sheet over the whole canvas, so that a click outside the list
// closes it. m_Dropdown must already be set, because its canvas is read here.
ScriptRef<GameObject> Dropdown::CreateBlockerImpl(Canvas* rootCanvas)
{
    ScriptRef<ScriptArray> types = ScriptArrayNew(ScriptGetCorlibClasses().type, 1);
    types->At<ScriptObject*>(0) = ScriptClassGetTypeObject(ScriptClassOf<RectTransform>());
    // Passing the type gives the object a rect transform from the start, which the anchors below
    // need.
    ScriptRef<GameObject> blocker = GameObject::New(ScriptStringNew("Blocker").Get(), types.Get());
    ScriptRef<RectTransform> blockerRect = blocker->GetComponent<RectTransform>();
    blockerRect->SetParent(rootCanvas->get_transform().Get(), false);
    blockerRect->set_anchorMin(Vector2(0.0f, 0.0f));
    blockerRect->set_anchorMax(Vector2(1.0f, 1.0f));
    blockerRect->set_sizeDelta(Vector2(0.0f, 0.0f));

    ScriptRef<Canvas> blockerCanvas = blocker->AddComponent<Canvas>();
    blockerCanvas->set_overrideSorting(true);
    ScriptRef<Canvas> listCanvas = m_Dropdown->GetComponent<Canvas>();
    blockerCanvas->set_sortingLayerID(listCanvas->get_sortingLayerID());
    // On the list's sorting layer and one step below it, 29999 when the list keeps 30000: clicks
    // on the list reach the list, and the blocker catches those beside it.
    blockerCanvas->set_sortingOrder(listCanvas->get_sortingOrder() - 1);

    blocker->AddComponent<GraphicRaycaster>();
    // The engine adds no renderer a graphic needs by itself.
    blocker->AddComponent<CanvasRenderer>();
    ScriptRef<Image> catcher = blocker->AddComponent<Image>();
    // Fully transparent, yet still a raycast target for the button.
    catcher->set_color(Color(0.0f, 0.0f, 0.0f, 0.0f));
    ScriptRef<Button> button = blocker->AddComponent<Button>();
    button->get_onClick()->AddListener(EventCallback<>::Create(this, FindOwnMethod(ScriptClassOf<Dropdown>(), "Hide", 0)).Get());
    return blocker;
}

// Fades from whatever alpha the list has now, so closing during the opening fade continues without
// a jump.
void Dropdown::AlphaFadeList(float duration, float alpha)
{
    ScriptRef<CanvasGroup> group = m_Dropdown->GetComponent<CanvasGroup>();
    AlphaFadeList(duration, group->get_alpha(), alpha);
}

void Dropdown::AlphaFadeList(float duration, float start, float end)
{
    if (end == start)
        return;
    FloatTween tween;
    tween.set_duration(duration);
    tween.set_startValue(start);
    tween.set_targetValue(end);
    // Runs on unscaled time, so the fade also works while the game is paused. The wait before
    // destruction is in real time as well, which keeps the two in step.
    tween.set_ignoreTimeScale(true);
    tween.AddOnChangedCallback(EventCallback<float>::Create(this, FindOwnMethod(ScriptClassOf<Dropdown>(), "SetAlpha", 1)).Get());
    m_AlphaTweenRunner.StartTween(tween);
}

// Called by the tween for its steps through its registered name. A step may come when the list is
// already gone, so that is checked first.
void Dropdown::SetAlpha(float alpha)
{
    if (!Live(m_Dropdown.Get()))
        return;
    ScriptRef<CanvasGroup> group = m_Dropdown->GetComponent<CanvasGroup>();
    if (Live(group.Get()))
        group->set_alpha(alpha);
}

// The list is faded now and destroyed later, while the blocker goes at once so that the rest of
// the interface can be clicked during the fade. The selection returns to the dropdown because the
// selected item is about to disappear.
void Dropdown::Hide()
{
    if (Live(m_Dropdown.Get()))
    {
        AlphaFadeList(kFadeDuration, 0.0f);
        // A coroutine needs an active behaviour to run on, hence the check.
        if (IsActive())
            StartCoroutine(DelayedDestroyDropdownList(kFadeDuration));
    }
    if (Live(m_Blocker.Get()))
        DestroyBlocker(m_Blocker.Get());
    m_Blocker = nullptr;
    Select();
}

ScriptCoroutine Dropdown::DelayedDestroyDropdownList(float delay)
{
    // Everything below runs after the wait, when items or the list may have been destroyed by
    // other means; each is checked before it is destroyed.
    co_yield ScriptRef<ScriptObject>(WaitForSecondsRealtime::New(delay).Get());
    for (size_t i = 0; i < ListCount(m_Items.Get()); ++i)
    {
        ScriptRef<DropdownItem> item(static_cast<DropdownItem*>(ListAt(m_Items.Get(), i)));
        if (Live(item.Get()))
            DestroyItem(item.Get());
    }
    ListClear(m_Items.Get());
    if (Live(m_Dropdown.Get()))
        DestroyDropdownList(m_Dropdown.Get());
    // Ends the closing: from here on Show can open a new list.
    m_Dropdown = nullptr;
}

// Turns the item's position among its siblings into an option index, then sets the value and
// closes the list. A toggle without a parent leaves the index at -1, and nothing more happens.
void Dropdown::OnSelectItem(Toggle* toggle)
{
    // Picking the option that is already chosen switches its toggle off. It is switched back on,
    // and the pick still closes the list.
    if (!toggle->get_isOn())
        toggle->set_isOn(true);
    ScriptRef<Transform> toggleTransform = toggle->get_transform();
    ScriptRef<Transform> parent = toggleTransform->get_parent();
    int32_t selectedIndex = -1;
    for (int32_t i = 0; Live(parent.Get()) && i < parent->get_childCount(); ++i)
        if (parent->GetChild(i).Get() == toggleTransform.Get())
        {
            // Child 0 of the content is the inactive item template.
            selectedIndex = i - 1;
            break;
        }
    if (selectedIndex < 0)
        return;
    set_value(selectedIndex);
    Hide();
}

// Tells the script runtime about the classes, their fields and their methods. The dropdown class
// is registered first because the others are declared inside it; its own fields follow at the end
// because their types are those nested classes.
void RegisterDropdownClasses()
{
    using namespace EventSystems;
    const char* ns = "OrvexEngine.UI";
    // Stored fields are serialized with the component. State fields belong to a running dropdown,
    // such as the open list and its blocker, and are not.
    const FieldStorage stored = FieldStorage::kSerialized;
    const FieldStorage state = FieldStorage::kNotSerialized;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();

    ScriptClass* dropdown = RegisterUIClass<Dropdown>(ns, "Dropdown", ScriptClassOf<Selectable>());
    AddComponentMenu(dropdown, "UI/Dropdown", 35);

    ScriptClass* optionData = RegisterSerializableUIClass<OptionData>(ns, "OptionData", nullptr, dropdown);
    AddUIField(optionData, "m_Text", &OptionData::m_Text, stored, ScriptTypeOf(c.string));
    AddUIField(optionData, "m_Image", &OptionData::m_Image, stored, ScriptTypeOf(ScriptClassOf<Sprite>()));
    EnsureScriptMethod<&OptionData::get_text>(optionData, "get_text", 0);
    EnsureScriptMethod<&OptionData::set_text>(optionData, "set_text", 1);
    EnsureScriptMethod<&OptionData::get_image>(optionData, "get_image", 0);
    EnsureScriptMethod<&OptionData::set_image>(optionData, "set_image", 1);

    ScriptClass* optionList = RegisterSerializableUIClass<OptionDataList>(ns, "OptionDataList", nullptr, dropdown);
    AddUIField(optionList, "m_Options", &OptionDataList::m_Options, stored, ListTypeOf(optionData));
    AddConstructor<OptionDataList, &OptionDataList::Construct>(optionList);
    EnsureScriptMethod<&OptionDataList::get_options>(optionList, "get_options", 0);
    EnsureScriptMethod<&OptionDataList::set_options>(optionList, "set_options", 1);

    ScriptClass* changed =
        RegisterEventClassOf<Dropdown::DropdownEvent>(GetUIScriptImage(), ns, "DropdownEvent", OrvexEvent<int32_t>::GetScriptClass(), dropdown);

    ScriptClass* item = RegisterScriptClassOf<DropdownItem>(GetUIScriptImage(), ns, "DropdownItem", ScriptClassOf<MonoBehaviour>(), dropdown);
    const ScriptType textType = ScriptTypeOf(ScriptClassOf<Text>());
    const ScriptType imageType = ScriptTypeOf(ScriptClassOf<Image>());
    const ScriptType rectType = ScriptTypeOf(ScriptClassOf<RectTransform>());
    AddUIField(item, "m_Text", &DropdownItem::m_Text, stored, textType);
    AddUIField(item, "m_Image", &DropdownItem::m_Image, stored, imageType);
    AddUIField(item, "m_RectTransform", &DropdownItem::m_RectTransform, stored, rectType);
    AddUIField(item, "m_Toggle", &DropdownItem::m_Toggle, stored, ScriptTypeOf(ScriptClassOf<Toggle>()));
    // Not serialized, so Show has to set the owner on every item it adds.
    AddUIField(item, "m_Owner", &DropdownItem::m_Owner, state, ScriptTypeOf(dropdown));
    EnsureScriptMethod<&DropdownItem::OnToggleValueChanged>(item, "OnToggleValueChanged", 1);
    ImplementInterface<IPointerEnterHandler, DropdownItem>(item);
    ImplementInterface<ICancelHandler, DropdownItem>(item);

    AddUIField(dropdown, "m_Template", &Dropdown::m_Template, stored, rectType);
    AddUIField(dropdown, "m_CaptionText", &Dropdown::m_CaptionText, stored, textType);
    AddUIField(dropdown, "m_CaptionImage", &Dropdown::m_CaptionImage, stored, imageType);
    AddUIField(dropdown, "m_ItemText", &Dropdown::m_ItemText, stored, textType);
    AddUIField(dropdown, "m_ItemImage", &Dropdown::m_ItemImage, stored, imageType);
    AddUIField(dropdown, "m_Value", &Dropdown::m_Value, stored);
    AddUIField(dropdown, "m_Options", &Dropdown::m_Options, stored, ScriptTypeOf(optionList));
    AddUIField(dropdown, "m_OnValueChanged", &Dropdown::m_OnValueChanged, stored, ScriptTypeOf(changed));
    AddUIField(dropdown, "m_Dropdown", &Dropdown::m_Dropdown, state, ScriptTypeOf(ScriptClassOf<GameObject>()));
    AddUIField(dropdown, "m_Blocker", &Dropdown::m_Blocker, state, ScriptTypeOf(ScriptClassOf<GameObject>()));
    AddUIField(dropdown, "m_Items", &Dropdown::m_Items, state, ListTypeOf(item));
    AddUIField(dropdown, "validTemplate", &Dropdown::validTemplate, state);
    AddConstructor<Dropdown, &Dropdown::Construct>(dropdown);
    AddMessage<Dropdown, &Dropdown::Awake>(dropdown, "Awake");
    // Show's listeners and the fade find Hide and SetAlpha by these names and argument counts; a
    // rename must be made in both places.
    EnsureScriptMethod<&Dropdown::Show>(dropdown, "Show", 0);
    EnsureScriptMethod<&Dropdown::Hide>(dropdown, "Hide", 0);
    EnsureScriptMethod<&Dropdown::SetAlpha>(dropdown, "SetAlpha", 1);
    EnsureScriptMethod<&Dropdown::get_value>(dropdown, "get_value", 0);
    EnsureScriptMethod<&Dropdown::set_value>(dropdown, "set_value", 1);
    EnsureScriptMethod<&Dropdown::RefreshShownValue>(dropdown, "RefreshShownValue", 0);
    ImplementInterface<IPointerClickHandler, Dropdown>(dropdown);
    ImplementInterface<ISubmitHandler, Dropdown>(dropdown);
    ImplementInterface<ICancelHandler, Dropdown>(dropdown);
}
} // namespace OrvexEngine::UI
