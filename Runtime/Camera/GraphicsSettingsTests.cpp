// GraphicsSettings: the built-in shader records by kind and their materials, the reset from
// context, the stored form (field order, type names, flags), the version-10 lighting rule, the
// light refresh on a changed flag and the warm-up of the preloaded collections.
#include "Runtime/Camera/GraphicsSettings.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"
#include "Runtime/Shading/ShaderVariantCollection.h"
#include "Runtime/Shading/Testing/ShaderTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace shadertest;

// Before the object model starts, whichever test starts it (the camera classes are the camera
// tests' registration).
ORVEX_TEST_CLASS_REGISTRATION(RegisterShadingClasses);

namespace graphicssettingstests
{
// A lambda without captures can reach only a variable with static storage, so the count lives here
// and not in SettingsScope, which sets it back to zero for each new scope.
int s_LightRefreshes = 0;

// The settings as a test object, with the light refresh counted while it lives.
class SettingsScope
{
public:
    // Resets the settings before installing the counting function, so nothing that happens during
    // set-up is counted. A test that starts with a scope can therefore compare s_LightRefreshes
    // with exact numbers.
    SettingsScope()
    {
        EnsureShading();
        settings = objects.Keep(Object::Produce<GraphicsSettings>());
        settings->ResetToDefaults();
        s_LightRefreshes = 0;
        previousRefresh = SetRecalculateLightColorsFunction([] { ++s_LightRefreshes; });
    }
    // Runs before the members are destroyed, so the previous function is back in force by the time
    // objects goes away. The function is process-wide; left in place, it would go on counting for
    // later tests.
    ~SettingsScope() { SetRecalculateLightColorsFunction(previousRefresh); }
    RecalculateLightColorsFunction previousRefresh = nullptr;
    Objects objects;
    GraphicsSettings* settings;
};

// Copies the bytes out of the temporary array into a std::vector, so that two stored forms can be
// compared with one EXPECT_EQ.
std::vector<uint8_t> Write(GraphicsSettings& settings)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    EXPECT_TRUE(WriteObjectToVector(settings, data, 0));
    return std::vector<uint8_t>(data.begin(), data.end());
}

// The bytes carry no field names or types, so they must come from Write, which has the same
// layout. Data in an older layout goes through ReadObjectSafe with a type tree instead.
void Read(GraphicsSettings& settings, const std::vector<uint8_t>& bytes)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    data.assign(bytes.begin(), bytes.end());
    EXPECT_TRUE(ReadObjectFromVector(settings, data, 0));
}

// Older stored settings: only the lighting flags, under a chosen version.
struct OldLightingFlags
{
    // Only a starting value: each case of the lighting test puts its own version here before the
    // tree and the bytes are made.
    int version = 10;
    bool linear = true, temperature = true;
    // Gives the generated tree the type name of the real class, so the old data presents itself as
    // stored GraphicsSettings.
    static const char* GetTypeString() { return "GraphicsSettings"; }
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(version);
        t.Transfer(linear, "m_LightsUseLinearIntensity");
        t.Transfer(temperature, "m_LightsUseColorTemperature");
        t.Align();
    }
};
} // namespace graphicssettingstests

using namespace graphicssettingstests;

TEST(GraphicsSettings, EachKindFindsItsRecordAndOthersTheDeferredOne)
{
    SettingsScope scope;
    GraphicsSettings& s = *scope.settings;
    struct Case
    {
        int32_t kind;
        const BuiltinShaderSettings* record;
    };
    // Kinds 0 to 7 each have their own record. The values 9 and -1 lie above and below that range
    // and must fall back to m_Deferred instead of reading past the records.
    const Case cases[] = {
        { 0, &s.m_Deferred },     { 1, &s.m_DeferredReflections }, { 2, &s.m_LegacyDeferred }, { 3, &s.m_ScreenSpaceShadows },
        { 4, &s.m_DepthNormals }, { 5, &s.m_MotionVectors },       { 6, &s.m_LightHalo },      { 7, &s.m_LensFlare },
        { 9, &s.m_Deferred },     { -1, &s.m_Deferred },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind);
        // Compares addresses, not contents: after a reset the records may hold equal values, and
        // only the address tells which one was returned.
        EXPECT_EQ(c.record, &s.GetBuiltinShaderSettings(c.kind));
        EXPECT_EQ(1, c.record->m_Mode);
    }
}

