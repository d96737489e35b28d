/*
 * Runs the on-screen keyboard's text input through a single KeyboardDelegate that the C functions
 * at the end drive. SetKeyboardParams picks the multi-line text view or the single-line field in
 * its toolbar and fills it, and Show attaches it hidden and gives it focus. Keyboard notifications
 * then position and reveal it. Done, return and cancel all go through Hide; a cancel also makes
 * GetText give back the starting text. The request to hide the input is kept outside the delegate,
 * so it can be made before a keyboard exists.
 */
#include "Classes/UI/Keyboard.h"

#include "Classes/Orvex/DeviceInfo.h"
#include "Classes/OrvexAppController.h"
#include "Classes/UI/MainOrvexView.h"
#include "Platform/UIKit/TextInput.h"
#include "Runtime/Core/Logging.h"

namespace keyboard_detail
{
KeyboardDelegate* s_Keyboard = nullptr;
// The last request to hide the input, kept apart from m_InputHidden because some keyboard types
// refuse it.
bool s_RequestedHideInput = false;
// Set when the request has changed and UpdateInputHidden has yet to apply it.
bool s_HideInputPending = false;
// Read only while a toolbar is being built, so it has to be set before the delegate is created; a
// later hook does not reach existing toolbars.
std::function<void(uikit::View*, int)> s_ViewTouchProcessing;

constexpr int64_t kCapitalizationNone = 0;
constexpr int64_t kCapitalizationSentences = 2;
constexpr int64_t kReturnKeyDefault = 0;
constexpr int64_t kReturnKeyDone = 9;
constexpr double kToolbarHeight = 40;
// Room the Done and Cancel items take beside the text field.
constexpr double kFieldToolbarItemsWidth = 174;

const char* const kFile = "Classes/UI/Keyboard";

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Units that join the preceding character into one composed sequence.
bool IsJoiningUnit(char16_t u)
{
    return (u >= 0x0300 && u <= 0x036F) || (u >= 0x1AB0 && u <= 0x1AFF) || (u >= 0x1DC0 && u <= 0x1DFF) ||
           (u >= 0x20D0 && u <= 0x20FF) || (u >= 0xFE00 && u <= 0xFE0F) || (u >= 0xFE20 && u <= 0xFE2F);
}

// Length in units of the composed character sequence starting at i.
size_t SequenceLength(const std::u16string& s, size_t i)
{
    // The caller guarantees i < s.size(). The result is at least 1, which keeps
    // StringContainsEmoji moving forward.
    size_t j = i + 1;
    if (IsHighSurrogate(s[i]) && j < s.size() && IsLowSurrogate(s[j]))
        ++j;
    for (;;)
    {
        if (j < s.size() && IsJoiningUnit(s[j]))
            ++j;
        else if (j + 1 < s.size() && s[j] == 0xDB40 && IsLowSurrogate(s[j + 1]))
            j += 2; // tag characters (U+E0000 block)
        else if (j + 1 < s.size() && s[j] == 0x200D)
        {
            // A zero-width joiner pulls in the character after it. For D83D DC68 200D D83D DC69,
            // the first pair takes j to 2, the joiner to 3 and the second pair to 5, so all five
            // units form one sequence. A joiner at the very end of the text is not absorbed and
            // becomes a sequence of its own.
            j += 1;
            j += (IsHighSurrogate(s[j]) && j + 1 < s.size() && IsLowSurrogate(s[j + 1])) ? 2 : 1;
        }
        else
            break;
    }
    return j - i;
}

// Inclusive at both ends; a single unit has first equal to last.
struct Range
{
    char16_t first, last;
};
constexpr Range kSingleUnitEmoji[] = {
    { 0x00A9, 0x00A9 }, { 0x00AE, 0x00AE }, { 0x203C, 0x203C }, { 0x2049, 0x2049 }, { 0x2122, 0x2122 },
    { 0x2139, 0x2139 }, { 0x2194, 0x2199 }, { 0x21A9, 0x21AA }, { 0x231A, 0x231B }, { 0x2328, 0x2328 },
    { 0x23CF, 0x23CF }, { 0x23E9, 0x23F3 }, { 0x23F8, 0x23FA }, { 0x25AA, 0x25AB }, { 0x25B6, 0x25B6 },
    { 0x25C0, 0x25C0 }, { 0x25FB, 0x25FE }, { 0x2600, 0x2604 }, { 0x260E, 0x260E }, { 0x2611, 0x2611 },
    { 0x2614, 0x2615 }, { 0x2618, 0x2618 }, { 0x261D, 0x261D }, { 0x2620, 0x2620 }, { 0x2622, 0x2623 },
    { 0x2626, 0x2626 }, { 0x262A, 0x262A }, { 0x262E, 0x262F }, { 0x2638, 0x263A }, { 0x2648, 0x2653 },
    { 0x2660, 0x2660 }, { 0x2663, 0x2663 }, { 0x2665, 0x2666 }, { 0x2668, 0x2668 }, { 0x267B, 0x267B },
    { 0x267F, 0x267F }, { 0x2692, 0x2694 }, { 0x2696, 0x2697 }, { 0x2699, 0x2699 }, { 0x269B, 0x269C },
    { 0x26A0, 0x26A1 }, { 0x26AA, 0x26AB }, { 0x26B0, 0x26B1 }, { 0x26BD, 0x26BE }, { 0x26C4, 0x26C5 },
    { 0x26C8, 0x26C8 }, { 0x26CE, 0x26CF }, { 0x26D1, 0x26D1 }, { 0x26D3, 0x26D4 }, { 0x26E9, 0x26EA },
    { 0x26F0, 0x26F5 }, { 0x26F7, 0x26FA }, { 0x26FD, 0x26FD }, { 0x2702, 0x2702 }, { 0x2705, 0x2705 },
    { 0x2708, 0x270D }, { 0x270F, 0x270F }, { 0x2712, 0x2712 }, { 0x2714, 0x2714 }, { 0x2716, 0x2716 },
    { 0x271D, 0x271D }, { 0x2721, 0x2721 }, { 0x2728, 0x2728 }, { 0x2733, 0x2734 }, { 0x2744, 0x2744 },
    { 0x2747, 0x2747 }, { 0x274C, 0x274C }, { 0x274E, 0x274E }, { 0x2753, 0x2755 }, { 0x2757, 0x2757 },
    { 0x2763, 0x2764 }, { 0x2795, 0x2797 }, { 0x27A1, 0x27A1 }, { 0x27B0, 0x27B0 }, { 0x27BF, 0x27BF },
    { 0x2934, 0x2935 }, { 0x2B05, 0x2B07 }, { 0x2B1B, 0x2B1C }, { 0x2B50, 0x2B50 }, { 0x2B55, 0x2B55 },
    { 0x3030, 0x3030 }, { 0x303D, 0x303D }, { 0x3297, 0x3297 }, { 0x3299, 0x3299 },
};

bool SequenceIsEmoji(const char16_t* s, size_t length)
{
    const char16_t first = s[0];
    if (IsHighSurrogate(first))
    {
        // An unpaired high surrogate is no character, so it does not count as emoji.
        if (length < 2 || !IsLowSurrogate(s[1]))
            return false;
        // Joins the pair into a code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600, which is inside the range below.
        const uint32_t cp = 0x10000 + ((uint32_t(first) - 0xD800) << 10) + (uint32_t(s[1]) - 0xDC00);
        return cp >= 0x1D000 && cp <= 0x1F9FF;
    }
    // A base character directly followed by the enclosing keycap mark, such as "1" and U+20E3,
    // counts whatever the base is.
    if (length >= 2 && s[1] == 0x20E3)
        return true;
    for (const Range& r : kSingleUnitEmoji)
        if (first >= r.first && first <= r.last)
            return true;
    return false;
}
} // namespace keyboard_detail

