/*
 * Builds and drives a drop-down list: a main button showing the selected entry and a scrolling
 * panel of rows that opens below it. Init finds or creates the button parts, then makes a
 * canvas-wide overlay whose active state is the open or closed state of the list. Changes to the
 * items go through Redraw, which replaces the rows with clones of the main button; changes to the
 * selection go through RefreshSelection, which repaints without rebuilding. A row click passes
 * from PickerRow to the box, which selects, notifies and closes, and then to the clicked entry's
 * own callbacks. The part getters look children up by name and cache them, so they give null until
 * the parts exist.
 */
#include "Game/Helpers/PickerBox.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/HelpersLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/UIFramework/Components/RectLayout.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Events.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/ScriptCollections.h"
#include "ScriptApi/Input/Input.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Rendering/Canvas.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ScriptApi/Rendering/TextGenerator.h"
#include "UI/Controls/ScrollRect.h"
#include "UI/Controls/Scrollbar.h"
#include "UI/Core/Button.h"
#include "UI/Core/LayoutFitters.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Mask.h"
#include "UI/Graphics/Text.h"
#include "UI/Layout/LayoutGroup.h"

#include <cmath>

namespace Game
{
namespace pickerbox
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::PickerBoxTexts;

// Channels are given as 0 to 255 and divided down to the engine's 0 to 1 range: 128 becomes about
// 0.502.
api::Color Rgba(int r, int g, int b, int a) { return api::Color(float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, float(a) / 255.0f); }

ScriptRef<api::RectTransform> RectOf(api::Transform* transform) { return RectLayout::AsRectTransform(transform); }

// The named direct child of the transform as a rectangle; null when missing.
ScriptRef<api::RectTransform> ChildRect(api::Transform* parent, const char* name)
{
    // A missing parent gives null instead of an error, so a chain of part getters yields null when
    // a part higher up is gone.
    if (!IsAlive(parent))
        return nullptr;
    ScriptRef<api::Transform> child = parent->Find(ScriptStringNew(name).Get());
    return IsAlive(child.Get()) ? RectOf(child.Get()) : nullptr;
}

// A new object with a rectangle transform under the parent (its local place kept).
ScriptRef<api::GameObject> MakeUIObject(const char* name, api::Transform* parent)
{
    // The object is created with a RectTransform from the start, by passing that one type to its
    // constructor, so layout code can use its transform as a rectangle at once.
    ScriptRef<ScriptArray> types = ScriptArrayNew(ScriptGetCorlibClasses().type, 1);
    types->At<ScriptObject*>(0) = ScriptClassGetTypeObject(api::ScriptClassOf<api::RectTransform>());
    ScriptRef<api::GameObject> made = api::GameObject::New(ScriptStringNew(name).Get(), types.Get());
    // With no parent the object stays at the scene root; Init uses this to set up the overlay and
    // the panel before it parents them.
    if (parent != nullptr)
        made->get_transform()->SetParent(parent, false);
    return made;
}

// Graphics draw through their object's canvas renderer.
template<class T>
ScriptRef<T> AddGraphic(api::GameObject* go)
{
    // The renderer is added only when the object has none, so a second graphic helper on the same
    // object does not ask for another.
    if (!IsAlive(go->GetComponent<api::CanvasRenderer>().Get()))
        go->AddComponent<api::CanvasRenderer>();
    return go->AddComponent<T>();
}

// A sliced image keeps its sprite's borders at their size while the middle stretches, so one
// button sprite serves the main button, the panel and the handle.
ScriptRef<api::UI::Image> AddSlicedImage(api::GameObject* go, api::Sprite* sprite)
{
    ScriptRef<api::UI::Image> image = AddGraphic<api::UI::Image>(go);
    image->set_sprite(sprite);
    image->set_type(api::UI::Image::Type::Sliced);
    return image;
}

ScriptRef<api::UI::Text> AddText(api::GameObject* go, api::TextAnchor alignment)
{
    ScriptRef<api::UI::Text> text = AddGraphic<api::UI::Text>(go);
    text->set_color(Rgba(0, 0, 0, 255));
    text->set_alignment(alignment);
    text->set_font(api::Resources::GetBuiltinResource<api::Font>(ScriptStringNew(lit::kBuiltinFontName).Get()).Get());
    return text;
}

// Starts from the selectable's current block, so any setting not assigned here keeps its value.
// The fade time is the same for each caller, 0.1 seconds.
void SetColors(api::UI::Selectable* selectable, api::Color normal, api::Color highlighted, api::Color pressed, api::Color disabled, float multiplier)
{
    api::UI::ColorBlock colors = selectable->get_colors();
    colors.m_NormalColor = normal;
    colors.m_HighlightedColor = highlighted;
    colors.m_PressedColor = pressed;
    colors.m_DisabledColor = disabled;
    colors.m_ColorMultiplier = multiplier;
    colors.m_FadeDuration = 0.1f;
    selectable->set_colors(colors);
}

// The anchored position is measured from the anchors to the pivot, so both are set before it.
void SetRect(api::RectTransform* rect, api::Vector2 pivot, api::Vector2 anchorMin, api::Vector2 anchorMax, api::Vector2 position)
{
    rect->set_pivot(pivot);
    rect->set_anchorMin(anchorMin);
    rect->set_anchorMax(anchorMax);
    rect->set_anchoredPosition(position);
}

// Sizes on screen, whatever the anchors: a stretched part's size delta is what it adds to its
// parent's size.
void SetWidth(api::RectTransform* rect, float width) { rect->SetSizeWithCurrentAnchors(api::RectTransform::Axis(0), width); }
void SetHeight(api::RectTransform* rect, float height) { rect->SetSizeWithCurrentAnchors(api::RectTransform::Axis(1), height); }
void SetSize(api::RectTransform* rect, api::Vector2 size)
{
    SetWidth(rect, size.x);
    SetHeight(rect, size.y);
}
// The size on screen, which for a stretched part differs from its size delta: a part stretched
// over a 100 wide parent with a delta of 0 shows 100 here and 0 in SizeOf.
api::Vector2 ShownSize(api::RectTransform* rect)
{
    const api::Rect r = rect->get_rect();
    return api::Vector2(r.get_width(), r.get_height());
}
// The size of a part that is not stretched: the row size of the main button, the control's own.
api::Vector2 SizeOf(api::RectTransform* rect) { return rect->get_sizeDelta(); }

// Takes a null or destroyed component and gives null, so callers can pass a part getter straight
// in and test the result once.
template<class T>
ScriptRef<T> ComponentOf(api::Component* on)
{
    return IsAlive(on) ? on->get_gameObject()->GetComponent<T>() : nullptr;
}

// The method is looked up by name with no parameters, so the name must match one registered on
// that class at the end of the file.
void AddClick(api::UI::Button* button, ScriptObject* target, ScriptClass* klass, const char* method)
{
    button->get_onClick()->AddListener(api::EventCallback<>::Create(target, api::FindOwnMethod(klass, method, 0)).Get());
}

// Runs over a copy, because a callback may add or remove listeners, which would invalidate the
// iteration over the live vector. Empty functions are skipped.
void Raise(const std::vector<std::function<void(int32_t)>>& callbacks, int32_t index)
{
    const std::vector<std::function<void(int32_t)>> running = callbacks;
    for (const auto& callback : running)
        if (callback)
            callback(index);
}

// Declared here because Redraw needs the row class before its definition further down.
ScriptClass* PickerRowClass();
} // namespace pickerbox

