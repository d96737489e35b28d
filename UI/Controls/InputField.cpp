/*
 * Edits one string in place or through the on-screen keyboard, and draws its own caret and
 * selection. Clicks, selection and submit set a flag; LateUpdate then takes focus. After that
 * OnUpdateSelected feeds keys through KeyPressed, Append and Insert, or LateUpdate copies the
 * keyboard's text. UpdateLabel lays out the whole text and gives the label only the window from
 * m_DrawStart to m_DrawEnd. Stored caret positions index m_Text, while indexes into the label's
 * generator count from m_DrawStart. DeactivateInputField ends the edit, restoring the old text
 * after a cancel before it sends the end-edit event.
 */
#include "UI/Controls/InputField.h"

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/SavedListeners.h"
#include "ScriptApi/Core/ScriptCollections.h"
#include "ScriptApi/Imgui/GUIUtility.h"
#include "ScriptApi/Input/Input.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Input/Time.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/Material.h"
#include "UI/EventSystem/BaseInput.h"
#include "UI/EventSystem/BaseInputModule.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/Core/CanvasUpdateRegistry.h"
#include "UI/Graphics/Text.h"
#include "UI/Helpers/SetPropertyUtility.h"
#include "UI/Layout/LayoutElement.h"
#include "UI/Layout/LayoutUtility.h"
#include "UI/Layout/VertexHelper.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

