/*
 * Gathers the registration of the four sign-in script classes in one function, so callers need not
 * know each panel.
 */
#include "Game/SignIn/SignInPanels.h"

#include "Game/SignIn/AccountInputPanel.h"
#include "Game/SignIn/LoginScreen.h"
#include "Game/SignIn/ProfileLoginScreen.h"
#include "Game/SignIn/RequiredValuePanel.h"

namespace Game
{
void RegisterSignInPanelClasses()
{
    RegisterRequiredValuePanelClass();
    RegisterAccountInputPanelClass();
    RegisterLoginScreenClass();
    RegisterProfileLoginScreenClass();
}
} // namespace Game
