/*
 * Tests boxes, spheres, planes, rays and triangles against each other, and culls arrays of boxes
 * against sets of planes. In the plane tests, a point is outside when the plane's distance plus
 * the dot product with its normal is negative. For the packed tests, PackPlanes first lays the
 * planes out in groups of four, and the rounded count it returns is the one those tests expect.
 * The array cull works on eight, four or one box at a time, depending on the processor and on how
 * many boxes remain.
 */
#include "Runtime/Geometry/Intersection.h"

#include "Runtime/Geometry/BoundingUtils.h"
#include "Runtime/Math/Matrix3x3.h"

#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace intersection_detail
{
// Measures the box corner furthest along the normal; if even that is negative, the whole box is
// outside. With normal (1, 0, 0) and distance 0, a box at x = -3 with extent 1 gives -2 and is
// outside, while one at x = -1 gives 0 and is not.
bool OutsidePlane(const AABB& box, const Plane& p)
{
    const Vector3f& n = p.normal;
    const float dist = p.distance + Dot(n, box.m_Center)
        + std::fabs(n.x) * box.m_Extent.x + std::fabs(n.y) * box.m_Extent.y + std::fabs(n.z) * box.m_Extent.z;
    return dist < 0.0f;
}
} // namespace intersection_detail

// Boxes that only touch do not overlap: centres 0 and 2 with extents 1 and 1 give 2 < 2. The
// negated comparison also makes a NaN return false.
bool AABBsOverlap(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a.m_Center[i] - b.m_Center[i]) < a.m_Extent[i] + b.m_Extent[i]))
            return false;
    return true;
}

// Differs from AABBsOverlap only at equality, so boxes sharing a face, edge or corner count.
bool AABBsOverlapInclusive(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a.m_Center[i] - b.m_Center[i]) <= a.m_Extent[i] + b.m_Extent[i]))
            return false;
    return true;
}

// Touching counts as overlap. A NaN bound fails both comparisons and so does not separate the
// boxes on that axis.
bool MinMaxAABBsOverlap(const MinMaxAABB& a, const MinMaxAABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (a.m_Min[i] > b.m_Max[i] || b.m_Min[i] > a.m_Max[i])
            return false;
    return true;
}

// On false, out is left as it was. Boxes that just touch give a result with zero thickness. out
// may be the same object as a or b, because each corner is computed in full before it is stored
// and the second uses only maxima.
bool IntersectMinMaxAABBs(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out)
{
    if (!MinMaxAABBsOverlap(a, b))
        return false;
    out.m_Min = Vector3f(std::max(a.m_Min.x, b.m_Min.x), std::max(a.m_Min.y, b.m_Min.y), std::max(a.m_Min.z, b.m_Min.z));
    out.m_Max = Vector3f(std::min(a.m_Max.x, b.m_Max.x), std::min(a.m_Max.y, b.m_Max.y), std::min(a.m_Max.z, b.m_Max.z));
    return true;
}

// The comparison is strict, so a sphere that just touches the box, or has radius 0, does not
// intersect.
bool SphereIntersectsAABB(const AABB& box, const Sphere& sphere)
{
    return PointToAABBSqrDistance(sphere.center, box) < sphere.radius * sphere.radius;
}

