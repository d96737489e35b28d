/*
 * Builds a sprite's mesh from a pixel window of its texture, streams its fields, and works out its
 * texture coordinates, padding, bounds and physics outlines. Initialize stores the description,
 * then either traces the texture through GenerateTightMesh and GenerateOutline or lays down a
 * quad. Both ways leave their result in m_RD, where textureRect is in texture pixels and
 * textureRectOffset is relative to m_Rect. The UV and padding getters only read those values, so
 * Initialize or a read through Transfer has to come first. PrepareRenderData then refreshes stale
 * coordinates and GPU buffers before drawing. A process-wide list of live sprites, joined on
 * construction and left at cleanup, lets MarkAllSpritesDirty reach them.
 */
#include "Runtime/Renderers/Sprites/Sprite.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Geometry/SpriteOutline.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Renderers/Sprites/SpriteRenderer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/SerializedValueTypes.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

ORVEX_DEFINE_OBJECT_CLASS(Sprite)

namespace sprite_detail
{
// Every live sprite, for MarkAllSpritesDirty.
std::vector<Sprite*>& LiveSprites()
{
    // Built on first use, so it exists whichever static object asks first. Nothing here locks it:
    // sprites must be created, destroyed and marked on one thread.
    static std::vector<Sprite*> s_Sprites;
    return s_Sprites;
}

// The inputs and wanted outputs of one GenerateOutline call. A null output pointer skips that
// output, so the mesh builder and the physics query share one tracer.
struct OutlineRequest
{
    const Texture2D* texture = nullptr;
    Rectf rect;
    Vector2f offset;
    uint8_t alphaTolerance = 0;
    bool holeDetection = true;
    int32_t extrude = 0;
    bool isPolygon = false;
    float ppu = 100.0f;
    // From 0 to 1, higher follows the outline more closely; a negative value is handed to the
    // generator unchanged.
    float detail = -1.0f;
    const dynamic_array<Polygon2D>* inputPaths = nullptr; // polygon sprites' outlines
    dynamic_array<Polygon2D>* outputPaths = nullptr;      // physics outlines, pixels around the pivot
    SharedMeshData* mesh = nullptr;
    Rectf* bounds = nullptr;
    Vector4f* uvTransform = nullptr;
};

// Traces (or takes) the outline of a sprite's pixel window and turns it into physics paths, a
// mesh, the outline's bounds and the texture-coordinate transform, as asked.
void GenerateOutline(const OutlineRequest& r)
{
    // A rectangle read from a file may hold anything: only pixel windows that can exist are traced.
    const float limit = 1e8f;
    // Written as a negated "less than" so that NaN, which fails every comparison, is turned away
    // too. The limit also keeps the casts below in range: x + width stays under 2e8, well inside
    // int32_t.
    if (r.texture == nullptr || !(std::fabs(r.rect.x) < limit && std::fabs(r.rect.y) < limit && std::fabs(r.rect.width) < limit && std::fabs(r.rect.height) < limit))
        return;
    const int32_t texWidth = r.texture->GetDataWidth(), texHeight = r.texture->GetDataHeight();
    // The window grows outwards to whole pixels: x 10.5 with width 20 covers pixels 10 to 31.
    int32_t x0 = static_cast<int32_t>(std::floor(r.rect.x)), y0 = static_cast<int32_t>(std::floor(r.rect.y));
    int32_t x1 = static_cast<int32_t>(std::ceil(r.rect.x + r.rect.width)), y1 = static_cast<int32_t>(std::ceil(r.rect.y + r.rect.height));
    // One pixel past the far edges is tolerated and clamped away below; anything further returns
    // with all outputs untouched.
    if (x0 < 0 || y0 < 0 || x1 > texWidth + 1 || y1 > texHeight + 1)
        return;
    x1 = std::min(x1, texWidth);
    y1 = std::min(y1, texHeight);
    const int32_t W = std::max(x1 - x0, 0), H = std::max(y1 - y0, 0);
    // The pivot in window pixels. For a rectangle on whole pixels, 64 wide with pivot 0.25, the
    // offset is -16 and px is 32 - 16 = 16.
    const float px = W / 2.0f + r.offset.x - (r.rect.x - x0), py = H / 2.0f + r.offset.y - (r.rect.y - y0);
    // Maps a mesh position to a texture pixel as position * ppu + pivot. With the rectangle at x
    // 10, px 16 and 100 pixels per unit, the left edge at -0.16 gives -16 + 26 = 10.
    if (r.uvTransform != nullptr)
        *r.uvTransform = Vector4f(r.ppu, px + r.rect.x, r.ppu, py + r.rect.y);

    SpriteOutlineGenerator generator;
    dynamic_array<OutlinePath>& paths = generator.GetPaths();
    // Given paths replace tracing altogether, so the texture's pixels are not read on this branch.
    if (r.inputPaths != nullptr && !r.inputPaths->empty())
    {
        for (const Polygon2D& input : *r.inputPaths)
        {
            OutlinePath path;
            for (const Vector2f& p : input)
            {
                OutlinePoint point{};
                // Given points lie around the window's centre, traced ones start at its corner.
                // Half the window brings both to one origin: -32 becomes 0 when W is 64.
                point.x = p.x + W / 2.0f;
                point.y = p.y + H / 2.0f;
                path.points.push_back(point);
            }
            path.SetImageSize(W, H);
            paths.push_back(path);
        }
    }
    else
    {
        dynamic_array<Color32> pixels(kMemTempAlloc);
        pixels.resize_uninitialized(static_cast<size_t>(texWidth) * texHeight);
        // On failure the mesh keeps no indices, which GenerateTightMesh takes as the sign to fall
        // back to a quad; physics paths stay empty.
        if (texWidth <= 0 || texHeight <= 0 || !r.texture->GetPixels32(0, pixels.data(), pixels.size()))
        {
            ErrorString("Sprite outline generation failed - could not read texture pixel data. Did you forget to make the texture readable?");
            return;
        }
        dynamic_array<uint8_t> window(kMemTempAlloc);
        window.resize_uninitialized(static_cast<size_t>(W) * H * 4);
        // Rows are cut out one by one because the texture is wider than the window. The target
        // offset counts bytes, four to a pixel, while the source pointer steps in whole Color32
        // values.
        for (int32_t y = 0; y < H; ++y)
            std::memcpy(window.data() + static_cast<size_t>(y) * W * 4, pixels.data() + static_cast<size_t>(y + y0) * texWidth + x0,
                        static_cast<size_t>(W) * 4);
        // A sprite with extrude 0 is still traced with 1.
        const int32_t extrude = std::clamp(r.extrude, 1, 32);
        // Detail is turned round into a tolerance: 0.25 gives 0.75, and 1 or more gives 0.
        const float tolerance = r.detail >= 0.0f ? 1.0f - std::min(r.detail, 1.0f) : r.detail;
        generator.Generate(window.data(), static_cast<uint32_t>(W), static_cast<uint32_t>(H), r.alphaTolerance, r.holeDetection, extrude, tolerance, 1.0f);
    }
    // Only an empty list is filled. The points stay in pixels around the pivot;
    // GetPhysicsShapeOutlines scales them to units.
    if (r.outputPaths != nullptr && r.outputPaths->empty())
    {
        r.outputPaths->resize(paths.size());
        for (size_t i = 0; i < paths.size(); ++i)
            for (const OutlinePoint& p : paths[i].points)
                (*r.outputPaths)[i].push_back(Vector2f(p.x - px, p.y - py));
    }
    if (r.mesh != nullptr)
    {
        dynamic_array<Vector2f> vertices(kMemTempAlloc);
        dynamic_array<uint16_t> indices(kMemTempAlloc);
        TessellateOutlines(paths, vertices, indices, !r.isPolygon);
        // Without triangles the mesh is left as it came, and the caller sees its empty index
        // buffer.
        if (!indices.empty())
        {
            SharedMeshData& mesh = *r.mesh;
            const uint32_t n = static_cast<uint32_t>(vertices.size());
            ResizeSpriteVertices(mesh, n);
            uint32_t stride = 0;
            // Fetched after the resize, so the pointer and stride describe the resized data.
            // Positions are written stride by stride because other channels may sit between them.
            uint8_t* pos = mesh.m_VertexData.GetChannelPointer(kShaderChannelVertex, 0, &stride);
            for (uint32_t i = 0; i < n; ++i)
            {
                const Vector3f p((vertices[i].x - px) / r.ppu, (vertices[i].y - py) / r.ppu, 0.0f);
                std::memcpy(pos + static_cast<size_t>(i) * stride, &p, sizeof(p));
            }
            // Reversed end to end: every triangle turns the other way round.
            std::reverse(indices.begin(), indices.end());
            mesh.m_IndexBuffer.resize_uninitialized(indices.size() * 2);
            std::memcpy(mesh.m_IndexBuffer.data(), indices.data(), indices.size() * 2);
            SubMesh sub;
            sub.indexCount = static_cast<uint32_t>(indices.size());
            sub.vertexCount = n;
            // Appended, not assigned: GenerateTightMesh has cleared the list, so the mesh ends
            // with exactly one submesh, which drawing demands.
            mesh.m_SubMeshes.push_back(sub);
        }
    }
    if (r.bounds != nullptr)
    {
        // The first point sets all four limits, so the zeros they start from never widen the box.
        // Without points the whole window is the bounds. The result is in window pixels, and
        // Initialize moves it into the texture.
        bool any = false;
        float minX = 0, minY = 0, maxX = 0, maxY = 0;
        for (const OutlinePath& path : paths)
            for (const OutlinePoint& p : path.points)
            {
                minX = any ? std::min(minX, p.x) : p.x;
                minY = any ? std::min(minY, p.y) : p.y;
                maxX = any ? std::max(maxX, p.x) : p.x;
                maxY = any ? std::max(maxY, p.y) : p.y;
                any = true;
            }
        *r.bounds = any ? Rectf(minX, minY, maxX - minX, maxY - minY) : Rectf(0, 0, static_cast<float>(W), static_cast<float>(H));
    }
}

// The boundary loop of a mesh: the edges only one triangle has, chained end to start.
void MeshBoundary(const SharedMeshData& mesh, Polygon2D& out)
{
    const uint16_t* indices = mesh.GetIndexData();
    // Rounded down to whole triangles, so a trailing one or two indices are ignored.
    const uint32_t count = mesh.GetIndexCount() / 3 * 3;
    struct Edge
    {
        uint16_t a, b;
    };
    // Counts how many triangles use each edge and keeps the direction in which it was first met.
    std::unordered_map<uint32_t, std::pair<int, Edge>> counts;
    // The map has no dependable order; this list makes the outline come out the same each time.
    std::vector<uint32_t> order;
    for (uint32_t t = 0; t < count; t += 3)
        for (int e = 0; e < 3; ++e)
        {
            const uint16_t a = indices[t + e], b = indices[t + (e + 1) % 3];
            // The smaller index goes into the high half, so edges 2-5 and 5-2 share the key
            // 0x00020005.
            const uint32_t key = (static_cast<uint32_t>(std::min(a, b)) << 16) | std::max(a, b);
            auto [it, inserted] = counts.try_emplace(key, 0, Edge{ a, b });
            if (inserted)
                order.push_back(key);
            it->second.first++;
        }
    std::vector<Edge> edges;
    // Triangles 0,1,2 and 0,2,3 share edge 0-2, which is counted twice and dropped; 0-1, 1-2, 2-3
    // and 3-0 remain as the outline.
    for (uint32_t key : order)
        if (counts[key].first == 1)
            edges.push_back(counts[key].second);
    // Brings the edge that starts where the previous one ends into the next place. If there is
    // none, the edge already there stays.
    for (size_t i = 1; i < edges.size(); ++i)
        for (size_t j = i; j < edges.size(); ++j)
            if (edges[j].a == edges[i - 1].b)
            {
                std::swap(edges[i], edges[j]);
                break;
            }
    uint32_t stride = 0;
    const uint8_t* pos = mesh.m_VertexData.GetChannelPointer(kShaderChannelVertex, 0, &stride);
    out.clear();
    for (const Edge& e : edges)
    {
        // Vertices outside the mesh, or a mesh without positions, add no points.
        if (pos == nullptr || e.a >= mesh.GetVertexCount())
            continue;
        float p[2];
        std::memcpy(p, pos + static_cast<size_t>(e.a) * stride, sizeof(p));
        out.push_back(Vector2f(p[0], p[1]));
    }
}
} // namespace sprite_detail