TEST(GraphicsSettings, ResetFromContextKeepsTheShaderListsReferences)
{
    SettingsScope scope;
    GraphicsSettings& s = *scope.settings;
    // The lines up to the reset move the fields off their defaults, so a field that is reset and
    // one that is kept give different results below. The ids 77, 5, 6, 7 and 8 need no loaded
    // objects, because only the ids are compared.
    s.m_LensFlare.m_Mode = 0;
    s.m_LensFlare.m_Shader = PPtr<Shader>(77);
    s.GetAlwaysIncludedShaders().push_back(PPtr<Shader>(5));
    s.GetPreloadedShaders().push_back(PPtr<ShaderVariantCollection>(6));
    s.SetSpritesDefaultMaterial(PPtr<Material>(7));
    s.SetCustomRenderPipeline(PPtr<MonoBehaviour>(8));
    s.GetTierSettingsForWrite(1).renderingPath = 3;
    s.GetTierSettingsForWrite(2).useHDR = true;
    s.m_TransparencySortMode = 3;
    s.m_TransparencySortAxis = Vector3f(1, 0, 0);
    s.m_LightsUseLinearIntensity = true;
    s.ResetFromContext();
    // One record is treated in two ways: its mode goes from 0 back to 1, while its shader
    // reference 77 stays.
    EXPECT_EQ(1, s.m_LensFlare.m_Mode);
    EXPECT_EQ(77, s.m_LensFlare.m_Shader.GetInstanceID());
    // The two lists part here: the always-included one keeps its entry and the preloaded one is
    // emptied.
    EXPECT_EQ(1u, s.GetAlwaysIncludedShaders().size());
    EXPECT_TRUE(s.GetPreloadedShaders().empty());
    // With false the getter gives the reference set above, which the reset keeps; with true it
    // gives null.
    EXPECT_EQ(7, s.GetSpritesDefaultMaterial(false).GetInstanceID());
    EXPECT_TRUE(s.GetSpritesDefaultMaterial(true).IsNull());
    EXPECT_EQ(8, s.GetCustomRenderPipeline().GetInstanceID());
    EXPECT_EQ(0, s.GetTierSettings(1).renderingPath);
    EXPECT_FALSE(s.GetTierSettings(2).useHDR);
    EXPECT_EQ(0, s.m_TransparencySortMode);
    // The axis was set to (1, 0, 0), so a z of 1 can only come from the reset.
    EXPECT_EQ(1.0f, s.m_TransparencySortAxis.z);
    EXPECT_FALSE(s.m_LightsUseLinearIntensity);
}

TEST(GraphicsSettings, TheStoredFormHasItsOrderTypesAndFlags)
{
    SettingsScope scope;
    TypeTree tree;
    GenerateTypeTree(*scope.settings, tree, 0);
    EXPECT_EQ(12, tree.Root().GetNode().m_Version);
    // Each entry joins name and type in one string, so a single comparison covers order, names,
    // types and the number of fields. A new stored field has to be added to the expected list at
    // its exact place.
    std::vector<std::string> fields;
    for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling())
        fields.push_back(std::string(child.Name()) + " " + child.Type());
    // The stored order is not the order of the kinds: m_ScreenSpaceShadows is kind 3 but is stored
    // third, ahead of m_LegacyDeferred, which is kind 2. Sorting the transfer calls by kind would
    // change the layout.
    const std::vector<std::string> expected = {
        "m_Deferred BuiltinShaderSettings", "m_DeferredReflections BuiltinShaderSettings", "m_ScreenSpaceShadows BuiltinShaderSettings",
        "m_LegacyDeferred BuiltinShaderSettings", "m_DepthNormals BuiltinShaderSettings", "m_MotionVectors BuiltinShaderSettings",
        "m_LightHalo BuiltinShaderSettings", "m_LensFlare BuiltinShaderSettings", "m_AlwaysIncludedShaders vector",
        "m_PreloadedShaders vector", "m_SpritesDefaultMaterial PPtr<Material>", "m_CustomRenderPipeline PPtr<MonoBehaviour>",
        "m_TransparencySortMode int", "m_TransparencySortAxis Vector3f", "m_TierSettings_Tier1 TierGraphicsSettings",
        "m_TierSettings_Tier2 TierGraphicsSettings", "m_TierSettings_Tier3 TierGraphicsSettings", "m_LightsUseLinearIntensity bool",
        "m_LightsUseColorTemperature bool",
    };
    EXPECT_EQ(expected, fields);
    const TypeTreeIterator record = tree.Root().FindByPath("m_Deferred");
    EXPECT_STREQ("m_Mode", record.FirstChild().Name());
    EXPECT_STREQ("PPtr<Shader>", record.FirstChild().NextSibling().Type());
    // The element type of a list sits two levels down in the tree, under the Array node and its
    // data child.
    EXPECT_STREQ("PPtr<ShaderVariantCollection>", tree.Root().FindByPath("m_PreloadedShaders.Array.data").Type());
    // Masks out a single bit, so other flags on the same node do not affect the result. The next
    // check does the same for a field inside a tier.
    EXPECT_NE(0u, tree.Root().FindByPath("m_TransparencySortAxis").GetNode().m_MetaFlag & 0x200000u);
    EXPECT_NE(0u, tree.Root().FindByPath("m_TierSettings_Tier1.useHDR").GetNode().m_MetaFlag & 0x4000u);

    // A round trip keeps every field.
    GraphicsSettings& s = *scope.settings;
    // The values written here differ from those of a reset object, so a field lost on the way
    // would show up as its default in the copy.
    s.m_MotionVectors.m_Mode = 0;
    s.m_DepthNormals.m_Shader = PPtr<Shader>(41);
    s.GetAlwaysIncludedShaders().push_back(PPtr<Shader>(42));
    s.GetTierSettingsForWrite(0).realtimeGICPUUsage = 25;
    s.GetTierSettingsForWrite(2).enableLPPV = true;
    s.m_TransparencySortAxis = Vector3f(0, 1, 0);
    s.m_LightsUseColorTemperature = true;
    const std::vector<uint8_t> bytes = Write(s);
    GraphicsSettings* copy = scope.objects.Keep(Object::Produce<GraphicsSettings>());
    // Gives the copy known values before the read; without it, a field the read skipped could hold
    // anything.
    copy->ResetToDefaults();
    Read(*copy, bytes);
    EXPECT_EQ(0, copy->m_MotionVectors.m_Mode);
    // Only the shader of this record was changed, so a mode still at 1 shows that the two parts of
    // a record do not disturb each other.
    EXPECT_EQ(1, copy->m_DepthNormals.m_Mode);
    EXPECT_EQ(41, copy->m_DepthNormals.m_Shader.GetInstanceID());
    ASSERT_EQ(1u, copy->GetAlwaysIncludedShaders().size());
    EXPECT_EQ(25, copy->GetTierSettings(0).realtimeGICPUUsage);
    EXPECT_TRUE(copy->GetTierSettings(2).enableLPPV);
    EXPECT_EQ(1.0f, copy->m_TransparencySortAxis.y);
    EXPECT_TRUE(copy->m_LightsUseColorTemperature);
    // Writing the copy again and comparing all bytes also covers the stored fields that have no
    // check of their own above.
    EXPECT_EQ(bytes, Write(*copy));
}

