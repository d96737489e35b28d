#include "ServerClient/Legacy/LegacyDataObject.h"

#include "ServerClient/Legacy/LegacyErrors.h"
#include "ServerClient/Legacy/LegacyXml.h"
#include "ServerClient/Legacy/Testing/LegacyTestSupport.h"
#include "Runtime/Testing/HostileInput.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace
{
std::optional<LegacyErrorKind> ErrorOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const LegacyError& error)
    {
        return error.Kind();
    }
    return std::nullopt;
}

TEST(LegacyDataObject, GettersAndPutFollowTheirContract)
{
    struct Case
    {
        const char* name;
        std::function<void(LegacyDataObject&)> fill;
        std::function<void(LegacyDataObject&)> action;
        std::optional<LegacyErrorKind> error;
        std::function<void(const LegacyDataObject&)> check;
    };
    const Case cases[] = {
        {"put twice raises duplicate-key and keeps the first value",
         [](LegacyDataObject& o) { o.Put(std::string("a"), std::string("x")); },
         [](LegacyDataObject& o) { o.Put(std::string("a"), std::string("y")); }, LegacyErrorKind::DuplicateKey,
         [](const LegacyDataObject& o) { EXPECT_EQ(*o.GetString(std::string("a")), "x"); }},
        {"an integer key is stored as its text and found only by the text",
         [](LegacyDataObject& o) { o.Put(7, std::string("v")); }, [](LegacyDataObject&) {}, std::nullopt,
         [](const LegacyDataObject& o) {
             EXPECT_EQ(o.Get(std::string("7")), LegacyValue("v"));
             EXPECT_TRUE(o.Get(7).IsNull());
         }},
        {"integer 1 and text 1 collide", [](LegacyDataObject& o) { o.Put(1, true); },
         [](LegacyDataObject& o) { o.Put(std::string("1"), false); }, LegacyErrorKind::DuplicateKey,
         [](const LegacyDataObject& o) { EXPECT_EQ(o.Get(std::string("1")), LegacyValue(true)); }},
        {"GetNumber on an int32 raises invalid-cast", [](LegacyDataObject& o) { o.Put(std::string("n"), int32_t(3)); },
         [](LegacyDataObject& o) { (void)o.GetNumber(std::string("n")); }, LegacyErrorKind::InvalidCast, nullptr},
        {"GetNumber on a float raises invalid-cast", [](LegacyDataObject& o) { o.Put(std::string("n"), 1.5f); },
         [](LegacyDataObject& o) { (void)o.GetNumber(std::string("n")); }, LegacyErrorKind::InvalidCast, nullptr},
        {"GetNumber on an absent key raises null-value", [](LegacyDataObject&) {},
         [](LegacyDataObject& o) { (void)o.GetNumber(std::string("none")); }, LegacyErrorKind::NullValue, nullptr},
        {"GetNumber on a null value raises null-value", [](LegacyDataObject& o) { o.Put(std::string("z"), nullptr); },
         [](LegacyDataObject& o) { (void)o.GetNumber(std::string("z")); }, LegacyErrorKind::NullValue, nullptr},
        {"GetString on a number raises invalid-cast", [](LegacyDataObject& o) { o.Put(std::string("a"), 1.5); },
         [](LegacyDataObject& o) { (void)o.GetString(std::string("a")); }, LegacyErrorKind::InvalidCast,
         [](const LegacyDataObject& o) { EXPECT_EQ(o.GetNumber(std::string("a")), 1.5); }},
        {"GetObject on a text raises invalid-cast", [](LegacyDataObject& o) { o.Put(std::string("a"), "t"); },
         [](LegacyDataObject& o) { (void)o.GetObject(std::string("a")); }, LegacyErrorKind::InvalidCast, nullptr},
        {"absent keys read as null for text and object", [](LegacyDataObject&) {}, [](LegacyDataObject&) {},
         std::nullopt,
         [](const LegacyDataObject& o) {
             EXPECT_EQ(o.GetString(std::string("none")), nullptr);
             EXPECT_EQ(o.GetObject(std::string("none")), nullptr);
             EXPECT_TRUE(o.Get(std::string("none")).IsNull());
         }},
        {"PutList makes positional keys, nested lists nest",
         [](LegacyDataObject&) {},
         [](LegacyDataObject& o) {
             auto inner = std::make_shared<LegacyList>(LegacyList{int32_t(1), int32_t(2)});
             o.PutList(std::string("l"), LegacyList{"text", inner, nullptr});
         },
         std::nullopt,
         [](const LegacyDataObject& o) {
             auto l = o.GetObject(std::string("l"));
             ASSERT_TRUE(l);
             EXPECT_EQ(l->GetCount(), 3);
             EXPECT_EQ(*l->GetString(std::string("0")), "text");
             auto nested = l->GetObject(std::string("1"));
             ASSERT_TRUE(nested);
             EXPECT_EQ(nested->Get(std::string("1")), LegacyValue(int32_t(2)));
             EXPECT_TRUE(l->Get(std::string("2")).IsNull());
         }},
        {"PutTable with an empty table stores an empty object", [](LegacyDataObject&) {},
         [](LegacyDataObject& o) { o.PutTable(std::string("t"), LegacyTable{}); }, std::nullopt,
         [](const LegacyDataObject& o) { EXPECT_EQ(o.GetObject(std::string("t"))->GetCount(), 0); }},
        {"PutList on a present key fails before filling", [](LegacyDataObject& o) { o.Put(std::string("l"), 1.0); },
         [](LegacyDataObject& o) { o.PutList(std::string("l"), LegacyList{"a"}); }, LegacyErrorKind::DuplicateKey,
         [](const LegacyDataObject& o) { EXPECT_EQ(o.GetNumber(std::string("l")), 1.0); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LegacyDataObject object;
        c.fill(object);
        EXPECT_EQ(ErrorOf([&] { c.action(object); }), c.error);
        if (c.check)
            c.check(object);
    }
}

TEST(LegacyDataObject, KeysAreALiveView)
{
    LegacyDataObject object;
    const auto& keys = object.GetKeys();
    object.Put(std::string("later"), true);
    EXPECT_EQ(keys.count("later"), 1u);
}

TEST(LegacyObjectSerializer, RoundTripTurnsNumbersIntoDoublesAndKeepsTheRest)
{
    LegacyDataObject object;
    object.Put(std::string("flag"), true);
    object.Put(std::string("count"), int32_t(12));
    object.Put(std::string("text"), std::string("a<b"));
    object.Put(std::string("none"), nullptr);
    object.Put(std::string("list"), std::make_shared<LegacyList>(LegacyList{1.0}));
    auto inner = std::make_shared<LegacyDataObject>();
    auto deeper = std::make_shared<LegacyDataObject>();
    deeper->Put(std::string("x"), 2.5);
    inner->Put(std::string("deeper"), deeper);
    object.Put(std::string("inner"), inner);

    const std::string xml = LegacyObjectSerializer::Instance().Serialize(object);
    EXPECT_EQ(xml.find("a<b"), std::string::npos) << "text must be escaped";
    const LegacyDataObjectPtr back = LegacyObjectSerializer::Instance().Deserialize(xml);
    EXPECT_EQ(back->Get(std::string("flag")), LegacyValue(true));
    EXPECT_EQ(back->GetNumber(std::string("count")), 12.0);
    EXPECT_EQ(*back->GetString(std::string("text")), "a<b");
    EXPECT_EQ(back->GetKeys().count("none"), 1u);
    EXPECT_TRUE(back->Get(std::string("none")).IsNull());
    EXPECT_EQ(back->GetKeys().count("list"), 0u) << "lists have no XML form";
    EXPECT_EQ(back->GetObject(std::string("inner"))->GetObject(std::string("deeper"))->GetNumber(std::string("x")), 2.5);
}

TEST(LegacyObjectSerializer, TextThatIsNotXmlGivesAnEmptyObjectAndOneLine)
{
    LegacyConsoleCapture console;
    const LegacyDataObjectPtr object = LegacyObjectSerializer::Instance().Deserialize("not <xml");
    EXPECT_EQ(object->GetCount(), 0);
    EXPECT_EQ(console.Count(false, "Data object not read"), 1u);
}

// A fault part-way through the members keeps those read before it; a text the XML library refuses
// as a whole (not well-formed, a NUL byte) has none. Either way one line tells of the failure.
TEST(LegacyObjectSerializer, AFailedReadKeepsTheMembersReadBeforeTheFault)
{
    const std::string member = "<var n='a' t='s'>x</var>";
    const size_t kDeep = 1000000;
    std::string deep = "<object>" + member;
    for (size_t i = 0; i < kDeep; ++i)
        deep += "<obj o='k' t='a'>";
    for (size_t i = 0; i < kDeep; ++i)
        deep += "</obj>";
    deep += "</object>";
    std::string pastBound = "<object>" + member;
    for (int i = 0; i <= LegacyObjectSerializer::kMaxDepth + 1; ++i)
        pastBound += "<obj o='k' t='a'>";
    for (int i = 0; i <= LegacyObjectSerializer::kMaxDepth + 1; ++i)
        pastBound += "</obj>";
    pastBound += "</object>";
    struct Case
    {
        const char* name;
        std::string text;
        std::vector<std::string> kept; // the members of the object returned, sorted
    };
    const Case cases[] = {
        { "a number that does not parse", "<object>" + member + "<var n='b' t='n'>1,5</var><var n='c' t='s'>y</var></object>", { "a" } },
        { "nesting 1,000,000 deep", deep, { "a", "k" } },
        { "nesting one past the bound", pastBound, { "a", "k" } },
        { "a truncated text", "<object>" + member + "<obj o='k' t='a'>", {} },
        { "a NUL and garbage after the root", "<object>" + member + "</object>" + std::string("\0<x", 3), {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LegacyConsoleCapture console;
        LegacyDataObjectPtr object;
        RunOnSmallStack([&] { object = LegacyObjectSerializer::Instance().Deserialize(c.text); });
        ASSERT_TRUE(object);
        std::vector<std::string> keys;
        for (const auto& [key, value] : object->GetKeys())
            keys.push_back(key);
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(keys, c.kept);
        if (!c.kept.empty())
        {
            EXPECT_EQ(*object->GetString(std::string("a")), "x");
        }
        EXPECT_EQ(console.Count(false, "Data object not read"), 1u);
    }
}

TEST(LegacyObjectSerializer, NumbersUseTheCLocaleWhateverTheProcessLocale)
{
    // A number with a decimal comma is no number here, on every machine.
    pugi::xml_document document;
    document.load_string("<object><var n='a' t='n'>1,5</var></object>");
    LegacyDataObject target;
    EXPECT_EQ(ErrorOf([&] { LegacyObjectSerializer::XmlToObject(document.first_child(), target, 0); }),
              LegacyErrorKind::Parse);
    EXPECT_EQ(LegacyFormatNumber(1.5), "1.5");
}

TEST(LegacyXmlPath, ReadersGiveDefaultsAndRaiseOnBadValues)
{
    pugi::xml_document document;
    document.load_string("<b twelve='12' half='1.5' yes='TRUE' one='1' no='0'><e/>text</b>");
    const pugi::xml_node b = document.first_child();
    EXPECT_EQ(LegacyXmlPath::ReadInt(b, "@absent"), -1);
    EXPECT_EQ(LegacyXmlPath::ReadInt(b, "@twelve"), 12);
    EXPECT_EQ(ErrorOf([&] { LegacyXmlPath::ReadInt(b, "@half"); }), LegacyErrorKind::Parse);
    EXPECT_EQ(ErrorOf([&] { LegacyXmlPath::ReadInt(b, "e"); }), LegacyErrorKind::NullValue);
    EXPECT_TRUE(LegacyXmlPath::ReadBool(b, "@yes"));
    EXPECT_TRUE(LegacyXmlPath::ReadBool(b, "@one"));
    EXPECT_FALSE(LegacyXmlPath::ReadBool(b, "@no"));
    EXPECT_EQ(LegacyXmlPath::ReadText(b, "@absent"), "");
    EXPECT_EQ(LegacyXmlPath::ReadText(b, "text()"), "text");
    // Path errors are swallowed into the defaults.
    EXPECT_EQ(LegacyXmlPath::ReadInt(b, "@@bad["), -1);
    EXPECT_EQ(LegacyXmlPath::ReadText(b, "((("), "");
    EXPECT_FALSE(LegacyXmlPath::SelectNode(b, "]["));
    EXPECT_TRUE(LegacyXmlPath::SelectNodes(b, "][").empty());
    EXPECT_EQ(ErrorOf([&] { LegacyXmlPath::ReadText(pugi::xml_node(), "@x"); }), LegacyErrorKind::NullValue);
}

TEST(LegacyVariableReader, StoresByTypeRemovesNullsAndRefusesRepeatsWhenCollecting)
{
    pugi::xml_document document;
    document.load_string("<r><vars><var n='num' t='n'>2.5</var><var n='flag' t='b'>1</var>"
                         "<var n='old' t='x'></var><var n='s' t='s'>hi</var><var n='odd' t='q'>1</var></vars></r>");
    LegacyVariables variables{{"old", std::string("gone")}};
    LegacyChangedNames changed;
    LegacyVariableReader::Read(variables, document.first_child(), &changed);
    EXPECT_EQ(std::get<double>(variables.at("num")), 2.5);
    EXPECT_TRUE(std::get<bool>(variables.at("flag")));
    EXPECT_EQ(variables.count("old"), 0u);
    EXPECT_EQ(std::get<std::string>(variables.at("s")), "hi");
    EXPECT_EQ(variables.count("odd"), 0u);
    EXPECT_EQ(changed.size(), 5u) << "every name met is reported, null and unknown kinds included";

    pugi::xml_document twice;
    twice.load_string("<r><vars><var n='a' t='s'>1</var><var n='a' t='s'>2</var></vars></r>");
    LegacyVariables plain;
    LegacyVariableReader::Read(plain, twice.first_child());
    EXPECT_EQ(std::get<std::string>(plain.at("a")), "2");
    LegacyChangedNames names;
    EXPECT_EQ(ErrorOf([&] { LegacyVariableReader::Read(plain, twice.first_child(), &names); }),
              LegacyErrorKind::DuplicateKey);
}

TEST(LegacyEntities, EscapeAndUnescape)
{
    struct Case
    {
        const char* in;
        const char* escaped;
    };
    const Case cases[] = {{"plain é text", "plain é text"},
                          {"<>&'\"", "&lt;&gt;&amp;&apos;&quot;"},
                          {"a<b", "a&lt;b"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(LegacyEntities::Escape(c.in), c.escaped);
        EXPECT_EQ(LegacyEntities::Unescape(c.escaped), c.in);
    }
    EXPECT_EQ(LegacyEntities::Unescape("&#x41;"), "A");
    EXPECT_EQ(LegacyEntities::Unescape("&#xE9;"), "\xC3\xA9");
    EXPECT_EQ(LegacyEntities::Unescape("&amp;lt;"), "&lt;") << "decoded once";
    EXPECT_EQ(LegacyEntities::Unescape("open &amp"), "open &amp");
    EXPECT_EQ(ErrorOf([] { LegacyEntities::Unescape("&#xZZ;"); }), LegacyErrorKind::Parse);
    EXPECT_EQ(LegacyEntities::DecodeHexReference("&#x41;"), 0x41u);
}
} // namespace
