/*
 * Checks materials from the outside: property and keyword changes, copy-on-write snapshots,
 * per-renderer instances, the CRC and the stored bytes. Most material tests build two small
 * shaders with overlapping properties, make a material from one of them, change it through its
 * setters and compare what the getters, the saved maps and the shared data then report. The
 * stored-form tests write a material to bytes, read them back through several readers or patch
 * them by hand at computed offsets, so they depend on the exact layout. The last test covers
 * texture bindings in the global shader context instead. Because property names, the colour space
 * query and the global sheet outlive a single test, the tests use distinct names and put back the
 * global state they set.
 */
#include "Runtime/Shading/Material.h"

#include "Runtime/Serialize/SerializedValueTypes.h"
#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Testing/ShaderTestSupport.h"
#include "Runtime/Textures/Texture2D.h"

#include <functional>
#include <gtest/gtest.h>

namespace materialtests_detail
{
using namespace shadertest;

// Handles are numbered in the order names are first seen, not alphabetically, so the first call
// for a name fixes its place in the saved maps.
FastPropertyName MatProp(const char* text) { return FastPropertyName::IndexOf(text); }

// "Tests/MatA": a colour, a float and a texture; "Tests/MatB" shares the colour and adds a float.
struct MaterialTestShaders
{
    // The shaders are made through the caller's Objects and held here as plain pointers, so this
    // struct must not be used after that Objects has gone.
    explicit MaterialTestShaders(Objects& objects)
    {
        SerializedShader a = ShaderWith("Tests/MatA", { { SimplePass("P") } });
        AddProperty(a, "_MatColor", kSerializedPropertyColor, 1, 1, 1, 1);
        AddProperty(a, "_MatGloss", kSerializedPropertyFloat, 0.5f);
        SerializedProperty texture;
        texture.m_Name = "_MatTex";
        texture.m_Type = kSerializedPropertyTexture;
        texture.m_DefTexture.m_DefaultName = "white";
        texture.m_DefTexture.m_TexDim = 2;
        a.m_PropInfo.m_Props.push_back(texture);
        SerializedShader b = ShaderWith("Tests/MatB", { { SimplePass("P") } });
        // The default differs from the first shader's white, so a red value that survives a shader
        // change cannot be mistaken for either default.
        AddProperty(b, "_MatColor", kSerializedPropertyColor, 0, 0, 0, 1);
        AddProperty(b, "_MatExtra", kSerializedPropertyFloat, 3.0f);
        // Only this shader names a queue, which is why its materials report 3000 while those of
        // the first shader report 2000.
        b.m_SubShaders[0].m_Tags.tags[kShaderTagQueue] = GetShaderTagID("Transparent");
        shaderA = objects.MakeShader(a);
        shaderB = objects.MakeShader(b);
    }
    Shader* shaderA;
    Shader* shaderB;
};

// Writing is not a pure read of the material: it can add the shader's missing defaults to the
// saved properties. The check is an EXPECT because gtest's ASSERT macros cannot be used in a
// function that returns a value.
std::vector<uint8_t> MaterialBytes(Material& material)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    EXPECT_TRUE(WriteObjectToVector(material, bytes, 0));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// With swapped set, the bytes are taken to be in the opposite byte order. The result is returned
// rather than checked, so each caller has to test it.
bool ReadMaterialBytes(Material& material, const std::vector<uint8_t>& bytes, bool swapped = false)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    data.assign(bytes.begin(), bytes.end());
    return ReadObjectFromVector(material, data, 0, swapped);
}

// Gives the offset of the text's first character, or npos if it is absent. The string is built
// from a range, so zero bytes in the data do not cut the search short. A stored string's four-byte
// length sits directly before the offset returned.
size_t FindInMaterialBytes(const std::vector<uint8_t>& bytes, const std::string& text)
{
    const std::string all(bytes.begin(), bytes.end());
    return all.find(text);
}

