// The GI solver kit the realtime GI glue is written against: its allocator and log, streams,
// the precomputed data objects with their material and albedo functions, the RGBX texture, and
// the update manager that runs one solver thread fed by a command ring, hands the phases of a
// solve to a thread group, and writes each system's output through the GPU texture interface
// and each probe set's coefficients into the caller's buffer. Stands on the engine's core
// (memory label GI, threads, logging). Main thread calls the manager; its solver thread and
// the group's threads call back into systems, textures and limiters.
//
// Done here: every call the glue makes, with a small stand-in solver: a texel is albedo x
// (environment average + the mean direct light at the system's input points) + emission, the
// probes carry the environment average as their constant term. Block payloads, identifiers and
// the RGBX container are this kit's own.
// Not done here: radiosity transport between systems, visibility, probe interpolation between
// probes, cube-map output, statistics.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

class Thread;

namespace Geo
{
// ---- Identifiers --------------------------------------------------------------------------
// 16 bytes; ordered by the first 64-bit word, then the second.
struct GeoGuid
{
    uint64_t A = 0;
    uint64_t B = 0;

    GeoGuid() = default;
    constexpr GeoGuid(uint64_t a, uint64_t b) : A(a), B(b) {}
    static GeoGuid FromBytes(const void* bytes)
    {
        GeoGuid g;
        std::memcpy(&g, bytes, sizeof(g));
        return g;
    }
    bool IsZero() const { return A == 0 && B == 0; }
    friend bool operator==(const GeoGuid& a, const GeoGuid& b) { return a.A == b.A && a.B == b.B; }
    friend bool operator!=(const GeoGuid& a, const GeoGuid& b) { return !(a == b); }
    friend bool operator<(const GeoGuid& a, const GeoGuid& b) { return a.A != b.A ? a.A < b.A : a.B < b.B; }
};
static_assert(sizeof(GeoGuid) == 16, "a kit identifier is 16 bytes");

// ---- Memory -------------------------------------------------------------------------------
class IGeoMemoryAllocator
{
public:
    virtual ~IGeoMemoryAllocator() = default;
    virtual void* Allocate(size_t size, size_t alignment, const char* name) = 0;
    virtual void Free(void* block, const char* name) = 0;
};

// Every block under the engine's GI memory label.
class AnsiAllocator : public IGeoMemoryAllocator
{
public:
    void* Allocate(size_t size, size_t alignment, const char* name) override;
    void Free(void* block, const char* name) override;
};

// The allocator every kit allocation goes through; without one installed the kit uses an
// AnsiAllocator of its own. Install before the first allocation, remove after the last free.
void SetMemoryAllocator(IGeoMemoryAllocator* allocator);
IGeoMemoryAllocator* GetMemoryAllocator();
void* AlignedMalloc(size_t size, size_t alignment, const char* name);
void AlignedFree(void* block, const char* name);

template<class T, class... Args>
T* GeoNew(const char* name, Args&&... args)
{
    void* block = AlignedMalloc(sizeof(T), alignof(T) < 8 ? 8 : alignof(T), name);
    return block != nullptr ? new (block) T(std::forward<Args>(args)...) : nullptr;
}
template<class T>
void GeoDelete(T* object, const char* name)
{
    if (object == nullptr)
        return;
    object->~T();
    AlignedFree(object, name);
}

// The standard containers of the kit allocate through the kit's allocator.
template<class T>
struct KitAllocator
{
    typedef T value_type;
    KitAllocator() = default;
    template<class U>
    KitAllocator(const KitAllocator<U>&)
    {
    }
    T* allocate(size_t n)
    {
        void* block = AlignedMalloc(n * sizeof(T), alignof(T) < 8 ? 8 : alignof(T), "GeoVector");
        if (block == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t) { AlignedFree(block, "GeoVector"); }
    template<class U>
    bool operator==(const KitAllocator<U>&) const { return true; }
    template<class U>
    bool operator!=(const KitAllocator<U>&) const { return false; }
};
template<class T>
using GeoVector = std::vector<T, KitAllocator<T>>;

// ---- Log ----------------------------------------------------------------------------------
enum GeoLogLevel : int32_t
{
    kGeoLogError = 0,
    kGeoLogWarning = 1,
    kGeoLogInfo = 2,
};
typedef void (*GeoLogHandler)(int32_t level, const char* message);
// Null restores the default, which writes to the engine's log.
void SetLogHandler(GeoLogHandler handler);
void GeoPrintf(int32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// While one lives, the kit's messages on this thread are dropped (a caller that was asked to
// stay quiet reads data through the kit).
class ScopedLogSilence
{
public:
    ScopedLogSilence();
    ~ScopedLogSilence();
    ScopedLogSilence(const ScopedLogSilence&) = delete;
    ScopedLogSilence& operator=(const ScopedLogSilence&) = delete;
};

// ---- Releasable objects and streams -------------------------------------------------------
class IGeoReleasable
{
public:
    virtual void Release() = 0;

protected:
    virtual ~IGeoReleasable() = default;
};

class IGeoInputStream
{
public:
    virtual ~IGeoInputStream() = default;
    // Elements read.
    virtual uint64_t Read(void* destination, uint64_t elementSize, uint64_t count) = 0;
    // The rest of the stream in one kit block (freed with AlignedFree, name "GeoStream ReadAll"),
    // read in pieces of 1024 bytes until the end-of-stream flag is set or a piece comes back
    // short; null when nothing could be read.
    virtual void* ReadAll(uint64_t& size);
    virtual uint64_t GetPosition() const = 0;
    virtual bool SetPosition(uint64_t position) = 0;
    virtual bool IsEof() const = 0;
    virtual bool IsOk() const = 0;
    // The stream's total length, when the stream knows it: readers refuse lengths stored in
    // the data that promise more bytes than are left.
    virtual bool GetLength(uint64_t& /*length*/) const { return false; }
};

class IGeoStream : public IGeoInputStream
{
public:
    virtual uint64_t Write(const void* source, uint64_t elementSize, uint64_t count) = 0;
};

// ---- Small array of the kit ---------------------------------------------------------------
template<class T>
class GeoArray
{
public:
    GeoArray() = default;
    ~GeoArray() { AlignedFree(m_Data, "GeoArray"); }
    GeoArray(const GeoArray&) = delete;
    GeoArray& operator=(const GeoArray&) = delete;

    bool Push(const T& value)
    {
        if (m_Size == m_Capacity)
        {
            const int32_t capacity = m_Capacity == 0 ? 4 : m_Capacity * 2;
            T* data = static_cast<T*>(AlignedMalloc(sizeof(T) * static_cast<size_t>(capacity), alignof(T) < 8 ? 8 : alignof(T), "GeoArray"));
            if (data == nullptr)
                return false;
            if (m_Size != 0)
                std::memcpy(static_cast<void*>(data), m_Data, sizeof(T) * static_cast<size_t>(m_Size));
            AlignedFree(m_Data, "GeoArray");
            m_Data = data;
            m_Capacity = capacity;
        }
        m_Data[m_Size++] = value;
        return true;
    }
    int32_t GetSize() const { return m_Size; }
    const T& operator[](int32_t index) const { return m_Data[index]; }
    T& operator[](int32_t index) { return m_Data[index]; }

private:
    T* m_Data = nullptr;
    int32_t m_Size = 0;
    int32_t m_Capacity = 0;
};

// ---- RGBX texture -------------------------------------------------------------------------
// Container: "RGBX" (0x58424752), version 1, width and height (int32), then 4 bytes a texel,
// rows in order.
class GeoRGBXTexture : public IGeoReleasable
{
public:
    static constexpr uint32_t kMagic = 0x58424752u;
    static constexpr uint32_t kVersion = 1;
    // The largest side the container accepts.
    static constexpr int32_t kMaxSide = 16384;

    static GeoRGBXTexture* Create();
    void Release() override;

    // The section mask selects nothing here (every texture has one section); false on a wrong
    // header, a size beyond kMaxSide or a short stream, the texture then empty.
    bool Load(IGeoInputStream& stream, uint32_t sectionMask);
    bool Save(IGeoStream& stream) const;
    bool SetSize(int32_t width, int32_t height); // zero-filled texels

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    const uint32_t* GetData() const { return m_Data; }
    uint32_t* GetData() { return m_Data; }

private:
    GeoRGBXTexture() = default;
    ~GeoRGBXTexture() override;
    void Clear();

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    uint32_t* m_Data = nullptr;
};
} // namespace Geo

namespace Enlighten
{
using Geo::GeoGuid;

// ---- Precomputed data ---------------------------------------------------------------------
// One stored block: the bytes and what they are (the kit converts byte order by the type).
struct DataBlock
{
    void* m_Data;
    int32_t m_Length;
    uint16_t m_DataType;
    uint16_t m_Platform;
};
static_assert(sizeof(DataBlock) == 16, "a block descriptor is 16 bytes");

// Identifier: the system's GeoGuid. Main block: albedo width, albedo height, point count
// (int32 each), 4 bytes reserved, then the input points (InputPoint each).
struct InputWorkspace
{
    uint8_t m_Identifier[16];
    DataBlock m_Main;
    DataBlock m_Optional[3];
};

// Header: the system's GeoGuid, output width and height, albedo width and height (int32),
// 16 bytes reserved.
struct RadSystemCore
{
    uint8_t m_Header[48];
    DataBlock m_Main;
    DataBlock m_Optional[3];
};

// Header: the probe set's GeoGuid, the probe count (int32), the rest reserved.
struct alignas(16) RadProbeSetCore
{
    uint8_t m_Header[192];
    DataBlock m_Blocks[5];
};

// Identifier: reserved. Block 0: the material identifiers, 16 bytes each; block 1: the
// material index (uint32) of each albedo texel, row after row (0xFFFFFFFF: none).
struct ClusterAlbedoWorkspaceMaterialData
{
    uint8_t m_Identifier[16];
    DataBlock m_Blocks[2];
};

struct InputPoint
{
    float m_Position[4];
    float m_Normal[3];
    uint32_t m_Texel; // output texel index (y x width + x)
};
static_assert(sizeof(InputPoint) == 32, "an input point is 32 bytes");

void InitialiseRadSystemCore(RadSystemCore& core);
void InitialiseRadProbeSetCore(RadProbeSetCore& core);
// Frees the block's data and empties the descriptor.
void FreeDataBlock(DataBlock& block);

GeoGuid GetSystemGuid(const RadSystemCore& core);
GeoGuid GetProbeSetGuid(const RadProbeSetCore& core);
int32_t GetProbeCount(const RadProbeSetCore& core);
// kind 0 the output, 1 the albedo; false for another kind or a null core.
bool GetTextureSize(const RadSystemCore* core, int32_t kind, int32_t& width, int32_t& height);

int32_t GetNumberOfPointsInInputWorkspace(const InputWorkspace* workspace);
struct InputWorkspaceDebugPoint
{
    float m_Position[4];
    float m_Values[2];
    uint32_t m_LastWord;
};
bool GetInputWorkspaceDebugPoint(const InputWorkspace* workspace, int32_t index, InputWorkspaceDebugPoint& out);
// The lit colour of point index in a copied input lighting buffer (float4 per point).
bool GetInputWorkspaceLitDebugPoint(const InputWorkspace* workspace, const void* inputLighting, int32_t index, float rgb[3]);

// ---- Materials and albedo -----------------------------------------------------------------
struct DynamicMaterialWorkspace;
struct AlbedoBuffer;
struct EmissiveBuffer;

struct TextureParam
{
    const void* m_Data;
    int32_t m_Width;
    int32_t m_Height;
    int32_t m_RowPitch;
};

size_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materials);
DynamicMaterialWorkspace* CreateDynamicMaterialWorkspace(const ClusterAlbedoWorkspaceMaterialData* materials, void* memory);
size_t CalcAlbedoBufferSize(const InputWorkspace* workspace);
AlbedoBuffer* CreateAlbedoBuffer(const InputWorkspace* workspace, void* memory);
size_t CalcEmissiveBufferSize(const InputWorkspace* workspace);
EmissiveBuffer* CreateEmissiveBuffer(const InputWorkspace* workspace, void* memory);
// Albedo: rgb / 255 of each texel (alpha ignored). Emission: rgb / 255, at most maxValue,
// replaced by the colour of a material made dynamic. False on a null argument or a texture of
// another size than the buffer.
bool InitialiseAlbedoBufferFromTexture(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materials,
                                       const TextureParam& texture, int32_t flags, AlbedoBuffer* buffer);
bool InitialiseEmissiveBufferFromTexture(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materials,
                                         const TextureParam& texture, int32_t flags, EmissiveBuffer* buffer, float maxValue);
bool UpdateAlbedoBuffer(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materials, AlbedoBuffer* buffer);
bool UpdateEmissiveBuffer(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materials, EmissiveBuffer* buffer);
size_t CalcMaterialGuidsLookupWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materials);
// False when the material identifier is not in the data.
bool InitialiseMaterialEmissiveAsDynamic(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materials, const void* materialID,
                                         const GeoGuid& instance, const GeoGuid& mesh, void* scratch);
bool SetMaterialEmissiveColour(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materials, const void* materialID,
                               const GeoGuid& instance, const GeoGuid& mesh, const float colour[3], void* scratch);
// The texel values of a buffer (float4 each; width x height), for inspection.
const float* GetBufferTexels(const AlbedoBuffer* buffer, int32_t& width, int32_t& height);
const float* GetBufferTexels(const EmissiveBuffer* buffer, int32_t& width, int32_t& height);

// ---- GPU textures -------------------------------------------------------------------------
// Output texel layouts of an updater: 11 shared-exponent RGB9E5, 3 RGBM (range 5) 8-bit RGBA.
enum : int32_t
{
    kTextureFormatRGBM = 3,
    kTextureFormatRGB9E5 = 11,
};
// Output formats of a solution space's irradiance.
enum : int32_t
{
    kIrradianceOutputRGB9E5 = 5,
    kIrradianceOutputRGBM = 6,
};
class IGpuTextureUpdater : public Geo::IGeoReleasable
{
public:
    virtual void* GetDataAddress() = 0;
    virtual int32_t GetRowPitch() = 0;
    virtual void* GetNativeTexture() = 0;
    virtual bool IsReady() = 0;
    virtual void OnOutputWillChange() = 0;
    virtual void OnOutputChanged() = 0;
    virtual void OnOutputReleased() = 0;
    virtual void OnOutputRestored() = 0;
    virtual bool IsFormat(int32_t format) = 0;
};
class IGpuTexture : public Geo::IGeoReleasable
{
public:
    virtual IGpuTextureUpdater* GetUpdater() = 0;
};

// RGB9E5 and RGBM texels, as the solver writes them.
uint32_t EncodeRGB9E5(const float rgb[3]);
void DecodeRGB9E5(uint32_t texel, float rgb[3]);
// RGBM: bytes R, G, B, M in memory order, the colour being RGB times M times the range (5 for
// the solver's output).
uint32_t EncodeRGBM(const float rgb[3], float range = 5.0f);
void DecodeRGBM(uint32_t texel, float rgb[3], float range = 5.0f);

// ---- Threads ------------------------------------------------------------------------------
class ILimiter
{
public:
    virtual ~ILimiter() = default;
    virtual bool ShouldStop() = 0;
};

// One per group thread, in thread order: what the group hands its thread.
struct TaskRecord
{
    void* m_Worker;
    ILimiter* m_Limiter;
    int32_t m_ThreadIndex;
};
static_assert(sizeof(TaskRecord) == 24, "a task record is 24 bytes");

class IThreadGroup : public Geo::IGeoReleasable
{
public:
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual int32_t GetNumThreads() = 0;
    // Runs the task of each thread; returns when all are done.
    virtual void Execute(const TaskRecord* tasks, const char* phaseName) = 0;
};

// Runs one work item of the phase the worker belongs to; false when none was left.
bool ProcessTask(void* worker, int32_t threadIndex);

// ---- Systems, solution spaces and probe sets ----------------------------------------------
class CpuUpdateManager;
class MultithreadCpuUpdateManager;

struct SystemAlbedoData
{
    uint8_t m_Reserved[16];
    const AlbedoBuffer* m_AlbedoBuffer;
    const EmissiveBuffer* m_EmissiveBuffer;
    const void* m_TransparencyBuffer;
    bool m_CopyOnSet;
};

// What a solve step receives.
struct SolveArgs
{
    float m_EnvironmentAverage[3];
    float m_IndirectOutputScale;
    int32_t m_SolveType; // 1 directional
};

// Two outputs: 0 irradiance, 1 directionality (directional solves only). A solve computes the
// new texels (Update), a commit writes them through the textures' updaters.
class CpuSystemSolutionSpace
{
public:
    CpuSystemSolutionSpace(const RadSystemCore& core, IGpuTexture* const textures[4], int32_t irradianceFormat);
    ~CpuSystemSolutionSpace();
    CpuSystemSolutionSpace(const CpuSystemSolutionSpace&) = delete;
    CpuSystemSolutionSpace& operator=(const CpuSystemSolutionSpace&) = delete;

