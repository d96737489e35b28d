// The text editor's mouse selection, its scroll offset and its drawing.
#include "ScriptApi/Imgui/TextFieldEditor.h"

#include "ScriptApi/Imgui/Event.h"
#include "ScriptApi/Imgui/GUIStyle.h"
#include "ScriptApi/Input/Input.h"
#include "ScriptApi/Input/RectTransform.h"

#include <algorithm>

namespace OrvexEngine
{
// The scroll offset is added to the point, so the search runs in the coordinates of the whole
// text. The selection end moves first; without shift the cursor then joins it and the selection
// collapses, while with shift the cursor stays and the text between the two is selected.
void TextFieldEditor::MoveCursorToPosition(Vector2 point)
{
    set_selectIndex(StringIndexAt(Vector2(point.x + scrollOffset.x, point.y + scrollOffset.y)));
    ScriptRef<Event> current = Event::get_current();
    if (!current)
        ScriptRaiseNullReference();
    if (!current->get_shift())
        set_cursorIndex(m_SelectIndex);
    DetectFocusChange();
}

// The cursor's present index becomes the anchor that SelectToPosition extends from, so the cursor
// has to be in place before this call.
void TextFieldEditor::SetDragSelectsWholeUnits(bool on)
{
    dragSelectsWholeUnits = on;
    dragInitialIndex = m_CursorIndex;
}

void TextFieldEditor::SelectCurrentWord()
{
    const int32_t n = Length();
    set_selectIndex(m_CursorIndex);
    if (n == 0)
        return;
    // A cursor after the last unit has no unit under it, so the last one is taken. Both searches
    // start from p, fixed before the cursor moves: in "foo bar" with the cursor at 1 the cursor
    // goes to 3 and the selection end to 0.
    const int32_t p = std::min(m_CursorIndex, n - 1);
    set_cursorIndex(RunEnd(p, 1));
    set_selectIndex(RunEnd(p, -1));
    justSelectedWord = true;
}

void TextFieldEditor::SelectCurrentParagraph()
{
    const int32_t n = Length();
    // The selection takes in the closing line feed. The clamp is for a last line without one,
    // where the step past it would leave the text.
    if (m_CursorIndex < n)
        set_cursorIndex(std::min(LineFeedOrEnd(m_CursorIndex) + 1, n));
    if (m_SelectIndex != 0)
        set_selectIndex(LastLineFeedAtOrBefore(m_SelectIndex - 1) + 1);
}

void TextFieldEditor::SelectToPosition(Vector2 point)
{
    int32_t p = StringIndexAt(Vector2(point.x + scrollOffset.x, point.y + scrollOffset.y));
    if (!dragSelectsWholeUnits)
    {
        set_cursorIndex(p);
        return;
    }
    const int32_t n = Length();
    const int32_t i = dragInitialIndex;
    if (dragSnap == DragSnap::Word)
    {
        if (p >= i)
        {
            if (p >= n)
                p = n - 1;
            set_cursorIndex(RunEnd(p, 1));
            set_selectIndex(RunEnd(i - 1, -1));
        }
        else
        {
            set_cursorIndex(RunEnd(p, -1));
            set_selectIndex(RunEnd(i, 1));
        }
        return;
    }
    if (p >= i)
    {
        set_cursorIndex(p < n ? LineFeedOrEnd(p) : n);
        // An anchor just past a paragraph's line feed has that line feed at i - 1, so the search
        // starts at i - 2 to find the one before. In "ab\ncd\n" with the anchor at 6 it starts at
        // 4, meets the line feed at 2 and selects from 3.
        set_selectIndex(LastLineFeedAtOrBefore(std::max(0, i - 2)) + 1);
    }
    else
    {
        set_cursorIndex(p > 0 ? LastLineFeedAtOrBefore(std::max(0, p - 2)) + 1 : 0);
        // From the end of the text (a triple click in the last paragraph) the anchor stays at
        // the end, the end of the paragraph first selected.
        set_selectIndex(i >= n ? n : std::max(LastLineFeedAtOrBefore(i), 0));
    }
}

void TextFieldEditor::UpdateScrollOffset()
{
    if (!style || !content)
        ScriptRaiseNullReference();
    // Measuring from a rectangle at the origin gives the cursor's place within the field, the
    // space scrollOffset is kept in.
    const Rect local(0.0f, 0.0f, m_Position.m_Width, m_Position.m_Height);
    graphicalCursorPos = style->GetCursorPixelPosition(local, content.Get(), m_CursorIndex);
    ScriptRef<RectOffset> padding = style->get_padding();
    const float left = float(padding->get_left()), right = float(padding->get_right());
    const float top = float(padding->get_top()), bottom = float(padding->get_bottom());
    const Rect inner(m_Position.m_XMin + left, m_Position.m_YMin + top, m_Position.m_Width - left - right, m_Position.m_Height - top - bottom);
    const float contentWidth = style->CalcSize(content.Get()).x;
    const float contentHeight = style->CalcHeight(content.Get(), m_Position.m_Width);
    if (contentWidth < m_Position.m_Width)
        scrollOffset.x = 0.0f;
    else if (revealCursor)
    {
        // Without padding, in a field 100 wide scrolled by 100, a cursor at 250 gives 251 against
        // 200, and the scroll becomes 150.
        if (graphicalCursorPos.x + 1.0f > scrollOffset.x + inner.m_Width)
            scrollOffset.x = graphicalCursorPos.x - inner.m_Width;
        if (graphicalCursorPos.x < scrollOffset.x + left)
            scrollOffset.x = graphicalCursorPos.x - left;
    }
    if (contentHeight < inner.m_Height)
        scrollOffset.y = 0.0f;
    else
    {
        if (revealCursor)
        {
            const float h = style->get_lineHeight();
            if (graphicalCursorPos.y + h > scrollOffset.y + inner.m_Height + top)
                scrollOffset.y = graphicalCursorPos.y - inner.m_Height - top + h;
            if (graphicalCursorPos.y < scrollOffset.y + top)
                scrollOffset.y = graphicalCursorPos.y - top;
        }
        // Text that has become shorter may leave the scroll past its end: 60 high in an inner
        // height of 40 and scrolled by 56, it comes back to 20 without padding.
        if (scrollOffset.y > 0.0f && contentHeight - scrollOffset.y < inner.m_Height)
            scrollOffset.y = contentHeight - inner.m_Height - top - bottom;
    }
    // Padding can push the line above below zero: a content of 45, an inner height of 40 and
    // paddings adding up to 10 give -5.
    scrollOffset.y = std::max(scrollOffset.y, 0.0f);
    // A reveal is spent by one update, so a later one leaves the scroll where it is, apart from
    // the limits above, until something asks for the cursor again.
    revealCursor = false;
}

void TextFieldEditor::UpdateScrollOffsetIfNeeded(Event* event)
{
    if (event == nullptr)
        ScriptRaiseNullReference();
    const EventType type = event->get_type();
    if (type != EventType::Repaint && type != EventType::Layout)
        UpdateScrollOffset();
}

void TextFieldEditor::DrawWithCursor(ScriptString* newText)
{
    if (!style || !content)
        ScriptRaiseNullReference();
    ScriptRef<ScriptString> kept = content->m_Text;
    int32_t c = m_CursorIndex;
    ScriptRef<ScriptString> composition = Input::get_compositionString();
    const int32_t compositionLength = composition ? composition->m_Length : 0;
    const std::u16string text = newText != nullptr ? std::u16string(newText->Chars(), size_t(newText->m_Length)) : std::u16string();
    // The composition stands in for the selection, whichever end of it the cursor is at (splicing
    // from the cursor to the anchor would show the selection's text twice when the cursor is last).
    const int32_t compositionStart = Min();
    if (compositionLength > 0)
    {
        // newText need not be as long as the text the indices belong to, and substr throws for a
        // start past the end, so both ends are clamped.
        const size_t start = std::min(size_t(compositionStart), text.size());
        const size_t end = std::min(size_t(Max()), text.size());
        const std::u16string shown = text.substr(0, start) + std::u16string(composition->Chars(), size_t(compositionLength)) + text.substr(end);
        content->m_Text = ScriptStringNewUtf16(shown.data(), shown.size());
        c = compositionStart + compositionLength;
    }
    else
        content->m_Text = ScriptRef<ScriptString>(newText);
    graphicalCursorPos = style->GetCursorPixelPosition(Rect(0.0f, 0.0f, m_Position.m_Width, m_Position.m_Height), content.Get(), c);
    const Vector2 offset = style->get_contentOffset();
    style->set_contentOffset(Vector2(offset.x - scrollOffset.x, offset.y - scrollOffset.y));
    style->set_clipOffset(scrollOffset);
    // The field's origin is added and the scroll taken off, then one line height places the point
    // under the cursor's line.
    Input::set_compositionCursorPos(Vector2(graphicalCursorPos.x + m_Position.m_XMin - scrollOffset.x,
                                            graphicalCursorPos.y + m_Position.m_YMin + style->get_lineHeight() - scrollOffset.y));
    try
    {
        if (compositionLength > 0)
            style->DrawWithTextSelection(m_Position, content.Get(), controlID, compositionStart, compositionStart + compositionLength, true);
        else
            style->DrawWithTextSelection(m_Position, content.Get(), controlID, m_CursorIndex, m_SelectIndex);
    }
    catch (...)
    {
        // The style and the content outlive this call, so a draw that throws has to put back the
        // offsets and the text just as a normal return does.
        style->set_contentOffset(offset);
        style->set_clipOffset(Vector2(0.0f, 0.0f));
        content->m_Text = kept;
        throw;
    }
    style->set_contentOffset(offset);
    style->set_clipOffset(Vector2(0.0f, 0.0f));
    content->m_Text = kept;
}
} // namespace OrvexEngine
