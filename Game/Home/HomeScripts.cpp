/*
 * Calls the registration functions of the home screen, account panels and notices one after
 * another in a fixed order, keeping no state itself.
 */
#include "Game/Home/HomeScripts.h"

#include "Game/Home/AccountSettingsPanel.h"
#include "Game/Home/HomeScreen.h"
#include "Game/Home/HomeScreenScene.h"
#include "Game/Home/NoticePanel.h"
#include "Game/Home/Notices.h"

namespace Game
{
void RegisterHomeClasses()
{
    RegisterAccountSettingsPanelClass();
    RegisterNoticeClasses();
    RegisterNoticePanelClasses();
    RegisterHomeScreenClass();
    RegisterHomeScreenSceneClass();
}
} // namespace Game