    // Solver threads. False (no new output) when nothing was solved.
    // albedo and emission: albedoWidth x albedoHeight float4 texels, or null (black).
    bool Update(const SolveArgs& args, const float* albedo, const float* emission, int32_t albedoWidth, int32_t albedoHeight, const float direct[3]);
    void Commit();
    bool HasOutput(int32_t kind) const;
    // The largest change of a texel channel in the last solve; settled below 1/1024.
    float GetLastChange() const { return m_LastChange.load(std::memory_order_acquire); }
    bool HasSettled() const { return GetLastChange() < 1.0f / 1024.0f; }
    IGpuTexture* GetTexture(int32_t index) const { return m_Textures[index]; }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetIrradianceFormat() const { return m_IrradianceFormat; }

private:
    IGpuTexture* m_Textures[4];
    int32_t m_IrradianceFormat;
    int32_t m_Width;
    int32_t m_Height;
    float* m_Irradiance = nullptr; // width x height x 4
    float* m_Direction = nullptr;
    bool m_HasOutput[2] = { false, false };
    std::atomic<float> m_LastChange{ 1.0f };
};

class BaseSystem
{
public:
    BaseSystem(const InputWorkspace* workspace, const void* visibility);
    virtual ~BaseSystem();
    BaseSystem(const BaseSystem&) = delete;
    BaseSystem& operator=(const BaseSystem&) = delete;