// Picks among three methods. With non-uniform scale it works in world space, one way for
// perpendicular axes and another for skewed ones. Otherwise it moves the sphere into the box's own
// space and measures the distance there.
bool SphereIntersectsTransformedAABB(const AABB& box, const Matrix4x4f& m, int transformKind, const Sphere& sphere)
{
    const float r2 = sphere.radius * sphere.radius;
    if (transformKind & kNonUniformScaleTransform)
    {
        // v runs from the transformed box centre to the sphere centre. If that centre lies inside
        // the sphere, the shapes meet and the axis work is skipped.
        const Vector3f v = sphere.center - m.MultiplyPoint3(box.m_Center);
        if (SqrMagnitude(v) < r2)
            return true;
        Vector3f axes[3] = { m.GetAxisX(), m.GetAxisY(), m.GetAxisZ() };
        float lengths[3];
        for (int i = 0; i < 3; ++i)
        {
            lengths[i] = Magnitude(axes[i]);
            // An axis scaled to zero stays a zero vector instead of being divided by zero; its dot
            // products and half width are then 0.
            if (lengths[i] > 0.0f)
                axes[i] = axes[i] / lengths[i];
        }
        float largest = 0.0f;
        // Takes the largest absolute cosine over the axis pairs 0-1, 1-2 and 2-0. Near 0 they are
        // perpendicular, which the summed squares below rely on.
        for (int i = 0; i < 3; ++i)
            largest = std::max(largest, std::fabs(Dot(axes[i], axes[(i + 1) % 3])));
        if (largest <= 0.0001f)
        {
            float sum = 0.0f;
            for (int i = 0; i < 3; ++i)
            {
                // This is how far the sphere centre lies beyond the box face along one axis, or 0
                // when it is within. Half width 2 and projection 5 give 3; with 4 on a second axis
                // the sum is 25, so a radius of 5 only touches and is rejected.
                const float s = std::max(0.0f, std::fabs(Dot(v, axes[i])) - std::fabs(box.m_Extent[i] * lengths[i]));
                sum += s * s;
            }
            return sum < r2;
        }
        // Skewed: separate along the normalised face normals of the transformed box.
        Matrix3x3f axisMatrix(axes[0].x, axes[0].y, axes[0].z, axes[1].x, axes[1].y, axes[1].z, axes[2].x, axes[2].y, axes[2].z);
        Matrix3x3f inverse = axisMatrix;
        inverse.Invert();
        float largestSeparation = 0.0f;
        for (int i = 0; i < 3; ++i)
        {
            Vector3f dir(inverse.Get(i, 0), inverse.Get(i, 1), inverse.Get(i, 2));
            const float len = Magnitude(dir);
            // A direction too short to normalise becomes zero. Its separation is then 0, so it
            // cannot reject the sphere.
            dir = len < 0.00001f ? Vector3f(0, 0, 0) : dir / len;
            // The boolean factors select axis i of m with its scale still in it, so halfWidth is
            // in world units.
            const Vector3f column = m.GetAxisX() * (i == 0) + m.GetAxisY() * (i == 1) + m.GetAxisZ() * (i == 2);
            const float halfWidth = std::fabs(box.m_Extent[i] * Dot(column, dir));
            largestSeparation = std::max(largestSeparation, std::fabs(Dot(v, dir)) - halfWidth);
        }
        // The separation is a length, not a square, so it is compared with the plain radius. Only
        // the largest single gap counts here, unlike the sum over axes in the perpendicular case.
        return largestSeparation < sphere.radius;
    }
    // s is the inverse of the uniform scale, read from one axis. Kind 0 skips the square root and
    // takes the axes as unit length.
    float s = 1.0f;
    if (transformKind != 0)
        s = 1.0f / Magnitude(m.GetAxisX());
    const Vector3f local = sphere.center - m.GetPosition();
    const Vector3f rotated(Dot(m.GetAxisX(), local), Dot(m.GetAxisY(), local), Dot(m.GetAxisZ(), local));
    const float radius = s * sphere.radius;
    // The dot products carry the scale once from the axes and once from the world offset, so s * s
    // removes both, while the radius needs s once. At scale 2 an offset of 4 along x gives 8 *
    // 0.25 = 2, and a radius of 6 becomes 3.
    return PointToAABBSqrDistance(rotated * (s * s), box) < radius * radius;
}

// Returns false only if one plane alone has the box wholly outside. A box that straddles planes
// passes, and so can one that lies beyond a corner where two planes meet. With no planes the
// answer is true.
bool AABBInsidePlanes(const AABB& box, const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
        if (intersection_detail::OutsidePlane(box, planes[i]))
            return false;
    return true;
}

bool AABBInsideFrustumPlanes(const AABB& box, const Plane planes[6])
{
    return AABBInsidePlanes(box, planes, 6);
}

// Bit i selects planes[i], so 0b101 tests planes 0 and 2. The loop ends with the last set bit, so
// planes needs to reach only that far, and a mask of 0 gives true.
bool AABBInsidePlanesMasked(const AABB& box, const Plane* planes, uint32_t mask)
{
    for (int i = 0; mask != 0; ++i, mask >>= 1)
        if ((mask & 1u) && intersection_detail::OutsidePlane(box, planes[i]))
            return false;
    return true;
}

