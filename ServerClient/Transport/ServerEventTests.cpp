/*
 * Runs the event dispatcher and the event classes against a listener that writes its name and the
 * event type into a log owned by the test. The dispatcher tests register such listeners, send an
 * event through and compare the log with the calls they expect, so order, repeats and silence all
 * show up in one vector. The last test needs no dispatcher: it checks how an event keeps its
 * parameters and that texts declared in different places agree.
 */
#include "ServerClient/Transport/ServerEvent.h"

#include "ServerClient/Data/ServerErrors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Holds the log by reference, so several listeners can write to one vector and their relative
// order can be checked. The log has to outlive them.
struct Listener
{
    explicit Listener(std::vector<std::string>& log, std::string name, bool fails = false) : m_Log(log), m_Name(std::move(name)), m_Fails(fails) {}
    void OnEvent(ServerEvent& event)
    {
        // Logged before the throw, so a failing listener still leaves its entry.
        m_Log.push_back(m_Name + ":" + event.Type());
        if (m_Fails)
            throw ServerClientError(m_Name + " failed");
    }
    // Binds to this object's address, so the listener has to stay in place while an event can
    // still reach it.
    ServerEventListener Bound() { return ServerEventListener::Of<&Listener::OnEvent>(this); }
    std::vector<std::string>& m_Log;
    std::string m_Name;
    bool m_Fails;
};
} // namespace

TEST(ServerEventTests, RegistrationsRunInOrderAndRemoveOneAtATime)
{
    struct Case
    {
        const char* name;
        int adds;
        int removes;
        size_t runs;
    };
    // Equal registrations are counted, not merged: two adds and one removal leave one run.
    // Removing what was not added is accepted without an error.
    const Case cases[] = {{"added once", 1, 0, 1}, {"added twice", 2, 0, 2}, {"twice, removed once", 2, 1, 1}, {"once, removed", 1, 1, 0}, {"removed though never added", 0, 1, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        Listener listener(log, "a");
        int owner = 0;
        ServerEventDispatcher dispatcher(&owner, "owner");
        for (int i = 0; i < c.adds; ++i)
            dispatcher.AddEventListener("t", listener.Bound());
        for (int i = 0; i < c.removes; ++i)
            dispatcher.RemoveEventListener("t", listener.Bound()); // a fresh listener, equal to the added one
        ServerEvent event("t");
        dispatcher.DispatchEvent(event);
        EXPECT_EQ(c.runs, log.size());
        // The target is filled in when a listener ran; with no runs it stays null although the
        // dispatcher has an owner.
        EXPECT_EQ(c.runs ? static_cast<const void*>(&owner) : nullptr, event.Target());
    }
}

TEST(ServerEventTests, AFailingListenerStopsTheChainAndIsWrapped)
{
    std::vector<std::string> log;
    // The failing listener sits in the middle, so the log shows both that the one before it ran
    // and that the one after it did not.
    Listener a(log, "A"), b(log, "B", true), c(log, "C");
    ServerEventDispatcher dispatcher(nullptr, "owner");
    dispatcher.AddEventListener("boom", a.Bound());
    dispatcher.AddEventListener("boom", b.Bound());
    dispatcher.AddEventListener("boom", c.Bound());
    ServerEvent event("boom");
    try
    {
        dispatcher.DispatchEvent(event);
        FAIL() << "no error reached the caller";
    }
    catch (const ServerClientError& error)
    {
        const std::string message = error.what();
        // Looks for the event type and the listener's own text inside the message, which leaves
        // the rest of the wording free to change.
        EXPECT_NE(std::string::npos, message.find("boom"));
        EXPECT_NE(std::string::npos, message.find("B failed"));
        try
        {
            // Does nothing when the error carries no nested exception, so reaching the next line
            // means the original failure was lost in the wrapping.
            std::rethrow_if_nested(error);
            FAIL() << "the failure is not nested";
        }
        catch (const ServerClientError& inner)
        {
            EXPECT_STREQ("B failed", inner.what());
        }
    }
    EXPECT_EQ((std::vector<std::string>{"A:boom", "B:boom"}), log);
}

TEST(ServerEventTests, UnlistenedTypesAndClearedTablesRunNothing)
{
    std::vector<std::string> log;
    Listener a(log, "a");
    ServerEventDispatcher dispatcher(nullptr, "owner");
    dispatcher.AddEventListener("x", a.Bound());
    ServerEvent other("y");
    dispatcher.DispatchEvent(other);
    EXPECT_EQ(nullptr, other.Target());
    dispatcher.RemoveAllEventListeners();
    // This type did have a listener until the table was cleared. The empty log below therefore
    // covers both dispatches.
    ServerEvent x("x");
    dispatcher.DispatchEvent(x);
    EXPECT_TRUE(log.empty());
}

TEST(ServerEventTests, ParametersAreAlwaysATable)
{
    TransportEvent event(TransportEvent::Connect);
    EXPECT_NE(nullptr, event.GetParams());
    // A missing key reads as a null pointer, not as an error.
    EXPECT_EQ(nullptr, event.Param<bool>("missing"));
    event.Params()["flag"] = true;
    ASSERT_NE(nullptr, event.Param<bool>("flag"));
    EXPECT_EQ(nullptr, event.Param<std::string>("flag")); // another type reads as none
    // A value of the wrong type does not stay in place: the event answers with a table again, and
    // the earlier flag is gone from it.
    event.SetParams(std::string("not a table"));
    EXPECT_NE(nullptr, event.GetParams());
    EXPECT_FALSE(event.HasParam("flag"));
    EXPECT_EQ(std::string(TransportEvent::Connect) + " [ target: null ]", event.ToText());
    // The tunnel's connect command and data key share the event texts.
    EXPECT_STREQ(TransportEvent::Connect, TunnelEvent::Connect);
    EXPECT_STREQ(TunnelEvent::Data, ProtocolLiterals::EventKey::kData);
}
