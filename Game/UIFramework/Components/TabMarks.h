// The marks of a tab button shared by the game's tab bars: the button's image shows the selected
// or the normal sprite, and the graphic of its first child (the label) the selected or the
// normal colour. Main thread.
#pragma once

#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Rendering/Texture.h"

namespace Game
{
inline const OrvexEngine::Color kTabNormalLabel(115.0f / 255.0f, 101.0f / 255.0f, 173.0f / 255.0f, 1.0f);
inline const OrvexEngine::Color kTabSelectedLabel(181.0f / 255.0f, 231.0f / 255.0f, 247.0f / 255.0f, 1.0f);

void MarkTab(OrvexEngine::Transform* tab, OrvexEngine::Sprite* sprite, bool selected);
// Every child of the bar as not selected.
void UnmarkTabs(OrvexEngine::Transform* bar, OrvexEngine::Sprite* normalSprite);
// The blanks around a tab name removed (the buttons are found by the trimmed name).
std::string TrimmedTabName(const std::string& name);
} // namespace Game