namespace OrvexEngine::UI
{
namespace
{
// A null script string reads as empty, so the editing code below can work on a plain UTF-16 copy
// without testing for null.
std::u16string U16(const ScriptString* s) { return s != nullptr ? std::u16string(s->Chars(), size_t(s->m_Length)) : std::u16string(); }
ScriptRef<ScriptString> Str(const std::u16string& s) { return ScriptStringNewUtf16(s.data(), s.size()); }
int32_t Len(const std::u16string& s) { return int32_t(s.size()); }

// Compares UTF-16 units without regard to case rules or culture. Null equals only null: a null and
// an empty string count as different, so set_text treats going from one to the other as a change.
bool SameString(const ScriptString* a, const ScriptString* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr || a->m_Length != b->m_Length)
        return false;
    return std::equal(a->Chars(), a->Chars() + a->m_Length, b->Chars());
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
// Letters and case beyond ASCII follow the C library's wide-character tables.
bool IsLetter(char16_t c) { return IsAsciiLetter(c) || (c > 127 && std::iswalpha(wint_t(c)) != 0); }
bool IsLower(char16_t c) { return (c >= u'a' && c <= u'z') || (c > 127 && std::iswlower(wint_t(c)) != 0); }
bool IsUpper(char16_t c) { return (c >= u'A' && c <= u'Z') || (c > 127 && std::iswupper(wint_t(c)) != 0); }
// ASCII is converted by arithmetic, 'a' (97) minus 32 being 'A' (65), so the C library's locale
// has no say in it; only units from 128 up go to the wide-character tables.
char16_t ToUpper(char16_t c) { return c < 128 ? char16_t(c >= u'a' && c <= u'z' ? c - 32 : c) : char16_t(std::towupper(wint_t(c))); }
char16_t ToLower(char16_t c) { return c < 128 ? char16_t(c >= u'A' && c <= u'Z' ? c + 32 : c) : char16_t(std::towlower(wint_t(c))); }

// The index is not clamped here. Callers keep it below get_lineCount(), either by clamping or by
// returning early when there are no lines.
const UILineInfo& LineAt(TextGenerator* generator, int32_t index) { return ValueListAt<UILineInfo>(generator->get_lines().Get(), size_t(index)); }
const UICharInfo& CharAt(TextGenerator* generator, int32_t index)
{
    return ValueListAt<UICharInfo>(generator->get_characters().Get(), size_t(index));
}

// The input source of the current event system's current input module, or none.
ScriptRef<EventSystems::BaseInput> CurrentInput()
{
    ScriptRef<EventSystems::EventSystem> system = EventSystems::EventSystem::get_current();
    if (!Alive(system.Get()))
        return nullptr;
    ScriptRef<EventSystems::BaseInputModule> module = system->get_currentInputModule();
    if (!Alive(module.Get()))
        return nullptr;
    return module->get_input();
}
} // namespace

// ---- Events and the validation callback ------------------------------------------------------------

ScriptRef<InputField::SubmitEvent> InputField::SubmitEvent::New() { return NewConstructedScriptObject<SubmitEvent>(); }

ScriptRef<InputField::OnChangeEvent> InputField::OnChangeEvent::New() { return NewConstructedScriptObject<OnChangeEvent>(); }

ScriptClass* InputField::OnValidateInput::GetScriptClass() { return ScriptClassOf<OnValidateInput>(); }

char16_t InputField::OnValidateInput::Invoke(ScriptString* text, int32_t charIndex, char16_t addedChar)
{
    // The string is passed as the object pointer itself, the two value arguments by their
    // addresses. The delegate's result comes back boxed, and a missing result becomes 0, which the
    // callers take as a refused character.
    void* args[] = { text, &charIndex, &addedChar };
    ScriptRef<ScriptObject> result = ScriptDelegateInvoke(this, args);
    return result ? *static_cast<char16_t*>(ScriptObjectUnbox(result.Get())) : char16_t(0);
}

// ---- Construction and properties -------------------------------------------------------------------

void InputField::Construct()
{
    m_AsteriskChar = u'*';
    m_KeyboardType = TouchScreenKeyboardType::Default;
    m_OnEndEdit = SubmitEvent::New();
    m_OnValueChanged = OnChangeEvent::New();
    m_CaretColor = Color(50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f);
    m_SelectionColor = Color(168.0f / 255.0f, 206.0f / 255.0f, 1.0f, 192.0f / 255.0f);
    // The text starts as an empty string and not as null; get_text and OnEnable still cover a null
    // that arrives later, for example through the saved field.
    m_Text = ScriptStringNew("");
    // The rate is in blinks per second: CaretBlink turns 0.85 into a period of about 1.18 seconds,
    // with the caret shown for the first half of it.
    m_CaretBlinkRate = 0.85f;
    m_CaretWidth = 1;
    m_OriginalText = ScriptStringNew("");
    m_ProcessingEvent = Event::New();
    Selectable::Construct();
    // Does nothing while no label is assigned; set_textComponent repeats it when one is.
    EnforceTextHOverflow();
}

std::u16string InputField::TextU16() const { return U16(m_Text.Get()); }
void InputField::SetTextU16(const std::u16string& value) { m_Text = Str(value); }

// Callers get an empty string in place of null, so the result can be used without a test.
ScriptRef<ScriptString> InputField::get_text() const { return m_Text ? m_Text : ScriptStringNew(""); }

void InputField::set_text(ScriptString* value)
{
    // Setting the same text sends no event. This also ends the recursion when a change listener
    // writes back the text it was given.
    if (SameString(value, m_Text.Get()))
        return;
    std::u16string v = U16(value);
    std::erase(v, kGeneralRemoval);
    // A single-line field takes neither line breaks nor tabs, so "a\tb\nc" becomes "abc" before
    // validation and the limit see it.
    if (m_LineType == LineType::SingleLine)
    {
        std::erase(v, u'\n');
        std::erase(v, u'\t');
    }
    // The script callback replaces the built-in rules; Validate is consulted only when no callback
    // is set.
    ScriptRef<OnValidateInput> callback = m_OnValidateInput;
    if (callback || m_CharacterValidation != CharacterValidation::None)
    {
        std::u16string accepted;
        // The text is emptied first and grows with each accepted character, so the validator sees
        // the accepted prefix and not the old or the full new text.
        m_Text = ScriptStringNew("");
        // Both caret ends go to the end of the incoming value because the number rules read them.
        // With "12-3" they stand at 4, so the dash is not taken for one typed at the start and the
        // result is "123".
        m_CaretPosition = m_CaretSelectPosition = Len(v);
        // The limit counts the characters examined, not those accepted.
        const size_t n = m_CharacterLimit > 0 ? std::min(v.size(), size_t(m_CharacterLimit)) : v.size();
        // With a limit of 3 and integer validation, "a1b2" is examined as far as 'b' and gives
        // "1".
        for (size_t i = 0; i < n; ++i)
        {
            const char16_t c = callback ? callback->Invoke(m_Text.Get(), Len(accepted), v[i]) : Validate(m_Text.Get(), Len(accepted), v[i]);
            if (c != 0)
            {
                accepted.push_back(c);
                SetTextU16(accepted);
            }
        }
        SetTextU16(accepted);
    }
    else
    {
        if (m_CharacterLimit > 0 && Len(v) > m_CharacterLimit)
            v.resize(size_t(m_CharacterLimit));
        SetTextU16(v);
    }
    // An open on-screen keyboard holds its own copy, which LateUpdate compares with m_Text; it is
    // updated here so that the next comparison finds no difference.
    if (m_Keyboard)
        m_Keyboard->set_text(m_Text.Get());
    const int32_t length = m_Text->m_Length;
    // A shorter text may leave the caret ends outside it. If the anchor is outside, both ends go
    // to the end of the text; if only the focus end is, the anchor stays where it was.
    if (m_CaretPosition > length)
        m_CaretPosition = m_CaretSelectPosition = length;
    else if (m_CaretSelectPosition > length)
        m_CaretSelectPosition = length;
    // Listeners run before the label is refreshed, so the label shows whatever text they left
    // behind.
    SendOnValueChanged();
    UpdateLabel();
}

void InputField::set_caretBlinkRate(float value)
{
    // An unfocused field has no blink to start. A running blink coroutine reads the rate on each
    // pass and needs no restart.
    if (SetPropertyUtility::SetStruct(m_CaretBlinkRate, value) && m_AllowInput)
        SetCaretActive();
}

void InputField::set_caretWidth(int32_t value)
{
    if (SetPropertyUtility::SetStruct(m_CaretWidth, value))
        MarkGeometryAsDirty();
}

void InputField::set_textComponent(Text* value)
{
    if (SetPropertyUtility::SetClass(m_TextComponent, value))
        EnforceTextHOverflow();
}

void InputField::set_placeholder(Graphic* value) { SetPropertyUtility::SetClass(m_Placeholder, value); }

// Without a custom colour the caret follows the label's colour; the stored colour serves when
// custom colour is on or the label is gone.
Color InputField::get_caretColor() { return m_CustomCaretColor || !Alive(m_TextComponent.Get()) ? m_CaretColor : m_TextComponent->get_color(); }

void InputField::set_caretColor(Color value)
{
    if (SetPropertyUtility::SetColor(m_CaretColor, value))
        MarkGeometryAsDirty();
}

void InputField::set_customCaretColor(bool value)
{
    if (m_CustomCaretColor == value)
        return;
    m_CustomCaretColor = value;
    MarkGeometryAsDirty();
}

void InputField::set_selectionColor(Color value)
{
    if (SetPropertyUtility::SetColor(m_SelectionColor, value))
        MarkGeometryAsDirty();
}

void InputField::set_onEndEdit(SubmitEvent* value) { SetPropertyUtility::SetClass(m_OnEndEdit, value); }
void InputField::set_onValueChanged(OnChangeEvent* value) { SetPropertyUtility::SetClass(m_OnValueChanged, value); }
void InputField::set_onValidateInput(OnValidateInput* value) { SetPropertyUtility::SetClass(m_OnValidateInput, value); }

void InputField::set_characterLimit(int32_t value)
{
    // Negative limits are stored as 0, which means no limit. Text already longer than a new limit
    // is not cut here; the limit is applied when text is set or typed.
    if (SetPropertyUtility::SetStruct(m_CharacterLimit, std::max(0, value)))
        UpdateLabel();
}

void InputField::set_contentType(ContentType value)
{
    if (SetPropertyUtility::SetStruct(m_ContentType, value))
        EnforceContentType();
}

void InputField::set_lineType(LineType value)
{
    if (!SetPropertyUtility::SetStruct(m_LineType, value))
        return;
    // Standard and Autocorrected keep whatever line type the field has, so they survive the
    // change. The other presets fix the line type to single line, and a field using one of them
    // becomes Custom.
    SetToCustomIfContentTypeIsNot({ ContentType::Standard, ContentType::Autocorrected });
    // Needed for the two content types that stay as they are, since no preset is applied for them
    // and the label's wrapping would keep its old mode.
    EnforceTextHOverflow();
}

void InputField::set_inputType(InputType value)
{
    // The input type is part of each preset, so changing it by itself makes the content type
    // Custom. The keyboard type and the validation follow the same rule.
    if (SetPropertyUtility::SetStruct(m_InputType, value))
        SetToCustom();
}

void InputField::set_keyboardType(TouchScreenKeyboardType value)
{
    if (SetPropertyUtility::SetStruct(m_KeyboardType, value))
        SetToCustom();
}

void InputField::set_characterValidation(CharacterValidation value)
{
    if (SetPropertyUtility::SetStruct(m_CharacterValidation, value))
        SetToCustom();
}

void InputField::set_asteriskChar(char16_t value)
{
    if (SetPropertyUtility::SetStruct(m_AsteriskChar, value))
        UpdateLabel();
}

bool InputField::get_shouldHideMobileInput() const
{
    // The stored setting counts only on the listed platforms and is true everywhere else.
    // UpdateGeometry draws no caret or selection when this gives false.
    switch (Application::get_platform())
    {
        case 8:
        case 11:
        case 23:
        case 31:
            return m_HideMobileInput;
        default:
            return true;
    }
}

void InputField::set_shouldHideMobileInput(bool value) { SetPropertyUtility::SetStruct(m_HideMobileInput, value); }

// Where this is false, selection by itself does not begin editing; a click or a submit still does.
bool InputField::get_shouldActivateOnSelect() const { return Application::get_platform() != 31; }

ScriptRef<ScriptString> InputField::get_compositionString()
{
    // The event system's input source is asked first, so a replaced source also supplies the
    // composition; the global input is the fallback when there is no event system, module or
    // source.
    if (ScriptRef<EventSystems::BaseInput> input = CurrentInput(); Alive(input.Get()))
        return input->get_compositionString();
    return Input::get_compositionString();
}

namespace
{
int32_t CompositionLength(InputField* field)
{
    ScriptRef<ScriptString> composition = field->get_compositionString();
    return composition ? composition->m_Length : 0;
}
} // namespace

// The reported caret is the focus end of the selection and counts text still being composed: a
// stored position of 3 with a 2-character composition reads as 5.
int32_t InputField::get_caretPosition() { return m_CaretSelectPosition + CompositionLength(this); }

void InputField::set_caretPosition(int32_t value)
{
    // Moving both ends to one position drops any selection.
    set_selectionAnchorPosition(value);
    set_selectionFocusPosition(value);
}

int32_t InputField::get_selectionAnchorPosition() { return m_CaretPosition + CompositionLength(this); }

void InputField::set_selectionAnchorPosition(int32_t value)
{
    // During a composition the reported positions include its length, so a position set from
    // outside is ignored until the composition ends.
    if (CompositionLength(this) != 0)
        return;
    m_CaretPosition = value;
    ClampPos(m_CaretPosition);
}

int32_t InputField::get_selectionFocusPosition() { return m_CaretSelectPosition + CompositionLength(this); }

void InputField::set_selectionFocusPosition(int32_t value)
{
    if (CompositionLength(this) != 0)
        return;
    m_CaretSelectPosition = value;
    ClampPos(m_CaretSelectPosition);
}

// Reading and writing are not symmetrical: the getter adds the pending composition's length, while
// the setter stores its argument clamped to the length of m_Text.
int32_t InputField::caretPositionInternal() { return m_CaretPosition + CompositionLength(this); }
void InputField::set_caretPositionInternal(int32_t value)
{
    m_CaretPosition = value;
    ClampPos(m_CaretPosition);
}
int32_t InputField::caretSelectPositionInternal() { return m_CaretSelectPosition + CompositionLength(this); }
void InputField::set_caretSelectPositionInternal(int32_t value)
{
    m_CaretSelectPosition = value;
    ClampPos(m_CaretSelectPosition);
}

// The composition's length is added to both sides and cancels out, so this compares the stored
// ends.
bool InputField::get_hasTextSelection() { return caretPositionInternal() != caretSelectPositionInternal(); }

void InputField::ClampPos(int32_t& pos)
{
    // Positions lie between characters, which makes the length itself valid: "abc" has positions 0
    // to 3. A null text allows only 0.
    const int32_t length = m_Text ? m_Text->m_Length : 0;
    if (pos < 0)
        pos = 0;
    else if (pos > length)
        pos = length;
}

ScriptRef<ScriptString> InputField::get_clipboard() { return GUIUtility::get_systemCopyBuffer(); }
void InputField::set_clipboard(ScriptString* value) { GUIUtility::set_systemCopyBuffer(value); }

// Only queues the field. The caret mesh is built later, when the canvas update calls Rebuild in
// its LatePreRender step, so several calls before then cost one rebuild.
void InputField::MarkGeometryAsDirty() { CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(this); }

void InputField::SendOnValueChanged()
{
    // The local reference is what gets invoked, even if a listener assigns another event to the
    // field meanwhile.
    if (ScriptRef<OnChangeEvent> changed = m_OnValueChanged)
        changed->Invoke(m_Text.Get());
}

void InputField::SendOnSubmit()
{
    // The end-edit event is sent from DeactivateInputField, after a cancel as well as after an
    // accepted edit; on a cancel it carries the restored text.
    if (ScriptRef<SubmitEvent> submitted = m_OnEndEdit)
        submitted->Invoke(m_Text.Get());
}

void InputField::SendOnValueChangedAndUpdateLabel()
{
    SendOnValueChanged();
    UpdateLabel();
}

void InputField::EnforceContentType()
{
    // Written straight into the fields: a preset never turns the content type into Custom.
    auto preset = [this](LineType line, InputType input, TouchScreenKeyboardType keyboard, CharacterValidation validation) {
        m_LineType = line;
        m_InputType = input;
        m_KeyboardType = keyboard;
        m_CharacterValidation = validation;
    };
    using K = TouchScreenKeyboardType;
    switch (m_ContentType)
    {
        case ContentType::Standard:
            // Passing the current line type back keeps it: this content type and Autocorrected
            // leave single or multiple lines to the user of the field.
            preset(m_LineType, InputType::Standard, K::Default, CharacterValidation::None);
            break;
        case ContentType::Autocorrected:
            preset(m_LineType, InputType::AutoCorrect, K::Default, CharacterValidation::None);
            break;
        case ContentType::IntegerNumber:
            preset(LineType::SingleLine, InputType::Standard, K::NumberPad, CharacterValidation::Integer);
            break;
        case ContentType::DecimalNumber:
            preset(LineType::SingleLine, InputType::Standard, K::NumbersAndPunctuation, CharacterValidation::Decimal);
            break;
        case ContentType::Alphanumeric:
            preset(LineType::SingleLine, InputType::Standard, K::ASCIICapable, CharacterValidation::Alphanumeric);
            break;
        case ContentType::Name:
            preset(LineType::SingleLine, InputType::Standard, K::NamePhonePad, CharacterValidation::Name);
            break;
        case ContentType::EmailAddress:
            preset(LineType::SingleLine, InputType::Standard, K::EmailAddress, CharacterValidation::EmailAddress);
            break;
        case ContentType::Password:
            preset(LineType::SingleLine, InputType::Password, K::Default, CharacterValidation::None);
            break;
        case ContentType::Pin:
            preset(LineType::SingleLine, InputType::Password, K::NumberPad, CharacterValidation::Integer);
            break;
        // Custom has no preset; the four settings stay as they were set one by one.
        default:
            break;
    }
    EnforceTextHOverflow();
}

void InputField::EnforceTextHOverflow()
{
    if (!Alive(m_TextComponent.Get()))
        return;
    // A single line must not wrap, because its visible window is moved sideways to follow the
    // caret; a multi-line field wraps and moves its window by lines.
    m_TextComponent->set_horizontalOverflow(get_multiLine() ? HorizontalWrapMode::Wrap : HorizontalWrapMode::Overflow);
}

void InputField::SetToCustom()
{
    // Goes through the setter, which finds no preset for Custom and so leaves the value that was
    // just changed in place.
    if (m_ContentType != ContentType::Custom)
        set_contentType(ContentType::Custom);
}

void InputField::SetToCustomIfContentTypeIsNot(std::initializer_list<ContentType> allowed)
{
    if (m_ContentType == ContentType::Custom)
        return;
    // The allowed content types are those whose presets do not contradict the setting being
    // changed.
    if (std::find(allowed.begin(), allowed.end(), m_ContentType) != allowed.end())
        return;
    set_contentType(ContentType::Custom);
}

// ---- Validation and editing -------------------------------------------------------------------------

char16_t InputField::Validate(ScriptString* textObject, int32_t pos, char16_t ch)
{
    // Returns the character to insert, possibly in another case, or 0 to refuse it. pos is the
    // index at which it would go into the given text. A disabled component applies no rules and
    // lets each character through.
    if (m_CharacterValidation == CharacterValidation::None || !get_enabled())
        return ch;
    const std::u16string text = U16(textObject);
    const int32_t length = Len(text);
    switch (m_CharacterValidation)
    {
        case CharacterValidation::Integer:
        case CharacterValidation::Decimal:
        {
            const int32_t caret = caretPositionInternal();
            const int32_t select = caretSelectPositionInternal();
            // Nothing may go in front of a leading minus. In "-5" with the caret at 0 a typed '3'
            // is refused, since "3-5" is no number.
            const bool startsWithDash = length > 0 && text[0] == u'-';
            const bool cursorBeforeDash = pos == 0 && startsWithDash;
            // The text still holds the selection at this point, because Append validates before
            // Insert deletes. If the selection takes in the minus, the minus is about to go: with
            // all of "-5" selected, '3' is accepted and replaces it.
            const bool dashInSelection = startsWithDash && ((caret == 0 && select > 0) || (select == 0 && caret > 0));
            const bool selectionAtStart = caret == 0 || select == 0;
            if (cursorBeforeDash && !dashInSelection)
                return 0;
            if (IsDigit(ch))
                return ch;
            // A minus is allowed only at the beginning, or when one end of the selection stands
            // there so that the new character will land at 0.
            if (ch == u'-' && (pos == 0 || selectionAtStart))
                return ch;
            // Decimal numbers take one point, and it is '.' whatever the locale. "1.5" refuses
            // another.
            if (ch == u'.' && m_CharacterValidation == CharacterValidation::Decimal && text.find(u'.') == std::u16string::npos)
                return ch;
            return 0;
        }
        case CharacterValidation::Alphanumeric:
            return IsAsciiLetter(ch) || IsDigit(ch) ? ch : char16_t(0);
        case CharacterValidation::Name:
        {
            const auto spaceOrApostrophe = [](char16_t c) { return c == u' ' || c == u'\''; };
            // A space or an apostrophe may not stand next to another one. Both the character
            // before pos and the one now at pos are examined, because inserting in the middle puts
            // the new character between them.
            const auto neighbours = [&]() -> char16_t {
                if (pos > 0 && pos - 1 < length && spaceOrApostrophe(text[size_t(pos - 1)]))
                    return 0;
                if (pos >= 0 && pos < length && spaceOrApostrophe(text[size_t(pos)]))
                    return 0;
                return ch;
            };
            if (IsLetter(ch))
            {
                // Words get a capital first letter and small letters after it: "aNN lee" comes out
                // as "Ann Lee". A letter after an apostrophe keeps the case it was typed in, so
                // both "O'Brien" and "O'brien" are possible.
                const bool afterSpace = pos > 0 && pos - 1 < length && text[size_t(pos - 1)] == u' ';
                if (IsLower(ch) && (pos == 0 || afterSpace))
                    return ToUpper(ch);
                if (IsUpper(ch) && pos > 0 && pos - 1 < length && !spaceOrApostrophe(text[size_t(pos - 1)]))
                    return ToLower(ch);
                return ch;
            }
            // One apostrophe is allowed in the whole text, and it must also pass the neighbour
            // test.
            if (ch == u'\'')
                return text.find(u'\'') != std::u16string::npos ? char16_t(0) : neighbours();
            if (ch == u' ')
                return neighbours();
            return 0;
        }
        case CharacterValidation::EmailAddress:
        {
            if (IsAsciiLetter(ch) || IsDigit(ch))
                return ch;
            if (ch == u'@' && text.find(u'@') == std::u16string::npos)
                return ch;
            if (std::u16string_view(kEmailSpecialCharacters).find(ch) != std::u16string_view::npos)
                return ch;
            if (ch == u'.')
            {
                const char16_t last = length > 0 ? text[size_t(std::clamp(pos, 0, length - 1))] : u' ';
                const char16_t next = length > 0 ? text[size_t(std::clamp(pos + 1, 0, length - 1))] : u'\n';
                return last != u'.' && next != u'.' ? ch : char16_t(0);
            }
            return 0;
        }
        default:
            return 0;
    }
}

bool InputField::IsValidChar(char16_t c)
{
    // A key that typed nothing carries character 0, which is never text.
    if (c == 0 || c == 127)
        return false;
    // Tab and line feed are accepted without asking the font, so they do not depend on a glyph
    // being present. Whether the field takes them is decided in KeyPressed.
    if (c == u'\t' || c == u'\n')
        return true;
    if (!Alive(m_TextComponent.Get()))
        return false;
    // Other characters need a glyph in the label's font; without a live font nothing else can be
    // typed.
    ScriptRef<Font> font = m_TextComponent->get_font();
    return Alive(font.Get()) && font->HasCharacter(c);
}

void InputField::Append(ScriptString* input)
{
    // With an on-screen keyboard the text comes from the keyboard in LateUpdate, so pasting and
    // typing here do nothing.
    if (m_ReadOnly || !InPlaceEditing())
        return;
    // Control characters other than tab and the two line-break characters are dropped. Each of the
    // others goes through validation and the limit on its own, and each one inserted sends its own
    // change event.
    for (char16_t c : U16(input))
        if (c >= u' ' || c == u'\t' || c == u'\r' || c == u'\n')
            Append(c);
}

void InputField::Append(char16_t input)
{
    if (m_ReadOnly || !InPlaceEditing())
        return;
    // Insert first deletes the selection, after which the caret stands at its lower end; that is
    // the position the validator has to judge.
    const int32_t insertionPoint = std::min(get_selectionFocusPosition(), get_selectionAnchorPosition());
    if (ScriptRef<OnValidateInput> callback = m_OnValidateInput)
        input = callback->Invoke(m_Text.Get(), insertionPoint, input);
    else if (m_CharacterValidation != CharacterValidation::None)
        input = Validate(m_Text.Get(), insertionPoint, input);
    // A refused character leaves the text and the selection as they were, which is why validation
    // comes before Insert and its Delete.
    if (input == 0)
        return;
    Insert(input);
}

void InputField::Insert(char16_t c)
{
    if (m_ReadOnly)
        return;
    // The selection goes first, so typing over it works in a full field: with a limit of 3 and the
    // 'b' of "abc" selected, the text is "ac" when the limit is tested and there is room for one
    // more.
    Delete();
    std::u16string text = TextU16();
    if (m_CharacterLimit > 0 && Len(text) >= m_CharacterLimit)
        return;
    // The clamp keeps the insertion index inside the string whatever the stored position is.
    text.insert(size_t(std::clamp(m_CaretPosition, 0, Len(text))), 1, c);
    SetTextU16(text);
    // Computed once before either setter runs, so both ends get the same position and no selection
    // remains. The text has already grown by then; otherwise the setters would clamp a caret at
    // the end back by one.
    const int32_t next = caretPositionInternal() + 1;
    set_caretSelectPositionInternal(next);
    set_caretPositionInternal(next);
    // Only the event is sent here. The label follows once OnUpdateSelected has drained the queued
    // key events.
    SendOnValueChanged();
}

void InputField::Delete()
{
    // Removes the selected text and nothing else: callers send the event and refresh the label.
    // Without a selection it does nothing, which lets Insert call it each time.
    if (m_ReadOnly || !get_hasTextSelection())
        return;
    std::u16string text = TextU16();
    // The internal positions count a pending composition, which is not in the string.
    const int32_t caret = std::clamp(caretPositionInternal(), 0, Len(text));
    const int32_t select = std::clamp(caretSelectPositionInternal(), 0, Len(text));
    // Whichever end is lower stays and the other joins it. In "abcdef" with ends 2 and 5 the text
    // becomes "abf" and both ends are 2. The text is replaced before the setter runs, so the clamp
    // uses the new length.
    if (caretPositionInternal() < caretSelectPositionInternal())
    {
        SetTextU16(text.substr(0, size_t(caret)) + text.substr(size_t(std::max(caret, select))));
        set_caretSelectPositionInternal(caretPositionInternal());
    }
    else
    {
        SetTextU16(text.substr(0, size_t(select)) + text.substr(size_t(std::max(caret, select))));
        set_caretPositionInternal(caretSelectPositionInternal());
    }
}

void InputField::Backspace()
{
    if (m_ReadOnly)
        return;
    // A selection is removed as a whole, whichever delete key was pressed; the character beside
    // the caret is touched only when there is none.
    if (get_hasTextSelection())
        Delete();
    else
    {
        const int32_t p = caretPositionInternal();
        std::u16string text = TextU16();
        // At the start there is nothing to remove, and a pending composition can push p past the
        // stored text; both leave without an event.
        if (p <= 0 || p > Len(text))
            return;
        // In "abc" with the caret at 2 the 'b' goes, giving "ac", and the caret moves to 1.
        text.erase(size_t(p - 1), 1);
        SetTextU16(text);
        set_caretSelectPositionInternal(p - 1);
        set_caretPositionInternal(p - 1);
    }
    SendOnValueChangedAndUpdateLabel();
}

void InputField::ForwardSpace()
{
    if (m_ReadOnly)
        return;
    if (get_hasTextSelection())
        Delete();
    else
    {
        const int32_t p = caretPositionInternal();
        std::u16string text = TextU16();
        if (p < 0 || p >= Len(text))
            return;
        // The character after the caret goes, so the caret keeps its position: "abc" at 1 becomes
        // "ac", still at 1.
        text.erase(size_t(p), 1);
        SetTextU16(text);
    }
    SendOnValueChangedAndUpdateLabel();
}

ScriptRef<ScriptString> InputField::GetSelectedString()
{
    if (!get_hasTextSelection())
        return ScriptStringNew("");
    const std::u16string text = TextU16();
    // The ends may come in either order, so the lower one starts the copy. Clamping keeps a
    // pending composition from carrying the range past the stored text.
    const int32_t start = std::clamp(std::min(caretPositionInternal(), caretSelectPositionInternal()), 0, Len(text));
    const int32_t end = std::clamp(std::max(caretPositionInternal(), caretSelectPositionInternal()), 0, Len(text));
    return Str(text.substr(size_t(start), size_t(end - start)));
}

// ---- Keys -------------------------------------------------------------------------------------------

void InputField::OnUpdateSelected(EventSystems::BaseEventData* eventData)
{
    // Keys are read only while the field has focus for editing, which begins when
    // ActivateInputFieldInternal sets this flag.
    if (!m_AllowInput)
        return;
    bool consumedEvent = false;
    ScriptRef<Event> processing = m_ProcessingEvent;
    // One Event object is refilled for each queued event, so nothing in the loop may rely on the
    // previous event's data.
    while (Event::PopEvent(processing.Get()))
    {
        if (processing->get_rawType() == EventType::KeyDown)
        {
            consumedEvent = true;
            // Finish leaves the loop at once; events still in the queue are not handled by this
            // field.
            if (KeyPressed(processing.Get()) == EditState::Finish)
            {
                DeactivateInputField();
                break;
            }
        }
        const EventType type = processing->get_type();
        // Select-all may arrive as a command instead of a key press, so it is recognised here as
        // well as in KeyPressed.
        if (type == EventType::ValidateCommand || type == EventType::ExecuteCommand)
        {
            if (ScriptStringToUtf8(processing->get_commandName().Get()) == kSelectAllCommand)
            {
                SelectAll();
                consumedEvent = true;
            }
        }
    }
    // One refresh after the queue is drained shows the outcome of all the keys, including those
    // such as MoveLeft that change only the caret and do not refresh the label.
    if (consumedEvent)
        UpdateLabel();
    // Marked used on each update while editing, whether or not a key arrived.
    if (eventData != nullptr)
        eventData->Use();
}

InputField::EditState InputField::KeyPressed(Event* evt)
{
    const int32_t modifiers = evt->get_modifiers();
    const bool isMac = SystemInfo::get_operatingSystemFamily() == 1;
    // The modifier that acts as ctrl depends on the operating system family; the shortcuts below
    // use this one flag and need no cases of their own.
    const bool ctrl = isMac ? (modifiers & 8) != 0 : (modifiers & 2) != 0;
    const bool shift = (modifiers & 1) != 0;
    const bool alt = (modifiers & 4) != 0;
    // Shortcuts want the modifier alone. With alt or shift held as well, the key goes on to the
    // character handling below, so a combination that types a character still can.
    const bool ctrlOnly = ctrl && !alt && !shift;
    auto copyToClipboard = [this] {
        // A password's text does not reach the clipboard: copying or cutting puts an empty string
        // there instead.
        set_clipboard(m_InputType != InputType::Password ? GetSelectedString().Get() : ScriptStringNew("").Get());
    };
    switch (evt->get_keyCode())
    {
        case 8:
            Backspace();
            return EditState::Continue;
        case 127:
            ForwardSpace();
            return EditState::Continue;
        case 278:
            MoveTextStart(shift);
            return EditState::Continue;
        case 279:
            MoveTextEnd(shift);
            return EditState::Continue;
        case 97:
            if (ctrlOnly)
            {
                SelectAll();
                return EditState::Continue;
            }
            // Without the shortcut modifier this is an ordinary letter, so it leaves the switch
            // and is typed through its character. The copy, paste and cut keys do the same.
            break;
        case 99:
            if (ctrlOnly)
            {
                copyToClipboard();
                return EditState::Continue;
            }
            break;
        case 118:
            if (ctrlOnly)
            {
                // Pasted text takes the same route as typing, so validation, the limit and the
                // selection are treated alike. The label is refreshed by OnUpdateSelected.
                Append(get_clipboard().Get());
                return EditState::Continue;
            }
            break;
        case 120:
            if (ctrlOnly)
            {
                // The copy has to come first, since Delete removes the selection it reads. Delete
                // reports nothing itself, hence the call after it.
                copyToClipboard();
                Delete();
                SendOnValueChangedAndUpdateLabel();
                return EditState::Continue;
            }
            break;
        case 276:
            MoveLeft(shift, ctrl);
            return EditState::Continue;
        case 275:
            MoveRight(shift, ctrl);
            return EditState::Continue;
        case 273:
            MoveUp(shift);
            return EditState::Continue;
        case 274:
            MoveDown(shift);
            return EditState::Continue;
        case 13:
        case 271:
            // Enter ends editing except in a field where it makes a new line; there it goes on
            // below and is inserted as '\n'.
            if (m_LineType != LineType::MultiLineNewline)
                return EditState::Finish;
            break;
        case 27:
            // DeactivateInputField reads this flag and puts back the text saved when editing
            // began.
            m_WasCanceled = true;
            return EditState::Finish;
        default:
            break;
    }
    char16_t c = evt->get_character();
    if (!get_multiLine())
    {
        // In a single-line field these characters are swallowed, but editing goes on.
        if (c == u'\t' || c == u'\r' || c == u'\n')
            return EditState::Continue;
        if (c == 3)
            c = u'\n';
    }
    else if (c == u'\r' || c == 3)
        c = u'\n';
    // Append applies validation and the limit; this test only drops characters that cannot be
    // shown.
    if (IsValidChar(c))
        Append(c);
    // A key that typed nothing may have changed the input method's composition, which is displayed
    // inside the label, so the label has to be refreshed.
    if (c == 0)
    {
        ScriptRef<ScriptString> composition = get_compositionString();
        if (composition && composition->m_Length > 0)
            UpdateLabel();
    }
    return EditState::Continue;
}

void InputField::SelectAll()
{
    // The anchor goes to the end and the focus end to the start. UpdateLabel keeps the focus end
    // in view, so a long text selected this way shows its beginning.
    set_caretPositionInternal(m_Text ? m_Text->m_Length : 0);
    set_caretSelectPositionInternal(0);
}

void InputField::MoveTextEnd(bool shift)
{
    const int32_t position = m_Text ? m_Text->m_Length : 0;
    // With shift only the focus end moves and the anchor stays, which extends or shrinks the
    // selection; without it both ends meet at the new place. The other move methods treat shift
    // the same way.
    if (shift)
        set_caretSelectPositionInternal(position);
    else
    {
        set_caretPositionInternal(position);
        set_caretSelectPositionInternal(caretPositionInternal());
    }
    UpdateLabel();
}

void InputField::MoveTextStart(bool shift)
{
    if (shift)
        set_caretSelectPositionInternal(0);
    else
    {
        set_caretPositionInternal(0);
        set_caretSelectPositionInternal(caretPositionInternal());
    }
    UpdateLabel();
}

void InputField::MoveLeft(bool shift, bool ctrl)
{
    // An arrow without shift only collapses the selection to the side it points to. With ends 2
    // and 5, left gives 2 and not 1.
    if (get_hasTextSelection() && !shift)
    {
        const int32_t start = std::min(caretPositionInternal(), caretSelectPositionInternal());
        set_caretSelectPositionInternal(start);
        set_caretPositionInternal(start);
        return;
    }
    // At the start this gives -1, which the setters clamp to 0.
    const int32_t position = ctrl ? FindPrevWordBegin() : caretSelectPositionInternal() - 1;
    if (shift)
        set_caretSelectPositionInternal(position);
    else
    {
        set_caretPositionInternal(position);
        set_caretSelectPositionInternal(position);
    }
}

void InputField::MoveRight(bool shift, bool ctrl)
{
    // Mirrors MoveLeft: ends 2 and 5 collapse to 5, and a step past the end of the text is clamped
    // by the setters.
    if (get_hasTextSelection() && !shift)
    {
        const int32_t end = std::max(caretPositionInternal(), caretSelectPositionInternal());
        set_caretSelectPositionInternal(end);
        set_caretPositionInternal(end);
        return;
    }
    const int32_t position = ctrl ? FindNextWordBegin() : caretSelectPositionInternal() + 1;
    if (shift)
        set_caretSelectPositionInternal(position);
    else
    {
        set_caretPositionInternal(position);
        set_caretSelectPositionInternal(position);
    }
}

int32_t InputField::FindNextWordBegin()
{
    const std::u16string text = TextU16();
    // Searching from one past the caret makes sure that a separator right at the caret does not
    // stop the move.
    const int32_t from = caretSelectPositionInternal() + 1;
    if (from >= Len(text))
        return Len(text);
    // The result is the position after the separator found: with one at index 2, a caret at 0 goes
    // to 3. Without a further separator it is the end of the text.
    const size_t found = text.find_first_of(std::u16string_view(kSeparators, 6), size_t(from));
    return found == std::u16string::npos ? Len(text) : int32_t(found) + 1;
}

int32_t InputField::FindPrevWordBegin()
{
    // Starting two back skips the separator directly before a word. With a separator at index 2, a
    // caret at 5 goes to 3, the word's start, and from 3 the search begins at 1, finds none and
    // gives 0.
    const int32_t from = caretSelectPositionInternal() - 2;
    if (from < 0)
        return 0;
    const std::u16string text = TextU16();
    if (text.empty())
        return 0;
    const size_t found = text.find_last_of(std::u16string_view(kSeparators, 6), size_t(std::min(from, Len(text) - 1)));
    return found == std::u16string::npos ? 0 : int32_t(found) + 1;
}

void InputField::MoveUp(bool shift, bool goToFirstChar)
{
    // A selection is first collapsed to its upper end, and unlike MoveLeft the move then goes on
    // from there.
    if (get_hasTextSelection() && !shift)
    {
        const int32_t start = std::min(caretPositionInternal(), caretSelectPositionInternal());
        set_caretSelectPositionInternal(start);
        set_caretPositionInternal(start);
    }
    // In a single line there is no line above, so up goes to the start of the text; MoveDown goes
    // to its end in the same way.
    const int32_t position = get_multiLine() ? LineUpCharacterPosition(caretSelectPositionInternal(), goToFirstChar) : 0;
    if (!shift)
        set_caretPositionInternal(position);
    set_caretSelectPositionInternal(position);
}

void InputField::MoveDown(bool shift, bool goToLastChar)
{
    if (get_hasTextSelection() && !shift)
    {
        const int32_t end = std::max(caretPositionInternal(), caretSelectPositionInternal());
        set_caretSelectPositionInternal(end);
        set_caretPositionInternal(end);
    }
    // The line move needs the layout that UpdateLabel last made; it works in positions of the
    // whole text, not of the visible part.
    const int32_t position = get_multiLine() ? LineDownCharacterPosition(caretSelectPositionInternal(), goToLastChar) : (m_Text ? m_Text->m_Length : 0);
    if (!shift)
        set_caretPositionInternal(position);
    set_caretSelectPositionInternal(position);
}

int32_t InputField::DetermineCharacterLine(int32_t charPos, TextGenerator* generator)
{
    const int32_t lineCount = generator->get_lineCount();
    for (int32_t i = 0; i < lineCount - 1; ++i)
        if (LineAt(generator, i + 1).startCharIndex > charPos)
            return i;
    return lineCount - 1;
}

int32_t InputField::GetLineStartPosition(TextGenerator* generator, int32_t line)
{
    const int32_t lineCount = generator->get_lineCount();
    if (lineCount <= 0)
        return 0;
    // A line number outside the layout is taken as the nearest existing line.
    return LineAt(generator, std::clamp(line, 0, lineCount - 1)).startCharIndex;
}

int32_t InputField::GetLineEndPosition(TextGenerator* generator, int32_t line)
{
    line = std::max(line, 0);
    if (line + 1 < generator->get_lineCount())
        return LineAt(generator, line + 1).startCharIndex - 1;
    return generator->get_visibleCharacterCount();
}

int32_t InputField::LineUpCharacterPosition(int32_t originalPos, bool goToFirstChar)
{
    TextGenerator* generator = cachedInputTextGenerator().Get();
    if (originalPos >= generator->get_characterCount())
        return 0;
    const UICharInfo origin = CharAt(generator, originalPos);
    const int32_t originLine = DetermineCharacterLine(originalPos, generator);
    // There is no line above the first: the caret goes to the start of the text or stays, as the
    // caller asks. Dragging above the field asks for the start.
    if (originLine <= 0)
        return goToFirstChar ? 0 : originalPos;
    // Takes the first character of the line above that is at or to the right of the present one,
    // which keeps the caret in its column. If that line is shorter, its last index is used. With
    // starts 0, 5 and 9, moving up from 10 tries 5 to 7 and falls back to 8.
    const int32_t endCharIdx = LineAt(generator, originLine).startCharIndex - 1;
    for (int32_t i = LineAt(generator, originLine - 1).startCharIndex; i < endCharIdx; ++i)
        if (CharAt(generator, i).cursorPosition.x >= origin.cursorPosition.x)
            return i;
    return endCharIdx;
}

int32_t InputField::LineDownCharacterPosition(int32_t originalPos, bool goToLastChar)
{
    TextGenerator* generator = cachedInputTextGenerator().Get();
    // A position at or beyond the laid-out characters has no column to keep, so the move goes to
    // the end of the text.
    if (originalPos >= generator->get_visibleCharacterCount())
        return m_Text ? m_Text->m_Length : 0;
    const UICharInfo origin = CharAt(generator, originalPos);
    const int32_t originLine = DetermineCharacterLine(originalPos, generator);
    // Already on the last line: the end of the text when goToLastChar is set, otherwise no
    // movement.
    if (originLine + 1 >= generator->get_lineCount())
        return goToLastChar ? (m_Text ? m_Text->m_Length : 0) : originalPos;
    const int32_t endCharIdx = GetLineEndPosition(generator, originLine + 1);
    for (int32_t i = LineAt(generator, originLine + 1).startCharIndex; i < endCharIdx; ++i)
        if (CharAt(generator, i).cursorPosition.x >= origin.cursorPosition.x)
            return i;
    return endCharIdx;
}

ScriptRef<TextGenerator> InputField::cachedInputTextGenerator()
{
    // Made on first use. UpdateLabel fills it with the whole text as displayed, with the
    // composition and password characters in it, while the label's own generator knows only the
    // visible part. Line moves and the choice of the visible range use this one.
    if (!m_InputTextCache)
        m_InputTextCache = TextGenerator::New();
    return m_InputTextCache;
}

// ---- Focus and the on-screen keyboard ----------------------------------------------------------------

bool InputField::InPlaceEditing() { return !TouchScreenKeyboard::get_isSupported(); }

void InputField::ActivateInputField()
{
    // Focus needs a live label with a font as well as an active, interactable field; otherwise the
    // request is dropped without notice.
    if (!Alive(m_TextComponent.Get()) || !Alive(m_TextComponent->get_font().Get()) || !IsActive() || !IsInteractable())
        return;
    // The field is already being edited but its keyboard was closed: the keyboard is shown again
    // with the present text.
    if (m_AllowInput && m_Keyboard && !m_Keyboard->get_active())
    {
        m_Keyboard->set_active(true);
        m_Keyboard->set_text(m_Text.Get());
    }
    // Focus is taken in the next LateUpdate and not here, so m_AllowInput is still false for the
    // rest of a click's handling.
    m_ShouldActivateNextUpdate = true;
}

void InputField::ActivateInputFieldInternal()
{
    ScriptRef<EventSystems::EventSystem> system = EventSystems::EventSystem::get_current();
    if (!Alive(system.Get()))
        return;
    // Key events are meant for the selected object, so the field selects itself when it was
    // activated by a call and not by selection.
    if (!Object::CompareObjects(system->get_currentSelectedGameObject().Get(), get_gameObject().Get()))
        system->SetSelectedGameObject(get_gameObject().Get());
    ScriptRef<EventSystems::BaseInput> input = CurrentInput();
    if (TouchScreenKeyboard::get_isSupported())
    {
        if (Alive(input.Get()) && input->get_touchSupported())
            TouchScreenKeyboard::set_hideInput(get_shouldHideMobileInput());
        // A password does not ask for autocorrection; other fields ask for it only when their
        // input type is AutoCorrect.
        m_Keyboard = m_InputType == InputType::Password
                         ? TouchScreenKeyboard::Open(m_Text.Get(), m_KeyboardType, false, get_multiLine(), true, false, ScriptStringNew("").Get())
                         : TouchScreenKeyboard::Open(m_Text.Get(), m_KeyboardType, m_InputType == InputType::AutoCorrect, get_multiLine(), false,
                                                     false, ScriptStringNew("").Get());
        // With a keyboard the caret starts at the end of the text; when editing in place the whole
        // text is selected, so typing replaces it.
        MoveTextEnd(false);
    }
    else
    {
        if (Alive(input.Get()))
            input->set_imeCompositionMode(1);
        SelectAll();
    }
    // Set before SetCaretVisible, which does nothing while the flag is false.
    m_AllowInput = true;
    // Kept for a cancel: DeactivateInputField sets this text again when m_WasCanceled is true.
    m_OriginalText = get_text();
    m_WasCanceled = false;
    SetCaretVisible();
    UpdateLabel();
}

void InputField::DeactivateInputField()
{
    // Both Finish in OnUpdateSelected and a later deselection lead here; the second call returns
    // at once, so the end-edit event goes out once per edit.
    if (!m_AllowInput)
        return;
    m_HasDoneFocusTransition = false;
    m_AllowInput = false;
    // The placeholder is shown again only if the stored text is empty.
    if (Alive(m_Placeholder.Get()))
        m_Placeholder->set_enabled(!m_Text || m_Text->m_Length == 0);
    if (Alive(m_TextComponent.Get()) && IsInteractable())
    {
        // The old text is restored before the end-edit event, so listeners receive it and not the
        // abandoned edit. The keyboard is still attached, so set_text can update its copy too.
        if (m_WasCanceled)
            set_text(m_OriginalText.Get());
        if (m_Keyboard)
        {
            m_Keyboard->set_active(false);
            m_Keyboard = nullptr;
        }
        // The caret ends are reset before the event is sent; a listener that reads them sees 0 and
        // no selection.
        m_CaretPosition = m_CaretSelectPosition = 0;
        SendOnSubmit();
        if (ScriptRef<EventSystems::BaseInput> input = CurrentInput(); Alive(input.Get()))
            input->set_imeCompositionMode(0);
    }
    // Queues the redraw that removes the caret: OnFillVBO adds nothing once m_AllowInput is false.
    MarkGeometryAsDirty();
}

void InputField::LateUpdate()
{
    if (m_ShouldActivateNextUpdate)
    {
        if (!m_AllowInput)
        {
            ActivateInputFieldInternal();
            // Cleared after the activation because selecting the object there can run
            // OnSelectImpl, which sets the flag again; left set, it would cause a needless pass.
            m_ShouldActivateNextUpdate = false;
            return;
        }
        m_ShouldActivateNextUpdate = false;
    }
    // The rest serves the on-screen keyboard. In-place editing gets its input from
    // OnUpdateSelected.
    if (InPlaceEditing() || !m_AllowInput)
        return;
    AssignPositioningIfNeeded();
    if (!m_Keyboard || m_Keyboard->get_done())
    {
        if (m_Keyboard)
        {
            // The keyboard's last text is taken even if it closed between two updates. After a
            // cancel it is replaced again by the saved text during deactivation.
            if (!m_ReadOnly)
                set_text(m_Keyboard->get_text().Get());
            if (m_Keyboard->get_wasCanceled())
                m_WasCanceled = true;
        }
        OnDeselect(nullptr);
        return;
    }
    // Deactivation and listeners may clear m_Keyboard; the local reference lets the check at the
    // end still ask the same keyboard.
    ScriptRef<TouchScreenKeyboard> keyboard = m_Keyboard;
    ScriptRef<ScriptString> val = keyboard->get_text();
    if (!SameString(val.Get(), m_Text.Get()))
    {
        // In a read-only field the keyboard is put back to the field's text instead of the other
        // way round.
        if (m_ReadOnly)
            keyboard->set_text(m_Text.Get());
        else
        {
            std::u16string rebuilt;
            // The text is built up again from nothing, as in set_text, so each character is
            // validated against the accepted ones before it.
            SetTextU16(rebuilt);
            ScriptRef<OnValidateInput> callback = m_OnValidateInput;
            for (char16_t c : U16(val.Get()))
            {
                if (c == u'\r' || c == 3)
                    c = u'\n';
                if (callback)
                    c = callback->Invoke(m_Text.Get(), Len(rebuilt), c);
                else if (m_CharacterValidation != CharacterValidation::None)
                    c = Validate(m_Text.Get(), Len(rebuilt), c);
                // In this line type a line break means submit. The characters before it stay as
                // the text, the keyboard is given the same, and the end-edit event follows from
                // the deselection.
                if (m_LineType == LineType::MultiLineSubmit && c == u'\n')
                {
                    keyboard->set_text(m_Text.Get());
                    OnDeselect(nullptr);
                    return;
                }
                if (c != 0)
                {
                    rebuilt.push_back(c);
                    SetTextU16(rebuilt);
                }
            }
            // Here the limit counts accepted characters, unlike in set_text. With a limit of 3 and
            // integer validation, "a1b2c3" gives "123".
            if (m_CharacterLimit > 0 && Len(rebuilt) > m_CharacterLimit)
            {
                rebuilt.resize(size_t(m_CharacterLimit));
                SetTextU16(rebuilt);
            }
            if (TouchScreenKeyboard::get_canGetSelection())
                UpdateCaretFromKeyboard();
            else
            {
                // A keyboard that cannot report its selection is taken to have its caret at the
                // end.
                set_caretSelectPositionInternal(Len(rebuilt));
                set_caretPositionInternal(Len(rebuilt));
            }
            // If validation or the limit changed something, the keyboard gets the result; without
            // this the two would differ again on the next update and the text would be rebuilt
            // each time.
            if (!SameString(m_Text.Get(), val.Get()))
                keyboard->set_text(m_Text.Get());
            SendOnValueChanged();
            UpdateLabel();
        }
    }
    else if (TouchScreenKeyboard::get_canGetSelection())
        UpdateCaretFromKeyboard();
    if (keyboard->get_done())
    {
        if (keyboard->get_wasCanceled())
            m_WasCanceled = true;
        OnDeselect(nullptr);
    }
}

void InputField::UpdateCaretFromKeyboard()
{
    const RangeInt selection = TouchScreenKeyboard::get_selection();
    const int32_t start = selection.start;
    const int32_t end = selection.get_end();
    bool changed = false;
    // The keyboard's selection start becomes the anchor and its end the focus. Only a real change
    // refreshes the label, since this runs on each update while the text is unchanged.
    if (caretPositionInternal() != start)
    {
        changed = true;
        set_caretPositionInternal(start);
    }
    if (caretSelectPositionInternal() != end)
    {
        changed = true;
        set_caretSelectPositionInternal(end);
    }
    if (changed)
    {
        // Restarting the blink phase keeps the caret visible just after it has moved.
        m_BlinkStartTime = Time::get_unscaledTime();
        UpdateLabel();
    }
}

void InputField::OnSelectImpl(EventSystems::BaseEventData* eventData)
{
    Selectable::OnSelectImpl(eventData);
    if (get_shouldActivateOnSelect())
        ActivateInputField();
}

void InputField::OnDeselectImpl(EventSystems::BaseEventData* eventData)
{
    DeactivateInputField();
    Selectable::OnDeselectImpl(eventData);
}

void InputField::OnSubmit(EventSystems::BaseEventData*)
{
    // A submit on a field that is already being edited is ignored; the Enter key is handled in
    // KeyPressed.
    if (!IsActive() || !IsInteractable() || m_AllowInput)
        return;
    m_ShouldActivateNextUpdate = true;
}

void InputField::OnPointerClick(EventSystems::PointerEventData* eventData)
{
    if (eventData->button != EventSystems::PointerEventData::InputButton::Left)
        return;
    ActivateInputField();
}

void InputField::DoStateTransitionImpl(int32_t state, bool instant)
{
    // After the first press the field stays highlighted through later transitions while it is
    // edited; DeactivateInputField clears the flag. The press itself is still shown as Pressed,
    // since the flag is set only for the transitions after it.
    if (m_HasDoneFocusTransition)
        state = Highlighted;
    else if (state == Pressed)
        m_HasDoneFocusTransition = true;
    Selectable::DoStateTransitionImpl(state, instant);
}

// ---- Pointer ----------------------------------------------------------------------------------------

bool InputField::MayDrag(EventSystems::PointerEventData* eventData)
{
    // Shared by the pointer handlers. A held keyboard object rules dragging out, and the label
    // must be alive because LocalPointOf uses it without a test.
    return IsActive() && IsInteractable() && eventData->button == EventSystems::PointerEventData::InputButton::Left &&
           Alive(m_TextComponent.Get()) && !m_Keyboard;
}

Vector2 InputField::LocalPointOf(EventSystems::PointerEventData* eventData)
{
    Vector2 local(0.0f, 0.0f);
    RectTransformUtility::ScreenPointToLocalPointInRectangle(m_TextComponent->get_rectTransform().Get(), eventData->position,
                                                             eventData->get_pressEventCamera().Get(), local);
    return local;
}

void InputField::OnBeginDrag(EventSystems::PointerEventData* eventData)
{
    // The flag keeps MouseDragOutsideRect going; OnEndDrag clears it and so lets that coroutine
    // finish.
    if (MayDrag(eventData))
        m_UpdateDrag = true;
}

void InputField::OnEndDrag(EventSystems::PointerEventData* eventData)
{
    if (MayDrag(eventData))
        m_UpdateDrag = false;
}

void InputField::OnDrag(EventSystems::PointerEventData* eventData)
{
    if (!MayDrag(eventData))
        return;
    // Only the focus end follows the pointer, so the anchor stays where the press put it. The hit
    // index counts from the visible start: index 3 with m_DrawStart at 10 is position 13 of the
    // text.
    set_caretSelectPositionInternal(GetCharacterIndexFromPosition(LocalPointOf(eventData)) + m_DrawStart);
    MarkGeometryAsDirty();
    m_DragPositionOutOfBounds = !RectTransformUtility::RectangleContainsScreenPoint(m_TextComponent->get_rectTransform().Get(), eventData->position,
                                                                                    eventData->get_pressEventCamera().Get());
    // Outside the label a pointer that stands still sends no drag events, so a coroutine goes on
    // scrolling. The handle makes sure that only one runs.
    if (m_DragPositionOutOfBounds && !m_DragCoroutine)
        m_DragCoroutine = StartCoroutine(MouseDragOutsideRect(ScriptRef<EventSystems::PointerEventData>(eventData)));
    eventData->Use();
}

ScriptCoroutine InputField::MouseDragOutsideRect(ScriptRef<EventSystems::PointerEventData> eventData)
{
    // A label destroyed during the drag ends it.
    while (m_UpdateDrag && m_DragPositionOutOfBounds && Alive(m_TextComponent.Get()))
    {
        // Worked out anew on each pass, so movement recorded in the event object changes the
        // scrolling direction.
        const Vector2 local = LocalPointOf(eventData.Get());
        const Rect rect = m_TextComponent->get_rectTransform()->get_rect();
        if (get_multiLine())
        {
            // Above or below the label the selection grows by a line at a time; a single-line
            // field grows by a character to the left or right.
            if (local.y > rect.get_yMax())
                MoveUp(true, true);
            else if (local.y < rect.get_yMin())
                MoveDown(true, true);
        }
        else if (local.x < rect.get_xMin())
            MoveLeft(true, false);
        else if (local.x > rect.get_xMax())
            MoveRight(true, false);
        UpdateLabel();
        // A line step comes every 0.1 seconds and a character step every 0.05.
        co_yield ScriptRef<ScriptObject>(WaitForSecondsRealtime::New(get_multiLine() ? 0.1f : 0.05f).Get());
    }
    // An empty handle allows the next drag out of the label to start a new coroutine.
    m_DragCoroutine = nullptr;
}

void InputField::OnPointerDownImpl(EventSystems::PointerEventData* eventData)
{
    if (!MayDrag(eventData))
        return;
    if (ScriptRef<EventSystems::EventSystem> system = EventSystems::EventSystem::get_current(); Alive(system.Get()))
        system->SetSelectedGameObject(get_gameObject().Get(), eventData);
    // Taken before the base handling. Activation waits for LateUpdate, so the press that first
    // selects the field reads false here and only a press in a field already being edited places
    // the caret.
    const bool hadFocusBefore = m_AllowInput;
    Selectable::OnPointerDownImpl(eventData);
    // With an on-screen keyboard that is not showing, the press only asks for activation and no
    // caret position is taken from it.
    if (!InPlaceEditing() && (!m_Keyboard || !m_Keyboard->get_active()))
    {
        OnSelect(eventData);
        return;
    }
    if (hadFocusBefore)
    {
        // As in OnDrag, the index found in the label is moved by m_DrawStart. Both ends are set,
        // which drops the old selection and gives a following drag its anchor.
        const int32_t index = GetCharacterIndexFromPosition(LocalPointOf(eventData)) + m_DrawStart;
        set_caretPositionInternal(index);
        set_caretSelectPositionInternal(index);
    }
    UpdateLabel();
    eventData->Use();
}

// ---- Caret blink ------------------------------------------------------------------------------------

void InputField::SetCaretVisible()
{
    if (!m_AllowInput)
        return;
    m_CaretVisible = true;
    // The blink phase is measured from this time, so setting it makes the running coroutine begin
    // a visible half without being restarted.
    m_BlinkStartTime = Time::get_unscaledTime();
    SetCaretActive();
}

void InputField::SetCaretActive()
{
    if (!m_AllowInput)
        return;
    // A rate of 0 or less means a steady caret. Otherwise at most one coroutine runs, and
    // CaretBlink empties the handle when it ends.
    if (m_CaretBlinkRate > 0.0f)
    {
        if (!m_BlinkCoroutine)
            m_BlinkCoroutine = StartCoroutine(CaretBlink());
    }
    else
        m_CaretVisible = true;
}

ScriptCoroutine InputField::CaretBlink()
{
    m_CaretVisible = true;
    co_yield ScriptRef<ScriptObject>();
    while (m_AllowInput && m_CaretBlinkRate > 0.0f)
    {
        const float period = 1.0f / m_CaretBlinkRate;
        // The first half of each period is visible: at 2 blinks per second the period is 0.5
        // seconds and the caret shows for the first 0.25. Unscaled time keeps it blinking when
        // game time is slowed or stopped.
        const bool visible = std::fmod(Time::get_unscaledTime() - m_BlinkStartTime, period) < period / 2.0f;
        if (m_CaretVisible != visible)
        {
            m_CaretVisible = visible;
            // With a selection the highlight is drawn instead of the caret, so a blink changes
            // nothing on screen.
            if (!get_hasTextSelection())
                MarkGeometryAsDirty();
        }
        co_yield ScriptRef<ScriptObject>();
    }
    // Reached when focus is lost or the rate drops to 0; the empty handle lets SetCaretActive
    // start again.
    m_BlinkCoroutine = nullptr;
}

// ---- Label and visible range ------------------------------------------------------------------------

void InputField::UpdateLabel()
{
    if (!Alive(m_TextComponent.Get()) || !Alive(m_TextComponent->get_font().Get()) || m_PreventFontCallback)
        return;
    // Setting the label's text marks it dirty, and its dirty callback is this very method; the
    // flag stops that inner call.
    m_PreventFontCallback = true;
    ScriptRef<Text> label = m_TextComponent;
    std::u16string full = TextU16();
    const std::u16string composition = U16(get_compositionString().Get());
    if (!composition.empty())
    {
        // The composition is shown at the caret but not stored: m_Text stays without it until the
        // input method delivers characters.
        const size_t at = size_t(std::clamp(m_CaretPosition, 0, Len(full)));
        full = full.substr(0, at) + composition + full.substr(at);
    }
    // One mask character for each UTF-16 unit, so caret positions are the same in the masked and
    // the real text.
    std::u16string processed = m_InputType == InputType::Password ? std::u16string(full.size(), m_AsteriskChar) : full;
    const bool empty = full.empty();
    if (Alive(m_Placeholder.Get()))
        m_Placeholder->set_enabled(empty);
    // Without focus there is no caret to follow, so the window is opened to the whole text before
    // the layout narrows it to what fits.
    if (!m_AllowInput)
    {
        m_DrawStart = 0;
        m_DrawEnd = m_Text ? m_Text->m_Length : 0;
    }
    if (!empty)
    {
        TextGenerationSettings settings = label->GetGenerationSettings(label->get_rectTransform()->get_rect().get_size());
        // Characters outside the rectangle have to be laid out as well, because the caret may
        // stand on one of them and the window is then moved there.
        settings.includeOutOfBounds = true;
        cachedInputTextGenerator()->PopulateAndLog(Str(processed).Get(), settings, get_gameObject().Get());
        // Needs the layout made in the line above. The focus end is the one kept in view, which is
        // what makes the field scroll during a selection.
        SetDrawRangeToContainCaretPosition(caretSelectPositionInternal());
        // The window may date from a longer text; clamping start first and end against it keeps
        // the substring valid.
        const int32_t start = std::clamp(m_DrawStart, 0, Len(processed));
        const int32_t end = std::clamp(std::min(m_DrawEnd, Len(processed)), start, Len(processed));
        processed = processed.substr(size_t(start), size_t(end - start));
        // Typing restarts the blink so that the caret stays visible; without focus this does
        // nothing.
        SetCaretVisible();
    }
    label->set_text(Str(processed).Get());
    MarkGeometryAsDirty();
    m_PreventFontCallback = false;
}

void InputField::SetDrawRangeToContainCaretPosition(int32_t caretPos)
{
    TextGenerator* generator = cachedInputTextGenerator().Get();
    const int32_t lineCount = generator->get_lineCount();
    if (lineCount <= 0)
        return;
    // Widths and heights in this method are compared in the generator's own units, so no division
    // by pixels per unit is needed.
    const Vector2 extents = generator->get_rectExtents().get_size();
    if (get_multiLine())
    {
        const auto bottomOf = [&](int32_t line) {
            const UILineInfo& info = LineAt(generator, line);
            // y grows upward, so a line's bottom is its top minus its height. The last line does
            // not need room for the leading below it, which is added back.
            float bottom = info.topY - float(info.height);
            if (line == lineCount - 1)
                bottom += info.leading;
            return bottom;
        };
        const int32_t caretLine = DetermineCharacterLine(caretPos, generator);
        if (caretPos > m_DrawEnd)
        {
            m_DrawEnd = GetLineEndPosition(generator, caretLine);
            const float bottom = bottomOf(caretLine);
            int32_t startLine = caretLine;
            while (startLine > 0 && LineAt(generator, startLine - 1).topY - bottom <= extents.y)
                --startLine;
            m_DrawStart = GetLineStartPosition(generator, startLine);
        }
        else
        {
            // A caret above the window makes its own line the first; otherwise the start is kept,
            // so the view does not jump while the caret moves inside it.
            if (caretPos < m_DrawStart)
                m_DrawStart = GetLineStartPosition(generator, caretLine);
            int32_t startLine = DetermineCharacterLine(m_DrawStart, generator);
            int32_t endLine = startLine;
            const float top = LineAt(generator, startLine).topY;
            float bottom = bottomOf(endLine);
            while (endLine < lineCount - 1)
            {
                bottom = bottomOf(endLine + 1);
                // After this break bottom belongs to the line that did not fit, which matters to
                // the loop that follows.
                if (top - bottom > extents.y)
                    break;
                ++endLine;
            }
            m_DrawEnd = GetLineEndPosition(generator, endLine);
            // If the text ended before the window was full, lines above fill the rest. If the loop
            // before broke off, its bottom is already too low and nothing is added here.
            while (startLine > 0 && LineAt(generator, startLine - 1).topY - bottom <= extents.y)
                --startLine;
            m_DrawStart = GetLineStartPosition(generator, startLine);
        }
        return;
    }
    const int32_t visible = generator->get_visibleCharacterCount();
    const int32_t characters = generator->get_characterCount();
    if (m_DrawEnd > visible)
        m_DrawEnd = visible;
    float width = 0.0f;
    // The caret is past the right end, or at it in a scrolled field: the window is made to end at
    // the caret and filled leftward. With characters 10 wide and room for 45, a caret at 9 takes
    // 8, 7, 6 and 5, so m_DrawStart is 5.
    if (caretPos > m_DrawEnd || (caretPos == m_DrawEnd && m_DrawStart > 0))
    {
        m_DrawEnd = caretPos;
        m_DrawStart = caretPos;
        for (int32_t i = std::min(caretPos, characters) - 1; i >= 0; --i)
        {
            if (width + CharAt(generator, i).width > extents.x)
                break;
            width += CharAt(generator, i).width;
            m_DrawStart = i;
        }
    }
    else
    {
        // Moving left of the window starts it at the caret; otherwise the start stays. The end is
        // then found again from the start, because character widths may have changed.
        if (caretPos < m_DrawStart)
            m_DrawStart = caretPos;
        m_DrawEnd = m_DrawStart;
    }
    // Adds characters on the right while they fit. The width already holds what the leftward pass
    // took, and is 0 when the window is measured from its start.
    while (m_DrawEnd < visible && m_DrawEnd >= 0)
    {
        width += CharAt(generator, m_DrawEnd).width;
        if (width > extents.x)
            break;
        ++m_DrawEnd;
    }
}

// ---- Caret and selection drawing --------------------------------------------------------------------

void InputField::Rebuild(CanvasUpdate update)
{
    // The caret mesh is built in the last step, after the earlier update steps have had their
    // chance to change the label.
    if (update == CanvasUpdate::LatePreRender)
        UpdateGeometry();
}

void InputField::UpdateGeometry()
{
    // Where the platform shows its own input box, the caret and the selection are not drawn here.
    if (!get_shouldHideMobileInput())
        return;
    // The caret's object is made on the first rebuild that finds a live label and is kept
    // afterwards.
    if (!m_CachedInputRenderer && Alive(m_TextComponent.Get()))
    {
        ScriptRef<ScriptArray> types = ScriptArrayNew(ScriptGetCorlibClasses().type, 2);
        types->At<ScriptObject*>(0) = ScriptClassGetTypeObject(ScriptClassOf<RectTransform>());
        types->At<ScriptObject*>(1) = ScriptClassGetTypeObject(ScriptClassOf<CanvasRenderer>());
        const std::string name = ScriptStringToUtf8(get_gameObject()->get_name().Get()) + kCaretSuffix;
        ScriptRef<GameObject> caret = GameObject::New(ScriptStringNew(name.c_str()).Get(), types.Get());
        caret->set_hideFlags(52);
        // The caret becomes a sibling of the label and goes first among the children, so it is
        // drawn behind the text and a highlight does not cover it.
        caret->get_transform()->SetParent(m_TextComponent->get_transform()->get_parent().Get());
        caret->get_transform()->SetAsFirstSibling();
        caret->set_layer(get_gameObject()->get_layer());
        m_CaretRectTrans = caret->GetComponent<RectTransform>();
        m_CachedInputRenderer = caret->GetComponent<CanvasRenderer>();
        // Must follow the assignment of m_CachedInputRenderer, without which it returns at once.
        UpdateCaretMaterial();
        // A layout group on the shared parent must not give the caret a place of its own; its
        // rectangle is copied from the label instead.
        caret->AddComponent<LayoutElement>()->set_ignoreLayout(true);
        AssignPositioningIfNeeded();
    }
    if (!m_CachedInputRenderer)
        return;
    // One mesh is refilled for each rebuild; OnDisable destroys it.
    if (!m_Mesh)
        m_Mesh = Mesh::New();
    OnFillVBO(m_Mesh.Get());
    m_CachedInputRenderer->SetMesh(m_Mesh.Get());
}

void InputField::UpdateCaretMaterial()
{
    if (!Alive(m_TextComponent.Get()) || !m_CachedInputRenderer)
        return;
    // The default material passes through the label's own modification, so masking that applies to
    // the label applies to the caret too. The white texture leaves the vertex colours unchanged.
    m_CachedInputRenderer->SetMaterial(m_TextComponent->GetModifiedMaterial(Graphic::get_defaultGraphicMaterial().Get()).Get(),
                                       Texture2D::get_whiteTexture().Get());
}

void InputField::AssignPositioningIfNeeded()
{
    if (!Alive(m_TextComponent.Get()) || !Alive(m_CaretRectTrans.Get()))
        return;
    RectTransform* caret = m_CaretRectTrans.Get();
    ScriptRef<RectTransform> text = m_TextComponent->get_rectTransform();
    // Written only when something differs, so an unchanged caret rectangle is not marked as moved.
    // An equal rectangle is needed because caret vertices are computed in the label's local space.
    if (caret->get_localPosition() != text->get_localPosition() || caret->get_localRotation() != text->get_localRotation() ||
        caret->get_localScale() != text->get_localScale() || caret->get_anchorMin() != text->get_anchorMin() ||
        caret->get_anchorMax() != text->get_anchorMax() || caret->get_anchoredPosition() != text->get_anchoredPosition() ||
        caret->get_sizeDelta() != text->get_sizeDelta() || caret->get_pivot() != text->get_pivot())
    {
        caret->set_localPosition(text->get_localPosition());
        caret->set_localRotation(text->get_localRotation());
        caret->set_localScale(text->get_localScale());
        caret->set_anchorMin(text->get_anchorMin());
        caret->set_anchorMax(text->get_anchorMax());
        caret->set_anchoredPosition(text->get_anchoredPosition());
        caret->set_sizeDelta(text->get_sizeDelta());
        caret->set_pivot(text->get_pivot());
    }
}

void InputField::OnFillVBO(Mesh* vbo)
{
    ScriptRef<VertexHelper> helper = VertexHelper::New();
    // Without focus the mesh is still filled, but empty, which wipes the caret or highlight drawn
    // before.
    if (m_AllowInput && Alive(m_TextComponent.Get()))
    {
        // The pixel adjustment the label makes at its origin is applied to the caret and highlight
        // too, so they stay aligned with the glyphs.
        const Vector2 roundingOffset = m_TextComponent->PixelAdjustPoint(Vector2(0.0f, 0.0f));
        if (!get_hasTextSelection())
            GenerateCaret(helper.Get(), roundingOffset);
        else
            GenerateHighlight(helper.Get(), roundingOffset);
    }
    helper->FillMesh(vbo);
    // Called after the data has been copied into the mesh, as the helper is made anew for each
    // rebuild.
    helper->Dispose();
}

void InputField::CreateCursorVerts()
{
    m_CursorVerts = ScriptArrayNew(ScriptClassOf<UIVertex>(), 4);
    for (size_t i = 0; i < 4; ++i)
    {
        UIVertex& v = m_CursorVerts->At<UIVertex>(i);
        // The fields set here stay as they are; GenerateCaret rewrites only colour and position in
        // these four vertices.
        v = UIVertex::defaultVertex;
        v.uv0 = Vector2(0.0f, 0.0f);
    }
}

void InputField::GenerateCaret(VertexHelper* vbo, Vector2 roundingOffset)
{
    if (!m_CaretVisible)
        return;
    if (!m_CursorVerts)
        CreateCursorVerts();
    const float width = float(m_CaretWidth);
    // The label's generator holds only the visible text, so the caret's index is taken relative to
    // its start: position 12 with m_DrawStart at 10 is index 2.
    const int32_t adjustedPos = std::max(0, caretPositionInternal() - m_DrawStart);
    ScriptRef<TextGenerator> generator = m_TextComponent->get_cachedTextGenerator();
    if (!generator || generator->get_lineCount() == 0)
        return;
    const float pixelsPerUnit = m_TextComponent->get_pixelsPerUnit();
    // Generator coordinates are divided by pixels per unit to get the label's local units. An
    // index with no character laid out falls back to x 0.
    float x = adjustedPos < generator->get_characterCount() ? CharAt(generator.Get(), adjustedPos).cursorPosition.x : 0.0f;
    x /= pixelsPerUnit;
    const Rect rect = m_TextComponent->get_rectTransform()->get_rect();
    // Keeps a caret after the last character from being drawn beyond the label's right edge.
    if (x > rect.get_xMax())
        x = rect.get_xMax();
    const UILineInfo& line = LineAt(generator.Get(), DetermineCharacterLine(adjustedPos, generator.Get()));
    const float y = line.topY / pixelsPerUnit;
    const float height = float(line.height) / pixelsPerUnit;
    const Color32 color = Color32(get_caretColor());
    // Bottom left, bottom right, top right, top left. The width extends to the right of the
    // position and the height goes down from the line's top.
    const Vector3 corners[4] = { Vector3(x, y - height, 0.0f), Vector3(x + width, y - height, 0.0f), Vector3(x + width, y, 0.0f), Vector3(x, y, 0.0f) };
    for (size_t i = 0; i < 4; ++i)
    {
        UIVertex& v = m_CursorVerts->At<UIVertex>(i);
        v.color = color;
        v.position = corners[i];
        if (roundingOffset != Vector2(0.0f, 0.0f))
        {
            v.position.x += roundingOffset.x;
            v.position.y += roundingOffset.y;
        }
    }
    vbo->AddUIVertexQuad(m_CursorVerts.Get());

    // The input method's window follows the caret.
    int32_t screenHeight = Screen::get_height();
    if (ScriptRef<Canvas> canvas = m_TextComponent->get_canvas(); Alive(canvas.Get()))
    {
        const int32_t display = canvas->get_targetDisplay();
        ScriptArray* displays = Display::displays.ref.Get();
        // Another display's height is used only if the canvas targets one that exists in the list;
        // the main screen's height serves otherwise.
        if (display > 0 && displays != nullptr && size_t(display) < ScriptArrayLength(displays))
            screenHeight = displays->At<Display*>(size_t(display))->get_renderingHeight();
    }
    // The y coordinate is subtracted from the screen height because the input method's position is
    // measured from the top.
    if (ScriptRef<EventSystems::BaseInput> input = CurrentInput(); Alive(input.Get()))
        input->set_compositionCursorPos(Vector2(x, float(screenHeight) - y));
}

void InputField::GenerateHighlight(VertexHelper* vbo, Vector2 roundingOffset)
{
    int32_t startChar = std::max(0, caretPositionInternal() - m_DrawStart);
    int32_t endChar = std::max(0, caretSelectPositionInternal() - m_DrawStart);
    if (startChar > endChar)
        std::swap(startChar, endChar);
    // Makes the end inclusive: positions 12 and 15 with m_DrawStart at 10 cover characters 2 to 4.
    endChar -= 1;
    ScriptRef<TextGenerator> generator = m_TextComponent->get_cachedTextGenerator();
    if (!generator || generator->get_lineCount() <= 0)
        return;
    const float pixelsPerUnit = m_TextComponent->get_pixelsPerUnit();
    const Rect rect = m_TextComponent->get_rectTransform()->get_rect();
    int32_t currentLine = DetermineCharacterLine(startChar, generator.Get());
    int32_t lastCharInLine = GetLineEndPosition(generator.Get(), currentLine);
    UIVertex vert = UIVertex::defaultVertex;
    vert.uv0 = Vector2(0.0f, 0.0f);
    vert.color = Color32(m_SelectionColor);
    const int32_t characterCount = generator->get_characterCount();
    for (int32_t currentChar = startChar; currentChar <= endChar && currentChar < characterCount; ++currentChar)
    {
        // One quad is made per line, at the line's last character or at the selection's end. With
        // lines starting at 0, 5 and 9, characters 3 to 6 give one quad for 3 to 4 and another for
        // 5 to 6.
        if (currentChar != lastCharInLine && currentChar != endChar)
            continue;
        const UICharInfo& startInfo = CharAt(generator.Get(), startChar);
        const UICharInfo& endInfo = CharAt(generator.Get(), currentChar);
        // The line counter may run past the last line, so it is limited here.
        const UILineInfo& line = LineAt(generator.Get(), std::min(currentLine, generator->get_lineCount() - 1));
        const Vector2 startPosition(startInfo.cursorPosition.x / pixelsPerUnit, line.topY / pixelsPerUnit);
        // The right edge is that of the last character, its own width included, so the character
        // is fully covered.
        Vector2 endPosition((endInfo.cursorPosition.x + endInfo.width) / pixelsPerUnit, startPosition.y - float(line.height) / pixelsPerUnit);
        // A character that was not laid out.
        if (endPosition.x > rect.get_xMax() || endPosition.x < rect.get_xMin())
            endPosition.x = rect.get_xMax();
        const int32_t startIndex = vbo->get_currentVertCount();
        const Vector3 offset(roundingOffset.x, roundingOffset.y, 0.0f);
        vert.position = Vector3(startPosition.x, endPosition.y, 0.0f) + offset;
        vbo->AddVert(vert);
        vert.position = Vector3(endPosition.x, endPosition.y, 0.0f) + offset;
        vbo->AddVert(vert);
        vert.position = Vector3(endPosition.x, startPosition.y, 0.0f) + offset;
        vbo->AddVert(vert);
        vert.position = Vector3(startPosition.x, startPosition.y, 0.0f) + offset;
        vbo->AddVert(vert);
        // Two triangles share the diagonal between the first and third of the four vertices just
        // added.
        vbo->AddTriangle(startIndex, startIndex + 1, startIndex + 2);
        vbo->AddTriangle(startIndex + 2, startIndex + 3, startIndex);
        // The next quad begins with the first character of the next line.
        startChar = currentChar + 1;
        ++currentLine;
        lastCharInLine = GetLineEndPosition(generator.Get(), currentLine);
    }
}

bool InputField::IsSelectionVisible()
{
    const int32_t caret = caretPositionInternal();
    const int32_t select = caretSelectPositionInternal();
    // Both ends have to lie inside the visible window, its borders included; a selection reaching
    // past either side counts as not visible.
    return m_DrawStart <= caret && m_DrawStart <= select && caret <= m_DrawEnd && select <= m_DrawEnd;
}

Vector2 InputField::ScreenToLocal(Vector2 screen)
{
    ScriptRef<Canvas> canvas = m_TextComponent->get_canvas();
    if (!Alive(canvas.Get()))
        return screen;
    ScriptRef<Transform> transform = m_TextComponent->get_transform();
    Vector3 position(0.0f, 0.0f, 0.0f);
    // In this render mode screen coordinates serve directly as the canvas's world coordinates, so
    // no camera is involved.
    if (canvas->get_renderMode() == 0)
        position = transform->InverseTransformPoint(Vector3(screen.x, screen.y, 0.0f));
    else if (ScriptRef<Camera> camera = canvas->get_worldCamera(); Alive(camera.Get()))
    {
        // For the other modes the point is where the camera's ray meets the plane of the label.
        // Without a live camera the result is the label's origin.
        const Ray ray = camera->ScreenPointToRay(Vector3(screen.x, screen.y, 0.0f));
        const Plane plane(transform->get_forward(), transform->get_position());
        float distance = 0.0f;
        plane.Raycast(ray, distance);
        position = transform->InverseTransformPoint(ray.GetPoint(distance));
    }
    return Vector2(position.x, position.y);
}

int32_t InputField::GetUnclampedCharacterLineFromPosition(Vector2 pos, TextGenerator* generator)
{
    if (!get_multiLine())
        return 0;
    const float y = pos.y * m_TextComponent->get_pixelsPerUnit();
    float lastBottomY = 0.0f;
    const int32_t lineCount = generator->get_lineCount();
    for (int32_t i = 0; i < lineCount; ++i)
    {
        const float topY = LineAt(generator, i).topY;
        const float bottomY = topY - float(LineAt(generator, i).height);
        if (y > topY)
        {
            const float leading = topY - lastBottomY;
            return y > topY - 0.5f * leading ? i - 1 : i;
        }
        if (y > bottomY)
            return i;
        lastBottomY = bottomY;
    }
    return lineCount;
}

int32_t InputField::GetCharacterIndexFromPosition(Vector2 pos)
{
    ScriptRef<TextGenerator> generator = m_TextComponent->get_cachedTextGenerator();
    if (!generator || generator->get_lineCount() == 0)
        return 0;
    // Works on the visible text only, so callers add m_DrawStart to the result. Above the text it
    // is 0 and below it the visible character count.
    const int32_t line = GetUnclampedCharacterLineFromPosition(pos, generator.Get());
    if (line < 0)
        return 0;
    if (line >= generator->get_lineCount())
        return generator->get_visibleCharacterCount();
    const float pixelsPerUnit = m_TextComponent->get_pixelsPerUnit();
    const int32_t startCharIndex = LineAt(generator.Get(), line).startCharIndex;
    const int32_t endCharIndex = GetLineEndPosition(generator.Get(), line);
    for (int32_t i = startCharIndex; i < endCharIndex && i < generator->get_visibleCharacterCount(); ++i)
    {
        const UICharInfo& info = CharAt(generator.Get(), i);
        const Vector2 charPos = info.cursorPosition / pixelsPerUnit;
        const float distToCharStart = pos.x - charPos.x;
        const float distToCharEnd = charPos.x + info.width / pixelsPerUnit - pos.x;
        // The nearer edge of the character decides between the position before it and the one
        // after. For a character from 10 to 18, x 13 gives its own index and x 15 goes on to the
        // next.
        if (distToCharStart < distToCharEnd)
            return i;
    }
    return endCharIndex;
}

// ---- Layout -----------------------------------------------------------------------------------------

float InputField::get_preferredWidth()
{
    if (!Alive(m_TextComponent.Get()))
        return 0.0f;
    // Zero extents set no width to wrap at. The stored text is measured, without a composition or
    // password masking, in the generator kept for layout so that the drawn one is not disturbed.
    const TextGenerationSettings settings = m_TextComponent->GetGenerationSettings(Vector2(0.0f, 0.0f));
    return m_TextComponent->get_cachedTextGeneratorForLayout()->GetPreferredWidth(get_text().Get(), settings) / m_TextComponent->get_pixelsPerUnit();
}

float InputField::get_preferredHeight()
{
    if (!Alive(m_TextComponent.Get()))
        return 0.0f;
    // The height depends on how the text wraps, so it is measured at the label's present width; a
    // later change of width makes another measurement necessary.
    const TextGenerationSettings settings = m_TextComponent->GetGenerationSettings(Vector2(m_TextComponent->get_rectTransform()->get_rect().get_size().x, 0.0f));
    return m_TextComponent->get_cachedTextGeneratorForLayout()->GetPreferredHeight(get_text().Get(), settings) / m_TextComponent->get_pixelsPerUnit();
}

// ---- Enable and disable -----------------------------------------------------------------------------

namespace
{
ScriptRef<EventCallback<>> OwnCallback(InputField* field, const char* method)
{
    // The method is looked up by name and without parameters, so each name used here must be
    // registered in RegisterInputFieldClass.
    return EventCallback<>::Create(field, FindOwnMethod(ScriptClassOf<InputField>(), method, 0));
}
} // namespace

void InputField::OnEnable()
{
    Selectable::OnEnable();
    // The code below and the edit methods read m_Text directly, so a null left by loading is
    // replaced first.
    if (!m_Text)
        m_Text = ScriptStringNew("");
    m_DrawStart = 0;
    m_DrawEnd = m_Text->m_Length;
    // The caret's renderer survives a disable, while the label's material may have changed in the
    // meantime.
    if (m_CachedInputRenderer)
        UpdateCaretMaterial();
    if (Alive(m_TextComponent.Get()))
    {
        // Changes to the label bring the caret and the visible text up to date. OnDisable has to
        // remove the same three callbacks.
        m_TextComponent->RegisterDirtyVerticesCallback(OwnCallback(this, "MarkGeometryAsDirty").Get());
        m_TextComponent->RegisterDirtyVerticesCallback(OwnCallback(this, "UpdateLabel").Get());
        m_TextComponent->RegisterDirtyMaterialCallback(OwnCallback(this, "UpdateCaretMaterial").Get());
        UpdateLabel();
    }
}

void InputField::OnDisable()
{
    // SetCaretActive starts a blink only while this handle is empty, so it is cleared for the next
    // focus.
    m_BlinkCoroutine = nullptr;
    // Ends a running edit while the label callbacks are still in place. It also queues a geometry
    // rebuild, so it has to come before the field is taken out of the update registry below.
    DeactivateInputField();
    if (Alive(m_TextComponent.Get()))
    {
        m_TextComponent->UnregisterDirtyVerticesCallback(OwnCallback(this, "MarkGeometryAsDirty").Get());
        m_TextComponent->UnregisterDirtyVerticesCallback(OwnCallback(this, "UpdateLabel").Get());
        m_TextComponent->UnregisterDirtyMaterialCallback(OwnCallback(this, "UpdateCaretMaterial").Get());
    }
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this);
    if (m_CachedInputRenderer)
        m_CachedInputRenderer->Clear();
    // The mesh belongs to this field and is destroyed with the handle cleared, so the next
    // UpdateGeometry makes a new one.
    if (m_Mesh)
        Object::DestroyImmediate(m_Mesh.Get());
    m_Mesh = nullptr;
    Selectable::OnDisable();
}

