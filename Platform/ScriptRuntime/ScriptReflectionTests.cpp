// Delegates, attribute instances, the default binder, type names and lookup, stack frames, the
// unhandled-exception event and composite formatting.
#include "Platform/ScriptRuntime/ScriptRuntime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scriptreflectiontests
{
struct Listener : ScriptObject
{
    int32_t calls;
};

std::vector<std::string>& Trace()
{
    static std::vector<std::string> trace;
    return trace;
}

struct Classes
{
    ScriptImage* image;
    ScriptClass* listener;
    ScriptClass* derivedListener;
    ScriptClass* callback;    // void (Int32)
    ScriptClass* objectCallback; // void (Object)
    ScriptMethod* onValue;    // Listener.OnValue(Int32)
    ScriptMethod* onOther;    // Listener.OnOther(Int32)
    ScriptMethod* onObject;   // Listener.OnObject(Object)
    ScriptMethod* onFloat;    // Listener.OnFloat(Single)
    ScriptMethod* thrower;    // Listener.Throw(Int32)
    ScriptClass* orderAttribute; // an attribute carrying an Int32 at +16
    ScriptClass* markAttribute;
};

ScriptMethod* AddTracing(ScriptClass* klass, const char* name, ScriptClass* parameter)
{
    std::string label = name;
    return ScriptAddMethod(klass, name, { ScriptTypeOf(parameter) }, ScriptTypeOf(ScriptGetCorlibClasses().voidClass), 0,
                           [label](void* target, void** args) {
                               ++static_cast<Listener*>(target)->calls;
                               std::string text = label;
                               if (args[0] != nullptr && label != "OnObject")
                                   text += ":" + std::to_string(*static_cast<int32_t*>(args[0]));
                               Trace().push_back(text);
                               return ScriptRef<ScriptObject>();
                           });
}

Classes& Get()
{
    static Classes c = [] {
        Classes x{};
        const ScriptCorlibClasses& core = ScriptGetCorlibClasses();
        x.image = ScriptRegisterImage("ReflectionTests.dll");
        x.listener = ScriptRegisterClass(x.image, "Tests", "Listener", nullptr, int32_t(sizeof(Listener)));
        x.derivedListener = ScriptRegisterClass(x.image, "Tests", "DerivedListener", x.listener, int32_t(sizeof(Listener)));
        x.onValue = AddTracing(x.listener, "OnValue", core.int32);
        x.onOther = AddTracing(x.listener, "OnOther", core.int32);
        x.onObject = AddTracing(x.listener, "OnObject", core.object);
        x.onFloat = AddTracing(x.listener, "OnFloat", core.single);
        x.thrower = ScriptAddMethod(x.listener, "Throw", { ScriptTypeOf(core.int32) }, ScriptTypeOf(core.voidClass), 0,
                                    [](void*, void**) -> ScriptRef<ScriptObject> {
                                        ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().invalidOperationException, "no", nullptr));
                                    });
        x.callback = ScriptRegisterDelegateType(x.image, "Tests", "IntCallback", { ScriptTypeOf(core.int32) }, ScriptTypeOf(core.voidClass));
        x.objectCallback =
            ScriptRegisterDelegateType(x.image, "Tests", "ObjectCallback", { ScriptTypeOf(core.object) }, ScriptTypeOf(core.voidClass));
        x.orderAttribute = ScriptRegisterClass(x.image, "Tests", "OrderAttribute", core.attribute, 24);
        x.markAttribute = ScriptRegisterClass(x.image, "Tests", "MarkAttribute", core.attribute, 16);
        return x;
    }();
    return c;
}

ScriptRef<ScriptObject> NewListener(ScriptClass* klass = nullptr)
{
    return ScriptObjectNew(klass ? klass : Get().listener);
}

void Invoke(ScriptDelegate* d, int32_t value)
{
    void* args[] = { &value };
    ScriptDelegateInvoke(d, args);
}

