#include "ScriptApi/ScriptApi.h"

#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/ScriptValueTransfers.h"
#include "ScriptApi/Animation/AnimationCurve.h"
#include "ScriptApi/Core/Attributes.h"
#include "ScriptApi/Core/Events.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/StackTraceUtility.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/Canvas.h"
#include "ScriptApi/Rendering/Texture.h"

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
    RegisterComponentClasses(image);
    RegisterTransformClasses(image);
    RegisterMonoBehaviourClasses(image);
    RegisterLoggingClasses(image);
    RegisterAttributeClasses(image);
    RegisterStackTraceClasses(image);
    RegisterEventClasses(image);
    RegisterRectTransformClasses(image);
    RegisterCanvasClasses(image);
    RegisterCameraClasses(image);
    RegisterTextureClasses(image);
    RegisterAnimationCurveClasses(image);
}
