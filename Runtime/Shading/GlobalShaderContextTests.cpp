/*
 * Checks the lookups, the context snapshot and the time built-ins against a null device. Tests
 * that need built-in values make that device the main one for their scope, because lookups read
 * whichever device is main at the time of the call. Most lookup checks compare the source as well
 * as the value, since a default of zero looks the same as a stored zero. The main device and the
 * replaced default texture are put back, and the enabled keyword is switched off again, before
 * their tests end.
 */
#include "Runtime/Shading/GlobalShaderContext.h"

#include "Runtime/GfxDevice/DefaultTexture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Testing/MainDeviceHandover.h"
#include "Runtime/GfxDevice/Testing/NullGfxDeviceBase.h"

#include <gtest/gtest.h>

#include <cmath>

namespace globalshadercontexttests_detail
{
FastPropertyName ContextName(const char* text) { return FastPropertyName::IndexOf(text); }

// A null device as the main device, so the built-in values are its own.
struct MainDeviceScope
{
    gfxtest::NullGfxDeviceBase device;
    // Default member initialisers run before the constructor body, so this still sees the device
    // that was main before the switch.
    GfxDevice* previous = GetMainGfxDevice();
    MainDeviceScope() { SetMainGfxDevice(&device); }
    // The destructor body runs before the members are destroyed, so the main device is handed back
    // while this one is still alive.
    ~MainDeviceScope() { gfxtest::GiveBackMainDevice(&device, previous); }
};
} // namespace globalshadercontexttests_detail

using namespace globalshadercontexttests_detail;

// Covers the search order of plain values, with "_Both" in both sheets to show that the first one
// wins.
TEST(GlobalShaderContext, ValuesComeFromTheFirstSheetThenTheSecondThenTheDefault)
{
    ShaderPropertySheet material, global;
    material.SetFloat(ContextName("_Both"), 1.0f);
    global.SetFloat(ContextName("_Both"), 2.0f);
    global.SetFloat(ContextName("_GlobalOnly"), 3.0f);
    const float v[4] = { 4, 5, 6, 7 };
    material.SetVector(ContextName("_VectorOnly"), v);
    struct Case
    {
        const char* name;
        float value;
        int32_t source;
    };
    // The last three rows all yield 0 but differ in how: a name held only as another kind and an
    // unknown name report the default, while the none name reports its own source.
    const Case cases[] = {
        { "_Both", 1.0f, kPropertyFromFirstSheet },
        { "_GlobalOnly", 3.0f, kPropertyFromSecondSheet },
        { "_VectorOnly", 0.0f, kPropertyDefault }, // a float lookup never reads a vector of the name
        { "_Nowhere", 0.0f, kPropertyDefault },
        { "<noninit>", 0.0f, kPropertyNameNone },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const PropertyValueRef found = LookupFloatProperty(&material, &global, ContextName(c.name));
        EXPECT_EQ(found.AsFloat(), c.value);
        EXPECT_EQ(found.source, c.source);
    }
    const PropertyValueRef identity = LookupMatrixProperty(&material, &global, ContextName("_NoMatrix"));
    const float* m = static_cast<const float*>(identity.value);
    // One diagonal element, one off it and the last element together tell the identity from the
    // zero default used for floats and vectors.
    EXPECT_EQ(m[0], 1.0f);
    EXPECT_EQ(m[1], 0.0f);
    EXPECT_EQ(m[15], 1.0f);
    EXPECT_EQ(identity.offset, 0xFFFFFFFFu);
}

TEST(GlobalShaderContext, BuiltinNamesReachTheDeviceSlotsByTheirTag)
{
    MainDeviceScope scope;
    BuiltinShaderParamValues& builtins = scope.device.GetBuiltinParamValues();
    int time = 0;
    ASSERT_TRUE(FindBuiltinVectorParam("_Time", &time));
    builtins.GetVector(time)[0] = 9.0f;
    // With both sheets null the value can come only from the device or a default, so the 9 proves
    // that the slot was read.
    const PropertyValueRef asFloat = LookupFloatProperty(nullptr, nullptr, ContextName("_Time"));
    EXPECT_EQ(asFloat.source, kPropertyFromBuiltin);
    EXPECT_EQ(asFloat.AsFloat(), 9.0f) << "the tag picks the block: the first component of the vector";
    EXPECT_EQ(asFloat.offset, static_cast<uint32_t>(time));
    // The array size comes from the built-in's own table, not from a sheet.
    const PropertyValueRef lights = LookupVectorProperty(nullptr, nullptr, ContextName("orvex_LightColor"));
    EXPECT_EQ(lights.arraySize, 8);
}

