/*
 * Gathers the registrations of the shared screens and utilities into one function, so a caller
 * makes a single call and the seven below run in the order listed.
 */
#include "Game/Shared/SharedScripts.h"

#include "Game/Shared/AvatarScreen.h"
#include "Game/Shared/MainThreadDispatcher.h"
#include "Game/Shared/TableBuyInPanel.h"
#include "Game/Shared/TweenDemo.h"
#include "Game/Shared/StreamingPagesPanel.h"
#include "Game/Shared/WebPageTestScreen.h"
#include "Game/Shared/WebRequestForm.h"

namespace Game
{
void RegisterSharedClasses()
{
    RegisterMainThreadDispatcherClass();
    WebPageTestScreenClass();
    RegisterWebRequestFormClasses();
    RegisterTableBuyInPanelClass();
    TweenDemoClass();
    AvatarScreenClass();
    RegisterStreamingPagesPanelClass();
}
} // namespace Game
