/*
 * Exercises the script runtime through its public functions: registration and look-up, memory
 * layout, invocation, exceptions, strings, handles, reference counting, reachability and the cycle
 * collector. GetFixture registers the shared classes and methods once, and the tests build objects
 * from them and check what the runtime reports. The runtime's tables are process-wide, so
 * registered names, s_StaticRoot, s_FinalizerLog and s_Outcome outlive a single test; tests either
 * use names of their own or put the state back. Many tests write reference fields by raw byte
 * offset, which works because the offsets match the ones registered in GetFixture. Tests that
 * count tracked objects collect first and compare against that baseline, since earlier tests may
 * have left objects behind.
 */
#include "Platform/ScriptRuntime/ScriptRuntime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

namespace
{
// A script class as the engine writes one: trivially initialisable members, initial values set
// by its registered .ctor.
struct TestBehaviour : ScriptObject
{
    // These members must stay in step with the offsets GetFixture registers by hand: the header
    // takes 16 bytes, so this pointer is at 16, m_Value at 24, m_Next at 32 after four bytes of
    // padding, and m_Items at 40. Moving a member without its registration would make the
    // runtime's walks read the wrong slots.
    void* m_CachedPtr;
    int32_t m_Value;
    ScriptRef<ScriptObject> m_Next;
    ScriptRef<ScriptArray> m_Items;
};

// Three 4-byte floats make 12 bytes, a size that is neither 8 nor a multiple of it, so a wrong
// array stride or a rounded element size shows up in the layout tests.
struct Vec3 { float x, y, z; };

// A struct holding a reference, boxed and embedded.
struct Tagged
{
    int32_t id;
    // A raw pointer, so the struct itself counts nothing. Boxing a Tagged takes a reference for
    // the box, found through the registered "label" field, and the box gives it back when it is
    // destroyed.
    ScriptObject* label;
};

// The runtime is given this variable's address, so whatever it holds at the time of a walk or a
// collection counts as a root. A test that sets it must reset it, or its objects stay rooted for
// the tests that follow.
ScriptRef<ScriptObject> s_StaticRoot; // a registered static field of Fixture's Node class

// Plain pointers without ownership: the runtime's state keeps the registered images, classes and
// methods in its own lists, so nothing here is released.
struct Fixture
{
    ScriptImage* image;
    ScriptClass* behaviour;
    ScriptClass* outer;
    ScriptClass* inner;
    ScriptClass* innermost;
    ScriptClass* node;
    ScriptClass* vec3;
    ScriptClass* tagged;
    ScriptMethod* thrower;
    ScriptMethod* caller;
    ScriptMethod* add;
};

// The static local makes registration happen once, on the first call from whichever test runs
// first. The body of "CallExplode" calls GetFixture again, which works because it runs when
// invoked, after the initialiser has finished; calling it while the initialiser runs would
// re-enter the static's initialisation.
Fixture& GetFixture()
{
    static Fixture f = [] {
        Fixture x{};
        const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
        x.image = ScriptRegisterImage("Assembly-CSharp.dll");
        // The size is given as 0 and the C++ type is bound on the next line. RefNode below has no
        // C++ type, so it has to state its real size.
        x.behaviour = ScriptRegisterClass(x.image, "Game", "TestBehaviour", nullptr, 0);
        ScriptBindNativeClass<TestBehaviour>(x.behaviour);
        // Field offsets count from the start of the object, header included, so the first field is
        // at 16. The layout test checks that the C++ member really is there.
        ScriptAddField(x.behaviour, "m_CachedPtr", ScriptType{ kScriptTypeI, c.intPtr }, kScriptFieldPrivate, 16);
        ScriptAddField(x.behaviour, "value", ScriptType{ kScriptTypeI4, c.int32 }, kScriptFieldPublic, 24);
        ScriptAddField(x.behaviour, "next", ScriptType{ kScriptTypeClass, c.object }, kScriptFieldPublic, 32);
        ScriptAddField(x.behaviour, "items", ScriptType{ kScriptTypeSzArray, c.object }, kScriptFieldPublic, 40);
        // The constructor leaves a value other than zero, so a test can tell an object that was
        // merely allocated (0) from one whose constructor ran (7).
        ScriptAddMethod(x.behaviour, ".ctor", {}, ScriptType{}, 0, [](void* target, void**) {
            static_cast<TestBehaviour*>(target)->m_Value = 7;
            return ScriptRef<ScriptObject>();
        });

        x.outer = ScriptRegisterClass(x.image, "Game", "Outer", nullptr, 16);
        // A nested class is registered with a null namespace and its declaring class. The look-up
        // test expects it to report the outer class's namespace, "Game", and to be found by the
        // path "Outer/Inner".
        x.inner = ScriptRegisterClass(x.image, nullptr, "Inner", nullptr, 16, x.outer);
        x.innermost = ScriptRegisterClass(x.image, nullptr, "Deep", nullptr, 16, x.inner);

        // A node without a C++ type: its reference fields are released by their metadata.
        // Named apart from the serialization tests' node, which this program's image also holds.
        x.node = ScriptRegisterClass(x.image, "Game", "RefNode", nullptr, 16 + 8 + 8);
        // Offsets 16 and 24 are the two slots the tests write directly, and they fill the 32-byte
        // size given above. The collector and the release of a node learn of these references from
        // this registration alone, so a reference stored at another offset would go unnoticed.
        ScriptAddField(x.node, "left", ScriptType{ kScriptTypeClass, c.object }, kScriptFieldPublic, 16);
        ScriptAddField(x.node, "right", ScriptType{ kScriptTypeClass, c.object }, kScriptFieldPublic, 24);
        ScriptAddStaticField(x.node, "root", ScriptType{ kScriptTypeClass, c.object }, kScriptFieldPublic, &s_StaticRoot);

        x.vec3 = ScriptRegisterValueType(x.image, "Game", "Vec3", sizeof(Vec3));
        x.tagged = ScriptRegisterValueType(x.image, "Game", "Tagged", sizeof(Tagged));
        // Fields of a value type are registered as if the value sat in a box, so 16 is added to
        // the C++ offset: id is at 16 + 0 and label, after four bytes of padding, at 16 + 8 = 24.
        ScriptAddField(x.tagged, "id", ScriptType{ kScriptTypeI4, c.int32 }, kScriptFieldPublic, 16 + offsetof(Tagged, id));
        ScriptAddField(x.tagged, "label", ScriptType{ kScriptTypeObject, c.object }, kScriptFieldPublic,
                       16 + offsetof(Tagged, label));

        x.thrower = ScriptAddMethod(x.behaviour, "Explode", {}, ScriptType{}, 0, [](void*, void**) -> ScriptRef<ScriptObject> {
            ScriptRaise(ScriptExceptionFromName(ScriptGetCorlib(), "System", "InvalidOperationException", "boom"));
        });
        // Passing &inner makes the nested invocation hand the exception back here instead of
        // letting it continue. Raising the same object again lets its stack trace grow by this
        // method's frame, which is how the invocation test gets two frames from this method and
        // one from "Explode".
        x.caller = ScriptAddMethod(x.behaviour, "CallExplode", {}, ScriptType{}, 0, [](void* target, void**) {
            ScriptRef<ScriptException> inner;
            ScriptRuntimeInvoke(GetFixture().thrower, target, nullptr, &inner);
            if (inner)
                ScriptRaise(inner);
            return ScriptRef<ScriptObject>();
        });
        // An invoker receives pointers to the raw argument values, not boxes, so args[0] is read
        // as an int32_t directly. The result has to be an object, so the sum is boxed: 40 and 2
        // come back as a System.Int32 box holding 42.
        x.add = ScriptAddMethod(x.behaviour, "Add", { ScriptType{ kScriptTypeI4, c.int32 }, ScriptType{ kScriptTypeI4, c.int32 } },
                                ScriptType{ kScriptTypeI4, c.int32 }, kScriptMethodStatic, [](void*, void** args) {
                                    int32_t sum = *static_cast<int32_t*>(args[0]) + *static_cast<int32_t*>(args[1]);
                                    return ScriptValueBox(ScriptGetCorlibClasses().int32, &sum);
                                });
        return x;
    }();
    return f;
}

ptrdiff_t OffsetIn(const void* object, const void* member)
{
    return static_cast<const char*>(member) - static_cast<const char*>(object);
}

// Observes an object's death without keeping it alive.
struct Watch
{
    // The watch owns this handle and frees it in its destructor. A copied Watch would carry the
    // same number, and whichever copy went first would free it for the other.
    uint32_t handle;
    explicit Watch(ScriptObject* o) : handle(ScriptHandleNewWeak(o)) {}
    ~Watch() { ScriptHandleFree(handle); }
    // Asking for the target yields a counted reference, but it is a temporary that is gone once
    // the bool has been made, so asking does not prolong the object's life.
    bool Alive() const { return bool(ScriptHandleGetTarget(handle)); }
};
} // namespace

