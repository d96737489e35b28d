/*
 * Checks that script assets bind to their script class, share one cache per class, are found by
 * name and keep their data through serialization, and that text assets keep their raw bytes. Tests
 * that produce objects open a ScriptHostScope first and free their objects by hand before it
 * closes. Reading is covered in two forms: the streamed form that the current classes write
 * themselves, and version 1 data that OldScriptLayout writes together with a type tree describing
 * it.
 */
#include "Runtime/Mono/MonoScript.h"

#include "Runtime/Mono/Testing/ScriptHostTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <gtest/gtest.h>

using namespace scripthosttest;

namespace monoscripttests
{
// Runs AwakeAfterLoad after Init, the same step the round-trip test runs after reading, so the
// class can be asked for at once. The caller frees the result with Object::DestroyAndFree.
MonoScript* MakeScript(const char* className, const char* nameSpace, const char* assembly = "Assembly-CSharp.dll")
{
    MonoScript* script = Object::Produce<MonoScript>();
    script->Init(core::string(className), core::string(nameSpace), core::string(assembly));
    script->AwakeAfterLoad(0);
    return script;
}
} // namespace monoscripttests

using namespace monoscripttests;

TEST(MonoScript, ScriptsOfOneClassShareOneCache)
{
    ScriptHostScope host;
    MonoScript* a = MakeScript("Lifecycle", "");
    MonoScript* b = MakeScript("Lifecycle", "");
    ASSERT_NE(nullptr, a->GetScriptCache());
    EXPECT_EQ(a->GetScriptCache(), b->GetScriptCache());
    EXPECT_EQ(Classes().lifecycle, a->GetScriptClass());
    EXPECT_EQ(kScriptTypeMonoBehaviourDerived, a->GetScriptType());
    // Taken while a still exists, because a can't be asked for its cache once it is destroyed.
    MonoScriptCache* cache = a->GetScriptCache();
    Object::DestroyAndFree(a);
    EXPECT_EQ(cache, b->GetScriptCache()) << "the other script keeps it alive";
    // This raw pointer holds no share in the cache, so the read relies on b keeping it alive.
    EXPECT_EQ(Classes().lifecycle, cache->GetClass());
    // A name that matches no class still gives a usable script object: its type is
    // kScriptTypeNothing and its class is null.
    MonoScript* missing = MakeScript("NoSuchClass", "");
    EXPECT_EQ(kScriptTypeNothing, missing->GetScriptType());
    EXPECT_EQ(nullptr, missing->GetScriptClass());
    Object::DestroyAndFree(b);
    Object::DestroyAndFree(missing);
}

TEST(MonoScript, NamesWithAndWithoutNamespaces)
{
    ScriptHostScope host;
    MonoScript* bare = MakeScript("Dealer", "");
    MonoScript* deep = MakeScript("Dealer", "Game.Table");
    MonoScript* other = MakeScript("Seat", "Game");
    dynamic_array<int32_t> ids(kMemTempAlloc);
    for (MonoScript* s : { bare, deep, other })
        ids.push_back(s->GetInstanceID());
    EXPECT_EQ(core::string("Dealer"), bare->GetScriptFullClassName());
    EXPECT_EQ(core::string("Game.Table.Dealer"), deep->GetScriptFullClassName());
    struct Case { const char* name; MonoScript* expected; };
    // A namespace must be given whole or left out: "Seat" finds Game.Seat by class name alone, but
    // "Table.Dealer" finds nothing although Game.Table.Dealer exists. "Dealer" is the class name
    // of two scripts and must give the one without a namespace, which also stands first in ids.
    const Case cases[] = { { "Dealer", bare }, { "Game.Table.Dealer", deep }, { "Game.Seat", other }, { "Table.Dealer", nullptr },
                           { "Seat", other }, { "Game.Dealer", nullptr } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, FindMonoScriptByName(ids, c.name));
    }
    ids.push_back(123456789); // does not resolve: skipped
    EXPECT_EQ(other, FindMonoScriptByName(ids, "Seat"));
    for (MonoScript* s : { bare, deep, other })
        Object::DestroyAndFree(s);
}

TEST(MonoScript, OldAssemblyIdentifiersConvert)
{
    struct Case { const char* identifier; const char* assembly; const char* nameSpace; };
    // The two special identifiers set both the assembly and the namespace. Another identifier is
    // put into "Assembly - %s.dll", so "CSharp" gives "Assembly - CSharp.dll", and the namespace
    // stays as it was.
    const Case cases[] = { { "Orvex Engine Special", "OrvexEngine.dll", "OrvexEngine" },
                           { "Orvex Editor Special", "OrvexEditor.dll", "OrvexEditor" },
                           { "CSharp", "Assembly - CSharp.dll", "Kept" } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.identifier);
        // The namespace starts with a known value so that the last case can tell "left alone" from
        // "cleared".
        core::string assembly, nameSpace("Kept");
        ConvertAssemblyIdentifier(core::string(c.identifier), assembly, nameSpace);
        EXPECT_EQ(core::string(c.assembly), assembly);
        EXPECT_EQ(core::string(c.nameSpace), nameSpace);
    }
}

