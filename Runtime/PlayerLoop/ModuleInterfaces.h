// Module interface pointers: each optional engine module (animation, audio, physics, GUI,
// video, VR ...) exposes itself through one process-wide pointer. The module's initialise
// callback allocates its interface object (alignment 16, under the module's label) and
// stores it; its cleanup frees it and stores null. Core code asks the getter and does
// nothing on null, so a build without the module just has a null pointer. Written on the
// main thread at start-up and shutdown; read from any thread while the engine runs.
#pragma once

#include <cstdint>

struct BehaviourGUIState;
struct ScriptMethod;

// The interfaces hold virtual operations only; each module's own code lists its operations
// after the destructor, in the order core code and module agree on.
class VudaravAnimation
{
public:
    virtual ~VudaravAnimation() = default;
};
class AnimationStateNetworkProvider
{
public:
    virtual ~AnimationStateNetworkProvider() = default;
};
class AudioModule
{
public:
    virtual ~AudioModule() = default;
};
class ClothModule
{
public:
    virtual ~ClothModule() = default;
};
class IMGUIModule
{
public:
    // Runs one behaviour's OnGUI for the display's current event; true when the event was
    // used once the pass is over.
    virtual bool RunBehaviourGUI(int32_t displayIndex, BehaviourGUIState& state, int32_t layoutFlag, int32_t mode,
                                 ScriptMethod* onGUIMethod, int32_t instanceID) = 0;
    virtual ~IMGUIModule() = default;
};
class ParticlesModule
{
public:
    virtual ~ParticlesModule() = default;
};
class PhysicsModule
{
public:
    virtual ~PhysicsModule() = default;
};
class TerrainPhysicsModule
{
public:
    virtual ~TerrainPhysicsModule() = default;
};
class TextRenderingModule
{
public:
    virtual ~TextRenderingModule() = default;
};
class UmbraModule
{
public:
    virtual ~UmbraModule() = default;
};
class VehiclesModule
{
public:
    virtual ~VehiclesModule() = default;
};

// The optional frame hook consulted by the time update: never provided in this program.
class OptionalFrameHook
{
public:
    virtual bool ShouldContinueFrame() = 0;        // true = continue
    virtual bool ShouldRunTimeUpdateAnyway() = 0;  // false = skip the rest of the time update
    virtual ~OptionalFrameHook() = default;
};
// Consulted by the pause handling and one rendering path: never provided in this program.
class PauseHandler
{
public:
    virtual ~PauseHandler() = default;
};

// Managers owned by their modules; defined there.
class EnlightenRuntimeManager;
class Physics2DManager;
class PhysicsRaycast;
class TerrainManager;
class VRDevice;
class VideoManager;
class NetworkModule;

VudaravAnimation* GetVudaravAnimation();
void SetVudaravAnimation(VudaravAnimation* module);
AnimationStateNetworkProvider* GetAnimationStateNetworkProvider();
void SetAnimationStateNetworkProvider(AnimationStateNetworkProvider* provider);
OptionalFrameHook* GetOptionalFrameHook();
AudioModule* GetAudioModule();
void SetAudioModule(AudioModule* module);
ClothModule* GetClothModule();
void SetClothModule(ClothModule* module);
PauseHandler* GetPauseHandler();
EnlightenRuntimeManager* GetGIRuntimeManager();
void SetGIRuntimeManager(EnlightenRuntimeManager* manager);
IMGUIModule* GetIMGUIModule();
void SetIMGUIModule(IMGUIModule* module);
void SetNetworkModule(NetworkModule* module);
ParticlesModule* GetParticlesModule();
void SetParticlesModule(ParticlesModule* module);
PhysicsModule* GetPhysicsModule();
void SetPhysicsModule(PhysicsModule* module);
Physics2DManager* GetPhysics2DManager();
void SetPhysics2DManager(Physics2DManager* manager);
PhysicsRaycast* GetPhysXRaycast();
void SetPhysXRaycast(PhysicsRaycast* raycast);
TerrainManager* GetTerrainManager();
void SetTerrainManager(TerrainManager* manager);
TerrainPhysicsModule* GetTerrainPhysicsModule();
void SetTerrainPhysicsModule(TerrainPhysicsModule* module);
TextRenderingModule* GetTextRenderingModule();
void SetTextRenderingModule(TextRenderingModule* module);
UmbraModule* GetUmbraModule();
void SetUmbraModule(UmbraModule* module);
VRDevice* GetVRDevice();
void SetVRDevice(VRDevice* device);
VehiclesModule* GetVehiclesModule();
void SetVehiclesModule(VehiclesModule* module);
VideoManager* GetVideoManager();
void SetVideoManager(VideoManager* manager);

// The physics raycast interface's box test: four boxes in structure-of-arrays form against
// a list of count boxes (centre x, y, z, half-extent x, y, z each). True when some listed
// box overlaps one of the four: on every axis |centre difference| <= sum of half-extents
// (touching counts). count 0 answers false.
struct BoxesSoA4
{
    float centerX[4], centerY[4], centerZ[4];
    float extentX[4], extentY[4], extentZ[4];
};
bool AnyBoxOverlapsFour(const BoxesSoA4& four, const float* boxes, int32_t count);
