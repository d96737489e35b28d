// TextFieldEditor: the editing state of one immediate-mode text field (one per control ID, kept
// in the GUI state-object table): the text (UTF-16, every index in code units and clamped into
// the text after every store), cursor and selection anchor, focus, scroll offset and drag
// snapping. It moves the cursor and selection by characters, words, lines and paragraphs,
// deletes and inserts, cuts, copies and pastes through the process copy buffer (never from a
// password field), maps key-down events to its 46 numbered operations through one process-wide
// key map (docs/text-editor-keys.md), selects with the mouse, keeps the cursor in view and draws
// the text with its cursor, selection and input-method composition. Main thread, inside OnGUI.
#pragma once

#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Imgui/GUIContent.h"
#include "ScriptApi/Math/Geometry.h"

#include <cstdint>
#include <string>

namespace OrvexEngine
{
struct Event;
struct GUIStyle;
struct TouchScreenKeyboard;

enum class EditOperation : int32_t
{
    MoveLeft = 0,
    MoveRight,
    MoveUp,
    MoveDown,
    MoveLineStart,
    MoveLineEnd,
    MoveTextStart,
    MoveTextEnd,
    Reserved8,
    Reserved9,
    MoveVisualLineStart,
    MoveVisualLineEnd,
    MoveWordLeft,
    MoveWordRight,
    MoveParagraphForward,
    MoveParagraphBackward,
    MoveToNextWordStart,
    MoveToPreviousWordStart,
    SelectLeft,
    SelectRight,
    SelectUp,
    SelectDown,
    SelectToTextStart,
    SelectToTextEnd,
    Reserved24,
    Reserved25,
    ExpandSelectionToVisualLineStart,
    ExpandSelectionToVisualLineEnd,
    SelectToVisualLineStart,
    SelectToVisualLineEnd,
    SelectWordLeft,
    SelectWordRight,
    SelectToPreviousWordStart,
    SelectToNextWordStart,
    SelectParagraphBackward,
    SelectParagraphForward,
    DeleteForward,
    DeleteBackward,
    DeleteWordBackward,
    DeleteWordForward,
    DeleteToLineStart,
    Cut,
    Copy,
    Paste,
    SelectAll,
    SelectNone,
};
inline constexpr int32_t kEditOperationCount = 46;
const char* GetEditOperationName(int32_t operation);

enum class DragSnap : uint8_t
{
    Word = 0,
    Paragraph = 1,
};

struct TextFieldEditor : ScriptObject
{
    ScriptRef<TouchScreenKeyboard> touchKeyboard;
    int32_t controlID;
    ScriptRef<GUIStyle> style;
    bool multiline;
    bool hasFocus;
    Vector2 scrollOffset;
    ScriptRef<GUIContent> content;
    Rect m_Position;
    int32_t m_CursorIndex;
    int32_t m_SelectIndex;
    bool revealCursor;
    Vector2 graphicalCursorPos;
    bool dragSelectsWholeUnits;
    int32_t dragInitialIndex;
    DragSnap dragSnap;
    bool justSelectedWord;
    ScriptRef<ScriptString> backupText;
    int32_t backupCursorIndex;
    int32_t backupSelectIndex;
    // Set by the text field for a password field: nothing of its text reaches the copy buffer.
    bool isPasswordField;

    static ScriptRef<TextFieldEditor> New();
    // The style is the shared empty style, the content a new empty content.
    void Construct();

    // ---- State, cursor and selection
    ScriptRef<ScriptString> get_text();
    void set_text(ScriptString* value);
    std::u16string Text() const;
    void SetText(const std::u16string& text);
    Rect get_position() { return m_Position; }
    // Stores a rectangle that differs and then updates the scroll offset.
    void set_position(Rect value);
    int32_t get_cursorIndex() const { return m_CursorIndex; }
    void set_cursorIndex(int32_t value);
    int32_t get_selectIndex() const { return m_SelectIndex; }
    void set_selectIndex(int32_t value);
    bool get_hasSelection() const { return m_CursorIndex != m_SelectIndex; }
    ScriptRef<ScriptString> get_SelectedText();
    void SelectAll();
    void SelectNone();
    void SelectToTextStart();
    void DetectFocusChange();
    void FocusGained();
    void FocusLost();
    void SaveBackup();

