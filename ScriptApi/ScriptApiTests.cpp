// The native classes this test program's scenes use, registered with the object model once (the
// player registers the same at start-up), and the script API's own registration checks.
#include "ScriptApi/ScriptApi.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/ScriptHost.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/Settings/Settings.h"
#include "Runtime/Shading/Shading.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/Textures/Textures.h"
#include "Runtime/UI/Canvas.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"

namespace scriptapitests
{
// Runs through the registration macro below. The unqualified RegisterTextureClasses here is the
// native engine's function without parameters, not the OrvexEngine one that takes a script image.
void RegisterScriptApiTestClasses()
{
    AddClassRegistrationFunction(&RegisterPlayerLoopClasses);
    AddClassRegistrationFunction(&RegisterTextureClasses);
    AddClassRegistrationFunction(&RegisterMeshClasses);
    AddClassRegistrationFunction(&RegisterShadingClasses);
    AddClassRegistrationFunction(&RegisterTextRenderingClasses);
    AddClassRegistrationFunction(&RegisterUIClasses);
    // Unlike the functions handed over above, this call and the next one are made directly.
    RegisterMonoTypes();
    RegisterSettingsClasses();
}
} // namespace scriptapitests

using scriptapitests::RegisterScriptApiTestClasses;
// The using-declaration above makes the name visible at global scope, so the macro can be given a
// plain identifier.
ORVEX_TEST_CLASS_REGISTRATION(RegisterScriptApiTestClasses);

namespace scriptapitests
{
// One expected entry point of the engine's table. The pointer to member lets a single loop check
// many differently named fields.
struct MethodRow
{
    ScriptMethod* EngineScriptClassTable::*row;
    // Used only to label a failure; it is not compared with the name of the method found.
    const char* name;
    size_t parameters;
};
} // namespace scriptapitests

// The engine's table finds the API's classes and entry points, the API's own (not stand-ins).
TEST(ScriptApiRegistration, TheEngineTableFindsEveryEntryPointOfTheApi)
{
    // Registers the API's classes before the host starts, so the look-ups below have something to
    // find.
    scriptapitest::ApiScope scope;
    LogCapture log;
    // The table is emptied and built again while the log capture is alive. Without this, look-ups
    // made when the scope started would have reported their failures before anyone was listening.
    ClearEngineScriptClassTable();
    BuildEngineScriptClassTable();
    EXPECT_FALSE(log.Contains("Unable to find"));
    const EngineScriptClassTable& table = GetEngineScriptClassTable();
    using scriptapitests::MethodRow;
    // The last column is the number of managed parameters. InvokeMoveNext must have 2, for
    // instance, and an overload with the same name but 3 would fail the size check. A changed
    // signature in the API needs its row changed too.
    const MethodRow rows[] = {
        { &EngineScriptClassTable::SetupCoroutine_InvokeMoveNext, "InvokeMoveNext", 2 },
        { &EngineScriptClassTable::SetupCoroutine_InvokeMember, "InvokeMember", 3 },
        { &EngineScriptClassTable::StackTraceUtility_ExtractStackTrace, "ExtractStackTrace", 0 },
        { &EngineScriptClassTable::StackTraceUtility_ExtractStringFromExceptionInternal, "ExtractStringFromExceptionInternal", 3 },
        { &EngineScriptClassTable::StackTraceUtility_PostprocessStacktrace, "PostprocessStacktrace", 2 },
        { &EngineScriptClassTable::StackTraceUtility_SetProjectFolder, "SetProjectFolder", 1 },
        { &EngineScriptClassTable::AttributeHelperEngine_GetParentTypeDisallowingMultipleInclusion, "GetParentTypeDisallowingMultipleInclusion", 1 },
        { &EngineScriptClassTable::AttributeHelperEngine_GetRequiredComponents, "GetRequiredComponents", 1 },
        { &EngineScriptClassTable::AttributeHelperEngine_CheckIsEditorScript, "CheckIsEditorScript", 1 },
        { &EngineScriptClassTable::AttributeHelperEngine_GetDefaultExecutionOrderFor, "GetDefaultExecutionOrderFor", 1 },
        { &EngineScriptClassTable::UnhandledExceptionHandler_RegisterUECatcher, "RegisterUECatcher", 0 },
        { &EngineScriptClassTable::Application_CallLogCallback, "CallLogCallback", 4 },
        { &EngineScriptClassTable::Camera_FireOnPreCull, "FireOnPreCull", 1 },
        { &EngineScriptClassTable::Camera_FireOnPreRender, "FireOnPreRender", 1 },
        { &EngineScriptClassTable::Camera_FireOnPostRender, "FireOnPostRender", 1 },
        { &EngineScriptClassTable::Display_RecreateDisplayList, "RecreateDisplayList", 1 },
        { &EngineScriptClassTable::Display_FireDisplaysUpdated, "FireDisplaysUpdated", 0 },
        { &EngineScriptClassTable::CullingGroup_SendEvents, "SendEvents", 3 },
        { &EngineScriptClassTable::RenderPipelineManager_DoRenderLoop_Internal, "DoRenderLoop_Internal", 3 },
        { &EngineScriptClassTable::RenderPipelineManager_CleanupRenderPipeline, "CleanupRenderPipeline", 0 },
        { &EngineScriptClassTable::RectTransform_SendReapplyDrivenProperties, "SendReapplyDrivenProperties", 1 },
        { &EngineScriptClassTable::SendMouseEvents_DoSendMouseEvents, "DoSendMouseEvents", 1 },
        { &EngineScriptClassTable::SendMouseEvents_SetMouseMoved, "SetMouseMoved", 0 },
    };
    for (const MethodRow& r : rows)
    {
        // Adds the row's name to any failure inside the loop, which would otherwise show the same
        // source position for every row.
        SCOPED_TRACE(r.name);
        ScriptMethod* method = table.*r.row;
        // Stops the test on a missing method, since the next check reads through the pointer.
        ASSERT_NE(method, nullptr);
        EXPECT_EQ(method->params.size(), r.parameters);
    }
    ScriptClass* object = OrvexEngine::ScriptClassOf<OrvexEngine::Object>();
    // A sample of classes from different areas of the API; the first one missing ends the test,
    // which also protects the read of Camera's parent below.
    for (ScriptClass* engineClass : { table.Object, table.Component, table.MonoBehaviour, table.ScriptableObject, table.Coroutine,
                                      table.WaitForSeconds, table.OrvexException, table.OrvexEventBase, table.Texture, table.Camera,
                                      table.Gradient, table.RectOffset, table.AnimationCurve, table.DefaultExecutionOrder })
        ASSERT_NE(engineClass, nullptr);
    // Compares the pointers themselves: the table must hold the very class the API registered, not
    // another one of the same name.
    EXPECT_EQ(table.Object, object);
    // Checks the direct parent, so a class inserted between Behaviour and Camera would fail here.
    EXPECT_EQ(table.Camera->parent, OrvexEngine::ScriptClassOf<OrvexEngine::Behaviour>());
}
