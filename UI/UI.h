// The canvas UI library (OrvexUIEventSystem and OrvexUICore): include this and call
// OrvexEngine::UI::RegisterUILibraryClasses() once, after the script API's classes.
#pragma once

#include "UI/Core/UICore.h"
