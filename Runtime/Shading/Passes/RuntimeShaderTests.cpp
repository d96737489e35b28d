/*
 * Builds small shaders in memory from parsed forms and checks what the runtime makes of them:
 * which passes and subshaders survive, which programs a draw is given, and how render state
 * resolves against a material. Most tests open a device scope before anything else and an object
 * holder after it, then make shaders through the holder, because building and support checks
 * consult the device of that scope. Shaders that refer to others by name also need a mapper scope,
 * with the referenced shader registered before the lookup happens. Render-state tests skip shaders
 * and drive a PassState directly through convert, then resolve or key.
 */
#include "Runtime/Shading/Passes/RuntimeShader.h"

#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Testing/ShaderTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

namespace runtimeshadertests_detail
{
using namespace shadertest;

// Gives a state value that follows a material property: only the name index is filled in, so the
// number is found when the state is resolved. A constant is made with
// SerializedShaderFloatValue(number) instead.
SerializedShaderFloatValue Named(const char* property)
{
    SerializedShaderFloatValue v;
    v.name = FastPropertyName::IndexOf(property);
    return v;
}
} // namespace runtimeshadertests_detail

using namespace runtimeshadertests_detail;

// The vertex variant is one the device does not support at load, so the failure climbs step by
// step: the pass has no vertex shader, its only subshader goes, no fallback is named, and the
// shader ends up on the default runtime shader. Each step leaves a message that is checked.
TEST(RuntimeShader, AShaderWithoutUsableSubshadersIsReportedAndDrawsWithTheErrorShader)
{
    ShaderDeviceScope scope(kRendererOpenGLES3x);
    Objects objects;
    // Has to exist before the broken shader is made, since that shader is switched to the default
    // runtime shader while it is being made.
    ErrorShaderScope error(objects);
    ASSERT_NE(error.errorShader, nullptr);
    ASSERT_NE(Shader::GetDefaultRuntimeShader(), nullptr);
    // Being supported means having a runtime shader of one's own that works, not merely being able
    // to draw. The error shader therefore answers false, just as the broken shader does below once
    // it shares the same runtime shader.
    EXPECT_FALSE(error.errorShader->IsSupported()) << "the error shader is the default runtime shader's own";
    ConsoleCapture console;
    Shader* shader = objects.MakeShader(ShaderWith("Test/Broken", { { NormalPass("P", { Variant("", "unsupported") }, { Variant("") }) } }));
    const std::string text = console.Text();
    EXPECT_NE(text.find("WARNING: Shader Unsupported: 'Test/Broken' - Pass 'P' has no vertex shader\n"), std::string::npos) << text;
    EXPECT_NE(text.find("ERROR: Shader Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)"), std::string::npos) << text;
    EXPECT_NE(text.find("WARNING: Shader Unsupported: 'Test/Broken' - Setting to default shader.\n"), std::string::npos) << text;
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_EQ(shader->GetRuntimeShader(), Shader::GetDefaultRuntimeShader());

    Material* material = objects.MakeMaterial(shader);
    // The result is the channel mask of the vertex variant that was applied, here bit 0 alone. A
    // result of -1 would mean that no vertex variant was chosen.
    EXPECT_EQ(material->SetPass(0, GetGlobalShaderContext(), 0), 1) << "the error shader's vertex variant reads the position channel";
    // Programs are indexed by stage, 1 for vertex and 2 for fragment, in GetProgram as in the
    // subPrograms array the device receives.
    const ShaderLab::SubProgram* errorVertex = Shader::GetDefaultRuntimeShader()->GetSubShader(0)->GetPass(0)->state.GetProgram(1)->GetSubProgram(0);
    EXPECT_EQ(scope.device.lastPass.subPrograms[1], errorVertex);
}

