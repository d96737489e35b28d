// Rect transforms, their derived members, the reapply callback, rect offsets and the utilities,
// against the engine's rect transforms.
#include "ScriptApi/Input/RectTransform.h"

#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"

#include <cmath>

namespace recttransformtests
{
using namespace scriptapitest;
namespace api = OrvexEngine;

// The tolerance is absolute and strict. It absorbs float rounding such as 1 - 0.2f against 0.8f,
// and a NaN component fails the comparison.
bool Near(api::Vector2 a, api::Vector2 b) { return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f; }
bool Near3(api::Vector3 a, api::Vector3 b) { return Near(api::Vector2(a.x, a.y), api::Vector2(b.x, b.y)) && std::fabs(a.z - b.z) < 1e-4f; }

// Makes rect transforms for a test and destroys them itself. Its destructor body runs before that
// of the ApiScope base, so the objects go while the base scope is still standing.
class RectScope : public ApiScope
{
public:
    ScriptRef<api::RectTransform> MakeRect(const char* name, api::Transform* parent = nullptr)
    {
        ::GameObject* go = CreateGameObject(name, "RectTransform", nullptr);
        // The instance ID is kept rather than the pointer, so the destructor can look up whether
        // the object still exists.
        m_Rects.push_back(go->GetInstanceID());
        auto* managed = static_cast<api::GameObject*>(GetOrCreateScriptingWrapper(go));
        ScriptRef<api::Transform> transform = managed->get_transform();
        if (parent != nullptr)
            transform->SetParent(parent, false);
        // The cast is unchecked. It holds because the game object was created with a RectTransform
        // as its transform.
        return ScriptRef<api::RectTransform>(static_cast<api::RectTransform*>(transform.Get()));
    }
    ~RectScope()
    {
        // Newest first, so a child made after its parent goes before it. An object that has
        // already gone, for example along with a later parent, gives a null lookup and is skipped.
        for (auto it = m_Rects.rbegin(); it != m_Rects.rend(); ++it)
            if (::Object* object = ::Object::IDToPointer(*it))
                DestroyObjectHighLevel(object, true);
    }

private:
    std::vector<int32_t> m_Rects;
};

// At namespace scope because the listener is a lambda without captures and can reach no local. The
// test zeroes it before counting.
int32_t s_Reapplied = 0;
} // namespace recttransformtests

using namespace recttransformtests;

