// InputField: the selectable text entry control, one line or several. It edits its own string
// and shows the visible part of it through a Text component (masked for passwords, scrolled so
// that the caret stays in view), with an optional placeholder shown while the string is empty. A
// content type presets the line type, input type, keyboard type and character validation; a
// validation callback or the built-in validation filters every typed, pasted or assigned
// character, and a character limit caps the length. While focused it takes key events from the
// GUI event queue (caret and selection movement, deletion, clipboard, end of edit) and, where the
// device has an on-screen keyboard, the keyboard's text every frame. The caret and the selection
// highlight are drawn as a mesh of their own on a caret object behind the text. Losing focus
// fires the end-of-edit event with the final string. Main thread.
#pragma once

#include "ScriptApi/Imgui/Event.h"
#include "ScriptApi/Input/TouchScreenKeyboard.h"
#include "ScriptApi/Rendering/TextGenerator.h"
#include "UI/Controls/Selectable.h"
#include "UI/Core/CanvasUpdate.h"
#include "UI/Graphics/Text.h"

#include <initializer_list>
#include <string>

namespace OrvexEngine
{
struct Coroutine;
struct Mesh;
} // namespace OrvexEngine

namespace OrvexEngine::UI
{
struct Text;
struct VertexHelper;

struct InputField : Selectable
{
    using Ops = SelectableOps;

    enum class ContentType : int32_t
    {
        Standard = 0,
        Autocorrected = 1,
        IntegerNumber = 2,
        DecimalNumber = 3,
        Alphanumeric = 4,
        Name = 5,
        EmailAddress = 6,
        Password = 7,
        Pin = 8,
        Custom = 9,
    };
    enum class InputType : int32_t
    {
        Standard = 0,
        AutoCorrect = 1,
        Password = 2,
    };
    enum class LineType : int32_t
    {
        SingleLine = 0,
        MultiLineSubmit = 1,
        MultiLineNewline = 2,
    };
    enum class CharacterValidation : int32_t
    {
        None = 0,
        Integer = 1,
        Decimal = 2,
        Alphanumeric = 3,
        Name = 4,
        EmailAddress = 5,
    };
    enum class EditState : int32_t
    {
        Continue = 0,
        Finish = 1,
    };

    // Both events carry the whole current string.
    struct SubmitEvent : OrvexEvent<ScriptString*>
    {
        static ScriptRef<SubmitEvent> New();
    };
    struct OnChangeEvent : OrvexEvent<ScriptString*>
    {
        static ScriptRef<OnChangeEvent> New();
    };
    // (text, index, character) -> the character to insert, 0 to reject it. Every target of a
    // combination runs; the last one's answer counts.
    struct OnValidateInput : ScriptDelegate
    {
        static ScriptClass* GetScriptClass();
        char16_t Invoke(ScriptString* text, int32_t charIndex, char16_t addedChar);
    };

    // Our fixed choices, written once here.
    // Removed from every string assigned through the text setter (a NUL never reaches a label).
    static constexpr char16_t kGeneralRemoval = u'\0';
    // Word movement stops after these.
    static constexpr char16_t kSeparators[6] = { u' ', u'.', u',', u'\t', u'\r', u'\n' };
    // The command event that selects the whole string.
    static constexpr const char* kSelectAllCommand = "SelectAll";
    // The punctuation an e-mail address may hold besides letters, digits, one '@' and single dots.
    static constexpr const char16_t* kEmailSpecialCharacters = u"!#$%&'*+-/=?^_`{|}~";
    // The caret object is named after the field's object with this suffix.
    static constexpr const char* kCaretSuffix = " Input Caret";

    // Stored (older names are accepted when data is read; see the registration).
    ScriptRef<Text> m_TextComponent;
    ScriptRef<Graphic> m_Placeholder;
    ContentType m_ContentType;
    InputType m_InputType;
    char16_t m_AsteriskChar;
    TouchScreenKeyboardType m_KeyboardType;
    LineType m_LineType;
    bool m_HideMobileInput;
    CharacterValidation m_CharacterValidation;
    int32_t m_CharacterLimit;
    ScriptRef<SubmitEvent> m_OnEndEdit;
    ScriptRef<OnChangeEvent> m_OnValueChanged;
    ScriptRef<OnValidateInput> m_OnValidateInput;
    Color m_CaretColor;
    bool m_CustomCaretColor;
    Color m_SelectionColor;
    ScriptRef<ScriptString> m_Text;
    float m_CaretBlinkRate;
    int32_t m_CaretWidth;
    bool m_ReadOnly;
    // Not stored.
    ScriptRef<TouchScreenKeyboard> m_Keyboard;
    int32_t m_CaretPosition;       // selection anchor
    int32_t m_CaretSelectPosition; // selection focus, the moving end
    ScriptRef<RectTransform> m_CaretRectTrans;
    ScriptRef<ScriptArray> m_CursorVerts; // UIVertex[4]
    ScriptRef<TextGenerator> m_InputTextCache;
    ScriptRef<CanvasRenderer> m_CachedInputRenderer;
    bool m_PreventFontCallback;
    ScriptRef<Mesh> m_Mesh;
    bool m_AllowInput;
    bool m_ShouldActivateNextUpdate;
    bool m_UpdateDrag;
    bool m_DragPositionOutOfBounds;
    bool m_CaretVisible;
    ScriptRef<Coroutine> m_BlinkCoroutine;
    float m_BlinkStartTime;
    int32_t m_DrawStart;
    int32_t m_DrawEnd;
    ScriptRef<Coroutine> m_DragCoroutine;
    ScriptRef<ScriptString> m_OriginalText;
    bool m_WasCanceled;
    bool m_HasDoneFocusTransition;
    ScriptRef<Event> m_ProcessingEvent;

