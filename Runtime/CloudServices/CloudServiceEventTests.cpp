// Events as lines of compact JSON: the type text with and without version and prefix, and the
// delete-failed report's member order.
#include "Runtime/CloudServices/CloudServiceEvent.h"

#include <gtest/gtest.h>

using namespace OrvexEngine::CloudWebService;

TEST(CloudServiceEvent, TypeTextAndMembersFollowVersionAndPrefix)
{
    struct Case
    {
        uint32_t version;
        const char* prefix;
        const char* expected;
    };
    // The rows cover both shapes: version 0 puts the members beside the type, version 1 nests them
    // under "msg". A null prefix must leave no leading dot.
    const Case cases[] = {
        { 0, nullptr, "{\"type\":\"custom\",\"ts\":0}" },
        { 1, nullptr, "{\"type\":\"custom.v1\",\"msg\":{\"ts\":0}}" },
        { 1, "analytics", "{\"type\":\"analytics.custom.v1\",\"msg\":{\"ts\":0}}" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        CloudServiceEvent event("custom", 0);
        core::string out;
        SerializeEvent(event, out, c.version, c.prefix);
        EXPECT_STREQ(c.expected, out.c_str());
    }
    // A thirteen-digit time must come out digit for digit, neither rounded nor in exponent form.
    CloudServiceEvent stamped("appStart", 1);
    stamped.SetTimeStamp(1700000000123ull);
    core::string out;
    SerializeEvent(stamped, out, 0, nullptr);
    EXPECT_STREQ("{\"type\":\"appStart\",\"ts\":1700000000123}", out.c_str());
}

TEST(CloudServiceEvent, ADeleteFailedReportListsItsTwoFilesInOrder)
{
    DataErrorEvent report;
    // Checked on the object, because the priority never appears in the text.
    EXPECT_EQ(report.GetPriority(), 1);
    core::string out;
    // An unfilled report keeps its full shape, with empty strings and zeros for both files.
    SerializeEvent(report, out, 0, nullptr);
    EXPECT_STREQ("{\"type\":\"error\",\"ts\":0,\"name\":\"delete_failed\",\"custom_params\":{\"path\":\"\",\"folder\":\"\",\"files\":["
                 "{\"name\":\"\",\"result\":0,\"locked\":0},{\"name\":\"\",\"result\":0,\"locked\":0}]}}",
                 out.c_str());
    // Result is set on the first file and locked on the second, so swapping either the two members
    // or the two files would change the text.
    report.params.path = "/a/ArchivedEvents";
    report.params.folder = "1.0000abcd";
    report.params.files[0].name = "e";
    report.params.files[0].result = 1;
    report.params.files[1].name = "s";
    report.params.files[1].locked = 1;
    // The string still holds the first report here, so the match also shows that old text is
    // replaced, not appended to.
    SerializeEvent(report, out, 0, nullptr);
    EXPECT_STREQ("{\"type\":\"error\",\"ts\":0,\"name\":\"delete_failed\",\"custom_params\":{\"path\":\"/a/ArchivedEvents\",\"folder\":"
                 "\"1.0000abcd\",\"files\":[{\"name\":\"e\",\"result\":1,\"locked\":0},{\"name\":\"s\",\"result\":0,\"locked\":1}]}}",
                 out.c_str());
}
