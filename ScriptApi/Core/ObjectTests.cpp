// The internal-call binding, engine-object handles (null tests, identity, instance IDs, names,
// cloning, search, the cast rule) and the component look-ups, against the real natives.
#include "ScriptApi/Core/Object.h"

#include "Runtime/Objects/DestroyObject.h"
#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"

namespace objecttests
{
using namespace scriptapitest;
namespace api = OrvexEngine;

// Counts the runs of Twice. It is static and so outlives a test, which is why a test that reads it
// sets it to zero first.
int32_t s_TwiceCalls = 0;
int32_t Twice(int32_t value)
{
    ++s_TwiceCalls;
    return value * 2;
}

// Destroys the native half only. The caller's ScriptRef keeps the script handle, so the handle can
// still be examined once it is dead.
void DestroyNative(api::Object* handle)
{
    DestroyObjectHighLevel(static_cast<::Object*>(handle->get_nativeObject()), true);
}

// A script behaviour class of the game, written against the API.
struct Marker : api::MonoBehaviour
{
    int32_t value;
};

// The function-local static registers the class on the first call and hands back the same pointer
// afterwards. Each test that uses Marker calls this before its first look-up by type.
ScriptClass* MarkerClass()
{
    static ScriptClass* klass = api::RegisterScriptClassOf<Marker>(ScriptRegisterImage("Assembly-CSharp.dll"), "", "ApiMarker",
                                                                   api::ScriptClassOf<api::MonoBehaviour>());
    return klass;
}
} // namespace objecttests

using namespace objecttests;

TEST(ScriptApiInternalCall, AnUnregisteredNameRaisesItsFullTextOnEveryCallAndLeavesTheSlotEmpty)
{
    ApiScope scope;
    using Slot = api::InternalCallSlot<"OrvexEngine.Object::NoSuchCall()", void()>;
    // Three rounds show that a failed look-up is not remembered: each call has to raise again with
    // the full text, and the slot must still be empty after it.
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const Raised r = Catch([] { ORVEX_ICALL("OrvexEngine.Object::NoSuchCall()", void())(); });
        EXPECT_TRUE(r.raised);
        EXPECT_EQ(r.className, "System.MissingMethodException");
        EXPECT_EQ(r.message, "OrvexEngine.Object::NoSuchCall()");
        EXPECT_EQ(Slot::Peek(), nullptr);
    }
}

TEST(ScriptApiInternalCall, ANameRegisteredWithoutItsParametersBindsOnceAndKeepsItsSlot)
{
    ApiScope scope;
    // The native is registered without a parameter list while the slot's name ends in
    // "(System.Int32)", so binding has to match the name with its parameters left off.
    FakeNative("ScriptApiTests.Calls::Twice", &Twice);
    using Slot = api::InternalCallSlot<"ScriptApiTests.Calls::Twice(System.Int32)", int32_t(int32_t)>;
    // Peek reads the slot without binding it, so it is still null here; the first call below fills
    // it.
    EXPECT_EQ(Slot::Peek(), nullptr);
    s_TwiceCalls = 0;
    EXPECT_EQ(ORVEX_ICALL("ScriptApiTests.Calls::Twice(System.Int32)", int32_t(int32_t))(21), 42);
    EXPECT_EQ(reinterpret_cast<const void*>(Slot::Peek()), reinterpret_cast<const void*>(&Twice));
    // Another registration under the name does not reach a bound slot.
    FakeNative("ScriptApiTests.Calls::Twice", &Twice);
    EXPECT_EQ(ORVEX_ICALL("ScriptApiTests.Calls::Twice(System.Int32)", int32_t(int32_t))(4), 8);
    // One run for 21 and one for 4. Both calls must have reached the native, since the count was
    // zeroed before the first.
    EXPECT_EQ(s_TwiceCalls, 2);
}

