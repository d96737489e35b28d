/*
 * Implements seven small components for screen objects: a two-state placement switch, a translated
 * label, a fill bar, a height fitter, a row stacker, a toggle-group notifier and a punch-scale
 * effect. They share no state with one another; each works on its own game object, its children or
 * the objects held in its fields, and looks for what it needs again or gives up quietly in most
 * cases where something is absent. The registration function at the end gives the script runtime
 * their fields and methods by name, and the toggle notifier depends on it, because its listener is
 * found through that table.
 */
#include "Game/UIFramework/Components/SmallUIComponents.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Services/Localization.h"
#include "Game/UIFramework/Components/FillColorRamp.h"
#include "Game/UIFramework/Components/RectLayout.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/GameKits/Tween/TableTween.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Input/Input.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Graphics/Text.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Game
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::UIFramework;

// ---- TwoStateElement ----------------------------------------------------------------------------------

void TwoStateElement::Construct()
{
    // The arrays start with length 0 rather than null, so SetState finds too few elements and
    // changes nothing until they are filled.
    ScriptClass* vector2 = api::ScriptClassOf<api::Vector2>();
    Positions = ScriptArrayNew(vector2, 0);
    Sizes = ScriptArrayNew(vector2, 0);
    Sprites = ScriptArrayNew(api::ScriptClassOf<api::Sprite>(), 0);
}

// State 1 picks element 0 of the arrays; other values, 0 and 2 included, pick element 1. Placement
// and sprite are handled separately, so one can apply without the other.
void TwoStateElement::SetState(int32_t state)
{
    // The engine's own test for a live object: a call that arrives after this component was
    // destroyed ends here, before get_transform is used.
    if (!api::Object::op_Implicit(this))
        return;
    const size_t index = state == 1 ? 0 : 1;
    const size_t positions = Positions ? ScriptArrayLength(Positions.Get()) : 0;
    const size_t sizes = Sizes ? ScriptArrayLength(Sizes.Get()) : 0;
    // The index can be 1, so two elements are needed in both arrays. Position and size change
    // together or not at all: two positions with one size move nothing.
    if (positions > 1 && sizes > 1)
        if (ScriptRef<api::RectTransform> rect = RectLayout::AsRectTransform(get_transform().Get()))
        {
            rect->set_anchoredPosition(Positions->At<api::Vector2>(index));
            rect->set_sizeDelta(Sizes->At<api::Vector2>(index));
        }
    if (UseSprites && Sprites && ScriptArrayLength(Sprites.Get()) >= 2)
        if (ScriptRef<api::UI::Image> image = GetComponent<api::UI::Image>())
            image->set_sprite(static_cast<api::Sprite*>(Sprites->At<ScriptObject*>(index)));
}

// ---- LocalizedText ------------------------------------------------------------------------------------

void LocalizedText::Start()
{
    // OnEnable does nothing until this is set, so the first lookup is made here and later enables
    // repeat it.
    Started = true;
    Refresh();
}

void LocalizedText::OnEnable()
{
    if (Started)
        Refresh();
}

// Looks Key up in Localization and shows the result. It can be run again at will, because it
// starts from the stored key and not from the text on screen.
void LocalizedText::Refresh()
{
    // With no key set, the label's present text becomes the key. It is stored before SetText
    // replaces that text; otherwise a second Refresh would look up the translated words instead of
    // the key.
    if (!Key || Key->m_Length == 0)
        if (ScriptRef<api::UI::Text> text = GetComponent<api::UI::Text>())
            Key = text->get_text();
    if (!Key || Key->m_Length == 0)
        return;
    SetText(ScriptStringNew(Localization::Get(ScriptStringToUtf8(Key.Get())).c_str()).Get());
}

// Null or empty input leaves the label as it is, so this method cannot be used to clear it, and an
// empty lookup result from Refresh keeps the old text.
void LocalizedText::SetText(ScriptString* value)
{
    if (value == nullptr || value->m_Length == 0)
        return;
    if (ScriptRef<api::UI::Text> text = GetComponent<api::UI::Text>())
        text->set_text(value);
}

// ---- FillBar ------------------------------------------------------------------------------------------

