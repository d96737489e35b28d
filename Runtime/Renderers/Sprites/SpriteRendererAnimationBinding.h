// The animation binding through which clips swap a sprite renderer's sprite: object-reference
// curves on "m_Sprite" (binding type 23) set the sprite with SetSprite, so the renderer's size,
// bounds and texture properties follow as when a script sets it. Registered with the animation
// module whenever one is published. Main thread.
#pragma once

#include "Runtime/Objects/AnimationBinding.h"

#include <cstdint>

class SpriteRendererAnimationBinding : public IAnimationBinding
{
public:
    static constexpr int32_t kBindingType = 23;

    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    void SetPPtrValue(const BoundCurve& bound, int32_t instanceID) const override;
    int32_t GetPPtrValue(const BoundCurve& bound) const override;
    bool GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& out) const override;
    const RuntimeTypeInfo* BindValue(Object& target, const GenericBinding& binding, BoundCurve& out) const override;
};

// Makes the binding once and registers it for SpriteRenderer with the published module.
void RegisterSpriteRendererAnimationBinding();
// Unregisters it, stops registering it with later modules and frees it.
void ReleaseSpriteRendererAnimationBinding();