TEST(ScriptApiObject, DestroyedHandlesEqualNullButNotEachOther)
{
    ApiScope scope;
    ScriptRef<api::GameObject> a = scope.MakeObject("A");
    ScriptRef<api::GameObject> b = scope.MakeObject("B");
    ASSERT_TRUE(api::Object::op_Implicit(a.Get()));
    // The ID has to be read while the native object lives, because the same call on the dead
    // handle gives 0 further down.
    const int32_t id = a->GetInstanceID();
    EXPECT_EQ(id, static_cast<::Object*>(a->get_nativeObject())->GetInstanceID());
    EXPECT_NE(id, 0);
    // Both objects die before the table is built, because its values are computed as the array is
    // initialised; the loop only compares them. With two non-null handles CompareObjects goes by
    // address, so the two dead handles differ although each equals null.
    DestroyNative(a.Get());
    DestroyNative(b.Get());
    struct Case
    {
        const char* what;
        bool value;
        bool expected;
    } cases[] = {
        { "dead == null", api::Object::op_Equality(a.Get(), nullptr), true },
        { "null == dead", api::Object::op_Equality(nullptr, a.Get()), true },
        { "dead != null", api::Object::op_Inequality(a.Get(), nullptr), false },
        { "bool(dead)", api::Object::op_Implicit(a.Get()), false },
        { "dead == itself", api::Object::op_Equality(a.Get(), a.Get()), true },
        { "dead == other dead", api::Object::op_Equality(a.Get(), b.Get()), false },
        { "Equals(null)", a->Equals(nullptr), true },
        { "Equals(other dead)", a->Equals(b.Get()), false },
        { "Equals(text)", a->Equals(Text("A").Get()), false },
        { "alive", a->IsNativeObjectAlive(), false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.value, c.expected);
    }
    // Zero stands for no native object, which is why the live ID was checked to be something else.
    EXPECT_EQ(a->GetInstanceID(), 0);
    // A dead handle handed to the native side is a null reference.
    const Raised r = Catch([&] { a->get_name(); });
    EXPECT_EQ(r.className, "System.NullReferenceException");
    EXPECT_EQ(r.message, "");
    // The generic component look-up must refuse a dead handle with the same exception class as
    // get_name does.
    const Raised fast = Catch([&] { a->GetComponent<api::Transform>(); });
    EXPECT_EQ(fast.className, "System.NullReferenceException");
}

TEST(ScriptApiObject, NamesTextAndClonesOfALiveObject)
{
    ApiScope scope;
    ScriptRef<api::GameObject> box = scope.MakeObject("Box");
    // The text form is the name followed by the full class name in parentheses.
    EXPECT_EQ(Utf8(box->ToString()), "Box (OrvexEngine.GameObject)");
    // The result comes back through CastResult, so the clone has to be a GameObject itself. The
    // copy's name gets "(Clone)" with no space before it: "Box" becomes "Box(Clone)".
    ScriptRef<api::GameObject> clone = api::Object::Instantiate<api::GameObject>(box.Get());
    ASSERT_TRUE(api::Object::op_Implicit(clone.Get()));
    EXPECT_EQ(Utf8(clone->get_name()), "Box(Clone)");
    EXPECT_NE(clone->GetInstanceID(), box->GetInstanceID());
    clone->set_name(Text("Renamed").Get());
    EXPECT_EQ(Utf8(clone->get_name()), "Renamed");
    // The destruction is complete when the call returns, so the handle can be tested on the next
    // line. ToString on a dead handle answers "null", whereas get_name on one raises.
    api::Object::DestroyImmediate(clone.Get());
    EXPECT_FALSE(api::Object::op_Implicit(clone.Get()));
    EXPECT_EQ(Utf8(clone->ToString()), "null");
}

