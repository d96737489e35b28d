// The game helpers' text operations the network layer uses. Main thread.
#pragma once

#include <string>

namespace Game
{
// The text with its first character upper-cased and the rest unchanged; an empty text raises
// the argument error.
std::string CapitalizeFirst(const std::string& text);
} // namespace Game
