// The sprite tiling side of the box and polygon colliders: the tiling inputs they last built
// with (SpriteTilingProperty), the auto-tiling switch, the sprite renderer's answers they read
// (through a table the sprite code installs: tiling property, sprite bounds, the sprite's
// physics outline). The shapes themselves are laid out by SpriteTilingShape2D.h. Main thread.
#pragma once

#include "Runtime/Math/Vector.h"
#include "Runtime/Serialize/TransferFlags.h"

#include <cstdint>

class Component;
class GameObject;
class SpritePhysicsShapeSource;
struct RuntimeTypeInfo;

struct SpriteTilingProperty
{
    Vector4f border = Vector4f(0, 0, 0, 0); // units: left, bottom, right, top
    Vector2f pivot = Vector2f(0, 0);
    Vector2f oldSize = Vector2f(0, 0);
    Vector2f newSize = Vector2f(0, 0);
    int32_t drawMode = 0; // 0: the sprite is neither sliced nor tiled
    bool adaptiveTiling = false;
    float adaptiveTilingThreshold = 0.0f;

    static const char* GetTypeString() { return "SpriteTilingProperty"; }
    // Every field equal, the thresholds within 1e-6.
    bool operator==(const SpriteTilingProperty& other) const;
    bool operator!=(const SpriteTilingProperty& other) const { return !(*this == other); }
    // "border", "pivot", "oldSize", "newSize", "adaptiveTilingThreshold", "drawMode",
    // "adaptiveTiling", aligned.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(border, "border");
        transfer.Transfer(pivot, "pivot", kTransferAsArrayEntryNameInMetaFiles);
        transfer.Transfer(oldSize, "oldSize", kTransferAsArrayEntryNameInMetaFiles);
        transfer.Transfer(newSize, "newSize", kTransferAsArrayEntryNameInMetaFiles);
        transfer.Transfer(adaptiveTilingThreshold, "adaptiveTilingThreshold");
        transfer.Transfer(drawMode, "drawMode");
        transfer.Transfer(adaptiveTiling, "adaptiveTiling");
        transfer.Align();
    }
};

// Sprite draw modes of the renderer.
enum SpriteDrawMode2D : int32_t
{
    kSpriteDrawSimple = 0,
    kSpriteDrawSliced = 1,
    kSpriteDrawTiled = 2,
};

// What the colliders read of the sprite renderer of their game object; the sprite code
// installs it. Without it there is no sprite renderer.
struct SpriteRendererPhysicsServices
{
    const RuntimeTypeInfo* spriteRendererType = nullptr;
    // Fills the renderer's tiling property (without a sprite only drawMode).
    void (*getSpriteTilingProperty)(Component& renderer, SpriteTilingProperty& property) = nullptr;
    // The sprite's local bounds as drawn (flips applied); zero without a sprite.
    void (*getSpriteBounds)(Component& renderer, Vector3f& centre, Vector3f& extents) = nullptr;
    // The renderer's sprite, or null.
    const SpritePhysicsShapeSource* (*getSprite)(Component& renderer) = nullptr;
};
void SetSpriteRendererPhysicsServices(const SpriteRendererPhysicsServices& services);
const SpriteRendererPhysicsServices& GetSpriteRendererPhysicsServices();
Component* FindSpriteRenderer(const GameObject& gameObject);

// The second base of the box and polygon colliders.
class ColliderTilingExtension
{
public:
    ColliderTilingExtension() = default;
    virtual ~ColliderTilingExtension() = default;

    // The owner rebuilds its fixtures.
    virtual void OnTilingChanged() = 0;

    bool IsTilingActive() const { return m_AutoTiling && m_SpriteTilingProperty.drawMode != 0; }
    // Reads the sprite renderer's property; true when it differs and was stored.
    bool UpdateTilingFromRenderer(const GameObject* gameObject);
    // The "OnSpriteTilingPropertyChange" handler: stores a different property and rebuilds.
    void SetSpriteTilingProperty(const SpriteTilingProperty& property);
    const SpriteTilingProperty& GetSpriteTilingProperty() const { return m_SpriteTilingProperty; }
    bool GetAutoTiling() const { return m_AutoTiling; }
    void SetAutoTiling(bool autoTiling);

    // "m_SpriteTilingProperty" (meta 0x800011), "m_AutoTiling" (meta 0x800000), aligned.
    template<class TransferFunction>
    void TransferTiling(TransferFunction& transfer)
    {
        transfer.Transfer(m_SpriteTilingProperty, "m_SpriteTilingProperty", 0x800011);
        transfer.Transfer(m_AutoTiling, "m_AutoTiling", 0x800000);
        transfer.Align();
    }

protected:
    SpriteTilingProperty m_SpriteTilingProperty;
    bool m_AutoTiling = false;
};
