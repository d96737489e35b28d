// The sign-in road's panels (Game/SignIn), registered by one call in RegisterGameScriptClasses().
#pragma once

namespace Game
{
void RegisterSignInPanelClasses();
} // namespace Game
