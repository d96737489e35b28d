// The shape module's mesh sources: which mesh a source resolves to, the table of its
// triangles by area with the submesh colours, what one update holds of it, and the triangle
// sort. Main thread, except the sort (any thread).
#include "Runtime/ParticleModules/ShapeModule.h"

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Meshes/Data/VertexChannels.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/SkinSnapshot.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/TriangleStrip.h"
#include "Runtime/Objects/ObjectUserList.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/Shading/Material.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace shapemeshsource_detail
{
constexpr Color32 kWhite(255, 255, 255, 255);
// Ranges of this many records or fewer are finished by insertion sort.
constexpr ptrdiff_t kInsertionSortLimit = 31;
// Submesh counts up to this many live on the stack during a rebuild.
constexpr size_t kStackCounts = 499;

// ---- The triangle sort -----------------------------------------------------------------------
// Largest area first: an introspective quicksort with three-way partitioning.

inline bool Before(const MeshTriangle& a, const MeshTriangle& b) { return a.area > b.area; }

// Shifts only past strictly smaller areas, so equal ones keep their order. Areas 1, 3, 2 become 3,
// 1, 2 and then 3, 2, 1. Zero or one record is left as it is.
void InsertionSort(MeshTriangle* x, ptrdiff_t n)
{
    for (ptrdiff_t i = 1; i < n; ++i)
    {
        const MeshTriangle v = x[i];
        ptrdiff_t j = i;
        for (; j > 0 && Before(v, x[j - 1]); --j)
            x[j] = x[j - 1];
        x[j] = v;
    }
}

// With Before as the order the heap's top is the smallest area, and sort_heap moves the tops to
// the back, which leaves the largest first. It bounds the worst case when IntroSort's budget runs
// out.
void HeapSort(MeshTriangle* x, ptrdiff_t n)
{
    std::make_heap(x, x + n, Before);
    std::sort_heap(x, x + n, Before);
}

// Returns the position of the middle record, not its area. For areas 5, 9, 7 at a, b, c the first
// two tests fail, 9 comes before 7, and c is returned.
ptrdiff_t MedianOfThree(const MeshTriangle* x, ptrdiff_t a, ptrdiff_t b, ptrdiff_t c)
{
    if (Before(x[a], x[b]))
        return Before(x[b], x[c]) ? b : (Before(x[a], x[c]) ? c : a);
    return Before(x[a], x[c]) ? a : (Before(x[b], x[c]) ? c : b);
}

// Longer ranges take the median of three medians. For n = 80, s is 10 and the samples are 0, 10,
// 20, then 30, 40, 50, then 59, 69, 79, all inside the range.
ptrdiff_t ChoosePivot(const MeshTriangle* x, ptrdiff_t n)
{
    const ptrdiff_t mid = n / 2, last = n - 1;
    if (n <= 64)
        return MedianOfThree(x, 0, mid, last);
    const ptrdiff_t s = n / 8;
    return MedianOfThree(x, MedianOfThree(x, 0, s, 2 * s), MedianOfThree(x, mid - s, mid, mid + s), MedianOfThree(x, last - 2 * s, last - s, last));
}

// The two ranges must not overlap; the callers make sure by limiting n to the shorter of the two
// neighbouring blocks.
void SwapRanges(MeshTriangle* a, MeshTriangle* b, ptrdiff_t n)
{
    for (ptrdiff_t i = 0; i < n; ++i)
        std::swap(a[i], b[i]);
}

// Each pass partitions around a pivot, recurses into the smaller side and loops on the larger one,
// so the stack depth stays logarithmic in n. The budget limits how many passes may go by before
// the rest is left to HeapSort.
void IntroSort(MeshTriangle* x, ptrdiff_t n, ptrdiff_t budget)
{
    while (n > kInsertionSortLimit)
    {
        if (budget < 1)
        {
            HeapSort(x, n);
            return;
        }
        // Taken by value, because the swaps below move the pivot's record.
        const MeshTriangle v = x[ChoosePivot(x, n)];
        // Records equal to the pivot are gathered at both ends while scanning, then swapped
        // to the middle; neither side recurses into them.
        ptrdiff_t a = 0, b = 0, c = n - 1, d = n - 1;
        // While scanning, [0, a) and (d, n) hold records equal to the pivot, [a, b) larger areas
        // and (c, d] smaller ones; [b, c] is still unread. The loop ends with b = c + 1.
        for (;;)
        {
            for (; b <= c && !Before(v, x[b]); ++b)
                if (!Before(x[b], v))
                    std::swap(x[a++], x[b]);
            for (; c >= b && !Before(x[c], v); --c)
                if (!Before(v, x[c]))
                    std::swap(x[c], x[d--]);
            if (b > c)
                break;
            std::swap(x[b++], x[c--]);
        }
        // Swapping only the shorter of the equal block and its neighbour is enough to bring the
        // equal records to the middle, since the order inside a block doesn't matter.
        const ptrdiff_t front = std::min(a, b - a);
        SwapRanges(x, x + b - front, front);
        const ptrdiff_t back = std::min(d - c, n - 1 - d);
        SwapRanges(x + b, x + n - back, back);
        // The larger areas now fill the first left places and the smaller ones the last right
        // places. With n = 40, a = 2, b = 20, c = 19 and d = 37 both sides hold 18 and the 4 equal
        // records between them are done.
        const ptrdiff_t left = b - a, right = d - c;
        MeshTriangle* rightStart = x + n - right;
        if (left < right)
        {
            IntroSort(x, left, left);
            x = rightStart;
            n = right;
        }
        else
        {
            IntroSort(rightStart, right, right);
            n = left;
        }
        // Cuts the budget to about three quarters: 100, 75, 55, 40. It reaches zero after a
        // logarithmic number of passes, however uneven the splits are.
        budget = budget / 2 + budget / 4;
    }
    InsertionSort(x, n);
}

// ---- Tables ----------------------------------------------------------------------------------

bool Selected(const ShapeModule& shape, uint32_t subMesh) { return !shape.useMeshMaterialIndex || int64_t(subMesh) == int64_t(shape.meshMaterialIndex); }

// Half the length of the cross product of two edges: (0,0,0), (2,0,0), (0,3,0) give a cross
// product of length 6 and area 3. A degenerate triangle gives 0. The stride is in bytes, and
// nothing is checked here, so RebuildTriangleTable checks the format and the indices first.
float TriangleArea(const uint8_t* positions, uint32_t stride, uint32_t i0, uint32_t i1, uint32_t i2)
{
    const float* a = reinterpret_cast<const float*>(positions + size_t(i0) * stride);
    const float* b = reinterpret_cast<const float*>(positions + size_t(i1) * stride);
    const float* c = reinterpret_cast<const float*>(positions + size_t(i2) * stride);
    const float ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
    const float vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
    const float cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
    return 0.5f * std::sqrt(cx * cx + cy * cy + cz * cz);
}

// Lets the later area pass read positions without testing each index. An empty submesh passes.
bool IndicesBelow(const uint16_t* indices, uint32_t count, uint32_t vertexCount)
{
    for (uint32_t i = 0; i < count; ++i)
        if (indices[i] >= vertexCount)
            return false;
    return true;
}

// Null for a plain mesh source, as well as for a renderer reference that doesn't resolve to the
// expected type.
Renderer* SourceRenderer(const ShapeModule& shape)
{
    if (shape.type == ShapeModule::kMeshRendererSource)
        return dynamic_pptr_cast<MeshRenderer>(static_cast<Object*>(shape.meshRenderer));
    if (shape.type == ShapeModule::kSkinnedMeshRendererSource)
        return dynamic_pptr_cast<SkinnedMeshRenderer>(static_cast<Object*>(shape.skinnedMeshRenderer));
    return nullptr;
}

// The mesh the source gives now (null for none), and whether its reference resolves.
Mesh* CurrentSourceMesh(const ShapeModule& shape, bool& resolves)
{
    if (shape.type == ShapeModule::kMeshRendererSource)
    {
        MeshRenderer* r = dynamic_pptr_cast<MeshRenderer>(static_cast<Object*>(shape.meshRenderer));
        // A renderer without a mesh still counts as resolved, so the caller can tell "no mesh at
        // present" from "no renderer"; both return null.
        resolves = r != nullptr;
        return r != nullptr ? r->GetCachedMesh() : nullptr;
    }
    if (shape.type == ShapeModule::kSkinnedMeshRendererSource)
    {
        SkinnedMeshRenderer* r = dynamic_pptr_cast<SkinnedMeshRenderer>(static_cast<Object*>(shape.skinnedMeshRenderer));
        resolves = r != nullptr;
        return r != nullptr ? r->GetCachedMesh() : nullptr;
    }
    Mesh* m = dynamic_pptr_cast<Mesh>(static_cast<Object*>(shape.mesh));
    resolves = m != nullptr;
    return m;
}
} // namespace shapemeshsource_detail

