/*
 * Brings the script API's native calls and the managed classes they need into the script host.
 * RegisterEngineBindings first ensures the classes, then hands the table of registration functions
 * to the host once, and runs them itself if the script runtime has already started. A class's
 * registration function has to stand in that table to be run from here. Class registration may be
 * repeated: the ensure helpers look a class up by name before creating it, and build parents
 * before the classes derived from them.
 */
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/IOSNotificationBindings.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/RenderGlue/ShaderPropertyID.h"

namespace enginebindings_detail
{
// Shader.PropertyToID lives with the shader property names; its resolver is installed by the
// shader library when it starts.
void RegisterShaderPropertyBindings() { renderglue::RegisterShaderPropertyBindings(); }

// Every class's registration, in the order the classes' Parts list them.
const InternalCallRegistrationThunk kThunks[] = {
    &RegisterObjectBindings,
    &RegisterGameObjectBindings,
    &RegisterComponentBindings,
    &RegisterScriptableObjectBindings,
    &RegisterTransformBindings,
    &RegisterRectTransformBindings,
    &RegisterDebugLogHandlerBindings,
    &RegisterUnhandledExceptionHandlerBindings,
    &RegisterPlayerPrefsBindings,
    &RegisterResourcesBindings,
    &RegisterResourcesUnloadUnusedAssetsBindings,
    &RegisterSceneBindings,
    &RegisterInputBindings,
    &RegisterScreenBindings,
    &RegisterTouchScreenKeyboardBindings,
    &RegisterTimeBindings,
    &RegisterApplicationBindings,
    &RegisterGLBindings,
    &RegisterQuaternionBindings,
    &RegisterMathfBindings,
    &RegisterRandomBindings,
    &RegisterAnimationCurveBindings,
    &RegisterGradientBindings,
    &RegisterRectOffsetBindings,
    &RegisterJsonUtilityBindings,
    &RegisterPlayableHandleBindings,
    &RegisterWWWBindings,
    &RegisterPingBindings,
    &RegisterDownloadHandlerAudioClipBindings,
    &RegisterAssetBundleCreateRequestBindings,
    &RegisterAssetBundleRequestBindings,
    &RegisterGameCenterPlatformBindings,
    &RegisterGcLeaderboardBindings,
    &RegisterDeviceBindings,
    &RegisterLocalNotificationBindings,
    &RegisterRemoteNotificationBindings,
    &RegisterPhysics2DBindings,
    &RegisterPhysicsBindings,
    &RegisterRigidbodyBindings,
    &RegisterColliderBindings,
    &RegisterLineRendererBindings,
    &RegisterTrailRendererBindings,
    &RegisterTextGeneratorBindings,
    &RegisterCanvasBindings,
    &RegisterCanvasGroupBindings,
    &RegisterAudioSourceBindings,
    &RegisterAudioClipBindings,
    &RegisterAnimatorBindings,
    &RegisterAnimatorControllerPlayableBindings,
    &RegisterAnimationClipPlayableBindings,
    &RegisterAnimationOffsetPlayableBindings,
    &RegisterCanvasRendererBindings,
    &RegisterRectTransformUtilityBindings,
    &RegisterTerrainDataBindings,
    &RegisterTerrainBindings,
    &RegisterParticleSystemBindings,
    &RegisterParticleEmitterBindings,
    &RegisterParticleAnimatorBindings,
    &RegisterDownloadHandlerBindings,
    &RegisterDownloadHandlerBufferBindings,
    &RegisterUploadHandlerBindings,
    &RegisterOrvexWebRequestBindings,
    &RegisterAsyncOperationBindings,
    &RegisterSystemInfoBindings,
    &RegisterCoroutineBindings,
    &RegisterBehaviourBindings,
    &RegisterCameraBindings,
    &RegisterAndroidJNIBindings,
    &RegisterRendererBindings,
    &RegisterMaterialBindings,
    &RegisterShaderPropertyBindings,
    &RegisterSortingLayerBindings,
    &RegisterLightBindings,
    &RegisterGizmosBindings,
    &RegisterTextureBindings,
    &RegisterTexture2DBindings,
    &RegisterRenderTextureBindings,
    &RegisterMeshBindings,
    &RegisterSpriteBindings,
    &RegisterSpriteDataUtilityBindings,
    &RegisterTextAssetBindings,
    &RegisterCullingGroupBindings,
    &RegisterGUIElementBindings,
    &RegisterGUITextureBindings,
    &RegisterGUILayerBindings,
    &RegisterGUITextBindings,
    &RegisterEventBindings,
    &RegisterGUIUtilityBindings,
    &RegisterGUIStyleBindings,
    &RegisterGUIStyleStateBindings,
    &RegisterGUIBindings,
    &RegisterGUILayoutUtilityBindings,
    &RegisterGUISettingsBindings,
    &RegisterGUIClipBindings,
};

// A class of the engine image with at least the given size; a class registered earlier as a
// plain placeholder (no fields) grows to it.
ScriptClass* EnsureClass(const char* nameSpace, const char* name, ScriptClass* parent, int32_t size)
{
    // The parent counts only when the class is created here; a class that already exists keeps the
    // parent it was registered with.
    ScriptImage* image = GetEngineScriptImage();
    ScriptClass* klass = ScriptClassFromName(image, nameSpace, name);
    if (klass == nullptr)
        return ScriptRegisterClass(image, nameSpace, name, parent, size);
    // Size changes only while no field has been laid out. With 24 asked for, a fieldless class of
    // 16 grows to 24 and one of 32 stays at 32; a class that has fields keeps its size whatever is
    // asked.
    if (klass->instanceSize < size && klass->fields.empty())
        klass->instanceSize = size;
    return klass;
}

// A handle class: the native record's address in its first field, at +16.
ScriptClass* EnsureHandleClass(const char* name, const char* nameSpace = "OrvexEngine", ScriptClass* parent = nullptr)
{
    // 24 is the offset 16 plus an 8-byte pointer. The size has to be settled before the field is
    // added, because EnsureClass no longer grows a class that has fields.
    ScriptClass* klass = EnsureClass(nameSpace, name, parent, 24);
    // The lookup keeps a repeated call from adding the field a second time.
    if (ScriptClassGetField(klass, "m_Ptr") == nullptr)
        ScriptAddField(klass, "m_Ptr", ScriptType{ kScriptTypeI, ScriptGetCorlibClasses().intPtr }, kScriptFieldPrivate, 16);
    return klass;
}
} // namespace enginebindings_detail

