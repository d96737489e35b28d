// The animation bindings through which clips animate every renderer: the material slots
// (object-reference curves on "m_Materials.Array.data[i]", type 21), shader properties of the
// materials written into the renderer's own property sheet ("material.<name>[.<component>]",
// type 22; the shared materials stay untouched), and "m_ReceiveShadows" as a float (type 26).
// Registered with the animation module when it is present. Main thread.
#pragma once

#include "Runtime/Objects/AnimationBinding.h"

#include <cstdint>

class Renderer;

class RendererAnimationBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    void SetPPtrValue(const BoundCurve& bound, int32_t instanceID) const override;
    int32_t GetPPtrValue(const BoundCurve& bound) const override;
    bool GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& out) const override;
    const RuntimeTypeInfo* BindValue(Object& target, const GenericBinding& binding, BoundCurve& out) const override;
};

// Attribute bits: 0-27 the property (CRC-32 low bits after parsing, the name index once bound),
// 28-29 the component, 30-31 the kind (0 vector, 1 colour, 2 float).
class RendererMaterialAnimationBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& out) const override;
    const RuntimeTypeInfo* BindValue(Object& target, const GenericBinding& binding, BoundCurve& out) const override;
};

// Clears the material properties animation wrote on the renderer: they live in the renderer's own
// property sheet (the material-property binding above writes there), which goes with them, so
// the renderer draws its materials' own values again. Called by whoever stops animating them.
void ClearAnimatedMaterialProperties(Renderer& renderer);

// The CRC-32 zlib computes.
uint32_t AnimationPathCRC(const char* text, size_t length);

// With the animation module present: makes and registers the three bindings (21, 22, 26).
void InitializeRendererAnimationBindings();
void CleanupRendererAnimationBindings();