bool StringContainsEmoji(const std::u16string& text)
{
    using namespace keyboard_detail;
    // Steps by whole sequences, so joined units are judged with their base character and not on
    // their own.
    for (size_t i = 0; i < text.size();)
    {
        const size_t n = SequenceLength(text, i);
        if (SequenceIsEmoji(text.data() + i, n))
            return true;
        i += n;
    }
    return false;
}

void KeyboardDelegate::Initialize()
{
    using namespace keyboard_detail;
    if (s_Keyboard != nullptr)
        ShellAssertionFailure("+[KeyboardDelegate Initialize]", kFile, __LINE__, "[KeyboardDelegate Initialize] called after creating keyboard");
    s_Keyboard = new KeyboardDelegate();
}

KeyboardDelegate* KeyboardDelegate::Instance()
{
    // Creates the delegate on first use. Existing() is the lookup for callers that must not bring
    // one into being.
    if (keyboard_detail::s_Keyboard == nullptr)
        keyboard_detail::s_Keyboard = new KeyboardDelegate();
    return keyboard_detail::s_Keyboard;
}

void SetKeyboardViewTouchProcessing(std::function<void(uikit::View* view, int mode)> hook)
{
    keyboard_detail::s_ViewTouchProcessing = std::move(hook);
}

KeyboardDelegate* KeyboardDelegate::Existing()
{
    return keyboard_detail::s_Keyboard;
}