// The sole vertex variant, whose GPU program the device cannot make: listed, then removed (the
// pass left unsupported) and drawn with the error shader, which later applications do not repeat;
// with jobified rendering nothing is removed and the pass draws without a vertex variant, unless
// its fragment program holds both stages (the OpenGL ES kind), which falls back.
TEST(RuntimeShader, AVertexVariantTheDeviceCannotMakeIsListedRemovedAndReplacedByTheErrorShader)
{
    // The two flags are separate outcomes: removed says that the variant leaves the pass for good,
    // errorShader that the first application draws with the error shader's programs. The third
    // case has the second without the first.
    struct Case
    {
        const char* what;
        bool jobified;
        int32_t programKind;
        bool removed, errorShader;
    };
    const Case cases[] = {
        { "removed", false, 0, true, true },
        { "jobified", true, 0, false, false },
        { "jobified, both stages in one program", true, 6, false, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ShaderDeviceScope scope(kRendererOpenGLES3x);
        // Set before any shader is made, so that the error shader and the shader under test both
        // meet a device of the same program kind.
        scope.device.programKind = c.programKind;
        Objects objects;
        ErrorShaderScope error(objects);
        // The refused keyword set is listed for every stage; the fragment variant, compiled for
        // a keyword of its own, is not among them.
        Shader* shader =
            objects.MakeShader(ShaderWith("Test/Refused", { { NormalPass("P", { Variant("", "refuse") }, { Variant("REFUSED_TEST_FRAGMENT") }) } }));
        // A "refuse" variant differs from the "unsupported" one of the first test: it passes the
        // load checks and fails only when a draw asks for its GPU program. Without this assertion
        // the test could pass by way of the load-time path.
        ASSERT_TRUE(shader->IsSupported()) << "no GPU program at load is no refusal yet";
        ShaderLab::Pass* pass = shader->GetRuntimeShader()->GetSubShader(0)->GetPass(0);
        // Remembered before the first application, to compare afterwards. It survives the removal
        // because its keyword set differs from the refused one; with the same empty set it would
        // be listed along with the vertex variant.
        ShaderLab::SubProgram* ownFragment = pass->state.GetProgram(2)->GetSubProgram(0);
        const ShaderLab::PassState& errorState = Shader::GetDefaultRuntimeShader()->GetSubShader(0)->GetPass(0)->state;
        GlobalShaderContext& context = GetGlobalShaderContext();
        // The context is the global one, so the flag is put back right after the application; left
        // on, it would carry over into later cases and tests.
        context.jobifiedRendering = c.jobified;
        ShaderLab::SubProgram* chosen[ShaderLab::kStageCount] = {};
        LogCapture log;
        // State key 0 is the key of a pass whose state refers to no properties, and no sheet or
        // grab cache is needed for a normal pass with constant state.
        pass->ApplyPass(0, nullptr, context, shader, nullptr, chosen);
        context.jobifiedRendering = false;
        // Both jobified cases report this once, including the one that goes on to draw with the
        // error shader.
        EXPECT_EQ(log.Count("ShaderProgram is unsupported, but because jobified rendering is enabled the ShaderProgram can not be removed."),
                  c.jobified ? 1u : 0u);
        EXPECT_EQ(pass->state.IsUnsupported(), c.removed);
        EXPECT_EQ(pass->state.GetProgram(1)->GetSubProgramCount(), c.removed ? 0 : 1);
        if (c.errorShader)
        {
            EXPECT_EQ(chosen[1], errorState.GetProgram(1)->GetSubProgram(0));
            EXPECT_EQ(chosen[2], errorState.GetProgram(2)->GetSubProgram(0));
        }
        else
        {
            // The draw goes ahead with half a pass: the vertex slot is empty while the fragment
            // variant is still the pass's own.
            EXPECT_EQ(chosen[1], nullptr);
            EXPECT_EQ(chosen[2], ownFragment);
        }
        if (c.removed)
        {
            // Until the shader is repaired, the pass draws without its emptied stage.
            pass->ApplyPass(0, nullptr, context, shader, nullptr, chosen);
            // The array still holds the error shader's programs from the first application, so a
            // null here also shows that applying a pass overwrites the slot of a stage that has no
            // variant.
            EXPECT_EQ(chosen[1], nullptr);
            EXPECT_EQ(chosen[2], ownFragment);
        }
        // The repair at the end of the frame finds no subshader left once the variant is gone.
        ConsoleCapture console;
        // The capture is opened first because the repair can print. Only the removed case loses
        // its support; in the jobified cases the variant is still listed in the pass, so the
        // shader stays as it was.
        Shader::ProcessPendingShaders();
        EXPECT_EQ(shader->IsSupported(), !c.removed);
    }
}

// The name of a use pass is split into a shader name and a pass name. As shader names contain
// slashes themselves, "Test/Base/With/Slashes/SHARED" must split at the last one, giving
// "Test/Base/With/Slashes" and "SHARED".
TEST(RuntimeShader, UsePassesNameAShaderAndAPassAndAMissingOneDropsItsSubshader)
{
    ShaderDeviceScope scope;
    Objects objects;
    MapperScope mapper(objects);
    Shader* base = objects.MakeShader(ShaderWith("Test/Base/With/Slashes", { { SimplePass("SHARED"), SimplePass("SHARED"), SimplePass("OTHER") } }));
    // Use passes are resolved through the mapper while the using shader is built, so the base must
    // be registered before the loop.
    mapper.mapper->AddShader(base, core::string("Test/Base/With/Slashes"));

    auto usePass = [](const char* name) {
        SerializedPass pass;
        pass.m_Type = kSerializedPassUse;
        pass.m_UseName = name;
        return pass;
    };
    const std::string tooLong(300, 'x');
    struct Case
    {
        // The passes member counts those besides OWN: two SHARED and the final NEVER make 3, and
        // the subshader then holds 4. A value of -1 means that the first subshader is dropped.
        std::string useName;
        int passes;
    };
    const Case cases[] = {
        { "Test/Base/With/Slashes/SHARED", 3 }, // both passes of that name, after the own one
        { "Test/Base/With/Slashes/MISSING", -1 },
        { "Test/Missing/SHARED", -1 },
        { "NoSlash", -1 },
        { "/SHARED", -1 },
        { tooLong + "/SHARED", -1 }, // a shader name over 255 bytes names no shader
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.useName);
        // OWN stands before the use pass and NEVER after it, so a failed lookup is seen to discard
        // valid passes on both sides. SECOND shows that the damage stops at the one subshader.
        SerializedShader parsed = ShaderWith("Test/User", { { SimplePass("OWN"), usePass(c.useName.c_str()), SimplePass("NEVER") }, { SimplePass("SECOND") } });
        ConsoleCapture console;
        Shader* user = objects.MakeShader(parsed);
        const ShaderLab::RuntimeShader* runtime = user->GetRuntimeShader();
        ASSERT_NE(runtime, nullptr);
        if (c.passes < 0)
        {
            ASSERT_EQ(runtime->GetSubShaderCount(), 1) << "the whole first subshader is dropped";
            EXPECT_EQ(runtime->GetSubShader(0)->GetPass(0)->name, "SECOND");
            continue;
        }
        const ShaderLab::SubShader* sub = runtime->GetSubShader(0);
        ASSERT_EQ(sub->GetPassCount(), c.passes + 1);
        EXPECT_EQ(sub->GetPass(1), base->GetRuntimeShader()->GetSubShader(0)->GetPass(0)) << "shared, not copied";
        // One reference belongs to the base's subshader and one to the user's. Only one case in
        // the table succeeds; a second one would raise the count, as the earlier user shader is
        // still alive in objects.
        EXPECT_EQ(sub->GetPass(1)->GetRefCount(), 2);
        // Two passes came from the base, yet it is one entry.
        EXPECT_EQ(user->GetDependencies().size(), 1u) << "the referenced shader is recorded once";
    }
}

