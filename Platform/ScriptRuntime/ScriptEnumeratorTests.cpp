/*
 * Tests the enumerator both through the methods a host finds by name and through the direct C++
 * functions. Small coroutines yield values, fail after one step or dispose themselves, and the
 * tests check the values seen, the exception raised and the state afterwards. They also check that
 * dropping an unfinished enumerator releases the value it was holding.
 */
#include "Platform/ScriptRuntime/ScriptEnumerator.h"

#include <gtest/gtest.h>

namespace
{
// Yields twice per number, so CountTo(2) gives 1, null, 2, null, and CountTo(0) finishes on the
// first resume without a value.
ScriptCoroutine CountTo(int n)
{
    for (int i = 1; i <= n; ++i)
    {
        co_yield ScriptValueBox(ScriptGetCorlibClasses().int32, &i);
        co_yield nullptr; // a plain "wait one frame"
    }
}

// The raise happens on the second resume, so the first value must arrive before the failure does.
ScriptCoroutine FailAfterOne()
{
    co_yield ScriptStringNew("first");
    ScriptRaise(ScriptExceptionFromName(ScriptGetCorlib(), "System", "InvalidOperationException", "late"));
}

// Reads every step through the methods found by name, as the host does.
std::vector<std::string> Drive(ScriptEnumerator* e, ScriptRef<ScriptException>* exception)
{
    ScriptMethod* moveNext = ScriptClassGetMethod(e->m_Class, "MoveNext", 0);
    ScriptMethod* current = ScriptClassGetMethod(e->m_Class, "get_Current", 0);
    std::vector<std::string> steps;
    // The bound ends the loop even if MoveNext were to keep answering true.
    for (int guard = 0; guard < 100; ++guard)
    {
        ScriptRef<ScriptObject> more = ScriptRuntimeInvoke(moveNext, e, nullptr, exception);
        // A raised exception leaves no result, so the null test has to come before the unboxing.
        if (!more || !*static_cast<bool*>(ScriptObjectUnbox(more.Get())))
            break;
        ScriptRef<ScriptObject> value = ScriptRuntimeInvoke(current, e, nullptr, nullptr);
        if (!value)
            steps.push_back("null");
        else if (value->m_Class == ScriptGetCorlibClasses().string)
            steps.push_back(ScriptStringToUtf8(static_cast<ScriptString*>(value.Get())));
        else
            steps.push_back(std::to_string(*static_cast<int32_t*>(ScriptObjectUnbox(value.Get()))));
    }
    return steps;
}
} // namespace

TEST(ScriptEnumerator, YieldsEachValueThenEndsOrRaises)
{
    // make is a plain function pointer, which the captureless lambdas convert to, so each case
    // starts a fresh coroutine.
    struct Case { const char* name; ScriptCoroutine (*make)(); std::vector<std::string> steps; const char* message; };
    const Case cases[] = {
        { "counts", [] { return CountTo(2); }, { "1", "null", "2", "null" }, nullptr },
        { "empty", [] { return CountTo(0); }, {}, nullptr },
        { "raises", [] { return FailAfterOne(); }, { "first" }, "late" },
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        ScriptRef<ScriptEnumerator> e = k.make().ToEnumerator();
        EXPECT_TRUE(ScriptClassIsSubclassOf(e->m_Class, ScriptGetCorlibClasses().ienumerator, true));
        ScriptRef<ScriptException> exception;
        EXPECT_EQ(Drive(e.Get(), &exception), k.steps);
        if (k.message)
        {
            ASSERT_TRUE(exception);
            EXPECT_EQ(ScriptStringToUtf8(exception->m_Message.Get()), k.message);
        }
        else
            EXPECT_FALSE(exception);
        // After a failure the frame is already freed, while after a normal end it still sits at
        // its final suspend; both must answer false.
        EXPECT_FALSE(ScriptEnumeratorMoveNext(e.Get())) << "a finished enumerator stays finished";
    }
}

