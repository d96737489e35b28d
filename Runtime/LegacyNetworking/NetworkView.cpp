#include "Runtime/LegacyNetworking/NetworkView.h"

ORVEX_DEFINE_OBJECT_CLASS(NetworkView)
