/*
 * Draws the registered GUI elements for a camera and picks the one under a screen point. Both
 * paths walk the manager's set of instance IDs, resolve each to an element, filter by layer bit
 * and compare local z, so the element painted last among distinct depths is also the one picked.
 * The camera reaches the drawing path through a callback that the class hooks install, while
 * picking starts from the layer and looks up the camera on its own game object.
 */
#include "Runtime/GUIElements/GUILayer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraModuleSeams.h"
#include "Runtime/Camera/RenderStateRoutines.h"
#include "Runtime/GUIElements/GUIElement.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Renderers/ScreenManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <limits>

ORVEX_DEFINE_OBJECT_CLASS(GUILayer)

namespace guilayer_detail
{
float LocalZ(const GUIElement& element)
{
    // An element without a game object or transform counts as z 0 and takes its place among the
    // others instead of dropping out.
    const Transform* transform = element.GetGameObjectPtr() != nullptr ? element.GetTransformPtr() : nullptr;
    return transform != nullptr ? transform->GetLocalPosition().z : 0.0f;
}

uint32_t LayerBit(const GUIElement& element)
{
    const GameObject* go = element.GetGameObjectPtr();
    // The & 31 keeps the shift count below the width of the integer; layer 5 gives 0x20. Without a
    // game object the result is 0, which no mask matches, so such an element is neither drawn nor
    // hit.
    return go != nullptr ? 1u << (go->GetLayer() & 31u) : 0u;
}
} // namespace guilayer_detail

GUILayer::GUILayer(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode) {}
GUILayer::~GUILayer() = default;

template<class TransferFunction>
void GUILayer::Transfer(TransferFunction& transfer)
{
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    Behaviour::Transfer(transfer);
    transfer.Align();
}
ORVEX_DEFINE_BINARY_TRANSFERS(GUILayer)

void GUILayer::RenderGUILayer(uint32_t cullingMask, const Rectf& cameraRect, GlobalShaderContext& passContext)
{
    GUIElementManager* manager = GetGUIElementManager();
    if (manager == nullptr)
        return;
    // This has to come before the empty test, because a queued addition may be the only element.
    manager->ApplyPendingChanges();
    if (manager->GetElements().Empty())
        return;
    dynamic_array<GUIElement*> elements(kMemTempAlloc);
    manager->GetElements().ForEach([&](int32_t id) {
        if (GUIElement* element = ResolveGUIElement(id))
            elements.push_back(element);
    });
    // Later draws cover earlier ones, so of z 1 and z 2 the second ends up on top.
    std::sort(elements.begin(), elements.end(),
              [](const GUIElement* a, const GUIElement* b) { return guilayer_detail::LocalZ(*a) < guilayer_detail::LocalZ(*b); });
    GfxDevice* device = IsGfxDeviceCreated() ? GetMainGfxDevice() : nullptr;
    if (device == nullptr)
        return;
    SRGBWriteScope sRGBWrite(*device);
    for (GUIElement* element : elements)
        if ((guilayer_detail::LayerBit(*element) & cullingMask) != 0)
            element->RenderGUIElement(cameraRect, passContext);
}

GUIElement* GUILayer::HitTest(const Vector3f& screenPosition)
{
    GameObject* go = GetGameObjectPtr();
    Camera* camera = go != nullptr ? go->QueryComponent<Camera>() : nullptr;
    GUIElementManager* manager = GetGUIElementManager();
    if (camera == nullptr || manager == nullptr)
        return nullptr;
    // The caller's z is replaced by the near distance. The range test that follows is half-open: a
    // viewport x of 0 is inside, exactly 1 is outside.
    const Vector3f viewport = camera->ScreenToViewportPoint(Vector3f(screenPosition.x, screenPosition.y, camera->GetNear()));
    // Written so that NaN misses too.
    if (!(viewport.x >= 0.0f && viewport.x < 1.0f && viewport.y >= 0.0f && viewport.y < 1.0f))
        return nullptr;
    const Rectf cameraRect = camera->GetPixelRect();
    const ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return nullptr;
    // The viewport fraction is scaled by the whole screen, so 0.5 on a screen 800 wide becomes
    // 400.
    const Vector2f point(static_cast<float>(screen->GetWidth()) * viewport.x, static_cast<float>(screen->GetHeight()) * viewport.y);
    // A full mask becomes 0xFFFFFFFB here; RenderGUILayer does not clear this bit, so an element
    // on that layer can still be drawn.
    const uint32_t mask = camera->GetCullingMask() & ~(1u << 2);
    GUIElement* best = nullptr;
    float bestZ = -std::numeric_limits<float>::infinity();
    // The queued changes are not applied: what was drawn last is what can be hit.
    manager->GetElements().ForEach([&](int32_t id) {
        GUIElement* element = ResolveGUIElement(id);
        if (element == nullptr || (guilayer_detail::LayerBit(*element) & mask) == 0 || !element->HitTest(point, cameraRect))
            return;
        const float z = guilayer_detail::LocalZ(*element);
        // The strict comparison keeps the first of equals: with z 1, 3, 3 the second element
        // stays. The promised lowest instance ID therefore relies on the set being walked in
        // ascending order.
        if (z > bestZ)
        {
            best = element;
            bestZ = z;
        }
    });
    return best;
}

void RenderCameraGUILayer(Camera& camera)
{
    GameObject* go = camera.GetGameObjectPtr();
    GUILayer* layer = go != nullptr ? go->QueryComponent<GUILayer>() : nullptr;
    // The layer's manager hooks are empty, so this test is what stops a disabled layer from
    // drawing.
    if (layer != nullptr && layer->GetEnabled())
        layer->RenderGUILayer(camera.GetCullingMask(), camera.GetPixelRect(), GetGlobalShaderContext());
}

void GUILayer::InitializeClass()
{
    CreateGUIElementManager();
    SetCameraGUILayerRenderer(&RenderCameraGUILayer);
}

void GUILayer::CleanupClass()
{
    // The callback goes first, so that no camera is sent here once the manager is destroyed.
    SetCameraGUILayerRenderer(nullptr);
    DestroyGUIElementManager();
}
