/*
 * Takes the renderer bindings through the steps a clip would: GenerateBinding parses an attribute
 * path, BindValue resolves the result for a renderer, and set and get calls go through the
 * resulting BoundCurve. The tests fill in the curve's targetObject themselves, then compare what
 * the binding reads back with what the renderer's property sheet or material slots hold. The
 * animation module and the GI runtime are global pointers, so tests that swap in a local recorder
 * take it out again before it goes out of scope.
 */
#include "Runtime/Renderers/RendererAnimationBindings.h"

#include "Runtime/Assets/GenericPropertyBinding.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Objects/Testing/RecordingAnimation.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/Renderers/LineRenderer.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <map>
#include <utility>
#include <vector>

namespace rendereranim_tests
{
// Records the emission colours handed to the realtime GI.
struct RecordingGIRuntime : IEnlighten
{
    std::vector<std::pair<Renderer*, ColorRGBA>> emissions;
    bool UpdateEmissiveColor(Renderer* renderer, const ColorRGBA& color) override
    {
        emissions.emplace_back(renderer, color);
        return true;
    }
    bool RequestAlbedoUpdate(int32_t) override { return false; }
    void SceneLoaded(int32_t) override {}
    void UpdateSceneGIData(const core::string&) override {}
    void RequestAlbedoUpdateForAllSystems() override {}
};

class RendererAnimationBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LogCapture quiet;
        EnsureObjectModel();
        m_Object = CreateGameObject("r", "Transform", nullptr);
        m_Renderer = static_cast<LineRenderer*>(AddComponent(*m_Object, LineRenderer::GetTypeStatic()));
    }
    void TearDown() override { DestroyObjectHighLevel(m_Object, true); }
    BoundCurve Bound(uint32_t attribute) const
    {
        BoundCurve b;
        b.targetObject = m_Renderer;
        b.attribute = attribute;
        return b;
    }
    GameObject* m_Object = nullptr;
    LineRenderer* m_Renderer = nullptr;
};
} // namespace rendereranim_tests

using namespace rendereranim_tests;

TEST(RendererAnimationBindings, MaterialPathsParseIntoPropertyComponentAndKind)
{
    // The 6 is the length of _Color without its terminator; the mask keeps 28 bits of the hash,
    // leaving the top four for component and kind.
    const uint32_t crc = static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>("_Color"), 6)) & 0x0FFFFFFFu;
    // With the hash bits left out, .a gives 0x70000000 (component 3, colour), .w gives 0x30000000
    // (component 3, vector) and .g gives 0x50000000 (component 1, colour). A path with no
    // component is a whole float, kind 2, hence 0x80000000.
    struct Case
    {
        const char* path;
        bool pptr;
        bool accepted;
        uint32_t attribute;
    } cases[] = {
        { "material._Color.a", false, true, crc | (3u << 28) | (1u << 30) },
        { "material._Color.w", false, true, crc | (3u << 28) },
        { "material._Color.g", false, true, crc | (1u << 28) | (1u << 30) },
        { "material._Color", false, true, crc | 0x80000000u },
        { "material._Color.rgb", false, false, 0 },
        { "material._Color.q", false, false, 0 },
        { "material._Color.a", true, false, 0 },
        { "materials._Color", false, false, 0 },
    };
    RendererMaterialAnimationBinding binding;
    for (const Case& c : cases)
    {
        GenericBinding out;
        EXPECT_EQ(binding.GenerateBinding(c.path, c.pptr, out), c.accepted) << c.path;
        if (c.accepted)
        {
            EXPECT_EQ(out.attribute, c.attribute) << c.path;
        }
    }
    // A path that ends at the dot is still accepted, as a whole float with an empty name; the
    // expected hash is what zlib returns for a null buffer, its start value.
    GenericBinding empty;
    ASSERT_TRUE(binding.GenerateBinding("material.", false, empty));
    EXPECT_EQ(empty.attribute, 0x80000000u | (static_cast<uint32_t>(crc32(0L, Z_NULL, 0)) & 0x0FFFFFFFu));
}

// A clip read from a file carries its bindings already hashed: the property is found again by
// the hash among the names the loaded materials and shaders registered.
TEST_F(RendererAnimationBindingsTest, AStoredMaterialCurveBindsByTheHashOfARegisteredPropertyName)
{
    // A hash cannot be turned back into a name, so the name has to be registered before BindValue
    // looks for it.
    const FastPropertyName registered = FastPropertyName::IndexOf("_StoredClipGlow");
    GenericBinding stored;
    stored.attribute = 0x80000000u | ComputePropertyNameHash("_StoredClipGlow"); // a whole float, as written
    RendererMaterialAnimationBinding binding;
    BoundCurve bound;
    // Replaces the hash in the low 28 bits by the name index, which SetFloatValue works with.
    binding.BindValue(*m_Renderer, stored, bound);
    bound.targetObject = m_Renderer;
    binding.SetFloatValue(bound, 0.75f);
    const ShaderPropertySheet* sheet = m_Renderer->GetRendererData().node.customProperties;
    ASSERT_NE(sheet, nullptr);
    const int index = sheet->FindPropertyIndex(registered, kShaderPropFloat);
    ASSERT_GE(index, 0);
    EXPECT_FLOAT_EQ(sheet->GetFloat(index), 0.75f);
}

