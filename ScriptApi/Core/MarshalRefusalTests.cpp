// The records that hold object references refuse field-by-field marshalling both ways, with the
// runtime's marshal-directive error naming the field that cannot cross.
#include "ScriptApi/Core/MarshalRefusal.h"

#include "ScriptApi/Animation/Animator.h"
#include "ScriptApi/Imgui/GUIContent.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Platform/GameCenter.h"
#include "ScriptApi/Rendering/ParticleSystem.h"
#include "ScriptApi/Rendering/TextGenerator.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"

#include <cstring>
#include <functional>

namespace marshalrefusaltests
{
using namespace scriptapitest;
namespace api = OrvexEngine;

// The exception's class and message, or "none" when nothing was raised.
template<class T>
std::pair<std::string, std::string> Refusal(bool toNative)
{
    // Stands in for the native form. The shared stubs take it without a parameter name and raise
    // at once, so its size need not match any record.
    alignas(16) unsigned char native[256] = {};
    // Zeroed bytes instead of a real T: no constructor or destructor runs, so the helper works for
    // any record whatever it needs to be built.
    alignas(T) unsigned char storage[sizeof(T)] = {};
    T& record = *reinterpret_cast<T*>(storage); // never read: the stubs refuse before any field
    try
    {
        if (toNative)
            api::MarshalRecordToNative(record, native);
        else
            api::MarshalRecordFromNative(native, record);
    }
    catch (const ScriptExceptionError& error)
    {
        // The class name and message are returned as std::string, so they stay valid after the
        // caught error has released the exception.
        return { ScriptExceptionTypeName(error.GetException().Get()), Utf8(error.GetException()->m_Message.Get()) };
    }
    // Reached when a call returns normally. "none" matches no expected class name, so a record
    // that crossed after all fails the test.
    return { "none", "" };
}
} // namespace marshalrefusaltests

using namespace marshalrefusaltests;

TEST(ScriptApiMarshalRefusal, RecordsWithReferencesRefuseToCrossFieldByFieldInBothDirections)
{
    // Refusing creates a script exception and looks up its class, so the scope must be open before
    // the first call. The other tests in this suite raise nothing and do without one.
    ApiScope host;
    struct Case
    {
        // Holds the Refusal instance for one record type, which lets a single table cover
        // unrelated types. The argument picks the direction.
        std::function<std::pair<std::string, std::string>(bool)> refuse;
        // The full text, so a row pins the field, the record name and the ending. Collision2D's
        // m_Contacts is refused as an array field, which is why that row stops at "'Collision2D'."
        // without the reference clause.
        const char* message;
    };
    const Case cases[] = {
        { Refusal<api::RaycastHit>, "Cannot marshal field 'm_Collider' of type 'RaycastHit': Reference type field marshaling is not supported." },
        { Refusal<api::RaycastHit2D>, "Cannot marshal field 'm_Collider' of type 'RaycastHit2D': Reference type field marshaling is not supported." },
        { Refusal<api::Collision>, "Cannot marshal field 'm_Rigidbody' of type 'Collision': Reference type field marshaling is not supported." },
        { Refusal<api::Collision2D>, "Cannot marshal field 'm_Contacts' of type 'Collision2D'." },
        { Refusal<api::ControllerColliderHit>,
          "Cannot marshal field 'm_Controller' of type 'ControllerColliderHit': Reference type field marshaling is not supported." },
        { Refusal<api::AnimationEvent>, "Cannot marshal field 'm_StateSender' of type 'AnimationEvent': Reference type field marshaling is not supported." },
        { Refusal<api::EmissionModule>, "Cannot marshal field 'm_ParticleSystem' of type 'EmissionModule': Reference type field marshaling is not supported." },
        { Refusal<api::GcAchievementDescriptionData>,
          "Cannot marshal field 'm_Image' of type 'GcAchievementDescriptionData': Reference type field marshaling is not supported." },
        { Refusal<api::GcUserProfileData>, "Cannot marshal field 'image' of type 'GcUserProfileData': Reference type field marshaling is not supported." },
        { Refusal<api::TextGenerationSettings>, "Cannot marshal field 'font' of type 'TextGenerationSettings': Reference type field marshaling is not supported." },
        { Refusal<api::GUIContent>, "Cannot marshal field 'm_Image' of type 'GUIContent': Reference type field marshaling is not supported." },
        { Refusal<api::GcLeaderboard>, "Cannot marshal field 'm_GenericLeaderboard' of type 'GcLeaderboard': Reference type field marshaling is not supported." },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        for (bool toNative : { true, false })
        {
            // Both directions raise from the same kMarshalRefusal, so one expected message serves
            // for both; the streamed hint tells which direction failed.
            const std::pair<std::string, std::string> raised = c.refuse(toNative);
            EXPECT_EQ("System.Runtime.InteropServices.MarshalDirectiveException", raised.first) << (toNative ? "to native" : "back");
            EXPECT_EQ(c.message, raised.second);
        }
    }
}

