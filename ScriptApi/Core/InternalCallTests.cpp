// Every script-side call site reaches its native through a function pointer of its own type: the
// native registered under the site's name takes as many arguments, of the same kinds, and
// returns the same kind, as the site passes and expects.
#include "ScriptApi/Testing/ScriptApiTestSupport.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using namespace scriptapitest;

namespace internalcalltests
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
} // namespace internalcalltests

using namespace internalcalltests;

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

namespace internalcalltests
{
// The tokens of a kinds text: the result first, then each parameter.
std::vector<std::string> Tokens(const char* kinds)
{
    std::vector<std::string> tokens;
    for (const char* k = kinds; *k != '\0'; ++k)
    {
        if (*k == '(' || *k == ')')
            continue;
        if (*k == 'S' && k[1] != '\0' && k[2] != '\0')
        {
            tokens.emplace_back(k, 3);
            k += 2;
        }
        else
            tokens.emplace_back(1, *k);
    }
    return tokens;
}

// The kinds a parameter named in a signature text may travel as (a character goes as 16 bits, or
// widened to 32 like a boolean); "?" when the name alone does not tell (an engine class, value
// type or enumeration).
std::string DeclaredKind(const std::string& type)
{
    if (!type.empty() && (type.back() == '&' || (type.size() > 2 && type.compare(type.size() - 2, 2, "[]") == 0)))
        return "p";
    struct Row
    {
        const char* type;
        const char* kind;
    };
    static const Row rows[] = {
        { "System.Int32", "i" },  { "System.UInt32", "i" }, { "System.Boolean", "i" }, { "System.Int64", "l" },  { "System.UInt64", "l" },
        { "System.Single", "f" }, { "System.Double", "d" }, { "System.Int16", "h" },   { "System.UInt16", "h" }, { "System.Char", "hi" },
        { "System.Byte", "c" },   { "System.SByte", "c" },  { "System.String", "p" },  { "System.Object", "p" }, { "System.Type", "p" },
        { "System.IntPtr", "p" }, { "System.Array", "p" },
    };
    for (const Row& row : rows)
        if (type == row.type)
            return row.kind;
    return "?";
}
} // namespace internalcalltests

TEST(InternalCallSites, EveryCallSitePassesWhatItsSignatureTextNames)
{
    // Each parameter the text names is passed, in its kind; an instance call passes its receiver
    // (a pointer) before them. Texts without a parameter list say nothing to check.
    std::vector<std::string> differing;
    size_t checked = 0;
    for (const OrvexEngine::InternalCallSite* site = OrvexEngine::GetFirstInternalCallSite(); site != nullptr; site = site->next)
    {
        const std::string name = site->name;
        const size_t open = name.find('('), close = name.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open)
            continue;
        std::vector<std::string> declared;
        const std::string list = name.substr(open + 1, close - open - 1);
        for (size_t at = 0; !list.empty() && at <= list.size();)
        {
            const size_t comma = std::min(list.find(',', at), list.size());
            declared.push_back(DeclaredKind(list.substr(at, comma - at)));
            at = comma + 1;
        }
        const std::vector<std::string> tokens = Tokens(site->kinds);
        const std::vector<std::string> passed(tokens.begin() + 1, tokens.end());
        bool fits = passed.size() == declared.size() || (passed.size() == declared.size() + 1 && passed.front() == "p");
        for (size_t i = 0; fits && i < declared.size(); ++i)
        {
            const std::string& kind = passed[passed.size() - declared.size() + i];
            fits = declared[i] == "?" || (kind.size() == 1 && declared[i].find(kind[0]) != std::string::npos);
        }
        ++checked;
        if (!fits)
            differing.push_back(name + " is called as " + site->kinds);
    }
    EXPECT_GT(checked, 600u);
    std::string text;
    for (const std::string& line : differing)
        text += "  " + line + "\n";
    EXPECT_TRUE(differing.empty()) << differing.size() << " differ:\n" << text;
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