void KeyboardDelegate::StartReorientation()
{
    // Rotation makes the system hide and show the keyboard again. While m_Rotating is set,
    // SystemHideKeyboard ignores the hide, so the input session survives. An inactive keyboard has
    // nothing to protect and is left alone.
    KeyboardDelegate* k = keyboard_detail::s_Keyboard;
    if (k != nullptr && k->m_Active)
        k->m_Rotating = true;
}

void KeyboardDelegate::FinishReorientation()
{
    if (KeyboardDelegate* k = keyboard_detail::s_Keyboard)
        k->m_Rotating = false;
}

void KeyboardDelegate::DestroyForTesting()
{
    using namespace keyboard_detail;
    delete s_Keyboard;
    s_Keyboard = nullptr;
    // These flags live outside the delegate, so deleting it would carry a hide request over into
    // the next test.
    s_RequestedHideInput = false;
    s_HideInputPending = false;
}

KeyboardDelegate::KeyboardDelegate()
    : m_ScreenDpi(DeviceScreenDpi)
{
    if (keyboard_detail::s_Keyboard != nullptr)
        ShellAssertionFailure("-[KeyboardDelegate init]", keyboard_detail::kFile, __LINE__, "You can have only one instance of KeyboardDelegate");

    // The text view and field must exist before the toolbars below, as one toolbar takes the field
    // as its subview.
    m_TextView = std::make_unique<uikit::TextEditor>(uikit::Rect{ 0, 480, 480, 30 }, true);
    m_TextView->SetDelegate(this);
    m_TextView->SetFontSize(18);
    m_TextView->SetHidden(true);

    m_TextField = std::make_unique<uikit::TextEditor>(uikit::Rect{ 0, 0, 120, 30 }, false);
    m_TextField->SetDelegate(this);
    m_TextField->SetFontSize(20);
    m_TextField->SetBorderStyle(3);     // rounded rectangle
    m_TextField->SetClearButtonMode(1); // while editing
    m_WidthConstraint = m_TextField->Frame().width;
    m_WidthConstraintInstalled = true;

    m_ViewToolbar = CreateToolbarWithView(nullptr);
    m_FieldToolbar = CreateToolbarWithView(m_TextField.get());

    uikit::AddKeyboardObserver(this);
    // Escape on a desktop keyboard is the Cancel item.
    uikit::SetTextInputCancelHandler([] {
        if (KeyboardDelegate* k = KeyboardDelegate::Existing())
            k->TextInputCancel();
    });
}

