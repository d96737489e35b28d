// Project settings of the built player: build settings (scenes, build flags, class and
// script hashes), player settings, built-in resources with the resource manager, runtime
// initialisation on load and native plugin events. Stands on the object model and the
// serialization back ends. Main thread unless a header says otherwise.
#pragma once

#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/PlayerSettings.h"

// Registers every class of this library; hand it to AddClassRegistrationFunction at start-up.
void RegisterSettingsClasses();