TEST(GlobalShaderContext, TexturesOfAnotherDimensionFallBackToTheirDefaultBuiltinOrTheNextSheet)
{
    MainDeviceScope scope;
    scope.device.GetBuiltinParamValues().textures[0] = TextureBinding{ 501, kTexDim2D, 1, 0, -1 }; // "white"
    ShaderPropertySheet material, global;
    // Gives the property a default name before the cube texture is bound. The 2D case below
    // depends on that name surviving the SetTextureID call.
    material.AddTextureFromDefault(ContextName("_Tex"), kTexDimAny, ContextName("white"));
    material.SetTextureID(ContextName("_Tex"), 77, kTexDimCube, 0);
    // No default name here, so asking for 2D passes over the cube map 78 and reaches 79 in the
    // second sheet.
    material.SetTextureID(ContextName("_NoDefault"), 78, kTexDimCube, 0);
    global.SetTextureID(ContextName("_NoDefault"), 79, kTexDim2D, 0);
    struct Case
    {
        const char* name;
        int32_t dimension;
        TextureID id;
        int32_t source;
    };
    // Default textures are shared by the whole process, so the old one is kept and restored at the
    // end of the test.
    const TextureID saved = GetDefaultTextureID(kTexDim3D);
    SetDefaultTextureID(kTexDim3D, 600);
    // "_Tex" is asked for three ways: cube and any dimension both accept the bound 77, while 2D
    // rejects it and takes 501 through the default name. "_Missing" is in neither sheet and ends
    // at the 3D default, 600.
    const Case cases[] = {
        { "_Tex", kTexDimCube, 77, kPropertyFromFirstSheet },
        { "_Tex", kTexDimAny, 77, kPropertyFromFirstSheet },
        { "_Tex", kTexDim2D, 501, kPropertyFromBuiltin },
        { "_NoDefault", kTexDim2D, 79, kPropertyFromSecondSheet },
        { "_Missing", kTexDim3D, 600, kPropertyDefault },
        { "white", kTexDim2D, 501, kPropertyFromBuiltin },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.dimension);
        const PropertyValueRef found = LookupTextureProperty(&material, &global, ContextName(c.name), c.dimension);
        EXPECT_EQ(static_cast<const TextureBinding*>(found.value)->textureID, c.id);
        EXPECT_EQ(found.source, c.source);
    }
    SetDefaultTextureID(kTexDim3D, saved);
}

TEST(GlobalShaderContext, ABufferHandleOfZeroIsPassedOverAndSnapshotsCopyEverything)
{
    ShaderPropertySheet material, global;
    material.SetBuffer(ContextName("_Buf"), 0);
    global.SetBuffer(ContextName("_Buf"), 12);
    const PropertyValueRef found = LookupBufferProperty(&material, &global, ContextName("_Buf"));
    EXPECT_EQ(*static_cast<const uint32_t*>(found.value), 12u);
    EXPECT_EQ(found.source, kPropertyFromSecondSheet);
    // Without a second sheet the zero handle yields the default, not a hit in the first sheet.
    EXPECT_EQ(LookupBufferProperty(&material, nullptr, ContextName("_Buf")).source, kPropertyDefault);

    // Must come before the query check below, because the first use creates the context and
    // registers the function that finds its sheet.
    GlobalShaderContext& context = GetGlobalShaderContext();
    EXPECT_EQ(FindGlobalPropertySheet(), &context.properties);
    GlobalShaderContext snapshot;
    context.keywords.Enable(kKeywordEmission);
    context.properties.SetFloat(ContextName("_SnapshotFloat"), 5.0f);
    context.CopyTo(snapshot);
    EXPECT_TRUE(snapshot.keywords.IsEnabled(kKeywordEmission));
    EXPECT_EQ(LookupFloatProperty(&snapshot.properties, nullptr, ContextName("_SnapshotFloat")).AsFloat(), 5.0f);
    // The context outlives this test, so the keyword must not stay on for later ones.
    context.keywords.Disable(kKeywordEmission);
}

TEST(GlobalShaderContext, TimeBuiltinsFollowTheTimeWithTheDeltaClamped)
{
    MainDeviceScope scope;
    // A time of zero or more is used directly, so the expected values follow from 2 alone.
    SetBuiltinTimeValues(2.0f);
    BuiltinShaderParamValues& b = scope.device.GetBuiltinParamValues();
    int time = 0, delta = 0, pi = 0;
    // Slots are found by name here but written by fixed index, so a mismatch between the two would
    // show up as wrong values.
    FindBuiltinVectorParam("_Time", &time);
    FindBuiltinVectorParam("orvex_DeltaTime", &delta);
    FindBuiltinVectorParam("_PiTime", &pi);
    // 2 / 20 gives 0.1, and the fourth component is 3 * 2 = 6.
    EXPECT_FLOAT_EQ(b.GetVector(time)[0], 0.1f);
    EXPECT_FLOAT_EQ(b.GetVector(time)[3], 6.0f);
    EXPECT_FLOAT_EQ(b.GetVector(pi)[3], std::fmod(8.0f, 3.1415927f));
    // Without a time manager both deltas are 0, clamped to the lower bound.
    EXPECT_FLOAT_EQ(b.GetVector(delta)[0], 0.005f);
    // The reciprocal is taken after clamping: 1 / 0.005 is 200, where the unclamped 0 would give
    // infinity.
    EXPECT_FLOAT_EQ(b.GetVector(delta)[1], 200.0f);
}