    GeoGuid GetId() const { return m_Guid; }
    const InputWorkspace* GetInputWorkspace() const { return m_Workspace; }
    // Solver thread: the parameter setters the commands call.
    void SetEnvironmentGuid(GeoGuid guid) { m_EnvironmentGuid = guid; }
    void SetAlbedoData(SystemAlbedoData data);
    GeoGuid GetEnvironmentGuid() const { return m_EnvironmentGuid; }
    // Solver thread: float4 per input point of the last solve.
    const float* GetInputLighting() const { return m_InputLighting; }

    // Main thread: the solution spaces the system was given, and the current one's index.
    int32_t GetSolutionSpaceCount() const { return m_SolutionSpaceCount; }
    CpuSystemSolutionSpace* GetSolutionSpace(int32_t index) const { return index >= 0 && index < m_SolutionSpaceCount ? m_SolutionSpaces[index] : nullptr; }
    int32_t GetCurrentSolutionSpaceIndex() const { return m_CurrentSolutionSpace; }

protected:
    friend class CpuUpdateManager;
    friend class MultithreadCpuUpdateManager;
    GeoGuid m_Guid;
    const InputWorkspace* m_Workspace;
    const void* m_Visibility;
    // Main-thread table.
    CpuSystemSolutionSpace* m_SolutionSpaces[2] = { nullptr, nullptr };
    int32_t m_SolutionSpaceCount = 0;
    int32_t m_CurrentSolutionSpace = -1;
    // Solver-thread state.
    CpuSystemSolutionSpace* m_Active = nullptr;
    GeoGuid m_EnvironmentGuid;
    int32_t m_UpdateCount = -1;
    float* m_Albedo = nullptr;   // copies of the albedo data, width x height x 4
    float* m_Emission = nullptr;
    int32_t m_AlbedoWidth = 0, m_AlbedoHeight = 0;
    float* m_InputLighting = nullptr; // float4 per input point
    float m_Direct[3] = { 0, 0, 0 };
};

class CpuSystem : public BaseSystem
{
public:
    CpuSystem(const InputWorkspace* workspace, const void* visibility) : BaseSystem(workspace, visibility) {}
    // The output step (solver threads): solve into the active solution space and commit.
    virtual bool UpdateOutput(CpuSystemSolutionSpace& solutionSpace, const SolveArgs& args);