// A shader being built that is named again (its own use pass, or a fallback that falls back to it)
// is found without a runtime shader instead of being parsed again inside its own parse.
TEST(RuntimeShader, AShaderNamedWhileItIsBuiltIsNotParsedAgain)
{
    ShaderDeviceScope scope;
    Objects objects;
    MapperScope mapper(objects);
    // Registers a shader under its name without building it, so that the build starts inside the
    // test, either by ParseIfNeeded or by another shader's lookup. MakeShader would not do,
    // because the cycle must be entered while neither side has a runtime shader.
    auto unparsed = [&](const SerializedShader& parsed) {
        Shader* shader = objects.Keep(Object::Produce<Shader>());
        *shader->GetParsedForm() = parsed;
        shader->AwakeOnLoadingThread(); // as loaded: parsed on first use
        mapper.mapper->AddShader(shader, core::string(parsed.m_Name.c_str()));
        return shader;
    };
    SerializedPass own;
    own.m_Type = kSerializedPassUse;
    own.m_UseName = "Test/UsesItself/P";
    // The pass named P does exist, in the second subshader of this same shader, but it cannot be
    // found yet: the lookup reaches a shader whose runtime form is not finished. The first
    // subshader is dropped and the second remains.
    Shader* self = unparsed(ShaderWith("Test/UsesItself", { { own }, { SimplePass("P") } }));
    SerializedShader a = ShaderWith("Test/CycleA", { { SimplePass("A") } });
    a.m_FallbackName = "Test/CycleB";
    SerializedShader b = ShaderWith("Test/CycleB", { { SimplePass("B") } });
    b.m_FallbackName = "Test/CycleA";
    Shader* cycleA = unparsed(a);
    Shader* cycleB = unparsed(b);

    ConsoleCapture console;
    self->ParseIfNeeded();
    ASSERT_NE(self->GetRuntimeShader(), nullptr);
    ASSERT_EQ(self->GetRuntimeShader()->GetSubShaderCount(), 1) << "the use pass of itself finds no pass";
    EXPECT_EQ(self->GetRuntimeShader()->GetSubShader(0)->GetPass(0)->name, "P");

    // Only A is parsed here. Resolving its fallback parses B, which looks up A in turn, finds no
    // runtime shader and gives up its own fallback with a message. B stays at one subshader, and A
    // then appends it to its own for a total of two.
    cycleA->ParseIfNeeded();
    ASSERT_NE(cycleA->GetRuntimeShader(), nullptr);
    ASSERT_NE(cycleB->GetRuntimeShader(), nullptr) << "parsed as A's fallback";
    EXPECT_EQ(cycleB->GetRuntimeShader()->GetSubShaderCount(), 1) << "B's fallback, A, was still being built";
    ASSERT_EQ(cycleA->GetRuntimeShader()->GetSubShaderCount(), 2);
    EXPECT_EQ(cycleA->GetRuntimeShader()->GetSubShader(1)->GetPass(0)->name, "B");
    EXPECT_NE(console.Text().find("Shader 'Test/CycleB': failed to set fallback shader 'Test/CycleA'\n"), std::string::npos) << console.Text();
}