api::UI::Image* FillBar::Image()
{
    // Fill may be assigned beforehand; the component's own Image is searched for when Fill is
    // unset or its object has been destroyed. The result is kept in Fill, so later calls skip the
    // search. The pointer returned is borrowed from Fill, and null means there is no live image.
    if (!IsAlive(Fill.Get()))
        Fill = GetComponent<api::UI::Image>();
    return IsAlive(Fill.Get()) ? Fill.Get() : nullptr;
}

// Reads the amount straight from the image, as no copy is kept here. Without an image the answer
// is 0, the same as for an empty bar.
float FillBar::GetFill()
{
    api::UI::Image* image = Image();
    return image != nullptr ? image->get_fillAmount() : 0.0f;
}

// Values are limited to 0..1, so 1.4 fills the bar and -0.2 empties it. The colour is not touched;
// UpdateColor has to be called afterwards for it to follow the new amount.
void FillBar::SetFill(float value)
{
    if (api::UI::Image* image = Image())
        image->set_fillAmount(std::clamp(value, 0.0f, 1.0f));
}

// Logs a warning when the image is not of the Filled type, and leaves the type unchanged. A bar
// without an image gives no warning.
void FillBar::Validate()
{
    api::UI::Image* image = Image();
    if (image != nullptr && image->get_type() != api::UI::Image::Type::Filled)
        api::Debug::LogWarning(ScriptStringNew(lit::kFillBarNotFilled).Get());
}

// Takes the colour from the image's current fill amount, so it belongs after SetFill.
void FillBar::UpdateColor()
{
    api::UI::Image* image = Image();
    // The empty array must be ruled out here, since the ramp call below takes the address of
    // element 0.
    if (image == nullptr || !Colors || ScriptArrayLength(Colors.Get()) == 0)
        return;
    const api::Color c = RampColor(&Colors->At<api::Color>(0), ScriptArrayLength(Colors.Get()), image->get_fillAmount());
    // The alpha comes from the image and not from the ramp, so a fade applied to the bar survives
    // recolouring.
    image->set_color(api::Color(c.r, c.g, c.b, image->get_color().a));
}

// ---- AspectHeightFitter -------------------------------------------------------------------------------

void AspectHeightFitter::Construct() { ReferenceWidth = 640; }

void AspectHeightFitter::Start()
{
    // Fit returns early while Fitter is unset, so a call made before Start changes nothing.
    Fitter = GetComponent<api::UI::AspectRatioFitter>();
    Fit();
}

// Sets the height that ReferenceWidth gives at the screen's aspect, for screens wider than the
// fitter's ratio. With ReferenceWidth 640, a ratio of 1.5 and a 2000 x 1000 screen, the aspect is
// 2 and the height becomes 320. On a 1000 x 1000 screen the aspect is 1, so the size stays as it
// is.
void AspectHeightFitter::Fit()
{
    const float height = float(api::Screen::get_height());
    // A screen of no height has no aspect to compare (and would divide by zero).
    if (height <= 0.0f || !IsAlive(Fitter.Get()))
        return;
    const float aspect = float(api::Screen::get_width()) / height;
    if (!(aspect > Fitter->get_aspectRatio()))
        return;
    // The cast drops the fraction: an aspect of 2.1 gives 304.76, stored as 304.
    const int32_t fitted = int32_t(float(ReferenceWidth) / aspect);
    ScriptRef<api::RectTransform> rect = RectLayout::AsRectTransform(get_transform().Get());
    // Unlike SetState, which skips a transform that is not a RectTransform, this treats it as an
    // error.
    if (!rect)
        RaiseInvalidCastError(lit::kNotARectTransform);
    const api::Vector2 size = rect->get_sizeDelta();
    // The height written below is a whole number, so exact comparison finds it again and a
    // repeated Fit does not write the size a second time.
    if (size.y == float(fitted))
        return;
    rect->set_sizeDelta(api::Vector2(size.x, float(fitted)));
}

// ---- RowStacker ---------------------------------------------------------------------------------------