    // Used by an output step override.
    const float* GetAlbedoTexels() const { return m_Albedo; }
    const float* GetEmissionTexels() const { return m_Emission; }
    const float* GetDirectLight() const { return m_Direct; }
};

class BaseProbeSet : public Geo::IGeoReleasable
{
public:
    BaseProbeSet(const RadProbeSetCore* core, const void* positions, int32_t coefficients, float* output, uint32_t outputBytes);
    void Release() override;

    GeoGuid GetId() const { return m_Guid; }
    void SetEnvironmentGuid(GeoGuid guid) { m_EnvironmentGuid = guid; }
    // Raised after each solve that wrote the coefficients (any thread may read it).
    uint32_t GetUpdateCounter() const { return m_UpdateCounter.load(std::memory_order_acquire); }

protected:
    ~BaseProbeSet() override = default;

private:
    friend class CpuUpdateManager;
    GeoGuid m_Guid;
    int32_t m_ProbeCount;
    int32_t m_Coefficients;
    float* m_Output;
    uint32_t m_OutputBytes;
    GeoGuid m_EnvironmentGuid;
    int32_t m_UpdateCount = -1;
    std::atomic<uint32_t> m_UpdateCounter{ 0 };
};

// ---- Lights -------------------------------------------------------------------------------
struct LightFalloffTable
{
    float m_Values[16];
    LightFalloffTable()
    {
        for (float& v : m_Values)
            v = 1.0f;
    }
};

struct DirectionalLight
{
    int32_t m_Type; // 2
    float m_Direction[4];
    float m_Colour[4];
    int32_t m_Reserved;
    GeoGuid m_Guid;
    uint8_t m_Flags[2];
    int32_t m_Values[2];
};
struct PointLight
{
    int32_t m_Type; // 1
    float m_Position[4];
    float m_Colour[4];
    int32_t m_Reserved;
    float m_Radius;
    const LightFalloffTable* m_Falloff;
    GeoGuid m_Guid;
    uint8_t m_Flags[2];
    int32_t m_Values[2];
};
struct Spotlight
{
    int32_t m_Type; // 0
    float m_Position[4];
    float m_Direction[4];
    float m_Colour[4];
    int32_t m_Reserved;
    float m_Radius;
    float m_OuterAngle;
    float m_InnerAngle;
    const LightFalloffTable* m_Falloff;
    GeoGuid m_Guid;
    uint8_t m_Flags[2];
    int32_t m_Values[2];
};

// ---- Commands -----------------------------------------------------------------------------
// A command is copied into the solver's ring and executed there (or at once when the solver
// thread does not run); it may hold nothing that owns memory.
class Command
{
public:
    virtual ~Command() = default;
    virtual void Execute(CpuUpdateManager& manager) = 0;
};

class FlushCommand : public Command
{
public:
    explicit FlushCommand(std::atomic<bool>* done) : m_Done(done) {}
    void Execute(CpuUpdateManager& manager) override;

private:
    std::atomic<bool>* m_Done;
};

template<class Object, class Parameter>
class SetParameterCommand : public Command
{
public:
    typedef void (Object::*Setter)(Parameter);
    SetParameterCommand(GeoGuid object, Setter setter, Parameter value) : m_Object(object), m_Setter(setter), m_Value(value) {}
    void Execute(CpuUpdateManager& manager) override;

private:
    GeoGuid m_Object;
    Setter m_Setter;
    Parameter m_Value;
};

template<class Parameter>
class WorkerFunctionParameterCommand : public Command
{
public:
    typedef void (*Function)(CpuUpdateManager& manager, const Parameter& parameter);
    WorkerFunctionParameterCommand(Function function, const Parameter& parameter) : m_Function(function), m_Parameter(parameter) {}
    void Execute(CpuUpdateManager& manager) override { m_Function(manager, m_Parameter); }

private:
    Function m_Function;
    Parameter m_Parameter;
};

// The system's current input lighting, copied into a kit block stored in *m_Output (null when
// the system is unknown); freed with AlignedFree (name "InputLighting copy").
struct CopyInputLightingBufferInfo
{
    GeoGuid m_System;
    void** m_Output;
};
void CopyInputLightingBuffer(CpuUpdateManager& manager, const CopyInputLightingBufferInfo& info);

template<class Light>
class UpdateLightCommandGeneric : public Command
{
public:
    explicit UpdateLightCommandGeneric(const Light& light) : m_Light(light) {}
    void Execute(CpuUpdateManager& manager) override;

private:
    Light m_Light;
};

// ---- Update manager -----------------------------------------------------------------------
struct UpdateManagerProperties
{
    uint64_t m_Reserved0;
    uint64_t m_Reserved8;
    int32_t m_IrradianceOutputFormat;
    int32_t m_CubemapOutputFormat;
    int32_t m_OutputFormatByteOrder;
    int32_t m_SolveType;
    int32_t m_Reserved32;
    int32_t m_Reserved36;
    void* m_StatsProfile;
    IThreadGroup* m_ThreadGroup;
    ILimiter* m_Limiter;
    void* m_ThreadCreationCommand;
    int64_t m_WorkerThreadAffinity;
    int32_t m_InputLightingPrecisionHint;
    bool m_UseEntireProbeSetSolver;
    bool m_UseProbeSetLod;
    uint8_t m_Padding[2];
};
static_assert(sizeof(UpdateManagerProperties) == 88, "the update manager's properties are 88 bytes");

struct UpdateParameters
{
    int32_t m_Mode;
    float m_IndirectOutputScale;
    float m_BounceScale;
    float m_TemporalCoherenceThreshold;
    float m_ConvergenceThreshold;
    float m_OutputScale;
    int32_t m_Reserved;
    uint16_t m_Flags;
};

struct LightRecord; // the solver thread's copy of one light

// The single-threaded solver: its state belongs to the solver thread once the manager runs
// one. Main-thread operations are the public ones of MultithreadCpuUpdateManager.
class CpuUpdateManager
{
public:
    explicit CpuUpdateManager(const UpdateManagerProperties& properties);
    virtual ~CpuUpdateManager();
    CpuUpdateManager(const CpuUpdateManager&) = delete;
    CpuUpdateManager& operator=(const CpuUpdateManager&) = delete;