Sprite::Sprite(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode), m_RD(kMemSprites), m_Users(this, kMemSprites)
{
    sprite_detail::LiveSprites().push_back(this);
}

// Cleanup normally takes the sprite off the live list. If it did not run, the destructor must, or
// MarkAllSpritesDirty would follow a dangling pointer.
Sprite::~Sprite()
{
    if (!HasRunCleanupBeforeDestroy())
        LeaveLiveSprites();
}

// Fills the gap with the last entry, so removal moves one pointer and the list's order is not
// kept. A sprite that is not listed changes nothing.
void Sprite::LeaveLiveSprites()
{
    std::vector<Sprite*>& live = sprite_detail::LiveSprites();
    if (auto it = std::find(live.begin(), live.end(), this); it != live.end())
    {
        *it = live.back();
        live.pop_back();
    }
}

void Sprite::CleanupBeforeDestroy()
{
    // Last first: each renderer leaves the list as it forgets the sprite.
    while (m_Users.Count() != 0)
    {
        const size_t last = m_Users.Count() - 1;
        const UserListEntry& entry = m_Users.GetEntry(last);
        Object* owner = nullptr;
        // Here the entry's other end is a link object with an owner. The owner is read before
        // Unlink, since the entry may not be used once the list has changed.
        if (entry.mirrorIndex == -1)
        {
            ObjectUserLink* link = static_cast<ObjectUserLink*>(entry.other);
            owner = link->GetOwner();
            link->Unlink();
        }
        else
            m_Users.RemoveAt(last);
        // Told only after its link is gone, so the renderer no longer counts among the users by
        // then.
        if (SpriteRenderer* renderer = dynamic_pptr_cast<SpriteRenderer>(owner))
            renderer->OnSpriteDestroyed();
    }
    m_RD.ReleaseGPUBuffers();
    LeaveLiveSprites();
    NamedObject::CleanupBeforeDestroy();
}

