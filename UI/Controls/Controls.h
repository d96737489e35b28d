// The canvas controls, each in its own header: the selectable ones (toggle and toggle group,
// slider, scrollbar, input field) and the scroll view. Main thread.
#pragma once

#include "UI/Controls/InputField.h"
#include "UI/Controls/ScrollRect.h"
#include "UI/Controls/Scrollbar.h"
#include "UI/Controls/Selectable.h"
#include "UI/Controls/Slider.h"
#include "UI/Controls/Toggle.h"

namespace OrvexEngine::UI
{
void RegisterControlClasses();
} // namespace OrvexEngine::UI