TEST(ScriptApiObject, InstantiateChecksItsOriginalOnlyWhereItsOverloadDoes)
{
    ApiScope scope;
    // A bare nullptr gives the templates no type to deduce, so each row picks one of the plain
    // Object* overloads. The overloads without a parent check the original in script code and
    // raise ArgumentException.
    struct Case
    {
        const char* what;
        std::function<void()> call;
        const char* className;
    } cases[] = {
        { "original only", [] { api::Object::Instantiate(nullptr); }, "System.ArgumentException" },
        { "placement", [] { api::Object::Instantiate(nullptr, api::Vector3(), api::Quaternion::get_identity()); }, "System.ArgumentException" },
        // With a null parent the script-side check is skipped and the native side refuses.
        { "null parent", [] { api::Object::Instantiate(nullptr, nullptr, false); }, "System.NullReferenceException" },
        { "placement and null parent",
          [] { api::Object::Instantiate(nullptr, api::Vector3(), api::Quaternion::get_identity(), nullptr); },
          "System.NullReferenceException" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Only the exception class is compared; the message text is left open.
        EXPECT_EQ(Catch(c.call).className, c.className);
    }
}

TEST(ScriptApiObject, SearchesAndTheCastRule)
{
    ApiScope scope;
    MarkerClass();
    // With no Marker in the scene the single search gives null, while the array search gives an
    // empty array rather than null.
    EXPECT_EQ(api::Object::FindObjectOfType<Marker>().Get(), nullptr);
    ScriptRef<ScriptArray> none = api::Object::FindObjectsOfType<Marker>();
    ASSERT_TRUE(none);
    EXPECT_EQ(ScriptArrayLength(none.Get()), 0u);
    // ConvertObjects makes a new array of the requested class even for zero elements, so the type
    // is Marker's array and not Object's.
    EXPECT_EQ(none->m_Class, ScriptArrayClassOf(MarkerClass()));

    ScriptRef<api::GameObject> go = scope.MakeObject("Holder");
    // GameObject does not derive from Transform, so the cast rule must raise. The message gives
    // both classes with their namespace.
    const Raised wrongCast = Catch([&] { api::CastResult<api::Transform>(ScriptRef<ScriptObject>(go.Get())); });
    EXPECT_EQ(wrongCast.className, "System.InvalidCastException");
    EXPECT_EQ(wrongCast.message, "Unable to cast object of type 'OrvexEngine.GameObject' to type 'OrvexEngine.Transform'.");
    // Null passes before any class is looked at, so it casts to every type.
    EXPECT_EQ(api::CastResult<api::Transform>(nullptr).Get(), nullptr);
}

TEST(ScriptApiComponents, LookUpsFindTheComponentsOfAnInactiveObjectWithTheirArrayTypes)
{
    ApiScope scope;
    MarkerClass();
    ScriptRef<api::GameObject> go = scope.MakeObject("Inactive");
    // Two components of one class on the same object let the array look-ups below prove that they
    // return both.
    ScriptRef<Marker> first = go->AddComponent<Marker>();
    ScriptRef<Marker> second = go->AddComponent<Marker>();
    ASSERT_TRUE(first && second);
    // The object is switched off before any look-up, so the checks below show that a search on the
    // object itself does not skip inactive ones.
    go->SetActive(false);
    EXPECT_FALSE(go->get_activeInHierarchy());

    ScriptRef<ScriptArray> components = go->GetComponents(ScriptClassGetTypeObject(MarkerClass()));
    ASSERT_TRUE(components);
    // The overload that takes a type object returns an array of Component whatever type was asked
    // for; the generic one returns an array of Marker.
    EXPECT_EQ(components->m_Class, ScriptArrayClassOf(api::ScriptClassOf<api::Component>()));
    EXPECT_EQ(ScriptArrayLength(components.Get()), 2u);
    ScriptRef<ScriptArray> typed = go->GetComponents<Marker>();
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->m_Class, ScriptArrayClassOf(MarkerClass()));
    EXPECT_EQ(ScriptArrayLength(typed.Get()), 2u);
    // Components come back in the order they were added, so element 0 is the first Marker.
    EXPECT_EQ(api::ArrayElement<Marker>(typed.Get(), 0).Get(), first.Get());
    // The component forwards to its game object.
    ScriptRef<ScriptArray> viaComponent = first->GetComponents<Marker>();
    EXPECT_EQ(ScriptArrayLength(viaComponent.Get()), 2u);
    // Of two matching components the single look-up returns the one added first.
    EXPECT_EQ(first->GetComponent<Marker>().Get(), first.Get());
    // Comparing pointers is enough here, because both calls must yield the same script handle for
    // one native object.
    EXPECT_EQ(go->GetComponent<api::Transform>().Get(), go->get_transform().Get());
    EXPECT_EQ(first->get_gameObject().Get(), go.Get());
}

TEST(ScriptApiComponents, ChildrenParentsAndLayers)
{
    ApiScope scope;
    MarkerClass();
    ScriptRef<api::GameObject> parent = scope.MakeObject("Parent");
    ::GameObject* childNative = scope.Make("Child", static_cast<::GameObject*>(parent->get_nativeObject()));
    // The child is made on the native side, so its script handle is fetched from the native object
    // instead of coming from MakeObject.
    auto* child = static_cast<api::GameObject*>(GetOrCreateScriptingWrapper(childNative));
    ScriptRef<Marker> marker = child->AddComponent<Marker>();
    child->SetActive(false);
    // The search through children skips inactive objects by default; passing true includes them,
    // so only the second call finds the Marker.
    EXPECT_EQ(parent->GetComponentInChildren<Marker>().Get(), nullptr);
    EXPECT_EQ(parent->GetComponentInChildren<Marker>(true).Get(), marker.Get());
    child->SetActive(true);
    // The upward search starts at the component's own object, so it finds the child's Transform
    // and not the parent's.
    EXPECT_EQ(marker->GetComponentInParent<api::Transform>().Get(), child->get_transform().Get());
    // The downward search includes the object it starts from: Parent and Child make 2.
    EXPECT_EQ(ScriptArrayLength(parent->GetComponentsInChildren<api::Transform>().Get()), 2u);

    // The capture must exist before the call that logs. Layer 32 is the first value above the
    // range; it is refused with a log message instead of an exception, and the layer stays 0.
    LogCapture log;
    parent->set_layer(32);
    EXPECT_TRUE(log.Contains("A game object can only be in one layer. The layer needs to be in the range [0...31]"));
    EXPECT_EQ(parent->get_layer(), 0);
}