template<class TransferFunction>
void Sprite::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the stored layout: moving, adding or dropping one changes how
    // existing data is read.
    TransferNamedObjectName(transfer, *this);
    transfer.Transfer(m_Rect, "m_Rect");
    transfer.Transfer(m_Offset, "m_Offset");
    transfer.Transfer(m_Border, "m_Border");
    transfer.Transfer(m_PixelsToUnits, "m_PixelsToUnits");
    transfer.Transfer(m_Pivot, "m_Pivot");
    transfer.Transfer(m_Extrude, "m_Extrude");
    transfer.Transfer(m_IsPolygon, "m_IsPolygon");
    // The single-byte flag leaves the position unaligned; the render data has to start aligned.
    transfer.Align();
    transfer.Transfer(m_RD, "m_RD");
    transfer.Align();
    if (transfer.IsReading())
    {
        // Batching and drawing trust the ranges: data that breaks them draws nothing.
        if (!m_RD.ValidateMesh())
            ErrorStringObject(FormatString("Incomplete mesh data in Sprite '%s': its indices, submeshes or vertex streams lie outside its data. "
                                           "Please reimport or recreate the Sprite.",
                                           GetName())
                                  .c_str(),
                              GetInstanceID());
        // Texture coordinates and GPU buffers are not taken as current after a read: the next
        // PrepareRenderData makes them again.
        m_RD.MarkDirty();
    }
}

