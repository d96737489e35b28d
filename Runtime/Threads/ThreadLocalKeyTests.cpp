/*
 * Checks that a key holds a separate pointer for each thread, using a second thread that reads and
 * then stores under the same key, and that the typed view returns the pointer it was given.
 */
#include "Runtime/Threads/ThreadLocalKey.h"

#include "Runtime/Threads/Thread.h"

#include <gtest/gtest.h>

namespace
{
struct KeyProbe
{
    ThreadLocalKey* key;
    void* seen;
    int own;
};

void* UseKeyOnOtherThread(void* data)
{
    KeyProbe* probe = static_cast<KeyProbe*>(data);
    // Read before the store, to catch a value leaking in from the creating thread.
    probe->seen = probe->key->GetValue();
    probe->key->SetValue(&probe->own);
    return probe->key->GetValue();
}
}

TEST(ThreadLocalKeyTest, EachThreadHasItsOwnValue)
{
    ThreadLocalKey key;
    EXPECT_EQ(nullptr, key.GetValue());
    int mine = 0;
    key.SetValue(&mine);

    // seen starts as &mine, so a null found later must come from the other thread's read.
    KeyProbe probe{ &key, &mine, 0 };
    Thread thread;
    thread.Run(&UseKeyOnOtherThread, &probe);
    thread.WaitForExit();
    EXPECT_EQ(nullptr, probe.seen);              // a new thread starts empty
    EXPECT_EQ(&probe.own, thread.GetExitValue()); // and keeps what it stored
    EXPECT_EQ(&mine, key.GetValue());            // ours is untouched
    key.SetValue(nullptr);
}

TEST(ThreadLocalKeyTest, TypedValueRoundTrips)
{
    ThreadLocalValue<int> value;
    EXPECT_EQ(nullptr, value.Get());
    int x = 7;
    value.Set(&x);
    EXPECT_EQ(&x, value.Get());
    value.Set(nullptr);
}