    void Construct();

    // ---- Properties ----
    // Never null.
    ScriptRef<ScriptString> get_text() const;
    // Cleaned, limited and validated; the listeners hear the result even when it is unchanged
    // by validation. An equal string changes nothing.
    void set_text(ScriptString* value);
    bool get_isFocused() const { return m_AllowInput; }
    float get_caretBlinkRate() const { return m_CaretBlinkRate; }
    void set_caretBlinkRate(float value);
    int32_t get_caretWidth() const { return m_CaretWidth; }
    void set_caretWidth(int32_t value);
    ScriptRef<Text> get_textComponent() const { return m_TextComponent; }
    void set_textComponent(Text* value);
    ScriptRef<Graphic> get_placeholder() const { return m_Placeholder; }
    void set_placeholder(Graphic* value);
    // The own colour when customised, else the text's.
    Color get_caretColor();
    void set_caretColor(Color value);
    bool get_customCaretColor() const { return m_CustomCaretColor; }
    void set_customCaretColor(bool value);
    Color get_selectionColor() const { return m_SelectionColor; }
    void set_selectionColor(Color value);
    ScriptRef<SubmitEvent> get_onEndEdit() const { return m_OnEndEdit; }
    void set_onEndEdit(SubmitEvent* value);
    ScriptRef<OnChangeEvent> get_onValueChanged() const { return m_OnValueChanged; }
    void set_onValueChanged(OnChangeEvent* value);
    [[deprecated("onValueChange has been renamed to onValueChanged")]] ScriptRef<OnChangeEvent> get_onValueChange() const { return m_OnValueChanged; }
    [[deprecated("onValueChange has been renamed to onValueChanged")]] void set_onValueChange(OnChangeEvent* value) { set_onValueChanged(value); }
    ScriptRef<OnValidateInput> get_onValidateInput() const { return m_OnValidateInput; }
    void set_onValidateInput(OnValidateInput* value);
    int32_t get_characterLimit() const { return m_CharacterLimit; }
    // Negative limits store 0 (no limit).
    void set_characterLimit(int32_t value);
    ContentType get_contentType() const { return m_ContentType; }
    void set_contentType(ContentType value);
    LineType get_lineType() const { return m_LineType; }
    void set_lineType(LineType value);
    InputType get_inputType() const { return m_InputType; }
    void set_inputType(InputType value);
    TouchScreenKeyboardType get_keyboardType() const { return m_KeyboardType; }
    void set_keyboardType(TouchScreenKeyboardType value);
    CharacterValidation get_characterValidation() const { return m_CharacterValidation; }
    void set_characterValidation(CharacterValidation value);
    bool get_readOnly() const { return m_ReadOnly; }
    void set_readOnly(bool value) { m_ReadOnly = value; }
    char16_t get_asteriskChar() const { return m_AsteriskChar; }
    void set_asteriskChar(char16_t value);
    bool get_multiLine() const { return m_LineType == LineType::MultiLineNewline || m_LineType == LineType::MultiLineSubmit; }
    bool get_wasCanceled() const { return m_WasCanceled; }
    // The stored flag on the platforms whose keyboard can hide its own text field, else true.
    bool get_shouldHideMobileInput() const;
    void set_shouldHideMobileInput(bool value);
    bool get_shouldActivateOnSelect() const;
    // Positions as the caller sees them: the stored ones plus the pending composition's length;
    // writes are ignored while a composition is pending.
    int32_t get_caretPosition();
    void set_caretPosition(int32_t value);
    int32_t get_selectionAnchorPosition();
    void set_selectionAnchorPosition(int32_t value);
    int32_t get_selectionFocusPosition();
    void set_selectionFocusPosition(int32_t value);
    // The input method's pending text (the event system's input source, else the engine's input).
    ScriptRef<ScriptString> get_compositionString();
    bool get_hasTextSelection();

    // The system clipboard.
    static ScriptRef<ScriptString> get_clipboard();
    static void set_clipboard(ScriptString* value);

    void ForceLabelUpdate() { UpdateLabel(); }
    void MarkGeometryAsDirty();
    void SendOnValueChanged();
    void SendOnSubmit();
    void SendOnValueChangedAndUpdateLabel();
    void EnforceContentType();
    void EnforceTextHOverflow();
    void SetToCustom();
    void SetToCustomIfContentTypeIsNot(std::initializer_list<ContentType> allowed);
    void ClampPos(int32_t& pos);