ORVEX_DEFINE_BINARY_TRANSFERS(Sprite)

void Sprite::Initialize(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, uint32_t extrude, uint32_t meshType, const Vector4f& border,
                        bool isPolygon, float pixelsPerUnit, float detail, const dynamic_array<Polygon2D>* outlinePaths)
{
    const bool hasPaths = outlinePaths != nullptr && !outlinePaths->empty();
    // Below 32 pixels on either side a tight mesh is not traced and a quad serves instead, unless
    // outline paths are given.
    const bool tightWanted = meshType == 1 && (hasPaths || (rect.width >= 32 && rect.height >= 32));
    const bool usable = texture != nullptr && texture->IsReadable();
    m_Rect = rect;
    m_Pivot = pivot;
    // The pivot measured from the rectangle's centre in pixels: width 64 with pivot 0.25 gives 16
    // - 32 = -16.
    m_Offset = Vector2f(rect.width * pivot.x - rect.width / 2, rect.height * pivot.y - rect.height / 2);
    // Zero, negative or NaN keeps the earlier scale, because sizes and positions are divided by
    // it.
    if (pixelsPerUnit > 0)
        m_PixelsToUnits = pixelsPerUnit;
    m_Extrude = extrude;
    m_Border = border;
    m_IsPolygon = isPolygon;
    // Must be set before the mesh is built: GenerateTightMesh takes the texture from the render
    // data.
    m_RD.texture = texture;
    if (isPolygon || (usable && tightWanted))
    {
        Rectf bounds(0, 0, 0, 0);
        GenerateTightMesh(m_Rect, m_Offset, extrude, isPolygon, outlinePaths, m_PixelsToUnits, detail, bounds);
        // From window to texture pixels: bounds (4, 2, 50, 40) in a rectangle at (10, 20) give
        // (14, 22, 50, 40), and the offset below becomes (4, 2).
        m_RD.textureRect = Rectf(bounds.x + m_Rect.x, bounds.y + m_Rect.y, bounds.width, bounds.height);
        m_RD.SetMeshType(1);
    }
    else
    {
        m_RD.GenerateQuadMesh(m_Rect, m_Offset, m_PixelsToUnits);
        m_RD.textureRect = m_Rect;
        // The requested type is kept even where a quad was made, so a small sprite asked to be
        // tight still reports type 1.
        m_RD.SetMeshType(meshType & 1u);
    }
    m_RD.textureRectOffset = Vector2f(m_RD.textureRect.x - m_Rect.x, m_RD.textureRect.y - m_Rect.y);
}

