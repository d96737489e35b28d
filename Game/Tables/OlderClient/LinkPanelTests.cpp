// The link panel's immediate-mode GUI under the GUI module: a press and release on its button
// opens the provider's page through the shell's opener; a press elsewhere opens nothing.
#include "Game/Tables/OlderClient/SmallTableBehaviours.h"

#include "Game/GameScripts.h"
#include "Game/Literals/TablePeripheryLiterals.h"
#include "Runtime/PlatformLayer/iOS/ShellSettings.h"
#include "ScriptApi/Imgui/GUILayoutUtility.h"
#include "ScriptApi/Imgui/GUI.h"
#include "ScriptApi/Imgui/GUISkin.h"
#include "ScriptApi/Imgui/GUIStyle.h"
#include "ScriptApi/Imgui/Testing/GUIModuleTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace linkpaneltests
{
namespace api = OrvexEngine;

std::vector<std::string>& Opened()
{
    static std::vector<std::string> opened;
    return opened;
}

// The shell's opener records the addresses while alive; the services as they were afterwards.
struct OpenerScope
{
    ShellDeviceServices saved = GetShellDeviceServices();
    OpenerScope()
    {
        Opened().clear();
        ShellDeviceServices services = saved;
        services.openURL = [](const char* url) {
            Opened().push_back(url);
            return true;
        };
        SetShellDeviceServices(services);
    }
    ~OpenerScope() { SetShellDeviceServices(saved); }
};

TEST(LinkPanel, ItsButtonOpensTheProvidersPageAndNothingElseDoes)
{
    guimoduletest::GUIModuleScope scope;
    OpenerScope opener;
    float below = 0.0f; // the panel's bottom: where the next laid-out rectangle begins
    scope.AddDrawer([&] {
        // No font here: the labels and the button get fixed sizes for the pass (the skin's own
        // back afterwards).
        ScriptRef<api::GUIStyle> label = api::GUI::get_skin()->get_label();
        ScriptRef<api::GUIStyle> button = api::GUI::get_skin()->get_button();
        const float sizes[4] = { label->get_fixedWidth(), label->get_fixedHeight(), button->get_fixedWidth(), button->get_fixedHeight() };
        label->set_fixedWidth(100.0f);
        label->set_fixedHeight(20.0f);
        button->set_fixedWidth(200.0f);
        button->set_fixedHeight(20.0f);
        Game::LinkPanel::Draw();
        label->set_fixedWidth(sizes[0]);
        label->set_fixedHeight(sizes[1]);
        button->set_fixedWidth(sizes[2]);
        button->set_fixedHeight(sizes[3]);
        const api::Rect next = api::GUILayoutUtility::GetRect(1.0f, 1.0f, api::GUIStyle::get_none().Get(), nullptr);
        if (guimoduletest::CurrentType() == api::EventType::Repaint)
            below = next.m_YMin;
    });
    scope.Frame();
    ASSERT_GT(below, 0.0f);
    // Clicks along the row's lower edge (the caption, then the button) and along a line under
    // the panel: only the button opens, and only its page.
    const struct Case
    {
        const char* what;
        float y;
        bool opens;
    } cases[] = { { "along the row", below - 4.0f, true }, { "under the panel", below + 40.0f, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Opened().clear();
        for (float x = 2.0f; x < 800.0f; x += 8.0f)
        {
            scope.Queue(kGUIEventMouseDown, Vector2f(x, c.y));
            scope.Frame();
            scope.Queue(kGUIEventMouseUp, Vector2f(x, c.y));
            scope.Frame();
        }
        EXPECT_EQ(!Opened().empty(), c.opens);
        for (const std::string& address : Opened())
            EXPECT_EQ(address, GameLiterals::TablePeriphery::kLinkAddress);
    }
}
} // namespace linkpaneltests