// The saved properties as version 2 stored them: keyed by property names in their own records.
template<class Key, class Value>
struct MaterialStoredPair
{
    static const char* GetTypeString() { return "pair"; }
    Key first;
    Value second;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};
struct MaterialSavedPropertiesV2
{
    // One below the version OrvexPropertySheet declares, while the type string stays the same, so
    // the reader meets an older form of the same type.
    static constexpr int kSerializeVersion = 2;
    static const char* GetTypeString() { return "OrvexPropertySheet"; }
    dynamic_array<MaterialStoredPair<FastPropertyName, OrvexTexEnv>> texEnvs{ kMemTempAlloc };
    dynamic_array<MaterialStoredPair<FastPropertyName, float>> floats{ kMemTempAlloc };
    dynamic_array<MaterialStoredPair<FastPropertyName, ColorRGBA>> colors{ kMemTempAlloc };
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(texEnvs, "m_TexEnvs", "map");
        transfer.TransferSTLStyleArray(floats, "m_Floats", "map");
        transfer.TransferSTLStyleArray(colors, "m_Colors", "map");
    }
};
// Gives either sheet type the same outer type name and field name, so data written with the old
// sheet lines up with the current one when fields are matched by name.
template<class Sheet>
struct MaterialSavedHolder
{
    static const char* GetTypeString() { return "Material"; }
    Sheet m_SavedProperties;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_SavedProperties, "m_SavedProperties");
    }
};
} // namespace materialtests_detail

using namespace materialtests_detail;

TEST(Material, AssigningAShaderResetsTheQueueAndRenderTypeAndKeepsSharedValues)
{
    // Declared before the objects, so it is destroyed after them and the device set up here
    // outlasts the shaders and materials.
    ShaderDeviceScope scope;
    Objects objects;
    MaterialTestShaders shaders(objects);
    Material* material = objects.MakeMaterial(shaders.shaderA);
    EXPECT_EQ(material->GetActualRenderQueue(), 2000);
    // The unset value is -1, so 0 has to override the shader's queue; a test for "greater than
    // zero" would wrongly give 2000 here.
    material->SetCustomRenderQueue(0);
    EXPECT_EQ(material->GetActualRenderQueue(), 0) << "0 counts as set";
    const ShaderTagID custom = GetShaderTagID("MatCustomTag");
    // Two tags are set because a shader change treats them differently: the render type override
    // is dropped, the custom tag stays.
    material->SetOverrideTag(kShaderTagRenderType, GetShaderTagID("Transparent"));
    material->SetOverrideTag(custom, GetShaderTagID("Kept"));
    material->SetColor(MatProp("_MatColor"), ColorRGBA(1, 0, 0, 1));
    material->SetFloat(MatProp("_MatUndeclared"), 4.0f);
    EXPECT_EQ(material->GetFloat(MatProp("_MatUndeclared")), 4.0f) << "the sheet holds an undeclared name too";

    material->SetShader(shaders.shaderB);
    // The override of 0 is gone, so the actual queue comes from the new shader's Transparent tag:
    // 3000.
    EXPECT_EQ(material->GetCustomRenderQueue(), -1);
    EXPECT_EQ(material->GetActualRenderQueue(), 3000);
    EXPECT_EQ(material->GetOverrideTag(kShaderTagRenderType), 0);
    EXPECT_EQ(material->GetOverrideTag(custom), GetShaderTagID("Kept"));
    EXPECT_EQ(material->GetColor(MatProp("_MatColor")), ColorRGBA(1, 0, 0, 1)) << "a property both shaders have keeps its value";
    EXPECT_EQ(material->GetFloat(MatProp("_MatExtra")), 3.0f) << "a new one takes the new shader's default";
    // The undeclared value was readable only while the first shader's sheet was in use; after the
    // change the name reads as 0.
    EXPECT_EQ(material->GetFloat(MatProp("_MatUndeclared")), 0.0f);
    // A reference to the material's own maps, not a copy, so the sizes taken after the next build
    // show any entry that build added.
    const OrvexPropertySheet& saved = material->GetSavedProperties();
    EXPECT_EQ(saved.m_Floats.count(MatProp("_MatGloss")), 1u) << "saved values of the old shader stay";
    const size_t savedCount = saved.m_Floats.size() + saved.m_Colors.size() + saved.m_TexEnvs.size();
    material->BuildProperties();
    EXPECT_EQ(saved.m_Floats.size() + saved.m_Colors.size() + saved.m_TexEnvs.size(), savedCount) << "building again adds nothing";
}