void Sprite::GenerateTightMesh(const Rectf& rect, const Vector2f& offset, uint32_t extrude, bool isPolygon, const dynamic_array<Polygon2D>* paths,
                               float ppu, float detail, Rectf& bounds)
{
    SharedMeshData& mesh = m_RD.GetWritableMesh();
    // Emptied first, because GenerateOutline appends its submesh and an index buffer that stays
    // empty means that nothing was traced.
    mesh.m_SubMeshes.clear();
    mesh.m_IndexBuffer.clear();
    sprite_detail::OutlineRequest r;
    r.texture = m_RD.texture;
    r.rect = rect;
    r.offset = offset;
    r.alphaTolerance = 0;
    r.holeDetection = true;
    // Capped before the cast, so a huge unsigned value cannot turn negative.
    r.extrude = static_cast<int32_t>(std::min<uint32_t>(extrude, 0x7FFFFFFF));
    r.isPolygon = isPolygon;
    r.ppu = ppu;
    r.detail = detail;
    r.inputPaths = paths;
    r.mesh = &mesh;
    r.bounds = &bounds;
    r.uvTransform = &m_RD.uvTransform;
    sprite_detail::GenerateOutline(r);
    // Less than one 16-bit index: no outline came out, so the sprite gets a quad over the whole
    // rectangle.
    if (mesh.m_IndexBuffer.size() < 2)
    {
        mesh.m_SubMeshes.clear();
        m_RD.GenerateQuadMesh(rect, offset, ppu);
    }
    m_RD.MarkDirty();
}