TEST(ScriptRuntime, ClassLookupByImageNamespaceAndName)
{
    Fixture& f = GetFixture();
    struct Case { ScriptImage* image; const char* nameSpace; const char* name; ScriptClass* expected; };
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    // The namespace goes with the outermost class and a nested class is written as a path with
    // slashes, so "Outer/Inner/Deep" is resolved step by step and a missing step anywhere gives
    // null. Null is also the answer for a null image. Generic definitions are found by their name
    // with the arity, as in "List`1".
    const Case cases[] = {
        { f.image, "Game", "TestBehaviour", f.behaviour },
        { f.image, "Game", "Outer/Inner", f.inner },
        { f.image, "Game", "Outer/Inner/Deep", f.innermost },
        { f.image, "Game", "Outer/Missing", nullptr },
        { f.image, "Game", "Missing/Inner", nullptr },
        { f.image, "Game", "Inner", nullptr },           // nested classes are not top-level
        { f.image, "Other", "TestBehaviour", nullptr },  // wrong namespace
        { f.image, "", "TestBehaviour", nullptr },
        { ScriptGetCorlib(), "Game", "TestBehaviour", nullptr }, // wrong image
        { ScriptGetCorlib(), "System", "String", c.string },
        { ScriptGetCorlib(), "System", "Object", c.object },
        { ScriptGetCorlib(), "System.Collections.Generic", "List`1", c.list },
        { ScriptGetCorlib(), "System.Collections.Generic", "Dictionary`2", c.dictionary },
        { ScriptGetCorlib(), "System", "NullReferenceException", c.nullReferenceException },
        { ScriptGetCorlib(), "System", "ArgumentNullException", c.argumentNullException },
        { ScriptGetCorlib(), "System", "MulticastDelegate", c.multicastDelegate },
        { nullptr, "Game", "TestBehaviour", nullptr },
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(std::string(k.nameSpace) + " " + k.name);
        EXPECT_EQ(ScriptClassFromName(k.image, k.nameSpace, k.name), k.expected);
    }
    EXPECT_EQ(f.inner->declaringClass, f.outer);
    EXPECT_EQ(f.inner->nameSpace, "Game");
    // The type name comes back as a buffer the caller has to give back with ScriptFree. It repeats
    // the path form used for look-up, with the namespace in front.
    char* name = ScriptTypeGetName(ScriptTypeOf(f.innermost));
    EXPECT_STREQ(name, "Game.Outer/Inner/Deep");
    ScriptFree(name);
}

// The runtime remembers override look-ups, so the test asks before and after each change. Without
// the earlier question there would be no remembered answer to go stale, and a missing invalidation
// in ScriptAddMethod or ScriptClassSetParent would pass unnoticed.
TEST(ScriptRuntime, VirtualMethodLookupFindsAnOverrideRegisteredAfterAnEarlierLookup)
{
    Fixture& f = GetFixture();
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* base = ScriptRegisterClass(f.image, "Game", "LookupBase", nullptr, int32_t(sizeof(ScriptObject)));
    ScriptClass* derived = ScriptRegisterClass(f.image, "Game", "LookupDerived", base, int32_t(sizeof(ScriptObject)));
    ScriptMethod* declared = ScriptAddMethod(base, "Step", {}, ScriptTypeOf(c.voidClass), kScriptMethodVirtual, nullptr);
    ScriptRef<ScriptObject> object = ScriptObjectNew(derived);
    ASSERT_TRUE(object);
    // Asked twice with nothing changed in between: the base's method both times.
    EXPECT_EQ(ScriptObjectGetVirtualMethod(object.Get(), declared), declared);
    // The repeated question checks that a remembered answer equals a freshly searched one.
    EXPECT_EQ(ScriptObjectGetVirtualMethod(object.Get(), declared), declared);
    // An override the derived class gains afterwards answers from then on.
    ScriptMethod* own = ScriptAddMethod(derived, "Step", {}, ScriptTypeOf(c.voidClass), kScriptMethodVirtual, nullptr);
    EXPECT_EQ(ScriptObjectGetVirtualMethod(object.Get(), declared), own);
    EXPECT_EQ(ScriptObjectGetVirtualMethod(object.Get(), declared), own);
    // Another object of the base class still gets the base's method.
    ScriptRef<ScriptObject> plain = ScriptObjectNew(base);
    EXPECT_EQ(ScriptObjectGetVirtualMethod(plain.Get(), declared), declared);
    // A class given a base that overrides the method after a look-up: the new base's override.
    ScriptClass* other = ScriptRegisterClass(f.image, "Game", "LookupOtherBase", base, int32_t(sizeof(ScriptObject)));
    ScriptMethod* othersOwn = ScriptAddMethod(other, "Step", {}, ScriptTypeOf(c.voidClass), kScriptMethodVirtual, nullptr);
    ScriptClass* moved = ScriptRegisterClass(f.image, "Game", "LookupMoved", base, int32_t(sizeof(ScriptObject)));
    ScriptRef<ScriptObject> movedObject = ScriptObjectNew(moved);
    // This look-up must come before the change of parent: it makes the runtime settle on
    // LookupBase's method for LookupMoved, which the change then has to undo.
    EXPECT_EQ(ScriptObjectGetVirtualMethod(movedObject.Get(), declared), declared);
    ScriptClassSetParent(moved, other);
    EXPECT_EQ(ScriptObjectGetVirtualMethod(movedObject.Get(), declared), othersOwn);
}

// Asking for the override of a generic instantiation takes two steps: find the derived class's
// definition of the same name, then make it with the type arguments of the method asked about.
// Returning the open definition, or the base's instantiation, would be wrong in different ways, so
// both the definition and the arguments are checked.
TEST(ScriptRuntime, AGenericMethodsOverrideIsTheDerivedDefinitionMadeWithTheSameArguments)
{
    Fixture& f = GetFixture();
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    const uint32_t generic = kScriptMethodVirtual | kScriptMethodGenericDefinition;
    ScriptClass* base = ScriptRegisterClass(f.image, "Game", "GenericBase", nullptr, int32_t(sizeof(ScriptObject)));
    ScriptClass* derived = ScriptRegisterClass(f.image, "Game", "GenericDerived", base, int32_t(sizeof(ScriptObject)));
    ScriptMethod* make = ScriptAddMethod(base, "Make", {}, ScriptTypeOf(c.object), generic, nullptr);
    ScriptMethod* derivedMake = ScriptAddMethod(derived, "Make", {}, ScriptTypeOf(c.object), generic, nullptr);
    ScriptMethod* step = ScriptAddMethod(base, "Step", {}, ScriptTypeOf(c.voidClass), kScriptMethodVirtual, nullptr);
    // This method has the same name and parameters as the base's "Step" and differs by the generic
    // flag. It is there to tempt the look-up at the end of the test, which must still answer with
    // the base's plain method.
    ScriptAddMethod(derived, "Step", {}, ScriptTypeOf(c.voidClass), generic, nullptr); // a generic of the same name
    ScriptRef<ScriptObject> object = ScriptObjectNew(derived);
    ASSERT_TRUE(object);

    ScriptMethod* asked = ScriptMethodInflate(make, { c.string });
    ScriptMethod* found = ScriptObjectGetVirtualMethod(object.Get(), asked);
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(derivedMake, found->genericDefinition);
    EXPECT_EQ(std::vector<ScriptClass*>{ c.string }, found->genericArguments);
    // The pointer comparison holds because an instantiation is kept by its definition and
    // arguments: asking twice with the same ones gives one ScriptMethod, not two equal ones.
    EXPECT_EQ(found, ScriptObjectGetVirtualMethod(object.Get(), asked)) << "the same instantiation again";
    // A plain method is not overridden by an open generic definition of its name.
    EXPECT_EQ(step, ScriptObjectGetVirtualMethod(object.Get(), step));
}

// Opening looks among the registered images and loads nothing. The directory part of a path is
// ignored, so "/data/Managed/Assembly-CSharp.dll" gives the same assembly as the bare file name,
// while an unknown or null name gives null.
TEST(ScriptRuntime, AssembliesOpenByFileNameOnlyWhenRegistered)
{
    Fixture& f = GetFixture();
    ScriptDomain* domain = ScriptDomainGet();
    EXPECT_EQ(ScriptDomainAssemblyOpen(domain, "NotThere.dll"), nullptr);
    EXPECT_EQ(ScriptDomainAssemblyOpen(domain, nullptr), nullptr);
    ScriptAssembly* game = ScriptDomainAssemblyOpen(domain, "Assembly-CSharp.dll");
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(ScriptAssemblyGetImage(game), f.image);
    EXPECT_EQ(ScriptDomainAssemblyOpen(domain, "/data/Managed/Assembly-CSharp.dll"), game);
    ScriptAssembly* corlib = ScriptDomainAssemblyOpen(domain, "mscorlib.dll");
    ASSERT_NE(corlib, nullptr);
    EXPECT_EQ(ScriptAssemblyGetImage(corlib), ScriptGetCorlib());
    // The assembly name is the image's file name without its extension.
    EXPECT_STREQ(ScriptClassGetAssemblyName(f.behaviour), "Assembly-CSharp");
    // Registering a name a second time gives back the first image, so separate pieces of code can
    // register classes into one image without agreeing on who goes first.
    EXPECT_EQ(ScriptRegisterImage("Assembly-CSharp.dll"), f.image);
}

