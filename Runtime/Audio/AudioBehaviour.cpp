/*
 * Holds the out-of-line class definition that goes with the header's declaration macro.
 */
#include "Runtime/Audio/AudioBehaviour.h"

ORVEX_DEFINE_OBJECT_CLASS(AudioBehaviour)
