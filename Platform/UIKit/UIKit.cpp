/*
 * Converts text between UTF-8 and UTF-16 and runs the headless views, editors, toolbars and
 * keyboard notices. Views form a tree of raw pointers in which no view owns another, and one
 * static pointer names the first responder for the whole process. User typing goes through
 * UserReplaceSelection, which asks the delegate before it touches text or selection, while SetText
 * and SetSelection change them directly. Keyboard notices go out through one shared observer list,
 * copied for each round.
 */
#include "Platform/UIKit/UIKit.h"

#include <algorithm>

namespace uikit
{
View* View::s_FirstResponder = nullptr;

Rect RectUnion(const Rect& a, const Rect& b)
{
    // A rectangle counts as empty only when both sides are zero or less, so one with a width but
    // no height still stretches the union.
    if (a.width <= 0 && a.height <= 0)
        return b;
    if (b.width <= 0 && b.height <= 0)
        return a;
    const double x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const double x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return { x0, y0, x1 - x0, y1 - y0 };
}

std::u16string Utf16FromUtf8(const std::string& text)
{
    std::u16string out;
    // No sequence gives more UTF-16 units than it has bytes (four bytes give two units), so the
    // string never grows past this.
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n)
    {
        const unsigned char c = s[i];
        uint32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80)
            cp = c;
        else
        {
            size_t need = 0;
            uint32_t min = 0;
            // The lead byte tells how many continuation bytes follow, and min is the smallest code
            // point that needs that length. A stray continuation byte matches none of the three
            // forms and leaves need at 0.
            if ((c & 0xE0) == 0xC0) { need = 1; cp = c & 0x1F; min = 0x80; }
            else if ((c & 0xF0) == 0xE0) { need = 2; cp = c & 0x0F; min = 0x800; }
            else if ((c & 0xF8) == 0xF0) { need = 3; cp = c & 0x07; min = 0x10000; }
            bool ok = need > 0 && i + need < n + 1;
            for (size_t k = 1; ok && k <= need; ++k)
            {
                if (i + k >= n || (s[i + k] & 0xC0) != 0x80)
                    ok = false;
                else
                    cp = (cp << 6) | (s[i + k] & 0x3F);
            }
            // Overlong forms, surrogates and values past U+10FFFF are refused: C0 AF decodes to
            // 0x2F, below the minimum of 0x80. On refusal len stays 1, so decoding resumes at the
            // very next byte.
            if (ok && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF))
                len = need + 1;
            else
                cp = 0xFFFD;
        }
        if (cp >= 0x10000)
        {
            // U+1F600 leaves 0xF600 here; its upper ten bits, 0x3D, give D83D and its lower ten,
            // 0x200, give DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        }
        else
            out.push_back(static_cast<char16_t>(cp));
        i += len;
    }
    return out;
}

