// Packed bit vectors and mesh compression: floats quantised between a minimum and a maximum,
// unsigned integers cut to the bits their largest value needs, unit quaternions in 32 bits, the
// CompressedMesh that holds a whole mesh in them (with the settings of compression levels 1-3),
// and the packed form of quaternion animation curves. Every count and bit size read from a file
// is checked before anything is decoded. Any thread (each value belongs to its caller).
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Quaternion.h"

#include <cstdint>

class Mesh;

// Floats in [m_Start, m_Start + m_Range] on m_BitSize bits each (0-24; 0: every item is m_Start).
class PackedFloatVector
{
public:
    static constexpr int kMaxBitSize = 24;
    uint32_t m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    dynamic_array<uint8_t> m_Data = dynamic_array<uint8_t>(kMemGeometry);
    uint8_t m_BitSize = 0;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Range, "m_Range");
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }

    // numChunks chunks of itemsPerChunk floats, chunk j chunkStride bytes after chunk j - 1;
    // adjustBitSize adds ceil(log2(range)) to the bit size.
    void PackFloats(const float* data, int itemsPerChunk, int chunkStride, int numChunks, int bitSize, bool adjustBitSize);
    // numChunks -1: every whole chunk. Items past the vector are not read (the output keeps them).
    void UnpackFloats(float* out, int itemsPerChunk, int chunkStride, int startItem, int numChunks) const;
    // The bit size within its limit and data for every item.
    bool IsConsistent() const;
    void Clear();
};

// Unsigned integers on m_BitSize bits each (0-32).
class PackedIntVector
{
public:
    uint32_t m_NumItems = 0;
    dynamic_array<uint8_t> m_Data = dynamic_array<uint8_t>(kMemGeometry);
    uint8_t m_BitSize = 0;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }

    void PackInts(const uint32_t* values, uint32_t count);
    void PackInts(const uint16_t* values, uint32_t count);
    // m_NumItems values, each masked to the bit size (and to 16 bits for the 16-bit form).
    void UnpackInts(uint32_t* out) const;
    void UnpackInts(uint16_t* out) const;
    bool IsConsistent() const;
    void Clear();
};

// Unit quaternions in 32 bits: the largest component dropped and rebuilt.
class PackedQuatVector
{
public:
    uint32_t m_NumItems = 0;
    dynamic_array<uint8_t> m_Data = dynamic_array<uint8_t>(kMemGeometry);

    // The rotation form of "PackedBitVector": the count, then the bytes (aligned after).
    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
    }

    void PackQuats(const Quaternionf* quaternions, uint32_t count);
    void UnpackQuats(Quaternionf* out) const;
    bool IsConsistent() const { return m_Data.size() >= size_t(m_NumItems) * 4; }
};

// Bits per item of one compression level: positions, normals and tangents, texture
// coordinates, colours.
struct MeshCompressionSettings
{
    int positionBits, normalBits, uvBits, colorBits;
};
// Levels 1-3; null for 0 (uncompressed) and anything above 3.
const MeshCompressionSettings* GetMeshCompressionSettings(int level);

class CompressedMesh
{
public:
    // The largest vertex and index counts a compressed mesh may claim: a mesh holds at most
    // 65535 vertices, and a claim beyond these counts is corrupt data, not a mesh.
    static constexpr uint32_t kMaxVertices = 65535;
    static constexpr uint32_t kMaxIndices = 1u << 26;

    PackedFloatVector m_Vertices;
    PackedFloatVector m_UV;
    PackedFloatVector m_Normals;
    PackedFloatVector m_Tangents;
    PackedIntVector m_Weights;
    PackedIntVector m_NormalSigns;
    PackedIntVector m_TangentSigns;
    PackedFloatVector m_FloatColors;
    PackedIntVector m_BoneIndices;
    PackedIntVector m_Triangles;
    uint32_t m_UVInfo = 0;
    bool m_WasRead = false; // set by a read transfer: the stored data held the field

    static const char* GetTypeString() { return "CompressedMesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_UV, "m_UV");
        transfer.Transfer(m_Normals, "m_Normals");
        transfer.Transfer(m_Tangents, "m_Tangents");
        transfer.Transfer(m_Weights, "m_Weights");
        transfer.Transfer(m_NormalSigns, "m_NormalSigns");
        transfer.Transfer(m_TangentSigns, "m_TangentSigns");
        transfer.Transfer(m_FloatColors, "m_FloatColors");
        transfer.Transfer(m_BoneIndices, "m_BoneIndices");
        transfer.Transfer(m_Triangles, "m_Triangles");
        transfer.Transfer(m_UVInfo, "m_UVInfo");
        if (transfer.IsReading())
            m_WasRead = true;
    }

    void Compress(const Mesh& mesh, const MeshCompressionSettings& settings);
    bool IsValid() const;
    // "Corrupt compressed mesh" and nothing changed when IsValid fails.
    bool Decompress(Mesh& mesh) const;
};

// A quaternion curve in packed form: key times in hundredths, values, slopes.
class CompressedAnimationCurve
{
public:
    PackedIntVector m_Times;
    PackedQuatVector m_Values;
    PackedFloatVector m_Slopes;
    int32_t m_PreInfinity = 0;
    int32_t m_PostInfinity = 0;
    core::string m_Path;

    // "CompressedAnimationCurve": "m_Path" first, then the three packed vectors and the
    // two wrap modes; the rotation order is not stored.
    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Path, "m_Path");
        transfer.Transfer(m_Times, "m_Times");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Slopes, "m_Slopes");
        transfer.Transfer(m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(m_PostInfinity, "m_PostInfinity");
    }

    void CompressQuatCurve(const QuaternionAnimationCurve& curve, const core::string& path);
    // The curve gets the keys all three vectors describe (the smallest of their key counts),
    // the wrap modes, and keeps its rotation order.
    void DecompressQuatCurve(QuaternionAnimationCurve& curve) const;
};