std::string Raised(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (const ScriptExceptionError& e)
    {
        return ScriptExceptionTypeName(e.GetException().Get()) + ": " + ScriptStringToUtf8(e.GetException()->m_Message.Get());
    }
    return "";
}

TEST(ScriptDelegates, CombinationRunsInOrderAndRemovalTakesTheLastOccurrence)
{
    Classes& c = Get();
    ScriptRef<ScriptObject> a = NewListener(), b = NewListener();
    ScriptRef<ScriptDelegate> da = ScriptDelegateCreate(c.callback, a.Get(), c.onValue);
    ScriptRef<ScriptDelegate> db = ScriptDelegateCreate(c.callback, b.Get(), c.onOther);
    ScriptRef<ScriptDelegate> all = ScriptDelegateCombine(ScriptDelegateCombine(ScriptDelegateCombine(da.Get(), db.Get()).Get(), da.Get()).Get(), nullptr);
    ASSERT_EQ(ScriptDelegateInvocationCount(all.Get()), 3u);
    EXPECT_EQ(all->m_Target.Get(), a.Get()); // the last member's
    EXPECT_EQ(all->m_Method, c.onValue);
    Trace().clear();
    Invoke(all.Get(), 7);
    EXPECT_EQ(Trace(), (std::vector<std::string>{ "OnValue:7", "OnOther:7", "OnValue:7" }));

    ScriptRef<ScriptDelegate> removed = ScriptDelegateRemove(all.Get(), da.Get());
    Trace().clear();
    Invoke(removed.Get(), 1);
    EXPECT_EQ(Trace(), (std::vector<std::string>{ "OnValue:1", "OnOther:1" }));
    // A delegate equal by target and method counts as the same member.
    ScriptRef<ScriptDelegate> sameAsB = ScriptDelegateCreate(c.callback, b.Get(), c.onOther);
    ScriptRef<ScriptDelegate> onlyA = ScriptDelegateRemove(removed.Get(), sameAsB.Get());
    EXPECT_EQ(ScriptDelegateInvocationCount(onlyA.Get()), 1u);
    EXPECT_EQ(ScriptDelegateRemove(onlyA.Get(), da.Get()).Get(), nullptr);
    // Removing what is absent changes nothing.
    EXPECT_EQ(ScriptDelegateRemove(onlyA.Get(), db.Get()).Get(), onlyA.Get());
}

TEST(ScriptDelegates, CreationChecksTheSignatureAndAnExceptionEndsTheRun)
{
    Classes& c = Get();
    ScriptRef<ScriptObject> a = NewListener();
    EXPECT_EQ(Raised([&] { ScriptDelegateCreate(c.callback, a.Get(), c.onFloat); }),
              "System.ArgumentException: Cannot bind to the target method because its signature is not compatible with that of the delegate type.");
    EXPECT_EQ(Raised([&] { ScriptDelegateCreate(c.callback, nullptr, c.onValue); }).rfind("System.ArgumentException", 0), 0u);
    EXPECT_EQ(Raised([&] { ScriptDelegateCreate(c.callback, a.Get(), nullptr); }).rfind("System.ArgumentNullException", 0), 0u);
    // A method taking Object fits a delegate passing any reference, not the other way round.
    EXPECT_EQ(Raised([&] { ScriptDelegateCreate(c.objectCallback, a.Get(), c.onObject); }), "");

    ScriptRef<ScriptDelegate> chain = ScriptDelegateCombine(ScriptDelegateCreate(c.callback, a.Get(), c.thrower).Get(),
                                                            ScriptDelegateCreate(c.callback, a.Get(), c.onValue).Get());
    Trace().clear();
    EXPECT_EQ(Raised([&] { Invoke(chain.Get(), 3); }), "System.InvalidOperationException: no");
    EXPECT_TRUE(Trace().empty());
    // The registered Invoke of the type runs the delegate.
    ScriptRef<ScriptDelegate> single = ScriptDelegateCreate(c.callback, a.Get(), c.onValue);
    int32_t value = 5;
    void* args[] = { &value };
    Trace().clear();
    ScriptRef<ScriptException> exception;
    ScriptRuntimeInvoke(ScriptDelegateTypeInvokeMethod(c.callback), single.Get(), args, &exception);
    EXPECT_FALSE(exception);
    EXPECT_EQ(Trace(), std::vector<std::string>{ "OnValue:5" });
}

