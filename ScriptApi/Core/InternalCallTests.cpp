// Every script-side call site reaches its native through a function pointer of its own type: the
// native registered under the site's name takes as many arguments, of the same kinds, and
// returns the same kind, as the site passes and expects.
#include "ScriptApi/Testing/ScriptApiTestSupport.h"

#include <set>
#include <string>
#include <vector>

using namespace scriptapitest;

namespace
{
struct TwelveBytes
{
    float x, y, z;
};
struct Owning
{
    ~Owning() {}
    int value;
};
} // namespace

TEST(InternalCallKinds, TextNamesEachResultAndParameterAsTheMachinePassesIt)
{
    struct Case
    {
        const char* kinds;
        const char* expected;
    };
    const Case cases[] = {
        { ScriptInternalCallKinds<void()>(), "v()" },
        { ScriptInternalCallKinds<int32_t(ScriptObject*, const TwelveBytes&)>(), "i(pp)" },
        { ScriptInternalCallKinds<bool(int64_t, float, double, char, int16_t)>(), "b(lfdch)" },
        { ScriptInternalCallKinds<TwelveBytes(TwelveBytes)>(), "S0c(S0c)" },
        { ScriptInternalCallKinds<Owning(uint8_t)>(), "R(c)" },
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.expected, c.kinds);
}

TEST(InternalCallSites, EveryCallSitePassesTheCountAndKindsItsNativeTakes)
{
    ApiScope host;
    std::vector<std::string> missing, untyped, differing;
    std::set<std::string> seen;
    // The call-site tests' own sites: one that no native answers on purpose, one that its test fakes.
    const std::set<std::string> testSites = { "OrvexEngine.Object::NoSuchCall()", "ScriptApiTests.Calls::Twice(System.Int32)" };
    size_t checked = 0;
    for (const OrvexEngine::InternalCallSite* site = OrvexEngine::GetFirstInternalCallSite(); site != nullptr; site = site->next)
    {
        if (!seen.insert(std::string(site->name) + " " + site->kinds).second || testSites.count(site->name) != 0)
            continue;
        const void* native = ScriptResolveInternalCall(site->name);
        if (native == nullptr)
        {
            missing.push_back(site->name);
            continue;
        }
        const char* kinds = ScriptGetInternalCallKinds(native);
        if (kinds == nullptr)
        {
            untyped.push_back(site->name);
            continue;
        }
        ++checked;
        if (std::string(kinds) != site->kinds)
            differing.push_back(std::string(site->name) + ": the site calls " + site->kinds + ", the native is " + kinds);
    }
    auto join = [](const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines)
            text += "  " + line + "\n";
        return text;
    };
    EXPECT_GT(checked, 600u); // the listing reaches the whole API, not a handful of sites
    EXPECT_TRUE(differing.empty()) << differing.size() << " differ:\n" << join(differing);
    EXPECT_TRUE(untyped.empty()) << untyped.size() << " natives carry no kinds:\n" << join(untyped);
    EXPECT_TRUE(missing.empty()) << missing.size() << " sites have no native:\n" << join(missing);
}
