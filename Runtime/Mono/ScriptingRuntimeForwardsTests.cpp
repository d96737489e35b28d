#include "Runtime/Mono/ScriptingRuntimeForwards.h"

#include <gtest/gtest.h>

namespace scriptingruntimeforwardstests
{
struct ForwardClasses
{
    ScriptImage* image;
    ScriptClass* genericBase;  // Forwards.GenericBase`1, a generic definition
    ScriptClass* concrete;     // derives from the generic definition
    ScriptClass* enumeration;  // 64-bit underlying type
    ScriptClass* holder;       // has a field of the enumeration
    ScriptClass* attribute;
    ScriptClass* derivedAttribute;
};

const ForwardClasses& GetForwards()
{
    static ForwardClasses x = [] {
        ForwardClasses k{};
        const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
        k.image = ScriptRegisterImage("Forwards.dll");
        k.genericBase = ScriptRegisterClass(k.image, "Forwards", "GenericBase`1", nullptr, 16);
        k.genericBase->isGenericDefinition = true;
        k.concrete = ScriptRegisterClass(k.image, "Forwards", "Concrete", k.genericBase, 16);
        k.enumeration = ScriptRegisterValueType(k.image, "Forwards", "WideEnum", 8);
        k.enumeration->isEnum = true;
        ScriptAddField(k.enumeration, "value__", ScriptTypeOf(c.int64), kScriptFieldPublic, 16);
        k.holder = ScriptRegisterClass(k.image, "Forwards", "Holder", nullptr, 24);
        ScriptAddField(k.holder, "mode", ScriptTypeOf(k.enumeration), kScriptFieldPublic, 16);
        k.attribute = ScriptRegisterClass(k.image, "Forwards", "MarkAttribute", c.attribute, 16);
        k.derivedAttribute = ScriptRegisterClass(k.image, "Forwards", "StrongMarkAttribute", k.attribute, 16);
        return k;
    }();
    return x;
}
} // namespace scriptingruntimeforwardstests



TEST(ScriptingRuntimeForwards, FirstNonGenericClassSkipsGenericDefinitionsUpToTheStop)
{
    const scriptingruntimeforwardstests::ForwardClasses& k = scriptingruntimeforwardstests::GetForwards();
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    struct Case { const char* name; ScriptClass* klass; ScriptClass* stop; ScriptClass* expected; };
    const Case cases[] = {
        { "a plain class is its own answer", k.concrete, nullptr, k.concrete },
        { "a generic definition gives its first plain base", k.genericBase, nullptr, c.object },
        { "the stop class comes first", k.genericBase, c.object, c.object },
        { "the stop class itself", k.concrete, k.concrete, k.concrete },
    };
    for (const Case& t : cases)
    {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(t.expected, FirstNonGenericClass(t.klass, t.stop));
    }
}

TEST(ScriptingRuntimeForwards, ListItemsFieldIsTheItemsArrayOfCoreLibraryListsOnly)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* listOfInt = ScriptClassInflate(c.list, { c.int32 });
    ASSERT_NE(nullptr, listOfInt);
    for (ScriptClass* list : { c.list, listOfInt })
    {
        ScriptField* items = GetListItemsField(list);
        ASSERT_NE(nullptr, items);
        EXPECT_EQ(ScriptList::kItemsOffset, items->offset);
        EXPECT_TRUE(items->type.code == kScriptTypeSzArray);
    }
    EXPECT_EQ(nullptr, GetListItemsField(c.dictionary));
    EXPECT_EQ(nullptr, GetListItemsField(scriptingruntimeforwardstests::GetForwards().holder));
    EXPECT_EQ(nullptr, GetListItemsField(nullptr));
}

TEST(ScriptingRuntimeForwards, UnsupportedEnumMessageNamesBaseTypeFieldAndClass)
{
    ScriptField* field = ScriptClassGetField(scriptingruntimeforwardstests::GetForwards().holder, "mode");
    ASSERT_NE(nullptr, field);
    EXPECT_EQ(core::string("Unsupported enum type 'System.Int64' used for field 'mode' in class 'Holder'"),
              FormatUnsupportedEnumMessage(field));
}

TEST(ScriptingRuntimeForwards, TypeOrElementAndMethodAttributes)
{
    const scriptingruntimeforwardstests::ForwardClasses& k = scriptingruntimeforwardstests::GetForwards();
    ScriptClass* array = ScriptArrayClassOf(k.holder);
    EXPECT_EQ(k.holder, GetScriptingClassOfTypeOrElement(ScriptTypeOf(array)));
    EXPECT_EQ(k.holder, GetScriptingClassOfTypeOrElement(ScriptTypeOf(k.holder)));
    EXPECT_EQ(array, GetArrayClassOf(k.holder, 1));
    EXPECT_EQ(nullptr, GetArrayClassOf(k.holder, 2)) << "only one-dimensional arrays exist";

    ScriptMethod* marked = ScriptAddMethod(k.holder, "Marked", {}, ScriptTypeOf(ScriptGetCorlibClasses().voidClass), 0, nullptr);
    marked->attributes.push_back(k.derivedAttribute);
    EXPECT_TRUE(ScriptingMethodHasAttribute(marked, k.attribute)) << "a derived attribute counts";
    EXPECT_TRUE(ScriptingMethodHasAttribute(marked, k.derivedAttribute));
    EXPECT_FALSE(ScriptingMethodHasAttribute(marked, ScriptGetCorlibClasses().exception)) << "an unrelated class does not";
    EXPECT_FALSE(ScriptingMethodHasAttribute(nullptr, k.attribute));
}
