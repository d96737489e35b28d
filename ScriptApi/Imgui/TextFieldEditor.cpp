// The text editor's state, its boundary searches and its cursor and selection movements.
#include "ScriptApi/Imgui/TextFieldEditor.h"

#include "ScriptApi/Imgui/GUIStyle.h"
#include "ScriptApi/Imgui/GUIUtility.h"
#include "ScriptApi/Imgui/UnicodeTables.h"
#include "ScriptApi/Input/TouchScreenKeyboard.h"

#include <algorithm>

namespace OrvexEngine
{

// Holds a text field's text, cursor and selection anchor, and works out where a movement puts
// them. The boundary searches read the text and return an index, which the movement methods hand
// to the index setters. Those clamp to 0..Length() of the text stored at that moment, so a new
// text must be stored before indices that belong to it. Plain moves bring both indices to one
// place, while selection moves shift the cursor against the anchor or exchange the two. Up, down
// and visual-line moves go through pixel positions that the style computes from m_Position and
// content.
ScriptRef<TextFieldEditor> TextFieldEditor::New() { return NewConstructedScriptObject<TextFieldEditor>(); }

void TextFieldEditor::Construct()
{
    style = GUIStyle::get_none();
    content = GUIContent::New();
}

// ---- Text and indices ------------------------------------------------------------------------------

std::u16string TextFieldEditor::Text() const
{
    // Missing content or text reads as empty, as it does in Length(), so the searches simply find
    // nothing.
    if (!content || !content->m_Text)
        return std::u16string();
    const ScriptString* text = content->m_Text.Get();
    return std::u16string(text->Chars(), size_t(text->m_Length));
}

int32_t TextFieldEditor::Length() const { return content && content->m_Text ? content->m_Text->m_Length : 0; }
// i must lie in 0..Length()-1. Nothing is checked here; the searches test their bound before they
// call this.
char16_t TextFieldEditor::At(int32_t i) const { return content->m_Text->Chars()[i]; }

void TextFieldEditor::SetText(const std::u16string& text)
{
    if (!content)
        ScriptRaiseNullReference();
    content->m_Text = ScriptStringNewUtf16(text.data(), text.size());
    // Written to the fields directly, so a clamp caused by a shorter text does not set
    // revealCursor. With the cursor at 8, storing 5 units leaves it at 5.
    m_CursorIndex = std::clamp(m_CursorIndex, 0, Length());
    m_SelectIndex = std::clamp(m_SelectIndex, 0, Length());
}

ScriptRef<ScriptString> TextFieldEditor::get_text()
{
    if (!content)
        ScriptRaiseNullReference();
    return content->m_Text;
}

void TextFieldEditor::set_text(ScriptString* value)
{
    if (!content)
        ScriptRaiseNullReference();
    content->m_Text = value != nullptr ? ScriptRef<ScriptString>(value) : ScriptStringNew("");
    m_CursorIndex = std::clamp(m_CursorIndex, 0, Length());
    m_SelectIndex = std::clamp(m_SelectIndex, 0, Length());
}

void TextFieldEditor::set_position(Rect value)
{
    // An exact comparison: setting the same rectangle again costs no scroll update.
    if (m_Position.m_XMin == value.m_XMin && m_Position.m_YMin == value.m_YMin && m_Position.m_Width == value.m_Width && m_Position.m_Height == value.m_Height)
        return;
    m_Position = value;
    UpdateScrollOffset();
}

void TextFieldEditor::set_cursorIndex(int32_t value)
{
    const int32_t before = m_CursorIndex;
    m_CursorIndex = std::clamp(value, 0, Length());
    // Compared after clamping, so a step left from index 0 does not ask for the cursor to be
    // shown.
    if (m_CursorIndex != before)
        revealCursor = true;
}

void TextFieldEditor::set_selectIndex(int32_t value) { m_SelectIndex = std::clamp(value, 0, Length()); }

ScriptRef<ScriptString> TextFieldEditor::get_SelectedText()
{
    const std::u16string text = Text();
    return ScriptStringNewUtf16(text.data() + Min(), size_t(Max() - Min()));
}

void TextFieldEditor::SelectAll()
{
    // The cursor goes to the front and the anchor to the end, so SelectRight afterwards shortens
    // the selection from its start.
    set_cursorIndex(0);
    set_selectIndex(Length());
}

void TextFieldEditor::SelectNone() { set_selectIndex(m_CursorIndex); }
void TextFieldEditor::SelectToTextStart() { set_cursorIndex(0); }

void TextFieldEditor::FocusGained()
{
    if (multiline)
        SetBoth(0);
    else
        SelectAll();
    hasFocus = true;
}

void TextFieldEditor::FocusLost()
{
    hasFocus = false;
    scrollOffset = Vector2(0.0f, 0.0f);
}

void TextFieldEditor::DetectFocusChange()
{
    const int32_t keyboard = GUIUtility::get_keyboardControl();
    // Loss is handled first because it clears hasFocus. A field that already has focus must return
    // before FocusGained, which would reset its selection on every call.
    if (hasFocus && controlID != keyboard)
        FocusLost();
    if (hasFocus && controlID == keyboard)
        return;
    if (controlID == keyboard)
        FocusGained();
}

void TextFieldEditor::SaveBackup()
{
    backupText = content ? content->m_Text : ScriptRef<ScriptString>();
    backupCursorIndex = m_CursorIndex;
    backupSelectIndex = m_SelectIndex;
}

// ---- Character classes and boundaries ----------------------------------------------------------------

bool TextFieldEditor::IsWhiteSpace(char16_t c)
{
    return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool TextFieldEditor::IsLetterOrDigit(char16_t c)
{
    if (c < 0x80)
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    return IsUnicodeLetterOrDigit(c);
}

// Sorts a unit into white space (3), word (0) or anything else (1); a run is a stretch of equal
// classes. The apostrophe counts as word, so "don't" is one run.
int32_t TextFieldEditor::WordClass(char16_t c)
{
    if (IsWhiteSpace(c))
        return 3;
    if (IsLetterOrDigit(c) || c == u'\'')
        return 0;
    return 1;
}

namespace textfieldeditor_detail
{
bool IsWordUnit(char16_t c) { return c == u'\'' || TextFieldEditor::IsLetterOrDigit(c); }
} // namespace textfieldeditor_detail

using namespace textfieldeditor_detail;

int32_t TextFieldEditor::LineFeedOrEnd(int32_t i) const
{
    const int32_t n = Length();
    for (int32_t k = std::max(i, 0); k < n; ++k)
        if (At(k) == u'\n')
            return k;
    return n;
}

int32_t TextFieldEditor::LastLineFeedAtOrBefore(int32_t i) const
{
    // An i at or past the end starts from the last unit. The -1 for "none" lets callers add 1 and
    // get the text start, 0.
    for (int32_t k = std::min(i, Length() - 1); k >= 0; --k)
        if (At(k) == u'\n')
            return k;
    return -1;
}

// Starting at i - 1 keeps a cursor that stands on a line feed in the line which that feed ends. In
// "ab\ncd", 2 gives 0 and 5 gives 3.
int32_t TextFieldEditor::LineStartBefore(int32_t i) const { return LastLineFeedAtOrBefore(i - 1) + 1; }

int32_t TextFieldEditor::PreviousWordStart(int32_t p) const
{
    p = std::clamp(p, 0, Length());
    if (p == 0)
        return 0;
    int32_t i = p - 1;
    // Only plain spaces are skipped, so a tab or line feed is a stop of its own. In "foo  bar", 8
    // gives 5, and 5 passes both spaces and gives 0.
    while (i > 0 && At(i) == u' ')
        --i;
    const int32_t k = WordClass(At(i));
    if (k != 3)
        while (i > 0 && WordClass(At(i - 1)) == k)
            --i;
    return i;
}

int32_t TextFieldEditor::NextWordStart(int32_t p) const
{
    const int32_t n = Length();
    p = std::clamp(p, 0, n);
    if (p == n)
        return p;
    const char16_t c = At(p);
    const int32_t k = WordClass(c);
    // Leaves the run under p, then the spaces after it. In "foo, bar", 0 gives 3 (the comma) and 3
    // gives 5.
    if (k != 3)
    {
        while (p < n && WordClass(At(p)) == k)
            ++p;
    }
    else if (c == u'\t' || c == u'\n')
        return p + 1;
    if (p == n)
        return n;
    if (At(p) != u' ')
        return p;
    // A plain space must start this skip, but it then takes other white space too: in "a \nb", 0
    // gives 3.
    while (p < n && IsWhiteSpace(At(p)))
        ++p;
    return p;
}

int32_t TextFieldEditor::WordEndRight(int32_t p) const
{
    const int32_t n = Length();
    p = std::clamp(p, 0, n);
    // Unlike NextWordStart, this passes punctuation and stops behind a word: in "foo, bar", 3
    // gives 8.
    while (p < n && !IsWordUnit(At(p)))
        ++p;
    while (p < n && IsWordUnit(At(p)))
        ++p;
    return p;
}

int32_t TextFieldEditor::WordStartLeft(int32_t p) const
{
    p = std::clamp(p, 0, Length());
    if (p == 0)
        return 0;
    int32_t i = p - 1;
    while (i > 0 && !IsWordUnit(At(i)))
        --i;
    // Runs one place past the word's first unit, down to -1 at the text start, which the + 1 below
    // makes up for.
    while (i >= 0 && IsWordUnit(At(i)))
        --i;
    return i + 1;
}

// Walks from p to the edge of its run; direction is 1 or -1, as a step of 0 would not leave the
// loop. Forward gives the index after the run, backward its first index: in "ab cd", 3 gives 5 and
// 3. A p outside the text comes back unchanged.
int32_t TextFieldEditor::RunEnd(int32_t p, int32_t direction) const
{
    const int32_t n = Length();
    if (p < 0 || p >= n)
        return p;
    const int32_t k = WordClass(At(p));
    for (;;)
    {
        p += direction;
        if (p < 0)
            return 0;
        if (p >= n)
            return n;
        if (WordClass(At(p)) != k)
            return direction > 0 ? p : p + 1;
    }
}

int32_t TextFieldEditor::StringIndexAt(Vector2 point)
{
    if (!style)
        ScriptRaiseNullReference();
    return style->GetCursorStringIndex(m_Position, content.Get(), point);
}

// Takes the row of i from its pixel position and asks for the index at x 0 on that row. A wrapped
// row therefore counts as a line, whereas LineStartBefore looks for line feeds.
int32_t TextFieldEditor::VisualLineStartIndex(int32_t i)
{
    const Vector2 p = style->GetCursorPixelPosition(m_Position, content.Get(), i);
    return StringIndexAt(Vector2(0.0f, p.y));
}

int32_t TextFieldEditor::VisualLineEndIndex(int32_t i)
{
    const Vector2 p = style->GetCursorPixelPosition(m_Position, content.Get(), i);
    // The large x offset aims beyond the row's right end.
    return StringIndexAt(Vector2(p.x + 5000.0f, p.y));
}

void TextFieldEditor::GrabGraphicalCursorPos()
{
    if (!style)
        ScriptRaiseNullReference();
    graphicalCursorPos = style->GetCursorPixelPosition(m_Position, content.Get(), m_CursorIndex);
}

// ---- Movement and selection ------------------------------------------------------------------------

void TextFieldEditor::MoveLeft()
{
    if (!get_hasSelection())
    {
        // The cursor moves first, so the anchor copies its clamped value and no selection appears
        // at the text start.
        set_cursorIndex(m_CursorIndex - 1);
        set_selectIndex(m_CursorIndex);
    }
    else
        SetBoth(Min());
}

void TextFieldEditor::MoveRight()
{
    if (!get_hasSelection())
    {
        set_cursorIndex(m_CursorIndex + 1);
        // This can run FocusGained, which sets both indices, so the anchor below takes the cursor
        // as it stands after the call.
        DetectFocusChange();
        set_selectIndex(m_CursorIndex);
    }
    else
        SetBoth(Max());
}

void TextFieldEditor::MoveUp()
{
    SetBoth(Max());
    GrabGraphicalCursorPos();
    // One unit above the cursor's position falls in the row before it.
    graphicalCursorPos.y -= 1.0f;
    SetBoth(StringIndexAt(graphicalCursorPos));
}

void TextFieldEditor::MoveDown()
{
    SetBoth(Min());
    GrabGraphicalCursorPos();
    graphicalCursorPos.y += style->get_lineHeight() + 5.0f;
    SetBoth(StringIndexAt(graphicalCursorPos));
}

void TextFieldEditor::MoveLineStart() { SetBoth(LineStartBefore(Min())); }
void TextFieldEditor::MoveLineEnd() { SetBoth(LineFeedOrEnd(Max())); }

void TextFieldEditor::MoveWordLeft()
{
    set_cursorIndex(Min());
    SetBoth(WordStartLeft(m_CursorIndex));
}

void TextFieldEditor::MoveWordRight()
{
    set_cursorIndex(Max());
    SetBoth(WordEndRight(m_CursorIndex));
}

void TextFieldEditor::MoveParagraphForward()
{
    set_cursorIndex(Max());
    // Searching from the next index lets a cursor already on a line feed go on: in "ab\ncd", 2
    // gives 5.
    if (m_CursorIndex < Length())
        SetBoth(LineFeedOrEnd(m_CursorIndex + 1));
}

void TextFieldEditor::MoveParagraphBackward()
{
    set_cursorIndex(Min());
    // Starting two back passes the line feed just before a cursor at a paragraph start: in
    // "ab\ncd", 5 gives 3 and 3 gives 0.
    if (m_CursorIndex > 1)
        SetBoth(LastLineFeedAtOrBefore(m_CursorIndex - 2) + 1);
    else
        SetBoth(0);
}

void TextFieldEditor::MoveToNextWordStart()
{
    if (get_hasSelection())
        MoveRight();
    else
        SetBoth(NextWordStart(m_CursorIndex));
}

void TextFieldEditor::MoveToPreviousWordStart()
{
    if (get_hasSelection())
        MoveLeft();
    else
        SetBoth(PreviousWordStart(m_CursorIndex));
}

void TextFieldEditor::SelectLeft()
{
    // After a word was selected, the ends are exchanged so that the selection grows leftwards.
    // Anchor 4 and cursor 7 become 7 and 4, then the cursor steps to 3; without the exchange it
    // would shrink to 4..6.
    if (justSelectedWord && m_SelectIndex < m_CursorIndex)
    {
        const int32_t cursor = m_CursorIndex;
        set_cursorIndex(m_SelectIndex);
        set_selectIndex(cursor);
    }
    justSelectedWord = false;
    set_cursorIndex(m_CursorIndex - 1);
}

void TextFieldEditor::SelectRight()
{
    if (justSelectedWord && m_CursorIndex < m_SelectIndex)
    {
        const int32_t cursor = m_CursorIndex;
        set_cursorIndex(m_SelectIndex);
        set_selectIndex(cursor);
    }
    justSelectedWord = false;
    set_cursorIndex(m_CursorIndex + 1);
}

void TextFieldEditor::SelectUp()
{
    GrabGraphicalCursorPos();
    graphicalCursorPos.y -= 1.0f;
    set_cursorIndex(StringIndexAt(graphicalCursorPos));
}

void TextFieldEditor::SelectDown()
{
    GrabGraphicalCursorPos();
    graphicalCursorPos.y += style->get_lineHeight() + 5.0f;
    set_cursorIndex(StringIndexAt(graphicalCursorPos));
}

void TextFieldEditor::ExpandSelectionToVisualLineStart()
{
    if (m_CursorIndex < m_SelectIndex)
        set_cursorIndex(VisualLineStartIndex(m_CursorIndex));
    else
    {
        // The cursor is the right end here. It becomes the anchor, and the left end is widened to
        // its row start; the old anchor must be read before it is overwritten.
        const int32_t cursor = m_CursorIndex;
        set_cursorIndex(VisualLineStartIndex(m_SelectIndex));
        set_selectIndex(cursor);
    }
}

void TextFieldEditor::ExpandSelectionToVisualLineEnd()
{
    if (m_SelectIndex < m_CursorIndex)
        set_cursorIndex(VisualLineEndIndex(m_CursorIndex));
    else
    {
        const int32_t cursor = m_CursorIndex;
        set_cursorIndex(VisualLineEndIndex(m_SelectIndex));
        set_selectIndex(cursor);
    }
}

void TextFieldEditor::SelectWordLeft()
{
    const int32_t s = m_SelectIndex, a = m_CursorIndex;
    // Collapsing onto the cursor makes MoveWordLeft start there and not at the selection's left
    // end. The anchor is put back afterwards.
    set_selectIndex(a);
    MoveWordLeft();
    set_selectIndex(s);
    // A cursor right of the anchor stops at it instead of crossing: in "foo bar" with anchor 5 and
    // cursor 7, the word start is 4 but the cursor ends at 5.
    if (s < a)
        set_cursorIndex(Max());
}

void TextFieldEditor::SelectWordRight()
{
    const int32_t s = m_SelectIndex, a = m_CursorIndex;
    set_selectIndex(a);
    MoveWordRight();
    set_selectIndex(s);
    if (a < s)
        set_cursorIndex(Min());
}

void TextFieldEditor::SelectParagraphBackward()
{
    const int32_t a = m_CursorIndex;
    const bool anchorBefore = m_SelectIndex < a;
    if (a > 1)
    {
        set_cursorIndex(LastLineFeedAtOrBefore(a - 2) + 1);
        if (anchorBefore && m_CursorIndex < m_SelectIndex)
            set_cursorIndex(m_SelectIndex);
    }
    else
        SetBoth(0);
}

void TextFieldEditor::SelectParagraphForward()
{
    const int32_t a = m_CursorIndex;
    const bool anchorAfter = a < m_SelectIndex;
    if (a < Length())
    {
        set_cursorIndex(LineFeedOrEnd(a + 1));
        // As with words, the cursor stops at an anchor ahead of it, leaving an empty selection.
        if (anchorAfter && m_CursorIndex > m_SelectIndex)
            set_cursorIndex(m_SelectIndex);
    }
}

void RegisterTextFieldEditorClass(ScriptImage* image)
{
    ScriptClass* editor = RegisterScriptClassOf<TextFieldEditor>(image, "OrvexEngine", "TextFieldEditor", nullptr);
    EnsureScriptMethod<&TextFieldEditor::Construct>(editor, ".ctor", 0);
}
} // namespace OrvexEngine
