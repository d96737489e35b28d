// The sprite asset: a rectangle cut out of a Texture2D turned into a small 2D mesh in world
// units around a pivot, at a pixels-per-unit scale, with an optional 9-slice border and either
// a plain quad or a tight mesh that follows the texture's alpha outline. Its render data
// (SpriteRenderData) is what sprite renderers draw; 2D colliders ask it for physics outlines.
// Main thread (render data records are shared with render nodes and jobs by reference).
#pragma once

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/PolygonPathSet.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/ObjectUserList.h"
#include "Runtime/Renderers/Sprites/SpriteRenderData.h"

#include <cstdint>

class Texture2D;

class Sprite : public NamedObject, public SpritePhysicsShapeSource
{
    ORVEX_DECLARE_OBJECT_CLASS(Sprite, NamedObject)
public:
    static constexpr int32_t kClassID = 213;

    explicit Sprite(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Sprite() override;

    // Every renderer showing the sprite forgets it, then the render data drops its records.
    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t) override {}

    // "m_Name", "m_Rect", "m_Offset", "m_Border", "m_PixelsToUnits", "m_Pivot", "m_Extrude",
    // "m_IsPolygon" (aligned), "m_RD" (aligned). A read render data is checked before use.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_DECLARE_INSTALLED_TRANSFERS()

    // Builds the sprite from scratch: a tight mesh for mesh type 1 (or a polygon), else a quad.
    // Outline paths (pixels around the rectangle's centre) make a polygon sprite's mesh.
    void Initialize(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, uint32_t extrude, uint32_t meshType, const Vector4f& border,
                    bool isPolygon, float pixelsPerUnit, float detail, const dynamic_array<Polygon2D>* outlinePaths);

    Vector4f GetOuterUV() const;
    Vector4f GetInnerUV() const;
    Vector4f GetPadding() const;
    Vector2f GetMinSize() const { return Vector2f(m_Border.x + m_Border.z, m_Border.y + m_Border.w); }
    // The drawn box: z from -0.1 to 0.1; flips mirror it about the pivot.
    AABB GetBounds(const Vector2f& extraOffset = Vector2f(0, 0), bool flipX = false, bool flipY = false) const;
    // The size in units: the rectangle over the pixels per unit.
    Vector2f GetSizeInUnits() const { return Vector2f(m_Rect.width / m_PixelsToUnits, m_Rect.height / m_PixelsToUnits); }

    // ---- SpritePhysicsShapeSource: outlines in units around the pivot.
    void GetPhysicsShapeOutlines(uint8_t alphaTolerance, bool holeDetection, dynamic_array<Polygon2D>& outlines, int32_t extrude,
                                 float detail) const override;

    // Texture coordinates when stale, then the GPU buffers when stale.
    void PrepareRenderData();
    bool IsRenderDataReady() const;

    SpriteRenderData& GetRenderData() { return m_RD; }
    const SpriteRenderData& GetRenderData() const { return m_RD; }
    ObjectUserList& GetUsers() { return m_Users; }

    const Rectf& GetRect() const { return m_Rect; }
    const Vector2f& GetOffset() const { return m_Offset; }
    const Vector4f& GetBorder() const { return m_Border; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    float GetPixelsToUnits() const { return m_PixelsToUnits; }
    uint32_t GetExtrude() const { return m_Extrude; }
    bool IsPolygon() const { return m_IsPolygon; }

private:
    void LeaveLiveSprites();
    void GenerateTightMesh(const Rectf& rect, const Vector2f& offset, uint32_t extrude, bool isPolygon, const dynamic_array<Polygon2D>* paths, float ppu,
                           float detail, Rectf& bounds);

    Rectf m_Rect{ 0, 0, 0, 0 };
    Vector2f m_Offset{ 0, 0 };
    Vector4f m_Border{ 0, 0, 0, 0 };
    Vector2f m_Pivot{ 0, 0 };
    SpriteRenderData m_RD;
    float m_PixelsToUnits = 100.0f;
    uint32_t m_Extrude = 0;
    bool m_IsPolygon = false;
    ObjectUserList m_Users;
};

// Sets both stale flags on every live sprite (after a global texture quality change).
void MarkAllSpritesDirty();

// The script-side creation: null without a texture; raises System.ArgumentException for a
// rectangle beyond the texture or pixels per unit that are not positive.
Sprite* CreateSpriteFromScript(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, float pixelsPerUnit, uint32_t extrude, uint32_t meshType,
                               const Vector4f& border);

// The script-side textureRect: raises OrvexException "Sprite is not rectangle-packed.
// TextureRect is invalid." for a tightly packed sprite, whose rectangle means nothing.
Rectf GetSpriteTextureRectForScript(const Sprite& sprite);

// Registers Sprite and SpriteRenderer; hand it to AddClassRegistrationFunction.
void RegisterSpriteClasses();