// Returns the lane count rounded up to a multiple of four, and out needs a quarter as many groups.
// Six planes give 8 lanes in two groups. A count of 0 or less writes nothing.
int PackPlanes(const Plane* planes, int count, PackedPlanes4* out)
{
    if (count <= 0)
        return 0;
    const int rounded = (count + 3) & ~3;
    for (int i = 0; i < rounded; ++i)
    {
        // Lanes past the end repeat the last plane, so padding cannot alter a result: for six
        // planes, lanes 6 and 7 hold plane 5 again.
        const Plane& p = planes[std::min(i, count - 1)];
        PackedPlanes4& group = out[i >> 2];
        group.nx[i & 3] = p.normal.x;
        group.ny[i & 3] = p.normal.y;
        group.nz[i & 3] = p.normal.z;
        group.d[i & 3] = p.distance;
    }
    return rounded;
}

#if defined(__SSE2__)
// Tests one box against four planes a step and gathers the failures of every group before
// answering. The aligned loads need the arrays in PackedPlanes4 on 16-byte boundaries. Zero groups
// give true.
bool AABBInsidePackedPlanes(const AABB& box, const PackedPlanes4* planes, int roundedCount)
{
    // Clears the sign bit of each lane, which gives the absolute value without a branch.
    const __m128 signMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 cx = _mm_set1_ps(box.m_Center.x), cy = _mm_set1_ps(box.m_Center.y), cz = _mm_set1_ps(box.m_Center.z);
    const __m128 ex = _mm_set1_ps(box.m_Extent.x), ey = _mm_set1_ps(box.m_Extent.y), ez = _mm_set1_ps(box.m_Extent.z);
    __m128 outside = _mm_setzero_ps();
    for (int g = 0; g < roundedCount / 4; ++g)
    {
        const __m128 nx = _mm_load_ps(planes[g].nx), ny = _mm_load_ps(planes[g].ny), nz = _mm_load_ps(planes[g].nz);
        __m128 dist = _mm_load_ps(planes[g].d);
        dist = _mm_add_ps(dist, _mm_mul_ps(nx, cx));
        dist = _mm_add_ps(dist, _mm_mul_ps(ny, cy));
        dist = _mm_add_ps(dist, _mm_mul_ps(nz, cz));
        dist = _mm_add_ps(dist, _mm_mul_ps(_mm_and_ps(nx, signMask), ex));
        dist = _mm_add_ps(dist, _mm_mul_ps(_mm_and_ps(ny, signMask), ey));
        dist = _mm_add_ps(dist, _mm_mul_ps(_mm_and_ps(nz, signMask), ez));
        outside = _mm_or_ps(outside, _mm_cmplt_ps(dist, _mm_setzero_ps()));
    }
    return _mm_movemask_ps(outside) == 0;
}

namespace intersection_detail
{

// One plane's lanes spread over four boxes: the plane's normal, distance and the normal's
// magnitudes, each broadcast.
struct PlaneBroadcastSSE
{
    __m128 nx, ny, nz, d, ax, ay, az;
};

// Two fields of four consecutive boxes (the pair at float offset `field` of each 24-byte box)
// turned into one lane a box each: (first of box 0..3), (second of box 0..3).
inline void LoadFieldPair(const AABB* b, size_t field, __m128& first, __m128& second)
{
    const float* f0 = reinterpret_cast<const float*>(b) + field;
    constexpr size_t kStride = sizeof(AABB) / sizeof(float);
    // low holds the pair of box 0 followed by that of box 1, and high those of boxes 2 and 3. The
    // shuffles then take the even lanes as first and the odd lanes as second.
    const __m128 low = _mm_loadh_pi(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(f0))), reinterpret_cast<const __m64*>(f0 + kStride));
    const __m128 high = _mm_loadh_pi(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(f0 + 2 * kStride))),
                                     reinterpret_cast<const __m64*>(f0 + 3 * kStride));
    first = _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
    second = _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
}
// The stride and the field offsets 0, 2 and 4 count floats from the start of a box, so padding or
// another member would make the loads read wrong values.
static_assert(sizeof(AABB) == 6 * sizeof(float), "the box is its centre and extent, packed");

// The same test eight boxes at a time in 256-bit lanes, for processors with AVX (the same
// single-precision multiplies and adds in the same order, so the same answers): two groups
// of four boxes are moved into lanes as above and joined.
__attribute__((target("avx"))) inline __m256 Join(__m128 low, __m128 high)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
}