KeyboardDelegate::~KeyboardDelegate()
{
    // Notifications and text input hold pointers to this object or its editors, so both are cut
    // off before the members are destroyed.
    uikit::RemoveKeyboardObserver(this);
    if (uikit::TextInputEditor() == m_TextField.get() || uikit::TextInputEditor() == m_TextView.get())
        uikit::EndTextInput();
    // The cancel handler is global too, so only the registered delegate removes it.
    if (keyboard_detail::s_Keyboard == this)
    {
        keyboard_detail::s_Keyboard = nullptr;
        uikit::SetTextInputCancelHandler(nullptr);
    }
}

std::unique_ptr<uikit::Toolbar> KeyboardDelegate::CreateToolbarWithView(uikit::View* view)
{
    auto toolbar = std::make_unique<uikit::Toolbar>(uikit::Rect{ 0, 160, 320, 40 });
    // The engine's touch input ignores touches on the bar.
    if (keyboard_detail::s_ViewTouchProcessing)
        keyboard_detail::s_ViewTouchProcessing(toolbar.get(), 0);
    toolbar->SetHidden(false);
    auto& items = toolbar->Items();
    if (view != nullptr)
    {
        // The view becomes both a subview and the first bar item, placing it before Done and
        // Cancel.
        toolbar->AddSubview(view);
        items.push_back({ uikit::BarItem::Kind::Custom, view, {} });
    }
    // The item callbacks capture this, so the toolbar must not be used after the delegate is gone.
    items.push_back({ uikit::BarItem::Kind::Done, nullptr, [this] { TextInputDone(); } });
    items.push_back({ uikit::BarItem::Kind::Cancel, nullptr, [this] { TextInputCancel(); } });
    return toolbar;
}

void KeyboardDelegate::SetTextInputTraits(uikit::TextEditor& editor, const KeyboardParams& params, int64_t capitalization)
{
    uikit::TextInputTraits& t = editor.Traits();
    t.keyboardType = params.keyboardType;
    t.autocorrectionType = params.autocorrectionType;
    t.secure = params.secure;
    t.keyboardAppearance = params.keyboardAppearance;
    t.autocapitalizationType = capitalization;
}

void KeyboardDelegate::SetKeyboardParams(const KeyboardParams& params)
{
    using namespace keyboard_detail;
    // Ends the previous session while m_InputView and m_EditView still point to its views; further
    // down they are replaced.
    if (m_Active)
        Hide();

    // Kept for the whole session, because GetText returns it after a cancel. A null text starts
    // empty.
    m_InitialText = params.text != nullptr ? uikit::Utf16FromUtf8(params.text) : std::u16string();
    m_Multiline = params.multiline;
    m_KeyboardType = params.keyboardType;

    // Keyboard types 3 and 7 get no automatic capitals; all others capitalize sentences.
    const int64_t capitalization =
        (params.keyboardType == 3 || params.keyboardType == 7) ? kCapitalizationNone : kCapitalizationSentences;

    uikit::TextEditor& editor = m_Multiline ? *m_TextView : *m_TextField;
    editor.SetText(m_InitialText);
    SetTextInputTraits(editor, params, capitalization);
    if (!m_Multiline)
        editor.SetPlaceholder(params.placeholder != nullptr ? params.placeholder : "");
    // Puts the caret after the existing text, counted in UTF-16 units.
    editor.SetSelection(m_InitialText.size(), 0);

    m_InputView = &editor;
    // The text view is moved and hidden by itself, while the field moves with the toolbar that
    // contains it.
    m_EditView = m_Multiline ? static_cast<uikit::View*>(m_TextView.get()) : m_FieldToolbar.get();

    // Depends on m_KeyboardType set above, as the type decides whether hiding is allowed.
    ShouldHideInput(s_RequestedHideInput);
    // Cleared last because the Hide above sets m_Done. m_Active is already true here, before Show
    // and before the system reports a keyboard.
    m_Done = false;
    m_Canceled = false;
    m_Active = true;
}

