// Tree (class 193): the component of trees placed as ordinary game objects, whose renderers
// get their wind before they are drawn. Registered with the terrain classes; the wind code
// completes it (docs/terrain.md). Main thread.
#pragma once

#include "Runtime/Objects/Component.h"

class Tree : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(Tree, Component)
public:
    static constexpr int32_t kClassID = 193;

    explicit Tree(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Component(label, mode) {}
};