TEST(ScriptApiRectTransform, OffsetsInsetsAndSizesMoveOnlyWhatTheyName)
{
    RectScope scope;
    ScriptRef<api::RectTransform> rect = scope.MakeRect("Stretch");
    rect->set_anchorMin({ 0, 0 });
    rect->set_anchorMax({ 1, 1 });
    rect->set_pivot({ 0.5f, 0.5f });
    rect->set_sizeDelta({ 0, 0 });
    rect->set_anchoredPosition({ 0, 0 });
    rect->set_offsetMin({ 10, 20 });
    // Moving the lower-left offset from (0, 0) to (10, 20) takes that amount off the size delta.
    // The position then moves by the change times (1 - pivot), so 10 * 0.5 = 5 and 20 * 0.5 = 10,
    // which leaves the upper-right offset at zero.
    EXPECT_TRUE(Near(rect->get_sizeDelta(), { -10, -20 }));
    EXPECT_TRUE(Near(rect->get_anchoredPosition(), { 5, 10 }));
    EXPECT_TRUE(Near(rect->get_offsetMax(), { 0, 0 }));

    // With a zero pivot the lower offset equals the anchored position, and the upper one is the
    // position plus the whole size delta.
    rect->set_pivot({ 0, 0 });
    rect->set_sizeDelta({ 100, 50 });
    rect->set_anchoredPosition({ 0, 0 });
    EXPECT_TRUE(Near(rect->get_offsetMin(), { 0, 0 }));
    EXPECT_TRUE(Near(rect->get_offsetMax(), { 100, 50 }));

    // Both anchors go to the named edge, and the position runs from that edge to the pivot. From
    // the right it is -(10 + 100 * 0.5) = -60, from the left 10 + 100 * 0.5 = 60.
    struct EdgeCase
    {
        api::RectTransform::Edge edge;
        float anchor;
        float position;
    } edges[] = { { api::RectTransform::Right, 1.0f, -60.0f }, { api::RectTransform::Left, 0.0f, 60.0f } };
    for (const EdgeCase& t : edges)
    {
        SCOPED_TRACE(int(t.edge));
        // The expected positions rest on a centred pivot, and the step above left it at zero. With
        // that zero pivot the left case would give 10 instead of 60.
        rect->set_pivot({ 0.5f, 0.5f });
        rect->SetInsetAndSizeFromParentEdge(t.edge, 10, 100);
        EXPECT_EQ(rect->get_anchorMin().x, t.anchor);
        EXPECT_EQ(rect->get_anchorMax().x, t.anchor);
        EXPECT_EQ(rect->get_sizeDelta().x, 100.0f);
        EXPECT_EQ(rect->get_anchoredPosition().x, t.position);
    }

    // The child's anchors span half of the parent's 400 units, so they already supply 200. The
    // size delta holds just the remainder: 200 - 400 * (0.75 - 0.25) = 0.
    ScriptRef<api::RectTransform> parent = scope.MakeRect("Wide");
    parent->set_sizeDelta({ 400, 100 });
    ScriptRef<api::RectTransform> child = scope.MakeRect("Child", parent.Get());
    child->set_anchorMin({ 0.25f, 0 });
    child->set_anchorMax({ 0.75f, 1 });
    child->SetSizeWithCurrentAnchors(api::RectTransform::Horizontal, 200);
    EXPECT_EQ(child->get_sizeDelta().x, 0.0f);
    ScriptRef<api::RectTransform> root = scope.MakeRect("Root");
    root->SetSizeWithCurrentAnchors(api::RectTransform::Horizontal, 200);
    EXPECT_EQ(root->get_sizeDelta().x, 200.0f) << "no rect-transform parent: a zero parent size";
    // Axis has a fixed underlying type, so 2 is a legal value that names no axis. The call must
    // raise a script exception for it.
    EXPECT_EQ(Catch([&] { root->SetSizeWithCurrentAnchors(api::RectTransform::Axis(2), 1); }).className, "System.IndexOutOfRangeException");
}