namespace api = OrvexEngine;

// ---- PickerItem ----

std::shared_ptr<PickerItem> PickerItem::Create(std::string caption, api::Sprite* image, bool disabled, std::function<void()> onSelect)
{
    // The other overloads end up here. An empty onSelect is not stored, so OnSelect starts out
    // empty for entries without a callback.
    auto item = std::make_shared<PickerItem>();
    item->Caption = std::move(caption);
    item->Image = ScriptRef<api::Sprite>(image);
    item->IsDisabled = disabled;
    if (onSelect)
        item->OnSelect.push_back(std::move(onSelect));
    return item;
}

// A picture-only entry has an empty caption, not a missing one.
std::shared_ptr<PickerItem> PickerItem::Create(api::Sprite* image, bool disabled, std::function<void()> onSelect)
{
    return Create(std::string(), image, disabled, std::move(onSelect));
}

// Text only: no picture, and enabled.
std::shared_ptr<PickerItem> PickerItem::Create(std::string caption, std::function<void()> onSelect)
{
    return Create(std::move(caption), nullptr, false, std::move(onSelect));
}

std::shared_ptr<PickerItem> PickerItem::Create(std::string caption, api::Sprite* image, std::function<void()> onSelect)
{
    return Create(std::move(caption), image, false, std::move(onSelect));
}

// Tells the control that draws this entry that it changed. OnUpdate is set by Redraw, so before
// the entry has been drawn this does nothing.
void PickerItem::Updated()
{
    if (OnUpdate)
    {
        // The local copy keeps the function alive while it runs, even if the call replaces or
        // clears OnUpdate.
        const std::function<void()> update = OnUpdate;
        update();
    }
}

// The setters store first and notify second, since the refresh reads the new value back from the
// entry. Writing the field directly changes it without a refresh.
void PickerItem::set_Caption(std::string value)
{
    Caption = std::move(value);
    Updated();
}

void PickerItem::set_Image(api::Sprite* value)
{
    Image = ScriptRef<api::Sprite>(value);
    Updated();
}

void PickerItem::set_IsDisabled(bool value)
{
    IsDisabled = value;
    Updated();
}

// Run by PickerRow after the box has handled the click. The copy lets a callback change OnSelect
// while the loop is running.
void PickerItem::RunOnSelect()
{
    const std::vector<std::function<void()>> callbacks = OnSelect;
    for (const auto& callback : callbacks)
        if (callback)
            callback();
}

// ---- PickerBox: fields, setters and cached parts ----

void PickerBox::Construct()
{
    // Registered as the script constructor, so these are the defaults of a new control: four rows
    // shown, the first entry visible and selected, and a bar 20 wide.
    m_Interactable = true;
    m_ItemsToDisplay = 4;
    m_HideFirstItem = false;
    m_SelectedIndex = 0;
    LastScreenSize = api::Vector2(0.0f, 0.0f);
    ScrollOffset = 0;
    ScrollbarWidth = 20.0f;
}

// The rows the open panel shows at once: the smaller of the limit and the entries that get a row.
// With a limit of 4, 10 entries and one hidden it is min(4, 9) = 4; with 3 entries and one hidden,
// min(4, 2) = 2.
int32_t PickerBox::RowCount() const { return std::min(m_ItemsToDisplay, int32_t(m_Items.size()) - HiddenCount()); }

// The bar takes room only when there are more rows than fit. With a limit of 4, four rows give 0
// and five give ScrollbarWidth. The layout subtracts this value, so 0 hides the bar and hands its
// width to the rows.
float PickerBox::BarWidth() const { return m_ItemsToDisplay < int32_t(m_Items.size()) - HiddenCount() ? ScrollbarWidth : 0.0f; }

// Also called by Init with the field's own value, to carry the stored state over to the button
// once the parts exist.
void PickerBox::set_Interactable(bool value)
{
    m_Interactable = value;
    api::RectTransform* mainButton = get_MainButtonRect();
    if (ScriptRef<api::UI::Button> button = pickerbox::ComponentOf<api::UI::Button>(mainButton))
        button->set_interactable(value);
    if (ScriptRef<api::UI::Image> image = pickerbox::ComponentOf<api::UI::Image>(get_MainImageRect()))
    {
        // An image without a sprite would draw as a plain white box, so it is made fully
        // transparent. With a sprite it takes the button's normal or disabled tint, since the
        // button tints only its own target graphic.
        if (!IsAlive(image->get_sprite().Get()))
            image->set_color(api::Color(1.0f, 1.0f, 1.0f, 0.0f));
        else if (ScriptRef<api::UI::Button> button = pickerbox::ComponentOf<api::UI::Button>(mainButton))
            image->set_color(value ? button->get_colors().m_NormalColor : button->get_colors().m_DisabledColor);
    }
    // A control switched off while open closes its list. The false argument marks it as no direct
    // click, so the stored scroll offset is left as it was.
    if (api::Application::get_isPlaying() && !value && IsAlive(Overlay.Get()) && Overlay->get_activeSelf())
        TogglePanel(false);
}

void PickerBox::set_ItemsToDisplay(int32_t value)
{
    // Each redraw destroys and clones the rows, so an unchanged value returns before that work.
    if (value == m_ItemsToDisplay)
        return;
    m_ItemsToDisplay = value;
    Redraw();
}

void PickerBox::set_HideFirstItem(bool value)
{
    ScrollOffset += value ? -1 : 1;
    m_HideFirstItem = value;
    Redraw();
}

// Negative, unchanged and past-the-end values are ignored. No event is raised here;
// SelectAndNotify does that. The list is not scrolled either: TogglePanel brings the selection
// into view on the next opening.
void PickerBox::set_SelectedIndex(int32_t value)
{
    if (value < 0 || value == m_SelectedIndex || size_t(value) >= m_Items.size())
        return;
    m_SelectedIndex = value;
    RefreshSelection();
}

// The selected index is kept. If it lies past the new end, RefreshSelection treats it as no
// selection and blanks the main button.
void PickerBox::set_Items(std::vector<std::shared_ptr<PickerItem>> value)
{
    m_Items = std::move(value);
    Redraw();
}