TEST(ScriptDelegates, AnUnhandledExceptionReachesTheDomainHandlers)
{
    Classes& c = Get();
    const ScriptCorlibClasses& core = ScriptGetCorlibClasses();
    ScriptRef<ScriptObject> seen;
    static ScriptObject* s_Seen = nullptr;
    ScriptClass* host = ScriptRegisterClass(c.image, "Tests", "UnhandledHost", nullptr, 16);
    ScriptMethod* handler = ScriptAddMethod(host, "OnUnhandled", { ScriptTypeOf(core.object), ScriptTypeOf(core.unhandledExceptionEventArgs) },
                                            ScriptTypeOf(core.voidClass), kScriptMethodStatic, [](void*, void** args) {
                                                ScriptObject* e = static_cast<ScriptObject*>(args[1]);
                                                s_Seen = *reinterpret_cast<ScriptObject**>(reinterpret_cast<char*>(e) + 16);
                                                return ScriptRef<ScriptObject>();
                                            });
    ScriptRef<ScriptException> exception = ScriptExceptionNew(core.argumentException, "outer", nullptr);
    EXPECT_FALSE(ScriptReportUnhandledException(exception.Get()));
    ScriptRef<ScriptDelegate> d = ScriptDelegateCreate(core.unhandledExceptionEventHandler, nullptr, handler);
    ScriptDomainAddUnhandledExceptionHandler(d.Get());
    EXPECT_TRUE(ScriptReportUnhandledException(exception.Get()));
    EXPECT_EQ(s_Seen, exception.Get());
    ScriptDomainRemoveUnhandledExceptionHandler(d.Get());
    s_Seen = nullptr;
    EXPECT_FALSE(ScriptReportUnhandledException(exception.Get()));
    EXPECT_EQ(s_Seen, nullptr);
}

TEST(ScriptReflection, AttributesComeWithTheirArgumentsOwnThenInherited)
{
    Classes& c = Get();
    ScriptClass* base = ScriptRegisterClass(c.image, "Tests", "AttributedBase", nullptr, 16);
    ScriptClass* derived = ScriptRegisterClass(c.image, "Tests", "AttributedDerived", base, 16);
    auto order = [&](int32_t value) {
        ScriptRef<ScriptObject> a = ScriptObjectNew(c.orderAttribute);
        *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(a.Get()) + 16) = value;
        return a;
    };
    ScriptClassAddCustomAttribute(base, order(-100).Get());
    derived->attributes.push_back(c.markAttribute); // listed by class only
    ScriptClassAddCustomAttribute(derived, order(7).Get());

    ScriptRef<ScriptArray> own = ScriptClassGetCustomAttributes(derived, c.orderAttribute, false);
    ASSERT_EQ(ScriptArrayLength(own.Get()), 1u);
    EXPECT_EQ(*reinterpret_cast<int32_t*>(reinterpret_cast<char*>(own->At<ScriptObject*>(0)) + 16), 7);
    ScriptRef<ScriptArray> inherited = ScriptClassGetCustomAttributes(derived, c.orderAttribute, true);
    ASSERT_EQ(ScriptArrayLength(inherited.Get()), 2u);
    EXPECT_EQ(*reinterpret_cast<int32_t*>(reinterpret_cast<char*>(inherited->At<ScriptObject*>(1)) + 16), -100);
    ScriptRef<ScriptArray> marks = ScriptClassGetCustomAttributes(derived, c.markAttribute, true);
    ASSERT_EQ(ScriptArrayLength(marks.Get()), 1u);
    EXPECT_EQ(marks->At<ScriptObject*>(0)->m_Class, c.markAttribute);
    EXPECT_EQ(ScriptArrayLength(ScriptClassGetCustomAttributes(base, c.markAttribute, true).Get()), 0u);
    EXPECT_TRUE(ScriptClassHasAttribute(base, c.orderAttribute));
}

