#include "Runtime/Terrain/Tree.h"

ORVEX_DEFINE_OBJECT_CLASS(Tree)