// The first budget is the record count itself. Records of equal area may end up in any order among
// themselves.
void SortMeshTrianglesByArea(MeshTriangle* triangles, size_t count)
{
    if (count > 1)
        shapemeshsource_detail::IntroSort(triangles, ptrdiff_t(count), ptrdiff_t(count));
}

ShapeMeshSource::ShapeMeshSource()
    : resolvedMesh(nullptr), owner(nullptr), userLink(nullptr), triangleTable(kMemParticles), totalTriangleArea(0.0f), submeshColors(kMemParticles),
      tableVertexCount(0), meshData(nullptr), skinSnapshot(nullptr)
{
}

// Copies nothing. The destructor gives up the mesh data and the skin snapshot, so sharing those
// pointers would give them up twice. A copy needs its owner set and its mesh resolved again.
ShapeMeshSource::ShapeMeshSource(const ShapeMeshSource&) : ShapeMeshSource() {}

// Gives up whatever a PrepareMeshSource without its ReleaseMeshSource still holds.
ShapeMeshSource::~ShapeMeshSource()
{
    if (meshData != nullptr)
        meshData->Release();
    DestroySkinSnapshot(skinSnapshot);
}

void ShapeModule::SetMeshSourceOwner(ParticleSystem& system, ObjectUserLink& userLink)
{
    meshSource.owner = &system;
    meshSource.userLink = &userLink;
}