TEST(RuntimeShader, PassesGetTheirTypesQueuesAndTheActiveSubshaderFollowsTheLOD)
{
    struct QueueCase
    {
        const char* text;
        bool parses;
        int32_t value;
    };
    // The offset is added to the base of the name, so "Transparent-1" is 3000 - 1 = 2999. Case is
    // ignored, and a space may stand in place of the sign. Text after the name that is no offset
    // fails, and so does a bare number.
    const QueueCase queues[] = { { "Geometry+1", true, 2001 }, { "geometry+1", true, 2001 }, { "Geometry 5", true, 2005 }, { "Transparent-1", true, 2999 },
                                 { "AlphaTest", true, 2450 }, { "Geometryx", false, 0 }, { "2500", false, 0 } };
    for (const QueueCase& q : queues)
    {
        SCOPED_TRACE(q.text);
        // Starting at 0 lets the failing cases show that the output is left untouched.
        int32_t value = 0;
        EXPECT_EQ(ShaderLab::ParseQueueName(q.text, value), q.parses);
        EXPECT_EQ(value, q.value);
    }

    ShaderDeviceScope scope;
    Objects objects;
    SerializedShader parsed = ShaderWith("Test/LOD", { { SimplePass("A", "Foo") }, { SimplePass("B") }, { SimplePass("C") } });
    // Subshaders are listed from the highest LOD down, and the first whose LOD is within the
    // maximum wins. A maximum of 300 passes over 400 and picks index 1; a maximum of 100 is below
    // all three.
    const int lods[3] = { 400, 300, 200 };
    for (int i = 0; i < 3; ++i)
        parsed.m_SubShaders[static_cast<size_t>(i)].m_LOD = lods[i];
    parsed.m_SubShaders[1].m_Tags.tags[kShaderTagQueue] = GetShaderTagID("Geometryx");
    parsed.m_SubShaders[2].m_Tags.tags[kShaderTagQueue] = GetShaderTagID("Transparent");
    Shader* shader = objects.MakeShader(parsed);
    ShaderLab::RuntimeShader* runtime = shader->GetRuntimeShader();
    EXPECT_EQ(runtime->GetSubShader(0)->GetPass(0)->state.passType, kPassNeverExecuted) << "an unknown light mode";
    EXPECT_EQ(runtime->GetSubShader(1)->renderPathMask, 5u) << "an ALWAYS pass alone serves paths 0 and 2";
    runtime->maximumLOD = 300;
    LogCapture log;
    // Changing maximumLOD has no effect by itself: the active subshader and the queue are chosen
    // in this call, so it has to be repeated after each change.
    runtime->ResolveSubShaders(shader);
    EXPECT_EQ(runtime->activeSubShader, 1);
    EXPECT_EQ(runtime->queue, 2000) << "an undefined queue leaves the default";
    EXPECT_TRUE(log.Contains("Shader Test/LOD uses undefined Queue: 'Geometryx'"));
    // The queue of a subshader can be asked for whether or not it is the active one; this reads
    // the third while the second is active.
    EXPECT_EQ(runtime->GetSubShaderQueue(2), 3000);
    runtime->maximumLOD = 100;
    runtime->ResolveSubShaders(shader);
    EXPECT_EQ(runtime->activeSubShader, 0) << "none eligible: the first";
}

