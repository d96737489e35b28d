/*
 * Holds one process-wide flag behind a getter and a setter, true until set.
 */
#include "Runtime/IMGUI/GUISettings.h"

namespace guisettings_detail
{
bool s_UsePageScrollbars = true;
}

bool GetGUIUsePageScrollbars() { return guisettings_detail::s_UsePageScrollbars; }
void SetGUIUsePageScrollbars(bool value) { guisettings_detail::s_UsePageScrollbars = value; }
