/*
 * Holds the process-wide module pointers behind the getters and setters, plus the VR shut-down and
 * a box overlap test. A setter only stores the pointer: it neither takes ownership nor frees the
 * previous object, so whoever installs a module must keep it alive until it is replaced or cleared
 * and no reader still uses it.
 */
#include "Runtime/PlayerLoop/ModuleInterfaces.h"

#include <atomic>
#include <cmath>

namespace moduleinterfaces_detail
{
// Read from any thread while written only at start-up and shutdown: atomics keep the
// pointer reads whole without a lock.
template<class T>
struct ModulePointer
{
    // Initialised at compile time, so a getter called from another file's static constructor
    // already reads null and not garbage.
    std::atomic<T*> pointer{ nullptr };
    // Pairs with the release store in Set: a thread that sees the new pointer also sees everything
    // written to the module object before it was installed.
    T* Get() const { return pointer.load(std::memory_order_acquire); }
    void Set(T* value) { pointer.store(value, std::memory_order_release); }
};

ModulePointer<AnimationStateNetworkProvider> s_AnimationNetwork;
ModulePointer<AudioModule> s_Audio;
ModulePointer<ClothModule> s_Cloth;
ModulePointer<IEnlighten> s_GI;
ModulePointer<IIMGUI> s_IMGUI;
ModulePointer<NetworkModule> s_Network;
ModulePointer<ParticlesModule> s_Particles;
ModulePointer<PhysicsModule> s_Physics;
ModulePointer<IPhysics2D> s_Physics2D;
ModulePointer<PhysicsRaycast> s_Raycast;
ModulePointer<ITerrainManager> s_Terrain;
ModulePointer<ITerrainPhysics> s_TerrainPhysics;
ModulePointer<TextRenderingModule> s_TextRendering;
ModulePointer<UmbraModule> s_Umbra;
ModulePointer<IVRDevice> s_VR;
ModulePointer<VehiclesModule> s_Vehicles;
ModulePointer<IVideo> s_Video;
} // namespace moduleinterfaces_detail

using namespace moduleinterfaces_detail;

AnimationStateNetworkProvider* GetAnimationStateNetworkProvider() { return s_AnimationNetwork.Get(); }
void SetAnimationStateNetworkProvider(AnimationStateNetworkProvider* provider) { s_AnimationNetwork.Set(provider); }
// Constantly null, with no setter to change it, so callers have to take their null path.
OptionalFrameHook* GetOptionalFrameHook() { return nullptr; }
AudioModule* GetAudioModule() { return s_Audio.Get(); }
void SetAudioModule(AudioModule* module) { s_Audio.Set(module); }
ClothModule* GetClothModule() { return s_Cloth.Get(); }
void SetClothModule(ClothModule* module) { s_Cloth.Set(module); }
PauseHandler* GetPauseHandler() { return nullptr; }
IEnlighten* GetGIRuntimeManager() { return s_GI.Get(); }
void SetGIRuntimeManager(IEnlighten* manager) { s_GI.Set(manager); }
IIMGUI* GetIMGUIModule() { return s_IMGUI.Get(); }
void SetIMGUIModule(IIMGUI* module) { s_IMGUI.Set(module); }
void SetNetworkModule(NetworkModule* module) { s_Network.Set(module); }
ParticlesModule* GetParticlesModule() { return s_Particles.Get(); }
void SetParticlesModule(ParticlesModule* module) { s_Particles.Set(module); }
PhysicsModule* GetPhysicsModule() { return s_Physics.Get(); }
void SetPhysicsModule(PhysicsModule* module) { s_Physics.Set(module); }
IPhysics2D* GetPhysics2DManager() { return s_Physics2D.Get(); }
void SetPhysics2DManager(IPhysics2D* manager) { s_Physics2D.Set(manager); }
PhysicsRaycast* GetPhysXRaycast() { return s_Raycast.Get(); }
void SetPhysXRaycast(PhysicsRaycast* raycast) { s_Raycast.Set(raycast); }
ITerrainManager* GetTerrainManager() { return s_Terrain.Get(); }
void SetTerrainManager(ITerrainManager* manager) { s_Terrain.Set(manager); }
ITerrainPhysics* GetTerrainPhysicsModule() { return s_TerrainPhysics.Get(); }
void SetTerrainPhysicsModule(ITerrainPhysics* module) { s_TerrainPhysics.Set(module); }
TextRenderingModule* GetTextRenderingModule() { return s_TextRendering.Get(); }
void SetTextRenderingModule(TextRenderingModule* module) { s_TextRendering.Set(module); }
UmbraModule* GetUmbraModule() { return s_Umbra.Get(); }
void SetUmbraModule(UmbraModule* module) { s_Umbra.Set(module); }
IVRDevice* GetVRDevice() { return s_VR.Get(); }
void SetVRDevice(IVRDevice* device) { s_VR.Set(device); }
namespace moduleinterfaces_detail
{
// A plain pointer, unlike the atomics above, so installing the hook and shutting down must not run
// on different threads at the same time.
void (*s_VRShutdownHook)() = nullptr;
}
void SetVRDeviceShutdownHook(void (*hook)()) { s_VRShutdownHook = hook; }
void ShutdownVRDevice()
{
    // The hook runs before the pointer is cleared, so GetVRDevice still answers with the device
    // inside it. The hook stays installed, so a second shut-down calls it again, then with no
    // device.
    if (s_VRShutdownHook != nullptr)
        s_VRShutdownHook();
    s_VR.Set(nullptr);
}
VehiclesModule* GetVehiclesModule() { return s_Vehicles.Get(); }
void SetVehiclesModule(VehiclesModule* module) { s_Vehicles.Set(module); }
IVideo* GetVideoManager() { return s_Video.Get(); }
void SetVideoManager(IVideo* manager) { s_Video.Set(manager); }

bool AnyBoxOverlapsFour(const BoxesSoA4& four, const float* boxes, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        // Six floats per box, so box 2 starts at float 12.
        const float* box = boxes + 6 * i;
        for (int k = 0; k < 4; ++k)
        {
            // For example, centres 0 and 3 with half-extents 1 and 2 touch: 3 <= 1 + 2. The four
            // lanes are tested without exception, so a caller with fewer boxes must fill the spare
            // lanes with something that cannot match, such as large negative extents; zeros would
            // act as a point at the origin. A NaN makes its comparison false and so counts as no
            // overlap.
            if (std::fabs(box[0] - four.centerX[k]) <= box[3] + four.extentX[k] &&
                std::fabs(box[1] - four.centerY[k]) <= box[4] + four.extentY[k] &&
                std::fabs(box[2] - four.centerZ[k]) <= box[5] + four.extentZ[k])
                return true;
        }
    }
    return false;
}
