#include "Runtime/Core/Logging.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

TEST(Logging, ModeWordClassifiesInTableOrder)
{
    struct Case { uint32_t mode; LogType type; };
    const Case cases[] = {
        { 0x20001, kLogTypeException }, { 0x804, kLogTypeError }, { 0x1, kLogTypeError },
        { 0x2, kLogTypeAssert }, { 0x200, kLogTypeWarning }, { 0x4, kLogTypeLog }, { 0x40200, kLogTypeWarning },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(c.type, LogTypeForMode(c.mode));
    }
}

TEST(Logging, ListenersReceiveEntries)
{
    LogCapture capture;
    ErrorString("something failed");
    ASSERT_EQ(1u, capture.Entries().size());
    EXPECT_EQ("something failed", capture.Entries()[0].message);
    EXPECT_EQ(kLogTypeError, capture.Entries()[0].type);
}
