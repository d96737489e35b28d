// RectTransform: the transform of canvas UI elements, a rectangle placed relative to the
// father's rectangle by anchors, an anchored position, a size delta and a pivot. Main thread.
#pragma once

#include "Runtime/Transform/Transform.h"

class RectTransform : public Transform
{
    ORVEX_DECLARE_OBJECT_CLASS(RectTransform, Transform)
public:
    explicit RectTransform(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    void ResetReplacement() override;

    float m_AnchoredPosition[2];
    float m_AnchorMin[2];
    float m_AnchorMax[2];
    float m_SizeDelta[2];
    float m_Pivot[2];
};