TEST(RuntimeShader, AnUnsupportedForwardBasePassTakesTheForwardAddPassesWithIt)
{
    ShaderDeviceScope scope;
    Objects objects;
    // Changed before the shader is made, because passes are checked against the capabilities while
    // it loads.
    GetGraphicsCapabilities().hasBlendMinMax = false;
    SerializedPass base = SimplePass("BASE", "ForwardBase");
    base.m_State.rtBlend[0].blendOp = SerializedShaderFloatValue(3.0f); // min: not on this device
    SerializedShader parsed = ShaderWith("Test/Forward", { { SimplePass("ALWAYS"), base, SimplePass("ADD", "ForwardAdd") } });
    ConsoleCapture console;
    Shader* shader = objects.MakeShader(parsed);
    const ShaderLab::SubShader* sub = shader->GetRuntimeShader()->GetSubShader(0);
    // The ForwardAdd pass uses nothing the device lacks; it goes only because it adds light on top
    // of a base pass that is no longer there. ALWAYS does not depend on either and keeps the
    // subshader alive.
    ASSERT_EQ(sub->GetPassCount(), 1);
    EXPECT_EQ(sub->GetPass(0)->name, "ALWAYS");
}

// The sub-shader and pass arrays are sized once, to what the parsed form holds.
TEST(RuntimeShader, SubShaderAndPassArraysAreReservedToTheirFinalSize)
{
    ShaderDeviceScope scope;
    Objects objects;
    // There are no use passes and no fallback here, so the counts in the parsed form are also the
    // final ones and the capacities can be compared for equality.
    SerializedShader parsed = ShaderWith("Test/Sized", { { SimplePass("A"), SimplePass("B"), SimplePass("C") }, { SimplePass("D") }, { SimplePass("E") } });
    Shader* shader = objects.MakeShader(parsed);
    const ShaderLab::RuntimeShader* runtime = shader->GetRuntimeShader();
    ASSERT_EQ(runtime->GetSubShaderCount(), 3);
    EXPECT_EQ(runtime->GetSubShaderCapacity(), 3u);
    EXPECT_EQ(runtime->GetSubShader(0)->GetPassCapacity(), 3u);
    EXPECT_EQ(runtime->GetSubShader(0)->GetPassCount(), 3);
}