void KeyboardDelegate::Show()
{
    ShowUI();
}

void KeyboardDelegate::ShowUI()
{
    if (m_EditView == nullptr || m_InputView == nullptr)
        return;
    // Stays hidden until the keyboard's frame is known; PositionInput then places it, and
    // UpdateInputHidden reveals it unless the input is to stay hidden.
    m_EditView->SetHidden(true);
    MainOrvexView()->AddSubview(m_EditView);
    // Text input begins only if the editor actually took focus.
    if (m_InputView->BecomeFirstResponder())
        uikit::BeginTextInput(*m_InputView, MainOrvexView()->Frame());
}

void KeyboardDelegate::HideUI()
{
    if (m_InputView != nullptr)
        m_InputView->ResignFirstResponder();
    if (m_EditView != nullptr)
    {
        m_EditView->RemoveFromSuperview();
        m_EditView->SetHidden(true);
    }
    // Leaves another editor's text input running. The null test matters because a missing
    // m_InputView would otherwise equal a missing editor.
    if (uikit::TextInputEditor() != nullptr && uikit::TextInputEditor() == m_InputView)
        uikit::EndTextInput();
}

void KeyboardDelegate::Hide()
{
    // Leaves m_Active as it is; SystemHideKeyboard updates that when the system reports the
    // keyboard gone.
    HideUI();
    m_Done = true;
}

void KeyboardDelegate::TextInputDone()
{
    Hide();
}

void KeyboardDelegate::TextInputCancel()
{
    // Set before Hide, so that the text already reads as canceled once m_Done becomes true.
    m_Canceled = true;
    Hide();
}

bool KeyboardDelegate::ShouldReturn(uikit::TextEditor&)
{
    Hide();
    return true;
}

void KeyboardDelegate::TextFieldDidEndEditing(uikit::TextEditor& editor)
{
    // Losing focus finishes single-line input only; the text view can lose it without the session
    // counting as done.
    if (&editor == m_TextField.get())
        TextInputDone();
}

bool KeyboardDelegate::ShouldBeginEditing(uikit::TextEditor& editor)
{
    editor.SetInputAccessoryView(m_ViewToolbar.get());
    return true;
}

bool KeyboardDelegate::ShouldChangeText(uikit::TextEditor&, size_t, size_t, const std::u16string& replacement)
{
    // The replacement is refused as a whole: pasting "hi" with one emoji inserts nothing, not just
    // "hi".
    return !StringContainsEmoji(replacement);
}

uikit::Rect KeyboardDelegate::KeyboardRectInView(const uikit::Rect& windowFrame, double* x, double* y) const
{
    const uikit::View* view = MainOrvexView();
    uikit::Rect rect = view->ConvertFromWindow(windowFrame);
    // Takes only the size from the notification and pins the keyboard to the bottom of the view:
    // in a view 320 high, a keyboard 162 high gets y = 158.
    rect.y = view->Frame().height - rect.height;
    *x = rect.x;
    *y = rect.y;
    return rect;
}

void KeyboardDelegate::KeyboardDidShow(const uikit::KeyboardNotification& n)
{
    if (!n.endFrame || m_InputView == nullptr)
        return;
    double x = 0, y = 0;
    const uikit::Rect rect = KeyboardRectInView(*n.endFrame, &x, &y);
    PositionInput(rect, x, y);
    m_Active = true;
}

void KeyboardDelegate::KeyboardDidChangeFrame(const uikit::KeyboardNotification& n)
{
    if (!n.endFrame)
        return;
    m_Active = true;
    const uikit::View* view = MainOrvexView();
    const uikit::Rect converted = view->ConvertFromWindow(*n.endFrame);
    // A frame starting at or below the view's bottom edge means the keyboard has slid off screen,
    // so it is handled as a hide. During a rotation that hide is ignored, and m_Active keeps the
    // true set above.
    if (converted.y >= view->Bounds().height)
    {
        SystemHideKeyboard();
        return;
    }
    double x = 0, y = 0;
    const uikit::Rect rect = KeyboardRectInView(*n.endFrame, &x, &y);
    PositionInput(rect, x, y);
}

