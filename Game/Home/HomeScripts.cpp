#include "Game/Home/HomeScripts.h"

#include "Game/Home/AccountSettingsPanel.h"

namespace Game
{
void RegisterHomeClasses()
{
    RegisterAccountSettingsPanelClass();
}
} // namespace Game
