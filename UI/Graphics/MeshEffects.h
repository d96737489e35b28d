// The mesh effects: Shadow draws one offset, recoloured copy of its graphic's geometry behind it,
// Outline four copies offset diagonally, and PositionAsUV1 stores each vertex's position in its
// second texture coordinate. They run in the graphic's rebuild after the graphic built its
// geometry. The offset is held within -600..600 on each axis. Main thread.
#pragma once

#include "UI/Core/BaseMeshEffect.h"

namespace OrvexEngine::UI
{
struct Shadow : BaseMeshEffect
{
    // Stored.
    Color m_EffectColor;
    Vector2 m_EffectDistance;
    bool m_UseGraphicAlpha;

    void Construct();

    Color get_effectColor() const { return m_EffectColor; }
    // Stores and marks the graphic's vertices, changed or not.
    void set_effectColor(Color value);
    Vector2 get_effectDistance() const { return m_EffectDistance; }
    // Clamped to -600..600 per axis; an approximately equal offset changes nothing.
    void set_effectDistance(Vector2 value);
    bool get_useGraphicAlpha() const { return m_UseGraphicAlpha; }
    void set_useGraphicAlpha(bool value);

    void ModifyMeshImpl(VertexHelper* vh);

    // Appends an unchanged copy of vertices start..end to the list and turns the originals into
    // the offset copy in the colour (its alpha scaled by the vertex's own when asked).
    void ApplyShadow(ScriptList* verts, Color32 color, int32_t start, int32_t end, float x, float y);

protected:
    void MarkGraphicVertices();
};

struct Outline : Shadow
{
    void Construct() { Shadow::Construct(); }
    void ModifyMeshImpl(VertexHelper* vh);
};

struct PositionAsUV1 : BaseMeshEffect
{
    // Applies whether or not the component is enabled.
    void ModifyMeshImpl(VertexHelper* vh);
};

void RegisterMeshEffectComponentClasses();
} // namespace OrvexEngine::UI
