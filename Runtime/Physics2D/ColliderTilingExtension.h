// The sprite tiling side of the box and polygon colliders: the tiling inputs they last built
// with (SpriteTilingProperty), the auto-tiling switch, the sprite renderer's answers they read
// (through a table the sprite code installs: tiling property, sprite bounds, the sprite's
// physics outline) and the outline generator that lays a shape out the way the sprite renderer
// tiles or slices its sprite. Main thread (the outline jobs run on job threads).
#pragma once

#include "Runtime/Math/Vector.h"

#include <cstdint>

class Component;
class GameObject;
class PolygonPathSet;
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
        transfer.Transfer(pivot, "pivot");
        transfer.Transfer(oldSize, "oldSize");
        transfer.Transfer(newSize, "newSize");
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

// The pieces of the rectangle (min, max) laid out the way the renderer draws a sliced or tiled
// sprite with the property, one path of four corners per piece.
void GenerateTiledRectOutline(const SpriteTilingProperty& property, const Vector2f& minimum, const Vector2f& maximum, PolygonPathSet& outline,
                              float tolerance);
// The same for an outline made for property.oldSize: cut along the 9-slice grid and mapped into
// every tile of the new layout (paths with fewer than minimumPoints points are dropped).
void GenerateTiledPolygonOutline(const SpriteTilingProperty& property, int32_t minimumPoints, const PolygonPathSet& input,
                                 PolygonPathSet& outline, float tolerance);
