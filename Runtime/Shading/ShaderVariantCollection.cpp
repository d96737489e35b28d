#include "Runtime/Shading/ShaderVariantCollection.h"

ORVEX_DEFINE_OBJECT_CLASS(ShaderVariantCollection)

void ShaderVariantCollection::WarmUp()
{
    if (m_WarmedUp)
        return;
    m_WarmedUp = true;
}

void RegisterShaderVariantCollectionClass()
{
    RegisterObjectClass<ShaderVariantCollection>("ShaderVariantCollection", ShaderVariantCollection::kClassID);
}