void PickerBox::AddItems(const std::vector<ItemSource>& sources)
{
    // New entries are gathered apart from m_Items, so a bad source raises its error before the
    // list has changed. An empty entry pointer or an empty object matches no branch and ends in
    // that same error.
    std::vector<std::shared_ptr<PickerItem>> added;
    for (const ItemSource& source : sources)
    {
        if (const auto* caption = std::get_if<std::string>(&source))
            added.push_back(PickerItem::Create(*caption));
        else if (const auto* sprite = std::get_if<ScriptRef<api::Sprite>>(&source))
            added.push_back(PickerItem::Create(sprite->Get()));
        else if (const auto* item = std::get_if<std::shared_ptr<PickerItem>>(&source); item != nullptr && *item)
            added.push_back(*item);
        else if (const auto* object = std::get_if<ScriptRef<ScriptObject>>(&source); object != nullptr && *object)
        {
            // A script text or sprite handed over as a plain object converts as itself.
            ScriptClass* klass = (*object)->m_Class;
            // The text class is compared exactly, while a sprite may also be of a derived class.
            if (klass == ScriptGetCorlibClasses().string)
                added.push_back(PickerItem::Create(ScriptStringToUtf8(static_cast<ScriptString*>(object->Get()))));
            else if (klass == api::ScriptClassOf<api::Sprite>() || ScriptingClassIsSubclassOf(klass, api::ScriptClassOf<api::Sprite>()))
                added.push_back(PickerItem::Create(static_cast<api::Sprite*>(object->Get())));
            else
                RaiseArgumentError(GameLiterals::PickerBoxTexts::kPickerBadItemMessage);
        }
        else
            RaiseArgumentError(GameLiterals::PickerBoxTexts::kPickerBadItemMessage);
    }
    // Appended in the order given, with one redraw for the whole batch.
    m_Items.insert(m_Items.end(), added.begin(), added.end());
    Redraw();
}

void PickerBox::ClearItems()
{
    // With no entries left the redraw removes the rows and clears the main button's caption and
    // picture.
    m_Items.clear();
    Redraw();
}

// The index counts drawn rows, not entries: with one entry hidden, 0 means entry 1. The setting
// sits on the row's button, so it is lost when Redraw replaces the rows and must be applied again.
void PickerBox::SetItemNavigation(const api::UI::Navigation& navigation, int32_t index)
{
    if (index < 0 || size_t(index) >= RowObjects.size() || !IsAlive(RowObjects[size_t(index)].Get()))
        return;
    if (ScriptRef<api::UI::Button> button = RowObjects[size_t(index)]->GetComponent<api::UI::Button>())
        button->set_navigation(navigation);
}

// The order matters to listeners: the selection is stored, ItemSelected is raised, the list
// closes, then SelectionChanged is raised if the index differs from the one before. Clicking the
// entry already selected raises ItemSelected alone.
void PickerBox::OnItemClicked(int32_t index)
{
    const int32_t old = m_SelectedIndex;
    SelectAndNotify(index);
    TogglePanel(true);
    if (old != index)
        pickerbox::Raise(SelectionChanged, index);
}

// ItemSelected is raised even when the index was selected already, because set_SelectedIndex
// returns quietly in that case.
void PickerBox::SelectAndNotify(int32_t index)
{
    set_SelectedIndex(index);
    pickerbox::Raise(ItemSelected, index);
}

// The nearest canvas, starting at the control itself and walking up. It is cached while alive;
// with no canvas above, the result is null and the search runs again on the next call.
api::Transform* PickerBox::get_CanvasTransform()
{
    if (IsAlive(m_CanvasTransform.Get()))
        return m_CanvasTransform.Get();
    for (ScriptRef<api::Transform> at = get_transform(); IsAlive(at.Get()); at = at->get_parent())
        if (IsAlive(at->GetComponent<api::Canvas>().Get()))
        {
            m_CanvasTransform = at;
            break;
        }
    return m_CanvasTransform.Get();
}

api::RectTransform* PickerBox::get_OwnRect()
{
    if (!IsAlive(m_OwnRect.Get()))
        m_OwnRect = pickerbox::RectOf(get_transform().Get());
    return m_OwnRect.Get();
}

