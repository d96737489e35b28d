// Renderer, material and light calls as scripts make them: the renderer's own material copy,
// shared slots, material properties by ID, keyword overflow, light values and the do-nothing
// gizmos.
#include "Runtime/Bindings/BindingsTestSupport.h"

#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/Sprites/SpriteRenderer.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/ShaderKeywords.h"
#include "Runtime/Shading/Shading.h"
#include "Runtime/Renderers/Sprites/Sprite.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Textures/Textures.h"

#include <cmath>
#include <limits>
#include <string>

using namespace bindingstest;

namespace renderingbindingstests
{
// Drives the bindings by their full script signatures and compares the answers with the native
// objects behind them. Each test opens a BindingsScope before anything else, builds what it needs,
// resolves its calls by name and wraps native objects with Managed to pass them as script
// arguments. The tests create real renderers, materials and lights, so the classes of those types
// are registered here first. Materials are freed by hand at the end of a test.
void RegisterRenderingBindingsTestClasses()
{
    AddClassRegistrationFunction(&RegisterPlayerLoopClasses);
    AddClassRegistrationFunction(&RegisterTextureClasses);
    AddClassRegistrationFunction(&RegisterShadingClasses);
    AddClassRegistrationFunction(&RegisterRendererClasses);
    AddClassRegistrationFunction(&RegisterSpriteClasses);
    AddClassRegistrationFunction(&RegisterLightClasses);
}
// Hands the function to the test support, as no test calls it directly.
ORVEX_TEST_CLASS_REGISTRATION(RegisterRenderingBindingsTestClasses);

// The caller owns the result and has to free it with Object::DestroyAndFree.
Material* NewMaterial(const char* name)
{
    Material* material = Material::CreateMaterial(nullptr, 0);
    material->SetName(name);
    return material;
}
} // namespace renderingbindingstests

using namespace renderingbindingstests;

// Follows slot 0 through four states: the shared material, the renderer's own copy, empty, and the
// shared material again.
TEST(RenderingBindings, ARendererMakesItsOwnMaterialOnceAndSharedSlotsTakeTheMaterialItself)
{
    BindingsScope host;
    GameObject* go = host.Make("Chip");
    Renderer* renderer = static_cast<Renderer*>(AddComponent(*go, SpriteRenderer::GetTypeStatic()));
    Material* felt = NewMaterial("Felt");
    // The slot has to exist before an ID can be put into it.
    renderer->SetMaterialCount(1);
    renderer->SetMaterialID(felt->GetInstanceID(), 0);
    auto getMaterial = Resolve<ScriptObject*(ScriptObject*)>("OrvexEngine.Renderer::get_material()");
    auto setMaterial = Resolve<void(ScriptObject*, ScriptObject*)>("OrvexEngine.Renderer::set_material(OrvexEngine.Material)");
    auto getShared = Resolve<ScriptObject*(ScriptObject*)>("OrvexEngine.Renderer::get_sharedMaterial()");
    auto getMaterials = Resolve<ScriptObject*(ScriptObject*)>("OrvexEngine.Renderer::get_materials()");

    LogCapture outsidePlay; // instancing outside play warns; the copy is made all the same
    ScriptRef<ScriptObject> first = Adopt(getMaterial(Managed(renderer)));
    ScriptRef<ScriptObject> second = Adopt(getMaterial(Managed(renderer)));
    ASSERT_TRUE(first);
    EXPECT_EQ(first.Get(), second.Get()) << "one copy per renderer";
    Material* copy = OptionalNative<Material>(first.Get());
    ASSERT_NE(felt, copy);
    // The copy takes the source's name with " (Instance)" added.
    EXPECT_STREQ("Felt (Instance)", copy->GetName());
    // The copy has replaced Felt in the slot, so a shared read at this point would return the copy
    // too.
    EXPECT_EQ(copy->GetInstanceID(), renderer->GetMaterial(0));
    ScriptRef<ScriptObject> materials = Adopt(getMaterials(Managed(renderer)));
    ScriptArray* array = static_cast<ScriptArray*>(materials.Get());
    ASSERT_EQ(1u, GetScriptingArrayLength(array));
    // get_materials finds the instance that get_material made and returns the same script object,
    // not a second copy.
    EXPECT_EQ(first.Get(), array->At<ScriptRef<ScriptObject>>(0).Get());

    // Null empties the slot without removing it: the count stays 1, the ID becomes 0, and the
    // shared getter answers null.
    setMaterial(Managed(renderer), nullptr);
    EXPECT_EQ(1, renderer->GetMaterialCount()) << "a slot stays";
    EXPECT_EQ(0, renderer->GetMaterial(0));
    EXPECT_EQ(nullptr, Adopt(getShared(Managed(renderer))).Get());
    setMaterial(Managed(renderer), Managed(felt));
    // Comparing pointers works because one native object keeps one script object.
    EXPECT_EQ(Managed(felt), Adopt(getShared(Managed(renderer))).Get()) << "no instance for a shared slot";
    // The copy is no longer in the renderer's slot, but it still exists and has to be freed as
    // well.
    Object::DestroyAndFree(copy);
    Object::DestroyAndFree(felt);
}

