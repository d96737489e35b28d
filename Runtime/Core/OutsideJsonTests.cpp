// The rule for outside JSON: each hostile shape refused with its code, offset and message, on a
// 1 MB stack; the texts on the edges of the rule read as before.
#include "Runtime/Core/OutsideJsonParse.h"

#include "Runtime/Testing/HostileInput.h"

#include <gtest/gtest.h>

// The shapes come from a shared list that carries the expected code and offset. Each failure must
// also leave the document null, so a caller that ignores the status finds no half-parsed value.
TEST(OutsideJson, HostileShapesAreRefusedWithTheReaderTheBoundAndTheOffset)
{
    for (const HostileJsonShape& shape : HostileJsonShapes())
    {
        SCOPED_TRACE(shape.name);
        OutsideJsonStatus status;
        rapidjson::Document document;
        // Only the parse runs on the small stack; its results come back through the references,
        // and the expectations run outside it.
        RunOnSmallStack([&] { status = ParseOutsideJson(document, shape.text, "Test reply"); });
        EXPECT_EQ(status.code, shape.code);
        EXPECT_EQ(status.offset, shape.offset);
        // rfind with position 0 can match only at the start, so this tests that the message begins
        // with the reader's name.
        EXPECT_EQ(status.message.rfind("Test reply: ", 0), 0u) << status.message;
        EXPECT_NE(status.message.find(" at offset " + std::to_string(shape.offset)), std::string::npos) << status.message;
        EXPECT_TRUE(document.IsNull());
    }
}

TEST(OutsideJson, RefusalsNameTheirBound)
{
    // 129 brackets at offsets 0 to 128: the last one breaks the bound. They are never closed, but
    // the depth check refuses the text before the parser sees that.
    const std::string deep(kOutsideJsonDepthLimit + 1, '[');
    rapidjson::Document document;
    EXPECT_EQ(ParseOutsideJson(document, deep, "Notices reply").message, "Notices reply: nesting deeper than 128 levels at offset 128");
    size_t begin = 0;
    // One byte too long. The size is tested before any byte is looked at, so the reported offset
    // is the limit itself.
    const std::string large(kOutsideJsonSizeLimit + 1, ' ');
    EXPECT_EQ(CheckOutsideJsonText(large, "Remote config", begin).message,
              "Remote config: text larger than 16777216 bytes at offset 16777216");
    // The bracket counts 1 and the comma at offset n brings the count to n + 1, so the bound of
    // 262144 is first exceeded at offset 262144.
    const std::string wide = "[" + std::string(kOutsideJsonElementLimit, ',') + "]";
    EXPECT_EQ(ParseOutsideJson(document, wide, "Lobby reply").message,
              "Lobby reply: more than 262144 elements and members at offset 262144");
    // The value ends at offset 2, the space there is allowed, and the x at offset 3 is the first
    // byte refused.
    EXPECT_EQ(ParseOutsideJson(document, "{} x", "Reply").message, "Reply: The document root must not be followed by other values at offset 3");
}

TEST(OutsideJson, TextsOnTheEdgesOfTheRuleAreRead)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool read;
    };
    const std::string deepest = std::string(kOutsideJsonDepthLimit, '[') + std::string(kOutsideJsonDepthLimit, ']');
    const std::string deeper = std::string(kOutsideJsonDepthLimit + 1, '[') + std::string(kOutsideJsonDepthLimit + 1, ']');
    // Closing brackets past the opening ones must not make room for deeper nesting later.
    const std::string unbalanced = "]]]]" + deeper;
    // An array whose bracket and commas make count elements.
    const auto zeros = [](size_t count) {
        // The bracket counts 1 and the loop adds count - 1 commas: zeros(3) gives "[0,0,0]", which
        // counts 3. At the bound the text is about 512 KiB, so the size limit does not interfere.
        std::string text = "[0";
        for (size_t i = 1; i < count; ++i)
            text += ",0";
        return text + "]";
    };
    // The bracket case also holds an escaped quote followed by more brackets, which fails if the
    // scan takes that quote for the end of the string. The NUL case passes its length of 11,
    // because a plain C string would stop at the NUL and test a shorter text.
    const Case cases[] = {
        {"a whole byte-order mark", "\xEF\xBB\xBF{\"a\":1}", true},
        {"a mark, then a stray byte of another", "\xEF\xBB\xBF\xBF{\"a\":1}", false},
        {"whitespace after the value", "{\"a\":1} \t\r\n", true},
        {"whitespace before the value", " \n{\"a\":1}", true},
        {"a second value", "{\"a\":1}{}", false},
        {"nesting at the bound", deepest, true},
        {"nesting one past the bound", deeper, false},
        {"brackets inside a string", "{\"a\":\"" + std::string(1000, '[') + "\\\"[[\"}", true},
        {"closing brackets before nesting past the bound", unbalanced, false},
        {"a NUL inside a string", std::string("{\"a\":\"x\0y\"}", 11), false},
        {"a scalar root", "12", true},
        {"elements at the bound", zeros(kOutsideJsonElementLimit), true},
        {"elements one past the bound", zeros(kOutsideJsonElementLimit + 1), false},
        {"commas inside a string", "[\"" + std::string(kOutsideJsonElementLimit + 1, ',') + "\"]", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        rapidjson::Document document;
        const OutsideJsonStatus status = ParseOutsideJson(document, c.text, "Test");
        // The status converts to bool only explicitly, hence the cast; the message shows which
        // rule refused the text.
        EXPECT_EQ(bool(status), c.read) << status.message;
    }
}