TEST(Material, TheCRCFollowsValuesKeywordsAndShaderButNotTheNameOrQueue)
{
    ShaderDeviceScope scope;
    Objects objects;
    MaterialTestShaders shaders(objects);
    Texture* texture = objects.Keep(CreateTexture2DObject(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemBaseObject));
    struct Case
    {
        const char* what;
        // A std::function, since some of the changes capture the texture or the shaders and others
        // capture nothing.
        std::function<void(Material&)> change;
        bool changesCRC;
    };
    const Case cases[] = {
        { "float", [](Material& m) { m.SetFloat(MatProp("_MatGloss"), 0.75f); }, true },
        { "colour", [](Material& m) { m.SetColor(MatProp("_MatColor"), ColorRGBA(0, 1, 0, 1)); }, true },
        { "texture scale", [](Material& m) { m.SetTextureScaleAndOffset(MatProp("_MatTex"), Vector2f(2, 2), Vector2f(0, 0)); }, true },
        { "texture", [&](Material& m) { m.SetTexture(MatProp("_MatTex"), texture); }, true },
        { "keyword", [](Material& m) { m.EnableKeyword("MAT_CRC_KEY"); }, true },
        { "shader", [&](Material& m) { m.SetShader(shaders.shaderB); }, true },
        { "name", [](Material& m) { m.SetName("Renamed"); }, false },
        { "queue", [](Material& m) { m.SetCustomRenderQueue(2450); }, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new material for each case, so one change cannot hide or cause the CRC difference of
        // the next.
        Material* material = objects.MakeMaterial(shaders.shaderA);
        const uint32_t before = material->ComputeCRC();
        // The second material is a different object with the same content, which shows that the
        // CRC does not take in the object's identity.
        EXPECT_EQ(objects.MakeMaterial(shaders.shaderA)->ComputeCRC(), before) << "equal materials, equal CRCs";
        c.change(*material);
        // Comparing the inequality with the expected flag covers both directions: name and queue
        // must leave the CRC alone, the others must alter it.
        EXPECT_EQ(material->ComputeCRC() != before, c.changesCRC);
    }
}

TEST(Material, SnapshotsKeepTheirValuesAndKeywordsStayInStepWithTheirText)
{
    ShaderDeviceScope scope;
    Objects objects;
    MaterialTestShaders shaders(objects);
    Material* material = objects.MakeMaterial(shaders.shaderA);
    material->SetFloat(MatProp("_MatGloss"), 0.25f);
    // This takes a reference on the shared data. With two holders, the next SetFloat must move the
    // material to a private copy, so the snapshot keeps 0.25 while the material reads 0.9.
    SharedMaterialData* snapshot = material->AcquireSharedMaterialData();
    material->SetFloat(MatProp("_MatGloss"), 0.9f);
    // The index is looked up in the snapshot's own sheet, as an index belongs to the sheet it was
    // found in.
    EXPECT_EQ(snapshot->properties.GetFloat(snapshot->properties.FindPropertyIndex(MatProp("_MatGloss"), kShaderPropFloat)), 0.25f);
    EXPECT_EQ(material->GetFloat(MatProp("_MatGloss")), 0.9f);
    EXPECT_NE(material->GetSharedMaterialData(), snapshot);
    // Gives back the reference taken by the acquire; the snapshot must not be read after this.
    snapshot->Release(kMemMaterial);

    // Enabled in reverse alphabetical order, so the expected text shows that keywords are sorted
    // and not listed as they were added.
    material->EnableKeyword("MAT_B");
    material->EnableKeyword("MAT_A");
    EXPECT_EQ(material->GetShaderKeywordText(), "MAT_A MAT_B");
    const uint32_t crc = material->ComputeCRC();
    const SharedMaterialData* shared = material->GetSharedMaterialData();
    material->EnableKeyword("MAT_A");
    EXPECT_EQ(material->GetShaderKeywordText(), "MAT_A MAT_B");
    EXPECT_EQ(material->ComputeCRC(), crc);
    EXPECT_EQ(material->GetSharedMaterialData(), shared) << "enabling an enabled keyword changes nothing";
    material->DisableKeyword("MAT_B");
    EXPECT_EQ(material->GetShaderKeywordText(), "MAT_A");
    // Checks the keyword set as well as the text, since the two are held separately and have to
    // agree after a disable.
    EXPECT_TRUE(material->GetShaderKeywords().IsEnabled(ShaderKeywordRegistry::FindOrAdd("MAT_A")));
    EXPECT_FALSE(material->GetShaderKeywords().IsEnabled(ShaderKeywordRegistry::FindOrAdd("MAT_B")));
}

TEST(Material, ARendererGetsOneInstanceNamedAfterTheSourceWithItsValues)
{
    ShaderDeviceScope scope;
    Objects objects;
    MaterialTestShaders shaders(objects);
    Material* source = objects.MakeMaterial(shaders.shaderA);
    source->SetName("Felt");
    source->SetColor(MatProp("_MatColor"), ColorRGBA(0, 0.5f, 0, 1));
    // The instance function needs only an Object to tell owners apart, so two shaders serve as the
    // two renderers.
    const Object& renderer = *shaders.shaderB;
    const Object& other = *shaders.shaderA;
    Material* instance = objects.Keep(Material::GetInstantiatedMaterial(source, renderer, true));
    ASSERT_NE(instance, source);
    EXPECT_STREQ(instance->GetName(), "Felt (Instance)");
    EXPECT_EQ(instance->GetColor(MatProp("_MatColor")), ColorRGBA(0, 0.5f, 0, 1));
    // An instance already owned by this renderer is handed back as it is, so repeated calls
    // neither pile up copies nor add a second "(Instance)" to the name.
    EXPECT_EQ(Material::GetInstantiatedMaterial(instance, renderer, true), instance);
    Material* second = objects.Keep(Material::GetInstantiatedMaterial(source, other, true));
    EXPECT_NE(second, instance);
    // The instance was copied from the source, so this write must go to data of its own and leave
    // the source green.
    instance->SetColor(MatProp("_MatColor"), ColorRGBA(1, 1, 0, 1));
    EXPECT_EQ(source->GetColor(MatProp("_MatColor")), ColorRGBA(0, 0.5f, 0, 1));
}

TEST(MaterialStoredForm, EveryBackEndReadsBackTheMaterialAndUnbuiltMaterialsListTheirShadersProperties)
{
    ShaderDeviceScope scope;
    Objects objects;
    MaterialTestShaders shaders(objects);
    Material* material = objects.Keep(Object::Produce<Material>());
    material->SetShader(shaders.shaderA);
    // Drops the built sheet, so the write below starts from an unbuilt material and the shader's
    // defaults still have to be in the saved maps afterwards.
    material->InvalidateProperties();
    // This setter changes only the stored text and does not touch the enabled keyword set, which
    // is enough for a test of the stored form.
    material->SetShaderKeywordText(core::string("MAT_STORED"));
    material->SetOverrideTag(kShaderTagRenderType, GetShaderTagID("Opaque"));
    const std::vector<uint8_t> bytes = MaterialBytes(*material);
    EXPECT_EQ(material->GetSavedProperties().m_Floats.at(MatProp("_MatGloss")), 0.5f) << "the shader's defaults were listed";
    EXPECT_EQ(material->GetSavedProperties().m_TexEnvs.count(MatProp("_MatTex")), 1u);

    // The tree describes the layout of the written fields. The safe reader is guided by it, and
    // the byte swapper needs it to know how wide each value is.
    TypeTree tree;
    GenerateTypeTree(*material, tree, 0);
    for (const char* backEnd : { "streamed", "swapped", "safe" })
    {
        SCOPED_TRACE(backEnd);
        Material* read = objects.Keep(Object::Produce<Material>());
        // Made a std::string so that the comparisons below look at the characters; comparing two
        // const char pointers would compare addresses.
        const std::string which(backEnd);
        if (which == "safe")
        {
            dynamic_array<uint8_t> data(kMemTempAlloc);
            data.assign(bytes.begin(), bytes.end());
            MemoryCacheReader reader(data);
            ReadObjectSafe(*read, tree, reader, 0, data.size(), 0);
        }
        else if (which == "swapped")
        {
            // Swaps a copy, as the original bytes are needed for the other readers and for the
            // comparison at the end of each pass.
            std::vector<uint8_t> swapped = bytes;
            size_t at = 0;
            ASSERT_TRUE(transfertest::SwapStreamedBytes(tree.Root(), swapped, at));
            EXPECT_TRUE(ReadMaterialBytes(*read, swapped, true));
        }
        else
            EXPECT_TRUE(ReadMaterialBytes(*read, bytes));
        read->AwakeAfterLoad(0);
        // Writing the loaded material again and comparing every byte also covers stored fields
        // that no getter below looks at, such as the keyword text.
        EXPECT_EQ(MaterialBytes(*read), bytes);
        EXPECT_EQ(read->GetShader(), shaders.shaderA);
        EXPECT_EQ(read->GetFloat(MatProp("_MatGloss")), 0.5f);
        EXPECT_EQ(read->GetOverrideTag(kShaderTagRenderType), GetShaderTagID("Opaque"));
    }
}

TEST(MaterialStoredForm, TheLayoutIsSortedByNameAndPaddedAndOddStoredDataReadsSafely)
{
    ShaderDeviceScope scope;
    Objects objects;
    // Registered in the opposite order of their names: the stored order is the names'.
    const FastPropertyName zeta = MatProp("MatStoredZeta"), alpha = MatProp("MatStoredAlpha");
    // Guards the test's own premise. The maps are ordered by handle, so Zeta comes first in
    // memory, and only sorting by name on writing can put Alpha first in the bytes.
    ASSERT_LT(zeta.index, alpha.index);
    Material* material = objects.Keep(Object::Produce<Material>());
    // This material has no shader, so no defaults join the saved values and exactly these two
    // floats are stored.
    material->GetSavedProperties().m_Floats[zeta] = 1.0f;
    material->GetSavedProperties().m_Floats[alpha] = 2.0f;
    material->SetEnableInstancingVariants(true);
    material->SetDoubleSidedGI(true);
    // Four different bytes, so that both the position and the byte order of the queue can be
    // recognised in the output.
    material->SetCustomRenderQueue(0x01020304);
    // The one-character value takes eight bytes when stored: a four-byte length of 1, then the X
    // and three bytes of padding. The edit further down relies on this.
    material->SetOverrideTag(GetShaderTagID("MatTagEmpty"), GetShaderTagID("X"));
    std::vector<uint8_t> bytes = MaterialBytes(*material);
    EXPECT_LT(FindInMaterialBytes(bytes, "MatStoredAlpha"), FindInMaterialBytes(bytes, "MatStoredZeta"));
    Material* reversed = objects.Keep(Object::Produce<Material>());
    reversed->GetSavedProperties().m_Floats[alpha] = 2.0f;
    reversed->GetSavedProperties().m_Floats[zeta] = 1.0f;
    reversed->SetEnableInstancingVariants(true);
    reversed->SetDoubleSidedGI(true);
    reversed->SetCustomRenderQueue(0x01020304);
    reversed->SetOverrideTag(GetShaderTagID("MatTagEmpty"), GetShaderTagID("X"));
    EXPECT_EQ(MaterialBytes(*reversed), bytes) << "the order properties were added in does not show";
    // The queue 0x01020304 is stored low byte first, hence 4, 3, 2, 1 after the flags and padding.
    const std::vector<uint8_t> flagsAndQueue = { 1, 1, 0, 0, 4, 3, 2, 1 };
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), flagsAndQueue.begin(), flagsAndQueue.end()), bytes.end())
        << "two flag bytes, two padding bytes, then the queue";

    // The same name stored twice keeps its first value; an empty tag value is kept as value 0.
    std::vector<uint8_t> odd = bytes;
    const size_t zetaAt = FindInMaterialBytes(odd, "MatStoredZeta");
    // 13 and 14 bytes both pad to 16: the name is rewritten in place with its length.
    odd[zetaAt - 4] = 14;
    std::memcpy(odd.data() + zetaAt, "MatStoredAlpha", 14);
    const size_t tagAt = FindInMaterialBytes(odd, "MatTagEmpty");
    ASSERT_NE(tagAt, std::string::npos);
    const size_t valueAt = tagAt + 12; // the 11-byte name padded to 12
    // Confirms that the computed offset really is the length of "X" before the bytes there are
    // changed.
    ASSERT_EQ(odd[valueAt], 1);
    odd[valueAt] = 0;
    // Removes the X and its padding, bytes 4 to 7 after the start of the length, because an empty
    // string has no character bytes and the next field must follow its length at once.
    odd.erase(odd.begin() + static_cast<std::ptrdiff_t>(valueAt + 4), odd.begin() + static_cast<std::ptrdiff_t>(valueAt + 8));
    Material* read = objects.Keep(Object::Produce<Material>());
    ASSERT_TRUE(ReadMaterialBytes(*read, odd));
    EXPECT_EQ(read->GetSavedProperties().m_Floats.size(), 1u);
    // Alpha is stored first with 2, and the renamed Zeta pair follows with 1. Keeping the last
    // pair instead would give 1.
    EXPECT_EQ(read->GetSavedProperties().m_Floats.at(alpha), 2.0f) << "the first pair of the name is kept";
    // The override tags live in the shared data, so reading alone must have created it;
    // AwakeAfterLoad is not called here.
    const SharedMaterialData* shared = read->GetSharedMaterialData();
    ASSERT_NE(shared, nullptr);
    ASSERT_EQ(shared->overrideTags.size(), 1u);
    EXPECT_EQ(shared->overrideTags[0].second, 0);

    // Version 2 keyed its maps by name records; they read into the same maps.
    MaterialSavedHolder<MaterialSavedPropertiesV2> old;
    old.m_SavedProperties.floats.push_back({ alpha, 2.0f });
    old.m_SavedProperties.colors.push_back({ MatProp("MatStoredColor"), ColorRGBA(0, 0, 1, 1) });
    OrvexTexEnv env;
    // Only the scale differs from a new entry's default of 1, so finding 3 shows that the value
    // came from the old record.
    env.m_Scale = Vector2f(3, 3);
    old.m_SavedProperties.texEnvs.push_back({ MatProp("MatStoredTex"), env });
    TypeTree oldTree;
    // Both the tree and the bytes come from the old records, so the reader has to convert from the
    // stored layout and cannot assume the current one.
    transfertest::GenerateTree(old, oldTree);
    MaterialSavedHolder<OrvexPropertySheet> current;
    transfertest::ReadSafe(oldTree, transfertest::WriteStreamed(old), current);
    EXPECT_EQ(current.m_SavedProperties.m_Floats.at(alpha), 2.0f);
    EXPECT_EQ(current.m_SavedProperties.m_Colors.at(MatProp("MatStoredColor")), ColorRGBA(0, 0, 1, 1));
    EXPECT_EQ(current.m_SavedProperties.m_TexEnvs.at(MatProp("MatStoredTex")).m_Scale, Vector2f(3, 3));
}

