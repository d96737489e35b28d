// Material as the script API names it: the engine asset renderers draw with. Renderers hand them
// out; its properties arrive with the materials' script side. Main thread.
#pragma once

#include "ScriptApi/Core/Object.h"

namespace OrvexEngine
{
struct Material : Object
{
};
} // namespace OrvexEngine
