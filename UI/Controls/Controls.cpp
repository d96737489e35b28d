/*
 * Registers the canvas controls' script classes through each control's own register function.
 */
#include "UI/Controls/Controls.h"

namespace OrvexEngine::UI
{
void RegisterControlClasses()
{
    RegisterToggleClasses();
    RegisterSliderClass();
    RegisterScrollbarClass();
    RegisterScrollRectClass();
    RegisterInputFieldClass();
}
} // namespace OrvexEngine::UI
