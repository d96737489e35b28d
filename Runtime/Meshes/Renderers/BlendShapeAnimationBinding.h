// The animation binding through which clips drive a skinned mesh renderer's blend-shape weights:
// float curves named "blendShape.<channel name>" (custom binding type 20), keyed by the CRC-32
// of the channel name that the mesh's channels store as their "nameHash", and the conversion
// between those names and the "m_BlendShapeWeights.Array.data[i]" property paths. Registered
// with the animation module when it is present. Main thread.
#pragma once

#include "Runtime/Objects/AnimationBinding.h"

#include <cstdint>

class BlendshapePropertyBinding : public IAnimationBinding
{
public:
    static constexpr int32_t kBindingType = 20;

    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& out) const override;
    const RuntimeTypeInfo* BindValue(Object& target, const GenericBinding& binding, BoundCurve& out) const override;
    core::string SerializedPropertyPathToCurveAttribute(Object& target, const char* path) const override;
    core::string CurveAttributeToSerializedPropertyPath(const BoundCurve& bound) const override;
};

// The key of a blend-shape channel name: the CRC-32 zlib computes.
uint32_t BlendShapeNameHash(const char* name, size_t length);

// With the animation module present: makes the binding and registers it for SkinnedMeshRenderer.
void InitializeBlendShapeBinding();
void CleanupBlendShapeBinding();