TEST(ScriptApiComponents, GameObjectConstructorsNameAndAddComponents)
{
    ApiScope scope;
    // These objects come from the API's own constructors and not from the scope's helper, so the
    // loop at the end finds them by name and destroys them.
    ScriptRef<api::GameObject> unnamed = api::GameObject::New();
    EXPECT_EQ(Utf8(unnamed->get_name()), "New Game Object");
    EXPECT_TRUE(unnamed->get_transform());
    ScriptRef<ScriptArray> types = ScriptArrayNew(ScriptGetCorlibClasses().type, 1);
    // Each type in the array becomes a component of the new object, so one entry for Marker is
    // enough for the look-up below.
    types->At<ScriptObject*>(0) = ScriptClassGetTypeObject(MarkerClass());
    ScriptRef<api::GameObject> named = api::GameObject::New(Text("Made").Get(), types.Get());
    EXPECT_EQ(Utf8(named->get_name()), "Made");
    EXPECT_TRUE(named->GetComponent<Marker>());
    // New raises before the assignment happens, so this stays null and the half-made object can be
    // reached only by its name.
    ScriptRef<api::GameObject> raising;
    const Raised r = Catch([&] { raising = api::GameObject::New(Text("NullList").Get(), nullptr); });
    EXPECT_EQ(r.className, "System.NullReferenceException");
    EXPECT_TRUE(api::GameObject::Find(Text("NullList").Get())) << "the object exists before the list is read";
    for (const char* name : { "New Game Object", "Made", "NullList" })
        if (ScriptRef<api::GameObject> go = api::GameObject::Find(Text(name).Get()))
            api::Object::DestroyImmediate(go.Get());
}

TEST(ScriptApiTransform, TheChildEnumeratorReadsTheCountAfresh)
{
    ApiScope scope;
    ScriptRef<api::GameObject> parent = scope.MakeObject("Parent");
    ScriptRef<api::Transform> transform = parent->get_transform();
    ScriptRef<api::Transform::Enumerator> none = transform->GetEnumerator();
    EXPECT_FALSE(none->MoveNext()) << "no children: nothing";
    ::GameObject* first = scope.Make("First", static_cast<::GameObject*>(parent->get_nativeObject()));
    scope.Make("Second", static_cast<::GameObject*>(parent->get_nativeObject()));
    ScriptRef<api::Transform::Enumerator> children = transform->GetEnumerator();
    // The enumerator starts before the first child, so MoveNext has to come before get_Current.
    // Two children give true, true, false, and Reset goes back to the start.
    ASSERT_TRUE(children->MoveNext());
    EXPECT_EQ(children->get_Current().Get(), GetOrCreateScriptingWrapper(first->FindTransform()));
    ASSERT_TRUE(children->MoveNext());
    EXPECT_FALSE(children->MoveNext());
    children->Reset();
    EXPECT_TRUE(children->MoveNext());
    // With two children the valid indices are 0 and 1, so -1 and 2 are the nearest values outside
    // on either side.
    for (int32_t index : { -1, 2 })
    {
        SCOPED_TRACE(index);
        const Raised r = Catch([&] { transform->GetChild(index); });
        EXPECT_EQ(r.className, "OrvexEngine.OrvexException");
        EXPECT_EQ(r.message, "Transform child out of bounds");
    }
    // A transform without a parent is its own root.
    EXPECT_EQ(transform->get_root().Get(), transform.Get());
    // Translate moves along the object's own axes unless told the world's.
    transform->set_rotation(api::Quaternion::Euler(0, 90, 0));
    // A turn of 90 degrees about Y carries the object's X axis onto the world's negative Z, so one
    // unit along its own X lowers z by 1. The second move, in world space, changes x instead.
    transform->Translate(api::Vector3(1, 0, 0));
    EXPECT_NEAR(transform->get_position().z, -1.0f, 1e-5f);
    transform->Translate(api::Vector3(1, 0, 0), api::World);
    EXPECT_NEAR(transform->get_position().x, 1.0f, 1e-5f);
    const api::Vector3 before = transform->get_position();
    // A full turn must end where it began. The object is at about (1, 0, -1), some 4 units from
    // the pivot, and that distance magnifies float rounding, so the tolerance is wider than above.
    transform->RotateAround(api::Vector3(5, 0, 0), api::Vector3(0, 1, 0), 360.0f);
    EXPECT_NEAR(api::Vector3::Distance(transform->get_position(), before), 0.0f, 1e-4f);
}
