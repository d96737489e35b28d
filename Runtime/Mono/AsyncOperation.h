// The script host yields the engine's asynchronous operations; the class lives below both
// the script host and the scene manager.
#pragma once

#include "Runtime/Serialize/AsyncOperation.h"