// Reading a property the material lacks gives a neutral value: color components of 0, scale 1, 1
// and offset 0, 0.
TEST(RenderingBindings, MaterialPropertiesByIDAndTheirNeutralValues)
{
    BindingsScope host;
    Material* material = NewMaterial("Table");
    auto propertyToID = Resolve<int32_t(ScriptString*)>("OrvexEngine.Shader::PropertyToID(System.String)");
    auto setInt = Resolve<void(ScriptObject*, int32_t, int32_t)>("OrvexEngine.Material::SetIntImpl(System.Int32,System.Int32)");
    auto getFloat = Resolve<float(ScriptObject*, int32_t)>("OrvexEngine.Material::GetFloatImpl(System.Int32)");
    auto getColor = Resolve<void(ScriptObject*, int32_t, ColorRGBA*)>("OrvexEngine.Material::INTERNAL_CALL_GetColorImpl(OrvexEngine.Material,System.Int32,OrvexEngine.Color&)");
    auto getScaleOffset =
        Resolve<void(ScriptObject*, int32_t, float*)>("OrvexEngine.Material::INTERNAL_CALL_GetTextureScaleAndOffsetImpl(OrvexEngine.Material,System.Int32,OrvexEngine.Vector4&)");
    // A null name gets -1 and no exception.
    EXPECT_EQ(-1, propertyToID(nullptr));
    // The temporary that holds the string lives until the end of the full statement, so the
    // pointer from Get stays good during the call.
    const int32_t rake = propertyToID(NewScriptingString("_Rake").Get());
    EXPECT_EQ(rake, propertyToID(NewScriptingString("_Rake").Get())) << "one ID per name";
    setInt(Managed(material), rake, 3);
    // The value was set as the integer 3 and is read back as a float under the same ID.
    EXPECT_EQ(3.0f, getFloat(Managed(material), rake));
    // The name gets an ID although the material has no such property; IDs belong to names, not to
    // materials.
    const int32_t missing = propertyToID(NewScriptingString("_NotOnThisMaterial").Get());
    // Filled with 9 so that a call that wrote nothing would fail the checks; the array below does
    // the same.
    ColorRGBA color(9, 9, 9, 9);
    getColor(Managed(material), missing, &color);
    EXPECT_EQ(0.0f, color.r);
    EXPECT_EQ(0.0f, color.a);
    float scaleOffset[4] = { 9, 9, 9, 9 };
    getScaleOffset(Managed(material), missing, scaleOffset);
    // Scale comes first and offset second, so 1, 1, 0, 0 leaves a texture as it is.
    EXPECT_EQ((std::vector<float>{ 1, 1, 0, 0 }), std::vector<float>(scaleOffset, scaleOffset + 4));
    Object::DestroyAndFree(material);
}

// Fills the keyword table and leaves it as it found it for the tests after it.
TEST(RenderingBindings, AKeywordPastTheTablesLimitIsLoggedAndNotRegistered)
{
    BindingsScope host;
    Material* material = NewMaterial("Keywords");
    auto enable = Resolve<void(ScriptObject*, ScriptString*)>("OrvexEngine.Material::EnableKeyword(System.String)");
    // The count at the start marks where this test's own names begin.
    const int32_t before = ShaderKeywordRegistry::GetCount();
    // The loop watches the registry's count and not i, because names may be there already: with 10
    // present, 246 new ones fill a table of 256.
    for (int i = 0; ShaderKeywordRegistry::GetCount() < kMaxShaderKeywords; ++i)
        ShaderKeywordRegistry::FindOrAdd(("_BINDINGS_FILL_" + std::to_string(i)).c_str());
    // Started after the filling, so that only the message from enable is counted.
    LogCapture log;
    enable(Managed(material), NewScriptingString("_SQUEEZE").Get());
    ASSERT_EQ(1u, log.Entries().size());
    // Searching backward from position 0 can match only at the start, which makes this a prefix
    // test; more text may follow.
    EXPECT_EQ(0u, log.Entries()[0].message.rfind("Maximum number (256) of shader keywords exceeded, keyword _SQUEEZE will be ignored.", 0));
    EXPECT_EQ(kMaxShaderKeywords, ShaderKeywordRegistry::GetCount());
    // An unchanged count would not show an entry overwritten by the new name, so the names are
    // compared too.
    for (int32_t i = 0; i < kMaxShaderKeywords; ++i)
        EXPECT_STRNE("_SQUEEZE", ShaderKeywordRegistry::GetName(i));
    Object::DestroyAndFree(material);
    // Removes the names from that index on; left full, the table would make later tests lose their
    // new keywords.
    ShaderKeywordRegistry::ForgetNamesFrom(before);
}

