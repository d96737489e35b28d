// The home screen's and account panels' script classes (Game/Home), registered by one call in
// RegisterGameScriptClasses().
#pragma once

namespace Game
{
void RegisterHomeClasses();
} // namespace Game