    // One solve (solver thread, or the caller's thread when no solver thread runs).
    virtual void Update();
    // The system factory and its counterpart.
    virtual CpuSystem* CreateCpuSystem(const InputWorkspace* workspace, const void* visibility);
    virtual void DestroySystem(BaseSystem* system);

    const UpdateManagerProperties& GetProperties() const { return m_Properties; }

    // Solver-thread lookups (commands).
    BaseSystem* FindSolverSystem(GeoGuid guid);
    BaseProbeSet* FindSolverProbeSet(GeoGuid guid);
    template<class Object>
    Object* FindSolverObject(GeoGuid guid);

    // What the solver thread executes.
    void ExecuteAddSystem(BaseSystem* system);
    void ExecuteRemoveSystem(GeoGuid guid);
    void ExecuteSetSolutionSpace(GeoGuid system, CpuSystemSolutionSpace* solutionSpace);
    void ExecuteReleaseSolutionSpaces(CpuSystemSolutionSpace* const* spaces, int32_t count);
    void ExecuteAddProbeSet(BaseProbeSet* probeSet);
    void ExecuteRemoveProbeSet(GeoGuid guid);
    void ExecuteSetLight(int32_t type, const void* light);
    void ExecuteRemoveLight(GeoGuid guid);
    void ExecuteSetEnvironment(GeoGuid guid, int32_t resolution, float* data);
    void ExecuteEnvironmentChanged(GeoGuid guid);
    void ExecuteSetParameters(const UpdateParameters& parameters);
    void ExecuteSetAllUpdateCounts(int32_t count);
    void ExecuteReset();
    // Solver thread: the lights and systems it holds, for inspection after a flush.
    int32_t GetSolverLightCount() const;
    int32_t GetSolverSystemCount() const;