TEST(ScriptRuntime, ClassRelationsAndTypeCodes)
{
    Fixture& f = GetFixture();
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    EXPECT_TRUE(ScriptClassIsSubclassOf(c.argumentNullException, c.exception, false));
    EXPECT_FALSE(ScriptClassIsSubclassOf(c.exception, c.argumentNullException, false));
    EXPECT_TRUE(ScriptClassIsSubclassOf(f.behaviour, c.object, false));
    // The last argument decides whether interfaces count. List is no subclass of IEnumerable by
    // its base classes, so the answer is false here and true on the next line.
    EXPECT_FALSE(ScriptClassIsSubclassOf(c.list, c.ienumerable, false));
    EXPECT_TRUE(ScriptClassIsSubclassOf(c.list, c.ienumerable, true));
    ScriptClass* listOfInt = ScriptClassInflate(c.list, { c.int32 });
    // Instantiations are unique for their definition and arguments, so classes can be compared by
    // pointer.
    EXPECT_EQ(ScriptClassInflate(c.list, { c.int32 }), listOfInt);
    EXPECT_TRUE(ScriptClassIsInflated(listOfInt));
    EXPECT_TRUE(ScriptClassIsSubclassOf(listOfInt, c.list, false));
    char* name = ScriptTypeGetName(ScriptTypeOf(listOfInt));
    EXPECT_STREQ(name, "System.Collections.Generic.List`1<System.Int32>");
    ScriptFree(name);

    // The element size is what one array element takes. A value type is stored bare, so Vec3 takes
    // 3 * 4 = 12 bytes without a header, while a reference takes 8 whatever it points at, arrays
    // and List instantiations included.
    struct Case { ScriptClass* klass; ScriptTypeCode code; int32_t elementSize; };
    const Case cases[] = {
        { c.int32, kScriptTypeI4, 4 }, { c.doubleClass, kScriptTypeR8, 8 }, { c.boolean, kScriptTypeBoolean, 1 },
        { c.string, kScriptTypeString, 8 }, { c.object, kScriptTypeObject, 8 }, { f.vec3, kScriptTypeValueType, 12 },
        { f.behaviour, kScriptTypeClass, 8 }, { listOfInt, kScriptTypeGenericInst, 8 },
        { ScriptArrayClassOf(c.int32), kScriptTypeSzArray, 8 },
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.klass->name);
        EXPECT_EQ(ScriptTypeOf(k.klass).code, k.code);
        EXPECT_EQ(ScriptClassElementSize(k.klass), k.elementSize);
    }
    EXPECT_EQ(ScriptTypeObjectGetClass(ScriptClassGetTypeObject(f.vec3)), f.vec3);
    EXPECT_EQ(ScriptClassGetField(f.behaviour, "value")->offset, 24);
    EXPECT_EQ(ScriptClassGetField(f.behaviour, "missing"), nullptr);
}

// These offsets are a contract between the C++ members and code that reaches into objects by
// number. If a member moves, this test should fail before a raw read goes to the wrong place.
TEST(ScriptRuntime, LayoutOfHeaderFieldsArraysBoxesAndList)
{
    Fixture& f = GetFixture();
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptRef<ScriptObject> o = ScriptObjectNew(f.behaviour);
    auto* b = static_cast<TestBehaviour*>(o.Get());
    EXPECT_EQ(OffsetIn(b, &b->m_Class), 0);
    EXPECT_EQ(OffsetIn(b, &b->m_CountAndFlags), 8);
    EXPECT_EQ(OffsetIn(b, &b->m_CachedPtr), 16);
    EXPECT_EQ(*reinterpret_cast<ScriptClass**>(b), f.behaviour);

    ScriptRef<ScriptArray> ints = ScriptArrayNew(c.int32, 5);
    ScriptRef<ScriptArray> vecs = ScriptArrayNew(f.vec3, 3);
    ScriptRef<ScriptArray> refs = ScriptArrayNew(c.object, 2);
    struct Case { ScriptArray* array; size_t size; };
    for (const Case& k : { Case{ ints.Get(), 4 }, Case{ vecs.Get(), 12 }, Case{ refs.Get(), 8 } })
    {
        SCOPED_TRACE(k.size);
        // Elements start at 32: the 16-byte header, eight more bytes, then the length as a 64-bit
        // value at 24. With the 12-byte Vec3, element 2 is expected at 32 + 2 * 12 = 56.
        for (size_t i = 0; i < k.array->m_Length; ++i)
            EXPECT_EQ(OffsetIn(k.array, ScriptArrayElementAddress(k.array, k.size, i)), ptrdiff_t(32 + i * k.size));
        EXPECT_EQ(*reinterpret_cast<uint64_t*>(reinterpret_cast<char*>(k.array) + 24), k.array->m_Length);
    }
    EXPECT_EQ(ScriptArrayLength(ints.Get()), 5u);
    EXPECT_EQ(ints->m_Class->elementClass, c.int32);

    Vec3 v{ 1, 2, 3 };
    ScriptRef<ScriptObject> box = ScriptValueBox(f.vec3, &v);
    // A boxed value starts right after the 16-byte header. This is why value type fields are
    // registered with 16 added to their C++ offset.
    EXPECT_EQ(OffsetIn(box.Get(), ScriptObjectUnbox(box.Get())), 16);
    EXPECT_EQ(std::memcmp(reinterpret_cast<char*>(box.Get()) + 16, &v, sizeof v), 0);
    EXPECT_EQ(ScriptValueBox(f.behaviour, &v).Get(), nullptr); // reference types do not box

    ScriptRef<ScriptObject> list = ScriptObjectNew(ScriptClassInflate(c.list, { c.int32 }));
    auto* l = static_cast<ScriptList*>(list.Get());
    EXPECT_EQ(OffsetIn(l, &l->m_Items), ScriptList::kItemsOffset);
    EXPECT_EQ(OffsetIn(l, &l->m_Size), ScriptList::kSizeOffset);
    EXPECT_EQ(OffsetIn(l, &l->m_Version), ScriptList::kVersionOffset);
    const char* order[] = { "_items", "_size", "_version" };
    // Starting from 0 and requiring a strictly greater offset at each step checks that the fields
    // lie in the order _items, _size, _version and that no two share a slot.
    int32_t previous = 0;
    for (const char* name : order)
    {
        SCOPED_TRACE(name);
        ScriptField* field = ScriptClassGetField(c.list, name);
        ASSERT_NE(field, nullptr);
        EXPECT_GT(field->offset, previous);
        previous = field->offset;
    }
    EXPECT_EQ(ScriptClassGetField(c.list, "_items")->offset, 16);

    ScriptRef<ScriptException> e = ScriptExceptionFromName(ScriptGetCorlib(), "System", "Exception", "m");
    EXPECT_EQ(OffsetIn(e.Get(), &e->m_Message), ScriptException::kMessageOffset);
    EXPECT_EQ(OffsetIn(e.Get(), &e->m_StackTrace), ScriptException::kStackTraceOffset);
    ScriptRef<ScriptString> s = ScriptStringNew("ab");
    // The characters follow a 16-byte header and four more bytes, so they start at 20, which is
    // aligned for 2-byte characters though not for 8-byte values.
    EXPECT_EQ(OffsetIn(s.Get(), s->Chars()), 20);
}

TEST(ScriptRuntime, AllocationRunsOnlyTheRawFactoryAndInitRunsTheCtor)
{
    Fixture& f = GetFixture();
    ScriptRef<ScriptObject> o = ScriptObjectNew(f.behaviour);
    ASSERT_TRUE(o);
    auto* b = static_cast<TestBehaviour*>(o.Get());
    EXPECT_EQ(o->GetRefCount(), 1u);
    // Zero shows that ScriptObjectNew hands out cleared memory and leaves the registered ".ctor"
    // alone. ScriptRuntimeObjectInit is the separate second step that turns the value into 7.
    EXPECT_EQ(b->m_Value, 0);
    EXPECT_EQ(b->m_CachedPtr, nullptr);
    // The result is the exception the constructor raised, so an empty reference means success.
    EXPECT_FALSE(ScriptRuntimeObjectInit(o.Get()));
    EXPECT_EQ(b->m_Value, 7);

    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    for (ScriptClass* k : { c.valueType, c.list, c.ienumerator })
    {
        SCOPED_TRACE(k->name);
        EXPECT_FALSE(ScriptObjectNew(k)); // abstract, interface or open generic
    }
    // A null object is reported as an exception in the same way as a failing constructor, so one
    // check by the caller covers both.
    ScriptRef<ScriptException> e = ScriptRuntimeObjectInit(nullptr);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->m_Class, c.nullReferenceException);
}

// An exception raised in a method body does not leave ScriptRuntimeInvoke when a place for it is
// passed: the result is empty and the exception, with its class, message and stack, is in that
// place.
TEST(ScriptRuntime, InvokeReturnsTheRaisedExceptionWithClassMessageAndStack)
{
    Fixture& f = GetFixture();
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptRef<ScriptObject> o = ScriptObjectNew(f.behaviour);
    struct Case { ScriptMethod* method; void* target; ScriptClass* klass; const char* message; int frames; };
    // The stack has one line for each method the exception passed through: one for "Explode"
    // alone, two when "CallExplode" raises it again. The row with a null target also expects one
    // line naming the method, although its message is empty instead of "boom", because the body
    // was not entered.
    const Case cases[] = {
        { f.thrower, o.Get(), c.invalidOperationException, "boom", 1 },
        { f.caller, o.Get(), c.invalidOperationException, "boom", 2 },
        { f.thrower, nullptr, c.nullReferenceException, "", 1 }, // instance method without a target
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.method->name);
        ScriptRef<ScriptException> exception;
        ScriptRef<ScriptObject> result = ScriptRuntimeInvoke(k.method, k.target, nullptr, &exception);
        EXPECT_FALSE(result);
        ASSERT_TRUE(exception);
        EXPECT_EQ(exception->m_Class, k.klass);
        EXPECT_EQ(ScriptStringToUtf8(exception->m_Message.Get()), k.message);
        std::string stack = ScriptStringToUtf8(exception->m_StackTrace.Get());
        EXPECT_EQ(int(std::count(stack.begin(), stack.end(), '\n')), k.frames) << stack;
        EXPECT_NE(stack.find("Game.TestBehaviour:" + k.method->name), std::string::npos) << stack;
    }

    int32_t a = 40, b = 2;
    // Arguments are passed as pointers to the values, in parameter order. The method is static, so
    // the null target is accepted here, unlike in the last row above.
    void* args[] = { &a, &b };
    ScriptRef<ScriptException> exception;
    ScriptRef<ScriptObject> sum = ScriptRuntimeInvoke(f.add, nullptr, args, &exception);
    EXPECT_FALSE(exception);
    ASSERT_TRUE(sum);
    EXPECT_EQ(sum->m_Class, c.int32);
    EXPECT_EQ(*static_cast<int32_t*>(ScriptObjectUnbox(sum.Get())), 42);

    ScriptRef<ScriptException> argNull = ScriptArgumentNullException("target");
    EXPECT_EQ(argNull->m_Class, c.argumentNullException);
    EXPECT_NE(ScriptStringToUtf8(argNull->m_Message.Get()).find("target"), std::string::npos);
    // An unknown class still yields a System.Exception carrying the message.
    ScriptRef<ScriptException> unknown = ScriptExceptionFromName(f.image, "Game", "NoSuchException", "m");
    EXPECT_EQ(unknown->m_Class, c.exception);
}

