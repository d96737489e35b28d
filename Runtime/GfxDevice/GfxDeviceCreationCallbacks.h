// The device set-up's list that runs just before the main graphics device is made (no device
// exists yet): CreateMainGfxDevice invokes it unless the creation flags ask for a secondary
// device. Main thread. The device set-up owns it: the engine's 55 global lists have none for that
// moment.
#pragma once

#include "Runtime/Core/CallbackList.h"

CallbackList<>& GetWillCreateMainGfxDeviceCallbacks();
