// The 16-byte identity of a mixer group or snapshot ("GUID", four 32-bit words), shared by the
// mixer's constant and the group and snapshot objects: the engine's stored GUID. Header only.
#pragma once

#include "Runtime/Settings/SettingsTransferHelpers.h"

namespace audiomixer
{
using MixerGUID = OrvexGUID;
} // namespace audiomixer
