/*
 * Registers the script API's managed classes in one fixed sequence, all from a single function.
 * The engine image is fetched once and handed to nearly every step; two steps take no image, the
 * serialized value types and the state machine behaviour callbacks. The order carries the
 * dependencies: value types and math come first, then the object root, components and behaviours,
 * and then the feature areas built on them. Nothing is returned or checked here, so a step placed
 * too early is not caught at this level.
 */
#include "ScriptApi/ScriptApi.h"

#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/ScriptValueTransfers.h"
#include "ScriptApi/Animation/AnimationCurve.h"
#include "ScriptApi/Animation/Animator.h"
#include "ScriptApi/Animation/Playables.h"
#include "ScriptApi/Audio/Audio.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/AsyncInvoke.h"
#include "ScriptApi/Core/Attributes.h"
#include "ScriptApi/Core/EditorMarks.h"
#include "ScriptApi/Core/EngineRecords.h"
#include "ScriptApi/Core/Events.h"
#include "ScriptApi/Core/JsonUtility.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/StackTraceUtility.h"
#include "ScriptApi/Core/StringDictionary.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Imgui/Event.h"
#include "ScriptApi/Imgui/GUI.h"
#include "ScriptApi/Imgui/GUILayout.h"
#include "ScriptApi/Imgui/GUIStyle.h"
#include "ScriptApi/Imgui/GUITargetAttribute.h"
#include "ScriptApi/Imgui/GUIUtility.h"
#include "ScriptApi/Imgui/SliderHandler.h"
#include "ScriptApi/Input/Input.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Input/SendMouseEvents.h"
#include "ScriptApi/Input/TouchScreenKeyboard.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Platform/EngineHooks.h"
#include "ScriptApi/Platform/GameCenter.h"
#include "ScriptApi/Platform/Notifications.h"
#include "ScriptApi/Platform/PlayerConnection.h"
#include "ScriptApi/Platform/PlayerPrefs.h"
#include "ScriptApi/Platform/VideoPlayer.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/Canvas.h"
#include "ScriptApi/Rendering/GUILayer.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/ParticleSystem.h"
#include "ScriptApi/Rendering/TextGenerator.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ScriptApi/Web/OrvexWebRequest.h"
#include "ScriptApi/Web/WWW.h"
#include "ScriptApi/Web/WebForm.h"

// There is no guard against a second call here: calling again runs every step again. The promise
// that repeated calls are harmless therefore rests on each Register function accepting classes
// that are already registered, and a newly added one has to do the same. The tests depend on this,
// since each ApiScope calls this function when it is built.
void RegisterScriptApiClasses()
{
    using namespace OrvexEngine;
    ScriptImage* image = GetEngineScriptImage();
    // The value types with their stored fields, as the serializer knows them.
    RegisterSerializedEngineValueTypes();
    RegisterVectorClasses(image);
    RegisterGeometryClasses(image);
    // The root and the classes below it, bases before the classes derived from them.
    RegisterObjectClasses(image);
    // Has to follow the object classes and precede every class that names Component or Behaviour
    // as its parent, such as Renderer, Light, Terrain and Camera.
    RegisterComponentClasses(image);
    RegisterTransformClasses(image);
    RegisterMonoBehaviourClasses(image);
    RegisterLoggingClasses(image);
    RegisterApplicationClasses(image);
    RegisterAttributeClasses(image);
    RegisterStackTraceClasses(image);
    RegisterEventClasses(image);
    RegisterAsyncInvokeClasses(image);
    RegisterRectTransformClasses(image);
    RegisterInputClasses(image);
    RegisterTouchScreenKeyboardClass(image);
    RegisterMaterialClasses(image);
    RegisterTextGeneratorClasses(image);
    RegisterCanvasClasses(image);
    RegisterCameraClasses(image);
    RegisterGUILayerClasses(image);
    RegisterParticleSystemClasses(image);
    RegisterSendMouseEventsClass(image);
    // Needs the object and component steps above: Texture, Sprite and TerrainData derive from
    // Object, Renderer from Component, Light and Terrain from Behaviour. The terrain limits must
    // not be read during this step, because the natives that supply them are registered later.
    RegisterTextureClasses(image);
    RegisterEngineRecordClasses(image);
    RegisterEditorMarkClasses(image);
    RegisterAnimationCurveClasses(image);
    RegisterAnimatorClasses(image);
    RegisterGUIEventClass(image);
    RegisterGUIUtilityClass(image);
    RegisterGUIStyleClasses(image);
    RegisterGUIClasses(image);
    RegisterGUILayoutClasses(image);
    RegisterGUITargetAttributeClasses(image);
    RegisterSliderClasses(image);
    RegisterStringDictionaryClass(image);
    RegisterWWWClass(image);
    RegisterWebFormClass(image);
    RegisterWebRequestClasses(image);
    RegisterPlayerPrefsClasses(image);
    RegisterNotificationClasses(image);
    RegisterPhysicsClasses(image);
    RegisterJsonUtilityClass(image);
    RegisterPlayableClasses(image);
    RegisterStateMachineBehaviourCallbacks();
    RegisterAudioClasses(image);
    RegisterPlayerConnectionClasses(image);
    RegisterVideoPlayerClasses(image);
    RegisterEngineHookClasses(image);
    RegisterGameCenterClasses(image);
}