// The order of the steps matters: each class is passed its parent as a pointer, so the parent has
// to be registered or looked up before the classes that derive from it.
void RegisterBindingsScriptClasses()
{
    using namespace enginebindings_detail;
    // Comes first because the lookups below (Object, Component, AsyncOperation, Behaviour) only
    // find classes that are already registered and do not create them.
    RegisterEngineScriptClasses();
    ScriptImage* image = GetEngineScriptImage();
    const char* ns = "OrvexEngine";
    ScriptClass* object = ScriptClassFromName(image, ns, "Object");
    ScriptClass* component = ScriptClassFromName(image, ns, "Component");
    EnsureClass(ns, "GameObject", object, 24);
    ScriptClass* transform = EnsureClass(ns, "Transform", component, 24);
    EnsureClass(ns, "RectTransform", transform, 24);
    // The inner call runs first, so Texture exists by the time it serves as Texture2D's parent.
    // RenderTexture finds it by name further down.
    EnsureClass(ns, "Texture2D", EnsureClass(ns, "Texture", object, 24), 24);
    for (const char* handle : { "AnimationCurve", "Gradient", "RectOffset", "TouchScreenKeyboard", "WWW", "Ping", "CullingGroup" })
        EnsureHandleClass(handle);
    // Kept as the parent of both the audio clip handler and the buffer handler, which take their
    // native pointer field from it.
    ScriptClass* downloadHandler = EnsureHandleClass("DownloadHandler", "OrvexEngine.Networking");
    EnsureClass("OrvexEngine.Networking", "DownloadHandlerAudioClip", downloadHandler, 24);
    // The bundle requests are asynchronous operations: the native operation at +16.
    ScriptClass* asyncOperation = ScriptClassFromName(image, ns, "AsyncOperation");
    // Sized from the native struct instead of a fixed 24, so the managed instances follow when
    // ScriptAsyncOperation changes.
    for (const char* request : { "AssetBundleCreateRequest", "AssetBundleRequest" })
        EnsureClass(ns, request, asyncOperation, int32_t(sizeof(ScriptAsyncOperation)));
    RegisterPhysics2DScriptClasses();
    RegisterPhysicsScriptClasses();
    // The engine classes and handle classes of the rendering, canvas, terrain and web request
    // calls.
    ScriptClass* behaviour = ScriptClassFromName(image, ns, "Behaviour");
    ScriptClass* texture = ScriptClassFromName(image, ns, "Texture");
    for (const char* name : { "Camera", "Canvas", "CanvasGroup", "Terrain" })
        EnsureClass(ns, name, behaviour, 24);
    // Renderer is ensured as the argument, before SpriteRenderer is looked up or created.
    EnsureClass(ns, "SpriteRenderer", EnsureClass(ns, "Renderer", component, 24), 24);
    EnsureClass(ns, "CanvasRenderer", component, 24);
    EnsureClass(ns, "Light", behaviour, 24);
    for (const char* name : { "Material", "Mesh", "Sprite", "TextAsset", "TerrainData", "Shader" })
        EnsureClass(ns, name, object, 24);
    EnsureClass(ns, "RenderTexture", texture, 24);
    const char* networking = "OrvexEngine.Networking";
    EnsureHandleClass("OrvexWebRequest", networking);
    EnsureClass(networking, "DownloadHandlerBuffer", downloadHandler, 24);
    // UploadHandler gets the pointer field and UploadHandlerRaw derives from it, the same pattern
    // as the download handlers. OrvexWebRequest above is a handle class without a parent.
    EnsureClass(networking, "UploadHandlerRaw", EnsureHandleClass("UploadHandler", networking), 24);
}

// Works on either side of the runtime's start. Before it, the host keeps the functions and runs
// them when it starts; after it, they are also run at once, since the start that would have run
// them has passed.
void RegisterEngineBindings()
{
    using namespace enginebindings_detail;
    // Done on each call and ahead of the registration functions, so the managed classes are in
    // place before any of those functions runs.
    RegisterBindingsScriptClasses();
    // Lasts for the life of the process, so a second call does not hand the host the same table
    // again. It has no lock and relies on the calls coming from the main thread.
    static bool s_ThunksAdded = false;
    if (!s_ThunksAdded)
    {
        s_ThunksAdded = true;
        for (InternalCallRegistrationThunk thunk : kThunks)
            AddInternalCallRegistrationThunk(thunk);
    }
    // Registration replaces entries by name, so running the thunks again is harmless.
    if (ScriptRuntimeIsStarted())
        for (InternalCallRegistrationThunk thunk : kThunks)
            thunk();
}
