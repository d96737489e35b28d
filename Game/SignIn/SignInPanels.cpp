#include "Game/SignIn/SignInPanels.h"

#include "Game/SignIn/AccountInputPanel.h"
#include "Game/SignIn/RequiredValuePanel.h"

namespace Game
{
void RegisterSignInPanelClasses()
{
    RegisterRequiredValuePanelClass();
    RegisterAccountInputPanelClass();
}
} // namespace Game