TEST_F(RendererAnimationBindingsTest, MaterialSlotCurvesBindOnlyReferenceCurvesAndExistingSlots)
{
    RendererAnimationBinding binding;
    GenericBinding parsed;
    // The same path is refused for a float curve and taken for a reference curve, because a slot
    // holds an object reference.
    EXPECT_FALSE(binding.GenerateBinding("m_Materials.Array.data[2]", false, parsed));
    ASSERT_TRUE(binding.GenerateBinding("m_Materials.Array.data[2]", true, parsed));
    EXPECT_FALSE(binding.GenerateBinding("m_Materials.Array.data[-1]", true, parsed));
    ASSERT_TRUE(binding.GenerateBinding("m_Materials.Array.data[1]", true, parsed));
    m_Renderer->SetMaterialCount(2);
    BoundCurve bound;
    binding.BindValue(*m_Renderer, parsed, bound);
    bound.targetObject = m_Renderer;
    binding.SetPPtrValue(bound, 77);
    EXPECT_EQ(binding.GetPPtrValue(bound), 77);
    // For slot curves the attribute is the slot index, so 2 is one past the end: the write must
    // not grow the array, and the read gives 0.
    const BoundCurve beyond = Bound(2);
    binding.SetPPtrValue(beyond, 99); // two slots: slot 2 does not exist
    EXPECT_EQ(m_Renderer->GetMaterialCount(), 2);
    EXPECT_EQ(binding.GetPPtrValue(beyond), 0);
}

TEST_F(RendererAnimationBindingsTest, AnAnimatedAlphaAloneGivesASheetColourOfZerosAndTheAlpha)
{
    RendererMaterialAnimationBinding binding;
    GenericBinding parsed;
    ASSERT_TRUE(binding.GenerateBinding("material._TintColor.a", false, parsed));
    BoundCurve bound;
    binding.BindValue(*m_Renderer, parsed, bound);
    bound.targetObject = m_Renderer;
    // Once bound, the low 28 bits hold a name index in place of the hash, so a FastPropertyName
    // can be made from them directly.
    EXPECT_EQ(FastPropertyName(static_cast<int32_t>(bound.attribute & 0x0FFFFFFFu)), FastPropertyName("_TintColor"));
    binding.SetFloatValue(bound, 0.5f);
    const ShaderPropertySheet* sheet = m_Renderer->GetRendererData().node.customProperties;
    ASSERT_NE(sheet, nullptr);
    const int index = sheet->FindPropertyIndex(FastPropertyName("_TintColor"), kShaderPropVector);
    ASSERT_GE(index, 0);
    float v[4];
    sheet->GetVector(index, v);
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[2], 0.0f);
    EXPECT_FLOAT_EQ(v[3], 0.5f);
    EXPECT_FLOAT_EQ(binding.GetFloatValue(bound), 0.5f);

    // A sheet a node still holds is copied before the next write.
    ShaderPropertySheet* held = const_cast<ShaderPropertySheet*>(sheet);
    // The extra reference stands for a render node still using the sheet; the sheet is now shared,
    // and a write must not change it in place.
    held->Retain();
    GenericBinding floatPath;
    ASSERT_TRUE(binding.GenerateBinding("material._Glossiness", false, floatPath));
    BoundCurve glossiness;
    binding.BindValue(*m_Renderer, floatPath, glossiness);
    glossiness.targetObject = m_Renderer;
    binding.SetFloatValue(glossiness, 0.25f);
    EXPECT_NE(m_Renderer->GetRendererData().node.customProperties, held);
    // The held sheet does not gain the new property, so its holder keeps seeing the values it
    // took.
    EXPECT_LT(held->FindPropertyIndex(FastPropertyName("_Glossiness"), kShaderPropFloat), 0);
    EXPECT_FLOAT_EQ(binding.GetFloatValue(glossiness), 0.25f);
    held->Release(kMemShader);
}