// Handles whole groups of eight and returns how many boxes it finished, so the caller must do the
// remainder. planeCount must not exceed the 32 entries of plane. Call it only when s_HasAVX is
// true, since a processor without AVX cannot run it.
__attribute__((target("avx"))) size_t CullEightAtATime(const AABB* boxes, size_t count, const PlaneBroadcastSSE* planes, int planeCount,
                                                       uint8_t* visible)
{
    struct PlaneAVX
    {
        __m256 nx, ny, nz, d, ax, ay, az;
    };
    PlaneAVX plane[32];
    for (int k = 0; k < planeCount; ++k)
    {
        const PlaneBroadcastSSE& p = planes[k];
        plane[k] = PlaneAVX{ Join(p.nx, p.nx), Join(p.ny, p.ny), Join(p.nz, p.nz), Join(p.d, p.d), Join(p.ax, p.ax), Join(p.ay, p.ay), Join(p.az, p.az) };
    }
    size_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        __m128 f[2][6];
        for (int h = 0; h < 2; ++h)
        {
            // The offsets 0, 2 and 4 fetch centre x and y, then centre z with extent x, then
            // extent y and z. h chooses the lower or upper four boxes.
            LoadFieldPair(boxes + i + 4 * h, 0, f[h][0], f[h][1]);
            LoadFieldPair(boxes + i + 4 * h, 2, f[h][2], f[h][3]);
            LoadFieldPair(boxes + i + 4 * h, 4, f[h][4], f[h][5]);
        }
        const __m256 cx = Join(f[0][0], f[1][0]), cy = Join(f[0][1], f[1][1]), cz = Join(f[0][2], f[1][2]);
        const __m256 ex = Join(f[0][3], f[1][3]), ey = Join(f[0][4], f[1][4]), ez = Join(f[0][5], f[1][5]);
        __m256 outside = _mm256_setzero_ps();
        for (int k = 0; k < planeCount; ++k)
        {
            const PlaneAVX& p = plane[k];
            __m256 dist = _mm256_add_ps(p.d, _mm256_mul_ps(p.nx, cx));
            __m256 radius = _mm256_mul_ps(p.ax, ex);
            dist = _mm256_add_ps(dist, _mm256_mul_ps(p.ny, cy));
            radius = _mm256_add_ps(radius, _mm256_mul_ps(p.ay, ey));
            dist = _mm256_add_ps(dist, _mm256_mul_ps(p.nz, cz));
            radius = _mm256_add_ps(radius, _mm256_mul_ps(p.az, ez));
            // The ordered comparison is false for NaN, so such a box stays visible, as in the
            // four-box loop.
            outside = _mm256_or_ps(outside, _mm256_cmp_ps(_mm256_add_ps(dist, radius), _mm256_setzero_ps(), _CMP_LT_OQ));
        }
        // Bit b belongs to box i + b and is set if any plane had that box outside.
        const int mask = _mm256_movemask_ps(outside);
        for (int b = 0; b < 8; ++b)
            visible[i + b] = ((mask >> b) & 1) == 0;
    }
    return i;
}

// Asked once during start-up, so the cull does not query the processor on each call.
const bool s_HasAVX = __builtin_cpu_supports("avx");
} // namespace intersection_detail