// Each part gets a getter and a setter. The getter searches again when the cached part is null or
// destroyed, so it recovers after the parts are rebuilt. The search goes by child name under the
// parent part, so renaming a child or moving it to another level breaks the lookup.
#define PICKER_PART(Name, parentExpression, literal)                                                                                        \
    api::RectTransform* PickerBox::get_##Name()                                                                                            \
    {                                                                                                                                      \
        if (!IsAlive(m_##Name.Get()))                                                                                                      \
            m_##Name = pickerbox::ChildRect(parentExpression, GameLiterals::PickerBoxTexts::literal);                                     \
        return m_##Name.Get();                                                                                                             \
    }                                                                                                                                      \
    void PickerBox::set_##Name(api::RectTransform* value) { m_##Name = ScriptRef<api::RectTransform>(value); }

// The parents spell out the hierarchy. The button parts hang below the control, while the scroll
// panel is looked up under the overlay, so it and the parts below it are null before Init has made
// the overlay.
PICKER_PART(ButtonGroupRect, get_OwnRect(), kPickerButtonGroupName)
PICKER_PART(MainButtonRect, get_ButtonGroupRect(), kPickerMainButtonName)
PICKER_PART(MainImageRect, get_MainButtonRect(), kPickerImageName)
PICKER_PART(MainTextRect, get_MainButtonRect(), kPickerTextName)
PICKER_PART(ArrowRect, get_ButtonGroupRect(), kPickerArrowName)
PICKER_PART(ScrollPanelRect, IsAlive(Overlay.Get()) ? Overlay->get_transform().Get() : nullptr, kPickerScrollPanelName)
PICKER_PART(ItemsRect, get_ScrollPanelRect(), kPickerItemsName)
PICKER_PART(ScrollbarRect, get_ScrollPanelRect(), kPickerScrollbarName)
PICKER_PART(SlidingAreaRect, get_ScrollbarRect(), kPickerSlidingAreaName)
PICKER_PART(HandleRect, get_SlidingAreaRect(), kPickerHandleName)
#undef PICKER_PART

void PickerBox::set_CanvasTransform(api::Transform* value) { m_CanvasTransform = ScriptRef<api::Transform>(value); }
void PickerBox::set_OwnRect(api::RectTransform* value) { m_OwnRect = ScriptRef<api::RectTransform>(value); }

// ---- Building ----

void PickerBox::Awake()
{
    // The screen size is recorded after building, so the first Update does not take the zero size
    // from Construct for a resize.
    Init();
    LastScreenSize = api::Vector2(float(api::Screen::get_width()), float(api::Screen::get_height()));
}

// The screen size is polled every frame.
void PickerBox::Update() { CheckScreenSize(); }

void PickerBox::OnDestroy()
{
    // The items may outlive the control: their refresh must not reach it.
    for (const auto& item : m_Items)
        if (item)
            item->OnUpdate = nullptr;
    RowObjects.clear(); // the rows' behaviours hold the control
    // The overlay is parented to the canvas and not to the control, so it would outlive the
    // control if it were not destroyed here. The panel and its rows go with it as children.
    if (IsAlive(Overlay.Get()))
        api::Object::Destroy(Overlay.Get());
}

void PickerBox::Init()
{
    namespace lit = GameLiterals::PickerBoxTexts;
    using api::Vector2;
    // Builds the list around the main button. The button parts may already be there and are then
    // kept with their look; the overlay, panel, container and scrollbar are made anew on each
    // call.
    ScriptClass* klass = PickerBoxClass();
    ScriptRef<api::Transform> own = get_transform();
    // All three paths must be found for the existing parts to be kept. If one is missing, the
    // children are removed and the whole set is built again, so no half set is mixed with new
    // parts.
    const bool reuse = IsAlive(own->Find(ScriptStringNew(lit::kPickerCheckPathA).Get()).Get()) &&
                       IsAlive(own->Find(ScriptStringNew(lit::kPickerCheckPathB).Get()).Get()) &&
                       IsAlive(own->Find(ScriptStringNew(lit::kPickerCheckPathC).Get()).Get());
    if (!reuse)
    {
        // Immediate destruction takes a child out of the list at once and shifts the later ones
        // down, so the loop runs from the end.
        for (int32_t i = own->get_childCount() - 1; i >= 0; --i)
            api::Object::DestroyImmediate(own->GetChild(i)->get_gameObject().Get());
        BuildParts();
    }
    api::RectTransform* mainButton = get_MainButtonRect();
    if (!IsAlive(mainButton))
        RaiseNullReferenceError();
    // Added for both kept and new parts, as BuildParts does not attach the click.
    pickerbox::AddClick(mainButton->get_gameObject()->GetComponent<api::UI::Button>().Get(), this, klass, "OnToggleClicked");
    // The main button's size is the size of one row throughout the list.
    const Vector2 item = pickerbox::SizeOf(mainButton);
    const float ownHeight = pickerbox::SizeOf(get_OwnRect()).y;

    // The overlay: stretched over the canvas, transparent, closing the list when clicked.
    Overlay = pickerbox::MakeUIObject(lit::kPickerOverlayName, nullptr);
    // Inactive from the start: the list begins closed, and the overlay cannot catch clicks while
    // it is being set up.
    Overlay->SetActive(false);
    // The image is transparent but needed: the overlay's button receives clicks through a graphic.
    ScriptRef<api::UI::Image> overlayImage = pickerbox::AddGraphic<api::UI::Image>(Overlay.Get());
    overlayImage->set_color(api::Color(0.0f, 0.0f, 0.0f, 0.0f));
    Overlay->get_transform()->SetParent(get_CanvasTransform(), false);
    ScriptRef<api::RectTransform> overlayRect = pickerbox::RectOf(Overlay->get_transform().Get());
    // Anchors at the two corners with zero offsets make the overlay follow the canvas size.
    overlayRect->set_anchorMin(Vector2(0.0f, 0.0f));
    overlayRect->set_anchorMax(Vector2(1.0f, 1.0f));
    overlayRect->set_offsetMin(Vector2(0.0f, 0.0f));
    overlayRect->set_offsetMax(Vector2(0.0f, 0.0f));
    ScriptRef<api::UI::Button> overlayButton = Overlay->AddComponent<api::UI::Button>();
    overlayButton->set_targetGraphic(overlayImage.Get());
    pickerbox::AddClick(overlayButton.Get(), this, klass, "OnToggleClicked");

    // The scroll panel.
    ScrollPanel = pickerbox::MakeUIObject(lit::kPickerScrollPanelName, nullptr);
    pickerbox::AddSlicedImage(ScrollPanel.Get(), ButtonSprite.Get());
    ScrollPanel->get_transform()->SetParent(Overlay->get_transform().Get(), false);
    ScriptRef<api::RectTransform> panelRect = pickerbox::RectOf(ScrollPanel->get_transform().Get());
    panelRect->set_pivot(Vector2(0.0f, 0.0f));
    panelRect->set_anchorMin(Vector2(0.0f, 0.0f));
    panelRect->set_anchorMax(Vector2(1.0f, 1.0f));
    // The panel moves under the control while it is placed and sized, so that its numbers are in
    // the control's own space.
    ScrollPanel->get_transform()->SetParent(own.Get(), false);
    // The pivot is the lower left corner, so the panel is dropped by its full height below the
    // control: a control 30 high with 4 rows gives -120. TogglePanel places it again by the actual
    // row count on each opening.
    panelRect->set_anchoredPosition(Vector2(0.0f, -(ownHeight * float(m_ItemsToDisplay))));
    pickerbox::SetWidth(panelRect.Get(), item.x);
    pickerbox::SetHeight(panelRect.Get(), item.y * float(RowCount()));
    m_ScrollPanelRect = panelRect;
    ScriptRef<api::UI::ScrollRect> scroll = ScrollPanel->AddComponent<api::UI::ScrollRect>();
    // Vertical only, clamped, with no inertia or spring, so the content stops at its ends and
    // stays where it is released. TogglePanel relies on reading that resting position.
    scroll->set_horizontal(false);
    scroll->set_elasticity(0.0f);
    scroll->set_movementType(api::UI::ScrollRect::MovementType::Clamped);
    scroll->set_inertia(false);
    // One unit of wheel movement scrolls by one row height.
    scroll->set_scrollSensitivity(item.y);
    // The mask clips the rows to the shape of the panel's own image, so that image must stay on
    // the same object.
    ScrollPanel->AddComponent<api::UI::Mask>();

    // The items container: one column of rows as wide as the panel without the bar.
    const float barWidth = BarWidth();
    ScriptRef<api::GameObject> items = pickerbox::MakeUIObject(lit::kPickerItemsName, ScrollPanel->get_transform().Get());
    m_ItemsRect = pickerbox::RectOf(items->get_transform().Get());
    // The pivot and anchors at the top make the container hang from the panel's top edge and grow
    // downwards, so a positive anchored y scrolls towards the later rows.
    pickerbox::SetRect(m_ItemsRect.Get(), Vector2(0.0f, 1.0f), Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f), Vector2(1.0f, 0.0f));
    // The panel is stretched, so its shown width is read here; its size delta would only be the
    // difference from its parent.
    pickerbox::SetWidth(m_ItemsRect.Get(), pickerbox::ShownSize(panelRect.Get()).x - barWidth);
    // The fitter sizes the container to the grid's cells, which gives the scroll view the full
    // height of the rows to scroll over.
    ScriptRef<api::UI::ContentSizeFitter> fitter = items->AddComponent<api::UI::ContentSizeFitter>();
    fitter->set_horizontalFit(api::UI::ContentSizeFitter::FitMode::PreferredSize);
    fitter->set_verticalFit(api::UI::ContentSizeFitter::FitMode::PreferredSize);
    ScriptRef<api::UI::GridLayoutGroup> grid = items->AddComponent<api::UI::GridLayoutGroup>();
    grid->set_cellSize(Vector2(item.x - barWidth, item.y));
    grid->set_constraint(api::UI::GridLayoutGroup::Constraint::FixedColumnCount);
    grid->set_constraintCount(1);
    scroll->set_content(m_ItemsRect.Get());

    // The scrollbar, its sliding area and handle.
    ScriptRef<api::GameObject> bar = pickerbox::MakeUIObject(lit::kPickerScrollbarName, ScrollPanel->get_transform().Get());
    pickerbox::AddSlicedImage(bar.Get(), ScrollbarSprite.Get());
    ScriptRef<api::UI::Scrollbar> scrollbar = bar->AddComponent<api::UI::Scrollbar>();
    // The multiplier of 2 doubles the tints: 128 of 255 becomes about 1.0, so the sprite shows at
    // nearly its own colours when idle.
    pickerbox::SetColors(scrollbar.Get(), pickerbox::Rgba(128, 128, 128, 128), pickerbox::Rgba(128, 128, 128, 178), pickerbox::Rgba(88, 88, 88, 178),
                         pickerbox::Rgba(64, 64, 64, 128), 2.0f);
    scroll->set_verticalScrollbar(scrollbar.Get());
    // Matches the scroll view, where 1 is the top of the content.
    scrollbar->set_direction(api::UI::Scrollbar::Direction::BottomToTop);
    m_ScrollbarRect = pickerbox::RectOf(bar->get_transform().Get());
    pickerbox::SetRect(m_ScrollbarRect.Get(), Vector2(1.0f, 1.0f), Vector2(1.0f, 1.0f), Vector2(1.0f, 1.0f), Vector2(0.0f, 0.0f));
    // As high as the panel, and of zero width when all rows fit.
    pickerbox::SetSize(m_ScrollbarRect.Get(), Vector2(barWidth, item.y * float(RowCount())));

    ScriptRef<api::GameObject> sliding = pickerbox::MakeUIObject(lit::kPickerSlidingAreaName, bar->get_transform().Get());
    m_SlidingAreaRect = pickerbox::RectOf(sliding->get_transform().Get());
    m_SlidingAreaRect->set_anchoredPosition(Vector2(0.0f, 0.0f));
    // Shorter than the bar by one bar width, because the handle reaches half that width past each
    // end. With 4 rows of 30 and a bar of 20 the area is 100, and the handle's 10 at either end
    // make up the full 120.
    pickerbox::SetSize(m_SlidingAreaRect.Get(), Vector2(0.0f, item.y * float(RowCount()) - barWidth));

    ScriptRef<api::GameObject> handle = pickerbox::MakeUIObject(lit::kPickerHandleName, sliding->get_transform().Get());
    ScriptRef<api::UI::Image> handleImage = pickerbox::AddSlicedImage(handle.Get(), ButtonSprite.Get());
    handleImage->set_color(pickerbox::Rgba(255, 255, 255, 150));
    m_HandleRect = pickerbox::RectOf(handle->get_transform().Get());
    // The handle's image takes the scrollbar's tints, and its rectangle is what the scrollbar
    // moves.
    scrollbar->set_targetGraphic(handleImage.Get());
    scrollbar->set_handleRect(m_HandleRect.Get());
    pickerbox::SetRect(m_HandleRect.Get(), Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0.0f, 0.0f));
    pickerbox::SetSize(m_HandleRect.Get(), Vector2(barWidth, barWidth));

    // Sized in the control's own space, the list lives under the overlay.
    ReparentPanel();
    // Applied only now, since the button and picture it changes must exist first.
    set_Interactable(m_Interactable);
    // With no entries nothing is redrawn, so the main button keeps the caption it has.
    if (!m_Items.empty())
        Redraw();
}