// The clean-up step of a refused record's native form does nothing: the block handed to it keeps
// every byte.
TEST(ScriptApiMarshalRefusal, TheCleanUpOfARefusedRecordLeavesTheNativeBlockAsItWas)
{
    unsigned char native[64];
    // A fill other than zero, so that even a clean-up that merely zeroed the block would be
    // noticed.
    std::memset(native, 0xA5, sizeof(native));
    api::MarshalRecordCleanup<api::GUIContent>(native);
    for (unsigned char byte : native)
        EXPECT_EQ(0xA5, byte);
}

// The records whose only native-unlike fields are booleans cross as 32-bit 0 or 1 and come back
// true for anything but 0.
TEST(ScriptApiMarshalRefusal, BooleanFieldsCrossAsThirtyTwoBitZeroOrOne)
{
    api::ContactFilter2D filter{};
    filter.useTriggers = true;
    filter.useDepth = true;
    filter.useOutsideNormalAngle = true;
    // The mask is set while useLayerMask stays false. The value must cross all the same, as the
    // flag and the number are separate fields.
    filter.layerMask = 0x30;
    filter.minDepth = -2.0f;
    filter.maxNormalAngle = 90.0f;
    api::ContactFilter2D::Marshaled native{};
    // Every flag has to be written in full to pass. One left alone would read 0x7F7F7F7F, and a
    // one-byte store would leave 0x7F in the other three bytes, so neither could equal 0 or 1.
    std::memset(&native, 0x7F, sizeof(native));
    api::MarshalRecordToNative(filter, &native);
    // Listed in the same order as the expected values below. The 0 entries are the three flags
    // that were never set on the filter.
    const int32_t flags[] = { native.useTriggers, native.useLayerMask, native.useDepth, native.useOutsideDepth, native.useNormalAngle,
                              native.useOutsideNormalAngle };
    const int32_t expected[] = { 1, 0, 1, 0, 0, 1 };
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(expected[i], flags[i]) << "flag " << i;
    EXPECT_EQ(0x30, native.layerMask);
    EXPECT_EQ(-2.0f, native.minDepth);
    EXPECT_EQ(90.0f, native.maxNormalAngle);
    // Two flags are changed on the native side before the way back: 2 must read as true though it
    // is not 1, and the trigger flag must follow its new 0 rather than the value sent.
    native.useLayerMask = 2;
    native.useTriggers = 0;
    api::ContactFilter2D back{};
    api::MarshalRecordFromNative(&native, back);
    EXPECT_FALSE(back.useTriggers);
    EXPECT_TRUE(back.useLayerMask) << "any value but 0 is true";
    EXPECT_TRUE(back.useDepth);
    EXPECT_TRUE(back.useOutsideNormalAngle);
    EXPECT_EQ(0x30, back.layerMask);

    // Covers false, the usual true and an unusual true. For -7 the record reads true, and sending
    // it out again gives 1, not -7.
    for (int32_t anyState : { 0, 1, -7 })
    {
        SCOPED_TRACE(anyState);
        // The other numbers are all different, so a mix-up of fields would show: 12 must come back
        // as the user name hash, 0.25 as the normalized time and 6 as the transition type.
        const api::AnimatorTransitionInfo::Marshaled sent{ 11, 12, 13, 0.25f, anyState, 6 };
        api::AnimatorTransitionInfo info{};
        api::MarshalRecordFromNative(&sent, info);
        EXPECT_EQ(anyState != 0, info.get_anyState());
        EXPECT_EQ(12, info.get_userNameHash());
        EXPECT_TRUE(info.get_typeFlag2());
        // A second, zeroed native form, so the values checked below come from the record and not
        // from the form it was read from.
        api::AnimatorTransitionInfo::Marshaled again{};
        api::MarshalRecordToNative(info, &again);
        EXPECT_EQ(anyState != 0 ? 1 : 0, again.m_AnyState);
        EXPECT_EQ(0.25f, again.m_NormalizedTime);
        EXPECT_EQ(6, again.m_TransitionType);
    }
}