// Writes 1 or 0 to visible for each of the count boxes, so that array must hold count entries.
void CullAABBsWithPackedPlanes(const AABB* boxes, size_t count, const PackedPlanes4* planes, int roundedCount, uint8_t* visible)
{
    using namespace intersection_detail;
    const __m128 signMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const int groupCount = roundedCount / 4;
    // Eight groups are 32 planes, the capacity of the local plane array here and in
    // CullEightAtATime. Larger sets go one box at a time.
    if (groupCount > 8)
    {
        for (size_t i = 0; i < count; ++i)
            visible[i] = AABBInsidePackedPlanes(boxes[i], planes, roundedCount);
        return;
    }
    // Four boxes at a time, one plane a step: the boxes' centres and extents are moved into
    // lanes once, and each plane is then multiplies and adds with no shuffle. A lane that
    // repeats the one before (the padding PackPlanes fills the last group with) is tested once.
    PlaneBroadcastSSE plane[32];
    int planeCount = 0;
    for (int g = 0; g < groupCount; ++g)
        for (int l = 0; l < 4; ++l)
        {
            const float nx = planes[g].nx[l], ny = planes[g].ny[l], nz = planes[g].nz[l], d = planes[g].d[l];
            if (planeCount > 0)
            {
                // Steps back one lane, crossing into the previous group when l is 0. Only
                // neighbours are compared, so equal planes further apart are both kept, at the
                // cost of a repeated test. Six packed planes fill 8 lanes and leave planeCount at
                // 6.
                const int pg = (g * 4 + l - 1) / 4, pl = (g * 4 + l - 1) % 4;
                if (planes[pg].nx[pl] == nx && planes[pg].ny[pl] == ny && planes[pg].nz[pl] == nz && planes[pg].d[pl] == d)
                    continue;
            }
            PlaneBroadcastSSE& p = plane[planeCount++];
            p.nx = _mm_set1_ps(nx);
            p.ny = _mm_set1_ps(ny);
            p.nz = _mm_set1_ps(nz);
            p.d = _mm_set1_ps(d);
            p.ax = _mm_and_ps(p.nx, signMask);
            p.ay = _mm_and_ps(p.ny, signMask);
            p.az = _mm_and_ps(p.nz, signMask);
        }
    // Each stage continues from i. Of 11 boxes, the AVX stage takes 8 and the last loop 3; without
    // AVX the four-box loop takes the 8.
    size_t i = s_HasAVX ? CullEightAtATime(boxes, count, plane, planeCount, visible) : 0;
    for (; i + 4 <= count; i += 4)
    {
        __m128 cx, cy, cz, ex, ey, ez;
        LoadFieldPair(boxes + i, 0, cx, cy);
        LoadFieldPair(boxes + i, 2, cz, ex);
        LoadFieldPair(boxes + i, 4, ey, ez);
        __m128 outside = _mm_setzero_ps();
        for (int k = 0; k < planeCount; ++k)
        {
            const PlaneBroadcastSSE& p = plane[k];
            __m128 dist = _mm_add_ps(p.d, _mm_mul_ps(p.nx, cx));
            __m128 radius = _mm_mul_ps(p.ax, ex);
            dist = _mm_add_ps(dist, _mm_mul_ps(p.ny, cy));
            radius = _mm_add_ps(radius, _mm_mul_ps(p.ay, ey));
            dist = _mm_add_ps(dist, _mm_mul_ps(p.nz, cz));
            radius = _mm_add_ps(radius, _mm_mul_ps(p.az, ez));
            // Adding the radius to the centre distance gives the furthest corner, the same
            // quantity that OutsidePlane checks.
            outside = _mm_or_ps(outside, _mm_cmplt_ps(_mm_add_ps(dist, radius), _mm_setzero_ps()));
        }
        const int mask = _mm_movemask_ps(outside);
        visible[i] = (mask & 1) == 0;
        visible[i + 1] = (mask & 2) == 0;
        visible[i + 2] = (mask & 4) == 0;
        visible[i + 3] = (mask & 8) == 0;
    }
    for (; i < count; ++i)
        visible[i] = AABBInsidePackedPlanes(boxes[i], planes, roundedCount);
}

// The sphere is outside once its centre is more than a radius behind a plane; exactly touching
// still counts as inside. Normals must have unit length for the distance and the radius to be
// comparable.
bool SphereInsidePackedPlanes(const Sphere& sphere, const PackedPlanes4* planes, int roundedCount)
{
    const __m128 cx = _mm_set1_ps(sphere.center.x), cy = _mm_set1_ps(sphere.center.y), cz = _mm_set1_ps(sphere.center.z);
    const __m128 negRadius = _mm_set1_ps(-sphere.radius);
    __m128 outside = _mm_setzero_ps();
    for (int g = 0; g < roundedCount / 4; ++g)
    {
        __m128 dist = _mm_load_ps(planes[g].d);
        dist = _mm_add_ps(dist, _mm_mul_ps(_mm_load_ps(planes[g].nx), cx));
        dist = _mm_add_ps(dist, _mm_mul_ps(_mm_load_ps(planes[g].ny), cy));
        dist = _mm_add_ps(dist, _mm_mul_ps(_mm_load_ps(planes[g].nz), cz));
        outside = _mm_or_ps(outside, _mm_cmplt_ps(dist, negRadius));
    }
    return _mm_movemask_ps(outside) == 0;
}
#else
void CullAABBsWithPackedPlanes(const AABB* boxes, size_t count, const PackedPlanes4* planes, int roundedCount, uint8_t* visible)
{
    for (size_t i = 0; i < count; ++i)
        visible[i] = AABBInsidePackedPlanes(boxes[i], planes, roundedCount);
}