// A weak handle follows the object until its last counted reference goes, not until a particular
// owner lets go. So the test drops the C++ reference first, while the strong handle still counts,
// and frees the strong handle afterwards.
TEST(ScriptRuntime, WeakHandleReadsNullOnceTheLastStrongReferenceGoes)
{
    Fixture& f = GetFixture();
    ScriptRef<ScriptObject> object = ScriptObjectNew(f.behaviour);
    uint32_t weak = ScriptHandleNewWeak(object.Get());
    uint32_t strong = ScriptHandleNew(object.Get(), true);
    EXPECT_EQ(ScriptHandleGetTarget(weak).Get(), object.Get());
    object.Reset();
    EXPECT_TRUE(ScriptHandleGetTarget(weak)) << "the strong handle still holds it";
    EXPECT_TRUE(ScriptHandleGetTarget(strong));
    ScriptHandleFree(strong);
    EXPECT_FALSE(ScriptHandleGetTarget(weak));
    EXPECT_FALSE(ScriptHandleGetTarget(strong)) << "a freed handle has no target";
    ScriptHandleFree(weak);
    ScriptHandleFree(weak); // freeing twice is harmless
    // Zero and a number far outside the handles made here both answer null, so a handle variable
    // that was never set can be asked without a check first.
    EXPECT_FALSE(ScriptHandleGetTarget(0));
    EXPECT_FALSE(ScriptHandleGetTarget(0xffffff));
}

TEST(ScriptRuntime, DestroyingAnObjectReleasesWhatItsFieldsHold)
{
    Fixture& f = GetFixture();
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    // Native class (C++ destructor), metadata-only class (registered fields), array elements and
    // a boxed struct's reference: each keeps its child alive until it goes itself.
    ScriptRef<ScriptObject> child = ScriptObjectNew(f.node);
    Watch watch(child.Get());
    {
        ScriptRef<ScriptObject> behaviour = ScriptObjectNew(f.behaviour);
        static_cast<TestBehaviour*>(behaviour.Get())->m_Next = child;
        ScriptRef<ScriptObject> node = ScriptObjectNew(f.node);
        *reinterpret_cast<ScriptObject**>(reinterpret_cast<char*>(node.Get()) + 24) = child.Get();
        // The line above stores a bare pointer into a registered slot, which counts nothing, so
        // the reference has to be added by hand. The node gives it back when it is destroyed;
        // without this Retain the child would be released once too often.
        child->Retain();
        ScriptRef<ScriptArray> array = ScriptArrayNew(c.object, 3);
        array->At<ScriptObject*>(1) = child.Get();
        child->Retain();
        Tagged t{ 5, child.Get() };
        ScriptRef<ScriptObject> box = ScriptValueBox(f.tagged, &t);
        // The five references are the local one, the behaviour's m_Next, the node's slot at 24,
        // array element 1 and the box's label. The ScriptRef assignment and the boxing counted
        // theirs themselves; the raw stores were counted by hand.
        EXPECT_EQ(child->GetRefCount(), 5u);
        // Four references are left, all owned by objects in this scope, so the child lives until
        // the closing brace and is gone right after it.
        child.Reset();
        EXPECT_TRUE(watch.Alive());
    }
    EXPECT_FALSE(watch.Alive());
}

// Releasing the head sets off the release of 200,000 further nodes, each held by the one before
// it. One nested call per node could exhaust the stack, so the runtime has to work through them in
// a loop, and the test fails by crashing if it does not.
TEST(ScriptRuntime, ReleasingALongChainDoesNotRecurse)
{
    Fixture& f = GetFixture();
    ScriptRef<ScriptObject> head = ScriptObjectNew(f.node);
    Watch watch(head.Get());
    ScriptObject* tail = head.Get();
    for (int i = 0; i < 200000; ++i)
    {
        // Detach gives up the reference without releasing it, so the new node keeps its count of 1
        // and the slot written next takes that count over. No Retain is needed, unlike where a
        // pointer is copied.
        ScriptObject* next = ScriptObjectNew(f.node).Detach();
        *reinterpret_cast<ScriptObject**>(reinterpret_cast<char*>(tail) + 16) = next;
        tail = next;
    }
    // Watching the last node as well as the first shows that the release ran to the end of the
    // chain and did not stop part of the way.
    Watch last(tail);
    head.Reset();
    EXPECT_FALSE(watch.Alive());
    EXPECT_FALSE(last.Alive());
}

TEST(ScriptRuntime, ReachabilityReportsExactlyWhatTheRootsReach)
{
    Fixture& f = GetFixture();
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    auto field = [](ScriptObject* o, int offset) -> ScriptObject*& {
        return *reinterpret_cast<ScriptObject**>(reinterpret_cast<char*>(o) + offset);
    };
    // Retains before storing and does not release what the slot held, so it is meant for empty
    // slots.
    auto link = [&](ScriptObject* from, int offset, ScriptObject* to) {
        to->Retain();
        field(from, offset) = to;
    };
    // static root -> a; a.left -> b, a.right -> array[label string, c]; c.left -> a (a cycle);
    // box(Tagged{label -> d}) in b's right; e held only from C++, g only by a weak handle,
    // h by a strong handle with h.left -> i.
    ScriptRef<ScriptObject> a = ScriptObjectNew(f.node), b = ScriptObjectNew(f.node), cNode = ScriptObjectNew(f.node);
    ScriptRef<ScriptObject> d = ScriptObjectNew(f.node), e = ScriptObjectNew(f.node), g = ScriptObjectNew(f.node);
    ScriptRef<ScriptObject> h = ScriptObjectNew(f.node), i = ScriptObjectNew(f.node);
    ScriptRef<ScriptArray> array = ScriptArrayNew(c.object, 3);
    ScriptRef<ScriptString> label = ScriptStringNew("label");
    link(a.Get(), 16, b.Get());
    link(a.Get(), 24, array.Get());
    array->At<ScriptObject*>(0) = label.Get();
    label->Retain();
    array->At<ScriptObject*>(2) = cNode.Get();
    cNode->Retain();
    link(cNode.Get(), 16, a.Get());
    Tagged t{ 1, d.Get() };
    ScriptRef<ScriptObject> box = ScriptValueBox(f.tagged, &t);
    link(b.Get(), 24, box.Get());
    link(h.Get(), 16, i.Get());
    s_StaticRoot = a;
    uint32_t weak = ScriptHandleNewWeak(g.Get());
    uint32_t strong = ScriptHandleNew(h.Get(), true);

    using Set = std::set<ScriptObject*>;
    struct Case { const char* name; ScriptClass* filter; bool roots; bool statics; Set expected; };
    // The filter limits what is reported, not where the walk goes: with nodes only, cNode is still
    // found through the array and d through the box, though neither container is reported. Sets
    // are compared exactly, so an object left reachable from another registered static or strong
    // handle by an earlier test would make a row fail.
    const Case cases[] = {
        { "statics", nullptr, false, true, { a.Get(), b.Get(), cNode.Get(), d.Get(), array.Get(), label.Get(), box.Get() } },
        { "statics, nodes only", f.node, false, true, { a.Get(), b.Get(), cNode.Get(), d.Get() } },
        { "statics, strings only", c.string, false, true, { label.Get() } },
        { "roots", f.node, true, false, { h.Get(), i.Get() } },
        { "both", f.node, true, true, { a.Get(), b.Get(), cNode.Get(), d.Get(), h.Get(), i.Get() } },
    };
    CollectScriptGarbage();
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        std::vector<ScriptObject*> reported;
        // The callback has no captures and gets its vector through the user pointer handed to
        // ScriptReachabilityBegin. The walk is the sequence Begin, one or more sources, End.
        ScriptReachabilityBegin(k.filter, [](ScriptObject* o, void* user) {
            static_cast<std::vector<ScriptObject*>*>(user)->push_back(o);
        }, &reported);
        if (k.roots)
            ScriptReachabilityFromRoots();
        if (k.statics)
            ScriptReachabilityFromStatics();
        ScriptReachabilityEnd();
        Set unique(reported.begin(), reported.end());
        // A set hides repeats, so comparing sizes catches them. The cycle from a through the array
        // and cNode back to a would report a twice if visited objects were not remembered.
        EXPECT_EQ(unique.size(), reported.size()) << "each object is reported once";
        EXPECT_EQ(unique, k.expected);
        // The object e is held from C++ alone. Neither the handles nor the statics know of that
        // reference, so it is not reported; g has a weak handle besides, which does not make it a
        // root.
        EXPECT_EQ(unique.count(e.Get()), 0u);
        EXPECT_EQ(unique.count(g.Get()), 0u);
    }
    s_StaticRoot.Reset();
    // Break the cycle a -> array -> c -> a so the objects go.
    ScriptObject* back = field(cNode.Get(), 16);
    field(cNode.Get(), 16) = nullptr;
    back->Release();
    ScriptHandleFree(weak);
    ScriptHandleFree(strong);
}

