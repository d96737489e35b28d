// The procedural material: inputs set with clamping, enumerations, changes and hints; the
// constants that unlink; "BakeAndDiscard"; "$time" from the clock; frozen and broken materials;
// clones for renderers and their own textures.
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/ProceduralMaterials/Testing/ProceduralTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Textures/Testing/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

ORVEX_TEST_CLASS_REGISTRATION(RegisterTextureClasses);
ORVEX_TEST_CLASS_REGISTRATION(RegisterShadingClasses);
ORVEX_TEST_CLASS_REGISTRATION(RegisterProceduralMaterialClasses);

namespace proceduralmaterial_tests
{
using namespace proceduraltest;

class ProceduralMaterialFixture : public testing::Test
{
protected:
    // A material whose only input is `input`, that nothing generates by itself.
    ProceduralMaterial* WithInput(const SubstanceInput& input, int32_t behavior = OnDemand)
    {
        // With the default OnDemand behaviour nothing is queued on load, so what a test reads from
        // the input comes from its own calls and not from a finished job. The flags argument is 0,
        // so the material starts neither frozen nor linked as constants.
        return objects.Material(objects.Archive(PackageOf({ FlatGraph() })), { objects.Texture(10) }, behavior, 0, { input });
    }

    // Members are destroyed in reverse order of declaration: the objects go first, then the
    // generation system's scope, and the texture device last. Moving one of them changes which of
    // the others still exist when it is torn down.
    texturetest::TextureDeviceScope device;
    SystemScope scope;
    Objects objects;
};

// Runs each case on a fresh material with a single input, then checks the stored scalar and the
// InputChanged flag separately, because a call may be accepted and still change nothing.
TEST_F(ProceduralMaterialFixture, SetInputNormalisesAndTellsWhatChanged)
{
    // Takes the input by value, so the flag lands on a copy and `ranged` and `fraction` remain
    // unclamped for the cases that use them as they are.
    auto clamped = [](SubstanceInput input) {
        input.flags |= InputClamped;
        return input;
    };
    // Starts at 4, which is in the list below. The refused value 5 must therefore leave 4 in
    // place, while 7 replaces it.
    SubstanceInput enumeration = Input("mode", kSubstanceInputInteger, 0, 4, 4);
    enumeration.type = kSubstanceInputEnumeration;
    enumeration.enumValues.push_back(SubstanceEnumItem{ 4, "four" });
    enumeration.enumValues.push_back(SubstanceEnumItem{ 7, "seven" });
    SubstanceInput ranged = Input("level", kSubstanceInputInteger, 0, 4, 1);
    ranged.minimum = 0;
    ranged.maximum = 2;
    SubstanceInput fraction = Input("fraction", kSubstanceInputFloat, 0, 4, 0.25f);
    fraction.minimum = 0;
    fraction.maximum = 1;
    struct Case
    {
        const char* name;
        SubstanceInput input;
        float set;
        int32_t texture;
        float stored;
        bool changed;
    };
    // The range of `ranged` is 0 to 2. With clamping, 2.6 rounds to 3 and is then cut to 2;
    // without it, the rounded 3 stays. Floats are not rounded: 3.5 is cut to 1 when clamped and
    // otherwise stored as it is. A texture input counts as changed even when the same texture ID,
    // 0, is set again.
    const Case cases[] = {
        { "clamped integer rounds, then clamps", clamped(ranged), 2.6f, 0, 2.0f, true },
        { "unclamped integer only rounds", ranged, 2.6f, 0, 3.0f, true },
        { "integer below the range", clamped(ranged), -4.0f, 0, 0.0f, true },
        { "enumeration value outside the list", enumeration, 5.0f, 0, 4.0f, false },
        { "enumeration value in the list", enumeration, 7.0f, 0, 7.0f, true },
        { "float set to its value", fraction, 0.25f, 0, 0.25f, false },
        { "clamped float above the range", clamped(fraction), 3.5f, 0, 1.0f, true },
        { "unclamped float stays", fraction, 3.5f, 0, 3.5f, true },
        { "texture input, same texture", Input("image", kSubstanceInputImage, 0, 4), 0.0f, 0, 0.0f, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ProceduralMaterial* material = WithInput(c.input);
        // Clears all flags except InputClamped, so that an InputChanged seen after the call can
        // only come from SetInput.
        material->GetData().m_Inputs[0].flags &= InputClamped;
        const float value[4] = { c.set, 0, 0, 0 };
        material->SetInput(c.input.name.c_str(), value, c.texture);
        const SubstanceInput& stored = material->GetData().m_Inputs[0];
        EXPECT_EQ(c.stored, stored.value.scalar[0]);
        EXPECT_EQ(c.changed, (stored.flags & InputChanged) != 0);
        // The material is OnDemand and not OnDemandCached, so even a real change must not mark a
        // cache as stale.
        EXPECT_FALSE(material->HasFlag(FlagCacheStale));
    }
}

TEST_F(ProceduralMaterialFixture, AChangeOnACachedMaterialMakesItsCacheStale)
{
    ProceduralMaterial* material = objects.Material(objects.Archive(PackageOf({ FlatGraph() })), { objects.Texture(10) }, OnDemandCached, 0, FlatInputs());
    // Starts from no flags at all, so the InputDirty bits checked below are the work of SetInput.
    for (SubstanceInput& input : material->GetData().m_Inputs)
        input.flags = 0;
    const float colour[4] = { 0, 1, 0, 1 };
    material->SetInput("colour", colour, 0);
    EXPECT_TRUE(material->HasFlag(FlagCacheStale));
    EXPECT_TRUE(material->HasFlag(FlagRegenerateAll));
    // Only "colour" was set, yet each input must be dirty, because the whole graph is generated
    // again and not just what depends on one input.
    for (const SubstanceInput& input : material->GetData().m_Inputs)
        EXPECT_NE(0u, input.flags & InputDirty) << input.name.c_str();
    // Found by label when no name matches.
    material->GetData().m_Inputs[2].label = "Tint";
    // The call above left the red component at 0, so reading 1 afterwards proves that the label
    // led to the same input.
    const float red[4] = { 1, 0, 0, 1 };
    material->SetInput("Tint", red, 0);
    EXPECT_EQ(1.0f, material->GetData().m_Inputs[2].value.scalar[0]);
}

// Input 1 is the seed. It is set to the value it already has, so the unlinking cannot come from a
// change of value.
TEST_F(ProceduralMaterialFixture, RandomSeedUnlinksAConstantsLinkedMaterialEvenWithTheSameValue)
{
    ProceduralMaterial* material = objects.Material(objects.Archive(PackageOf({ FlatGraph() })), { objects.Texture(10) }, AtLoad, FlagConstantsLinked, FlatInputs());
    // The material is queued at load, and the kit handle and the input indices checked below exist
    // only once that job has been finished.
    scope.system.WaitForAll();
    ASSERT_NE(nullptr, material->GetData().GetKitHandle());
    // Linked as constants, the two inputs have no index in the kit handle.
    EXPECT_EQ(kNoInternalIndex, material->GetData().m_Inputs[1].internalIndex);
    EXPECT_EQ(0u, material->GetData().m_Inputs[2].internalIndex);
    const float seed[4] = { 0, 0, 0, 0 };
    material->SetInput("$randomseed", seed, 0);
    EXPECT_FALSE(material->HasFlag(FlagConstantsLinked));
    // Only the linked form is dropped. The package data must remain, since the material still has
    // to be linked again.
    EXPECT_EQ(nullptr, material->GetData().GetLinkedSubstance());
    EXPECT_NE(nullptr, material->GetData().GetPackageData());
    EXPECT_EQ(0u, material->GetData().m_Inputs[1].flags & InputChanged);
    // The next generation links it anew with the inputs free.
    material->Regenerate();
    scope.system.WaitForAll();
    ASSERT_NE(nullptr, material->GetData().GetKitHandle());
    // With the constants freed, the seed gets an index of its own: 1, where it had none before. An
    // index read before a relink is therefore not valid after it.
    EXPECT_EQ(1u, material->GetData().m_Inputs[1].internalIndex);
}

TEST_F(ProceduralMaterialFixture, ABakeAndDiscardMaterialRefusesInputsWhilePlaying)
{
    ProceduralMaterial* material = objects.Material(objects.Archive(PackageOf({ FlatGraph() })), { objects.Texture(10) }, BakeAndDiscard, 0, FlatInputs());
    LogCapture log;
    // Blue differs from the starting red in both components checked below: had the call gone
    // through, component 0 would be 0 and component 2 would be 1.
    const float colour[4] = { 0, 0, 1, 1 };
    material->SetInput("colour", colour, 0);
    EXPECT_EQ(1u, log.Count("ProceduralMaterial Procedural is in 'BakeAndDiscard' mode and its inputs cannot be set."));
    EXPECT_EQ(1.0f, material->GetData().m_Inputs[2].value.scalar[0]);
    EXPECT_EQ(0.0f, material->GetData().m_Inputs[2].value.scalar[2]);
}

TEST_F(ProceduralMaterialFixture, TimeFollowsTheClockAtTheUpdateRate)
{
    struct Case
    {
        const char* name;
        int32_t rate;
        std::vector<float> clock;
        std::vector<float> fed; // the "$time" value after each update
    };
    // At rate 42 the clock moves from 1.0 to 1.03 and the old value stays, while 1.05 is far
    // enough from 1.0 to be fed. The distance counts from the last time fed, not from the last
    // call. A clock that falls from 5.0 to 4.99 is fed despite the small step, so a restarted
    // clock does not stall the animation.
    const Case cases[] = {
        { "rate 0 feeds nothing", 0, { 1.0f, 5.0f }, { 0.0f, 0.0f } },
        { "within the rate nothing new", 42, { 1.0f, 1.03f, 1.05f }, { 1.0f, 1.0f, 1.05f } },
        { "a clock going back feeds at once", 42, { 5.0f, 4.99f }, { 5.0f, 4.99f } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new material for each case starts with a last animation time of 0, so the first clock
        // value, 1.0 or 5.0, is already beyond the rate.
        ProceduralMaterial* material = WithInput(Input("$time", kSubstanceInputFloat, 0, 4));
        material->SetAnimationUpdateRate(c.rate);
        for (size_t i = 0; i < c.clock.size(); ++i)
        {
            material->UpdateAnimation(c.clock[i]);
            EXPECT_EQ(c.fed[i], material->GetData().m_Inputs[0].value.scalar[0]) << i;
        }
    }
}

TEST_F(ProceduralMaterialFixture, QueueingAFrozenMaterialRaisesAndQueuesNothing)
{
    ProceduralMaterial* material = objects.Material(objects.Archive(PackageOf({ FlatGraph() })), { objects.Texture(10) }, OnDemand, FlagFrozen, FlatInputs());
    // Stays empty if nothing is raised, which makes the comparison with the message fail.
    std::string raised;
    try
    {
        scope.system.QueueSubstance(*material, false);
    }
    catch (const ScriptExceptionError& error)
    {
        raised = ScriptStringToUtf8(error.GetException().Get()->m_Message.Get());
    }
    EXPECT_EQ("ProceduralMaterial Procedural has been frozen with FreezeAndReleaseSourceData() and QueueSubstance() cannot be used anymore.", raised);
    // The check for frozen has to come before the queueing, or the material would be left in the
    // list after the exception.
    EXPECT_TRUE(scope.system.GetIncoming().Empty());
}

TEST_F(ProceduralMaterialFixture, AMaterialWithoutTexturesIsBrokenAndNeverQueued)
{
    ProceduralMaterial* material = objects.Material(objects.Archive(PackageOf({ FlatGraph() })), {}, AtLoad, 0, FlatInputs());
    // The flag is already set when the material has been made, and the explicit Regenerate below
    // must respect it too.
    EXPECT_TRUE(material->HasFlag(FlagBroken));
    EXPECT_TRUE(scope.system.GetIncoming().Empty());
    material->Regenerate();
    EXPECT_TRUE(scope.system.GetIncoming().Empty());
    // A missing package breaks a material too, unless it bakes and discards.
    ProceduralMaterial* orphan = objects.Material(nullptr, { objects.Texture(10) }, AtLoad, 0, FlatInputs());
    EXPECT_TRUE(orphan->HasFlag(FlagBroken));
    ProceduralMaterial* baked = objects.Material(nullptr, { objects.Texture(10) }, BakeAndDiscard, 0, FlatInputs());
    EXPECT_FALSE(baked->HasFlag(FlagBroken));
    EXPECT_EQ(nullptr, baked->GetData().GetPackageData());
}

TEST_F(ProceduralMaterialFixture, ACloneShowsItsSourcesTexturesUntilItsFirstRegeneration)
{
    ProceduralTexture* texture = objects.Texture(10, 1, 1, "Albedo");
    ProceduralMaterial* source = objects.Material(objects.Archive(PackageOf({ FlatGraph() })), { texture }, AtLoad, FlagConstantsLinked, FlatInputs());
    scope.system.WaitForAll();
    ProceduralMaterial* clone = ProceduralMaterial::Clone(*source);
    objects.Adopt(clone);
    // Until it regenerates, the clone refers to the very same texture object, so cloning alone
    // costs no generation.
    EXPECT_EQ(texture->GetInstanceID(), clone->GetTextures()[0].GetInstanceID());
    EXPECT_TRUE(clone->HasFlag(FlagClonePending));
    EXPECT_TRUE(clone->HasFlag(FlagSharePackageLink));
    // The source is linked as constants but the clone must not be: its inputs are there to be set
    // apart from the source's.
    EXPECT_FALSE(clone->HasFlag(FlagConstantsLinked));
    EXPECT_FALSE(clone->HasFlag(FlagBroken));
    EXPECT_EQ(source->GetData().GetPackageData(), clone->GetData().GetPackageData());
    clone->Regenerate();
    // Read before waiting: Regenerate itself puts the new texture in place, and only its pixels
    // come later from the job.
    ProceduralTexture* own = clone->GetTextures()[0];
    objects.Adopt(own);
    ASSERT_NE(nullptr, own);
    EXPECT_NE(texture, own);
    EXPECT_STREQ("Albedo (Clone)", own->GetName());
    EXPECT_EQ(clone->GetInstanceID(), own->GetOwningMaterial());
    EXPECT_FALSE(clone->HasFlag(FlagClonePending));
    scope.system.WaitForAll();
    EXPECT_EQ(kUploadGenerated, own->GetUploadState());
    // The swap must touch the clone's list only; the source still refers to its first texture.
    EXPECT_EQ(texture->GetInstanceID(), source->GetTextures()[0].GetInstanceID());
}
} // namespace proceduralmaterial_tests