TEST(MonoScript, StreamedFormRoundTripsAndRebindsItsClass)
{
    ScriptHostScope host;
    MonoScript* script = MakeScript("Lifecycle", "");
    script->SetName("Lifecycle");
    script->SetExecutionOrder(-3);
    dynamic_array<uint8_t> first(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*script, first, 0));
    // The copy never sees Init, so its names, order and class can come only from the bytes read.
    // AwakeAfterLoad follows the read, as it follows Init in MakeScript.
    MonoScript* copy = Object::Produce<MonoScript>();
    ASSERT_TRUE(ReadObjectFromVector(*copy, first, 0));
    copy->AwakeAfterLoad(0);
    EXPECT_EQ(core::string("Lifecycle"), copy->GetScriptClassName());
    EXPECT_EQ(-3, copy->GetExecutionOrder());
    EXPECT_EQ(Classes().lifecycle, copy->GetScriptClass());
    dynamic_array<uint8_t> second(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*copy, second, 0));
    // Writing the copy again must give the same bytes, which also catches a changed field that the
    // checks above don't name.
    EXPECT_EQ(std::vector<uint8_t>(first.begin(), first.end()), std::vector<uint8_t>(second.begin(), second.end()));
    Object::DestroyAndFree(script);
    Object::DestroyAndFree(copy);
}

TEST(TextAsset, BytesWithNulSurviveARoundTrip)
{
    ScriptHostScope host;
    TextAsset* text = Object::Produce<TextAsset>();
    const char bytes[] = { 'a', '\0', 'b', '\0', '\0', 'c' };
    // The length is passed because a string built from the pointer alone would end at the first
    // NUL and keep one of the six bytes.
    text->SetText(core::string(bytes, sizeof(bytes)));
    EXPECT_TRUE(text->GetScriptClassName().empty());
    dynamic_array<uint8_t> data(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*text, data, 0));
    TextAsset* copy = Object::Produce<TextAsset>();
    ASSERT_TRUE(ReadObjectFromVector(*copy, data, 0));
    // Asserted, not just expected: memcmp below reads six bytes and must not run past a shorter
    // text.
    ASSERT_EQ(sizeof(bytes), copy->GetScriptText().size());
    EXPECT_EQ(0, std::memcmp(bytes, copy->GetScriptText().data(), sizeof(bytes)));
    Object::DestroyAndFree(text);
    Object::DestroyAndFree(copy);
}

namespace monoscripttests
{
// The layout of version 1 script assets: the current fields, then the assembly identifier.
struct OldScriptLayout
{
    core::string name, className, nameSpace, assemblyName, identifier;
    int32_t executionOrder = 0;
    Hash128 hash;
    bool isEditorScript = false;
    // One template serves both the type tree and the byte stream, so the description and the data
    // can't differ in field order or alignment.
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(executionOrder, "m_ExecutionOrder");
        transfer.Transfer(hash, "m_PropertiesHash");
        transfer.Transfer(className, "m_ClassName");
        transfer.Transfer(nameSpace, "m_Namespace");
        transfer.Transfer(assemblyName, "m_AssemblyName");
        transfer.Transfer(isEditorScript, "m_IsEditorScript");
        // Pads the stream after the one-byte bool. Moving this call would shift the identifier
        // that follows.
        transfer.Align();
        transfer.Transfer(identifier, "m_AssemblyIdentifier");
    }
};
} // namespace monoscripttests

TEST(MonoScript, VersionOneDataTakesItsAssemblyFromTheIdentifier)
{
    ScriptHostScope host;
    struct Case { const char* identifier; const char* assembly; const char* nameSpace; };
    // "Game" gives "Assembly - Game.dll" and keeps the stored namespace, while the special
    // identifier replaces the namespace too. In both cases the stored "ignored.dll" must lose to
    // the identifier.
    const Case cases[] = { { "Orvex Engine Special", "OrvexEngine.dll", "OrvexEngine" },
                           { "Game", "Assembly - Game.dll", "Stored" } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.identifier);
        OldScriptLayout old;
        old.className = "Lifecycle";
        old.nameSpace = "Stored";
        old.assemblyName = "ignored.dll";
        old.identifier = c.identifier;
        // First pass: records the old layout in the tree, which ReadObjectSafe needs later to find
        // the fields in the data.
        TypeTree tree;
        TypeTreeTransfer describe(tree, 0, nullptr, 0);
        describe.BeginTransfer("Base", "MonoScript", nullptr, 0);
        old.Transfer(describe);
        describe.EndTransfer();
        dynamic_array<uint8_t> data(kMemTempAlloc);
        {
            // Second pass: writes the values. The writer lives in its own block, so it is finished
            // and gone before data is read and its size taken.
            MemoryCacheWriter writer(data);
            StreamedWriteTransfer write(0);
            write.GetStream().Init(writer);
            old.Transfer(write);
            write.GetStream().End();
        }
        MonoScript* script = Object::Produce<MonoScript>();
        MemoryCacheReader reader(data);
        // No AwakeAfterLoad follows, so the checks below see only what reading itself has set; the
        // class is never asked for.
        ReadObjectSafe(*script, tree, reader, 0, data.size(), 0);
        EXPECT_EQ(core::string(c.assembly), script->GetAssemblyName());
        EXPECT_EQ(core::string(c.nameSpace), script->GetNameSpace());
        Object::DestroyAndFree(script);
    }
}
