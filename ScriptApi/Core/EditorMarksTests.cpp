// The editing tools' marks: what their constructions store, and the equality of documentation
// defaults.
#include "ScriptApi/Core/EditorMarks.h"

#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"

namespace editormarkstests
{
using namespace scriptapitest;
namespace api = OrvexEngine;

// Each call makes a new box, so two boxes of 7 are different objects and compare equal through the
// bytes they hold, not by identity.
ScriptRef<ScriptObject> BoxedInt(int32_t value)
{
    return ScriptValueBox(ScriptGetCorlibClasses().int32, &value);
}
} // namespace editormarkstests

using namespace editormarkstests;

TEST(ScriptApiEditorMarks, MarksStoreWhatTheyAreGivenAndDeriveFromTheAttributeBases)
{
    ApiScope host;
    EXPECT_EQ("Common Scenes", Utf8(api::HeaderAttribute::New(Text("Common Scenes").Get())->header));
    EXPECT_EQ("Is the toggle currently on or off?", Utf8(api::TooltipAttribute::New(Text("Is the toggle currently on or off?").Get())->tooltip));
    ScriptRef<api::RangeAttribute> range = api::RangeAttribute::New(-1.0f, 5.5f);
    EXPECT_EQ(-1.0f, range->min);
    EXPECT_EQ(5.5f, range->max);
    EXPECT_EQ(1, api::StructAlignmentAttribute::New()->Align);
    ScriptRef<api::ComponentMenuAttribute> button = api::ComponentMenuAttribute::New(Text("UI/Button").Get(), 30);
    EXPECT_EQ("UI/Button", Utf8(button->get_componentMenu()));
    EXPECT_EQ(30, button->get_componentOrder());
    // The one-argument form passes order 0 on to the two-argument form, where the button above
    // gives 30 itself.
    EXPECT_EQ(0, api::ComponentMenuAttribute::New(Text("Layout/Grid Layout Group").Get())->get_componentOrder());
    EXPECT_TRUE(ScriptClassIsSubclassOf(range->m_Class, ScriptGetCorlibClasses().attribute, false));
    EXPECT_TRUE(ScriptClassIsSubclassOf(api::ScriptClassOf<api::HeaderAttribute>(), api::ScriptClassOf<api::PropertyAttribute>(), false));
}

// Equals is called on the left side alone, so the pairing of a text with a null value stands in
// the table in both orders.
TEST(ScriptApiEditorMarks, DefaultValuesAreEqualByTheirValuesAndHashAlike)
{
    ApiScope host;
    auto mark = [](ScriptRef<ScriptObject> value) { return api::DefaultValueAttribute::New(value.Get()); };
    ScriptRef<ScriptObject> none;
    // The right side is a plain object so that a row can also pass a bare text or null; the left
    // side must be a mark because Equals is called on it.
    struct Case
    {
        const char* what;
        ScriptRef<api::DefaultValueAttribute> a;
        ScriptRef<ScriptObject> b;
        bool equal;
    };
    const Case cases[] = {
        { "two null values", mark(none), mark(none), true },
        { "a text and a null value", mark(Text("true")), mark(none), false },
        { "a null value and a text", mark(none), mark(Text("true")), false },
        { "two equal texts", mark(Text("Vector3.up")), mark(Text("Vector3.up")), true },
        { "two other texts", mark(Text("Vector3.up")), mark(Text("Vector3.down")), false },
        { "two equal boxed numbers", mark(BoxedInt(7)), mark(BoxedInt(7)), true },
        { "a number and its text", mark(BoxedInt(7)), mark(Text("7")), false },
        { "not an attribute", mark(Text("null")), Text("null"), false },
        { "null", mark(Text("null")), nullptr, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.equal, c.a->Equals(c.b.Get()));
        // Hashes are compared where the row expects equality, since unequal values may share a
        // hash. Two null values are left out as well: they are equal, yet each mark then answers
        // with its own hash.
        if (c.equal && c.a->DefaultValue)
        {
            // The cast holds because the rows marked equal have a mark on both sides.
            EXPECT_EQ(c.a->GetHashCode(), static_cast<api::DefaultValueAttribute*>(c.b.Get())->GetHashCode());
        }
    }
    EXPECT_EQ(Utf8(static_cast<ScriptString*>(mark(Text("Mathf.Infinity"))->get_Value())), "Mathf.Infinity");
}
