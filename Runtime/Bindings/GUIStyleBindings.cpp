// OrvexEngine.GUIStyle: a script style owns one native style record in its first field (made by
// Init with the new-style defaults, copied by InitCopy, freed by Cleanup). The accessors read and
// write its fields (booleans as 0 or 1; the four offsets indexed 0 border, 1 margin, 2 padding,
// 3 overflow); the draws and measures forward to the immediate-mode GUI's style operations in the
// current display's GUI state. Calls on a style without its record raise NullReferenceException
// "GetRef"; the calls that take a native pointer pass it through.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Bindings/GUIBindingsCommon.h"
#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIStyleDraw.h"
#include "Runtime/IMGUI/GUIStyleMeasure.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Mono/GUIStyleTransfer.h"
#include "Runtime/Mono/ScriptSerializer.h"
#include "Runtime/PlayerLoop/GUIDisplayState.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/TextRendering/Font.h"

namespace guistyle_bindings
{
// The draw arguments passed by reference (zero-filled by the script side).
struct DrawArguments
{
    // The native style record, passed as a bare pointer and turned into a reference by GUIStyleAt
    // in Internal_Draw.
    void* target;
    Rectf position;
    int32_t isHover, isActive, on, hasKeyboardFocus;
};
// With 8-byte pointers this is 8 for the target, 16 for the rectangle and 4 * 4 for the flags. A
// field added, removed or resized on one side alone would make the native code read the wrong
// bytes.
static_assert(sizeof(DrawArguments) == 40, "the draw arguments are 40 bytes");
struct DrawWithTextSelectionArguments
{
    void* target;
    Rectf position;
    // These two integers bring the offset from 24 to 32, where the colours start.
    int32_t firstPos, lastPos;
    ColorRGBA cursorColor, selectionColor;
    int32_t isHover, isActive, on, hasKeyboardFocus, drawSelectionAsComposition;
};
// The offsets add up as 8 + 16 + 8 = 32 for the first colour, 32 + 2 * 16 = 64 for the first flag
// and 64 + 4 * 4 = 80 for the last one. Reordering fields of equal size, such as the two colours,
// would pass these checks and still swap their meaning.
static_assert(offsetof(DrawWithTextSelectionArguments, cursorColor) == 32 && offsetof(DrawWithTextSelectionArguments, isHover) == 64 &&
                  offsetof(DrawWithTextSelectionArguments, drawSelectionAsComposition) == 80,
              "the text-selection draw arguments' fields lie where the script side writes them");

// The prefix label's content: one record for the process (the static initialisation table makes
// and frees it), filled by each prefix-label draw.
struct PrefixLabelContent
{
    UTF16String text;
    UTF16String tooltip;
    // A plain pointer left over from the latest prefix-label draw. It is read only straight after
    // being set, so an old value is not used by a later draw.
    Texture* image = nullptr;
};
StaticLazyGlobal<PrefixLabelContent> s_PrefixLabelContent(kMemManager, 16, "GUIPrefixLabelContent", "IMGUI", kStaticLazyGlobalDeferred);

// Shorthand for the calls that receive the script object. Calls that receive the native pointer
// itself go through GUIStyleAt instead.
GUIStyleValue& Style(const ScriptObject* self) { return GUIStyleOf(self); }

// Gives 0 when there is no native object behind the argument, so 0 stands for "none" wherever the
// ID is stored.
int32_t InstanceIDOf(ScriptObject* object)
{
    Object* native = OptionalNative<Object>(object);
    return native != nullptr ? native->GetInstanceID() : 0;
}

// Declared ahead because Init and InitCopy both release the old record through it.
void Cleanup(ScriptObject* self);

void Init(ScriptObject* self)
{
    // A null object is ignored here, whereas InitCopy raises for it.
    if (self == nullptr)
        return;
    // Frees a record the object may already own. Without this, a second Init on the same object
    // would overwrite the only pointer to the first record and leak it.
    Cleanup(self);
    SetNativePointerField(self, new GUIStyleValue());
}

// A null other style raises "GetRef" before anything is made: nothing leaks.
void InitCopy(ScriptObject* self, ScriptObject* other)
{
    const GUIStyleValue& source = GUIStyleOf(other);
    // The copy must be made before Cleanup below. When a style is copied onto itself, source
    // refers to the very record that Cleanup deletes, and copying afterwards would read freed
    // memory.
    GUIStyleValue* copy = new GUIStyleValue(source);
    if (self == nullptr)
    {
        // The raise does not come back to this function, so the copy, which nothing owns yet, has
        // to be deleted first.
        delete copy;
        RaiseNullReferenceException("%s", "GetRef");
    }
    // From here the script object takes over the copy: its old record goes, then the field
    // receives the new one.
    Cleanup(self);
    SetNativePointerField(self, copy);
}

// Releases the record and leaves the object without one. It can be called repeatedly, and on an
// object that has no record, because deleting a null pointer does nothing.
void Cleanup(ScriptObject* self)
{
    if (self == nullptr)
        return;
    delete static_cast<GUIStyleValue*>(GetNativePointerField(self));
    // Clearing the field keeps a later Cleanup or Init from deleting the same record twice, and
    // lets later accessors see that the record is gone.
    SetNativePointerField(self, nullptr);
}

ScriptString* get_name(ScriptObject* self) { return ReturnString(Style(self).name); }
// A null name is stored as an empty string.
void set_name(ScriptObject* self, ScriptString* value) { Style(self).name = value != nullptr ? ScriptingStringToCore(value) : core::string(); }

// Returns a pointer into the style's own array, not a copy. It stays valid only as long as the
// record does, so Init, InitCopy or Cleanup on the same style ends it.
GUIStyleStateValue* StateAt(GUIStyleValue& style, int32_t index)
{
    // Valid indices run from 0 to kStateCount - 1; both -1 and kStateCount raise. The raise does
    // not return, so the array access below is reached only with an index in range.
    if (index < 0 || index >= GUIStyleValue::kStateCount)
        RaiseArgumentException("There is no style state %d in a GUIStyle", index);
    return &style.states[index];
}
// Maps the script side's index to a member, with the same lifetime rule as StateAt: the pointer
// leads into the style's record and has no allocation of its own to free.
RectOffsetValue* OffsetAt(GUIStyleValue& style, int32_t index)
{
    switch (index)
    {
        case 0: return &style.border;
        case 1: return &style.margin;
        case 2: return &style.padding;
        case 3: return &style.overflow;
        // The raise leaves the function, which is why no return follows the switch.
        default: RaiseArgumentException("There is no rect offset %d in a GUIStyle", index);
    }
}

// The script side receives an address inside the style's record, so writes through it change this
// style directly.
void INTERNAL_CALL_GetStyleStatePtr(ScriptObject* self, int32_t index, void** out) { *out = StateAt(Style(self), index); }
void AssignStyleState(ScriptObject* self, int32_t index, void* source)
{
    // The target is resolved before the source is checked. A missing record is therefore reported
    // first, then a bad index, then a null source, and nothing is written in any of these cases.
    GUIStyleStateValue* target = StateAt(Style(self), index);
    if (source == nullptr)
        RaiseNullReferenceException("%s", "GetRef");
    *target = *static_cast<const GUIStyleStateValue*>(source);
}
// As with the state pointer above, the address is borrowed from the style and must not be used
// once the record has been replaced or freed.
void INTERNAL_CALL_GetRectOffsetPtr(ScriptObject* self, int32_t index, void** out) { *out = OffsetAt(Style(self), index); }
// Copies the offsets by value into the style and does not keep the source pointer. The pointer
// arrives untyped, so the caller must pass a RectOffsetValue; nothing here can check that.
void AssignRectOffset(ScriptObject* self, int32_t index, void* source)
{
    RectOffsetValue* target = OffsetAt(Style(self), index);
    if (source == nullptr)
        RaiseNullReferenceException("%s", "GetRef");
    *target = *static_cast<const RectOffsetValue*>(source);
}

int32_t get_imagePosition(ScriptObject* self) { return Style(self).imagePosition; }
// Stored as given, without a range check. The same holds for the alignment, clipping and font
// style setters, so code that reads these fields sees whatever number the script passed.
void set_imagePosition(ScriptObject* self, int32_t value) { Style(self).imagePosition = value; }
int32_t get_alignment(ScriptObject* self) { return Style(self).alignment; }
void set_alignment(ScriptObject* self, int32_t value) { Style(self).alignment = value; }
int32_t get_wordWrap(ScriptObject* self) { return ReturnBool(Style(self).wordWrap); }
// Script booleans cross as 32-bit integers: ArgBool converts on the way in and ReturnBool on the
// way out. The stretch and rich-text pairs work the same way.
void set_wordWrap(ScriptObject* self, int32_t value) { Style(self).wordWrap = ArgBool(value); }
int32_t get_clipping(ScriptObject* self) { return Style(self).textClipping; }
void set_clipping(ScriptObject* self, int32_t value) { Style(self).textClipping = value; }
void INTERNAL_get_contentOffset(ScriptObject* self, Vector2f* out) { *out = Style(self).contentOffset; }
void INTERNAL_set_contentOffset(ScriptObject* self, const Vector2f* value) { Style(self).contentOffset = *value; }
void INTERNAL_get_Internal_clipOffset(ScriptObject* self, Vector2f* out) { *out = Style(self).clipOffset; }
void INTERNAL_set_Internal_clipOffset(ScriptObject* self, const Vector2f* value) { Style(self).clipOffset = *value; }
float get_fixedWidth(ScriptObject* self) { return Style(self).fixedWidth; }
void set_fixedWidth(ScriptObject* self, float value) { Style(self).fixedWidth = value; }
float get_fixedHeight(ScriptObject* self) { return Style(self).fixedHeight; }
void set_fixedHeight(ScriptObject* self, float value) { Style(self).fixedHeight = value; }
int32_t get_stretchWidth(ScriptObject* self) { return ReturnBool(Style(self).stretchWidth); }
void set_stretchWidth(ScriptObject* self, int32_t value) { Style(self).stretchWidth = ArgBool(value); }
int32_t get_stretchHeight(ScriptObject* self) { return ReturnBool(Style(self).stretchHeight); }
void set_stretchHeight(ScriptObject* self, int32_t value) { Style(self).stretchHeight = ArgBool(value); }
int32_t get_fontSize(ScriptObject* self) { return Style(self).fontSize; }
void set_fontSize(ScriptObject* self, int32_t value) { Style(self).fontSize = value; }
int32_t get_fontStyle(ScriptObject* self) { return Style(self).fontStyle; }
void set_fontStyle(ScriptObject* self, int32_t value) { Style(self).fontStyle = value; }
int32_t get_richText(ScriptObject* self) { return ReturnBool(Style(self).richText); }
void set_richText(ScriptObject* self, int32_t value) { Style(self).richText = ArgBool(value); }

// Takes the native pointer rather than the script object, so it goes through GUIStyleAt and not
// Style.
float Internal_GetLineHeight(void* target) { return GetGUIStyleLineHeight(GUIStyleAt(target)); }
// The style stores the font's instance ID, not a pointer, and a null font is stored as 0. The
// getters turn the ID back into an object each time they are called.
void SetFontInternal(ScriptObject* self, ScriptObject* font) { Style(self).font = InstanceIDOf(font); }
ScriptObject* GetFontInternal(ScriptObject* self) { return ReturnInstanceID(Style(self).font); }
// While a style is read on a loading thread: the font's script object without loading a file.
ScriptObject* GetFontInternalDuringLoadingThread(ScriptObject* self)
{
    return ReturnRef(InstanceIDToScriptingObject(Style(self).font, nullptr, kSerializedFileReadMode));
}

// Packs the integer flags of both argument structures into the form the draw functions take. Any
// nonzero value counts as true, so 2 sets a flag just as 1 does.
GUIStyleDrawFlags FlagsOf(int32_t isHover, int32_t isActive, int32_t on, int32_t hasKeyboardFocus)
{
    GUIStyleDrawFlags flags;
    flags.isHover = isHover != 0;
    flags.isActive = isActive != 0;
    flags.on = on != 0;
    flags.hasKeyboardFocus = hasKeyboardFocus != 0;
    return flags;
}

// The caller decides all four visual states here. Internal_Draw2 instead passes a control ID and
// only the on state.
void Internal_Draw(ScriptObject* content, const DrawArguments* args)
{
    DrawGUIStyle(GUIStyleAt(args->target), GetGUIState(), args->position, GUIContentFromScript(content),
                 FlagsOf(args->isHover, args->isActive, args->on, args->hasKeyboardFocus));
}

// Hover, active and focus are not arguments of this call; the draw function gets the control ID
// and the GUI state in their place.
void INTERNAL_CALL_Internal_Draw2(void* style, const Rectf* position, ScriptObject* content, int32_t controlID, int32_t on)
{
    DrawGUIStyleWithControlID(GUIStyleAt(style), GetGUIState(), *position, GUIContentFromScript(content), controlID, ArgBool(on));
}

void INTERNAL_CALL_SetMouseTooltip(ScriptObject* self, ScriptString* tooltip, const Rectf* screenRect)
{
    // The result is dropped on purpose: the call is made for its check, which raises for a style
    // without a record before the GUI state is touched. The tooltip itself is kept by the
    // display's state, not by the style.
    Style(self);
    GUIDisplayState& state = GetGUIState();
    // A missing rectangle becomes a default-constructed one, so the state is given a rectangle in
    // either case.
    const Rectf rect = screenRect != nullptr ? *screenRect : Rectf();
    // A null string is passed on as a null pointer with length 0, since its characters and length
    // cannot be read.
    if (tooltip == nullptr)
        state.SetMouseTooltip(nullptr, 0, rect);
    else
        state.SetMouseTooltip(tooltip->Chars(), tooltip->m_Length, rect);
}

// Draws from the process-wide record instead of from the script's content: the text, tooltip and
// image are put into it first, then a view over it is handed to the draw. The next prefix label
// overwrites the record, so the view must not be kept beyond this draw.
void INTERNAL_CALL_Internal_DrawPrefixLabel(void* style, const Rectf* position, ScriptObject* content, int32_t controlID, int32_t on)
{
    const GUIContentView source = GUIContentFromScript(content);
    PrefixLabelContent& shared = s_PrefixLabelContent.Get();
    // The cast only changes the name of a 16-bit character type; the characters are not converted.
    shared.text.Assign(reinterpret_cast<const char16_t*>(source.text), source.length);
    shared.tooltip.Assign(reinterpret_cast<const char16_t*>(source.tooltip), source.tooltipLength);
    shared.image = source.image;
    // Built after both Assign calls, so its pointers and lengths describe the text just stored and
    // not what the previous label left there.
    GUIContentView view;
    view.text = reinterpret_cast<const uint16_t*>(shared.text.text);
    view.length = shared.text.length;
    view.tooltip = reinterpret_cast<const uint16_t*>(shared.tooltip.text);
    view.tooltipLength = shared.tooltip.length;
    view.image = shared.image;
    // Apart from where the content lives, this is the same draw as Internal_Draw2.
    DrawGUIStyleWithControlID(GUIStyleAt(style), GetGUIState(), *position, view, controlID, ArgBool(on));
}

float Internal_GetCursorFlashOffset() { return GetCursorFlashOffset(); }

void INTERNAL_CALL_Internal_DrawCursor(void* style, const Rectf* position, ScriptObject* content, int32_t index, const ColorRGBA* cursorColor)
{
    // The index and colour come from the caller. The flash offset is a separate call, so no flash
    // timing is passed on here.
    DrawGUIStyleCursor(GUIStyleAt(style), GetGUIState(), *position, GUIContentFromScript(content), index, *cursorColor);
}

void Internal_DrawWithTextSelection(ScriptObject* content, const DrawWithTextSelectionArguments* args)
{
    // The composition flag is passed as its own argument because FlagsOf covers only the four
    // states shared with Internal_Draw.
    DrawGUIStyleWithTextSelection(GUIStyleAt(args->target), GetGUIState(), args->position, GUIContentFromScript(content), args->firstPos,
                                  args->lastPos, args->cursorColor, args->selectionColor,
                                  FlagsOf(args->isHover, args->isActive, args->on, args->hasKeyboardFocus), args->drawSelectionAsComposition != 0);
}

// An argument with no native font behind it is passed on as a null font and does not raise.
void SetDefaultFont(ScriptObject* font) { SetDefaultGUIFont(OptionalNative<Font>(font)); }

void INTERNAL_CALL_Internal_GetCursorPixelPosition(void* style, const Rectf* position, ScriptObject* content, int32_t index, Vector2f* out)
{
    *out = GetGUIStyleCursorPixelPosition(GUIStyleAt(style), GetGUIState(), *position, GUIContentFromScript(content), index);
}

// Works in the opposite direction to the pixel-position call above: a point goes in and a string
// index comes out. Both take the same style, rectangle and content, which must match for the two
// results to agree.
int32_t INTERNAL_CALL_Internal_GetCursorStringIndex(void* style, const Rectf* position, ScriptObject* content, const Vector2f* point)
{
    return GetGUIStyleCursorStringIndex(GUIStyleAt(style), GetGUIState(), *position, GUIContentFromScript(content), *point);
}

int32_t Internal_GetNumCharactersThatFitWithinWidth(void* style, ScriptString* text, float width)
{
    // The style is resolved before the text is looked at, so the early return for a null text
    // comes after this step.
    const GUIStyleValue& value = GUIStyleAt(style);
    if (text == nullptr)
        return 0;
    // The length passed is the script string's own, counted in 16-bit units, so a character stored
    // as a surrogate pair counts as two.
    return GetGUIStyleCharactersThatFit(value, reinterpret_cast<const uint16_t*>(text->Chars()), text->m_Length, width);
}

// Calls the same measuring function as the constrained version below, but gives it no width or
// height limit.
void Internal_CalcSize(void* style, ScriptObject* content, Vector2f* out)
{
    *out = CalcGUIStyleSize(GUIStyleAt(style), GetGUIState(), GUIContentFromScript(content));
}

void INTERNAL_CALL_Internal_CalcSizeWithConstraints(void* style, ScriptObject* content, const Vector2f* constraints, Vector2f* out)
{
    *out = CalcGUIStyleSize(GUIStyleAt(style), GetGUIState(), GUIContentFromScript(content), constraints->x, constraints->y);
}

float Internal_CalcHeight(void* style, ScriptObject* content, float width)
{
    // The width is an input here and the height is the result, unlike the size calls, which return
    // both.
    return CalcGUIStyleHeight(GUIStyleAt(style), GetGUIState(), GUIContentFromScript(content), width);
}

void Internal_CalcMinMaxWidth(void* style, ScriptObject* content, float* minWidth, float* maxWidth)
{
    // The two output pointers are dereferenced into references, so the measuring function writes
    // straight into the caller's floats.
    CalcGUIStyleMinMaxWidth(GUIStyleAt(style), GetGUIState(), GUIContentFromScript(content), *minWidth, *maxWidth);
}
} // namespace guistyle_bindings

