#include "Platform/UIKit/TextInput.h"

#include <SDL.h>

namespace textinput_detail
{
uikit::TextEditor* s_Editor = nullptr;
uikit::Rect s_Area;
bool s_Sdl = false;
bool s_Watching = false;
std::function<void()> s_Cancel;

bool VideoRunning() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Units of the character before / after the caret (a surrogate pair counts as one character).
size_t UnitsBefore(const std::u16string& t, size_t at)
{
    if (at == 0)
        return 0;
    return (at >= 2 && IsLow(t[at - 1]) && IsHigh(t[at - 2])) ? 2 : 1;
}
size_t UnitsAfter(const std::u16string& t, size_t at)
{
    if (at >= t.size())
        return 0;
    return (at + 1 < t.size() && IsHigh(t[at]) && IsLow(t[at + 1])) ? 2 : 1;
}

int WatchEvents(void*, SDL_Event* event)
{
    uikit::HandleTextInputEvent(*event);
    return 0;
}

// The desktop's keyboard covers nothing: a frame of no height along the bottom of the area.
uikit::KeyboardNotification KeyboardFrame()
{
    return { uikit::Rect{ s_Area.x, s_Area.y + s_Area.height, s_Area.width, 0 } };
}

bool EditingKey(uikit::TextEditor& editor, const SDL_Keysym& key)
{
    const std::u16string& text = editor.Text();
    const size_t at = editor.SelectionLocation();
    const size_t selected = editor.SelectionLength();
    switch (key.sym)
    {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            editor.UserPressReturn();
            return true;
        case SDLK_BACKSPACE:
            if (selected == 0)
            {
                const size_t n = UnitsBefore(text, at);
                if (n == 0)
                    return true;
                editor.SetSelection(at - n, n);
            }
            editor.UserReplaceSelection(u"");
            return true;
        case SDLK_DELETE:
            if (selected == 0)
            {
                const size_t n = UnitsAfter(text, at);
                if (n == 0)
                    return true;
                editor.SetSelection(at, n);
            }
            editor.UserReplaceSelection(u"");
            return true;
        case SDLK_LEFT:
            editor.SetSelection(selected != 0 ? at : at - UnitsBefore(text, at), 0);
            return true;
        case SDLK_RIGHT:
            editor.SetSelection(selected != 0 ? at + selected : at + UnitsAfter(text, at), 0);
            return true;
        case SDLK_HOME:
            editor.SetSelection(0, 0);
            return true;
        case SDLK_END:
            editor.SetSelection(text.size(), 0);
            return true;
        case SDLK_ESCAPE:
            if (s_Cancel)
            {
                auto cancel = s_Cancel; // the handler may end the input
                cancel();
            }
            return true;
        case SDLK_v:
            if ((key.mod & KMOD_CTRL) == 0)
                return false;
            if (const std::optional<std::string> pasted = uikit::SystemClipboardText())
                editor.UserReplaceSelection(uikit::Utf16FromUtf8(*pasted));
            return true;
        default:
            return false;
    }
}
} // namespace textinput_detail

namespace uikit
{
void BeginTextInput(TextEditor& editor, const Rect& windowArea)
{
    using namespace textinput_detail;
    s_Editor = &editor;
    s_Area = windowArea;
    s_Sdl = VideoRunning();
    if (!s_Sdl)
        return;
    if (!s_Watching)
    {
        SDL_AddEventWatch(&WatchEvents, nullptr);
        s_Watching = true;
    }
    SDL_StartTextInput();
    PostKeyboardDidShow(KeyboardFrame());
}

void EndTextInput()
{
    using namespace textinput_detail;
    const bool wasOnScreen = s_Sdl && s_Editor != nullptr;
    s_Editor = nullptr;
    if (!wasOnScreen)
        return;
    s_Sdl = false;
    if (VideoRunning())
        SDL_StopTextInput();
    if (s_Watching)
    {
        SDL_DelEventWatch(&WatchEvents, nullptr);
        s_Watching = false;
    }
    PostKeyboardWillHide(KeyboardFrame());
}

TextEditor* TextInputEditor() { return textinput_detail::s_Editor; }
bool TextInputIsOnScreen() { return textinput_detail::s_Sdl; }

bool HandleTextInputEvent(const SDL_Event& event)
{
    using namespace textinput_detail;
    TextEditor* editor = s_Editor;
    // A destroyed or resigned editor no longer has the keyboard.
    if (editor == nullptr || View::FirstResponder() != editor)
        return false;
    if (event.type == SDL_TEXTINPUT)
    {
        editor->UserReplaceSelection(Utf16FromUtf8(event.text.text));
        return true;
    }
    if (event.type == SDL_KEYDOWN)
        return EditingKey(*editor, event.key.keysym);
    return false;
}

void SetTextInputCancelHandler(std::function<void()> handler)
{
    textinput_detail::s_Cancel = std::move(handler);
}

void SetSystemClipboardText(const std::optional<std::string>& text)
{
    if (textinput_detail::VideoRunning())
    {
        SDL_SetClipboardText(text ? text->c_str() : "");
        return;
    }
    Pasteboard::General().SetString(text);
}

std::optional<std::string> SystemClipboardText()
{
    if (!textinput_detail::VideoRunning())
        return Pasteboard::General().String();
    if (!SDL_HasClipboardText())
        return std::nullopt;
    char* text = SDL_GetClipboardText();
    if (text == nullptr)
        return std::nullopt;
    std::string copy = text;
    SDL_free(text);
    return copy;
}
} // namespace uikit
