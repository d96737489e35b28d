#include "ServerClient/Transport/ServerErrorTexts.h"

#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Transport/ClientSettings.h"
#include "ServerClient/Transport/Testing/TransportTestSupport.h"

#include <gtest/gtest.h>

using namespace transporttesting;

TEST(ServerErrorTextsTests, CompositeFormatting)
{
    struct Case
    {
        const char* format;
        std::vector<std::string> parameters;
        const char* expected; // null: refused
    };
    const Case cases[] = {
        {"no placeholders", {"x"}, "no placeholders"},
        {"{0} and {1}", {"a", "b"}, "a and b"},
        {"{1}{0}{1}", {"a", "b"}, "bab"},
        {"[{0,3}] [{0,-3}]", {"a"}, "[  a] [a  ]"},
        {"{0:N2}", {"7"}, "7"},
        {"{{0}} {0}", {"a"}, "{0} a"},
        {"{0} and {1}", {"a"}, nullptr},
        {"{x}", {"a"}, nullptr},
        {"open {0", {"a"}, nullptr},
        {"close }", {"a"}, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        if (c.expected)
            EXPECT_EQ(c.expected, ServerErrorTexts::FormatComposite(c.format, c.parameters));
        else
            EXPECT_THROW(ServerErrorTexts::FormatComposite(c.format, c.parameters), ServerClientError);
    }
}

TEST(ServerErrorTextsTests, FormatFallsBackToTheRawTextWithOneErrorLine)
{
    RecordingLog log;
    for (int32_t code = 0; code < 43; ++code)
        EXPECT_NE(nullptr, ServerErrorTexts::RawText(code)) << code;
    EXPECT_EQ(nullptr, ServerErrorTexts::RawText(43));
    const std::string raw = ServerErrorTexts::RawText(ProtocolLiterals::ServerErrorCode::kAlreadySignedIn);
    const std::vector<std::string> two = {"alice", "lobby"}, one = {"alice"};
    EXPECT_EQ("The user alice is already signed in to the realm lobby",
              ServerErrorTexts::Format(ProtocolLiterals::ServerErrorCode::kAlreadySignedIn, log.Logger().get(), &two));
    EXPECT_EQ(0u, log.Lines().size());
    EXPECT_EQ(raw, ServerErrorTexts::Format(ProtocolLiterals::ServerErrorCode::kAlreadySignedIn, log.Logger().get(), &one));
    EXPECT_EQ(raw, ServerErrorTexts::Format(ProtocolLiterals::ServerErrorCode::kAlreadySignedIn, log.Logger().get(), nullptr));
    EXPECT_EQ(2u, log.Count("400 "));
    const std::string plain = ServerErrorTexts::RawText(ProtocolLiterals::ServerErrorCode::kServerFull);
    EXPECT_EQ(plain, ServerErrorTexts::Format(ProtocolLiterals::ServerErrorCode::kServerFull, log.Logger().get(), &two));
    EXPECT_NE(std::string::npos, ServerErrorTexts::Format(77, log.Logger().get(), &two).find("77"));
}

TEST(ServerErrorTextsTests, ReasonsAndSettingsDefaults)
{
    EXPECT_STREQ(DisconnectionReasons::Idle, DisconnectionReasons::ByIndex(0));
    EXPECT_STREQ(DisconnectionReasons::Kick, DisconnectionReasons::ByIndex(1));
    EXPECT_STREQ(DisconnectionReasons::Ban, DisconnectionReasons::ByIndex(2));
    EXPECT_EQ(nullptr, DisconnectionReasons::ByIndex(3));
    EXPECT_EQ(nullptr, DisconnectionReasons::ByIndex(-1));

    ClientSettings settings;
    EXPECT_EQ(9933, settings.GetPort());
    EXPECT_EQ(9933, settings.GetDatagramPort());
    EXPECT_EQ(settings.GetHost(), settings.GetDatagramHost());
    EXPECT_EQ(8080, settings.GetTunnelPort());
    EXPECT_EQ(8443, settings.GetSecureTunnelPort());
    EXPECT_EQ(750, settings.GetTunnelPollInterval());
    EXPECT_TRUE(settings.GetUseHttpTunnel());
    EXPECT_FALSE(settings.GetDebug());
    EXPECT_FALSE(settings.GetRealm().has_value());
    EXPECT_EQ(10000, settings.GetConnectTimeoutMs());
}
