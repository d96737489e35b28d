// Avatar addresses: a name with "@", "/" or "?" reaches the address percent-encoded, and only
// http and https addresses are fetched.
#include "Game/Tables/OlderClient/AvatarAddresses.h"

#include <gtest/gtest.h>

namespace avataraddressestests
{
using namespace Game;

TEST(AvatarAddresses, NamesArePercentEncodedAndOnlyWebAddressesAreFetched)
{
    const std::string base = "http://127.0.0.1:8080/avatars/";
    // Plain letters pass through the encoding unchanged.
    EXPECT_EQ(AvatarAddressOf(base, "alice"), base + "alice");
    EXPECT_EQ(AvatarAddressOf(base, "a@b/c?d"), base + "a%40b%2Fc%3Fd");
    // Dots stay but the slash becomes %2F, so "../x" remains one path segment and cannot climb out
    // of the avatars folder.
    EXPECT_EQ(AvatarAddressOf(base, "../x#y z"), base + "..%2Fx%23y%20z");
    struct Case
    {
        const char* address;
        bool fetched;
    };
    const Case cases[] = {
        { "http://host/a.png", true },  { "HTTPS://host/a.png", true }, { "file:///etc/passwd", false },
        { "file:a.png", false },        { "ftp://host/a", false },      { "http://", false },
        { "", false },                  { " http://host/a", false },    { "javascript:alert(1)", false },
    };
    for (const Case& c : cases)
    {
        // Names the address in a failure message, since the cases share one expectation.
        SCOPED_TRACE(c.address);
        EXPECT_EQ(IsFetchableAvatarAddress(c.address), c.fetched);
    }
}
} // namespace avataraddressestests