// The walk from held objects starts at every object something other than a registered field
// holds (a native ScriptRef, a handle), less the holds the caller discounts: a discounted holder's
// object and what only it reaches are not reported.
TEST(ScriptRuntime, ReachabilityFromHeldObjectsStartsWhereNoFieldExplainsAReference)
{
    Fixture& f = GetFixture();
    auto link = [](ScriptObject* from, int offset, ScriptObject* to) {
        to->Retain();
        *reinterpret_cast<ScriptObject**>(reinterpret_cast<char*>(from) + offset) = to;
    };
    // The counterpart of link: gives the reference back and empties the slot, so the holder does
    // not release it again when it is destroyed.
    auto unlink = [](ScriptObject* from, int offset) {
        ScriptObject*& slot = *reinterpret_cast<ScriptObject**>(reinterpret_cast<char*>(from) + offset);
        slot->Release();
        slot = nullptr;
    };
    // held (native ref) -> reached; owned (its one native ref discounted) -> onlyOwned;
    // pinned (a strong handle and nothing else) -> pinnedChild.
    ScriptRef<ScriptObject> held = ScriptObjectNew(f.node), reached = ScriptObjectNew(f.node);
    ScriptRef<ScriptObject> owned = ScriptObjectNew(f.node), onlyOwned = ScriptObjectNew(f.node);
    ScriptRef<ScriptObject> pinnedChild = ScriptObjectNew(f.node);
    // Detach leaves the node with a count of 1 that belongs to the raw pointer. Making the handle
    // adds one and the Release after it takes the first away, so in the end the handle is the
    // single holder.
    ScriptObject* pinned = ScriptObjectNew(f.node).Detach();
    link(held.Get(), 16, reached.Get());
    link(owned.Get(), 16, onlyOwned.Get());
    link(pinned, 16, pinnedChild.Get());
    const uint32_t handle = ScriptHandleNew(pinned, true);
    pinned->Release(); // the handle holds it alone
    // Only the fields hold the children from here on.
    ScriptObject* reachedObject = reached.Get();
    ScriptObject* onlyOwnedObject = onlyOwned.Get();
    ScriptObject* pinnedChildObject = pinnedChild.Get();
    reached.Reset();
    onlyOwned.Reset();
    pinnedChild.Reset();

    std::vector<ScriptObject*> reported;
    // A starting point is an object with references left over once those from registered fields
    // and the discounted ones are taken away. For held that is 1 - 0 - 0 = 1, so it starts a walk.
    // For owned it is 1 - 0 - 1 = 0, and for the child of held 1 - 1 = 0, so that child is
    // reported because held reaches it.
    const ScriptReachabilityHold discounted[] = { { owned.Get(), 1 } };
    ScriptReachabilityBegin(f.node, [](ScriptObject* o, void* user) { static_cast<std::vector<ScriptObject*>*>(user)->push_back(o); },
                            &reported);
    ScriptReachabilityFromHeldObjects(discounted, 1);
    ScriptReachabilityEnd();
    const std::set<ScriptObject*> found(reported.begin(), reported.end());
    EXPECT_EQ(found.size(), reported.size()) << "each object is reported once";
    EXPECT_EQ(found, (std::set<ScriptObject*>{ held.Get(), reachedObject, pinned, pinnedChildObject }));
    EXPECT_EQ(found.count(owned.Get()), 0u);
    EXPECT_EQ(found.count(onlyOwnedObject), 0u);

    // The children go first. Freeing the handle drops the last reference to pinned, so its slot
    // can be touched before that but not after.
    unlink(held.Get(), 16);
    unlink(owned.Get(), 16);
    unlink(pinned, 16);
    ScriptHandleFree(handle);
}

// The table gives the byte length explicitly, so a string may hold a zero and need not be
// terminated. Text that is not valid UTF-8 is not refused: the bad bytes become U+FFFD, and
// converting back gives its three bytes EF BF BD, not the original input.
TEST(ScriptRuntime, StringsConvertBetweenUtf8AndUtf16)
{
    struct Case { const char* utf8; size_t bytes; std::u16string utf16; const char* back; };
    // Bad input is replaced byte by byte, not sequence by sequence: the two-byte overlong form
    // gives two replacement characters and the three-byte encoded surrogate gives three. A
    // character above U+FFFF takes two UTF-16 units, so its four bytes give a string of length 2.
    const Case cases[] = {
        { "", 0, u"", "" },
        { "Hand", 4, u"Hand", "Hand" },
        { "caf\xc3\xa9", 5, u"caf\u00e9", "caf\xc3\xa9" },
        { "\xe2\x82\xac", 3, u"\u20ac", "\xe2\x82\xac" },
        { "\xf0\x9f\x82\xa1", 4, u"\U0001f0a1", "\xf0\x9f\x82\xa1" },        // a surrogate pair
        { "a\xffz", 3, u"a\ufffdz", "a\xef\xbf\xbdz" },                      // invalid byte
        { "\xc3", 1, u"\ufffd", "\xef\xbf\xbd" },                            // truncated sequence
        { "\xc0\xaf", 2, u"\ufffd\ufffd", "\xef\xbf\xbd\xef\xbf\xbd" },      // overlong form
        { "\xed\xa0\x80", 3, u"\ufffd\ufffd\ufffd", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" }, // encoded surrogate
        { "ab\0cd", 5, std::u16string(u"ab\0cd", 5), nullptr },              // embedded zero with a length
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.bytes);
        ScriptRef<ScriptString> s = ScriptStringNewLen(k.utf8, k.bytes);
        ASSERT_TRUE(s);
        EXPECT_EQ(std::u16string(s->Chars(), size_t(s->m_Length)), k.utf16);
        // The characters are followed by a terminator that the length does not count, so they can
        // be handed to code that expects a zero-terminated string.
        EXPECT_EQ(s->Chars()[s->m_Length], u'\0');
        // The row with an embedded zero has no expected text for the way back, because a plain C
        // string would end at the zero.
        if (k.back)
        {
            EXPECT_EQ(ScriptStringToUtf8(s.Get()), k.back);
        }
    }
    EXPECT_FALSE(ScriptStringNew(nullptr));
    // A high surrogate with no partner cannot be written in UTF-8, so it is replaced on the way
    // out as bad bytes are on the way in.
    char16_t lone[] = { u'x', 0xd800 };
    EXPECT_EQ(ScriptStringToUtf8(ScriptStringNewUtf16(lone, 2).Get()), "x\xef\xbf\xbd");
}

TEST(ScriptRuntime, InternalCallsAndThreads)
{
    // Static, because the process-wide table keeps the address after this test has ended. It
    // serves as a unique address and is not called.
    static int marker;
    ScriptAddInternalCall("OrvexEngine.Transform::GetChild", &marker);
    EXPECT_EQ(ScriptLookupInternalCall("OrvexEngine.Transform::GetChild"), &marker);
    EXPECT_EQ(ScriptLookupInternalCall("OrvexEngine.Transform::Missing"), nullptr);

    ScriptThread* before = ScriptThreadCurrent();
    ScriptThread* attached = ScriptThreadAttach(ScriptDomainGet());
    ASSERT_NE(attached, nullptr);
    EXPECT_EQ(ScriptThreadCurrent(), attached);
    EXPECT_EQ(ScriptThreadAttach(ScriptDomainGet()), attached) << "attaching twice gives the same thread";
    // The thread is detached only if this test attached it. Detaching a thread that was attached
    // before would take it away from whoever attached it.
    if (before == nullptr)
    {
        ScriptThreadDetach(attached);
        EXPECT_EQ(ScriptThreadCurrent(), nullptr);
    }
}

// This entry takes arguments as objects and unpacks them for the invoker, unlike
// ScriptRuntimeInvoke, which takes pointers to raw values. Because the method would read whatever
// it is pointed at, the number of arguments and the class of each box are checked first, and a
// mismatch comes back as an ArgumentException.
TEST(ScriptRuntime, InvokeWithManagedArgumentsUnboxesValuesAndChecksThem)
{
    Fixture& f = GetFixture();
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    int32_t forty = 40, two = 2;
    float wrong = 2.0f;
    ScriptRef<ScriptObject> a = ScriptValueBox(c.int32, &forty);
    ScriptRef<ScriptObject> b = ScriptValueBox(c.int32, &two);
    ScriptRef<ScriptObject> single = ScriptValueBox(c.single, &wrong);
    struct Case { std::vector<ScriptObject*> args; bool fails; };
    const Case cases[] = {
        { { a.Get(), b.Get() }, false },
        { { a.Get() }, true },                // too few arguments
        { { a.Get(), single.Get() }, true },  // a box of another value class
        { { a.Get(), nullptr }, true },       // no value for a value parameter
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(i);
        // The table is const and the call takes a pointer to changeable elements, so it gets a
        // copy.
        std::vector<ScriptObject*> args = cases[i].args;
        ScriptRef<ScriptException> exception;
        ScriptRef<ScriptObject> result =
            ScriptRuntimeInvokeConvertArgs(f.add, nullptr, args.data(), int(args.size()), &exception);
        if (cases[i].fails)
        {
            EXPECT_FALSE(result);
            ASSERT_TRUE(exception);
            EXPECT_EQ(exception->m_Class, c.argumentException);
        }
        else
        {
            EXPECT_FALSE(exception);
            ASSERT_TRUE(result);
            EXPECT_EQ(*static_cast<int32_t*>(ScriptObjectUnbox(result.Get())), 42);
        }
    }
}