void Sprite::GetPhysicsShapeOutlines(uint8_t alphaTolerance, bool holeDetection, dynamic_array<Polygon2D>& outlines, int32_t extrude, float detail) const
{
    // A polygon sprite's outline is its mesh's boundary. The mesh is already in units around the
    // pivot, so nothing is scaled, and the tracing arguments have no effect.
    if (m_IsPolygon)
    {
        outlines.resize(1);
        sprite_detail::MeshBoundary(m_RD.GetMesh(), outlines[0]);
        return;
    }
    dynamic_array<Polygon2D> traced;
    sprite_detail::OutlineRequest r;
    r.texture = m_RD.texture;
    r.rect = m_Rect;
    r.offset = m_Offset;
    r.alphaTolerance = alphaTolerance;
    r.holeDetection = holeDetection;
    // A negative extrude means the sprite's own.
    r.extrude = extrude < 0 ? static_cast<int32_t>(std::min<uint32_t>(m_Extrude, 0x7FFFFFFF)) : extrude;
    r.ppu = m_PixelsToUnits;
    r.detail = detail;
    r.outputPaths = &traced;
    sprite_detail::GenerateOutline(r);
    for (Polygon2D& path : traced)
        for (Vector2f& p : path)
            p = Vector2f(p.x / m_PixelsToUnits, p.y / m_PixelsToUnits);
    // Replaces whatever the caller passed in; when tracing fails, the list comes back empty.
    outlines.swap(traced);
}

// The near corner, then the far corner, of the texture rectangle in texture coordinates. With a
// texel size of 1/128, x 32 and width 64 give 0.25 and 0.75. Without a texture the full 0 to 1
// range is returned.
Vector4f Sprite::GetOuterUV() const
{
    const Texture2D* texture = m_RD.texture;
    if (texture == nullptr)
        return Vector4f(0, 0, 1, 1);
    float tx = 1, ty = 1;
    texture->GetTexelSize(tx, ty);
    const Rectf& r = m_RD.textureRect;
    return Vector4f(r.x * tx, r.y * ty, (r.x + r.width) * tx, (r.y + r.height) * ty);
}

// The border is measured from m_Rect, but textureRect may be trimmed, so the trimmed part is taken
// off each border first. With m_Rect at x 10, 64 wide, and textureRect at 14, 50 wide, a left
// border of 10 starts at 14 + 10 - 4 = 20; a right border of 12 has 10 already trimmed and ends at
// 64 - 2 = 62.
Vector4f Sprite::GetInnerUV() const
{
    const Texture2D* texture = m_RD.texture;
    if (texture == nullptr)
        return Vector4f(0, 0, 1, 1);
    float tx = 1, ty = 1;
    texture->GetTexelSize(tx, ty);
    const Rectf& tr = m_RD.textureRect;
    const Vector2f& to = m_RD.textureRectOffset;
    const Vector4f& b = m_Border;
    const Rectf& r = m_Rect;
    return Vector4f(tx * (tr.x + b.x - to.x), ty * (tr.y + b.y - to.y), tx * (tr.x + tr.width - (b.z - (r.width - (to.x + tr.width)))),
                    ty * (tr.y + tr.height - (b.w - (r.height - (to.y + tr.height)))));
}