TEST(Material, PropertyAccessKeepsSavedValuesAsSetAndMarksHashesOnlyForStateProperties)
{
    ShaderDeviceScope scope;
    Objects objects;
    // Static so that the lambda below can read it without a capture.
    static int s_Space = 1;
    SetColorSpaceQuery([] { return s_Space; });
    // Clears the query when the test ends, so that tests run later in the same process do not
    // inherit this colour space.
    struct LinearSpaceScope
    {
        ~LinearSpaceScope() { SetColorSpaceQuery(nullptr); }
    } linear;

    SerializedShader parsed = ShaderWith("Tests/MatAccess", { { SimplePass("P") } });
    // Ties the pass's source blend to a property. That makes _MatSrcBlend a value the render state
    // depends on, while _MatPlain is read by no pass state.
    parsed.m_SubShaders[0].m_Passes[0].m_State.rtBlend[0].srcBlend.name = MatProp("_MatSrcBlend");
    AddProperty(parsed, "_MatGammaColor", kSerializedPropertyColor, 1, 1, 1, 1, kSerializedPropertyGammaFlag);
    AddProperty(parsed, "_MatSrcBlend", kSerializedPropertyFloat, 1);
    AddProperty(parsed, "_MatPlain", kSerializedPropertyFloat, 0);
    SerializedProperty texture;
    texture.m_Name = "_MatAccessTex";
    texture.m_Type = kSerializedPropertyTexture;
    texture.m_DefTexture.m_DefaultName = "white";
    texture.m_DefTexture.m_TexDim = 2;
    parsed.m_PropInfo.m_Props.push_back(texture);
    Material* material = objects.MakeMaterial(objects.MakeShader(parsed));

    // A gamma colour is stored linear in the sheet and read back, and saved, as it was set.
    material->SetColor(MatProp("_MatGammaColor"), ColorRGBA(0.5f, 0.5f, 0.5f, 1));
    const ShaderPropertySheet& sheet = material->GetProperties();
    // Points into the sheet's own storage, so it is read before another setter can change or
    // replace the sheet. The colour is held there as a vector.
    const float* stored = reinterpret_cast<const float*>(sheet.GetValuePointer(sheet.FindPropertyIndex(MatProp("_MatGammaColor"), kShaderPropVector)));
    // The sRGB curve takes 0.5 to ((0.5 + 0.055) / 1.055) to the power 2.4, about 0.214.
    EXPECT_NEAR(stored[0], 0.214f, 0.001f);
    // Compared with a tolerance because the value has been converted to linear and back; the saved
    // colour was never converted and must match exactly.
    EXPECT_NEAR(material->GetColor(MatProp("_MatGammaColor")).r, 0.5f, 1e-5f);
    EXPECT_EQ(material->GetSavedProperties().m_Colors.at(MatProp("_MatGammaColor")).r, 0.5f);

    // Scale and offset: each setter keeps the other half; an unknown name has the identity.
    material->SetTextureScaleAndOffset(MatProp("_MatAccessTex"), Vector2f(2, 3), Vector2f(0.25f, 0.5f));
    // Component 2 is the x offset in the order scale x, scale y, offset x, offset y, so 0.25
    // becomes 0.75 and the other three stay.
    material->SetTextureScaleOffsetComponent(MatProp("_MatAccessTex"), 2, 0.75f);
    float st[4];
    material->GetTextureScaleAndOffset(MatProp("_MatAccessTex"), st);
    EXPECT_EQ(std::vector<float>(st, st + 4), std::vector<float>({ 2, 3, 0.75f, 0.5f }));
    EXPECT_EQ(material->GetSavedProperties().m_TexEnvs.at(MatProp("_MatAccessTex")).m_Offset, Vector2f(0.75f, 0.5f));
    material->GetTextureScaleAndOffset(MatProp("_MatNoSuchTex"), st);
    EXPECT_EQ(std::vector<float>(st, st + 4), std::vector<float>({ 1, 1, 0, 0 }));

    // Only a value a pass state reads puts the hashes out of date.
    material->AcquireSharedMaterialData()->Release(kMemMaterial);
    material->SetFloat(MatProp("_MatPlain"), 0.5f);
    EXPECT_EQ(material->GetSharedMaterialData()->flags & SharedMaterialData::kHashesOutOfDate, 0);
    material->SetFloat(MatProp("_MatSrcBlend"), 5.0f);
    EXPECT_NE(material->GetSharedMaterialData()->flags & SharedMaterialData::kHashesOutOfDate, 0);

    // Without a shader a texture goes only to the saved entry.
    Texture* tex = objects.Keep(CreateTexture2DObject(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemBaseObject));
    Material* bare = objects.Keep(Object::Produce<Material>());
    // The entry is there before the call, so this covers updating a saved texture and not creating
    // a new entry.
    bare->GetSavedProperties().m_TexEnvs[MatProp("_MatAccessTex")] = OrvexTexEnv();
    bare->SetTexture(MatProp("_MatAccessTex"), tex);
    EXPECT_EQ(bare->GetSavedProperties().m_TexEnvs.at(MatProp("_MatAccessTex")).m_Texture.GetInstanceID(), tex->GetInstanceID());
    EXPECT_EQ(bare->GetTexture(MatProp("_MatAccessTex")), tex);
    // Either outcome is accepted: no shared data at all, or a sheet that does not hold the texture
    // property.
    EXPECT_TRUE(bare->GetSharedMaterialData() == nullptr || !bare->GetSharedMaterialData()->properties.HasProperty(MatProp("_MatAccessTex")));
}