// Intensity has a floor of 0, while shadow strength is held within 0 to 1 and logs a message when
// it is changed.
TEST(RenderingBindings, LightValuesAreClampedWhereTheLightSaysSo)
{
    BindingsScope host;
    GameObject* go = host.Make("Lamp");
    Light* light = static_cast<Light*>(AddComponent(*go, Light::GetTypeStatic()));
    auto setIntensity = Resolve<void(ScriptObject*, float)>("OrvexEngine.Light::set_intensity(System.Single)");
    auto getIntensity = Resolve<float(ScriptObject*)>("OrvexEngine.Light::get_intensity()");
    auto setStrength = Resolve<void(ScriptObject*, float)>("OrvexEngine.Light::set_shadowStrength(System.Single)");
    auto getStrength = Resolve<float(ScriptObject*)>("OrvexEngine.Light::get_shadowStrength()");
    setIntensity(Managed(light), -2.0f);
    EXPECT_EQ(0.0f, getIntensity(Managed(light)));
    // Kept as given, so 1 is not an upper limit for intensity.
    setIntensity(Managed(light), 1.5f);
    EXPECT_EQ(1.5f, getIntensity(Managed(light)));

    struct Case
    {
        float given;
        float stored;
        const char* warning; // null: none
    };
    // NaN ends at 1, like a value that is too large. Its expected text leaves out the number,
    // because the way NaN is printed differs between platforms.
    const Case cases[] = {
        { 0.5f, 0.5f, nullptr },
        { 2.0f, 1.0f, "Shadow strength 2.000000 was clamped to 0..1 range." },
        { -0.25f, 0.0f, "Shadow strength -0.250000 was clamped to 0..1 range." },
        { std::numeric_limits<float>::quiet_NaN(), 1.0f, "was clamped to 0..1 range." },
    };
    for (const Case& c : cases)
    {
        // Adds the given value to a failure message, which would otherwise not tell which case
        // failed.
        SCOPED_TRACE(c.given);
        // A new capture for each case keeps earlier messages out of the count.
        LogCapture log;
        setStrength(Managed(light), c.given);
        EXPECT_EQ(c.stored, getStrength(Managed(light)));
        if (c.warning == nullptr)
            EXPECT_TRUE(log.Entries().empty());
        else
        {
            ASSERT_EQ(1u, log.Entries().size());
            // Matches anywhere in the message, since the NaN case gives only its tail.
            EXPECT_NE(std::string::npos, log.Entries()[0].message.find(c.warning));
            EXPECT_EQ(0x200u, log.Entries()[0].mode);
            // The message carries the light's ID, which ties it to the object that caused it.
            EXPECT_EQ(light->GetInstanceID(), log.Entries()[0].instanceID);
        }
    }
}

// The calls still have to resolve by name and accept their arguments, even though they have no
// effect.
TEST(RenderingBindings, GizmosDoNothing)
{
    BindingsScope host;
    const float point[3] = { 1, 2, 3 };
    LogCapture log;
    Resolve<void(const float*, const float*)>("OrvexEngine.Gizmos::INTERNAL_CALL_DrawLine(OrvexEngine.Vector3&,OrvexEngine.Vector3&)")(point, point);
    Resolve<void(const float*, float)>("OrvexEngine.Gizmos::INTERNAL_CALL_DrawWireSphere(OrvexEngine.Vector3&,System.Single)")(point, 1.0f);
    Resolve<void(const float*, float)>("OrvexEngine.Gizmos::INTERNAL_CALL_DrawSphere(OrvexEngine.Vector3&,System.Single)")(point, 1.0f);
    Resolve<void(const float*)>("OrvexEngine.Gizmos::INTERNAL_set_color(OrvexEngine.Color&)")(point);
    // An empty log is the only result that is checked.
    EXPECT_TRUE(log.Entries().empty());
}