// ---- Registration -----------------------------------------------------------------------------------

void RegisterInputFieldClass()
{
    using namespace EventSystems;
    const char* ns = "OrvexEngine.UI";
    // Settings and the text are registered as saved data; caret, focus and window fields further
    // down are known to the runtime but not saved.
    const FieldStorage stored = FieldStorage::kSerialized;
    const FieldStorage state = FieldStorage::kNotSerialized;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    const ScriptType int32 = ScriptTypeOf(c.int32);

    // Registered first because the two event classes and the validation delegate are declared
    // inside it.
    ScriptClass* input = RegisterUIClass<InputField>(ns, "InputField", ScriptClassOf<Selectable>());
    ScriptClass* submitEvent = RegisterEventClassOf<InputField::SubmitEvent>(GetUIScriptImage(), ns, "SubmitEvent", OrvexEvent<ScriptString*>::GetScriptClass(), input);
    ScriptClass* changeEvent =
        RegisterEventClassOf<InputField::OnChangeEvent>(GetUIScriptImage(), ns, "OnChangeEvent", OrvexEvent<ScriptString*>::GetScriptClass(), input);
    ScriptClass* validate = ScriptRegisterDelegateType(GetUIScriptImage(), ns, "OnValidateInput",
                                                       { ScriptTypeOf(c.string), int32, ScriptTypeOf(c.charClass) }, ScriptTypeOf(c.charClass), input);
    // The delegate is registered by signature and not by its C++ type, so its class is entered by
    // hand for GetScriptClass to find.
    ScriptClassSlot<InputField::OnValidateInput>::klass = validate;

    AddUIField(input, "m_TextComponent", &InputField::m_TextComponent, stored, ScriptTypeOf(ScriptClassOf<Text>()));
    AddUIField(input, "m_Placeholder", &InputField::m_Placeholder, stored, ScriptTypeOf(ScriptClassOf<Graphic>()));
    AddUIField(input, "m_ContentType", &InputField::m_ContentType, stored, int32);
    AddUIField(input, "m_InputType", &InputField::m_InputType, stored, int32);
    AddUIField(input, "m_AsteriskChar", &InputField::m_AsteriskChar, stored);
    AddUIField(input, "m_KeyboardType", &InputField::m_KeyboardType, stored, int32);
    AddUIField(input, "m_LineType", &InputField::m_LineType, stored, int32);
    AddUIField(input, "m_HideMobileInput", &InputField::m_HideMobileInput, stored);
    AddUIField(input, "m_CharacterValidation", &InputField::m_CharacterValidation, stored, int32);
    AddUIField(input, "m_CharacterLimit", &InputField::m_CharacterLimit, stored);
    AddUIField(input, "m_OnEndEdit", &InputField::m_OnEndEdit, stored, ScriptTypeOf(submitEvent));
    AddUIField(input, "m_OnValueChanged", &InputField::m_OnValueChanged, stored, ScriptTypeOf(changeEvent));
    AddUIField(input, "m_OnValidateInput", &InputField::m_OnValidateInput, stored, ScriptTypeOf(validate));
    AddUIField(input, "m_CaretColor", &InputField::m_CaretColor, stored);
    AddUIField(input, "m_CustomCaretColor", &InputField::m_CustomCaretColor, stored);
    AddUIField(input, "m_SelectionColor", &InputField::m_SelectionColor, stored);
    AddUIField(input, "m_Text", &InputField::m_Text, stored, ScriptTypeOf(c.string));
    AddUIField(input, "m_CaretBlinkRate", &InputField::m_CaretBlinkRate, stored);
    AddUIField(input, "m_CaretWidth", &InputField::m_CaretWidth, stored);
    AddUIField(input, "m_ReadOnly", &InputField::m_ReadOnly, stored);
    AddUIField(input, "m_CaretPosition", &InputField::m_CaretPosition, state);
    AddUIField(input, "m_CaretSelectPosition", &InputField::m_CaretSelectPosition, state);
    AddUIField(input, "m_AllowInput", &InputField::m_AllowInput, state);
    AddUIField(input, "m_DrawStart", &InputField::m_DrawStart, state);
    AddUIField(input, "m_DrawEnd", &InputField::m_DrawEnd, state);
    AddUIField(input, "m_OriginalText", &InputField::m_OriginalText, state, ScriptTypeOf(c.string));
    AddUIField(input, "m_WasCanceled", &InputField::m_WasCanceled, state);
    // Data saved under an older field name is still loaded. Several old names may lead to one
    // field, as the three for m_OnEndEdit do.
    RegisterFormerFieldName(input, "text", "m_TextComponent");
    RegisterFormerFieldName(input, "inputType", "m_InputType");
    RegisterFormerFieldName(input, "asteriskChar", "m_AsteriskChar");
    RegisterFormerFieldName(input, "keyboardType", "m_KeyboardType");
    RegisterFormerFieldName(input, "hideMobileInput", "m_HideMobileInput");
    RegisterFormerFieldName(input, "validation", "m_CharacterValidation");
    RegisterFormerFieldName(input, "characterLimit", "m_CharacterLimit");
    RegisterFormerFieldName(input, "m_EndEdit", "m_OnEndEdit");
    RegisterFormerFieldName(input, "m_OnSubmit", "m_OnEndEdit");
    RegisterFormerFieldName(input, "onSubmit", "m_OnEndEdit");
    RegisterFormerFieldName(input, "m_OnValueChange", "m_OnValueChanged");
    RegisterFormerFieldName(input, "onValueChange", "m_OnValueChanged");
    RegisterFormerFieldName(input, "onValidateInput", "m_OnValidateInput");
    RegisterFormerFieldName(input, "selectionColor", "m_SelectionColor");
    RegisterFormerFieldName(input, "mValue", "m_Text");
    // Base classes and fields are in place by now; what follows ties the C++ methods to the names
    // that the runtime and scripts call.
    AddConstructor<InputField, &InputField::Construct>(input);
    AddMessage<InputField, &InputField::OnEnable>(input, "OnEnable");
    AddMessage<InputField, &InputField::OnDisable>(input, "OnDisable");
    AddMessage<InputField, &InputField::LateUpdate>(input, "LateUpdate");
    // The label's dirty notices call these back.
    EnsureScriptMethod<&InputField::MarkGeometryAsDirty>(input, "MarkGeometryAsDirty", 0);
    EnsureScriptMethod<&InputField::UpdateLabel>(input, "UpdateLabel", 0);
    EnsureScriptMethod<&InputField::UpdateCaretMaterial>(input, "UpdateCaretMaterial", 0);
    EnsureScriptMethod<&InputField::get_text>(input, "get_text", 0);
    EnsureScriptMethod<&InputField::set_text>(input, "set_text", 1);
    EnsureScriptMethod<&InputField::get_isFocused>(input, "get_isFocused", 0);
    EnsureScriptMethod<&InputField::get_onEndEdit>(input, "get_onEndEdit", 0);
    EnsureScriptMethod<&InputField::get_onValueChanged>(input, "get_onValueChanged", 0);
    EnsureScriptMethod<&InputField::ActivateInputField>(input, "ActivateInputField", 0);
    EnsureScriptMethod<&InputField::DeactivateInputField>(input, "DeactivateInputField", 0);
    EnsureScriptMethod<&InputField::ForceLabelUpdate>(input, "ForceLabelUpdate", 0);
    // The event system and the canvas update reach the field through these interfaces, so a
    // handler method without its entry here would not be called by them.
    ImplementInterface<IUpdateSelectedHandler, InputField>(input);
    ImplementInterface<ISubmitHandler, InputField>(input);
    ImplementInterface<IPointerClickHandler, InputField>(input);
    ImplementInterface<IBeginDragHandler, InputField>(input);
    ImplementInterface<IDragHandler, InputField>(input);
    ImplementInterface<IEndDragHandler, InputField>(input);
    ImplementInterface<ICanvasElement, InputField>(input);
    ImplementInterface<ILayoutElement, InputField>(input);
}
} // namespace OrvexEngine::UI