    // Boundary searches on the current text.
    int32_t LineFeedOrEnd(int32_t i) const;
    int32_t PreviousWordStart(int32_t p) const;
    int32_t NextWordStart(int32_t p) const;
    int32_t WordEndRight(int32_t p) const;
    int32_t WordStartLeft(int32_t p) const;
    int32_t RunEnd(int32_t p, int32_t direction) const;
    int32_t VisualLineStartIndex(int32_t i);
    int32_t VisualLineEndIndex(int32_t i);
    void GrabGraphicalCursorPos();
    static int32_t WordClass(char16_t unit);
    static bool IsWhiteSpace(char16_t unit);
    static bool IsLetterOrDigit(char16_t unit);

    // Movement and selection (operations 0-35, 44, 45).
    void MoveLeft();
    void MoveRight();
    void MoveUp();
    void MoveDown();
    void MoveLineStart();
    void MoveLineEnd();
    void MoveTextStart() { SetBoth(0); }
    void MoveTextEnd() { SetBoth(Length()); }
    void MoveVisualLineStart() { SetBoth(VisualLineStartIndex(Min())); }
    void MoveVisualLineEnd() { SetBoth(VisualLineEndIndex(Max())); }
    void MoveWordLeft();
    void MoveWordRight();
    void MoveParagraphForward();
    void MoveParagraphBackward();
    void MoveToNextWordStart();
    void MoveToPreviousWordStart();
    void SelectLeft();
    void SelectRight();
    void SelectUp();
    void SelectDown();
    void SelectToTextEnd() { set_cursorIndex(Length()); }
    void ExpandSelectionToVisualLineStart();
    void ExpandSelectionToVisualLineEnd();
    void SelectToVisualLineStart() { set_cursorIndex(VisualLineStartIndex(m_CursorIndex)); }
    void SelectToVisualLineEnd() { set_cursorIndex(VisualLineEndIndex(m_CursorIndex)); }
    void SelectWordLeft();
    void SelectWordRight();
    void SelectToPreviousWordStart() { set_cursorIndex(PreviousWordStart(m_CursorIndex)); }
    void SelectToNextWordStart() { set_cursorIndex(NextWordStart(m_CursorIndex)); }
    void SelectParagraphBackward();
    void SelectParagraphForward();

    // ---- Editing, clipboard and keys
    // Sets revealCursor and runs the operation; true only when 36-41 or 43 changed the text.
    bool PerformOperation(EditOperation operation);
    // True when the event is bound (whatever the operation did); the event is left unchanged.
    bool HandleKeyEvent(Event* event);
    // Forgets the key map; the next key event builds it again for the operating-system family
    // then reported (tests that override the family).
    static void ResetKeyMap();
    bool DeleteSelection();
    void ReplaceSelection(ScriptString* replacement);
    void ReplaceSelection(const std::u16string& replacement);
    void Insert(char16_t c);
    bool Delete();
    bool Backspace();
    bool DeleteWordBack();
    bool DeleteWordForward();
    bool DeleteLineBack();
    bool Cut();
    void Copy();
    bool Paste();
    static std::u16string ReplaceNewlinesWithSpaces(std::u16string value);

    // ---- Mouse selection, scrolling and drawing
    void MoveCursorToPosition(Vector2 cursorPosition);
    void SelectToPosition(Vector2 cursorPosition);
    void SelectCurrentWord();
    void SelectCurrentParagraph();
    void SetDragSelectsWholeUnits(bool on);
    void SetDragSnap(DragSnap snap) { dragSnap = snap; }
    void UpdateScrollOffset();
    void UpdateScrollOffsetIfNeeded(Event* event);
    void DrawWithCursor(ScriptString* newText);

private:
    int32_t Length() const;
    char16_t At(int32_t i) const;
    int32_t Min() const { return m_CursorIndex < m_SelectIndex ? m_CursorIndex : m_SelectIndex; }
    int32_t Max() const { return m_CursorIndex > m_SelectIndex ? m_CursorIndex : m_SelectIndex; }
    void SetBoth(int32_t value)
    {
        set_cursorIndex(value);
        set_selectIndex(value);
    }
    // The index after the last line feed before i, or 0.
    int32_t LineStartBefore(int32_t i) const;
    // The last line feed at or before i; -1 when none.
    int32_t LastLineFeedAtOrBefore(int32_t i) const;
    int32_t StringIndexAt(Vector2 point);
};

void RegisterTextFieldEditorClass(ScriptImage* engineImage);
} // namespace OrvexEngine