TEST(RuntimeShader, BuildingTakesTheFallbackNameDefaultsAndLightingFromTheParsedForm)
{
    ShaderDeviceScope scope;
    Objects objects;
    SerializedShader parsed = ShaderWith("Test/Self", { { SimplePass("LIT") } });
    parsed.m_FallbackName = "Test/Self";
    parsed.m_SubShaders[0].m_Passes[0].m_State.lighting = true;
    // _Tint and _Dir hold the same numbers and are both stored as vectors, so the gamma flag found
    // on one alone can come only from the declared property type.
    AddProperty(parsed, "_Tint", kSerializedPropertyColor, 0.5f, 0.5f, 0.5f, 1.0f);
    AddProperty(parsed, "_Dir", kSerializedPropertyVector, 0.5f, 0.5f, 0.5f, 1.0f);
    AddProperty(parsed, "_Range", kSerializedPropertyRange, 2.0f);
    // A property type that yields no default value: the name must be absent from the sheet
    // altogether, not present with 7.
    AddProperty(parsed, "_Other", 5, 7.0f);
    Shader* shader = objects.MakeShader(parsed);
    const ShaderLab::RuntimeShader* runtime = shader->GetRuntimeShader();
    EXPECT_TRUE(runtime->fallbackName.empty()) << "a fallback to itself is dropped";
    const ShaderPropertySheet& defaults = runtime->GetDefaultProperties();
    EXPECT_NE(defaults.GetDescriptor(defaults.FindPropertyIndex(FastPropertyName::IndexOf("_Tint"), kShaderPropVector)) & kPropertyGammaFlag, 0u);
    EXPECT_EQ(defaults.GetDescriptor(defaults.FindPropertyIndex(FastPropertyName::IndexOf("_Dir"), kShaderPropVector)) & kPropertyGammaFlag, 0u);
    EXPECT_GE(defaults.FindPropertyIndex(FastPropertyName::IndexOf("_Range"), kShaderPropFloat), 0);
    EXPECT_FALSE(defaults.HasProperty(FastPropertyName::IndexOf("_Other")));
    // The pass was given no light mode of its own; with lighting switched on it is tagged Vertex
    // during the build.
    EXPECT_EQ(FindTagValue(runtime->GetSubShader(0)->GetPass(0)->tags, kShaderTagLightMode), kShaderTagVertex);
}

// Values read from a material are arbitrary floats, while the device takes small integers, so
// resolving has to bring them into range: 12 becomes 10, -3 becomes 0, and 2.9 is cut to 2 and not
// rounded to 3.
TEST(PassRenderState, PropertyDrivenValuesAreResolvedAndClamped)
{
    ShaderDeviceScope scope;
    SerializedShaderState state;
    state.rtBlend[0].srcBlend = Named("_Src");
    state.rtBlend[0].destBlend = Named("_Dst");
    state.rtBlend[0].srcBlendAlpha = Named("_SrcA");
    state.rtBlend[1].srcBlend = SerializedShaderFloatValue(5.0f); // not used: no separate blending
    state.stencilOp.comp = SerializedShaderFloatValue(3.0f);
    state.stencilOp.pass = SerializedShaderFloatValue(2.0f);
    state.culling = SerializedShaderFloatValue(2.0f);
    // Unset face sets come from the compiler as "always, keep".
    state.stencilOpFront.comp = state.stencilOpBack.comp = SerializedShaderFloatValue(8.0f);
    dynamic_array<int32_t> used(kMemTempAlloc);
    ShaderLab::PassState pass;
    pass.ConvertSerializedRenderState(state, used);
    ShaderPropertySheet material;
    material.SetFloat(FastPropertyName::IndexOf("_Src"), 12.0f);
    material.SetFloat(FastPropertyName::IndexOf("_Dst"), -3.0f);
    material.SetFloat(FastPropertyName::IndexOf("_SrcA"), 2.9f);
    const ShaderLab::ResolvedRenderState r = pass.ResolveDescriptions(&material, nullptr);
    EXPECT_EQ(r.blend.renderTarget[0].srcBlend, 10);
    EXPECT_EQ(r.blend.renderTarget[0].dstBlend, 0);
    EXPECT_EQ(r.blend.renderTarget[0].srcBlendAlpha, 2);
    // The 5 set above is ignored and the target keeps its default factor of 1, with all four
    // channels written.
    EXPECT_EQ(r.blend.renderTarget[1].srcBlend, 1) << "without separate blending only target 0 is resolved";
    EXPECT_EQ(r.blend.renderTarget[1].writeMask, 15);
    EXPECT_EQ(r.stencil.stencilEnable, 1);
    EXPECT_EQ(r.stencil.stencilFuncFront, 3) << "culling back faces: the common set serves the front";
    EXPECT_EQ(r.stencil.stencilPassOpFront, 2);
    EXPECT_EQ(r.stencil.stencilFuncBack, 8) << "the back set is default and left alone";

    // Shadow casters lose their constant bias of 1, 1.
    SerializedShaderState caster;
    caster.offsetFactor = caster.offsetUnits = SerializedShaderFloatValue(1.0f);
    caster.m_Tags.tags[kShaderTagLightMode] = kShaderTagShadowCaster;
    ShaderLab::PassState casterPass;
    casterPass.ConvertSerializedRenderState(caster, used);
    EXPECT_EQ(casterPass.ResolveDescriptions(nullptr, nullptr).raster.depthBias, 0);
    // The state is the same except for the light mode, and a fresh PassState takes it, so the
    // surviving bias of 1 shows that the tag alone decides.
    caster.m_Tags.tags[kShaderTagLightMode] = GetShaderTagID("ForwardBase");
    ShaderLab::PassState otherPass;
    otherPass.ConvertSerializedRenderState(caster, used);
    EXPECT_EQ(otherPass.ResolveDescriptions(nullptr, nullptr).raster.depthBias, 1);
    EXPECT_EQ(otherPass.ResolveDescriptions(nullptr, nullptr).raster.slopeScaledDepthBias, 1.0f);
}

