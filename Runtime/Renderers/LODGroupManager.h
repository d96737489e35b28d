// The LOD group manager: one record per registered LOD group (its world reference point and
// size and per-level thresholds) and, per camera, the level mask and fade of every group, which
// culling and the render nodes read (CalculateLODFade). One global manager serves the LODGroup
// components and takes its LOD bias and maximum level from the quality settings; the terrain's
// tree renderer may own further managers, numbered as further LOD data sources. Main thread.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Vector.h"

#include <cstdint>

class Camera;

constexpr int kMaxLODLevels = 8;

// Fade values of a level (the float's bit pattern): a positive float is a cross-fade band in
// metric units; +0 no fade.
enum : uint32_t
{
    kLODFadePercentage = 0x80000000u,     // -0.0: the position inside the level's range
    kLODFadeAnimatedFirst = 0x80000001u,  // animated cross-fade, first animated level
    kLODFadeAnimatedLater = 0x80000003u,  // animated, may fade in from the level before
};

// What the manager needs of a group to build its record.
struct LODGroupDescription
{
    int32_t fadeMode = 0; // 0 none, 1 cross-fade bands, 2 percentage
    bool animateCrossFading = false;
    int32_t levelCount = 0;
    float heights[kMaxLODLevels] = {};
    float widths[kMaxLODLevels] = {};
    bool lastLevelIsBillboard = false;
    int32_t instanceID = 0; // for the messages
};

struct LODGroupRecord
{
    Vector3f worldReferencePoint{ 0, 0, 0 };
    float worldSize = 0.0f;
    float largestThreshold = 0.0f;
    int32_t levelCount = 0;
    float thresholds[kMaxLODLevels] = {};
    uint32_t fades[kMaxLODLevels] = {};
    void* group = nullptr;
    uint32_t forcedMask = 0;
};

struct LODCameraParameters
{
    bool orthographic = false;
    Vector3f cameraPosition{ 0, 0, 0 };
    float fieldOfView = 60.0f;
    float orthographicSize = 5.0f;
};

struct LODCameraData
{
    const uint8_t* masks = nullptr;
    const float* fades = nullptr;
    uint32_t count = 0;
};

class LODGroupManager
{
public:
    static constexpr uint32_t kMaxRecords = 0x10000000u;

    explicit LODGroupManager(MemLabelIdentifier label);
    ~LODGroupManager();
    LODGroupManager(const LODGroupManager&) = delete;
    LODGroupManager& operator=(const LODGroupManager&) = delete;

    // Drops every record but record 0 (no record) and the cameras' selections of them.
    void Clear();
    void Reserve(size_t records) { m_Records.reserve(records); }
    // The record index, or 0 (with a warning) when the manager is full.
    uint32_t Add(void* group, const LODGroupDescription& description, const Vector3f& point, float size);
    void UpdateRecord(uint32_t index, void* group, const LODGroupDescription& description, const Vector3f& point, float size);
    void SetReferencePoint(uint32_t index, const Vector3f& point) { m_Records[index].worldReferencePoint = point; }
    // Moves the last record into the hole; renumber is told which group now owns index.
    void Remove(uint32_t index, void (*renumber)(void* group, uint32_t newIndex));

    // The masks and fades of every record for the camera, computed at most once a millisecond
    // (several renders of a camera in one frame share a selection).
    LODCameraData GetCameraLODData(const LODCameraParameters& parameters, const Camera* camera, float deltaTime);
    // Drops the states of cameras idle for longer than the fade duration.
    void ExpireCameraStates();
    void ForgetCamera(const Camera* camera);

    uint32_t GetRecordCount() const { return static_cast<uint32_t>(m_Records.size()); }
    const LODGroupRecord& GetRecord(uint32_t index) const { return m_Records[index]; }
    LODGroupRecord& GetRecordForWrite(uint32_t index) { return m_Records[index]; }
    int32_t GetSourceIndex() const { return m_SourceIndex; }
    float GetLODBias() const { return m_LODBias; }
    void SetLODBias(float bias) { m_LODBias = bias; }
    int32_t GetMaximumLODLevel() const { return m_MaximumLODLevel; }
    void SetMaximumLODLevel(int32_t level) { m_MaximumLODLevel = level; }
    float GetFadeDuration() const { return m_FadeDuration; }
    void SetFadeDuration(float seconds) { m_FadeDuration = seconds; }
    size_t GetCameraStateCount() const { return m_States.size(); }

    // The clock the selection runs by (seconds since launch); tests install their own.
    static void SetClock(double (*clock)());

    // One record's selection: the level mask and the fade (weight of the lower level shown).
    static void SelectLOD(const LODGroupRecord& record, int32_t startLevel, uint8_t startMask, uint8_t& state, float& fade, float metric, float step);

private:
    struct CameraState
    {
        const Camera* camera;
        double lastUpdate;
        dynamic_array<uint8_t> masks;
        dynamic_array<float> fades;
    };
    void ComputeCameraLOD(const LODCameraParameters& parameters, CameraState& state, float deltaTime);

    MemLabelIdentifier m_Label;
    int32_t m_SourceIndex;
    dynamic_array<LODGroupRecord> m_Records;
    float m_LODBias = 1.0f;
    int32_t m_MaximumLODLevel = 0;
    float m_FadeDuration = 0.5f;
    dynamic_array<CameraState*> m_States;
};

// A renderer's fade from its LOD mask and its group's current mask and fade: the lower level of
// a cross-fade gets g, the upper 1 - g, with g kept inside (0, 0.5) or (0.5, 1) so the two never
// meet; a single level gives the percentage fade (non-positive).
float CalculateLODFade(uint8_t rendererMask, uint8_t groupMask, float groupFade);

// How many LOD data sources are numbered now (one past the highest manager's source index). A
// manager's number is the lowest free one when it is made and is freed again with it.
int32_t GetLODDataSourceCount();
// The global manager of the LOD group components (made with their class; null before).
LODGroupManager* GetLODGroupManager();
void CreateLODGroupManager();
void DestroyLODGroupManager();
// Fills the LOD entries of the quality settings' services (manager exists, LOD bias, maximum
// LOD level), keeping the others.
void InstallLODGroupQualityServices();