    // ---- Validation and editing ----
    char16_t Validate(ScriptString* text, int32_t pos, char16_t ch);
    bool IsValidChar(char16_t c);
    void Append(ScriptString* input);
    void Append(char16_t input);
    void Insert(char16_t c);
    void Delete();
    void Backspace();
    void ForwardSpace();
    ScriptRef<ScriptString> GetSelectedString();

    // ---- Keys and caret movement ----
    void OnUpdateSelected(EventSystems::BaseEventData* eventData);
    void ProcessEvent(Event* e) { KeyPressed(e); }
    EditState KeyPressed(Event* evt);
    void SelectAll();
    void MoveTextStart(bool shift);
    void MoveTextEnd(bool shift);
    void MoveLeft(bool shift, bool ctrl);
    void MoveRight(bool shift, bool ctrl);
    void MoveUp(bool shift) { MoveUp(shift, true); }
    void MoveUp(bool shift, bool goToFirstChar);
    void MoveDown(bool shift) { MoveDown(shift, true); }
    void MoveDown(bool shift, bool goToLastChar);
    int32_t FindNextWordBegin();
    int32_t FindPrevWordBegin();
    int32_t LineUpCharacterPosition(int32_t originalPos, bool goToFirstChar);
    int32_t LineDownCharacterPosition(int32_t originalPos, bool goToLastChar);
    static int32_t DetermineCharacterLine(int32_t charPos, TextGenerator* generator);
    static int32_t GetLineStartPosition(TextGenerator* generator, int32_t line);
    static int32_t GetLineEndPosition(TextGenerator* generator, int32_t line);

    // ---- Focus, keyboard and pointer ----
    // In-place editing: characters come from key events, there being no on-screen keyboard.
    static bool InPlaceEditing();
    void ActivateInputField();
    void ActivateInputFieldInternal();
    void DeactivateInputField();
    void LateUpdate();
    void UpdateCaretFromKeyboard();
    void OnSelectImpl(EventSystems::BaseEventData* eventData);
    void OnDeselectImpl(EventSystems::BaseEventData* eventData);
    void OnSubmit(EventSystems::BaseEventData* eventData);
    void OnPointerClick(EventSystems::PointerEventData* eventData);
    void OnPointerDownImpl(EventSystems::PointerEventData* eventData);
    void OnBeginDrag(EventSystems::PointerEventData* eventData);
    void OnDrag(EventSystems::PointerEventData* eventData);
    void OnEndDrag(EventSystems::PointerEventData* eventData);
    bool MayDrag(EventSystems::PointerEventData* eventData);
    void DoStateTransitionImpl(int32_t state, bool instant);
    void SetCaretVisible();
    void SetCaretActive();

    // ---- Label and drawing ----
    void UpdateLabel();
    void SetDrawRangeToContainCaretPosition(int32_t caretPos);
    // ICanvasElement: the caret and highlight are redrawn in the late pre-render stage.
    void Rebuild(CanvasUpdate update);
    void LayoutComplete() {}
    void GraphicUpdateComplete() {}
    void UpdateGeometry();
    void AssignPositioningIfNeeded();
    void UpdateCaretMaterial();
    void OnFillVBO(Mesh* vbo);
    void GenerateCaret(VertexHelper* vbo, Vector2 roundingOffset);
    void GenerateHighlight(VertexHelper* vbo, Vector2 roundingOffset);
    void CreateCursorVerts();
    int32_t GetCharacterIndexFromPosition(Vector2 pos);
    int32_t GetUnclampedCharacterLineFromPosition(Vector2 pos, TextGenerator* generator);
    bool IsSelectionVisible();
    // A screen point in the text component's local space.
    [[deprecated("This function is no longer used. Please use RectTransformUtility.ScreenPointToLocalPointInRectangle() instead.")]] Vector2
    ScreenToLocal(Vector2 screen);

    // ILayoutElement.
    void CalculateLayoutInputHorizontal() {}
    void CalculateLayoutInputVertical() {}
    float get_minWidth() { return 0.0f; }
    float get_preferredWidth();
    float get_flexibleWidth() { return -1.0f; }
    float get_minHeight() { return 0.0f; }
    float get_preferredHeight();
    float get_flexibleHeight() { return -1.0f; }
    int32_t get_layoutPriority() { return 1; }

    // Behaviour messages.
    void OnEnable();
    void OnDisable();

    // The internal positions: stored value plus the composition's length; a write stores the
    // value itself, clamped.
    int32_t caretPositionInternal();
    void set_caretPositionInternal(int32_t value);
    int32_t caretSelectPositionInternal();
    void set_caretSelectPositionInternal(int32_t value);

private:
    std::u16string TextU16() const;
    void SetTextU16(const std::u16string& value);
    ScriptRef<TextGenerator> cachedInputTextGenerator();
    ScriptCoroutine CaretBlink();
    ScriptCoroutine MouseDragOutsideRect(ScriptRef<EventSystems::PointerEventData> eventData);
    Vector2 LocalPointOf(EventSystems::PointerEventData* eventData);
};

void RegisterInputFieldClass();
} // namespace OrvexEngine::UI
