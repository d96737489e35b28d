// AccountNoticeView: the view of the account notice panel. As it shows, the notice names the
// signed-in account (the session's two account texts); one button closes the notice, the other
// closes it for good for this account (a preference under the account key, and the run's
// dismissed flag). Main thread.
#pragma once

#include "Game/UIFramework/Core/UIPanel.h"

#include <string>

namespace OrvexEngine
{
struct RectTransform;
namespace UI
{
struct ScrollRect;
struct Text;
} // namespace UI
} // namespace OrvexEngine

namespace Game
{
struct AccountNoticeView : ViewBehaviour
{
    ScriptRef<OrvexEngine::UI::ScrollRect> scrollView;
    ScriptRef<OrvexEngine::RectTransform> content;
    ScriptRef<OrvexEngine::UI::Text> label;

    // The show hook: the content in the scroll view and shown, the notice text written.
    void OnShown();
    // The click sound, then the panel hidden.
    void Close();
    // The run's flag and the account's preference set, then the panel hidden (no sound).
    void Dismiss();

    // The notice for the account text: the format with it, or the format as it is when it holds
    // another placeholder than the first (or a stray brace).
    static std::string NoticeText(const std::string& format, const std::string& accountText);
};

void RegisterAccountNoticeViewClass();
} // namespace Game
