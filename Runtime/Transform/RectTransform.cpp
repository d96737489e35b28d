#include "Runtime/Transform/RectTransform.h"

ORVEX_DEFINE_OBJECT_CLASS(RectTransform)

RectTransform::RectTransform(MemLabelIdentifier label, ObjectCreationMode mode) : Transform(label, mode)
{
    for (float* v : { m_AnchoredPosition, m_AnchorMin, m_AnchorMax, m_SizeDelta, m_Pivot })
        v[0] = v[1] = 0.0f;
}

void RectTransform::ResetReplacement()
{
    m_AnchorMin[0] = m_AnchorMin[1] = 0.5f;
    m_AnchorMax[0] = m_AnchorMax[1] = 0.5f;
    m_Pivot[0] = m_Pivot[1] = 0.5f;
    m_SizeDelta[0] = m_SizeDelta[1] = 100.0f;
    ResetFromContext();
}
