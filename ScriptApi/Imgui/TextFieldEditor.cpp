// The text editor's state, its boundary searches and its cursor and selection movements.
#include "ScriptApi/Imgui/TextFieldEditor.h"

#include "ScriptApi/Imgui/GUIStyle.h"
#include "ScriptApi/Imgui/GUIUtility.h"
#include "ScriptApi/Input/TouchScreenKeyboard.h"

#include <algorithm>

namespace OrvexEngine
{
namespace textfieldeditor_detail
{
struct UnitRange
{
    char16_t first, last;
};
// Punctuation, symbols and the code units without a letter in them, above Latin-1: every other
// unit counts as a letter (the scripts' letters and the ideographs).
const UnitRange kNonLetters[] = {
    { 0x02C2, 0x02C5 }, { 0x02D2, 0x02DF }, { 0x02E5, 0x02EB }, { 0x02ED, 0x02ED }, { 0x02EF, 0x036F }, // modifier symbols, combining marks
    { 0x0374, 0x0375 }, { 0x037E, 0x037E }, { 0x0384, 0x0385 }, { 0x0387, 0x0387 }, { 0x03F6, 0x03F6 },
    { 0x0482, 0x0489 }, { 0x055A, 0x055F }, { 0x0589, 0x058A }, { 0x0591, 0x05C7 }, { 0x05F3, 0x05F4 },
    { 0x0600, 0x061F }, { 0x064B, 0x065F }, { 0x066A, 0x066D }, { 0x06D4, 0x06D4 }, { 0x06D6, 0x06ED },
    { 0x0964, 0x0965 }, { 0x0970, 0x0970 }, { 0x0E3F, 0x0E3F }, { 0x0E4F, 0x0E4F }, { 0x0E5A, 0x0E5B },
    { 0x1680, 0x1680 }, { 0x2000, 0x2070 }, { 0x2074, 0x207E }, { 0x2080, 0x208E }, { 0x20A0, 0x20FF },
    { 0x2100, 0x2101 }, { 0x2103, 0x2106 }, { 0x2108, 0x2109 }, { 0x2114, 0x2114 }, { 0x2116, 0x2118 },
    { 0x211E, 0x2123 }, { 0x2125, 0x2125 }, { 0x2127, 0x2127 }, { 0x2129, 0x2129 }, { 0x212E, 0x212E },
    { 0x213A, 0x213B }, { 0x2140, 0x2144 }, { 0x214A, 0x214D }, { 0x214F, 0x2182 }, { 0x2185, 0x2BFF },
    { 0x2CE5, 0x2CEA }, { 0x2CEF, 0x2CFF }, { 0x2E00, 0x2E7F }, { 0x2E80, 0x2FFF }, { 0x3000, 0x3004 },
    { 0x3007, 0x3030 }, { 0x3036, 0x303A }, { 0x303D, 0x303F }, { 0x3099, 0x309C }, { 0x30A0, 0x30A0 },
    { 0x30FB, 0x30FB }, { 0x3190, 0x319F }, { 0x31C0, 0x31EF }, { 0x3200, 0x33FF }, { 0x4DC0, 0x4DFF },
    { 0xA490, 0xA4CF }, { 0xD800, 0xF8FF }, { 0xFD3E, 0xFD3F }, { 0xFE00, 0xFE6F }, { 0xFEFF, 0xFEFF },
    { 0xFF01, 0xFF0F }, { 0xFF1A, 0xFF20 }, { 0xFF3B, 0xFF40 }, { 0xFF5B, 0xFF65 }, { 0xFFE0, 0xFFFF },
};
// Decimal digits of the scripts above Latin-1 (their zeros; each run is ten long).
const char16_t kDigitZeros[] = { 0x0660, 0x06F0, 0x07C0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66, 0x0BE6, 0x0C66, 0x0CE6,
                                 0x0D66, 0x0E50, 0x0ED0, 0x0F20, 0x1040, 0x17E0, 0x1810, 0xFF10 };
} // namespace textfieldeditor_detail

using namespace textfieldeditor_detail;

ScriptRef<TextFieldEditor> TextFieldEditor::New() { return NewConstructedScriptObject<TextFieldEditor>(); }

void TextFieldEditor::Construct()
{
    style = GUIStyle::get_none();
    content = GUIContent::New();
}

// ---- Text and indices ------------------------------------------------------------------------------

std::u16string TextFieldEditor::Text() const
{
    if (!content || !content->m_Text)
        return std::u16string();
    const ScriptString* text = content->m_Text.Get();
    return std::u16string(text->Chars(), size_t(text->m_Length));
}

int32_t TextFieldEditor::Length() const { return content && content->m_Text ? content->m_Text->m_Length : 0; }
char16_t TextFieldEditor::At(int32_t i) const { return content->m_Text->Chars()[i]; }

void TextFieldEditor::SetText(const std::u16string& text)
{
    if (!content)
        ScriptRaiseNullReference();
    content->m_Text = ScriptStringNewUtf16(text.data(), text.size());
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
    if (m_Position.m_XMin == value.m_XMin && m_Position.m_YMin == value.m_YMin && m_Position.m_Width == value.m_Width && m_Position.m_Height == value.m_Height)
        return;
    m_Position = value;
    UpdateScrollOffset();
}

void TextFieldEditor::set_cursorIndex(int32_t value)
{
    const int32_t before = m_CursorIndex;
    m_CursorIndex = std::clamp(value, 0, Length());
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
    if (c < 0x100)
        return c == 0xAA || c == 0xB5 || c == 0xBA || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
    for (char16_t zero : kDigitZeros)
        if (c >= zero && c < zero + 10)
            return true;
    for (const UnitRange& range : kNonLetters)
        if (c >= range.first && c <= range.last)
            return false;
    return !IsWhiteSpace(c);
}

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
    for (int32_t k = std::min(i, Length() - 1); k >= 0; --k)
        if (At(k) == u'\n')
            return k;
    return -1;
}

int32_t TextFieldEditor::LineStartBefore(int32_t i) const { return LastLineFeedAtOrBefore(i - 1) + 1; }

int32_t TextFieldEditor::PreviousWordStart(int32_t p) const
{
    p = std::clamp(p, 0, Length());
    if (p == 0)
        return 0;
    int32_t i = p - 1;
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
    while (p < n && IsWhiteSpace(At(p)))
        ++p;
    return p;
}

int32_t TextFieldEditor::WordEndRight(int32_t p) const
{
    const int32_t n = Length();
    p = std::clamp(p, 0, n);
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
    while (i >= 0 && IsWordUnit(At(i)))
        --i;
    return i + 1;
}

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

int32_t TextFieldEditor::VisualLineStartIndex(int32_t i)
{
    const Vector2 p = style->GetCursorPixelPosition(m_Position, content.Get(), i);
    return StringIndexAt(Vector2(0.0f, p.y));
}

int32_t TextFieldEditor::VisualLineEndIndex(int32_t i)
{
    const Vector2 p = style->GetCursorPixelPosition(m_Position, content.Get(), i);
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
    if (m_CursorIndex < Length())
        SetBoth(LineFeedOrEnd(m_CursorIndex + 1));
}

void TextFieldEditor::MoveParagraphBackward()
{
    set_cursorIndex(Min());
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
    set_selectIndex(a);
    MoveWordLeft();
    set_selectIndex(s);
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
