/*
 * Checks name lookup through a counting fake resolver, first by direct call and then through the
 * registered script binding. The table and counter are globals because the resolver is a plain
 * function pointer.
 */
#include "Runtime/RenderGlue/ShaderPropertyID.h"

#include "Platform/ScriptRuntime/ScriptRuntime.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace shaderpropertyidtests_detail
{
std::map<std::string, int32_t> g_Table;
int g_Lookups = 0;
int32_t FakeResolver(const char* name)
{
    ++g_Lookups;
    if (std::string(name) == "<noninit>")
        return -1;
    const auto found = g_Table.find(name);
    if (found != g_Table.end())
        return found->second;
    // The size before insertion is the new index, so the first name gets 0 and the second 1.
    const int32_t index = static_cast<int32_t>(g_Table.size());
    g_Table[name] = index;
    return index;
}
} // namespace shaderpropertyidtests_detail

TEST(ShaderPropertyID, NamesResolveThroughTheTable)
{
    using namespace shaderpropertyidtests_detail;
    renderglue::SetShaderPropertyNameResolver(&FakeResolver);
    g_Table.clear();
    g_Lookups = 0;
    EXPECT_EQ(renderglue::ShaderPropertyToID(nullptr), -1);
    EXPECT_EQ(g_Lookups, 0) << "a null string never reaches the table";

    struct Case
    {
        const char* name;
        int32_t expected;
    };
    // The repeated "_MainTex" must give 0 again without using up an index, so the two-byte UTF-8
    // name at the end gets 2.
    const Case cases[] = { { "_MainTex", 0 }, { "_Color", 1 }, { "_MainTex", 0 }, { "<noninit>", -1 }, { "\xC3\xA9", 2 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptRef<ScriptString> s = ScriptStringNew(c.name);
        EXPECT_EQ(renderglue::ShaderPropertyToID(s.Get()), c.expected);
    }
    EXPECT_EQ(g_Table.count("\xC3\xA9"), 1u) << "the name arrives as UTF-8";

    renderglue::RegisterShaderPropertyBindings();
    auto bound = reinterpret_cast<int32_t (*)(const ScriptString*)>(const_cast<void*>(ScriptLookupInternalCall("OrvexEngine.Shader::PropertyToID")));
    ASSERT_NE(bound, nullptr);
    ScriptRef<ScriptString> color = ScriptStringNew("_Color");
    EXPECT_EQ(bound(color.Get()), 1);
    // The binding reads the resolver on each call, so removing it turns a known name into -1.
    renderglue::SetShaderPropertyNameResolver(nullptr);
    EXPECT_EQ(bound(color.Get()), -1);
}
