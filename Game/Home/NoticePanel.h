// NoticePanel: the home screen's list of notices, one pooled row (NoticeRowView) per notice, rows
// reused between openings and extra ones returned to the pool and hidden; a row's click formats
// its notice into the NoticeDetailBox and marks the notice read for the account. NoticeDetailBox:
// the box that shows a formatted notice (shown over a blocker, its scale shaken) and opens a
// clicked link of its text in the system browser. Main thread.
#pragma once

#include "Game/Home/Notices.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <memory>
#include <string>
#include <vector>

namespace OrvexEngine
{
struct Component;
struct Transform;
namespace UI
{
struct Button;
struct Text;
} // namespace UI
} // namespace OrvexEngine

namespace Game
{
struct TextPic;

struct NoticeDetailBox : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::Component> box;     // stored: its object is shown and its transform shaken
    ScriptRef<TextPic> text;                   // stored: the linked text
    ScriptRef<OrvexEngine::Component> blocker; // stored: shown behind the box

    // Listens to the linked text's link clicks (OnLink) until destroyed.
    void Start();
    void OnDestroy();
    void Show(const std::string& message);
    void Hide();
    // The linked text's click on a link: a target that is not empty opens in the system browser.
    void OnLink(const std::string& target);

private:
    ScriptRef<TextPic> m_Listened;
    int32_t m_LinkToken = 0;
};

using NoticeItems = std::vector<std::shared_ptr<NoticeItem>>;

struct NoticePanel : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::UI::Button> closeButton;   // stored
    ScriptRef<OrvexEngine::Component> panelRoot;      // stored: its object is the panel
    ScriptRef<OrvexEngine::Transform> rowContainer;   // stored
    ScriptRef<OrvexEngine::Transform> rowPrefab;      // stored
    std::string poolName;                             // stored
    ScriptRef<NoticeDetailBox> notice;                // stored

    void OnEnable();
    void OnDisable();
    void Open(const NoticeItems* items);
    void Close();
    void Populate(const NoticeItems* items);
    void OnRowClicked(const NoticeClickArgs* args);
    // The detail text of a click: the notice format filled, the strip text removed, the line
    // marks replaced.
    static std::string FormatNotice(const NoticeClickArgs& args);
};

void RegisterNoticePanelClasses();
} // namespace Game
