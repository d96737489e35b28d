/*
 * Exercises the binding against a real renderer and mesh: names to channel indices, weights
 * through those indices, path conversion both ways, and registration with the animation module.
 * The fixture builds a fresh object, renderer and mesh for each test, and a test fills in the
 * channels it needs before using the binding. The registration test alone replaces the global
 * animation module, and it puts the previous one back at its end.
 */
#include "Runtime/Meshes/Renderers/BlendShapeAnimationBinding.h"

#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Testing/MeshTestSupport.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/RecordingAnimation.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <map>

namespace blendshapebindingtests_detail
{
class BlendShapeBindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LogCapture quiet;
        EnsureObjectModel();
        m_Object = CreateGameObject("shapes", "Transform", nullptr);
        m_Renderer = static_cast<SkinnedMeshRenderer*>(AddComponent(*m_Object, SkinnedMeshRenderer::GetTypeStatic()));
    }
    // The renderer was added to this object as a component, so it is not destroyed separately
    // here.
    void TearDown() override { DestroyObjectHighLevel(m_Object, true); }
    // Channels by name, each keyed as the content builder keys them (zlib's CRC-32).
    void SetChannels(std::initializer_list<const char*> names)
    {
        BlendShapeData& data = m_Mesh->GetBlendShapeDataForWrite();
        data.channels.clear();
        for (const char* name : names)
        {
            MeshBlendShapeChannel c;
            c.name = name;
            // Hashed with zlib directly rather than with BlendShapeNameHash, so the binding tests
            // compare two separate computations of the key.
            c.nameHash = static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(name), static_cast<uInt>(std::strlen(name))));
            data.channels.push_back(c);
        }
        m_Renderer->SetMesh(m_Mesh.mesh);
    }
    meshtest::MeshScope m_Mesh;
    GameObject* m_Object = nullptr;
    SkinnedMeshRenderer* m_Renderer = nullptr;
    BlendshapePropertyBinding m_Binding;
};