// Portable form: the same lanes, written so that the compiler can vectorise them.
bool AABBInsidePackedPlanes(const AABB& box, const PackedPlanes4* planes, int roundedCount)
{
    // Leaves after the first group with a failing lane, but finishes the four lanes of that group
    // so that the inner loop has no branch.
    for (int g = 0; g < roundedCount / 4; ++g)
    {
        bool outside = false;
        for (int l = 0; l < 4; ++l)
        {
            const PackedPlanes4& p = planes[g];
            const float dist = p.d[l] + p.nx[l] * box.m_Center.x + p.ny[l] * box.m_Center.y + p.nz[l] * box.m_Center.z
                + std::fabs(p.nx[l]) * box.m_Extent.x + std::fabs(p.ny[l]) * box.m_Extent.y + std::fabs(p.nz[l]) * box.m_Extent.z;
            outside |= dist < 0.0f;
        }
        if (outside)
            return false;
    }
    return true;
}

bool SphereInsidePackedPlanes(const Sphere& sphere, const PackedPlanes4* planes, int roundedCount)
{
    for (int g = 0; g < roundedCount / 4; ++g)
    {
        bool outside = false;
        for (int l = 0; l < 4; ++l)
        {
            const PackedPlanes4& p = planes[g];
            outside |= p.d[l] + p.nx[l] * sphere.center.x + p.ny[l] * sphere.center.y + p.nz[l] * sphere.center.z < -sphere.radius;
        }
        if (outside)
            return false;
    }
    return true;
}
#endif

// Looks only at planes the point is behind and returns the smallest depth as a positive number.
// Distances of -3, -0.5 and 2 give 0.5. A point behind none of them, or exactly on one, gives 0.
float PointPlanesPenetration(const Vector3f& point, const Plane* planes, int count)
{
    bool found = false;
    float best = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float d = planes[i].GetDistanceToPoint(point);
        // Among negative distances the greater one is nearer its plane; found lets the first
        // replace the starting 0.
        if (d < 0.0f && (!found || d > best))
        {
            best = d;
            found = true;
        }
    }
    return found ? -best : 0.0f;
}

// Solves for the hit as weights u of b and v of c plus a distance along the ray. Triangles are hit
// from either side, since only the size of det is checked. outT is written only on success and
// counts multiples of ray.direction, so it is a length only if that is a unit vector.
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& outT)
{
    const Vector3f e1 = b - a;
    const Vector3f e2 = c - a;
    const Vector3f p = Cross(ray.direction, e2);
    const float det = Dot(e1, p);
    // A det near 0 means that the ray runs parallel to the triangle or that the triangle has no
    // area. The limit is absolute, so it also depends on the size of the triangle and the length
    // of the direction.
    if (std::fabs(det) < 0.000001f)
        return false;
    const float invDet = 1.0f / det;
    const Vector3f t = ray.origin - a;
    const float u = Dot(t, p) * invDet;
    if (u < 0.0f || u > 1.0f)
        return false;
    const Vector3f q = Cross(t, e1);
    const float v = Dot(ray.direction, q) * invDet;
    // u and v non-negative with a sum of at most 1 keep the point inside, edges and corners
    // included.
    if (v < 0.0f || u + v > 1.0f)
        return false;
    const float distance = Dot(e2, q) * invDet;
    if (distance < 0.0f)
        return false;
    outT = distance;
    return true;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    float t;
    return IntersectRayTriangle(ray, a, b, c, t);
}

// From (0, 5, 0) along (0, -1, 0) to a plane with normal (0, 1, 0) and distance -2, outT is -(5 -
// 2) / -1 = 3. A ray starting on the plane gives 0 and returns false.
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& outT)
{
    const float denominator = Dot(ray.direction, plane.normal);
    if (std::fabs(denominator) <= 0.000001f)
        return false;
    // outT is stored before its sign is checked, so a plane behind the origin returns false with a
    // negative value in it. Only the near-parallel exit leaves it untouched.
    outT = -(Dot(ray.origin, plane.normal) + plane.distance) / denominator;
    return outT > 0.0f;
}

// Both end points count as hits. A segment parallel to the plane gives false even when it lies in
// it, and outPoint is written only on success.
bool IntersectSegmentPlane(const Vector3f& p0, const Vector3f& p1, const Plane& plane, Vector3f& outPoint)
{
    const Vector3f d = p1 - p0;
    const float denominator = Dot(d, plane.normal);
    if (std::fabs(denominator) <= 0.000001f)
        return false;
    const float t = -(Dot(p0, plane.normal) + plane.distance) / denominator;
    if (t < 0.0f || t > 1.0f)
        return false;
    outPoint = p0 + d * t;
    return true;
}

// The cross product's length is the area of the parallelogram on two edges, hence the half. The
// order of the corners does not matter, and corners on one line give 0.
float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return Magnitude(Cross(b - a, c - a)) * 0.5f;
}