void KeyboardDelegate::KeyboardWillHide(const uikit::KeyboardNotification& n)
{
    if (!n.endFrame)
        return;
    SystemHideKeyboard();
}

void KeyboardDelegate::PositionInput(const uikit::Rect& keyboard, double x, double y)
{
    using namespace keyboard_detail;
    if (m_EditView == nullptr)
        return;
    const uikit::EdgeInsets insets = MainOrvexView()->SafeAreaInsets();
    if (m_Multiline)
    {
        // The text view sits on the keyboard's top edge, 75 high on screens above 300 dpi and 100
        // otherwise. With y = 158 at 326 dpi its top is at 83. Without a dpi source the value
        // counts as 0, giving 100.
        const double h = (m_ScreenDpi ? m_ScreenDpi() : 0.0f) > 300.0f ? 75 : 100;
        m_EditView->SetFrame({ insets.left, y - h, keyboard.width - insets.left - insets.right, h });
    }
    else
    {
        m_EditView->SetFrame({ 0, y - kToolbarHeight, keyboard.width, kToolbarHeight });
        m_WidthConstraintInstalled = false;
        uikit::Rect field = m_TextField->Frame();
        // What remains beside the safe area and the two bar items: a 568-wide keyboard without
        // insets leaves 568 - 174 = 394.
        field.width = keyboard.width - insets.left - insets.right - kFieldToolbarItemsWidth;
        m_TextField->SetFrame(field);
        m_WidthConstraint = field.width;
        m_WidthConstraintInstalled = true;
    }
    // Holds the keyboard alone; Area() adds the edit view when it is visible.
    m_Area = { x, y, keyboard.width, keyboard.height };
    UpdateInputHidden();
}

void KeyboardDelegate::SystemHideKeyboard()
{
    // A hide caused by rotation is temporary, so neither the active state nor the area is touched.
    if (m_Rotating)
        return;
    // In multi-line mode the edit view is the editor itself, so the session stays active while it
    // still has focus.
    m_Active = m_EditView != nullptr && m_EditView->IsFirstResponder();
    if (m_EditView != nullptr)
        m_EditView->SetHidden(true);
    m_Area = {};
}

void KeyboardDelegate::ShouldHideInput(bool hide)
{
    if (hide)
    {
        switch (m_KeyboardType)
        {
            // Only these types may hide the input. With type 4, for example, a request to hide
            // still leaves m_InputHidden false.
            case 0: case 1: case 2: case 3: case 7:
                m_InputHidden = true;
                return;
            default:
                break;
        }
    }
    m_InputHidden = false;
}

void KeyboardDelegate::UpdateInputHidden()
{
    using namespace keyboard_detail;
    // Applies a changed request once; without one, the state chosen in SetKeyboardParams stands.
    if (s_HideInputPending)
    {
        ShouldHideInput(s_RequestedHideInput);
        s_HideInputPending = false;
    }
    // Hiding the bar takes its Done item away, so the return key becomes Done instead.
    m_TextField->Traits().returnKeyType = m_InputHidden ? kReturnKeyDone : kReturnKeyDefault;
    if (m_EditView != nullptr)
        m_EditView->SetHidden(m_InputHidden);
    if (m_InputView != nullptr)
        m_InputView->SetHidden(m_InputHidden);
}

uikit::Rect KeyboardDelegate::Area() const
{
    // With the edit view hidden, the keyboard covers the area alone. Otherwise a keyboard at y
    // 158, 162 high, and a 40-high bar at 118 together cover 118 to 320.
    if (m_EditView == nullptr || m_EditView->IsHidden())
        return m_Area;
    return uikit::RectUnion(m_Area, m_EditView->Frame());
}