TEST_F(BlendShapeBindingTest, AttributeNamesBindToTheFirstChannelWithTheirKey)
{
    // "Smile" sits at 0 and 2 to show which duplicate wins, and the empty name at 3 gives the bare
    // prefix something to find.
    SetChannels({ "Smile", "Blink", "Smile", "" });
    struct Case
    {
        const char* attribute;
        bool pptr;
        bool parses;
        int channel; // -1: does not bind
    };
    const Case cases[] = {
        { "blendShape.Blink", false, true, 1 },
        { "blendShape.Smile", false, true, 0 }, // the second "Smile" is never reached
        { "blendShape.", false, true, 3 },      // the key of the empty name
        { "blendShape.Frown", false, true, -1 },
        { "BlendShape.Blink", false, false, -1 },
        { "blendShapeBlink", false, false, -1 },
        { "blendShape.Blink", true, false, -1 },
        { "blend", false, false, -1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        GenericBinding parsed;
        // Names that do not parse end here, since no key was written that BindValue could look up.
        ASSERT_EQ(m_Binding.GenerateBinding(c.attribute, c.pptr, parsed), c.parses);
        if (!c.parses)
            continue;
        BoundCurve bound;
        const RuntimeTypeInfo* type = m_Binding.BindValue(*m_Renderer, parsed, bound);
        EXPECT_EQ(type != nullptr, c.channel >= 0);
        if (type != nullptr)
        {
            EXPECT_EQ(type, &BuiltinTypes::Float);
            EXPECT_EQ(bound.attribute, static_cast<uint32_t>(c.channel));
        }
    }
    // A mesh without channels binds nothing.
    SetChannels({});
    GenericBinding parsed;
    // Parsing does not look at the mesh, so it still succeeds; only BindValue notices that the
    // channels are gone.
    ASSERT_TRUE(m_Binding.GenerateBinding("blendShape.Blink", false, parsed));
    BoundCurve bound;
    EXPECT_EQ(m_Binding.BindValue(*m_Renderer, parsed, bound), nullptr);
}

TEST_F(BlendShapeBindingTest, ValuesGoThroughTheRenderersWeights)
{
    SetChannels({ "A", "B", "C" });
    BoundCurve bound;
    // The bound curve is filled in by hand, without BindValue: index 2 is channel "C".
    bound.targetObject = m_Renderer;
    bound.attribute = 2;
    m_Binding.SetFloatValue(bound, 40.0f);
    EXPECT_EQ(m_Binding.GetFloatValue(bound), 40.0f);
    EXPECT_EQ(m_Renderer->GetBlendShapeWeight(2), 40.0f);
    // Index 7 is past the three channels: the write must log the range error and the read must
    // give 0.
    bound.attribute = 7;
    LogCapture log;
    m_Binding.SetFloatValue(bound, 1.0f);
    EXPECT_TRUE(log.Contains("Array index (7) is out of bounds (size=3)"));
    EXPECT_EQ(m_Binding.GetFloatValue(bound), 0.0f);
}

TEST_F(BlendShapeBindingTest, PropertyPathsAndAttributesConvert)
{
    struct Case
    {
        const char* path;
        int channels;
        const char* expected;
    };
    // Index 3 is valid with four channels but equals the count with three, which gives an empty
    // name. The index -1 gives the bare prefix, and the last path is refused because its array
    // name lacks an "s".
    const Case cases[] = {
        { "m_BlendShapeWeights.Array.data[3]", 4, "blendShape.D" },
        { "m_BlendShapeWeights.Array.data[3]", 3, "" },
        { "m_BlendShapeWeights.Array.data[-1]", 3, "blendShape." },
        { "m_BlendShapeWeights.Array.data[0]", 0, "" },
        { "m_BlendShapeWeights.Array.data[99999999999]", 3, "" },
        { "m_BlendShapeWeight.Array.data[0]", 3, "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.path << " over " << c.channels);
        const char* all[] = { "A", "B", "C", "D" };
        BlendShapeData& data = m_Mesh->GetBlendShapeDataForWrite();
        data.channels.clear();
        for (int i = 0; i < c.channels; ++i)
        {
            // No nameHash is set, as the path conversion reads only the channel's name.
            MeshBlendShapeChannel channel;
            channel.name = all[i];
            data.channels.push_back(channel);
        }
        m_Renderer->SetMesh(m_Mesh.mesh);
        EXPECT_EQ(m_Binding.SerializedPropertyPathToCurveAttribute(*m_Renderer, c.path), core::string(c.expected));
    }
    // A GameObject is not a skinned mesh renderer, so the cast inside fails and the result is
    // empty.
    EXPECT_EQ(m_Binding.SerializedPropertyPathToCurveAttribute(*m_Object, "m_BlendShapeWeights.Array.data[0]"), core::string());
    BoundCurve bound;
    // The mesh has three channels at this point, yet 12 is printed as it stands: this direction
    // does not consult a mesh.
    bound.attribute = 12;
    EXPECT_EQ(m_Binding.CurveAttributeToSerializedPropertyPath(bound), core::string("m_BlendShapeWeights.Array.data[12]"));
}

TEST_F(BlendShapeBindingTest, RegistersOnlyWithTheAnimationModule)
{
    CleanupBlendShapeBinding(); // whatever the class initialiser made
    InitializeBlendShapeBinding(); // no module: nothing happens
    RecordingAnimation animation;
    // Kept so that the global module can be restored for the tests that follow.
    VudaravAnimation* previous = GetVudaravAnimation();
    SetVudaravAnimation(&animation);
    RunAnimationBindingRegistrations();
    // Called directly, because the cleanup above asked for this function's registration to be
    // removed.
    InitializeBlendShapeBinding();
    ASSERT_EQ(animation.bindings.count(20), 1u);
    // Checked before the cleanup, which deletes the object this pointer refers to.
    EXPECT_NE(dynamic_cast<BlendshapePropertyBinding*>(animation.bindings[20]), nullptr);
    // Must run while the recording module is still set, as cleanup unregisters from whichever
    // module is current.
    CleanupBlendShapeBinding();
    EXPECT_EQ(animation.bindings.count(20), 0u);
    // Restored before the local recording module goes out of scope, or the global would point at a
    // dead object.
    SetVudaravAnimation(previous);
    RunAnimationBindingRegistrations();
}

} // namespace blendshapebindingtests_detail