    // One phase of a solve: its work items, taken one at a time by ProcessTask.
    struct Phase;

protected:
    UpdateManagerProperties m_Properties;
    UpdateParameters m_Parameters{};

private:
    void RunPhase(Phase& phase, const char* name);
    void SolveInputLighting(BaseSystem& system);

    // Solver-thread state.
    Geo::GeoVector<BaseSystem*> m_Systems;
    Geo::GeoVector<BaseProbeSet*> m_ProbeSets;
    Geo::GeoVector<LightRecord> m_Lights;
    Geo::GeoVector<BaseSystem*> m_Solving; // scratch of one solve
    Geo::GeoVector<BaseProbeSet*> m_SolvingProbeSets;
    GeoGuid m_EnvironmentGuid;
    float* m_Environment = nullptr; // 6 x resolution^2 float4, the solver's copy
    int32_t m_EnvironmentResolution = 0;
    Geo::GeoVector<TaskRecord> m_Tasks;
    bool m_GroupStarted = false;

protected:
    // The solver thread brackets its life with the group's Start and Stop.
    void StartThreadGroup();
    void StopThreadGroup();
};

// The solver on a thread of its own: every operation that changes what is solved is queued in
// the command ring and executed there in order. Main thread.
class MultithreadCpuUpdateManager : public CpuUpdateManager
{
public:
    // Bytes of the command ring.
    static constexpr uint32_t kRingSize = 64 * 1024;