TEST(ScriptReflection, TheBinderPrefersExactParametersAndFindsOnlyTheClassesOwnInstanceMethods)
{
    Classes& c = Get();
    const ScriptCorlibClasses& core = ScriptGetCorlibClasses();
    ScriptClass* k = ScriptRegisterClass(c.image, "Tests", "Bound", nullptr, 16);
    ScriptMethod* byObject = AddTracing(k, "Set", core.object);
    ScriptMethod* byInt = AddTracing(k, "Set", core.int32);
    ScriptAddMethod(k, "Static", { ScriptTypeOf(core.int32) }, ScriptTypeOf(core.voidClass), kScriptMethodStatic, nullptr);
    ScriptClass* sub = ScriptRegisterClass(c.image, "Tests", "BoundSub", k, 16);
    struct Case
    {
        ScriptClass* klass;
        const char* name;
        std::vector<ScriptClass*> args;
        ScriptMethod* expected;
    } cases[] = {
        { k, "Set", { core.int32 }, byInt },
        { k, "Set", { core.single }, byObject }, // a number goes to the Object parameter
        { k, "Set", { c.listener }, byObject },
        { k, "Set", {}, nullptr },
        { k, "Static", { core.int32 }, nullptr },
        { sub, "Set", { core.int32 }, nullptr }, // declared on the base only
    };
    for (const Case& t : cases)
    {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(ScriptClassBindInstanceMethod(t.klass, t.name, t.args), t.expected);
    }
    EXPECT_TRUE(ScriptClassIsPrimitive(core.single));
    EXPECT_FALSE(ScriptClassIsPrimitive(core.string));
    EXPECT_FALSE(ScriptClassIsPrimitive(c.listener));
}