void PickerBox::BuildParts()
{
    namespace lit = GameLiterals::PickerBoxTexts;
    using api::Vector2;
    // Creates the button group with the main button and arrow in it, and the picture and caption
    // inside the main button. Rows are clones of that button, so whatever is put under it here
    // appears in each row too.
    m_OwnRect = pickerbox::RectOf(get_transform().Get());
    if (!IsAlive(m_OwnRect.Get()))
        RaiseNullReferenceError();
    // This reads the size delta, so the control is expected to have a fixed size and not stretched
    // anchors.
    const Vector2 own = pickerbox::SizeOf(m_OwnRect.Get());
    ScriptRef<api::GameObject> group = pickerbox::MakeUIObject(lit::kPickerButtonGroupName, get_transform().Get());
    m_ButtonGroupRect = pickerbox::RectOf(group->get_transform().Get());
    pickerbox::SetSize(m_ButtonGroupRect.Get(), own);
    m_ButtonGroupRect->set_anchoredPosition(Vector2(0.0f, 0.0f));

    ScriptRef<api::GameObject> main = pickerbox::MakeUIObject(lit::kPickerMainButtonName, group->get_transform().Get());
    m_MainButtonRect = pickerbox::RectOf(main->get_transform().Get());
    pickerbox::SetSize(m_MainButtonRect.Get(), own);
    m_MainButtonRect->set_anchoredPosition(Vector2(0.0f, 0.0f));
    ScriptRef<api::UI::Image> mainImage = pickerbox::AddSlicedImage(main.Get(), ButtonSprite.Get());
    ScriptRef<api::UI::Button> mainButton = main->AddComponent<api::UI::Button>();
    mainButton->set_targetGraphic(mainImage.Get());
    pickerbox::SetColors(mainButton.Get(), pickerbox::Rgba(255, 255, 255, 255), pickerbox::Rgba(245, 245, 245, 255), pickerbox::Rgba(200, 200, 200, 255),
                         pickerbox::Rgba(200, 200, 200, 128), 1.0f);
    const float itemHeight = own.y;

    // The arrow is a sibling made after the main button, so it draws on top of it and is not
    // copied into the rows.
    ScriptRef<api::GameObject> arrow = pickerbox::MakeUIObject(lit::kPickerArrowName, group->get_transform().Get());
    ScriptRef<api::UI::Text> arrowText = pickerbox::AddText(arrow.Get(), api::TextAnchor::MiddleCenter);
    arrowText->set_text(ScriptStringNew(lit::kPickerArrowText).Get());
    m_ArrowRect = pickerbox::RectOf(arrow->get_transform().Get());
    // Half the height flattens the arrow's text.
    m_ArrowRect->set_localScale(api::Vector3(1.0f, 0.5f, 1.0f));
    pickerbox::SetRect(m_ArrowRect.Get(), Vector2(1.0f, 0.5f), Vector2(1.0f, 0.0f), Vector2(1.0f, 1.0f), Vector2(0.0f, 0.0f));
    pickerbox::SetSize(m_ArrowRect.Get(), Vector2(itemHeight, itemHeight));
    // The arrow covers part of the main button. Without this group it would take the clicks there;
    // with it they fall through to the button.
    ScriptRef<api::CanvasGroup> arrowGroup = arrow->AddComponent<api::CanvasGroup>();
    arrowGroup->set_interactable(false);
    arrowGroup->set_blocksRaycasts(false);

    ScriptRef<api::GameObject> picture = pickerbox::MakeUIObject(lit::kPickerImageName, main->get_transform().Get());
    // Invisible until RefreshSelection finds a picture for the selected entry.
    pickerbox::AddGraphic<api::UI::Image>(picture.Get())->set_color(pickerbox::Rgba(255, 255, 255, 0));
    m_MainImageRect = pickerbox::RectOf(picture->get_transform().Get());
    // A square set 4 in from the top left, 8 smaller than the row: in a row 30 high it is 22 by
    // 22.
    pickerbox::SetRect(m_MainImageRect.Get(), Vector2(0.0f, 1.0f), Vector2(0.0f, 0.0f), Vector2(0.0f, 1.0f), Vector2(4.0f, -4.0f));
    pickerbox::SetSize(m_MainImageRect.Get(), Vector2(itemHeight - 8.0f, itemHeight - 8.0f));

    ScriptRef<api::GameObject> caption = pickerbox::MakeUIObject(lit::kPickerTextName, main->get_transform().Get());
    pickerbox::AddText(caption.Get(), api::TextAnchor::MiddleLeft)->set_lineSpacing(1.2f);
    m_MainTextRect = pickerbox::RectOf(caption->get_transform().Get());
    // Stretched over the button, so the caption widens with it. The left edge set here is the one
    // without a picture; SetTextOffset moves it later.
    pickerbox::SetRect(m_MainTextRect.Get(), Vector2(0.0f, 1.0f), Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), Vector2(10.0f, 0.0f));
    m_MainTextRect->set_offsetMax(Vector2(4.0f, 0.0f));
    pickerbox::SetHeight(m_MainTextRect.Get(), itemHeight);
}