// The blend flag word is the device's: bit 0 is its own (blending enabled), bit 1 separate
// blending per target, bit 2 alpha to coverage.
TEST(PassRenderState, SeparateBlendingAndAlphaToMaskSetTheDevicesFlagBits)
{
    ShaderDeviceScope scope;
    struct Case
    {
        bool separate;
        const char* alphaToMask; // a material property, or null for a constant 0
        float value;
        uint32_t flags;
    };
    // The flags add up: separate blending gives 2 and alpha to coverage 4, hence 6 for both. The
    // last case names the property but sets it to 0, so the bit must follow the resolved value,
    // not the mere presence of a name. Bit 0 stays clear throughout, as it is not set by
    // resolving.
    const Case cases[] = {
        { false, nullptr, 0, 0u },
        { true, nullptr, 0, 2u },
        { false, "_A2M", 1, 4u },
        { true, "_A2M", 1, 6u },
        { true, "_A2M", 0, 2u },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.separate << " " << c.value);
        SerializedShaderState state;
        state.rtSeparateBlend = c.separate;
        if (c.alphaToMask != nullptr)
            state.alphaToMask = Named(c.alphaToMask);
        state.rtBlend[1].srcBlend = SerializedShaderFloatValue(5.0f);
        dynamic_array<int32_t> used(kMemTempAlloc);
        ShaderLab::PassState pass;
        pass.ConvertSerializedRenderState(state, used);
        ShaderPropertySheet material;
        material.SetFloat(FastPropertyName::IndexOf("_A2M"), c.value);
        const ShaderLab::ResolvedRenderState r = pass.ResolveDescriptions(&material, nullptr);
        EXPECT_EQ(r.blend.flags, c.flags);
        EXPECT_EQ(r.blend.renderTarget[1].srcBlend, c.separate ? 5 : 1) << "target 1 is resolved only with separate blending";
    }
}