std::string Utf8FromUtf16(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        uint32_t cp = text[i];
        // A high surrogate at the end of the text, or without a low one after it, becomes U+FFFD,
        // and the unit after it is then read on its own.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
        {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        else if (cp >= 0xD800 && cp <= 0xDFFF)
            cp = 0xFFFD;
        if (cp < 0x80)
            out.push_back(static_cast<char>(cp));
        else if (cp < 0x800)
        {
            // U+00E9 gives 0xC3 (0xC0 with the upper bits, 3) and 0xA9 (0x80 with the lower six,
            // 0x29).
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
        else if (cp < 0x10000)
        {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
        else
        {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

View::~View()
{
    if (s_FirstResponder == this)
        s_FirstResponder = nullptr;
    RemoveFromSuperview();
    // Children outlive their parent; clearing the link keeps their own destructors from reaching
    // into a dead view.
    for (View* child : m_Subviews)
        child->m_Superview = nullptr;
}

void View::AddSubview(View* child)
{
    if (child == nullptr || child == this)
        return;
    // Detaching first keeps a view in one parent's list at most, and once in it. Adding it again
    // to the same parent moves it to the end.
    child->RemoveFromSuperview();
    child->m_Superview = this;
    m_Subviews.push_back(child);
}

void View::RemoveFromSuperview()
{
    if (m_Superview == nullptr)
        return;
    auto& siblings = m_Superview->m_Subviews;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    m_Superview = nullptr;
}

void View::BringSubviewToFront(View* child)
{
    if (child == nullptr || child->m_Superview != this)
        return;
    m_Subviews.erase(std::remove(m_Subviews.begin(), m_Subviews.end(), child), m_Subviews.end());
    m_Subviews.push_back(child);
}

Rect View::ConvertFromWindow(const Rect& rect) const
{
    Rect r = rect;
    // Takes off the view's own origin and that of each ancestor: for a view at (10, 20) in a
    // parent at (5, 5), window point (50, 50) becomes (35, 25). The size stays.
    for (const View* v = this; v != nullptr; v = v->m_Superview)
    {
        r.x -= v->m_Frame.x;
        r.y -= v->m_Frame.y;
    }
    return r;
}

bool View::BecomeFirstResponder()
{
    // A refusal leaves the present first responder in place. When the view is accepted, the one it
    // replaces gets no call.
    if (!CanBecomeFirstResponder())
        return false;
    s_FirstResponder = this;
    return true;
}

void View::ResignFirstResponder()
{
    if (s_FirstResponder == this)
        s_FirstResponder = nullptr;
}

void TextEditor::SetText(const std::u16string& text)
{
    m_Text = text;
    m_SelectionLocation = std::min(m_SelectionLocation, m_Text.size());
    m_SelectionLength = std::min(m_SelectionLength, m_Text.size() - m_SelectionLocation);
}

void TextEditor::SetSelection(size_t location, size_t length)
{
    // The location is limited first because the length may only cover what is left after it. The
    // range thus stays inside the text, which the replace in UserReplaceSelection relies on.
    m_SelectionLocation = std::min(location, m_Text.size());
    m_SelectionLength = std::min(length, m_Text.size() - m_SelectionLocation);
}

bool TextEditor::CanBecomeFirstResponder() const
{
    // Only a multi-line editor that is not yet first responder asks its delegate, so a repeated
    // BecomeFirstResponder does not announce editing again.
    if (m_Multiline && m_Delegate != nullptr && !IsFirstResponder())
        return m_Delegate->ShouldBeginEditing(const_cast<TextEditor&>(*this));
    return true;
}

bool TextEditor::UserReplaceSelection(const std::u16string& text)
{
    if (m_Delegate != nullptr && !m_Delegate->ShouldChangeText(*this, m_SelectionLocation, m_SelectionLength, text))
        return false;
    // Typing "xy" over the "b" of "abc" gives "axyc" with the caret at 3, after the new text.
    m_Text.replace(m_SelectionLocation, m_SelectionLength, text);
    m_SelectionLocation += text.size();
    m_SelectionLength = 0;
    return true;
}

bool TextEditor::UserPressReturn()
{
    // The newline takes the same path as typed text, so the delegate can refuse it. A single-line
    // editor never changes its text here and only reports whether it should close.
    if (m_Multiline)
        return UserReplaceSelection(u"\n");
    return m_Delegate == nullptr || m_Delegate->ShouldReturn(*this);
}

bool Toolbar::Tap(BarItem::Kind kind)
{
    for (BarItem& item : m_Items)
    {
        // An item without an action is passed over, and a later one of the same kind may still be
        // tapped.
        if (item.kind == kind && item.action)
        {
            // Copy: the action may rebuild the items.
            auto action = item.action;
            // Nothing reads item after this call, since rebuilding the items would leave the
            // reference dangling.
            action();
            return true;
        }
    }
    return false;
}

namespace uikit_detail
{
std::vector<KeyboardObserver*>& Observers()
{
    static std::vector<KeyboardObserver*> observers;
    return observers;
}

template <typename F>
void EachObserver(F f)
{
    // Copy: an observer may unregister while being told.
    const std::vector<KeyboardObserver*> copy = Observers();
    for (KeyboardObserver* o : copy)
        f(*o);
}
} // namespace uikit_detail

void AddKeyboardObserver(KeyboardObserver* observer)
{
    auto& list = uikit_detail::Observers();
    // A second registration is ignored, so an observer hears each notice once and one removal is
    // enough.
    if (std::find(list.begin(), list.end(), observer) == list.end())
        list.push_back(observer);
}

void RemoveKeyboardObserver(KeyboardObserver* observer)
{
    auto& list = uikit_detail::Observers();
    list.erase(std::remove(list.begin(), list.end(), observer), list.end());
}

void PostKeyboardDidShow(const KeyboardNotification& n)
{
    uikit_detail::EachObserver([&](KeyboardObserver& o) { o.KeyboardDidShow(n); });
}

void PostKeyboardWillHide(const KeyboardNotification& n)
{
    uikit_detail::EachObserver([&](KeyboardObserver& o) { o.KeyboardWillHide(n); });
}

void PostKeyboardDidChangeFrame(const KeyboardNotification& n)
{
    uikit_detail::EachObserver([&](KeyboardObserver& o) { o.KeyboardDidChangeFrame(n); });
}

void PostTextFieldDidEndEditing(TextEditor& editor)
{
    uikit_detail::EachObserver([&](KeyboardObserver& o) { o.TextFieldDidEndEditing(editor); });
}

Pasteboard& Pasteboard::General()
{
    static Pasteboard board;
    return board;
}
} // namespace uikit
