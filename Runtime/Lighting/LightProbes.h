// LightProbes (class 258): the baked light probes of the loaded scenes: positions, second-order
// harmonics and light occlusion per probe, the tetrahedralization the probe walk runs over
// (Runtime/Lighting/LightProbeInterpolation.h) and the probe-set index. Pure data, filled by a
// read and never edited afterwards except for the installed realtime coefficients. Every read
// checks the indices job threads will follow: damaged data keeps its probes but loses its
// tetrahedra. Main thread; the arrays are read by jobs between reads.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/Hash128.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Objects/Component.h"

// 3 rows by 4 columns, stored column by column: element (r, c) is m[3c + r]. Serialized row by
// row as "e00" ... "e23".
struct Matrix3x4f
{
    float m[12];

    float Get(int row, int column) const { return m[3 * column + row]; }
    float& Get(int row, int column) { return m[3 * column + row]; }

    static const char* GetTypeString() { return "Matrix3x4f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct Tetrahedron
{
    // A negative indices[3] marks an outer cell extending from hull probes 0-2 along their
    // hull rays: -1 solves a cubic, any other negative value a quadratic.
    int32_t indices[4];
    int32_t neighbors[4];
    Matrix3x4f matrix;

    bool IsOuterCell() const { return indices[3] < 0; }

    static const char* GetTypeString() { return "Tetrahedron"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ProbeSetTetrahedralization
{
    dynamic_array<Tetrahedron> m_Tetrahedra{ kMemRenderer };
    dynamic_array<Vector3f> m_HullRays{ kMemRenderer }; // by probe index

    static const char* GetTypeString() { return "ProbeSetTetrahedralization"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ProbeSetIndex
{
    Hash128 m_Hash;
    int32_t m_Offset = 0;
    int32_t m_Size = 0;

    static const char* GetTypeString() { return "ProbeSetIndex"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One entry of the sorted map from a probe set's hash to its index in m_ProbeSets.
struct ProbeSetMapEntry
{
    Hash128 first;
    int32_t second = 0;

    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct LightProbeData
{
    ProbeSetTetrahedralization m_Tetrahedralization;
    dynamic_array<ProbeSetIndex> m_ProbeSets{ kMemRenderer };
    dynamic_array<Vector3f> m_Positions{ kMemRenderer };
    dynamic_array<ProbeSetMapEntry> m_NonTetrahedralizedProbeSetIndexMap{ kMemRenderer }; // sorted by key

    uint32_t GetProbeCount() const { return static_cast<uint32_t>(m_Positions.size()); }
    uint32_t GetTetrahedronCount() const { return static_cast<uint32_t>(m_Tetrahedralization.m_Tetrahedra.size()); }

    static const char* GetTypeString() { return "LightProbeData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Up to four lights that can occlude a probe; unused slots hold (-1, 1.0, -1).
struct LightProbeOcclusion
{
    static constexpr int kSlotCount = 4;
    int32_t m_ProbeOcclusionLightIndex[kSlotCount] = { -1, -1, -1, -1 };
    float m_Occlusion[kSlotCount] = { 1.0f, 1.0f, 1.0f, 1.0f };
    int8_t m_OcclusionMaskChannel[kSlotCount] = { -1, -1, -1, -1 };

    static const char* GetTypeString() { return "LightProbeOcclusion"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Why the data cannot be walked safely, or null when it can: neighbours outside the
// tetrahedra, corners outside the positions (only indices[3] may be negative), outer cells
// without hull rays, coefficient or occlusion arrays of another size than the positions, probe
// sets outside the positions, map entries naming no probe set.
const char* CheckLightProbeData(const LightProbeData& data, size_t coefficientCount, size_t occlusionCount);

class LightProbes : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(LightProbes, NamedObject)
public:
    static constexpr int32_t kClassID = 258;

    explicit LightProbes(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    // Reads check the data (CheckLightProbeData); every back end ends with lightProbesChanged.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void TransferSafeRead(transfer::SafeRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;

    const LightProbeData& GetData() const { return m_Data; }
    // For building probe data in code (tests, tools); call CheckAndRepair after changing it.
    LightProbeData& GetDataForWrite() { return m_Data; }
    const dynamic_array<SphericalHarmonicsL2>& GetBakedCoefficients() const { return m_BakedCoefficients; }
    dynamic_array<SphericalHarmonicsL2>& GetBakedCoefficientsForWrite() { return m_BakedCoefficients; }
    const dynamic_array<LightProbeOcclusion>& GetBakedLightOcclusion() const { return m_BakedLightOcclusion; }
    dynamic_array<LightProbeOcclusion>& GetBakedLightOcclusionForWrite() { return m_BakedLightOcclusion; }
    const dynamic_array<SphericalHarmonicsL2>* GetRealtimeCoefficients() const { return m_RealtimeCoefficients; }

    // Installs (one entry per probe, else ignored) or with null removes the realtime
    // coefficients; waits for the device's asynchronous jobs first, then raises
    // lightProbesChanged. The caller keeps the array alive until it removes it.
    void SetRealtimeCoefficients(const dynamic_array<SphericalHarmonicsL2>* coefficients);

    // (offset, size) of the non-tetrahedralized probe set of that hash; (-1, 0) when absent.
    void FindNonTetrahedralizedProbeSet(const Hash128& hash, int32_t& offset, int32_t& size) const;

    // Drops the tetrahedra, with an error naming the object, when the data is damaged; true
    // when it was sound.
    bool CheckAndRepair();

private:
    LightProbeData m_Data;
    dynamic_array<SphericalHarmonicsL2> m_BakedCoefficients;
    dynamic_array<LightProbeOcclusion> m_BakedLightOcclusion;
    const dynamic_array<SphericalHarmonicsL2>* m_RealtimeCoefficients = nullptr;
};

// The GI runtime's map of probe-set hashes, sorted ascending by hash.
struct ProbeSetLookupEntry
{
    Hash128 key;
    ProbeSetIndex value;
};
typedef dynamic_array<ProbeSetLookupEntry> ProbeSetLookup;

void BuildProbeSetLookup(const LightProbeData& data, ProbeSetLookup& table);
// The offset of the set of that hash, -1 when there is none.
int32_t FindProbeSetOffset(const ProbeSetLookup& table, const Hash128& hash);

// The light probes of the current lightmap settings; null without settings or probes object.
LightProbes* GetCurrentLightProbes();

void RegisterLightProbesClass();
