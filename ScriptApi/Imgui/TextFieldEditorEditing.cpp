// The text editor's numbered operations, its edits, the copy buffer and the key map.
#include "ScriptApi/Imgui/TextFieldEditor.h"

#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Imgui/Event.h"
#include "ScriptApi/Imgui/GUIUtility.h"
#include "ScriptApi/Input/Input.h"

#include <vector>

namespace OrvexEngine
{
namespace textfieldeditorediting_detail
{
// Turns key events and numbered operations into changes of the editor's text and indices.
// HandleKeyEvent looks an event up in one process-wide list of bindings, built on first use, and
// passes the match to PerformOperation, which calls the movement or edit. The deleting edits
// remove just the selection if there is one; otherwise they work out a range next to the cursor
// and store the text without it. Indices are set after the text, because the setters clamp against
// what is stored. Paste and Insert both end in ReplaceSelection. This table is indexed by the
// operation's value, so it must keep the order of EditOperation.
const char* const kOperationNames[kEditOperationCount] = {
    "MoveLeft", "MoveRight", "MoveUp", "MoveDown", "MoveLineStart", "MoveLineEnd", "MoveTextStart", "MoveTextEnd",
    "Reserved8", "Reserved9", "MoveVisualLineStart", "MoveVisualLineEnd", "MoveWordLeft", "MoveWordRight", "MoveParagraphForward",
    "MoveParagraphBackward", "MoveToNextWordStart", "MoveToPreviousWordStart", "SelectLeft", "SelectRight", "SelectUp", "SelectDown",
    "SelectToTextStart", "SelectToTextEnd", "Reserved24", "Reserved25", "ExpandSelectionToVisualLineStart",
    "ExpandSelectionToVisualLineEnd", "SelectToVisualLineStart", "SelectToVisualLineEnd", "SelectWordLeft", "SelectWordRight",
    "SelectToPreviousWordStart", "SelectToNextWordStart", "SelectParagraphBackward", "SelectParagraphForward", "DeleteForward",
    "DeleteBackward", "DeleteWordBackward", "DeleteWordForward", "DeleteToLineStart", "Cut", "Copy", "Paste", "SelectAll", "SelectNone",
};

// One binding: the event the descriptor parses to, as event equality sees it (type, modifiers
// without the state bit, key code).
struct KeyBinding
{
    // Type, modifiers and key code together identify a binding; MapKey keeps at most one entry for
    // each combination.
    int32_t type;
    int32_t modifiers;
    int32_t keyCode;
    EditOperation operation;
};
// Masked out both when a binding is stored and when an event is looked up, so that the two sides
// compare equal whether or not the event carries it.
constexpr int32_t kStateModifierBit = 32;

// Null until the first lookup. The map is owned here and freed by ResetKeyMap, after which a
// reference obtained from EditorKeyMap is no longer valid.
std::vector<KeyBinding>* s_KeyMap = nullptr;

// Lets Event parse the descriptor, so a binding holds the same type, modifier and key code values
// that a real event reports. Mapping a combination again replaces its operation in place: the last
// mapping wins, and a family's set can override a common binding.
void MapKey(std::vector<KeyBinding>& map, const char* descriptor, EditOperation operation)
{
    ScriptRef<Event> event = Event::KeyboardEvent(descriptor);
    const KeyBinding binding{ int32_t(event->get_rawType()), event->get_modifiers() & ~kStateModifierBit, event->get_keyCode(), operation };
    for (KeyBinding& existing : map)
        if (existing.type == binding.type && existing.modifiers == binding.modifiers && existing.keyCode == binding.keyCode)
        {
            existing.operation = operation;
            return;
        }
    map.push_back(binding);
}

// The key map (docs/text-editor-keys.md): the common bindings, then the set of the operating-system
// family, read once.
std::vector<KeyBinding>& EditorKeyMap()
{
    if (s_KeyMap != nullptr)
        return *s_KeyMap;
    auto* map = new std::vector<KeyBinding>();
    using Op = EditOperation;
    std::vector<KeyBinding>& m = *map;
    MapKey(m, "left", Op::MoveLeft);
    MapKey(m, "right", Op::MoveRight);
    MapKey(m, "up", Op::MoveUp);
    MapKey(m, "down", Op::MoveDown);
    MapKey(m, "#left", Op::SelectLeft);        // K1
    MapKey(m, "#right", Op::SelectRight);      // K2
    MapKey(m, "#up", Op::SelectUp);            // K3
    MapKey(m, "#down", Op::SelectDown);        // K4
    MapKey(m, "delete", Op::DeleteForward);
    MapKey(m, "backspace", Op::DeleteBackward);
    MapKey(m, "#backspace", Op::DeleteBackward); // K5
    // Family 1 gets the first set and every other value the second. The family is read only while
    // the map is built, so a later change has no effect until ResetKeyMap. The same descriptor can
    // differ between the sets: "^left" goes to the visual line start in the first and one word
    // left in the second.
    if (SystemInfo::get_operatingSystemFamily() == 1)
    {
        MapKey(m, "%left", Op::MoveVisualLineStart);                  // K6
        MapKey(m, "%right", Op::MoveVisualLineEnd);                   // K7
        MapKey(m, "&left", Op::MoveWordLeft);                         // K8
        MapKey(m, "&right", Op::MoveWordRight);                       // K9
        MapKey(m, "&up", Op::MoveParagraphBackward);                  // K10
        MapKey(m, "&down", Op::MoveParagraphForward);                 // K11
        MapKey(m, "^left", Op::MoveVisualLineStart);                  // K12
        MapKey(m, "^right", Op::MoveVisualLineEnd);                   // K13
        MapKey(m, "^up", Op::MoveTextStart);                          // K14
        MapKey(m, "^down", Op::MoveTextEnd);                          // K15
        MapKey(m, "#home", Op::SelectToTextStart);                    // K16
        MapKey(m, "#end", Op::SelectToTextEnd);                       // K17
        MapKey(m, "#^left", Op::ExpandSelectionToVisualLineStart);    // K18
        MapKey(m, "#^right", Op::ExpandSelectionToVisualLineEnd);     // K19
        MapKey(m, "#^up", Op::SelectParagraphBackward);               // K20
        MapKey(m, "#^down", Op::SelectParagraphForward);              // K21
        MapKey(m, "#&left", Op::SelectWordLeft);                      // K22
        MapKey(m, "#&right", Op::SelectWordRight);                    // K23
        MapKey(m, "#&up", Op::SelectParagraphBackward);               // K24
        MapKey(m, "#&down", Op::SelectParagraphForward);              // K25
        MapKey(m, "#%left", Op::ExpandSelectionToVisualLineStart);    // K26
        MapKey(m, "#%right", Op::ExpandSelectionToVisualLineEnd);     // K27
        MapKey(m, "#%up", Op::SelectToTextStart);                     // K28
        MapKey(m, "#%down", Op::SelectToTextEnd);                     // K29
        MapKey(m, "%a", Op::SelectAll);                               // K30
        MapKey(m, "%x", Op::Cut);                                     // K31
        MapKey(m, "%c", Op::Copy);                                    // K32
        MapKey(m, "%v", Op::Paste);                                   // K33
        MapKey(m, "^d", Op::DeleteForward);                           // K34
        MapKey(m, "^h", Op::DeleteBackward);                          // K35
        MapKey(m, "^b", Op::MoveLeft);                                // K36
        MapKey(m, "^f", Op::MoveRight);                               // K37
        MapKey(m, "^a", Op::MoveLineStart);                           // K38
        MapKey(m, "^e", Op::MoveLineEnd);                             // K39
        MapKey(m, "&delete", Op::DeleteWordForward);                  // K40
        MapKey(m, "&backspace", Op::DeleteWordBackward);              // K41
        MapKey(m, "%backspace", Op::DeleteToLineStart);               // K42
    }
    else
    {
        // Here "^a" selects everything, while in the first set it moves to the line start and "%a"
        // selects everything.
        MapKey(m, "home", Op::MoveVisualLineStart);
        MapKey(m, "end", Op::MoveVisualLineEnd);
        MapKey(m, "^left", Op::MoveWordLeft);                  // K12
        MapKey(m, "^right", Op::MoveWordRight);                // K13
        MapKey(m, "^up", Op::MoveParagraphBackward);           // K14
        MapKey(m, "^down", Op::MoveParagraphForward);          // K15
        MapKey(m, "%left", Op::MoveToPreviousWordStart);       // K6
        MapKey(m, "%right", Op::MoveToNextWordStart);          // K7
        MapKey(m, "%up", Op::MoveParagraphBackward);           // K43
        MapKey(m, "%down", Op::MoveParagraphForward);          // K44
        MapKey(m, "#^left", Op::SelectToPreviousWordStart);    // K18
        MapKey(m, "#^right", Op::SelectToNextWordStart);       // K19
        MapKey(m, "#^up", Op::SelectParagraphBackward);        // K20
        MapKey(m, "#^down", Op::SelectParagraphForward);       // K21
        MapKey(m, "#home", Op::SelectToVisualLineStart);       // K16
        MapKey(m, "#end", Op::SelectToVisualLineEnd);          // K17
        MapKey(m, "^delete", Op::DeleteWordForward);           // K45
        MapKey(m, "^backspace", Op::DeleteWordBackward);       // K46
        MapKey(m, "%backspace", Op::DeleteToLineStart);        // K42
        MapKey(m, "^a", Op::SelectAll);                        // K38
        MapKey(m, "^x", Op::Cut);                              // K47
        MapKey(m, "^c", Op::Copy);                             // K48
        MapKey(m, "^v", Op::Paste);                            // K49
        MapKey(m, "#delete", Op::Cut);                         // K50
        MapKey(m, "^insert", Op::Copy);                        // K51
        MapKey(m, "#insert", Op::Paste);                       // K52
    }
    // Published only once it is filled. If parsing a descriptor raised, s_KeyMap would still be
    // null and the next call would build from the beginning.
    s_KeyMap = map;
    return *map;
}

// Null reads as an empty string, which lets Paste treat a missing buffer like an empty one.
std::u16string TextOfString(const ScriptString* text) { return text != nullptr ? std::u16string(text->Chars(), size_t(text->m_Length)) : std::u16string(); }
} // namespace textfieldeditorediting_detail

using namespace textfieldeditorediting_detail;

const char* GetEditOperationName(int32_t operation)
{
    return operation >= 0 && operation < kEditOperationCount ? kOperationNames[operation] : "Unknown";
}

bool TextFieldEditor::PerformOperation(EditOperation operation)
{
    // Set even if the operation then moves nothing, whereas set_cursorIndex sets it only on a
    // change. Pressing left at index 0 still asks for the cursor to be shown.
    revealCursor = true;
    using Op = EditOperation;
    switch (operation)
    {
        case Op::MoveLeft: MoveLeft(); break;
        case Op::MoveRight: MoveRight(); break;
        case Op::MoveUp: MoveUp(); break;
        case Op::MoveDown: MoveDown(); break;
        case Op::MoveLineStart: MoveLineStart(); break;
        case Op::MoveLineEnd: MoveLineEnd(); break;
        case Op::MoveTextStart: MoveTextStart(); break;
        case Op::MoveTextEnd: MoveTextEnd(); break;
        case Op::MoveVisualLineStart: MoveVisualLineStart(); break;
        case Op::MoveVisualLineEnd: MoveVisualLineEnd(); break;
        case Op::MoveWordLeft: MoveWordLeft(); break;
        case Op::MoveWordRight: MoveWordRight(); break;
        case Op::MoveParagraphForward: MoveParagraphForward(); break;
        case Op::MoveParagraphBackward: MoveParagraphBackward(); break;
        case Op::MoveToNextWordStart: MoveToNextWordStart(); break;
        case Op::MoveToPreviousWordStart: MoveToPreviousWordStart(); break;
        case Op::SelectLeft: SelectLeft(); break;
        case Op::SelectRight: SelectRight(); break;
        case Op::SelectUp: SelectUp(); break;
        case Op::SelectDown: SelectDown(); break;
        case Op::SelectToTextStart: SelectToTextStart(); break;
        case Op::SelectToTextEnd: SelectToTextEnd(); break;
        case Op::ExpandSelectionToVisualLineStart: ExpandSelectionToVisualLineStart(); break;
        case Op::ExpandSelectionToVisualLineEnd: ExpandSelectionToVisualLineEnd(); break;
        case Op::SelectToVisualLineStart: SelectToVisualLineStart(); break;
        case Op::SelectToVisualLineEnd: SelectToVisualLineEnd(); break;
        case Op::SelectWordLeft: SelectWordLeft(); break;
        case Op::SelectWordRight: SelectWordRight(); break;
        case Op::SelectToPreviousWordStart: SelectToPreviousWordStart(); break;
        case Op::SelectToNextWordStart: SelectToNextWordStart(); break;
        case Op::SelectParagraphBackward: SelectParagraphBackward(); break;
        case Op::SelectParagraphForward: SelectParagraphForward(); break;
        // The edits return their own result. Movements, selections and Copy break out to the false
        // at the end, since they leave the text alone.
        case Op::DeleteForward: return Delete();
        case Op::DeleteBackward: return Backspace();
        case Op::DeleteWordBackward: return DeleteWordBack();
        case Op::DeleteWordForward: return DeleteWordForward();
        case Op::DeleteToLineStart: return DeleteLineBack();
        case Op::Cut: return Cut();
        case Op::Copy: Copy(); break;
        case Op::Paste: return Paste();
        case Op::SelectAll: SelectAll(); break;
        case Op::SelectNone: SelectNone(); break;
        // The reserved values and numbers outside the enum end here, with a log entry and no
        // change. Operation 8 logs "Unimplemented: Reserved8" and 99 logs "Unimplemented:
        // Unknown".
        default:
        {
            const std::string text = std::string("Unimplemented: ") + GetEditOperationName(int32_t(operation));
            ScriptRef<ScriptString> message = ScriptStringNew(text.c_str());
            Debug::Log(message.Get());
            break;
        }
    }
    return false;
}

void TextFieldEditor::ResetKeyMap()
{
    // Deleting null does nothing, so this may run before any map exists or twice in a row. It must
    // not run inside a key event, as HandleKeyEvent is then walking the map.
    delete s_KeyMap;
    s_KeyMap = nullptr;
}

bool TextFieldEditor::HandleKeyEvent(Event* event)
{
    std::vector<KeyBinding>& map = EditorKeyMap();
    if (event == nullptr)
        ScriptRaiseNullReference();
    // The caller's modifiers are kept because the event is altered during the lookup and the
    // operation. Each way out below the change has to put them back.
    const int32_t modifiers = event->get_modifiers();
    // The state bit is part of the event's hash but not of its equality: it never changes a binding.
    event->set_modifiers(modifiers & ~kStateModifierBit);
    const int32_t type = int32_t(event->get_rawType());
    const int32_t keyCode = event->get_keyCode();
    // Combinations are unique in the map, so the first match is the only one and the order of the
    // entries does not matter.
    for (const KeyBinding& binding : map)
        if (binding.type == type && binding.modifiers == (modifiers & ~kStateModifierBit) && binding.keyCode == keyCode)
        {
            // An operation can raise, for example when content is null. The modifiers are restored
            // before the exception travels on, or the caller would be left with an altered event.
            try
            {
                PerformOperation(binding.operation);
            }
            catch (...)
            {
                event->set_modifiers(modifiers);
                throw;
            }
            event->set_modifiers(modifiers);
            return true;
        }
    event->set_modifiers(modifiers);
    return false;
}

bool TextFieldEditor::DeleteSelection()
{
    // Both ends are saved first because SetText may clamp the fields to the shorter text.
    const int32_t c = m_CursorIndex, a = m_SelectIndex;
    if (c == a)
        return false;
    std::u16string text = Text();
    if (c < a)
    {
        // Joins what lies before and after the selection, then brings the right end back to the
        // left. In "hello" with cursor 1 and anchor 3 this stores "hlo" and sets the anchor to 1.
        // The left end needs no change, as the text before it is untouched.
        SetText(text.substr(0, size_t(c)) + text.substr(size_t(a)));
        set_selectIndex(c);
    }
    else
    {
        // The mirrored case: the cursor is the right end, so it is the one that moves to the
        // anchor.
        SetText(text.substr(0, size_t(a)) + text.substr(size_t(c)));
        set_cursorIndex(a);
    }
    return true;
}

void TextFieldEditor::ReplaceSelection(ScriptString* replacement)
{
    DeleteSelection();
    if (replacement == nullptr)
        RaiseScriptException(ScriptGetCorlibClasses().argumentNullException, "Value cannot be null.\nParameter name: value");
    // The selection is gone by now, so the DeleteSelection in the other overload finds equal
    // indices and returns at once.
    ReplaceSelection(TextOfString(replacement));
}

void TextFieldEditor::ReplaceSelection(const std::u16string& replacement)
{
    // Leaves both indices at the place where the selection began, which makes the cursor the
    // insertion point. Without a selection the text is inserted at the cursor as it stands.
    DeleteSelection();
    std::u16string text = Text();
    text.insert(size_t(m_CursorIndex), replacement);
    // The index behind the inserted text, applied only after SetText. Inserting "xyz" at the end
    // of "ab" gives 5; set before the store, it would be clamped to 2.
    const int32_t at = m_CursorIndex + int32_t(replacement.size());
    SetText(text);
    set_cursorIndex(at);
    set_selectIndex(at);
}

// Takes one UTF-16 unit. A character that needs two units takes two calls, and the second unit
// lands behind the first because the cursor moves on.
void TextFieldEditor::Insert(char16_t c) { ReplaceSelection(std::u16string(1, c)); }

bool TextFieldEditor::Delete()
{
    if (get_hasSelection())
        return DeleteSelection();
    if (m_CursorIndex >= Length())
        return false;
    std::u16string text = Text();
    // Removes the unit to the right of the cursor. Both indices already stand where the gap
    // closes, so they are not set again.
    text.erase(size_t(m_CursorIndex), 1);
    SetText(text);
    return true;
}

bool TextFieldEditor::Backspace()
{
    if (get_hasSelection())
        return DeleteSelection();
    if (m_CursorIndex <= 0)
        return false;
    std::u16string text = Text();
    const int32_t at = m_CursorIndex - 1;
    text.erase(size_t(at), 1);
    SetText(text);
    // SetText's clamp alone is not enough. Backspace at 2 in "abc" stores "ac", where 2 is still a
    // valid index, so both indices must be moved to 1 here.
    set_cursorIndex(at);
    set_selectIndex(at);
    return true;
}

bool TextFieldEditor::DeleteWordBack()
{
    if (get_hasSelection())
        return DeleteSelection();
    const int32_t b = PreviousWordStart(m_CursorIndex);
    // Equal only at the text start, because the search steps back at least one unit from any later
    // index. In "foo bar" with the cursor at 7, b is 4 and "foo " remains.
    if (b == m_CursorIndex)
        return false;
    std::u16string text = Text();
    text.erase(size_t(b), size_t(m_CursorIndex - b));
    SetText(text);
    set_cursorIndex(b);
    set_selectIndex(b);
    return true;
}

bool TextFieldEditor::DeleteWordForward()
{
    if (get_hasSelection())
        return DeleteSelection();
    const int32_t b = NextWordStart(m_CursorIndex);
    if (m_CursorIndex >= Length())
        return false;
    std::u16string text = Text();
    // The range reaches the next word's start, so the spaces between go too: at 0 in "foo bar", b
    // is 4 and "bar" remains. The cursor stays put because only text to its right is removed.
    text.erase(size_t(m_CursorIndex), size_t(b - m_CursorIndex));
    SetText(text);
    return true;
}

bool TextFieldEditor::DeleteLineBack()
{
    if (get_hasSelection())
        return DeleteSelection();
    // A line here begins after a line feed, not at a wrapped row. In "ab\ncd", a cursor at 5 gives
    // 3 and leaves "ab\n"; a cursor at 3 is already at the start, so the line feed stays and the
    // result is false.
    const int32_t s = LineStartBefore(m_CursorIndex);
    if (s == m_CursorIndex)
        return false;
    std::u16string text = Text();
    text.erase(size_t(s), size_t(m_CursorIndex - s));
    SetText(text);
    set_cursorIndex(s);
    set_selectIndex(s);
    return true;
}

// A password field puts nothing in the copy buffer: its clear text would be readable by
// anything that pastes, so Copy stores nothing and Cut changes nothing.
bool TextFieldEditor::Cut()
{
    if (isPasswordField)
        return false;
    // Copy has to come first, since it reads the selection that the next call removes. Without a
    // selection neither does anything and the result is false.
    Copy();
    return DeleteSelection();
}

void TextFieldEditor::Copy()
{
    // An empty selection leaves the copy buffer as it was instead of clearing it.
    if (isPasswordField || !get_hasSelection())
        return;
    ScriptRef<ScriptString> selected = get_SelectedText();
    GUIUtility::set_systemCopyBuffer(selected.Get());
}

std::u16string TextFieldEditor::ReplaceNewlinesWithSpaces(std::u16string value)
{
    // A CR LF pair is one line break: it becomes one space.
    for (size_t at = value.find(u"\r\n"); at != std::u16string::npos; at = value.find(u"\r\n", at))
        value.replace(at, 2, u" ");
    // Runs after the pairs are gone; done first, it would turn each pair into two spaces.
    // "a\r\nb\n\nc" becomes "a b  c", as two separate line feeds stay two spaces.
    for (char16_t& unit : value)
        if (unit == u'\n' || unit == u'\r')
            unit = u' ';
    return value;
}

bool TextFieldEditor::Paste()
{
    ScriptRef<ScriptString> buffer = GUIUtility::get_systemCopyBuffer();
    std::u16string text = TextOfString(buffer.Get());
    // Returns before ReplaceSelection, so pasting from an empty buffer does not delete the
    // selection.
    if (text.empty())
        return false;
    // Only a multiline field keeps line breaks. The replacement comes before the insertion, so the
    // cursor index is computed from the text that is really stored.
    if (!multiline)
        text = ReplaceNewlinesWithSpaces(text);
    ReplaceSelection(text);
    // Inserting counts as a change even when the pasted text equals the selection it replaced.
    return true;
}
} // namespace OrvexEngine
