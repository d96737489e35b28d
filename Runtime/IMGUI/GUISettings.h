// Process-wide settings of the immediate-mode GUI. Main thread.
#pragma once

// Whether a press on a scrollbar's or slider's trough pages toward the pointer (true, the
// default) rather than jumping the thumb to it.
bool GetGUIUsePageScrollbars();
void SetGUIUsePageScrollbars(bool value);