void KeyboardDelegate::QuerySelection(int* location, int* length) const
{
    // Before any SetKeyboardParams no editor is chosen, so the single-line field answers.
    const uikit::TextEditor* editor = m_InputView != nullptr ? m_InputView : m_TextField.get();
    *location = static_cast<int>(editor->SelectionLocation());
    *length = static_cast<int>(editor->SelectionLength());
}

std::string KeyboardDelegate::GetText() const
{
    // Cancel does not rewrite the editor; its edits are only passed over here in favour of the
    // starting text.
    if (m_Canceled)
        return uikit::Utf8FromUtf16(m_InitialText);
    const uikit::TextEditor* editor = m_InputView != nullptr ? m_InputView : m_TextField.get();
    return editor->TextUtf8();
}

void KeyboardDelegate::SetText(const std::string& text)
{
    uikit::TextEditor* editor = m_InputView != nullptr ? m_InputView : m_TextField.get();
    // Leaves m_InitialText alone, so a later cancel still returns the text given with the
    // parameters, not this one.
    editor->SetText(uikit::Utf16FromUtf8(text));
}

extern "C" void KeyboardSetParams(unsigned keyboardType, int autocorrection, int multiline, int secure, int alert,
    const char* text, const char* placeholder)
{
    KeyboardParams params;
    params.text = text;
    params.placeholder = placeholder;
    params.keyboardType = keyboardType;
    // The sense is reversed: 0 is UIKit's default correction and 1 turns it off.
    params.autocorrectionType = autocorrection ? 0 : 1;
    params.keyboardAppearance = alert ? 1 : 0;
    params.multiline = multiline != 0;
    params.secure = secure != 0;
    KeyboardDelegate::Instance()->SetKeyboardParams(params);
}

extern "C" void KeyboardShow()
{
    // Does not create a keyboard; without earlier parameters there is nothing to show.
    if (KeyboardDelegate* k = KeyboardDelegate::Existing())
        k->Show();
}

extern "C" void KeyboardHide()
{
    if (KeyboardDelegate* k = KeyboardDelegate::Existing())
        k->Hide();
}

extern "C" void KeyboardSetText(const char* text)
{
    // Creates the delegate if needed, and a null text clears the editor.
    KeyboardDelegate::Instance()->SetText(text != nullptr ? text : "");
}

std::string KeyboardGetText()
{
    return KeyboardDelegate::Instance()->GetText();
}

extern "C" bool KeyboardIsActive()
{
    const KeyboardDelegate* k = KeyboardDelegate::Existing();
    return k != nullptr && k->Active();
}

extern "C" bool KeyboardIsDone()
{
    const KeyboardDelegate* k = KeyboardDelegate::Existing();
    // Also true after a cancel, so callers need KeyboardWasCanceled to tell the two apart.
    return k != nullptr && k->Done();
}

extern "C" bool KeyboardWasCanceled()
{
    const KeyboardDelegate* k = KeyboardDelegate::Existing();
    return k != nullptr && k->Canceled();
}

extern "C" void KeyboardSetInputHidden(int hidden)
{
    using namespace keyboard_detail;
    // Recorded even without a keyboard. An active one applies it at once; otherwise the next
    // SetKeyboardParams or positioning picks it up.
    s_RequestedHideInput = hidden != 0;
    s_HideInputPending = true;
    KeyboardDelegate* k = KeyboardDelegate::Existing();
    if (k != nullptr && k->Active())
        k->UpdateInputHidden();
}

extern "C" bool KeyboardExists()
{
    return KeyboardDelegate::Existing() != nullptr;
}

extern "C" void KeyboardGetSelection(int* location, int* length)
{
    // Without a keyboard the selection reads as 0, 0, and either output pointer may be null.
    int l = 0, n = 0;
    if (const KeyboardDelegate* k = KeyboardDelegate::Existing())
        k->QuerySelection(&l, &n);
    if (location != nullptr)
        *location = l;
    if (length != nullptr)
        *length = n;
}
