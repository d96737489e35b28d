// The array helpers the bindings share: an element of an array of managed objects read and
// replaced through its reference slot, each slot owning one reference.
#include "Runtime/Bindings/BindingsTestSupport.h"

using namespace bindingstest;

TEST(BindingsCommon, AnObjectArraysSlotsHoldOneReferenceEachAndReadBackTheirObject)
{
    BindingsScope scope;
    ScriptRef<ScriptArray> array = ScriptArrayNew(ScriptGetCorlibClasses().string, 3);
    ScriptRef<ScriptString> first = ScriptStringNew("first");
    ScriptRef<ScriptString> second = ScriptStringNew("second");
    const uint32_t alone = first->GetRefCount();
    SetScriptingArrayElement(array.Get(), 1, first.Get());
    EXPECT_EQ(first->GetRefCount(), alone + 1);
    struct Case
    {
        size_t index;
        ScriptObject* expected;
    };
    for (const Case& c : { Case{ 0, nullptr }, Case{ 1, first.Get() }, Case{ 2, nullptr } })
    {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(GetScriptingArrayObject(array.Get(), c.index), c.expected);
        EXPECT_EQ(*GetScriptingArrayObjectPtr(array.Get(), c.index), c.expected);
    }
    // Element i lies at +32 + 8i from the array's start.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(GetScriptingArrayObjectPtr(array.Get(), 2)) - reinterpret_cast<uint8_t*>(array.Get()), 48);
    SetScriptingArrayElement(array.Get(), 1, first.Get());
    EXPECT_EQ(first->GetRefCount(), alone + 1) << "storing an element into its own slot keeps one reference";
    SetScriptingArrayElement(array.Get(), 1, second.Get());
    EXPECT_EQ(first->GetRefCount(), alone);
    EXPECT_EQ(GetScriptingArrayObject(array.Get(), 1), second.Get());
    SetScriptingArrayElement(array.Get(), 1, nullptr);
    EXPECT_EQ(GetScriptingArrayObject(array.Get(), 1), nullptr);
    EXPECT_EQ(second->GetRefCount(), alone);
}
