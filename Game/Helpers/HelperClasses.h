// The game helpers' script classes (the web login panel, the table presenter's panels and the
// controls), registered once with the game's other classes.
#pragma once

namespace Game
{
void RegisterHelperClasses();
} // namespace Game