// The order matters: the link leaves its former mesh first, the owner must be set before resolving
// because ResolveMeshSource registers the link with the mesh it finds, and Reseed runs once the
// mesh and its table are in place.
void ShapeModule::ReseedOnAwake(ParticleSystem& system, ObjectUserLink& userLink, const ParticleSystemSettings& settings)
{
    userLink.Unlink();
    SetMeshSourceOwner(system, userLink);
    ResolveMeshSource();
    Reseed(settings);
}

void ShapeModule::ResolveMeshSource()
{
    using namespace shapemeshsource_detail;
    Mesh* found = nullptr;
    // Stays a zero box at the origin when the source gives nothing.
    AABB box(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    if (type == kMeshRendererSource || type == kSkinnedMeshRendererSource)
    {
        if (Renderer* r = SourceRenderer(*this))
        {
            bool resolves = false;
            found = CurrentSourceMesh(*this, resolves);
            // Renderer sources use world bounds, and do so even when the renderer has no mesh,
            // while a plain mesh below uses the local box of its first submesh.
            box = r->GetWorldBounds();
        }
    }
    else
    {
        found = dynamic_pptr_cast<Mesh>(static_cast<Object*>(mesh));
        if (found != nullptr && found->GetSubMeshCount() != 0)
            box = found->GetSubMesh(0).localAABB;
    }
    meshSource.resolvedMesh = found;
    resolvedMeshCenter = box.m_Center;
    resolvedMeshExtent = box.m_Extent;
    if (found != nullptr)
    {
        if (meshSource.userLink != nullptr)
            found->GetObjectUsers().AddUser(*meshSource.userLink);
        // Must come before the rebuild, which picks submeshes by this index.
        ClampMaterialIndex();
    }
    // Also runs without a mesh, to empty the table left by the previous one.
    RebuildTriangleTable();
}

void ShapeModule::ClampMaterialIndex()
{
    // Without a mesh there is no limit to clamp to, so the set index is kept.
    if (meshSource.resolvedMesh == nullptr)
        return;
    // Without submeshes the index ends at -1, selecting none.
    const int32_t last = int32_t(meshSource.resolvedMesh->GetSubMeshCount()) - 1;
    // With three submeshes 7 becomes 2 and -4 becomes 0. The upper limit is applied last so that
    // -1 wins over 0 when there are none.
    meshMaterialIndex = std::min(std::max(meshMaterialIndex, int32_t(0)), last);
}

// Runs in two passes over the selected submeshes: the first checks each one and counts its
// triangles, the second fills a table of exactly that size. Nothing is written to the table until
// every selected submesh has passed, so a rejected mesh leaves an empty table, not a partial one.
void ShapeModule::RebuildTriangleTable()
{
    using namespace shapemeshsource_detail;
    ShapeMeshSource& src = meshSource;
    auto empty = [&src]() {
        src.triangleTable.resize_uninitialized(0);
        src.submeshColors.resize_uninitialized(0);
        src.totalTriangleArea = 0.0f;
        src.tableVertexCount = 0;
    };
    Mesh* const source = src.resolvedMesh;
    if (source == nullptr)
    {
        empty();
        return;
    }
    // Dropping the mesh as well keeps PrepareMeshSource from acquiring data that has no table.
    auto unusable = [&src, &empty]() {
        src.resolvedMesh = nullptr;
        empty();
    };
    const SharedMeshData& data = source->GetMeshData();
    const uint32_t subMeshCount = source->GetSubMeshCount();
    const uint32_t vertexCount = data.GetVertexCount();
    // Indices are 16 bits wide, hence two bytes each; 64-bit arithmetic keeps the range test below
    // from wrapping.
    const uint64_t indexBytes = uint64_t(data.GetIndexCount()) * 2u;
    // Positions are read as three floats; another position format makes the mesh unusable.
    const ChannelInfo& positionChannel = data.m_VertexData.GetChannel(kShaderChannelVertex);
    uint32_t stride = 0;
    const uint8_t* positions = data.m_VertexData.GetChannelPointer(kShaderChannelVertex, 0, &stride);
    const bool positionsUsable = positions != nullptr && positionChannel.format == kChannelFormatFloat && positionChannel.dimension >= 3;

    // Only the entries of selected submeshes are ever set, so the second pass must skip by the
    // same Selected test.
    uint32_t stackCounts[kStackCounts];
    dynamic_array<uint32_t> heapCounts(kMemTempAlloc);
    uint32_t* counts = stackCounts;
    if (subMeshCount > kStackCounts)
    {
        heapCounts.resize_uninitialized(subMeshCount);
        counts = heapCounts.data();
    }
    size_t total = 0;
    uint32_t slots = 0;
    for (uint32_t i = 0; i < subMeshCount; ++i)
    {
        if (!Selected(*this, i))
            continue;
        const SubMesh& sub = source->GetSubMesh(i);
        const uint16_t* indices = source->GetSubMeshIndexPointer(i);
        // Index data that does not lie wholly in the buffer, or that names a vertex the mesh
        // does not have, makes the mesh unusable as a list or strip of another topology does.
        if (indices == nullptr || uint64_t(sub.firstByte) + uint64_t(sub.indexCount) * 2u > indexBytes || (sub.topology != 0 && sub.topology != 1) ||
            !positionsUsable || !IndicesBelow(indices, sub.indexCount, vertexCount))
        {
            unusable();
            return;
        }
        // Topology 0 is a triangle list, where leftover indices are dropped (7 indices give 2
        // triangles), and 1 is a strip.
        counts[i] = sub.topology == 0 ? sub.indexCount / 3 : CountTrianglesInStrip(indices, sub.indexCount);
        total += counts[i];
        // A selected submesh takes a slot even when it has no triangles.
        ++slots;
    }

    src.triangleTable.resize_uninitialized(total);
    src.totalTriangleArea = 0.0f;
    src.tableVertexCount = vertexCount;
    MeshTriangle* out = src.triangleTable.data();
    dynamic_array<uint16_t> expanded(kMemTempAlloc);
    // Numbers the selected submeshes without gaps, which is not the submesh index: if only submesh
    // 2 is selected, its triangles carry slot 0. UpdateSubmeshColors counts in the same way.
    uint16_t slot = 0;
    for (uint32_t i = 0; i < subMeshCount; ++i)
    {
        if (!Selected(*this, i))
            continue;
        const SubMesh& sub = source->GetSubMesh(i);
        const uint16_t* indices = source->GetSubMeshIndexPointer(i);
        if (sub.topology == 1)
        {
            // One buffer serves all the strips, so it is emptied before each. The expanded list
            // must hold the counts[i] triangles found in the first pass.
            expanded.resize_uninitialized(0);
            expanded.reserve(size_t(counts[i]) * 3);
            Destripify(indices, sub.indexCount, expanded);
            indices = expanded.data();
        }
        float sum = 0.0f;
        for (uint32_t k = 0; k < counts[i]; ++k)
        {
            const uint16_t i0 = indices[3 * k], i1 = indices[3 * k + 1], i2 = indices[3 * k + 2];
            const float area = TriangleArea(positions, stride, i0, i1, i2);
            *out++ = MeshTriangle{ area, i0, i1, i2, slot };
            sum += area;
        }
        src.totalTriangleArea += sum;
        ++slot;
    }
    expanded.clear();
    // White until the materials' colours are read (and for good without the mesh colours).
    src.submeshColors.resize_uninitialized(slots);
    std::fill(src.submeshColors.begin(), src.submeshColors.end(), kWhite);
    // Whole records move, so each triangle keeps its slot and still finds its submesh colour after
    // sorting.
    SortMeshTrianglesByArea(src.triangleTable.data(), src.triangleTable.size());
}

// Writes one colour per selected submesh, in slot order. With mesh colours off it returns early
// and leaves the colours as they are.
void ShapeModule::UpdateSubmeshColors()
{
    using namespace shapemeshsource_detail;
    Mesh* const source = meshSource.resolvedMesh;
    if (!useMeshColors || source == nullptr)
        return;
    static const FastPropertyName kColor("_Color");
    static const FastPropertyName kTintColor("_TintColor");
    Renderer* renderer = SourceRenderer(*this);
    const uint32_t subMeshCount = source->GetSubMeshCount();
    size_t s = 0;
    // The second limit keeps writes inside the colour array, which was sized when the table was
    // built.
    for (uint32_t i = 0; i < subMeshCount && s < meshSource.submeshColors.size(); ++i)
    {
        if (!Selected(*this, i))
            continue;
        // White remains when there is no renderer, no material at this index, or neither property;
        // _Color wins over _TintColor when a material has both.
        Color32 colour = kWhite;
        if (renderer != nullptr && int32_t(i) < renderer->GetMaterialCount())
        {
            if (Material* material = PPtr<Material>(renderer->GetMaterial(int32_t(i))))
            {
                if (material->HasProperty(kColor))
                    colour = ToColor32(material->GetColor(kColor));
                else if (material->HasProperty(kTintColor))
                    colour = ToColor32(material->GetColor(kTintColor));
            }
        }
        meshSource.submeshColors[s++] = colour;
    }
}

// Takes hold of what an update reads and is paired with ReleaseMeshSource. Mesh data that is
// already held means the source is prepared, so the call returns at once.
void ShapeModule::PrepareMeshSource(const Matrix4x4f& worldToLocal)
{
    using namespace shapemeshsource_detail;
    if (!IsMeshShape() || meshSource.meshData != nullptr)
        return;
    bool resolves = false;
    Mesh* current = CurrentSourceMesh(*this, resolves);
    // Catches a changed or lost reference as well as a renderer that now has another mesh. A mesh
    // the table rebuild rejected was reset to null, so it differs here too and is tried again.
    if (!resolves || current != meshSource.resolvedMesh)
    {
        meshSource.resolvedMesh = nullptr;
        resolvedMeshCenter = resolvedMeshExtent = Vector3f(0.0f, 0.0f, 0.0f);
        ResolveMeshSource();
    }
    else if (meshSource.resolvedMesh == nullptr)
        ResolveMeshSource();
    if (meshSource.resolvedMesh != nullptr)
    {
        meshSource.meshData = meshSource.resolvedMesh->AcquireSharedMeshData();
        // Read again at each preparation, since a material's colour can change while the mesh
        // stays the same.
        UpdateSubmeshColors();
    }
    if (type == kSkinnedMeshRendererSource)
        if (SkinnedMeshRenderer* r = dynamic_pptr_cast<SkinnedMeshRenderer>(static_cast<Object*>(skinnedMeshRenderer)))
            meshSource.skinSnapshot = r->CreateSkinSnapshot(worldToLocal);
}

// Clearing the pointers makes a second call harmless and lets the next PrepareMeshSource get past
// its early return.
void ShapeModule::ReleaseMeshSource()
{
    if (meshSource.meshData != nullptr)
    {
        meshSource.meshData->Release();
        meshSource.meshData = nullptr;
    }
    if (meshSource.skinSnapshot != nullptr)
    {
        DestroySkinSnapshot(meshSource.skinSnapshot);
        meshSource.skinSnapshot = nullptr;
    }
}

// Drops only the pointer; the table, the colours and any held mesh data stay. With a null mesh,
// either branch of the next full PrepareMeshSource resolves the source again.
void ShapeModule::ForgetMesh() { meshSource.resolvedMesh = nullptr; }

// The link is null until SetMeshSourceOwner has run. The resolved mesh pointer is left alone.
void ShapeModule::UnlinkFromMesh()
{
    if (meshSource.userLink != nullptr)
        meshSource.userLink->Unlink();
}
