// A small headless stand-in for the parts of the system's user-interface kit the shell uses for
// text input and the clipboard: views with frames and a first responder, single- and multi-line
// text editors (text and selection kept in UTF-16 units, as the system counts them), toolbars,
// the system keyboard's show/hide/frame events, and an in-memory general pasteboard.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace uikit
{
struct Rect
{
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};
Rect RectUnion(const Rect& a, const Rect& b);

struct EdgeInsets
{
    double top = 0, left = 0, bottom = 0, right = 0;
};

// UTF-8 <-> UTF-16; malformed UTF-8 bytes become U+FFFD, lone surrogates likewise.
std::u16string Utf16FromUtf8(const std::string& text);
std::string Utf8FromUtf16(const std::u16string& text);

class View
{
public:
    View() = default;
    explicit View(const Rect& frame) : m_Frame(frame) {}
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    const Rect& Frame() const { return m_Frame; }
    void SetFrame(const Rect& frame) { m_Frame = frame; }
    Rect Bounds() const { return { 0, 0, m_Frame.width, m_Frame.height }; }
    bool IsHidden() const { return m_Hidden; }
    void SetHidden(bool hidden) { m_Hidden = hidden; }
    EdgeInsets SafeAreaInsets() const { return m_SafeArea; }
    void SetSafeAreaInsets(const EdgeInsets& insets) { m_SafeArea = insets; }
    // Pixels per point of the view's backing.
    double ContentScaleFactor() const { return m_ContentScale; }
    void SetContentScaleFactor(double scale) { m_ContentScale = scale; }

    View* Superview() const { return m_Superview; }
    const std::vector<View*>& Subviews() const { return m_Subviews; }
    void AddSubview(View* child);
    void RemoveFromSuperview();
    // Moves a subview to the end of the list, drawn over its siblings; any other view: nothing.
    void BringSubviewToFront(View* child);

    // Window coordinates are those of the root view at the origin.
    Rect ConvertFromWindow(const Rect& rect) const;

    virtual bool CanBecomeFirstResponder() const { return false; }
    bool BecomeFirstResponder();
    void ResignFirstResponder();
    bool IsFirstResponder() const { return s_FirstResponder == this; }
    static View* FirstResponder() { return s_FirstResponder; }

private:
    Rect m_Frame;
    bool m_Hidden = false;
    EdgeInsets m_SafeArea;
    double m_ContentScale = 1;
    View* m_Superview = nullptr;
    std::vector<View*> m_Subviews;
    static View* s_FirstResponder;
};

class TextEditor;

class TextEditorDelegate
{
public:
    virtual ~TextEditorDelegate() = default;
    // Asked before the range (UTF-16 location, length) is replaced by user input.
    virtual bool ShouldChangeText(TextEditor& editor, size_t location, size_t length, const std::u16string& replacement) = 0;
    // The return key of a single-line editor; true closes it.
    virtual bool ShouldReturn(TextEditor&) { return true; }
    // A multi-line editor is about to start editing.
    virtual bool ShouldBeginEditing(TextEditor&) { return true; }
};

struct TextInputTraits
{
    int64_t keyboardType = 0;
    int64_t autocorrectionType = 0;
    bool secure = false;
    int64_t keyboardAppearance = 0;
    int64_t autocapitalizationType = 0;
    int64_t returnKeyType = 0;
};

class TextEditor : public View
{
public:
    TextEditor(const Rect& frame, bool multiline) : View(frame), m_Multiline(multiline) {}

    bool IsMultiline() const { return m_Multiline; }
    void SetDelegate(TextEditorDelegate* delegate) { m_Delegate = delegate; }
    const std::u16string& Text() const { return m_Text; }
    void SetText(const std::u16string& text);
    std::string TextUtf8() const { return Utf8FromUtf16(m_Text); }
    size_t SelectionLocation() const { return m_SelectionLocation; }
    size_t SelectionLength() const { return m_SelectionLength; }
    void SetSelection(size_t location, size_t length);
    TextInputTraits& Traits() { return m_Traits; }
    const TextInputTraits& Traits() const { return m_Traits; }
    void SetPlaceholder(const std::string& text) { m_Placeholder = text; }
    const std::string& Placeholder() const { return m_Placeholder; }
    void SetFontSize(double size) { m_FontSize = size; }
    double FontSize() const { return m_FontSize; }
    // The single-line field's look: border style (0 none, 3 rounded rectangle) and when its
    // clear button shows (0 never, 1 while editing); kept as set, drawn by nothing headless.
    void SetBorderStyle(int64_t style) { m_BorderStyle = style; }
    int64_t BorderStyle() const { return m_BorderStyle; }
    void SetClearButtonMode(int64_t mode) { m_ClearButtonMode = mode; }
    int64_t ClearButtonMode() const { return m_ClearButtonMode; }
    void SetInputAccessoryView(View* view) { m_Accessory = view; }
    View* InputAccessoryView() const { return m_Accessory; }

    bool CanBecomeFirstResponder() const override;

    // User actions: typing or pasting over the selection, and pressing return.
    bool UserReplaceSelection(const std::u16string& text);
    bool UserPressReturn();

private:
    bool m_Multiline;
    TextEditorDelegate* m_Delegate = nullptr;
    std::u16string m_Text;
    size_t m_SelectionLocation = 0;
    size_t m_SelectionLength = 0;
    TextInputTraits m_Traits;
    std::string m_Placeholder;
    int64_t m_BorderStyle = 0;
    int64_t m_ClearButtonMode = 0;
    double m_FontSize = 17;
    View* m_Accessory = nullptr;
};

struct BarItem
{
    enum class Kind { Custom, Done, Cancel };
    Kind kind;
    View* customView = nullptr;
    std::function<void()> action;
};

class Toolbar : public View
{
public:
    using View::View;
    std::vector<BarItem>& Items() { return m_Items; }
    const std::vector<BarItem>& Items() const { return m_Items; }
    // Taps the first item of the kind; false when there is none.
    bool Tap(BarItem::Kind kind);

private:
    std::vector<BarItem> m_Items;
};

// Notifications of the system keyboard. The end frame is in window coordinates; a notification
// without user info has none.
struct KeyboardNotification
{
    std::optional<Rect> endFrame;
};

class KeyboardObserver
{
public:
    virtual ~KeyboardObserver() = default;
    virtual void KeyboardDidShow(const KeyboardNotification&) = 0;
    virtual void KeyboardWillHide(const KeyboardNotification&) = 0;
    virtual void KeyboardDidChangeFrame(const KeyboardNotification&) = 0;
    // A single-line editor ended editing.
    virtual void TextFieldDidEndEditing(TextEditor&) = 0;
};

// Process-wide list of keyboard observers; the headless system keyboard posts to them.
void AddKeyboardObserver(KeyboardObserver* observer);
void RemoveKeyboardObserver(KeyboardObserver* observer);
void PostKeyboardDidShow(const KeyboardNotification& n);
void PostKeyboardWillHide(const KeyboardNotification& n);
void PostKeyboardDidChangeFrame(const KeyboardNotification& n);
void PostTextFieldDidEndEditing(TextEditor& editor);

// The general pasteboard: holds a string or nothing.
class Pasteboard
{
public:
    static Pasteboard& General();
    std::optional<std::string> String() const { return m_String; }
    void SetString(std::optional<std::string> text) { m_String = std::move(text); }

private:
    std::optional<std::string> m_String;
};
} // namespace uikit