void RowStacker::Layout(bool reverse)
{
    // Remembered so that Update can repeat the layout in the same direction.
    Reverse = reverse;
    NextY = 0.0f;
    ScriptRef<api::Transform> own = get_transform();
    // The children are gathered first, so the order can be reversed here without changing their
    // order in the hierarchy.
    std::vector<ScriptRef<api::Transform>> children;
    for (int32_t i = 0; i < own->get_childCount(); ++i)
        children.push_back(own->GetChild(i));
    if (reverse)
        std::reverse(children.begin(), children.end());
    // Counts the children without a marker too, because Update compares this with the full child
    // count.
    LaidOutCount = int32_t(children.size());
    const ScriptRef<ScriptString> markerName = ScriptStringNew(lit::kRowStackerMarker);
    for (const ScriptRef<api::Transform>& child : children)
    {
        // A row is recognised by a child object with the marker's name, and that marker also
        // supplies the row's height. A child without one is switched off and takes up no space.
        ScriptRef<api::Transform> marker = child->Find(markerName.Get());
        if (!IsAlive(marker.Get()))
        {
            child->get_gameObject()->SetActive(false);
            continue;
        }
        // Rows start at y 0 and NextY carries the running offset. With Spacing 10 and marker
        // heights 40 and 30, the first three rows sit at 0, 50 and 90. A marker that has no
        // RectTransform counts as height 0, so it adds just the spacing.
        child->set_localPosition(api::Vector3(0.0f, NextY, 0.0f));
        ScriptRef<api::RectTransform> markerRect = RectLayout::AsRectTransform(marker.Get());
        NextY += (markerRect ? markerRect->get_rect().get_height() : 0.0f) + float(Spacing);
        // Set once a row has been placed. A pass started by Update that places none leaves it
        // false, and Update then stays idle until a direct Layout call places a row.
        LaidOut = true;
    }
}

// Lays the rows out again when the number of children has changed since the last layout. Changes
// in order or height that keep the number the same are not noticed; they need a direct Layout
// call.
void RowStacker::Update()
{
    if (get_transform()->get_childCount() != LaidOutCount && LaidOut)
    {
        // Cleared before the call, since Layout sets it again; the other way round would wipe out
        // the new result.
        LaidOut = false;
        Layout(Reverse);
    }
}

// ---- ToggleGroupEvents --------------------------------------------------------------------------------

namespace
{
// Calls f for the live toggles in array order. A null array counts as empty, and null or destroyed
// entries are passed over.
template<class F>
void EachLiveToggle(ScriptArray* toggles, F&& f)
{
    const size_t n = toggles != nullptr ? ScriptArrayLength(toggles) : 0;
    for (size_t i = 0; i < n; ++i)
        if (auto* toggle = static_cast<api::UI::Toggle*>(toggles->At<ScriptObject*>(i)); IsAlive(toggle))
            f(toggle);
}

// Adding and removing both build their callback here, so the two name the same object and method.
// The method is looked up by its registered name and its one parameter, so renaming
// OnToggleChanged means changing this string and the registration below.
ScriptRef<api::EventCallback<bool>> GroupEventsCallback(ToggleGroupEvents* events)
{
    ScriptMethod* method = api::FindOwnMethod(api::ScriptClassOf<ToggleGroupEvents>(), "OnToggleChanged", 1);
    return api::EventCallback<bool>::Create(events, method);
}
} // namespace

void ToggleGroupEvents::OnEnable()
{
    EachLiveToggle(Toggles.Get(), [&](api::UI::Toggle* toggle) { toggle->onValueChanged->AddListener(GroupEventsCallback(this).Get()); });
}

// Walks Toggles as it stands now, so the array must still hold the toggles that OnEnable
// subscribed to.
void ToggleGroupEvents::OnDisable()
{
    EachLiveToggle(Toggles.Get(), [&](api::UI::Toggle* toggle) { toggle->onValueChanged->RemoveListener(GroupEventsCallback(this).Get()); });
}

// The new value is ignored: Notify reads the active toggles from the group itself. Passing true
// reports the change even when the group does not allow switching off.
void ToggleGroupEvents::OnToggleChanged(bool) { Notify(true); }

