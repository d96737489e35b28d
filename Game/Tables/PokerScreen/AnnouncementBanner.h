// AnnouncementBanner: the table's banner that announces a player's name with an amount: it pops
// up with a 0.3 s scale shake and hides itself 2.5 s after the shake ends. An empty name, an
// amount of 0 or less, or a missing part of the banner shows nothing. Main thread.
#pragma once

#include "Game/UIFramework/Core/Messaging.h"

#include <string>

namespace OrvexEngine::UI
{
struct Text;
}

namespace Game::TableViews
{
struct AnnouncementBanner : MessagingBehaviour
{
    // ---- Fields, in declaration order (set in the scene) ----
    ScriptRef<OrvexEngine::Transform> bannerRoot;
    ScriptRef<OrvexEngine::UI::Text> nameText;
    ScriptRef<OrvexEngine::UI::Text> amountText;

    void Show(const std::string& name, double amount);
    void HideLater();
    void Hide();
};

ScriptClass* AnnouncementBannerClass();
} // namespace Game::TableViews
