#include "Game/Shared/SharedScripts.h"

#include "Game/Shared/MainThreadDispatcher.h"

namespace Game
{
void RegisterSharedClasses()
{
    RegisterMainThreadDispatcherClass();
}
} // namespace Game