TEST(ScriptApiRectTransform, CornersAndTheirGuard)
{
    RectScope scope;
    ScriptRef<api::RectTransform> rect = scope.MakeRect("Corners");
    rect->set_anchorMin({ 0.5f, 0.5f });
    rect->set_anchorMax({ 0.5f, 0.5f });
    rect->set_pivot({ 0.5f, 0.5f });
    rect->set_sizeDelta({ 100, 50 });
    ScriptClass* vector3 = api::ScriptClassOf<api::Vector3>();
    ScriptRef<ScriptArray> corners = ScriptArrayNew(vector3, 4);
    rect->GetLocalCorners(corners.Get());
    // The pivot is the local origin, so a centred 100 by 50 rect reaches 50 units to either side
    // and 25 up and down.
    const api::Vector3 expected[] = { { -50, -25, 0 }, { -50, 25, 0 }, { 50, 25, 0 }, { 50, -25, 0 } };
    for (size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(Near3(corners->At<api::Vector3>(i), expected[i])) << i;
    // Without rotation or scaling, the world corners are the local ones plus the position, so the
    // first x is -50 + 10 = -40.
    rect->set_position({ 10, 0, 0 });
    rect->GetWorldCorners(corners.Get());
    EXPECT_TRUE(Near3(corners->At<api::Vector3>(0), { -40, -25, 0 }));

    // One element too few. The marker value 7 shows that the length is checked before anything is
    // written, and the null array below must be logged in the same way.
    ScriptRef<ScriptArray> three = ScriptArrayNew(vector3, 3);
    three->At<api::Vector3>(0) = api::Vector3(7, 7, 7);
    LogCapture log;
    rect->GetWorldCorners(three.Get());
    rect->GetLocalCorners(nullptr);
    EXPECT_EQ(log.Entries().size(), 2u);
    EXPECT_TRUE(Near3(three->At<api::Vector3>(0), { 7, 7, 7 }));
}

TEST(ScriptApiRectTransform, FlipsParentWarningAndTheReapplyCallback)
{
    RectScope scope;
    ScriptRef<api::RectTransform> rect = scope.MakeRect("Flip");
    rect->set_pivot({ 0.2f, 0.5f });
    rect->set_anchorMin({ 0.1f, 0 });
    rect->set_anchorMax({ 0.3f, 1 });
    rect->set_anchoredPosition({ 5, 7 });
    api::RectTransformUtility::FlipLayoutOnAxis(rect.Get(), 0, false, false);
    // Along the flipped axis the pivot becomes 1 - 0.2 = 0.8. The anchors are mirrored and
    // swapped, so min is 1 - 0.3 and max is 1 - 0.1, which keeps min below max. The position
    // changes sign, and y values stay as they were.
    EXPECT_TRUE(Near(rect->get_pivot(), { 0.8f, 0.5f }));
    EXPECT_TRUE(Near(rect->get_anchorMin(), { 0.7f, 0 }));
    EXPECT_TRUE(Near(rect->get_anchorMax(), { 0.9f, 1 }));
    EXPECT_TRUE(Near(rect->get_anchoredPosition(), { -5, 7 }));
    api::RectTransformUtility::FlipLayoutOnAxis(nullptr, 0, false, true); // nothing
    // Exchanges x and y, so the pivot (0.8, 0.5) left by the previous flip becomes (0.5, 0.8).
    api::RectTransformUtility::FlipLayoutAxes(rect.Get(), true, false);
    EXPECT_TRUE(Near(rect->get_pivot(), { 0.5f, 0.8f }));

    // Without a camera the ray starts at the screen point, 100 units in front of the z = 0 plane,
    // and runs along +z. The plane cases below depend on that start.
    const api::Ray ray = api::RectTransformUtility::ScreenPointToRay(nullptr, { 100, 200 });
    EXPECT_TRUE(Near3(ray.get_origin(), { 100, 200, -100 }));
    EXPECT_TRUE(Near3(ray.get_direction(), { 0, 0, 1 }));
    // A rect behind the ray's origin gives no point, and the point stays zero.
    rect->set_position({ 0, 0, -200 });
    // Nonzero on purpose, so that a failed call is seen to overwrite the output with zero.
    api::Vector3 world(9, 9, 9);
    EXPECT_FALSE(api::RectTransformUtility::ScreenPointToWorldPointInRectangle(rect.Get(), { 1, 1 }, nullptr, world));
    EXPECT_TRUE(Near3(world, { 0, 0, 0 }));
    rect->set_position({ 0, 0, 0 });
    EXPECT_TRUE(api::RectTransformUtility::ScreenPointToWorldPointInRectangle(rect.Get(), { 3, 4 }, nullptr, world));
    EXPECT_TRUE(Near3(world, { 3, 4, 0 }));

    ScriptRef<api::RectTransform> other = scope.MakeRect("NewParent");
    // Begins after both rects exist, so the count covers just the parent change. The warning does
    // not stop that change.
    LogCapture log;
    rect->set_parent(other.Get());
    EXPECT_EQ(log.Entries().size(), 1u) << "setting a rect transform's parent warns";
    EXPECT_EQ(rect->get_parent().Get(), static_cast<api::Transform*>(other.Get()));

    ScriptClass* holder = ScriptRegisterClass(ScriptRegisterImage("Assembly-CSharp.dll"), "", "ReapplyListener", nullptr, 16);
    ScriptMethod* reapply = ScriptAddMethod(holder, "Reapply", { ScriptTypeOf(api::ScriptClassOf<api::RectTransform>()) },
                                            ScriptTypeOf(ScriptGetCorlibClasses().voidClass), kScriptMethodStatic, [](void*, void**) {
                                                ++s_Reapplied;
                                                return ScriptRef<ScriptObject>();
                                            });
    // The target is null because the method is static.
    ScriptRef<api::RectTransform::ReapplyDrivenProperties> listener = api::RectTransform::ReapplyDrivenProperties::Create(nullptr, reapply);
    s_Reapplied = 0;
    api::RectTransform::SendReapplyDrivenProperties(rect.Get());
    api::RectTransform::add_reapplyDrivenProperties(listener.Get());
    // The same listener added twice is held twice, so one send raises the count by 2. The send
    // before any listener was added contributes nothing.
    api::RectTransform::add_reapplyDrivenProperties(listener.Get());
    api::RectTransform::SendReapplyDrivenProperties(rect.Get());
    EXPECT_EQ(s_Reapplied, 2);
    // One removal takes out one of the two entries, hence the pair. The listener list is static,
    // so an entry left behind would outlast this test.
    api::RectTransform::remove_reapplyDrivenProperties(listener.Get());
    api::RectTransform::remove_reapplyDrivenProperties(listener.Get());
    api::RectTransform::SendReapplyDrivenProperties(rect.Get());
    EXPECT_EQ(s_Reapplied, 2);
}

// Compared by address and never dereferenced.
ScriptObject* s_ReappliedRect = nullptr;

// The engine's own rect transforms reach the script listeners: deactivating a rect's game object
// asks them to reapply its driven values, with that rect; a rect without listeners asks nothing.
TEST(ScriptApiRectTransform, AnEngineRectsDeactivationReachesTheReapplyListeners)
{
    RectScope scope;
    ScriptRef<api::RectTransform> rect = scope.MakeRect("Driven");
    ScriptClass* holder = ScriptRegisterClass(ScriptRegisterImage("Assembly-CSharp.dll"), "", "EngineReapplyListener", nullptr, 16);
    ScriptMethod* reapply = ScriptAddMethod(holder, "Reapply", { ScriptTypeOf(api::ScriptClassOf<api::RectTransform>()) },
                                            ScriptTypeOf(ScriptGetCorlibClasses().voidClass), kScriptMethodStatic, [](void*, void** args) {
                                                // For an object parameter, the argument slot holds
                                                // the object pointer itself.
                                                s_ReappliedRect = static_cast<ScriptObject*>(args[0]);
                                                return ScriptRef<ScriptObject>();
                                            });
    ScriptRef<api::RectTransform::ReapplyDrivenProperties> listener = api::RectTransform::ReapplyDrivenProperties::Create(nullptr, reapply);
    api::RectTransform::add_reapplyDrivenProperties(listener.Get());
    s_ReappliedRect = nullptr;
    // The listener has to run inside this call, since the result is checked on the next line.
    rect->get_gameObject()->SetActive(false);
    EXPECT_EQ(s_ReappliedRect, static_cast<ScriptObject*>(rect.Get()));
    api::RectTransform::remove_reapplyDrivenProperties(listener.Get());
    s_ReappliedRect = nullptr;
    rect->get_gameObject()->SetActive(true);
    EXPECT_EQ(s_ReappliedRect, nullptr);
}

TEST(ScriptApiRectOffset, MarginsThroughTheirNativeRecord)
{
    ApiScope scope;
    ScriptRef<api::RectOffset> offset = api::RectOffset::New(1, 2, 3, 4);
    const api::Rect shrunk = offset->Remove(api::Rect(0, 0, 100, 100));
    // Left and top move the origin to (1, 3). The width loses 1 + 2 and the height 3 + 4, giving
    // 97 by 93.
    EXPECT_TRUE(shrunk == api::Rect(1, 3, 97, 93));
    EXPECT_EQ(offset->get_horizontal(), 3);
    EXPECT_EQ(offset->get_vertical(), 7);
    EXPECT_EQ(Utf8(offset->ToString()), "RectOffset (l:1 r:2 t:3 b:4)");
    // Releases the native record while the script object lives on. A later read must then raise an
    // exception.
    offset->Cleanup();
    EXPECT_EQ(Catch([&] { offset->get_left(); }).message, "GetRef");
}

namespace recttransformtests
{
// The engine's clean-up of an offset's record, failing on request after it freed the record.
using CleanupCall = void (*)(ScriptObject*);
CleanupCall s_EngineCleanup = nullptr;
// The replacement stays installed after the test, so this flag has to be false outside it for
// offsets to be cleaned up as usual.
bool s_CleanupFails = false;
void FailingCleanup(ScriptObject* self)
{
    // The real clean-up comes first, so the record is freed even when the call then raises.
    s_EngineCleanup(self);
    if (s_CleanupFails)
        ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().invalidOperationException, "the clean-up fails", nullptr));
}
} // namespace recttransformtests