    // Starts the solver thread.
    explicit MultithreadCpuUpdateManager(const UpdateManagerProperties& properties);
    ~MultithreadCpuUpdateManager() override;
    virtual void Release();

    // The two steps of stopping: the solver thread is asked to end once the queued commands
    // are done, then joined. Commands after that execute at once.
    void StopWorkerThread();
    void JoinWorkerThread();
    bool IsWorkerThreadRunning() const { return m_Running.load(std::memory_order_acquire); }

    // Copies the command into the ring and wakes the solver, which then owns the copy; a full
    // ring waits for space. Without a running solver thread the command executes at once.
    template<class C>
    void EnqueueCommand(const C& command)
    {
        static_assert(alignof(C) <= 16, "commands are 16-byte aligned in the ring");
        m_CommandsIssued.fetch_add(1, std::memory_order_relaxed);
        void* slot = BeginCommand(sizeof(C));
        if (slot == nullptr)
        {
            C copy(command);
            copy.Execute(*this);
            return;
        }
        new (slot) C(command);
        EndCommand();
    }

    // Waits until the solver has executed everything queued before the call.
    void FlushCommands();
    // True while a requested solve is queued or running.
    bool IsUpdateBusy() const { return m_PendingUpdates.load(std::memory_order_acquire) != 0; }
    void RequestUpdate();
    void Reset();
    void SetUpdateParameters(const UpdateParameters& parameters);
    void SetAllUpdateCounts(int32_t count);
    // data: 6 x resolution^2 float4 texels, copied at the call; null binds the GUID without data.
    void SetEnvironment(GeoGuid guid, int32_t resolution, const float* data);
    void EnvironmentChanged(GeoGuid guid);