// ---- Drawing, selection and scrolling ----

void PickerBox::Redraw()
{
    namespace lit = GameLiterals::PickerBoxTexts;
    // Fits the panel to the current entries and replaces its rows. The parts are sized first, then
    // the rows are cloned, and the selection and scrolling come last because they work on the
    // finished rows.
    api::RectTransform* mainButton = get_MainButtonRect();
    api::RectTransform* panel = get_ScrollPanelRect();
    api::RectTransform* items = get_ItemsRect();
    if (!IsAlive(mainButton) || !IsAlive(panel) || !IsAlive(items))
        return; // not built yet: Init draws once it has the parts
    const api::Vector2 item = pickerbox::SizeOf(mainButton);
    const float barWidth = BarWidth();
    const float listHeight = item.y * float(RowCount());
    pickerbox::SetHeight(panel, listHeight);
    if (api::RectTransform* bar = get_ScrollbarRect())
        pickerbox::SetSize(bar, api::Vector2(barWidth, listHeight));
    // The same inset as in Init, leaving half a bar width at each end for the handle.
    if (api::RectTransform* sliding = get_SlidingAreaRect())
        pickerbox::SetHeight(sliding, listHeight - barWidth);
    pickerbox::SetWidth(items, pickerbox::ShownSize(panel).x - barWidth);
    if (ScriptRef<api::UI::GridLayoutGroup> grid = items->GetComponent<api::UI::GridLayoutGroup>())
        grid->set_cellSize(api::Vector2(item.x - barWidth, item.y));

    // Destroyed at once and not at the end of the frame: the steps below walk the container's
    // children and would otherwise count the old rows too.
    for (int32_t i = items->get_childCount() - 1; i >= 0; --i)
        api::Object::DestroyImmediate(items->GetChild(i)->get_gameObject().Get());
    RowObjects.clear();

    // Each row keeps a reference to the control; OnDestroy clears RowObjects for that reason.
    ScriptRef<PickerBox> self(this);
    ScriptClass* rowClass = pickerbox::PickerRowClass();
    const api::Color disabledText = pickerbox::Rgba(174, 174, 174, 255);
    // A hidden entry gets no row but keeps its place in m_Items, so it can still be the selected
    // one.
    for (size_t i = size_t(HiddenCount()); i < m_Items.size(); ++i)
    {
        const std::shared_ptr<PickerItem>& entry = m_Items[i];
        // A null entry, possible through set_Items, raises the error here, after the old rows have
        // been removed.
        if (!entry)
            RaiseNullReferenceError();
        PickerBox* raw = this;
        // The hook holds a plain pointer to the control, which is why OnDestroy resets it. An
        // entry has a single hook, so if two controls list the same entry, the one drawn last gets
        // its refreshes.
        entry->OnUpdate = [raw] { raw->RefreshSelection(); };
        // Cloning the main button gives the row its size, font and colours, including changes made
        // to kept parts. The grid then sets the final cell size.
        ScriptRef<api::GameObject> row = api::Object::Instantiate<api::GameObject>(mainButton->get_gameObject().Get(), items, false);
        ScriptRef<api::UI::Image> rowImage = row->GetComponent<api::UI::Image>();
        if (rowImage)
            rowImage->set_sprite(nullptr);
        ScriptRef<api::Transform> rowTransform = row->get_transform();
        if (ScriptRef<api::UI::Text> text = pickerbox::ComponentOf<api::UI::Text>(pickerbox::ChildRect(rowTransform.Get(), lit::kPickerTextName).Get()))
        {
            text->set_text(ScriptStringNew(entry->Caption.c_str()).Get());
            // Enabled entries keep the text colour copied from the main button.
            if (entry->IsDisabled)
                text->set_color(disabledText);
        }
        if (ScriptRef<api::UI::Image> picture = pickerbox::ComponentOf<api::UI::Image>(pickerbox::ChildRect(rowTransform.Get(), lit::kPickerImageName).Get()))
            picture->set_sprite(entry->Image.Get());
        if (rowImage)
            rowImage->set_sprite(ButtonSprite.Get());
        if (ScriptRef<api::UI::Button> button = row->GetComponent<api::UI::Button>())
        {
            // The clone is a fresh button: only the row's own click runs on it.
            button->get_onClick()->ClearListeners();
            // Set from the entry alone, so the main button's own state is not carried over by the
            // clone.
            button->set_interactable(!entry->IsDisabled);
            // The click callback has no arguments, so this component carries the entry's index. It
            // is the index in m_Items and not the row number: with one entry hidden, the first row
            // holds 1.
            ScriptRef<PickerRow> rowBehaviour = row->AddComponent<PickerRow>();
            rowBehaviour->box = self;
            rowBehaviour->index = int32_t(i);
            pickerbox::AddClick(button.Get(), rowBehaviour.Get(), rowClass, "OnClicked");
        }
        row->set_name(ScriptStringNew((std::string(lit::kPickerItemNamePrefix) + std::to_string(i)).c_str()).Get());
        RowObjects.push_back(row);
    }
    // Handles the main button and the row colours; the captions' left edges in the rows are set in
    // the next step.
    RefreshSelection();
    ApplyItemTextOffsets();
    ScrollToSelection();
    FitScrollHandle();
}

// Brings the main button and the row colours in line with the selection. The rows' captions and
// pictures are written in Redraw.
void PickerBox::RefreshSelection()
{
    api::RectTransform* mainButtonRect = get_MainButtonRect();
    ScriptRef<api::UI::Button> mainButton = pickerbox::ComponentOf<api::UI::Button>(mainButtonRect);
    // An index out of range or a null entry counts as no selection, and the main button then shows
    // neither text nor picture.
    const bool selected = m_SelectedIndex >= 0 && size_t(m_SelectedIndex) < m_Items.size() && m_Items[size_t(m_SelectedIndex)];
    api::Sprite* sprite = selected ? m_Items[size_t(m_SelectedIndex)]->Image.Get() : nullptr;
    const bool hasImage = IsAlive(sprite);
    if (ScriptRef<api::UI::Image> image = pickerbox::ComponentOf<api::UI::Image>(get_MainImageRect()))
    {
        image->set_sprite(hasImage ? sprite : nullptr);
        if (!hasImage)
            image->set_color(api::Color(1.0f, 1.0f, 1.0f, 0.0f));
        else if (mainButton)
            image->set_color(m_Interactable ? mainButton->get_colors().m_NormalColor : mainButton->get_colors().m_DisabledColor);
    }
    SetTextOffset(mainButtonRect, hasImage);
    if (ScriptRef<api::UI::Text> text = pickerbox::ComponentOf<api::UI::Text>(get_MainTextRect()))
        text->set_text(ScriptStringNew(selected ? m_Items[size_t(m_SelectedIndex)]->Caption.c_str() : "").Get());
    // Row colours are painted only in play mode; outside it the work ends with the main button.
    api::RectTransform* items = get_ItemsRect();
    if (!api::Application::get_isPlaying() || !IsAlive(items) || !mainButton)
        return;
    const api::UI::ColorBlock colors = mainButton->get_colors();
    // The children are in the order Redraw made them, so child k is entry k plus the hidden count:
    // with one hidden, child 2 is entry 3.
    for (int32_t k = 0; k < items->get_childCount(); ++k)
        if (ScriptRef<api::UI::Image> rowImage = items->GetChild(k)->GetComponent<api::UI::Image>())
            rowImage->set_color(k + HiddenCount() == m_SelectedIndex ? colors.m_HighlightedColor : colors.m_NormalColor);
}