TEST(ScriptRuntime, InternalCallResolutionFallsBackToTheNameWithoutParameters)
{
    // A class of this test's own: the engine's bindings register their calls in the same
    // process-wide table, and another test may have registered the engine's real names.
    static int bare, overload;
    ScriptAddInternalCall("ScriptRuntimeTests.Resolver::GetCurrentAnimatorStateInfo", &bare);
    ScriptAddInternalCall("ScriptRuntimeTests.Resolver::Play(System.String)", &overload);
    struct Case { const char* name; const void* expected; };
    // The full name with its parameter list is tried first, then the part before the parenthesis.
    // Play(System.Int32) gives null because neither that name nor a bare "Play" is registered; the
    // overload for System.String must not stand in for another signature.
    const Case cases[] = {
        { "ScriptRuntimeTests.Resolver::GetCurrentAnimatorStateInfo(System.Int32)", &bare },
        { "ScriptRuntimeTests.Resolver::GetCurrentAnimatorStateInfo", &bare },
        { "ScriptRuntimeTests.Resolver::Play(System.String)", &overload }, // a registered overload wins
        { "ScriptRuntimeTests.Resolver::Play(System.Int32)", nullptr },    // no bare name registered
        { "ScriptRuntimeTests.Resolver::Missing()", nullptr },
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(ScriptResolveInternalCall(k.name), k.expected);
    }
}

TEST(ScriptRuntime, InterfaceMethodsResolveToTheImplementationOfTheObject)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptMethod* moveNext = ScriptClassGetMethod(c.ienumerator, "MoveNext", 0);
    ScriptMethod* current = ScriptClassGetMethod(c.ienumerator, "get_Current", 0);
    ASSERT_NE(moveNext, nullptr);
    ASSERT_NE(current, nullptr);
    EXPECT_NE(ScriptClassGetMethod(c.idisposable, "Dispose", 0), nullptr);
    // Without an implementation the interface's own method is no body to call.
    ScriptRef<ScriptException> exception;
    ScriptRef<ScriptObject> o = ScriptObjectNew(GetFixture().behaviour);
    // TestBehaviour registers no "MoveNext", so the look-up ends at the interface's declaration.
    // Invoking it has to produce an exception, not a call through an empty body.
    ScriptRuntimeInvoke(moveNext, o.Get(), nullptr, &exception);
    EXPECT_TRUE(exception);
}

TEST(ScriptRuntime, ANativeFailureInsideScriptCodeComesBackAsAManagedException)
{
    Fixture& f = GetFixture();
    // Static, so the method is added to the shared class once even if the test is repeated in one
    // process. The C++ exception must not pass through the invocation: it comes back as a
    // System.Exception whose message is the text of what().
    static ScriptMethod* failing = ScriptAddMethod(f.behaviour, "FailNatively", {}, ScriptType{}, kScriptMethodStatic,
                                                   [](void*, void**) -> ScriptRef<ScriptObject> { throw std::runtime_error("native failure"); });
    ScriptRef<ScriptException> exception;
    EXPECT_FALSE(ScriptRuntimeInvoke(failing, nullptr, nullptr, &exception));
    ASSERT_TRUE(exception);
    EXPECT_EQ(exception->m_Class, ScriptGetCorlibClasses().exception);
    EXPECT_EQ(ScriptStringToUtf8(exception->m_Message.Get()), "native failure");
}

// Registration is idempotent for an image, namespace, declaring class and name, so code that
// registers a class again gets the existing pointer. The same short name in another namespace is a
// different class.
TEST(ScriptRuntime, RegisteringATakenClassNameGivesTheRegisteredClass)
{
    Fixture& f = GetFixture();
    ScriptClass* again = ScriptRegisterClass(f.image, "Game", "TestBehaviour", nullptr, 0);
    EXPECT_EQ(f.behaviour, again);
    EXPECT_EQ(f.inner, ScriptRegisterClass(f.image, nullptr, "Inner", nullptr, 16, f.outer));
    // A namespace of its own: the lookup test expects none of the name under "Other".
    ScriptClass* otherNamespace = ScriptRegisterClass(f.image, "Taken", "TestBehaviour", nullptr, 16);
    EXPECT_NE(f.behaviour, otherNamespace);
    EXPECT_EQ(otherNamespace, ScriptClassFromName(f.image, "Taken", "TestBehaviour"));
}

namespace
{
ScriptObject*& RefField(ScriptObject* o, int offset)
{
    return *reinterpret_cast<ScriptObject**>(reinterpret_cast<char*>(o) + offset);
}

// Stores a counted reference in a registered field.
void Link(ScriptObject* from, int offset, ScriptObject* to)
{
    // The new target is retained before the old one is released. If both are the same object and
    // this field holds its last reference, the other order would destroy it before it is stored
    // again. A null target simply clears the field.
    if (to)
        to->Retain();
    ScriptObject* old = RefField(from, offset);
    RefField(from, offset) = to;
    if (old)
        old->Release();
}

// A class with a finalizer that records what it saw; "keep" revives the object it finalizes.
struct FinalizerLog
{
    // Bare addresses, kept for comparison: the objects are normally destroyed soon after they are
    // recorded, so these must not be followed.
    std::vector<ScriptObject*> finalized;
    std::vector<bool> partnerWasWhole; // the object's field still pointed at its partner
    // When two objects are finalized with revive set, the second replaces the first here, so which
    // one is kept depends on the order the collector chose.
    ScriptRef<ScriptObject> keep;
    bool revive = false;
};
FinalizerLog s_FinalizerLog;

ScriptClass* FinalizedClass()
{
    static ScriptClass* klass = [] {
        // The size of 24 is the 16-byte header and one reference. The finalizer is set on the
        // class afterwards, so it must be in place before objects are made, which the initialiser
        // ensures by returning the class last.
        ScriptClass* k = ScriptRegisterClass(GetFixture().image, "Game", "Finalized", nullptr, 24);
        ScriptAddField(k, "partner", ScriptType{ kScriptTypeClass, ScriptGetCorlibClasses().object }, kScriptFieldPublic, 16);
        k->finalizer = [](ScriptObject* o) {
            s_FinalizerLog.finalized.push_back(o);
            s_FinalizerLog.partnerWasWhole.push_back(RefField(o, 16) != nullptr);
            // Storing a counted reference during finalization is what revives the object: its
            // count then includes a holder the collector did not see when it judged the group.
            if (s_FinalizerLog.revive)
                s_FinalizerLog.keep = ScriptRef<ScriptObject>(o);
        };
        return k;
    }();
    return klass;
}

// A subclass without a finalizer of its own inherits its base's.
ScriptClass* FinalizedSubclass()
{
    // Registered with the base's size and no fields of its own, so the inherited "partner" slot at
    // 16 is the one Link writes for its objects as well.
    static ScriptClass* klass = ScriptRegisterClass(GetFixture().image, "Game", "FinalizedChild", FinalizedClass(), 24);
    return klass;
}
} // namespace

// Only an object that may hold references goes on the collector's list; each leaves it when
// destroyed, and one that never went on it leaves the list as it was.
TEST(ScriptCollector, OnlyObjectsThatMayHoldReferencesAreTrackedUntilDestroyed)
{
    Fixture& f = GetFixture();
    CollectScriptGarbage();
    // Counts are compared with this baseline, not with zero, because objects that other tests or
    // the runtime hold may be on the list already.
    const size_t before = ScriptTrackedObjectCount();
    {
        ScriptRef<ScriptObject> node = ScriptObjectNew(f.node);
        EXPECT_EQ(ScriptTrackedObjectCount(), before + 1);
        {
            ScriptRef<ScriptString> text = ScriptStringNew("never on the list");
            // The temporary lives until the end of the statement, long enough for Link to retain
            // the string; after that the node's field holds it alone. Neither string changes the
            // count, as a string has no references to follow.
            Link(node.Get(), 16, ScriptStringNew("held by the node").Get());
            EXPECT_EQ(ScriptTrackedObjectCount(), before + 1);
        }
        EXPECT_EQ(ScriptTrackedObjectCount(), before + 1) << "a string's end leaves the list alone";
        ScriptRef<ScriptObject> second = ScriptObjectNew(f.node);
        EXPECT_EQ(ScriptTrackedObjectCount(), before + 2);
    }
    EXPECT_EQ(ScriptTrackedObjectCount(), before);
}