    BaseSystem* CreateSystem(const InputWorkspace* workspace, const void* visibility, int32_t flags);
    // False when a system of that GUID is already known.
    bool AddSystem(BaseSystem* system);
    void RemoveSystem(GeoGuid guid, int32_t flags);
    bool IsSystemKnown(GeoGuid guid) const;
    // Null when the core's output is empty, the irradiance texture is missing, has no data
    // address or another texel layout than the format asks for.
    CpuSystemSolutionSpace* AllocateSystemSolutionSpace(const RadSystemCore* core, IGpuTexture* const textures[4], int32_t irradianceFormat);
    void SetSystemSolutionSpace(BaseSystem* system, CpuSystemSolutionSpace* solutionSpace);
    // Detaches the solution spaces from their systems and destroys them with their textures.
    void ReleaseSystemSolutionSpaces(const Geo::GeoArray<CpuSystemSolutionSpace*>& spaces, int32_t flags);

    BaseProbeSet* CreateProbeSet(const RadProbeSetCore* core, const void* reserved, const void* positions, int32_t coefficients, float* output,
                                 uint32_t outputBytes);
    bool AddProbeSet(BaseProbeSet* probeSet);
    void RemoveProbeSet(GeoGuid guid, int32_t flags);
    void RemoveLight(GeoGuid guid);

    // Tests: while held the solver thread leaves the ring alone, so queued work stays queued;
    // the count of times a command had to wait for room in a full ring.
    void HoldWorker(bool hold);
    uint32_t GetFullRingWaits() const { return m_FullRingWaits.load(std::memory_order_acquire); }
    // Every command handed to the manager so far, queued or executed at once (main thread).
    uint64_t GetIssuedCommandCount() const { return m_CommandsIssued.load(std::memory_order_relaxed); }

    // Solver thread: the ring and the solve counters (the update command uses them).
    void FinishUpdate();
    void ExecuteUpdateCommand();

private:
    void* BeginCommand(uint32_t size);
    void EndCommand();
    static void* WorkerMain(void* self);
    void WorkerLoop();

    Thread* m_Thread = nullptr;
    std::atomic<bool> m_Running{ false };
    std::mutex m_RingMutex;
    std::condition_variable m_RingChanged;
    uint8_t* m_Ring = nullptr;
    uint32_t m_Head = 0;      // next byte the solver reads
    uint32_t m_Tail = 0;      // next byte the main thread writes
    uint32_t m_Used = 0;      // bytes between head and tail, wrap markers included
    uint32_t m_Reserved = 0;  // size of the command being written
    bool m_StopRequested = false;
    bool m_Held = false;
    bool m_WorkerExited = false;
    std::atomic<int32_t> m_PendingUpdates{ 0 };
    std::atomic<uint32_t> m_FullRingWaits{ 0 };
    std::atomic<uint64_t> m_CommandsIssued{ 0 };
    // Main thread: GUIDs of the systems and probe sets added and not removed, sorted.
    Geo::GeoVector<GeoGuid> m_KnownSystems;
    Geo::GeoVector<GeoGuid> m_KnownProbeSets;
};

template<class Object>
Object* CpuUpdateManager::FindSolverObject(GeoGuid guid)
{
    if constexpr (std::is_base_of_v<BaseProbeSet, Object>)
        return static_cast<Object*>(FindSolverProbeSet(guid));
    else
        return static_cast<Object*>(FindSolverSystem(guid));
}

template<class Object, class Parameter>
void SetParameterCommand<Object, Parameter>::Execute(CpuUpdateManager& manager)
{
    if (Object* object = manager.FindSolverObject<Object>(m_Object))
        (object->*m_Setter)(m_Value);
}

template<class Light>
void UpdateLightCommandGeneric<Light>::Execute(CpuUpdateManager& manager)
{
    manager.ExecuteSetLight(m_Light.m_Type, &m_Light);
}
} // namespace Enlighten