void PickerBox::SetTextOffset(api::RectTransform* row, bool hasImage)
{
    if (!IsAlive(row))
        return;
    ScriptRef<api::RectTransform> text = pickerbox::ChildRect(row, GameLiterals::PickerBoxTexts::kPickerTextName);
    if (!text)
        return;
    // Without a picture the text starts at 10. With one it starts at the picture's width plus 8,
    // the 4 before the picture and 4 after it: a 22 wide picture gives 30.
    float x = 10.0f;
    if (hasImage)
    {
        // The main button's picture is measured for rows as well, since they are clones of that
        // button.
        api::RectTransform* image = get_MainImageRect();
        x = (IsAlive(image) ? pickerbox::ShownSize(image).x : 0.0f) + 8.0f;
    }
    text->set_offsetMin(api::Vector2(x, 0.0f));
}

void PickerBox::ApplyItemTextOffsets()
{
    // One entry with a picture indents every row, so the captions line up in one column. A hidden
    // entry counts as well.
    bool hasImage = false;
    for (const auto& item : m_Items)
        hasImage = hasImage || (item && IsAlive(item->Image.Get()));
    api::RectTransform* items = get_ItemsRect();
    if (!IsAlive(items))
        return;
    for (int32_t k = 0; k < items->get_childCount(); ++k)
        SetTextOffset(pickerbox::RectOf(items->GetChild(k).Get()).Get(), hasImage);
}

void PickerBox::ScrollToSelection()
{
    const int32_t row = m_SelectedIndex + HiddenCount();
    // Scrolls by the least amount that brings the row into view. With 4 rows shown from offset 0,
    // row 6 gives 6 + 1 - 4 = 3, so rows 3 to 6 show; a row already in view leaves the offset
    // alone.
    if (row < ScrollOffset)
        ScrollOffset = row;
    else if (row > ScrollOffset + m_ItemsToDisplay - 1)
        ScrollOffset = row + 1 - m_ItemsToDisplay;
    // The lower bound is applied last, so a list shorter than the panel ends at 0: 3 rows with 4
    // shown gives -1, then 0. Ten rows with 4 shown allow at most 6.
    ScrollOffset = std::max(0, std::min(ScrollOffset, int32_t(m_Items.size()) - HiddenCount() - m_ItemsToDisplay));
    api::RectTransform* items = get_ItemsRect();
    api::RectTransform* own = get_OwnRect();
    // A positive y moves the content up by whole rows. TogglePanel divides by the same height to
    // get the offset back, so the two must use the same measure.
    if (IsAlive(items) && IsAlive(own))
        items->set_anchoredPosition(api::Vector2(0.0f, pickerbox::SizeOf(own).y * float(ScrollOffset)));
}

void PickerBox::FitScrollHandle()
{
    if (!IsAlive(Overlay.Get()))
        return;
    api::RectTransform* handle = get_HandleRect();
    if (!IsAlive(handle))
        return;
    // The scrollbar places the handle by its anchors, and these offsets let it reach half a bar
    // width past them on each side. That covers the inset of the sliding area and keeps a minimum
    // size. With no bar the offsets are 0.
    const float half = 0.5f * BarWidth();
    handle->set_offsetMin(api::Vector2(-half, -half));
    handle->set_offsetMax(api::Vector2(half, half));
}

// ---- Opening, closing and layout ----

void PickerBox::ReparentPanel()
{
    // The panel keeps its place on screen while it changes parent. Under the overlay it is shown
    // and hidden with it, and it is drawn above the overlay's click area.
    if (IsAlive(ScrollPanel.Get()) && IsAlive(Overlay.Get()))
        ScrollPanel->get_transform()->SetParent(Overlay->get_transform().Get(), true);
}

// Flips between open and closed. When a direct click closes the list, the user's scrolling is read
// back into ScrollOffset as the nearest row: a content position of 92 with rows of 30 gives 3. A
// zero height is skipped there, as it would divide by zero.
void PickerBox::TogglePanel(bool directClick)
{
    if (!IsAlive(Overlay.Get()))
        return;
    Overlay->SetActive(!Overlay->get_activeSelf());
    api::RectTransform* own = get_OwnRect();
    api::RectTransform* items = get_ItemsRect();
    if (Overlay->get_activeSelf())
    {
        api::RectTransform* mainButton = get_MainButtonRect();
        if (!IsAlive(ScrollPanel.Get()) || !IsAlive(mainButton) || !IsAlive(own))
            return;
        const api::Vector2 item = pickerbox::SizeOf(mainButton);
        // The control may have moved or changed since the last opening, so the panel goes back
        // under it, is placed and sized in its space, and then returns to the overlay.
        ScrollPanel->get_transform()->SetParent(get_transform().Get(), false);
        ScriptRef<api::RectTransform> panel = pickerbox::RectOf(ScrollPanel->get_transform().Get());
        // Dropped by the height of the rows actually shown, so the panel's top meets the control's
        // lower edge: 2 rows of 30 give -60.
        panel->set_anchoredPosition(api::Vector2(0.0f, -(pickerbox::SizeOf(own).y * float(RowCount()))));
        pickerbox::SetSize(panel.Get(), api::Vector2(item.x, item.y * float(RowCount())));
        ReparentPanel();
        // Starts from the kept offset, so the list reopens where it was unless the selection lies
        // outside that view.
        ScrollToSelection();
    }
    else if (directClick && IsAlive(items) && IsAlive(own) && pickerbox::SizeOf(own).y != 0.0f)
        ScrollOffset = int32_t(std::nearbyint(items->get_anchoredPosition().y / pickerbox::SizeOf(own).y));
}

void PickerBox::CheckScreenSize()
{
    const api::Vector2 screen{ float(api::Screen::get_width()), float(api::Screen::get_height()) };
    const float dx = screen.x - LastScreenSize.x, dy = screen.y - LastScreenSize.y;
    // Squared lengths are compared, which avoids a square root. A change of even one pixel is far
    // above the limit.
    if (dx * dx + dy * dy < 0.00001f * 0.00001f)
        return;
    // Stored even when the list is closed, so one resize is handled once. A closed list needs no
    // work here, as TogglePanel places the panel on opening.
    LastScreenSize = screen;
    if (IsAlive(Overlay.Get()) && Overlay->get_activeSelf())
        UpdateLayout();
}