// The pixels trimmed from each side: near x, near y, far x, far y. A 64 wide rectangle with offset
// 4 and a texture rectangle 50 wide gives 4 and 10.
Vector4f Sprite::GetPadding() const
{
    const Rectf& tr = m_RD.textureRect;
    const Vector2f& to = m_RD.textureRectOffset;
    return Vector4f(to.x, to.y, m_Rect.width - (to.x + tr.width), m_Rect.height - (to.y + tr.height));
}

// Taken from the rectangle, not from the mesh. The extra offset is added before the flips and so
// is mirrored with the box. At 100 pixels per unit, width 64 and pivot 0.25 span -0.16 to 0.48;
// flipped they span 0.16 to -0.48, centre -0.16, and the absolute value keeps the half size at
// 0.32.
AABB Sprite::GetBounds(const Vector2f& e, bool flipX, bool flipY) const
{
    const float ppu = m_PixelsToUnits;
    const float w = m_Rect.width / ppu, h = m_Rect.height / ppu, ox = m_Offset.x / ppu, oy = m_Offset.y / ppu;
    float xa = -w / 2 - ox + e.x, xb = w / 2 - ox + e.x, ya = -h / 2 - oy + e.y, yb = h / 2 - oy + e.y;
    if (flipX)
    {
        xa = -xa;
        xb = -xb;
    }
    if (flipY)
    {
        ya = -ya;
        yb = -yb;
    }
    return AABB(Vector3f((xa + xb) / 2, (ya + yb) / 2, 0), Vector3f(std::fabs(xb - xa) / 2, std::fabs(yb - ya) / 2, 0.1f));
}

void Sprite::PrepareRenderData()
{
    // Coordinates come first: they are part of the vertices that the buffer update uploads.
    m_RD.UpdateUVs(false, m_Pivot, m_Rect);
    m_RD.UpdateGPUBuffers();
}

bool Sprite::IsRenderDataReady() const { return m_RD.GetGPUData() != nullptr && !m_RD.NeedsUVUpdate() && !m_RD.NeedsBufferUpdate(); }

// Only sets flags; each sprite is rebuilt when it is next prepared.
void MarkAllSpritesDirty()
{
    for (Sprite* sprite : sprite_detail::LiveSprites())
        sprite->GetRenderData().MarkDirty();
}

Sprite* CreateSpriteFromScript(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, float pixelsPerUnit, uint32_t extrude, uint32_t meshType,
                               const Vector4f& border)
{
    if (texture == nullptr)
        return nullptr;
    const int32_t width = texture->GetDataWidth(), height = texture->GetDataHeight();
    if (rect.x + rect.width > static_cast<float>(width) || rect.y + rect.height > static_cast<float>(height))
        RaiseArgumentException("Could not create sprite (%f, %f, %f, %f) from a %dx%d texture.", rect.x, rect.y, rect.width, rect.height, width, height);
    if (pixelsPerUnit <= 0)
        RaiseArgumentException("PixelToUnits must be set to a positive non-zero value.");
    Sprite* sprite = Object::Produce<Sprite>(0, kMemBaseObject);
    // Script sprites are never polygons, bring no outline paths and use the negative detail that
    // reaches the generator unchanged.
    sprite->Initialize(texture, rect, pivot, extrude, meshType, border, false, pixelsPerUnit, -1.0f, nullptr);
    sprite->AwakeAfterLoad(kDefaultAwakeFromLoad);
    return sprite;
}

Rectf GetSpriteTextureRectForScript(const Sprite& sprite)
{
    const SpriteRenderData& rd = sprite.GetRenderData();
    if (rd.IsPacked() && !rd.IsRectPacked())
        RaiseOrvexException("Sprite is not rectangle-packed. TextureRect is invalid.");
    return rd.textureRect;
}