TEST(ScriptEnumerator, DroppingAnUnfinishedEnumeratorReleasesItsCurrentValue)
{
    ScriptRef<ScriptEnumerator> e = CountTo(5).ToEnumerator();
    ASSERT_TRUE(ScriptEnumeratorMoveNext(e.Get()));
    ScriptRef<ScriptObject> current = ScriptEnumeratorCurrent(e.Get());
    uint32_t weak = ScriptHandleNewWeak(current.Get());
    // Drops the test's own reference, leaving the enumerator's promise as the holder, so the weak
    // handle must still find the object until e is released.
    current.Reset();
    EXPECT_TRUE(ScriptHandleGetTarget(weak));
    e.Reset();
    EXPECT_FALSE(ScriptHandleGetTarget(weak));
    ScriptHandleFree(weak);
}

namespace
{
// Lets the coroutine reach its own enumerator, which does not exist yet when the coroutine is
// created.
ScriptEnumerator* s_SelfDisposing = nullptr;
int s_StepsAfterDispose = 0;
ScriptCoroutine DisposesItself()
{
    co_yield nullptr;
    ScriptEnumeratorDispose(s_SelfDisposing);
    co_yield nullptr; // the step in which it disposed still reaches its yield
    ++s_StepsAfterDispose;
}
} // namespace

// A routine cannot start over (Reset raises the runtime's not-supported failure) and disposing
// it ends it: through the interface methods the host calls by name, and from inside its own step.
TEST(ScriptEnumerator, ResetIsRefusedAndDisposeEndsTheRoutine)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptRef<ScriptEnumerator> e = CountTo(5).ToEnumerator();
    // Resolves the interface's abstract method to the implementation on the object, the way a
    // caller that knows just the interface would.
    ScriptMethod* reset = ScriptObjectGetVirtualMethod(e.Get(), ScriptClassGetMethod(c.ienumerator, "Reset", 0));
    ScriptMethod* dispose = ScriptObjectGetVirtualMethod(e.Get(), ScriptClassGetMethod(c.idisposable, "Dispose", 0));
    ASSERT_NE(reset, nullptr);
    ASSERT_NE(dispose, nullptr);
    ASSERT_TRUE(ScriptEnumeratorMoveNext(e.Get()));

    ScriptRef<ScriptException> exception;
    ScriptRuntimeInvoke(reset, e.Get(), nullptr, &exception);
    ASSERT_TRUE(exception);
    EXPECT_EQ(exception->m_Class, ScriptClassFromName(ScriptGetCorlib(), "System", "NotSupportedException"));
    EXPECT_TRUE(ScriptEnumeratorMoveNext(e.Get())) << "a refused reset leaves the routine where it was";

    exception.Reset();
    ScriptRuntimeInvoke(dispose, e.Get(), nullptr, &exception);
    EXPECT_FALSE(exception);
    EXPECT_FALSE(ScriptEnumeratorMoveNext(e.Get()));
    EXPECT_FALSE(ScriptEnumeratorCurrent(e.Get()));
    ScriptRuntimeInvoke(dispose, e.Get(), nullptr, &exception); // twice is harmless
    EXPECT_FALSE(exception);

    ScriptRef<ScriptEnumerator> self = DisposesItself().ToEnumerator();
    s_SelfDisposing = self.Get();
    s_StepsAfterDispose = 0;
    EXPECT_TRUE(ScriptEnumeratorMoveNext(self.Get()));
    // This step reaches its second yield, but MoveNext then carries out the pending dispose and
    // answers false. The counter stays 0 because the code after that yield is not resumed.
    EXPECT_FALSE(ScriptEnumeratorMoveNext(self.Get())) << "disposed in its own step, the routine ends with that step";
    EXPECT_FALSE(ScriptEnumeratorMoveNext(self.Get()));
    EXPECT_EQ(s_StepsAfterDispose, 0);
    s_SelfDisposing = nullptr;
}