TEST(ScriptCollector, ObjectsReachableOnlyFromEachOtherAreFreed)
{
    Fixture& f = GetFixture();
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    CollectScriptGarbage();
    const size_t before = ScriptTrackedObjectCount();
    struct Case
    {
        const char* name;
        // Builds the garbage from objects held by the returned references (dropped afterwards);
        // the watched objects must be gone after one collection.
        std::function<std::vector<ScriptRef<ScriptObject>>()> build;
    };
    const Case cases[] = {
        { "self reference", [&] {
              ScriptRef<ScriptObject> a = ScriptObjectNew(f.node);
              // The node's count is 2 while the local reference exists and 1 afterwards. That last
              // reference is its own field, so counting alone can never bring it to zero.
              Link(a.Get(), 16, a.Get());
              return std::vector<ScriptRef<ScriptObject>>{ a };
          } },
        { "two nodes", [&] {
              ScriptRef<ScriptObject> a = ScriptObjectNew(f.node), b = ScriptObjectNew(f.node);
              Link(a.Get(), 16, b.Get());
              Link(b.Get(), 24, a.Get());
              return std::vector<ScriptRef<ScriptObject>>{ a, b };
          } },
        { "through an array and a native class", [&] {
              ScriptRef<ScriptObject> a = ScriptObjectNew(f.behaviour);
              ScriptRef<ScriptArray> items = ScriptArrayNew(c.object, 2);
              // A ScriptRef member of a C++ class is visible to the collector because the same
              // slot was registered as the field "items" at offset 40. An unregistered member
              // would look like a reference from outside and keep the whole cycle alive.
              static_cast<TestBehaviour*>(a.Get())->m_Items = items;
              items->At<ScriptObject*>(1) = a.Get();
              a->Retain();
              return std::vector<ScriptRef<ScriptObject>>{ a, ScriptRef<ScriptObject>(items.Get()) };
          } },
        { "through a boxed struct, with a tail hanging off the cycle", [&] {
              ScriptRef<ScriptObject> a = ScriptObjectNew(f.node), tail = ScriptObjectNew(f.node);
              // The box takes its own reference to a, so the cycle runs from a through the box's
              // embedded label back to a. The collector has to look inside the struct to see it.
              Tagged t{ 3, a.Get() };
              ScriptRef<ScriptObject> box = ScriptValueBox(f.tagged, &t);
              Link(a.Get(), 16, box.Get());
              Link(a.Get(), 24, tail.Get());
              Link(tail.Get(), 16, ScriptStringNew("only the tail holds me").Get());
              return std::vector<ScriptRef<ScriptObject>>{ a, box, tail };
          } },
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        // Held by pointer because a growing vector would copy the watches and destroy the old
        // ones, freeing handles that the copies still use.
        std::vector<std::unique_ptr<Watch>> watches;
        {
            // The references that build returned end with this scope. From there on the objects
            // hold one another and nothing else does, which the check before the collection relies
            // on.
            std::vector<ScriptRef<ScriptObject>> objects = k.build();
            for (const ScriptRef<ScriptObject>& o : objects)
                watches.push_back(std::make_unique<Watch>(o.Get()));
        }
        for (const auto& w : watches)
            EXPECT_TRUE(w->Alive()) << "reference counting alone keeps a cycle";
        CollectScriptGarbage();
        for (const auto& w : watches)
            EXPECT_FALSE(w->Alive());
        EXPECT_EQ(ScriptTrackedObjectCount(), before);
    }
}

TEST(ScriptCollector, EveryKindOfRootKeepsItsCycleAndWhatItReaches)
{
    Fixture& f = GetFixture();
    struct Case
    {
        const char* name;
        std::function<void(ScriptObject*)> hold;
        std::function<void()> drop;
    };
    // These holders live outside the loop because the hold and drop functions capture them by
    // reference and run at different points of an iteration.
    ScriptRef<ScriptObject> nativeRef;
    uint32_t strong = 0;
    ScriptRef<ScriptObject> liveHolder; // an object held from C++ that references the cycle
    const Case cases[] = {
        { "native reference", [&](ScriptObject* o) { nativeRef = ScriptRef<ScriptObject>(o); }, [&] { nativeRef.Reset(); } },
        { "strong handle", [&](ScriptObject* o) { strong = ScriptHandleNew(o, true); }, [&] { ScriptHandleFree(strong); } },
        { "registered static", [&](ScriptObject* o) { s_StaticRoot = ScriptRef<ScriptObject>(o); }, [&] { s_StaticRoot.Reset(); } },
        { "field of a rooted object",
          [&](ScriptObject* o) {
              liveHolder = ScriptObjectNew(f.node);
              Link(liveHolder.Get(), 24, o);
          },
          [&] { liveHolder.Reset(); } },
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        ScriptRef<ScriptObject> a = ScriptObjectNew(f.node), b = ScriptObjectNew(f.node), leaf = ScriptObjectNew(f.node);
        Link(a.Get(), 16, b.Get());
        Link(b.Get(), 16, a.Get());
        Link(b.Get(), 24, leaf.Get());
        Watch wa(a.Get()), wb(b.Get()), wleaf(leaf.Get());
        // The root takes hold of b while the local references still exist, so there is no moment
        // at which the cycle is garbage. Just b is held: a and leaf have to survive by being
        // reached from it.
        k.hold(b.Get());
        a.Reset();
        b.Reset();
        leaf.Reset();
        CollectScriptGarbage();
        EXPECT_TRUE(wa.Alive());
        EXPECT_TRUE(wb.Alive());
        EXPECT_TRUE(wleaf.Alive());
        ScriptRef<ScriptObject> again = ScriptHandleGetTarget(wb.handle);
        ASSERT_TRUE(again);
        EXPECT_EQ(RefField(again.Get(), 24), ScriptHandleGetTarget(wleaf.handle).Get()) << "a kept object keeps its fields";
        // This reference came from the weak handle and is a native root of its own. It must go
        // before drop, or the cycle would survive the second collection for a reason the case does
        // not test.
        again.Reset();
        k.drop();
        CollectScriptGarbage();
        EXPECT_FALSE(wa.Alive());
        EXPECT_FALSE(wb.Alive());
        EXPECT_FALSE(wleaf.Alive());
    }
}

TEST(ScriptCollector, AnObjectOutsideTheCycleLosesOnlyTheCyclesReferences)
{
    Fixture& f = GetFixture();
    ScriptRef<ScriptObject> shared = ScriptObjectNew(f.node);
    {
        ScriptRef<ScriptObject> a = ScriptObjectNew(f.node), b = ScriptObjectNew(f.node);
        Link(a.Get(), 16, b.Get());
        Link(b.Get(), 16, a.Get());
        Link(a.Get(), 24, shared.Get());
        Link(b.Get(), 24, shared.Get());
    }
    // One local reference and one from each member of the cycle make 3. When the cycle is freed
    // its two must be given back exactly once each, leaving 1; a higher count would be a leak and
    // a lower one would destroy an object still in use.
    EXPECT_EQ(shared->GetRefCount(), 3u);
    CollectScriptGarbage();
    EXPECT_EQ(shared->GetRefCount(), 1u);
}

// The same pair dies in two ways. Without the cycle, dropping the references destroys both at once
// and the collection has nothing left to do; with it, the collector finds them. Either way each
// finalizer runs once, and b's running shows that the subclass inherits it.
TEST(ScriptCollector, FinalizersRunOnceWithTheGroupWholeAndWeakHandlesCleared)
{
    ScriptClass* base = FinalizedClass();
    ScriptClass* derived = FinalizedSubclass();
    struct Case { const char* name; bool cycle; };
    const Case cases[] = { { "released", false }, { "collected", true } };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        // Replacing the whole log also drops whatever keep still held and switches revive off, so
        // nothing carries over from an earlier test.
        s_FinalizerLog = {};
        ScriptRef<ScriptObject> a = ScriptObjectNew(base), b = ScriptObjectNew(derived);
        Link(a.Get(), 16, b.Get());
        if (k.cycle)
            Link(b.Get(), 16, a.Get());
        Watch wa(a.Get()), wb(b.Get());
        ScriptObject* pa = a.Get();
        ScriptObject* pb = b.Get();
        a.Reset();
        b.Reset();
        CollectScriptGarbage();
        EXPECT_FALSE(wa.Alive());
        EXPECT_FALSE(wb.Alive());
        std::set<ScriptObject*> finalized(s_FinalizerLog.finalized.begin(), s_FinalizerLog.finalized.end());
        EXPECT_EQ(s_FinalizerLog.finalized.size(), 2u) << "once each";
        EXPECT_EQ(finalized, (std::set<ScriptObject*>{ pa, pb }));
        // The partner check makes sense only for the cycle: without it b was given no partner, so
        // its field is null by design. In a cycle both fields must still be set, which means the
        // collector may not clear references until the finalizers have run.
        if (k.cycle)
        {
            for (bool whole : s_FinalizerLog.partnerWasWhole)
                EXPECT_TRUE(whole) << "a collected object's finalizer still sees its fields";
        }
    }
}