// A texture that goes leaves no global texture property bound to its ID; other bindings stay.
TEST(GlobalShaderContext, ADestroyedTextureLeavesNoGlobalPropertyBoundToIt)
{
    ShaderDeviceScope scope;
    Objects objects;
    // Not handed to the Objects for keeping, because the test destroys this texture itself.
    Texture* texture = CreateTexture2DObject(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemBaseObject);
    // Taken now because the texture cannot be asked for its ID once it is destroyed. A zero ID
    // would make the later check for 0 meaningless.
    const TextureID id = texture->GetTextureID();
    ASSERT_NE(id, 0);
    ShaderPropertySheet& global = GetGlobalShaderContext().properties;
    global.SetTextureID(MatProp("_GlobalDestroyedTex"), id, kTexDim2D, 0);
    // A different ID, for which no texture is made here; the binding only has to differ from the
    // destroyed one to show that the clearing is selective.
    global.SetTextureID(MatProp("_GlobalOtherTex"), id + 1000, kTexDim2D, 0);
    DestroyObjectHighLevel(texture, true);
    // Finds the property again on each call, so it reads the binding as it stands after the
    // destruction.
    auto boundID = [&](const char* name) { return global.GetTextureValue(global.FindPropertyIndex(MatProp(name), kShaderPropTexture)).binding.textureID; };
    EXPECT_EQ(boundID("_GlobalDestroyedTex"), 0);
    EXPECT_EQ(boundID("_GlobalOtherTex"), id + 1000);
    // The global sheet outlives this test, so the made-up binding is cleared for whatever runs
    // next.
    global.SetTextureID(MatProp("_GlobalOtherTex"), 0, 0, 0);
}