TEST(GraphicsSettings, LightingFlagsOfOldDataAndTheLightRefresh)
{
    // The safe read starts from the defaults (both flags off).
    struct Case
    {
        const char* name;
        int version;
        bool storedFlags;
        bool expected;
        int refreshes;
    };
    // With version 10 the stored true is ignored and both flags stay off, so nothing changes and
    // nothing is refreshed. With version 11 the stored values count: true turns both flags on,
    // while false equals the default and causes no refresh.
    const Case cases[] = {
        { "version 10 storing true", 10, true, false, 0 },
        { "version 11 storing true", 11, true, true, 1 },
        { "version 11 storing false", 11, false, false, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh scope for each case gives default flags and a count of zero, so no case sees
        // what the one before it left.
        SettingsScope scope;
        OldLightingFlags old;
        old.version = c.version;
        old.linear = old.temperature = c.storedFlags;
        // The tree and the bytes are made from the same object, so they agree on version and
        // layout. The tree lets the safe read find two fields in data that lacks all the others.
        TypeTree tree;
        transfertest::GenerateTree(old, tree);
        const std::vector<uint8_t> bytes = transfertest::WriteStreamed(old);
        dynamic_array<uint8_t> data(kMemTempAlloc);
        data.assign(bytes.begin(), bytes.end());
        MemoryCacheReader reader(data);
        ReadObjectSafe(*scope.settings, tree, reader, 0, data.size(), 0);
        EXPECT_EQ(c.expected, scope.settings->m_LightsUseLinearIntensity);
        EXPECT_EQ(c.expected, scope.settings->m_LightsUseColorTemperature);
        // In the second case two flags change but the count is 1: the refresh belongs to the read
        // as a whole, not to each flag.
        EXPECT_EQ(c.refreshes, s_LightRefreshes);
    }
    // The streamed read refreshes once on a change, never on the same values.
    SettingsScope scope;
    // The flag is on while the bytes are written and off again before they are read, so the first
    // read is a real change. Setting the field directly does not refresh, or the count would be
    // above 1 afterwards.
    scope.settings->m_LightsUseColorTemperature = true;
    const std::vector<uint8_t> bytes = Write(*scope.settings);
    scope.settings->m_LightsUseColorTemperature = false;
    Read(*scope.settings, bytes);
    EXPECT_EQ(1, s_LightRefreshes);
    // The same bytes now match what the settings already hold, so the count stays at 1.
    Read(*scope.settings, bytes);
    EXPECT_EQ(1, s_LightRefreshes);
}

TEST(GraphicsSettings, CreateMaterialNeedsTheShaderAndItsPasses)
{
    // Declared before the settings scope and so destroyed after it: the shaders and the material
    // are released while the device still exists.
    ShaderDeviceScope device;
    SettingsScope scope;
    Shader* twoPasses = scope.objects.MakeShader(ShaderWith("Test/TwoPasses", { { SimplePass("A"), SimplePass("B") } }));
    Shader* threePasses = scope.objects.MakeShader(ShaderWith("Test/ThreePasses", { { SimplePass("A"), SimplePass("B"), SimplePass("C") } }));
    // A reference into the settings, so assigning motion.m_Shader later changes the record that
    // CreateMaterial works on.
    BuiltinShaderSettings& motion = scope.settings->GetBuiltinShaderSettingsForWrite(kBuiltinShaderMotionVectors);
    PPtr<Material> cached;
    {
        LogCapture log;
        EXPECT_EQ(nullptr, motion.CreateMaterial(cached, 3)); // no shader: nothing, no message
        EXPECT_TRUE(log.Entries().empty());
    }
    // This shader has two passes and three are asked for, so the call must fail with one message
    // that carries the shader's id, and must leave the cache empty.
    motion.m_Shader = PPtr<Shader>(twoPasses);
    {
        LogCapture log;
        EXPECT_EQ(nullptr, motion.CreateMaterial(cached, 3));
        EXPECT_TRUE(log.Contains("This custom render path shader needs to have at least 3 passes."));
        ASSERT_EQ(1u, log.Entries().size());
        EXPECT_EQ(twoPasses->GetInstanceID(), log.Entries()[0].instanceID);
        EXPECT_TRUE(cached.IsNull());
    }
    Material* made = motion.CreateMaterial(cached, 2);
    ASSERT_NE(nullptr, made);
    // CreateMaterial made this object, so the test has to hand it to objects itself for the
    // clean-up.
    scope.objects.Keep(made);
    EXPECT_EQ(made, static_cast<Material*>(cached));
    EXPECT_EQ(61u, made->GetHideFlags());
    EXPECT_EQ(twoPasses, made->GetShader());
    EXPECT_EQ(made, motion.CreateMaterial(cached, 2)); // cached
    // A changed shader does not lead to a second material. The cached one is given the new shader,
    // so pointers to it stay valid.
    motion.m_Shader = PPtr<Shader>(threePasses);
    EXPECT_EQ(made, motion.CreateMaterial(cached, 3)); // the same material, switched
    EXPECT_EQ(threePasses, made->GetShader());
}

TEST(GraphicsSettings, WarmupPreloadedShadersWarmsEachLoadedCollection)
{
    SettingsScope scope;
    ShaderVariantCollection* first = scope.objects.Keep(Object::Produce<ShaderVariantCollection>());
    ShaderVariantCollection* second = scope.objects.Keep(Object::Produce<ShaderVariantCollection>());
    scope.settings->GetPreloadedShaders().push_back(PPtr<ShaderVariantCollection>(first));
    // The id without an object stands between two loaded collections, so the second is reached
    // only if the loop skips the missing one and goes on.
    scope.settings->GetPreloadedShaders().push_back(PPtr<ShaderVariantCollection>(123456)); // not loaded
    scope.settings->GetPreloadedShaders().push_back(PPtr<ShaderVariantCollection>(second));
    scope.settings->WarmupPreloadedShaders();
    EXPECT_TRUE(first->IsWarmedUp());
    EXPECT_TRUE(second->IsWarmedUp());
}

TEST(GraphicsSettings, TheTierInForceIsTheCapabilitiesTier)
{
    SettingsScope scope;
    // The capabilities are shared by the whole process, so the tier is saved here and put back at
    // the end. The checks in between are EXPECT, which does not leave the function, so the
    // restoring line is reached even when one fails.
    const int32_t saved = GetGraphicsCapabilities().graphicsTier;
    // The tiers get 10, 11 and 12, so the value read back tells which tier was used.
    for (int32_t tier = 0; tier < 3; ++tier)
        scope.settings->GetTierSettingsForWrite(tier).hdrMode = 10 + tier;
    for (int32_t tier = 0; tier < 3; ++tier)
    {
        GetGraphicsCapabilities().graphicsTier = tier;
        EXPECT_EQ(10 + tier, scope.settings->GetCurrentTierSettings().hdrMode);
    }
    GetGraphicsCapabilities().graphicsTier = saved;
}