// The collector has to look again after running finalizers, because one of them may have made the
// garbage reachable. Here both are finalized, keep holds one and the other is reached through it,
// so neither may be freed and their links must be intact.
TEST(ScriptCollector, AFinalizerThatRevivesAnObjectKeepsTheGroupAndRunsOnlyOnce)
{
    ScriptClass* base = FinalizedClass();
    s_FinalizerLog = {};
    s_FinalizerLog.revive = true;
    ScriptRef<ScriptObject> a = ScriptObjectNew(base), b = ScriptObjectNew(base);
    Link(a.Get(), 16, b.Get());
    Link(b.Get(), 16, a.Get());
    Watch wa(a.Get());
    ScriptObject* pa = a.Get();
    ScriptObject* pb = b.Get();
    a.Reset();
    b.Reset();
    CollectScriptGarbage();
    // The weak handle was cleared when the object was condemned and stays empty, although the
    // object lives on. Code that holds a weak handle therefore cannot tell revival from
    // destruction.
    EXPECT_FALSE(wa.Alive()) << "weak handles do not follow a revived object";
    ASSERT_TRUE(s_FinalizerLog.keep);
    ScriptObject* kept = s_FinalizerLog.keep.Get();
    // Which of the two is kept depends on the order of finalization, so the test works out the
    // other one instead of assuming it.
    ScriptObject* other = kept == pa ? pb : pa;
    EXPECT_EQ(RefField(kept, 16), other) << "the revived group is untouched";
    EXPECT_EQ(RefField(other, 16), kept);
    s_FinalizerLog.revive = false;
    // With the last outside reference gone the pair is garbage again. Revive is already off, so
    // even a second run of the finalizer could not keep it, and the unchanged log size shows that
    // there was none.
    s_FinalizerLog.keep.Reset();
    const size_t finalizedBefore = s_FinalizerLog.finalized.size();
    CollectScriptGarbage();
    EXPECT_EQ(s_FinalizerLog.finalized.size(), finalizedBefore) << "a finalizer runs once per object";
}

namespace
{
// Both entries share one body, so these counters are what shows which way a call went. The tests
// set them to zero before each call.
int s_PlainRuns = 0;
int s_InvokerRuns = 0;

// One body reached through the invoker or through the plain entry; what it does is chosen per case.
enum class BodyOutcome { kReturns, kRaisesManaged, kFailsNatively };
BodyOutcome s_Outcome = BodyOutcome::kReturns;

// Ends the body in the way s_Outcome asks for: a managed exception, a C++ one, or a normal return.
// Tests set s_Outcome back to kReturns afterwards, because the registered methods keep calling
// this.
void RunBody()
{
    if (s_Outcome == BodyOutcome::kRaisesManaged)
        ScriptRaise(ScriptExceptionFromName(ScriptGetCorlib(), "System", "InvalidOperationException", "update failed"));
    if (s_Outcome == BodyOutcome::kFailsNatively)
        throw std::runtime_error("native update failure");
}
} // namespace

TEST(ScriptRuntime, InvokingForEffectThroughThePlainEntryMatchesTheInvoker)
{
    Fixture& f = GetFixture();
    static ScriptMethod* withPlain = [&] {
        ScriptMethod* m = ScriptAddMethod(f.behaviour, "PlainStep", {}, ScriptType{}, 0, [](void*, void**) {
            ++s_InvokerRuns;
            RunBody();
            return ScriptRef<ScriptObject>();
        });
        // A direct entry that takes just the target and returns nothing, so a call whose result is
        // not wanted can skip the argument array and the result object. It must behave like the
        // invoker in everything else, which is what the cases compare.
        m->plainCall = [](void*) {
            ++s_PlainRuns;
            RunBody();
        };
        return m;
    }();
    static ScriptMethod* invokerOnly = ScriptAddMethod(f.behaviour, "InvokerStep", {}, ScriptType{}, 0, [](void*, void**) {
        ++s_InvokerRuns;
        RunBody();
        return ScriptRef<ScriptObject>();
    });
    struct Case
    {
        BodyOutcome outcome;
        const char* className; // of the exception, or null
        const char* message;
    };
    const Case kCases[] = {
        { BodyOutcome::kReturns, nullptr, nullptr },
        { BodyOutcome::kRaisesManaged, "InvalidOperationException", "update failed" },
        { BodyOutcome::kFailsNatively, "Exception", "native update failure" },
    };
    ScriptRef<ScriptObject> target = ScriptObjectNew(f.behaviour);
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.message ? c.message : "returns");
        s_Outcome = c.outcome;
        // Filled in loop order: the plain entry's stack first, the invoker's second. For a body
        // that returns, the continue below skips this and both stay empty.
        std::string stacks[2];
        int index = 0;
        for (ScriptMethod* method : { withPlain, invokerOnly })
        {
            s_PlainRuns = s_InvokerRuns = 0;
            // A stale exception from an earlier call must not survive a call that returns.
            ScriptRef<ScriptException> exception = ScriptExceptionFromName(ScriptGetCorlib(), "System", "Exception", "stale");
            ScriptRuntimeInvokeForEffect(method, target.Get(), &exception);
            EXPECT_EQ(method == withPlain ? 1 : 0, s_PlainRuns);
            EXPECT_EQ(method == withPlain ? 0 : 1, s_InvokerRuns);
            if (c.className == nullptr)
            {
                EXPECT_FALSE(exception);
                continue;
            }
            ASSERT_TRUE(exception);
            EXPECT_STREQ(c.className, exception->m_Class->name.c_str());
            EXPECT_EQ(c.message, ScriptStringToUtf8(exception->m_Message.Get()));
            stacks[index++] = ScriptStringToUtf8(exception->m_StackTrace.Get());
        }
        if (c.className != nullptr)
        {
            // The stack must name the method even though the plain entry bypasses the invoker, so
            // the runtime has to add the frame on both paths.
            EXPECT_NE(std::string::npos, stacks[0].find("Game.TestBehaviour:PlainStep ()")) << stacks[0];
            EXPECT_NE(std::string::npos, stacks[1].find("Game.TestBehaviour:InvokerStep ()")) << stacks[1];
        }
    }
    s_Outcome = BodyOutcome::kReturns;
    // Without a target the plain entry is not taken: the invoker's refusal is the answer.
    ScriptRef<ScriptException> refused;
    // The null check comes before the choice of entry: a plain entry called with no target would
    // run the body on null, so the call is refused with a NullReferenceException as it would be
    // through the invoker.
    ScriptRuntimeInvokeForEffect(withPlain, nullptr, &refused);
    ASSERT_TRUE(refused);
    EXPECT_STREQ("NullReferenceException", refused->m_Class->name.c_str());
}

TEST(ScriptRuntime, InvokingForABoolThroughThePlainEntryMatchesTheInvoker)
{
    Fixture& f = GetFixture();
    // Static because the bodies are lambdas without captures, and because the methods stay
    // registered on the shared class after this test has returned.
    static bool s_Answer = false;
    static ScriptMethod* withPlain = [&] {
        ScriptMethod* m = ScriptAddMethod(f.behaviour, "PlainMore", {}, ScriptTypeOf(ScriptGetCorlibClasses().boolean), 0,
                                          [](void*, void**) {
                                              ++s_InvokerRuns;
                                              RunBody();
                                              return ScriptValueBox(ScriptGetCorlibClasses().boolean, &s_Answer);
                                          });
        // Returns the bool itself, where the invoker has to box it and the caller unbox it again.
        m->plainBoolCall = [](void*) {
            ++s_PlainRuns;
            RunBody();
            return s_Answer;
        };
        return m;
    }();
    static ScriptMethod* invokerOnly = ScriptAddMethod(f.behaviour, "InvokerMore", {}, ScriptTypeOf(ScriptGetCorlibClasses().boolean), 0,
                                                       [](void*, void**) {
                                                           ++s_InvokerRuns;
                                                           RunBody();
                                                           return ScriptValueBox(ScriptGetCorlibClasses().boolean, &s_Answer);
                                                       });
    struct Case
    {
        BodyOutcome outcome;
        bool answer;
        const char* className; // of the exception, or null
    };
    // The rows that raise set the answer to true, so the false they expect can come only from the
    // exception and not from the body's own answer. The two returning rows check that both values
    // get through unchanged.
    const Case kCases[] = {
        { BodyOutcome::kReturns, true, nullptr },
        { BodyOutcome::kReturns, false, nullptr },
        { BodyOutcome::kRaisesManaged, true, "InvalidOperationException" },
        { BodyOutcome::kFailsNatively, true, "Exception" },
    };
    ScriptRef<ScriptObject> target = ScriptObjectNew(f.behaviour);
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << (c.className ? c.className : "returns") << " " << c.answer);
        s_Outcome = c.outcome;
        s_Answer = c.answer;
        for (ScriptMethod* method : { withPlain, invokerOnly })
        {
            s_PlainRuns = s_InvokerRuns = 0;
            // The exception slot starts with an old exception, so a call that returns has to clear
            // it; otherwise a caller that reuses one variable would take the old failure for a new
            // one.
            ScriptRef<ScriptException> exception = ScriptExceptionFromName(ScriptGetCorlib(), "System", "Exception", "stale");
            const bool result = ScriptRuntimeInvokeBool(method, target.Get(), &exception);
            EXPECT_EQ(method == withPlain ? 1 : 0, s_PlainRuns);
            EXPECT_EQ(method == withPlain ? 0 : 1, s_InvokerRuns);
            // A call that raised answers false, whatever the body would have returned.
            EXPECT_EQ(c.className == nullptr && c.answer, result);
            if (c.className == nullptr)
            {
                EXPECT_FALSE(exception);
                continue;
            }
            ASSERT_TRUE(exception);
            EXPECT_STREQ(c.className, exception->m_Class->name.c_str());
        }
    }
    s_Outcome = BodyOutcome::kReturns;
    ScriptRef<ScriptException> refused;
    // A refused call also answers false, so false alone does not tell "no" from "failed"; the
    // exception slot has to be checked for that.
    EXPECT_FALSE(ScriptRuntimeInvokeBool(withPlain, nullptr, &refused));
    ASSERT_TRUE(refused);
    EXPECT_STREQ("NullReferenceException", refused->m_Class->name.c_str());
}
