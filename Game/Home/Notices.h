// The notices the home screen downloads: NoticeItem (three texts, a value, a read flag kept per
// account in the player preferences), NoticeList (the items and whether any is unread, for the
// home screen's badge), and NoticeRowView, the row of the notice list with its read colour and
// its click. Main thread.
//
// A read flag's key is the account prefix (the session's account id while the session manager
// exists, else nothing), the read-flag text and the notice's first text: two accounts on one
// device never share a flag.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Geometry.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace OrvexEngine::UI
{
struct Graphic;
struct Text;
} // namespace OrvexEngine::UI

namespace Game
{
struct NoticeItem
{
    std::string text1; // also the notice's identity in its read-flag key
    std::string text2;
    std::string value; // the value's text form
    std::string text3;
    bool read = false;

    bool IsRead() const { return read; }
    void SetRead(bool value) { read = value; }
    // The stored flag, read once: a notice already read stays read.
    void LoadReadFlag();
    // Stores the flag (1) and sets read; nothing when already read.
    void MarkRead();
    std::string ReadFlagKey() const;
};

struct NoticeList
{
    int32_t unreadState = 0; // 1 while at least one item is unread
    std::optional<std::vector<std::shared_ptr<NoticeItem>>> items;

    // Loads every item's flag and sets unreadState (0 without items); returns it.
    int32_t RefreshUnread();
};

// The notices answer's list: none when the text is no JSON object or holds no list object. A
// member that is absent or of another JSON type reads as its default (items: none); an item that
// is no object is left out; a value that is no text is kept as its compact JSON. Any thread.
std::optional<NoticeList> ParseNoticesAnswer(const std::string& text);

// What a row's click hands on.
struct NoticeClickArgs
{
    std::string textA, textB, value, textC;
    std::shared_ptr<NoticeItem> item;
};

struct NoticeRowView : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::UI::Text> textA;        // stored
    ScriptRef<OrvexEngine::UI::Text> textB;        // stored
    ScriptRef<OrvexEngine::UI::Text> textC;        // stored
    ScriptRef<OrvexEngine::UI::Graphic> background; // stored
    OrvexEngine::Color readColour;                  // stored
    OrvexEngine::Color unreadColour;                // stored
    std::function<void(const NoticeClickArgs&)> onClick; // set by the list panel
    std::string value;
    std::shared_ptr<NoticeItem> item;

    void Construct();
    // A missing text reads as "" and takes nothing; a missing background reads as transparent black.
    std::string GetTextA() const;
    void SetTextA(const std::string& text);
    std::string GetTextB() const;
    void SetTextB(const std::string& text);
    std::string GetTextC() const;
    void SetTextC(const std::string& text);
    OrvexEngine::Color GetBackgroundColour() const;
    void SetBackgroundColour(OrvexEngine::Color colour);
    // textB in the read colour, or the unread one.
    void SetReadColour(bool read);
    void Click();
    // Click, then the read colour at once.
    void ClickAndMarkRead();
};

void RegisterNoticeClasses();
} // namespace Game