// Ties each script method name to its native function. Names are given without a parameter list,
// so two overloads of one script method could not be told apart by these strings.
void RegisterGUIStyleBindings()
{
    using namespace guistyle_bindings;
    // Static, so the table outlives this call and pointers to its entries stay valid afterwards.
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.GUIStyle::Init", Init),
        BINDING("OrvexEngine.GUIStyle::InitCopy", InitCopy),
        BINDING("OrvexEngine.GUIStyle::Cleanup", Cleanup),
        BINDING("OrvexEngine.GUIStyle::get_name", get_name),
        BINDING("OrvexEngine.GUIStyle::set_name", set_name),
        BINDING("OrvexEngine.GUIStyle::INTERNAL_CALL_GetStyleStatePtr", INTERNAL_CALL_GetStyleStatePtr),
        BINDING("OrvexEngine.GUIStyle::AssignStyleState", AssignStyleState),
        BINDING("OrvexEngine.GUIStyle::INTERNAL_CALL_GetRectOffsetPtr", INTERNAL_CALL_GetRectOffsetPtr),
        BINDING("OrvexEngine.GUIStyle::AssignRectOffset", AssignRectOffset),
        BINDING("OrvexEngine.GUIStyle::get_imagePosition", get_imagePosition),
        BINDING("OrvexEngine.GUIStyle::set_imagePosition", set_imagePosition),
        BINDING("OrvexEngine.GUIStyle::get_alignment", get_alignment),
        BINDING("OrvexEngine.GUIStyle::set_alignment", set_alignment),
        BINDING("OrvexEngine.GUIStyle::get_wordWrap", get_wordWrap),
        BINDING("OrvexEngine.GUIStyle::set_wordWrap", set_wordWrap),
        BINDING("OrvexEngine.GUIStyle::get_clipping", get_clipping),
        BINDING("OrvexEngine.GUIStyle::set_clipping", set_clipping),
        BINDING("OrvexEngine.GUIStyle::INTERNAL_get_contentOffset", INTERNAL_get_contentOffset),
        BINDING("OrvexEngine.GUIStyle::INTERNAL_set_contentOffset", INTERNAL_set_contentOffset),
        BINDING("OrvexEngine.GUIStyle::INTERNAL_get_Internal_clipOffset", INTERNAL_get_Internal_clipOffset),
        BINDING("OrvexEngine.GUIStyle::INTERNAL_set_Internal_clipOffset", INTERNAL_set_Internal_clipOffset),
        BINDING("OrvexEngine.GUIStyle::get_fixedWidth", get_fixedWidth),
        BINDING("OrvexEngine.GUIStyle::set_fixedWidth", set_fixedWidth),
        BINDING("OrvexEngine.GUIStyle::get_fixedHeight", get_fixedHeight),
        BINDING("OrvexEngine.GUIStyle::set_fixedHeight", set_fixedHeight),
        BINDING("OrvexEngine.GUIStyle::get_stretchWidth", get_stretchWidth),
        BINDING("OrvexEngine.GUIStyle::set_stretchWidth", set_stretchWidth),
        BINDING("OrvexEngine.GUIStyle::get_stretchHeight", get_stretchHeight),
        BINDING("OrvexEngine.GUIStyle::set_stretchHeight", set_stretchHeight),
        BINDING("OrvexEngine.GUIStyle::Internal_GetLineHeight", Internal_GetLineHeight),
        BINDING("OrvexEngine.GUIStyle::SetFontInternal", SetFontInternal),
        BINDING("OrvexEngine.GUIStyle::GetFontInternalDuringLoadingThread", GetFontInternalDuringLoadingThread),
        BINDING("OrvexEngine.GUIStyle::GetFontInternal", GetFontInternal),
        BINDING("OrvexEngine.GUIStyle::get_fontSize", get_fontSize),
        BINDING("OrvexEngine.GUIStyle::set_fontSize", set_fontSize),
        BINDING("OrvexEngine.GUIStyle::get_fontStyle", get_fontStyle),
        BINDING("OrvexEngine.GUIStyle::set_fontStyle", set_fontStyle),
        BINDING("OrvexEngine.GUIStyle::get_richText", get_richText),
        BINDING("OrvexEngine.GUIStyle::set_richText", set_richText),
        BINDING("OrvexEngine.GUIStyle::Internal_Draw", Internal_Draw),
        BINDING("OrvexEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2", INTERNAL_CALL_Internal_Draw2),
        BINDING("OrvexEngine.GUIStyle::INTERNAL_CALL_SetMouseTooltip", INTERNAL_CALL_SetMouseTooltip),
        BINDING("OrvexEngine.GUIStyle::INTERNAL_CALL_Internal_DrawPrefixLabel", INTERNAL_CALL_Internal_DrawPrefixLabel),
        BINDING("OrvexEngine.GUIStyle::Internal_GetCursorFlashOffset", Internal_GetCursorFlashOffset),
        BINDING("OrvexEngine.GUIStyle::INTERNAL_CALL_Internal_DrawCursor", INTERNAL_CALL_Internal_DrawCursor),
        BINDING("OrvexEngine.GUIStyle::Internal_DrawWithTextSelection", Internal_DrawWithTextSelection),
        BINDING("OrvexEngine.GUIStyle::SetDefaultFont", SetDefaultFont),
        BINDING("OrvexEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorPixelPosition", INTERNAL_CALL_Internal_GetCursorPixelPosition),
        BINDING("OrvexEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorStringIndex", INTERNAL_CALL_Internal_GetCursorStringIndex),
        BINDING("OrvexEngine.GUIStyle::Internal_GetNumCharactersThatFitWithinWidth", Internal_GetNumCharactersThatFitWithinWidth),
        BINDING("OrvexEngine.GUIStyle::Internal_CalcSize", Internal_CalcSize),
        BINDING("OrvexEngine.GUIStyle::INTERNAL_CALL_Internal_CalcSizeWithConstraints", INTERNAL_CALL_Internal_CalcSizeWithConstraints),
        BINDING("OrvexEngine.GUIStyle::Internal_CalcHeight", Internal_CalcHeight),
        BINDING("OrvexEngine.GUIStyle::Internal_CalcMinMaxWidth", Internal_CalcMinMaxWidth),
    };
    // Fails the build when an entry is added or dropped without changing this number. It checks
    // only the count: a name paired with the wrong function still compiles.
    static_assert(sizeof(entries) / sizeof(entries[0]) == 54, "GUIStyle has 54 internal calls");
    RegisterBindingTable(entries);
}