void PickerBox::UpdateLayout()
{
    // Fits the parts to the control's current size. Also registered as a script method, so it can
    // be called by name.
    FitScrollHandle();
    api::RectTransform* own = get_OwnRect();
    api::RectTransform* group = get_ButtonGroupRect();
    api::RectTransform* mainButton = get_MainButtonRect();
    if (!IsAlive(own) || !IsAlive(group) || !IsAlive(mainButton))
        return;
    const api::Vector2 ownSize = pickerbox::SizeOf(own);
    const api::Vector2 groupSize = pickerbox::SizeOf(group);
    const bool overlay = IsAlive(Overlay.Get()) && IsAlive(ScrollPanel.Get());
    // The button parts follow the control only while the group and main button still match each
    // other. A control now 200 by 40 with both at 160 by 30 sets both to 200 by 40; if the two
    // differ, they keep their own sizes and only the panel is placed again.
    if (!(ownSize == groupSize) && groupSize == pickerbox::SizeOf(mainButton))
    {
        pickerbox::SetSize(group, ownSize);
        pickerbox::SetSize(mainButton, ownSize);
        if (api::RectTransform* arrow = get_ArrowRect())
            pickerbox::SetWidth(arrow, ownSize.y);
        // The picture is stretched in height, so it has already followed the button; copying that
        // height to the width keeps it square.
        if (api::RectTransform* image = get_MainImageRect())
            pickerbox::SetWidth(image, pickerbox::ShownSize(image).y);
        if (api::RectTransform* text = get_MainTextRect())
            text->set_offsetMax(api::Vector2(4.0f, 0.0f));
        if (!overlay)
            return;
        ScrollPanel->get_transform()->SetParent(get_transform().Get(), true);
        pickerbox::RectOf(ScrollPanel->get_transform().Get())->set_anchoredPosition(api::Vector2(0.0f, -(ownSize.y * float(m_ItemsToDisplay))));
        ScriptRef<api::RectTransform> overlayRect = pickerbox::RectOf(Overlay->get_transform().Get());
        // Keeping the world place on reparenting can leave offsets behind, so they are set to zero
        // again to cover the whole canvas.
        overlayRect->SetParent(get_CanvasTransform(), true);
        overlayRect->set_offsetMin(api::Vector2(0.0f, 0.0f));
        overlayRect->set_offsetMax(api::Vector2(0.0f, 0.0f));
        ReparentPanel();
        if (ScriptRef<api::UI::ScrollRect> scroll = ScrollPanel->GetComponent<api::UI::ScrollRect>())
            scroll->set_scrollSensitivity(ownSize.y);
        const bool selectedHasImage = m_SelectedIndex >= 0 && size_t(m_SelectedIndex) < m_Items.size() && m_Items[size_t(m_SelectedIndex)] &&
                                      IsAlive(m_Items[size_t(m_SelectedIndex)]->Image.Get());
        // After the picture's width has changed, because the text's left edge is worked out from
        // it.
        SetTextOffset(mainButton, selectedHasImage);
        // Last, because the rows are cloned from the main button and need its new size.
        Redraw();
    }
    else if (overlay)
    {
        // The control's size is unchanged or the button has a size of its own, so the rows stay
        // and only the panel is moved and sized.
        const api::Vector2 item = pickerbox::SizeOf(mainButton);
        ScrollPanel->get_transform()->SetParent(get_transform().Get(), false);
        ScriptRef<api::RectTransform> panel = pickerbox::RectOf(ScrollPanel->get_transform().Get());
        panel->set_anchoredPosition(api::Vector2(0.0f, -(ownSize.y * float(m_ItemsToDisplay))));
        pickerbox::SetSize(panel.Get(), api::Vector2(item.x, item.y * float(RowCount())));
        ReparentPanel();
    }
}

void PickerRow::OnClicked()
{
    if (!IsAlive(box.Get()))
        return;
    // A listener may change the entries, and the redraw would then destroy this row in the middle
    // of the call. The control and the index are copied first, so nothing below reads the row's
    // fields.
    ScriptRef<PickerBox> held = box;
    const int32_t clicked = index;
    held->OnItemClicked(clicked);
    // Checked again after the listeners ran, as they may have shortened the list.
    if (clicked >= 0 && size_t(clicked) < held->m_Items.size() && held->m_Items[size_t(clicked)])
    {
        // The shared pointer keeps the entry alive while its callbacks run, even if one of them
        // clears the list.
        const std::shared_ptr<PickerItem> item = held->m_Items[size_t(clicked)];
        item->RunOnSelect();
    }
}

// ---- Script classes ----

namespace pickerbox
{
// Registers the class on first use and returns the registered one afterwards, so Redraw can call
// it each time.
ScriptClass* PickerRowClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "PickerRow"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<PickerRow>(image, "", "PickerRow", api::ScriptClassOf<api::MonoBehaviour>());
    // Redraw finds this method by its name, so the two must stay the same.
    ScriptAddVoidMethod<PickerRow, &PickerRow::OnClicked>(klass, "OnClicked");
    return klass;
}
} // namespace pickerbox

ScriptClass* PickerBoxClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "PickerBox"))
        return existing;
    // Registered together with the box, so the row class is there before the first row is made.
    pickerbox::PickerRowClass();
    ScriptClass* klass = api::RegisterScriptClassOf<PickerBox>(image, "", "PickerBox", api::ScriptClassOf<api::MonoBehaviour>());
    // Construct runs as the script constructor, and the next three are the usual engine messages,
    // found by name.
    ScriptAddVoidMethod<PickerBox, &PickerBox::Construct>(klass, ".ctor");
    ScriptAddVoidMethod<PickerBox, &PickerBox::Awake>(klass, "Awake");
    ScriptAddVoidMethod<PickerBox, &PickerBox::Update>(klass, "Update");
    ScriptAddVoidMethod<PickerBox, &PickerBox::OnDestroy>(klass, "OnDestroy");
    // Init attaches this name to both the main button and the overlay, so either one toggles the
    // list.
    ScriptAddVoidMethod<PickerBox, &PickerBox::OnToggleClicked>(klass, "OnToggleClicked");
    ScriptAddVoidMethod<PickerBox, &PickerBox::UpdateLayout>(klass, "UpdateLayout");
    // The script-side names differ from the C++ members in places, and the offset ties each pair
    // together. The entries are not among these fields; they come from code, through set_Items or
    // AddItems.
    ScriptAddField(klass, "ButtonSprite", ScriptTypeOf(api::ScriptClassOf<api::Sprite>()), kScriptFieldPublic, ScriptFieldOffset(&PickerBox::ButtonSprite));
    ScriptAddField(klass, "ScrollbarSprite", ScriptTypeOf(api::ScriptClassOf<api::Sprite>()), kScriptFieldPublic,
                   ScriptFieldOffset(&PickerBox::ScrollbarSprite));
    ScriptAddField(klass, "_interactable", ScriptTypeOf(ScriptGetCorlibClasses().boolean), kScriptFieldPublic, ScriptFieldOffset(&PickerBox::m_Interactable));
    ScriptAddField(klass, "_itemsToDisplay", ScriptTypeOf(ScriptGetCorlibClasses().int32), kScriptFieldPublic, ScriptFieldOffset(&PickerBox::m_ItemsToDisplay));
    ScriptAddField(klass, "_hideFirstItem", ScriptTypeOf(ScriptGetCorlibClasses().boolean), kScriptFieldPublic, ScriptFieldOffset(&PickerBox::m_HideFirstItem));
    ScriptAddField(klass, "_selectedIndex", ScriptTypeOf(ScriptGetCorlibClasses().int32), kScriptFieldPublic, ScriptFieldOffset(&PickerBox::m_SelectedIndex));
    return klass;
}

void RegisterPickerBoxClass() { PickerBoxClass(); }
} // namespace Game