TEST(ScriptReflection, TypesAreNamedAndFoundByQualifiedName)
{
    Classes& c = Get();
    ScriptClass* nested = ScriptRegisterClass(c.image, "Tests", "Inner", nullptr, 16, c.listener);
    EXPECT_EQ(ScriptClassGetFullName(nested), "Tests.Listener+Inner");
    EXPECT_EQ(ScriptClassGetAssemblyQualifiedName(c.listener),
              "Tests.Listener, ReflectionTests, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
    struct Case
    {
        const char* name;
        ScriptClass* expected;
    } cases[] = {
        { "Tests.Listener, ReflectionTests", c.listener },
        { "Tests.Listener, ReflectionTests, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null", c.listener },
        { "Tests.Listener+Inner, ReflectionTests", nested },
        { "Tests.Listener", nullptr }, // no assembly: the core library only
        { "System.Int32", ScriptGetCorlibClasses().int32 },
        { "Tests.Missing, ReflectionTests", nullptr },
        { "Tests.Listener, NoSuchAssembly", nullptr },
        { "", nullptr },
    };
    for (const Case& t : cases)
    {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(ScriptClassFromQualifiedName(t.name), t.expected);
    }
}

TEST(ScriptReflection, FramesRecordTheInvokedMethodsInnermostFirst)
{
    Classes& c = Get();
    const ScriptCorlibClasses& core = ScriptGetCorlibClasses();
    ScriptClass* k = ScriptRegisterClass(c.image, "Tests", "Framed", nullptr, 16);
    static std::vector<ScriptStackFrame> s_Frames;
    ScriptMethod* inner = ScriptAddMethod(k, "Inner", {}, ScriptTypeOf(core.voidClass), kScriptMethodStatic, [](void*, void**) {
        ScriptFrameScope own(nullptr, "Assets/Framed.cs", 42);
        s_Frames = ScriptGetStackFrames(0);
        return ScriptRef<ScriptObject>();
    });
    inner->sourceFile = "Assets/Inner.cs";
    inner->sourceLine = 9;
    ScriptMethod* outer = ScriptAddMethod(k, "Outer", {}, ScriptTypeOf(core.voidClass), kScriptMethodStatic, [inner](void*, void**) {
        ScriptRuntimeInvoke(inner, nullptr, nullptr, nullptr);
        return ScriptRef<ScriptObject>();
    });
    ScriptRuntimeInvoke(outer, nullptr, nullptr, nullptr);
    ASSERT_EQ(s_Frames.size(), 3u);
    EXPECT_EQ(s_Frames[0].method, nullptr);
    EXPECT_EQ(s_Frames[0].file, "Assets/Framed.cs");
    EXPECT_EQ(s_Frames[0].line, 42);
    EXPECT_EQ(s_Frames[1].method, inner);
    EXPECT_EQ(s_Frames[1].file, "Assets/Inner.cs");
    EXPECT_EQ(s_Frames[1].line, 9);
    EXPECT_EQ(s_Frames[2].method, outer);
    EXPECT_EQ(s_Frames[2].file, "");
    EXPECT_TRUE(ScriptGetStackFrames(0).empty());
}

TEST(ScriptText, CompositeFormattingAndToString)
{
    const ScriptCorlibClasses& core = ScriptGetCorlibClasses();
    auto box = [](ScriptClass* k, auto value) { return ScriptValueBox(k, &value); };
    std::vector<ScriptRef<ScriptObject>> held = {
        box(core.single, 1.5f), box(core.int32, -42), box(core.single, 0.1f), box(core.doubleClass, 1e-5),
        ScriptRef<ScriptObject>(ScriptStringNew("text").Get()), box(core.boolean, uint8_t(1)), box(core.single, 2.75f),
    };
    std::vector<ScriptObject*> args;
    for (auto& h : held)
        args.push_back(h.Get());
    struct Case
    {
        const char* format;
        const char* expected;
    } cases[] = {
        { "({0}, {1})", "(1.5, -42)" },
        { "{2} {3}", "0.1 1E-05" },
        { "[{4}] {5}", "[text] True" },
        { "{6:F1}|{1:D5}|{1,6}|{1,-6}|", "2.8|-00042|   -42|-42   |" },
        { "{{{0}}}", "{1.5}" },
        { "{0:F3}", "1.500" },
    };
    for (const Case& t : cases)
    {
        SCOPED_TRACE(t.format);
        ScriptRef<ScriptString> out = ScriptStringFormat(ScriptStringNew(t.format).Get(), args.data(), args.size());
        EXPECT_EQ(ScriptStringToUtf8(out.Get()), t.expected);
    }
    for (const char* bad : { "{7}", "{0", "}", "{x}", "{0:Q}" })
    {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Raised([&] { ScriptStringFormat(ScriptStringNew(bad).Get(), args.data(), args.size()); }).rfind("System.FormatException", 0), 0u);
    }
    EXPECT_EQ(ScriptStringToUtf8(ScriptObjectToString(NewListener().Get()).Get()), "Tests.Listener");
    EXPECT_EQ(ScriptObjectToString(nullptr).Get(), nullptr);
}

TEST(ScriptRuntime, ExceptionsCarryTheirInnerExceptionAndAMemberAccessOnNullRaises)
{
    const ScriptCorlibClasses& core = ScriptGetCorlibClasses();
    ScriptRef<ScriptException> inner = ScriptExceptionNew(core.formatException, "inner", nullptr);
    ScriptRef<ScriptException> outer = ScriptExceptionNew(core.argumentException, "outer", inner.Get());
    EXPECT_EQ(outer->m_InnerException.Get(), inner.Get());
    EXPECT_EQ(ScriptExceptionTypeName(outer.Get()), "System.ArgumentException");
    const ScriptField* field = ScriptClassGetField(core.exception, "_innerException");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->offset, ScriptException::kInnerExceptionOffset);
    ScriptRef<ScriptString> none;
    EXPECT_EQ(Raised([&] { (void)none->m_Length; }), "System.NullReferenceException: ");
}

} // namespace scriptreflectiontests
