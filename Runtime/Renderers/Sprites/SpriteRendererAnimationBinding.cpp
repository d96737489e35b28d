/*
 * Lets animation clips read and write the sprite of a sprite renderer through one shared binding
 * object. Registration makes the object on first use and gives its pointer to the published
 * animation module; the accessors then find the renderer from the bound curve on every call.
 * Release undoes this in reverse: it stops later registration, takes the pointer back from the
 * module and then frees the object.
 */
#include "Runtime/Renderers/Sprites/SpriteRendererAnimationBinding.h"

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/AnimationModuleInterface.h"
#include "Runtime/Renderers/Sprites/Sprite.h"
#include "Runtime/Renderers/Sprites/SpriteRenderer.h"

namespace spriterendereranim_detail
{
SpriteRendererAnimationBinding* s_Binding = nullptr;

// Null when the bound object is gone or of another type; setting then does nothing and reading
// gives id 0.
SpriteRenderer* RendererOf(const BoundCurve& bound) { return dynamic_pptr_cast<SpriteRenderer>(bound.targetObject); }
} // namespace spriterendereranim_detail

void SpriteRendererAnimationBinding::SetPPtrValue(const BoundCurve& bound, int32_t instanceID) const
{
    if (SpriteRenderer* renderer = spriterendereranim_detail::RendererOf(bound))
        renderer->SetSprite(instanceID);
}

int32_t SpriteRendererAnimationBinding::GetPPtrValue(const BoundCurve& bound) const
{
    const SpriteRenderer* renderer = spriterendereranim_detail::RendererOf(bound);
    return renderer != nullptr ? renderer->GetSpriteID() : 0;
}

bool SpriteRendererAnimationBinding::GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& out) const
{
    if (!isPPtrCurve || attribute != "m_Sprite")
        return false;
    // With one accepted attribute, a constant is enough to identify it.
    out.attribute = 0;
    return true;
}

const RuntimeTypeInfo* SpriteRendererAnimationBinding::BindValue(Object&, const GenericBinding&, BoundCurve&) const { return Sprite::GetTypeStatic(); }

void RegisterSpriteRendererAnimationBinding()
{
    using namespace spriterendereranim_detail;
    VudaravAnimation* animation = GetVudaravAnimation();
    if (animation == nullptr)
        return;
    // Registration may run again for a later module, which gets the same object.
    if (s_Binding == nullptr)
        s_Binding = ORVEX_NEW(SpriteRendererAnimationBinding, kMemAnimation)();
    animation->RegisterCustomBinding(SpriteRenderer::GetTypeStatic(), SpriteRendererAnimationBinding::kBindingType, s_Binding);
}

void ReleaseSpriteRendererAnimationBinding()
{
    using namespace spriterendereranim_detail;
    // Done first, so that a module published later cannot register the binding again.
    RemoveAnimationBindingRegistration(&RegisterSpriteRendererAnimationBinding);
    if (s_Binding == nullptr)
        return;
    if (VudaravAnimation* animation = GetVudaravAnimation())
        animation->UnregisterCustomBinding(SpriteRendererAnimationBinding::kBindingType);
    ORVEX_DELETE(s_Binding, kMemAnimation);
    s_Binding = nullptr;
}