// Reports the active toggles through both events. Without force it goes ahead just when there is a
// live group that allows switching off. With force and no group, listeners receive null and an
// empty array.
void ToggleGroupEvents::Notify(bool force)
{
    if (!IsAlive(Group.Get()))
        Group = GetComponent<api::UI::ToggleGroup>();
    const bool hasGroup = IsAlive(Group.Get());
    if (!(hasGroup && Group->get_allowSwitchOff()) && !force)
        return;
    const std::vector<ScriptRef<api::UI::Toggle>> on = hasGroup ? Group->ActiveToggles() : std::vector<ScriptRef<api::UI::Toggle>>();
    // Null tells listeners that no toggle is on.
    if (FirstActiveChanged)
        FirstActiveChanged->Invoke(on.empty() ? nullptr : on.front().Get());
    if (ActiveChanged)
    {
        ScriptRef<ScriptArray> array = ScriptArrayNew(api::ScriptClassOf<api::UI::Toggle>(), on.size());
        // The slot holds a bare pointer, so a new reference is made and detached into it; a plain
        // temporary would drop its reference at the end of the statement.
        for (size_t i = 0; i < on.size(); ++i)
            array->At<ScriptObject*>(i) = ScriptRef<ScriptObject>(on[i].Get()).Detach();
        ActiveChanged->Invoke(array.Get());
    }
}

// ---- PopEffect ----------------------------------------------------------------------------------------

void PopEffect::Start()
{
    namespace Args = GameKits::TableTweenArgs;
    // The tween takes its settings as boxed values under named keys. Of the scale amounts, x is
    // the one passed here; the two texts go in as the start and completion callbacks.
    GameKits::TweenArgs args;
    args.Set(Args::kX, GameKits::BoxFloat(lit::kPopAmount).Get());
    args.Set(Args::kOnStart, GameKits::BoxText(lit::kPopStartMessage).Get());
    args.Set(Args::kOnComplete, GameKits::BoxText(lit::kPopEndMessage).Get());
    args.Set(Args::kDuration, GameKits::BoxFloat(lit::kPopSeconds).Get());
    GameKits::TableTweenPunchScale(get_gameObject().Get(), args);
}