// The key lets draws share resolved state, so it has to depend on the values of the referenced
// names and on nothing else. A name missing from the shader's defaults may get its value from
// elsewhere, which is why it marks the pass dynamic.
TEST(PassRenderState, MaterialsWithEqualReferencedValuesShareAKeyAndUndeclaredNamesMakeThePassDynamic)
{
    ShaderDeviceScope scope;
    SerializedShaderState state;
    state.zTest = Named("_ZTest");
    state.zWrite = Named("_GlobalOnlyZWrite");
    dynamic_array<int32_t> used(kMemTempAlloc), names(kMemTempAlloc);
    ShaderLab::PassState pass;
    pass.ConvertSerializedRenderState(state, used);
    ShaderPropertySheet defaults;
    // Only _ZTest is declared. The other name is still collected, so the list has 2 entries and
    // both take part in the key.
    defaults.SetFloat(FastPropertyName::IndexOf("_ZTest"), 4.0f);
    pass.CollectPassPropertyReferences(defaults, names);
    EXPECT_TRUE(pass.IsDynamic()) << "the shader does not declare _GlobalOnlyZWrite";
    EXPECT_EQ(names.size(), 2u);
    ShaderPropertySheet a, b, c;
    a.SetFloat(FastPropertyName::IndexOf("_ZTest"), 3.0f);
    b.SetFloat(FastPropertyName::IndexOf("_ZTest"), 3.0f);
    c.SetFloat(FastPropertyName::IndexOf("_ZTest"), 6.0f);
    EXPECT_EQ(ShaderLab::ComputeRenderStateKey(names, &a, nullptr), ShaderLab::ComputeRenderStateKey(names, &b, nullptr));
    EXPECT_NE(ShaderLab::ComputeRenderStateKey(names, &a, nullptr), ShaderLab::ComputeRenderStateKey(names, &c, nullptr));
    dynamic_array<int32_t> none(kMemTempAlloc);
    // With no names the sheet's contents do not matter, and the key is the fixed value 0.
    EXPECT_EQ(ShaderLab::ComputeRenderStateKey(none, &a, nullptr), 0u);
}

TEST(ScriptMapper, NamesFindTheirShadersAlsoUnderTheirLegacyNames)
{
    ShaderDeviceScope scope;
    Objects objects;
    MapperScope mapper(objects);
    Shader* diffuse = objects.MakeShader(ShaderWith("Legacy Shaders/Diffuse", { { SimplePass("P") } }));
    Shader* specular = objects.MakeShader(ShaderWith("Legacy Shaders/Specular", { { SimplePass("P") } }));
    // Objects made at run time take ever lower instance IDs, so the hidden one, made first, comes
    // after the included one in instance-ID order: it would win if it were not hidden.
    Shader* hidden = objects.MakeShader(ShaderWith("Standard", { { SimplePass("P") } }));
    Shader* first = objects.MakeShader(ShaderWith("Standard", { { SimplePass("P") } }));
    // Guards the premise of the lookups below: if instance IDs were handed out in another order,
    // the hidden shader could lose for that reason and the test would prove nothing about hiding.
    ASSERT_GT(hidden->GetInstanceID(), first->GetInstanceID());
    hidden->SetHideFlags(kHideAndDontSave);
    mapper.mapper->AddShader(diffuse, core::string("Legacy Shaders/Diffuse"));
    mapper.mapper->AddShader(specular, core::string("Legacy Shaders/Specular"));
    mapper.mapper->AddShader(first, core::string("Standard"));
    mapper.mapper->AddShader(hidden, core::string("Standard"));
    struct Case
    {
        const char* name;
        Shader* expected;
    };
    // Lookups fall back from an old name to its replacement, so "Diffuse" finds "Legacy
    // Shaders/Diffuse". Old names must match exactly: " Glossy" with its leading space leads to
    // the specular shader, while "Glossy" finds nothing.
    const Case cases[] = {
        { "Diffuse", diffuse }, { " Glossy", specular }, { "Glossy", nullptr }, { "Standard", first }, { "Nothing", nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mapper.mapper->FindShader(core::string(c.name)), c.expected);
    }
    // The shader is not registered again, so the changed answer shows that hide flags are looked
    // at during the lookup and not when a shader is added.
    hidden->SetHideFlags(0);
    EXPECT_EQ(mapper.mapper->FindShader(core::string("Standard")), hidden) << "of two, the later in instance-ID order wins";
    EXPECT_STREQ(GetReplacementShaderName("Transparent/Cutout/Soft Edge Unlit"), "Legacy Shaders/Transparent/Cutout/Soft Edge Unlit");
}
