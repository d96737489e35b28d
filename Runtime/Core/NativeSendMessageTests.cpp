/*
 * Exercises the send-message queue against a fake script host built from captureless lambdas. Each
 * test queues messages, calls DeliverNativeSendMessages, and compares what the host recorded, or
 * what the console captured, with the expected text. The fake host turns arguments into FakeValue
 * trees, and RecordingSend stores their printed form in g_Received before the queue releases them.
 * The recorder, the release counter and the installed delivery are globals, so the fixture resets
 * them before each test and uninstalls the host afterwards.
 */
#include "Runtime/Core/NativeSendMessage.h"

#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace nativesendmessagetests_detail
{
// Script values of the fake host: a tree that prints itself.
struct FakeValue
{
    // Holds a type letter followed by the value: "i7" for integer 7, "sgo" for the text "go".
    // Arrays leave it empty.
    std::string text;
    // An array owns its elements, so deleting the root frees the whole tree, which matches the
    // host rule that elements belong to their array.
    std::vector<std::unique_ptr<FakeValue>> children;
    bool isArray = false;
    // Recursive. A comma follows each element, the last included, so an array holding 7 prints
    // "[i7,]" and one holding a null element prints "[null,]".
    std::string Describe() const
    {
        if (!isArray)
            return text;
        std::string s = "[";
        for (const auto& c : children)
            s += (c ? c->Describe() : "null") + ",";
        return s + "]";
    }
};

struct Received
{
    std::string object, method, value;
};
std::vector<Received> g_Received;
// Counts calls of releaseValue, not freed nodes: an array with its elements adds one.
int g_Released = 0;
// Only its address matters, as the opaque game-object handle that findGameObject returns.
int g_Receiver = 1; // the one game object, "Receiver" or "/Receiver"

// The callbacks are plain function pointers, so the lambdas capture nothing and reach their state
// through globals. Only the send callback varies between tests.
void InstallFakeHost(bool (*send)(void*, const char*, void*))
{
    NativeMessageDelivery d;
    d.findGameObject = [](const char* path) -> void* {
        const std::string p = path;
        return (p == "Receiver" || p == "/Receiver") ? &g_Receiver : nullptr;
    };
    d.sendMessageToScripts = send;
    d.boxInt32 = [](int32_t v) -> void* { auto* f = new FakeValue; f->text = "i" + std::to_string(v); return f; };
    // Keeps one decimal by scaling and truncating: 1.5 becomes "f15".
    d.boxSingle = [](float v) -> void* { auto* f = new FakeValue; f->text = "f" + std::to_string(int(v * 10)); return f; };
    d.newString = [](const char* utf8, int32_t length) -> void* { auto* f = new FakeValue; f->text = "s" + std::string(utf8, length); return f; };
    d.newObjectArray = [](int32_t length) -> void* { auto* f = new FakeValue; f->isArray = true; f->children.resize(length); return f; };
    // The array takes ownership of the element here, so an element must not also be passed to
    // releaseValue, or it would be deleted twice.
    d.setArrayElement = [](void* array, int32_t index, void* value) {
        static_cast<FakeValue*>(array)->children[index].reset(static_cast<FakeValue*>(value));
    };
    d.releaseValue = [](void* value) { ++g_Released; delete static_cast<FakeValue*>(value); };
    SetNativeMessageDelivery(d);
}

// The method name "Missing" plays an object without a receiver: nothing is recorded and false
// makes delivery report it. The value is described at once, because delivery releases it after
// this call.
bool RecordingSend(void*, const char* method, void* value)
{
    if (std::string(method) == "Missing")
        return false;
    g_Received.push_back({ "Receiver", method, value ? static_cast<FakeValue*>(value)->Describe() : "null" });
    return true;
}

// Builds an argument with depth arrays of one element each around the integer 7, so Nested(2)
// converts to "[[i7,],]" and spans three levels.
NativeMessageArgument Nested(int depth)
{
    NativeMessageArgument a;
    if (depth == 0)
    {
        a.type = kNativeArgumentInteger;
        a.intValue = 7;
        return a;
    }
    a.type = kNativeArgumentArray;
    a.childCount = 1;
    a.children = static_cast<NativeMessageArgument*>(AllocateMemory(sizeof(NativeMessageArgument), 16, kMemDefault, 0, __FILE__, __LINE__));
    // The memory is raw, so the child is constructed in place. The struct copy is shallow: the
    // inner children pointer passes to the new object and the temporary does not free it, which
    // leaves one owner.
    new (a.children) NativeMessageArgument(Nested(depth - 1));
    return a;
}

struct Fixture : testing::Test
{
    void SetUp() override
    {
        g_Received.clear();
        g_Released = 0;
        InstallFakeHost(&RecordingSend);
    }
    // An empty delivery has only null callbacks, so no later test runs against this fake host by
    // accident.
    void TearDown() override { SetNativeMessageDelivery(NativeMessageDelivery()); }
};
} // namespace nativesendmessagetests_detail

