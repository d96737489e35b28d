// The shell's text-input controller behind the engine's on-screen keyboard. It owns two hidden
// editors (single-line field in a toolbar, multi-line view), shows one with the system keyboard,
// keeps it just above the keyboard and records whether the input is active, done or cancelled,
// so the engine can poll text, selection and state every frame.
#pragma once

#include "Platform/UIKit/UIKit.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct KeyboardParams
{
    const char* text = nullptr;
    const char* placeholder = nullptr;
    int64_t keyboardType = 0;
    int64_t autocorrectionType = 0;
    int64_t keyboardAppearance = 0;
    bool multiline = false;
    bool secure = false;
};

// The engine's per-view touch processing (mode 0: its touch input ignores the view), applied to
// the editors' toolbars as the keyboard creates them; set before the keyboard is created.
void SetKeyboardViewTouchProcessing(std::function<void(uikit::View* view, int mode)> hook);

// True when a composed character sequence of the text is an emoji.
bool StringContainsEmoji(const std::u16string& text);

class KeyboardDelegate : public uikit::TextEditorDelegate, public uikit::KeyboardObserver
{
public:
    static void Initialize();
    static KeyboardDelegate* Instance();
    // The singleton, or null when it has not been created.
    static KeyboardDelegate* Existing();
    static void StartReorientation();
    static void FinishReorientation();
    // Destroys the singleton so that a test starts from nothing.
    static void DestroyForTesting();

    KeyboardDelegate();
    ~KeyboardDelegate() override;

    void SetKeyboardParams(const KeyboardParams& params);
    void Show();
    void Hide();
    void UpdateInputHidden();
    void ShouldHideInput(bool hide);

    uikit::Rect Area() const;
    void QuerySelection(int* location, int* length) const;
    std::string GetText() const;
    void SetText(const std::string& text);

    bool Active() const { return m_Active; }
    bool Done() const { return m_Done; }
    bool Canceled() const { return m_Canceled; }

    void TextInputDone();
    void TextInputCancel();

    // Screen density source for the editor height (the device's by default).
    void SetScreenDpiSource(std::function<float()> source) { m_ScreenDpi = std::move(source); }

    // Views, for the code that lays out the game view and for tests.
    uikit::TextEditor& TextField() { return *m_TextField; }
    uikit::TextEditor& TextView() { return *m_TextView; }
    uikit::Toolbar& FieldToolbar() { return *m_FieldToolbar; }
    uikit::Toolbar& ViewToolbar() { return *m_ViewToolbar; }
    uikit::View* EditView() const { return m_EditView; }
    uikit::TextEditor* InputView() const { return m_InputView; }
    double WidthConstraint() const { return m_WidthConstraint; }

    // Editor delegate.
    bool ShouldChangeText(uikit::TextEditor& editor, size_t location, size_t length, const std::u16string& replacement) override;
    bool ShouldReturn(uikit::TextEditor& editor) override;
    bool ShouldBeginEditing(uikit::TextEditor& editor) override;

    // System keyboard notifications.
    void KeyboardDidShow(const uikit::KeyboardNotification& n) override;
    void KeyboardWillHide(const uikit::KeyboardNotification& n) override;
    void KeyboardDidChangeFrame(const uikit::KeyboardNotification& n) override;
    void TextFieldDidEndEditing(uikit::TextEditor& editor) override;

private:
    std::unique_ptr<uikit::Toolbar> CreateToolbarWithView(uikit::View* view);
    void SetTextInputTraits(uikit::TextEditor& editor, const KeyboardParams& params, int64_t capitalization);
    void ShowUI();
    void HideUI();
    void SystemHideKeyboard();
    void PositionInput(const uikit::Rect& keyboard, double x, double y);
    uikit::Rect KeyboardRectInView(const uikit::Rect& windowFrame, double* x, double* y) const;

    std::unique_ptr<uikit::TextEditor> m_TextView;
    std::unique_ptr<uikit::Toolbar> m_ViewToolbar;
    double m_WidthConstraint = 0;
    bool m_WidthConstraintInstalled = false;
    std::unique_ptr<uikit::TextEditor> m_TextField;
    std::unique_ptr<uikit::Toolbar> m_FieldToolbar;
    uikit::TextEditor* m_InputView = nullptr;
    uikit::View* m_EditView = nullptr;
    uikit::Rect m_Area;
    std::u16string m_InitialText;
    int64_t m_KeyboardType = 0;
    bool m_Multiline = false;
    bool m_InputHidden = false;
    bool m_Active = false;
    bool m_Done = false;
    bool m_Canceled = false;
    bool m_Rotating = false;
    std::function<float()> m_ScreenDpi;
};

// The engine's C interface to the keyboard.
extern "C"
{
void KeyboardSetParams(unsigned keyboardType, int autocorrection, int multiline, int secure, int alert, const char* text, const char* placeholder);
void KeyboardShow();
void KeyboardHide();
void KeyboardSetText(const char* text);
bool KeyboardIsActive();
bool KeyboardIsDone();
bool KeyboardWasCanceled();
void KeyboardSetInputHidden(int hidden);
bool KeyboardExists();
void KeyboardGetSelection(int* location, int* length);
}
// The text as a string (the C interface's string object).
std::string KeyboardGetText();