TEST(ScriptApiRectOffset, ACleanUpThatFailsInTheFinalizerIsLoggedAsAnException)
{
    using namespace recttransformtests;
    ApiScope scope;
    // Runs once per process, and the lookup must come before the replacement. A second lookup
    // could return FailingCleanup itself, which would then call itself without end.
    static const bool faked = [] {
        s_EngineCleanup = reinterpret_cast<CleanupCall>(const_cast<void*>(ResolveInternalCall("OrvexEngine.RectOffset::Cleanup()")));
        FakeNative("OrvexEngine.RectOffset::Cleanup()", &FailingCleanup);
        return true;
    }();
    (void)faked;
    LogCapture log;
    s_CleanupFails = true;
    // The temporary reference dies at the end of this statement, so the finalizer runs while the
    // flag is still set.
    api::RectOffset::New(1, 2, 3, 4); // dropped at once: finalised
    s_CleanupFails = false;
    EXPECT_TRUE(log.Contains("InvalidOperationException: the clean-up fails")) << "not dropped";
}

// The utility class's one static field, the four-corner array, exists once a static function ran,
// and is found by name like any script static.
TEST(ScriptApiRectTransformUtility, ItsStaticFunctionsFirstMakeTheFourCornerArray)
{
    ApiScope scope;
    // Also the call that triggers the static constructor, so it has to come before the array is
    // read.
    EXPECT_TRUE(Near(api::RectTransformUtility::GetTransposed({ 1, 2 }), { 2, 1 }));
    ScriptField* corners = ScriptClassGetField(api::ScriptClassOf<api::RectTransformUtility>(), "s_Corners");
    ASSERT_NE(nullptr, corners);
    EXPECT_NE(0u, corners->flags & kScriptFieldStatic);
    ASSERT_NE(nullptr, corners->staticAddress);
    // The static address is that of the slot holding the reference, hence the extra indirection.
    ScriptArray* array = *static_cast<ScriptArray**>(corners->staticAddress);
    ASSERT_NE(nullptr, array);
    EXPECT_EQ(api::ScriptClassOf<api::Vector3>(), array->m_Class->elementClass);
    ASSERT_EQ(4u, ScriptArrayLength(array));
    for (size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(Near3(array->At<api::Vector3>(i), { 0, 0, 0 })) << i;
    // A second static function must leave the same array in the slot. Comparing addresses would
    // reveal a constructor that ran again.
    api::RectTransformUtility::ScreenPointToRay(nullptr, { 0, 0 });
    EXPECT_EQ(array, *static_cast<ScriptArray**>(corners->staticAddress)) << "made once";
}