void RegisterSmallUIComponentClasses()
{
    ScriptImage* gameImage = ScriptRegisterImage(kContentAssemblyName);
    // TwoStateElement is registered first and stands for the whole set, so a repeated call returns
    // before adding anything twice. New classes belong below this check.
    if (ScriptClassFromName(gameImage, "", "TwoStateElement") != nullptr)
        return;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    const uint32_t pub = kScriptFieldPublic;
    const ScriptType vectors = ScriptTypeOf(ScriptArrayClassOf(api::ScriptClassOf<api::Vector2>()));

    ScriptClass* two = api::RegisterScriptClassOf<TwoStateElement>(gameImage, "", "TwoStateElement", api::ScriptClassOf<api::MonoBehaviour>());
    // A field is described by name, type and the offset of its C++ member, so a change to the
    // member's type must be made here as well.
    ScriptAddField(two, "Positions", vectors, pub, ScriptFieldOffset(&TwoStateElement::Positions));
    ScriptAddField(two, "Sizes", vectors, pub, ScriptFieldOffset(&TwoStateElement::Sizes));
    ScriptAddField(two, "UseSprites", ScriptTypeOf(c.boolean), pub, ScriptFieldOffset(&TwoStateElement::UseSprites));
    ScriptAddField(two, "Sprites", ScriptTypeOf(ScriptArrayClassOf(api::ScriptClassOf<api::Sprite>())), pub, ScriptFieldOffset(&TwoStateElement::Sprites));
    ScriptAddVoidMethod<TwoStateElement, &TwoStateElement::Construct>(two, ".ctor");
    api::AddScriptMethod<&TwoStateElement::SetState>(two, "SetState");

    ScriptClass* text = api::RegisterScriptClassOf<LocalizedText>(gameImage, "", "LocalizedText", api::ScriptClassOf<api::MonoBehaviour>());
    // Started is not registered; it is working state of the component, as are Fitter in
    // AspectHeightFitter and the layout counters in RowStacker.
    ScriptAddField(text, "Key", ScriptTypeOf(c.string), pub, ScriptFieldOffset(&LocalizedText::Key));
    ScriptAddVoidMethod<LocalizedText, &LocalizedText::Start>(text, "Start");
    ScriptAddVoidMethod<LocalizedText, &LocalizedText::OnEnable>(text, "OnEnable");
    ScriptAddVoidMethod<LocalizedText, &LocalizedText::Refresh>(text, "Refresh");
    api::AddScriptMethod<&LocalizedText::SetText>(text, "SetText");

    ScriptClass* bar = api::RegisterScriptClassOf<FillBar>(gameImage, "", "FillBar", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(bar, "Fill", ScriptTypeOf(api::ScriptClassOf<api::UI::Image>()), pub, ScriptFieldOffset(&FillBar::Fill));
    ScriptAddField(bar, "Colors", ScriptTypeOf(ScriptArrayClassOf(api::ScriptClassOf<api::Color>())), pub, ScriptFieldOffset(&FillBar::Colors));
    ScriptAddVoidMethod<FillBar, &FillBar::Validate>(bar, "Validate");
    ScriptAddVoidMethod<FillBar, &FillBar::UpdateColor>(bar, "UpdateColor");
    api::AddScriptMethod<&FillBar::GetFill>(bar, "GetFill");
    api::AddScriptMethod<&FillBar::SetFill>(bar, "SetFill");

    ScriptClass* fitter = api::RegisterScriptClassOf<AspectHeightFitter>(gameImage, "", "AspectHeightFitter", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(fitter, "ReferenceWidth", ScriptTypeOf(c.int32), pub, ScriptFieldOffset(&AspectHeightFitter::ReferenceWidth));
    // Registered as the constructor because ReferenceWidth needs its default of 640; classes whose
    // fields need no such set-up have no entry of this kind.
    ScriptAddVoidMethod<AspectHeightFitter, &AspectHeightFitter::Construct>(fitter, ".ctor");
    ScriptAddVoidMethod<AspectHeightFitter, &AspectHeightFitter::Start>(fitter, "Start");
    ScriptAddVoidMethod<AspectHeightFitter, &AspectHeightFitter::Fit>(fitter, "Fit");

    ScriptClass* rows = api::RegisterScriptClassOf<RowStacker>(gameImage, "", "RowStacker", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(rows, "Spacing", ScriptTypeOf(c.int32), pub, ScriptFieldOffset(&RowStacker::Spacing));
    api::AddScriptMethod<&RowStacker::Layout>(rows, "Layout");
    ScriptAddVoidMethod<RowStacker, &RowStacker::Update>(rows, "Update");

    ScriptClass* groupEvents = api::RegisterScriptClassOf<ToggleGroupEvents>(gameImage, "", "ToggleGroupEvents", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(groupEvents, "Group", ScriptTypeOf(api::ScriptClassOf<api::UI::ToggleGroup>()), pub, ScriptFieldOffset(&ToggleGroupEvents::Group));
    ScriptAddField(groupEvents, "Toggles", ScriptTypeOf(ScriptArrayClassOf(api::ScriptClassOf<api::UI::Toggle>())), pub,
                   ScriptFieldOffset(&ToggleGroupEvents::Toggles));
    ScriptAddField(groupEvents, "FirstActiveChanged", ScriptTypeOf(FirstToggleEvent::GetScriptClass()), pub,
                   ScriptFieldOffset(&ToggleGroupEvents::FirstActiveChanged));
    ScriptAddField(groupEvents, "ActiveChanged", ScriptTypeOf(ActiveTogglesEvent::GetScriptClass()), pub, ScriptFieldOffset(&ToggleGroupEvents::ActiveChanged));
    ScriptAddVoidMethod<ToggleGroupEvents, &ToggleGroupEvents::OnEnable>(groupEvents, "OnEnable");
    ScriptAddVoidMethod<ToggleGroupEvents, &ToggleGroupEvents::OnDisable>(groupEvents, "OnDisable");
    // GroupEventsCallback finds the method through this entry, so it has to be registered before a
    // ToggleGroupEvents is enabled.
    api::AddScriptMethod<&ToggleGroupEvents::OnToggleChanged>(groupEvents, "OnToggleChanged");
    api::AddScriptMethod<&ToggleGroupEvents::Notify>(groupEvents, "Notify");

    ScriptClass* pop = api::RegisterScriptClassOf<PopEffect>(gameImage, "", "PopEffect", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddVoidMethod<PopEffect, &PopEffect::Start>(pop, "Start");
}
} // namespace Game
