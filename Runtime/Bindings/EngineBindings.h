// The script API's internal calls: one registration function per script class (in the file
// named after the class), the one entry point that hands all of them to the script host, and
// the managed classes the calls need (engine object classes, handle classes). Stands on the
// script host and everything below it. Main thread, before script code runs.
#pragma once

#include "Runtime/Mono/ScriptingClassTables.h"

// Adds the bindings' registration thunks to the script host (once), so that StartScriptRuntime
// registers every call; when the runtime already runs, the calls are registered at once too.
// Also registers the managed classes below. Call it before StartScriptRuntime.
void RegisterEngineBindings();

// The managed classes of the engine assembly the bindings create objects of (GameObject,
// Transform, RectTransform; the handle classes AnimationCurve, Gradient, RectOffset,
// TouchScreenKeyboard, WWW, Ping, and OrvexEngine.Networking's DownloadHandler and its
// DownloadHandlerAudioClip, with their native pointer at +16; the asynchronous operations
// AssetBundleCreateRequest and AssetBundleRequest). Idempotent; before the script manager loads
// its assemblies, so that native types find their managed classes.
void RegisterBindingsScriptClasses();

// One per script class, each registering its calls by full name.
void RegisterObjectBindings();
void RegisterGameObjectBindings();
void RegisterComponentBindings();
void RegisterScriptableObjectBindings();
void RegisterTransformBindings();
void RegisterRectTransformBindings();
void RegisterDebugLogHandlerBindings();
void RegisterUnhandledExceptionHandlerBindings();
void RegisterPlayerPrefsBindings();
void RegisterResourcesBindings();
void RegisterResourcesUnloadUnusedAssetsBindings();
void RegisterSceneBindings();
void RegisterInputBindings();
void RegisterScreenBindings();
void RegisterTouchScreenKeyboardBindings();
void RegisterTimeBindings();
void RegisterApplicationBindings();
void RegisterGLBindings();
void RegisterQuaternionBindings();
void RegisterMathfBindings();
void RegisterRandomBindings();
void RegisterAnimationCurveBindings();
void RegisterGradientBindings();
void RegisterRectOffsetBindings();
void RegisterJsonUtilityBindings();
void RegisterPlayableHandleBindings();
void RegisterWWWBindings();
void RegisterPingBindings();
void RegisterAssetBundleCreateRequestBindings();
void RegisterAssetBundleRequestBindings();
void RegisterGameCenterPlatformBindings();
void RegisterGcLeaderboardBindings();
void RegisterDownloadHandlerAudioClipBindings();
void RegisterPhysics2DBindings();
// The managed value layouts of the 2D queries and collision messages (RaycastHit2D,
// ContactPoint2D, ContactFilter2D, Collision2D), ensured with their fields.
void RegisterPhysics2DScriptClasses();
void RegisterPhysicsBindings();
void RegisterRigidbodyBindings();
void RegisterColliderBindings();
void RegisterLineRendererBindings();
void RegisterTrailRendererBindings();
void RegisterTextGeneratorBindings();
void RegisterCanvasBindings();
void RegisterCanvasGroupBindings();
void RegisterAudioSourceBindings();
void RegisterAudioClipBindings();
void RegisterAnimatorBindings();
void RegisterAnimatorControllerPlayableBindings();
void RegisterAnimationClipPlayableBindings();
void RegisterAnimationOffsetPlayableBindings();
void RegisterCanvasRendererBindings();
void RegisterRectTransformUtilityBindings();
void RegisterTerrainDataBindings();
void RegisterTerrainBindings();
void RegisterParticleSystemBindings();
void RegisterParticleEmitterBindings();
void RegisterParticleAnimatorBindings();
void RegisterDownloadHandlerBindings();
void RegisterDownloadHandlerBufferBindings();
void RegisterUploadHandlerBindings();
void RegisterOrvexWebRequestBindings();
void RegisterAsyncOperationBindings();
void RegisterSystemInfoBindings();
void RegisterCoroutineBindings();
void RegisterBehaviourBindings();
void RegisterCameraBindings();
void RegisterAndroidJNIBindings();
void RegisterRendererBindings();
void RegisterMaterialBindings();
void RegisterSortingLayerBindings();
void RegisterLightBindings();
void RegisterGizmosBindings();
void RegisterTextureBindings();
void RegisterTexture2DBindings();
void RegisterRenderTextureBindings();
void RegisterMeshBindings();
void RegisterSpriteBindings();
void RegisterSpriteDataUtilityBindings();
void RegisterTextAssetBindings();
void RegisterCullingGroupBindings();
void RegisterGUIElementBindings();
void RegisterGUITextureBindings();
void RegisterGUILayerBindings();
void RegisterGUITextBindings();
void RegisterEventBindings();
void RegisterGUIUtilityBindings();
void RegisterGUIStyleBindings();
void RegisterGUIStyleStateBindings();
void RegisterGUIBindings();
void RegisterGUILayoutUtilityBindings();
void RegisterGUISettingsBindings();
void RegisterGUIClipBindings();
// The managed classes of the 3D queries and collision messages (RaycastHit, ContactPoint,
// Collision) and of the 3D physics components, ensured with their fields.
void RegisterPhysicsScriptClasses();

// The helper every registration function uses.
using BindingEntry = InternalCallEntry;
template<size_t N>
void RegisterBindingTable(const BindingEntry (&entries)[N])
{
    RegisterInternalCalls(entries, N);
}
#define BINDING(Name, Function) ORVEX_INTERNAL_CALL(Name, Function)