TEST_F(RendererAnimationBindingsTest, OnlyTheBlueChannelOfAnAnimatedEmissionReachesTheRealtimeGI)
{
    RecordingGIRuntime gi;
    SetGIRuntimeManager(&gi);
    RendererMaterialAnimationBinding binding;
    // Uses EXPECT inside because gtest's fatal ASSERT macros need a function returning void, and
    // this lambda returns the curve.
    auto bind = [&](const char* path) {
        GenericBinding parsed;
        EXPECT_TRUE(binding.GenerateBinding(path, false, parsed)) << path;
        BoundCurve bound;
        binding.BindValue(*m_Renderer, parsed, bound);
        bound.targetObject = m_Renderer;
        return bound;
    };
    const BoundCurve red = bind("material._EmissionColor.r"), green = bind("material._EmissionColor.g");
    const BoundCurve blue = bind("material._EmissionColor.b"), tintBlue = bind("material._TintColor.b");

    // Without a realtime lightmap (index 0xFFFE and above) nothing is handed over.
    m_Renderer->GetRendererData().node.dynamicLightmapIndex = 0xFFFE;
    binding.SetFloatValue(blue, 0.25f);
    EXPECT_TRUE(gi.emissions.empty());

    // 0xFFFD is the highest index that still counts as a realtime lightmap.
    m_Renderer->GetRendererData().node.dynamicLightmapIndex = 0xFFFD;
    // Red and green are written before blue, so the colour handed over by the blue write already
    // contains them.
    binding.SetFloatValue(red, 1.0f);
    binding.SetFloatValue(green, 0.5f);
    binding.SetFloatValue(tintBlue, 0.75f);
    EXPECT_TRUE(gi.emissions.empty()) << "red, green and another property's blue hand nothing over";
    binding.SetFloatValue(blue, 0.125f);
    ASSERT_EQ(gi.emissions.size(), 1u);
    EXPECT_EQ(gi.emissions[0].first, m_Renderer);
    const ShaderPropertySheet* sheet = m_Renderer->GetRendererData().node.customProperties;
    float v[4];
    sheet->GetVector(sheet->FindPropertyIndex(FastPropertyName("_EmissionColor"), kShaderPropVector), v);
    EXPECT_EQ(gi.emissions[0].second.r, v[0]);
    EXPECT_EQ(gi.emissions[0].second.g, v[1]);
    EXPECT_EQ(gi.emissions[0].second.b, v[2]);
    // The order alone is checked here, following the 1.0, 0.5 and 0.125 written, not the exact
    // numbers in the sheet.
    EXPECT_GT(v[0], v[1]);
    EXPECT_GT(v[1], v[2]);

    // The recorder is a local, so the global pointer must be cleared before the test returns.
    SetGIRuntimeManager(nullptr);
    binding.SetFloatValue(blue, 0.5f); // no runtime: the sheet still changes, nothing else
    EXPECT_EQ(gi.emissions.size(), 1u);
}

TEST_F(RendererAnimationBindingsTest, BindingsRegisterOnlyWithTheAnimationModuleAndReceiveShadowsTogglesTheFlag)
{
    VudaravAnimation* previous = GetVudaravAnimation();
    SetVudaravAnimation(nullptr);
    InitializeRendererAnimationBindings(); // no module: nothing happens
    RecordingAnimation animation;
    SetVudaravAnimation(&animation); // the other modules' registrations run too
    RunAnimationBindingRegistrations();
    InitializeRendererAnimationBindings();
    for (int32_t kind : { 21, 22, 26 })
        ASSERT_EQ(animation.bindings.count(kind), 1u) << kind;
    // Taken before the clean-up below and not used after it, as the clean-up removes the binding
    // from the module.
    IAnimationBinding* generic = animation.bindings[26];
    GenericBinding parsed;
    ASSERT_TRUE(generic->GenerateBinding("m_ReceiveShadows", false, parsed));
    BoundCurve bound;
    ASSERT_NE(generic->BindValue(*m_Renderer, parsed, bound), nullptr);
    bound.targetObject = m_Renderer;
    // 0.0005 reads back as 0 and -0.5 as 1: a value very close to zero switches the flag off,
    // while a negative one well away from it switches the flag on.
    generic->SetFloatValue(bound, 0.0005f);
    EXPECT_EQ(generic->GetFloatValue(bound), 0.0f);
    generic->SetFloatValue(bound, -0.5f);
    EXPECT_EQ(generic->GetFloatValue(bound), 1.0f);
    CleanupRendererAnimationBindings();
    for (int32_t kind : { 21, 22, 26 })
        EXPECT_EQ(animation.bindings.count(kind), 0u) << kind;
    // Puts the earlier module back and runs the list again, so that a module that was there before
    // has its bindings for the tests that follow.
    SetVudaravAnimation(previous);
    RunAnimationBindingRegistrations();
}

// The Renderer class puts its bindings on the animation module's registration list when it
// initialises, so a module published afterwards gets them with nothing else to call, and
// again after a module's clean-up took them away.
TEST_F(RendererAnimationBindingsTest, APublishedModuleGetsTheRendererBindingsFromTheClass)
{
    VudaravAnimation* previous = GetVudaravAnimation();
    // The second round shows that the clean-up takes the bindings from the module but leaves the
    // class's entry on the registration list.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        SetVudaravAnimation(nullptr);
        RecordingAnimation animation;
        SetVudaravAnimation(&animation);
        RunAnimationBindingRegistrations();
        for (int32_t kind : { 21, 22, 26 })
            EXPECT_EQ(animation.bindings.count(kind), 1u) << kind;
        CleanupRendererAnimationBindings();
        for (int32_t kind : { 21, 22, 26 })
            EXPECT_EQ(animation.bindings.count(kind), 0u) << kind;
        // The module is taken out while it still exists; the local recorder is destroyed at the
        // end of this round.
        SetVudaravAnimation(nullptr);
    }
    SetVudaravAnimation(previous);
    RunAnimationBindingRegistrations();
}