using namespace nativesendmessagetests_detail;
using NativeSendMessageTest = Fixture;

TEST_F(NativeSendMessageTest, DeliversOrReportsEachMessageOnce)
{
    struct Case
    {
        const char* object;
        const char* method;
        const char* message;
        std::string console;
        bool received;
    };
    // Null names are expected to be reported like empty ones, which leaves two spaces in the
    // console text.
    const Case cases[] = {
        { "Receiver", "OnPicked", "photo.png", "", true },
        { "/Receiver", "OnPicked", "", "", true },
        { "Nobody", "OnPicked", "x", "SendMessage: object Nobody not found!\n", false },
        { "", "OnPicked", "x", "SendMessage: object  not found!\n", false },
        { nullptr, nullptr, nullptr, "SendMessage: object  not found!\n", false },
        { "Receiver", "Missing", "x", "SendMessage: object Receiver does not have receiver for function Missing!\n", false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.object ? c.object : "(null)");
        g_Received.clear();
        ConsoleCapture console;
        NativeSendMessage(c.object, c.method, c.message);
        DeliverNativeSendMessages();
        EXPECT_EQ(console.Text(), c.console);
        ASSERT_EQ(g_Received.size(), c.received ? 1u : 0u);
        if (c.received)
        {
            EXPECT_EQ(g_Received[0].method, c.method);
            EXPECT_EQ(g_Received[0].value, std::string("s") + c.message);
        }
        console.Clear();
        // The second delivery must be silent for failed messages too: a message is dropped after
        // one attempt and not retried.
        DeliverNativeSendMessages(); // gone the next frame
        EXPECT_EQ(console.Text(), "");
    }
}

TEST_F(NativeSendMessageTest, ReceiverQueueingForItselfIsDeliveredInTheSameFrame)
{
    // "Second" is queued before "First" is recorded, yet "First" must come first in g_Received,
    // because NativeSendMessage only queues and never calls the receiver itself.
    InstallFakeHost([](void* go, const char* method, void* value) {
        if (std::string(method) == "First")
            NativeSendMessage("Receiver", "Second", "again");
        return RecordingSend(go, method, value);
    });
    NativeSendMessage("Receiver", "First", "go");
    DeliverNativeSendMessages();
    ASSERT_EQ(g_Received.size(), 2u);
    EXPECT_EQ(g_Received[1].method, "Second");
    EXPECT_EQ(g_Received[1].value, "sagain");
    g_Received.clear();
    DeliverNativeSendMessages();
    EXPECT_TRUE(g_Received.empty());
}

TEST_F(NativeSendMessageTest, MessagesFromTwoThreadsAllArrive)
{
    // The temporary from std::to_string dies at the end of the statement, long before delivery, so
    // this also relies on the queue copying the text.
    std::thread a([] { for (int i = 0; i < 50; ++i) NativeSendMessage("Receiver", "A", std::to_string(i).c_str()); });
    std::thread b([] { for (int i = 0; i < 50; ++i) NativeSendMessage("Receiver", "B", std::to_string(i).c_str()); });
    a.join();
    b.join();
    DeliverNativeSendMessages();
    ASSERT_EQ(g_Received.size(), 100u);
    int nextA = 0, nextB = 0;
    for (const Received& r : g_Received)
    {
        // The two threads may interleave in any way, so only the order within each method is
        // checked, with one counter per method.
        int& next = r.method == "A" ? nextA : nextB;
        EXPECT_EQ(r.value, "s" + std::to_string(next++)) << "each thread's messages keep their order";
    }
}

TEST_F(NativeSendMessageTest, ArgumentsConvertWithADepthLimit)
{
    struct Case
    {
        const char* name;
        int depth;
        std::string expected;
    };
    const Case cases[] = {
        { "plain integer", 0, "i7" },
        { "ten levels", 9, "[[[[[[[[[i7,],],],],],],],],]" },
        { "eleven levels: null at the deepest", 10, "[[[[[[[[[[null,],],],],],],],],],]" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NativeMessage m;
        m.objectName = CopyNativeText("Receiver");
        m.methodName = CopyNativeText("Deep");
        // The children built by Nested go with the message into the queue, which then owns them;
        // the test must not free them.
        m.argument = Nested(c.depth);
        QueueNativeMessage(std::move(m));
        g_Received.clear();
        DeliverNativeSendMessages();
        ASSERT_EQ(g_Received.size(), 1u);
        EXPECT_EQ(g_Received[0].value, c.expected);
    }
    NativeMessageArgument unknown;
    unknown.type = 9;
    // All callbacks are null here, so the conversion of an unknown type has to return null without
    // calling the host.
    NativeMessageDelivery d;
    EXPECT_EQ(ConvertNativeMessageArgument(unknown, d), nullptr);
    EXPECT_GT(g_Released, 0) << "the converted values are handed back to the host";
}
