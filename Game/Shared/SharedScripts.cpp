#include "Game/Shared/SharedScripts.h"

#include "Game/Shared/MainThreadDispatcher.h"
#include "Game/Shared/WebPageTestScreen.h"

namespace Game
{
void RegisterSharedClasses()
{
    RegisterMainThreadDispatcherClass();
    WebPageTestScreenClass();
}
} // namespace Game
