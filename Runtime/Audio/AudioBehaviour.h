// AudioBehaviour (180): the abstract base of the audio source and the listener. It adds nothing to
// Behaviour; its subclasses decide what joining and leaving the managers means. Main thread.
#pragma once

#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/PlayerLoop/Behaviour.h"

class AudioBehaviour : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioBehaviour, Behaviour)
public:
    static constexpr int32_t kClassID = 180;
    explicit AudioBehaviour(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Behaviour(label, mode) {}
};
