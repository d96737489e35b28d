#include "ServerClient/Data/TypedValue.h"

#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Data/TypedObject.h"

#include <gtest/gtest.h>

#include <limits>

TEST(TypedValue, NullReferencesBecomeTheEmptyValue)
{
    TypedValue object(TypedValueKind::Object, TypedObjectRef());
    EXPECT_TRUE(object.IsEmpty());
    EXPECT_EQ(18, object.Kind());
    TypedValue zero(TypedValueKind::Int, int32_t{ 0 });
    EXPECT_FALSE(zero.IsEmpty());
    EXPECT_STREQ("LongText", TypedValueKindName(20));
    EXPECT_STREQ("Unknown", TypedValueKindName(21));
    EXPECT_STREQ("Unknown", TypedValueKindName(-1));
}

TEST(TypedValue, NumberConversions)
{
    struct Case
    {
        const char* name;
        AnyValue value;
        double asDouble;
        int32_t asInt; // INT32_MIN: overflow expected
        bool asBool;
    };
    const Case cases[] = {
        { "int", int32_t{ -7 }, -7, -7, true },
        { "double rounds half to even", 2.5, 2.5, 2, true },
        { "double rounds up", 3.5, 3.5, 4, true },
        { "byte", uint8_t{ 200 }, 200, 200, true },
        { "zero", int16_t{ 0 }, 0, 0, false },
        { "bool", true, 1, 1, true },
        { "empty", std::monostate{}, 0, 0, false },
        { "text", std::string(" 12.25 "), 12.25, 12, true },
        { "huge", 1e12, 1e12, INT32_MIN, true },
        { "long beyond int", int64_t{ 1LL << 40 }, static_cast<double>(1LL << 40), INT32_MIN, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.asDouble, ConvertToDouble(c.value));
        if (c.asInt == INT32_MIN)
        {
            EXPECT_THROW(ConvertToInt32(c.value), OverflowError);
        }
        else
        {
            EXPECT_EQ(c.asInt, ConvertToInt32(c.value));
        }
        if (!std::holds_alternative<std::string>(c.value))
        {
            EXPECT_EQ(c.asBool, ConvertToBoolean(c.value));
        }
    }
    EXPECT_TRUE(ConvertToBoolean(std::string("TRUE")));
    EXPECT_FALSE(ConvertToBoolean(std::string("false")));
    EXPECT_THROW(ConvertToBoolean(std::string("yes")), FormatError);
    EXPECT_THROW(ConvertToDouble(std::string("12abc")), FormatError);
    EXPECT_THROW(ConvertToDouble(std::string("")), FormatError);
    EXPECT_THROW(ConvertToDouble(TypedObject::NewInstance()), InvalidCastError);
    EXPECT_THROW(ConvertToInt32(std::numeric_limits<double>::quiet_NaN()), OverflowError);
}

TEST(TypedValue, TypeNamesAndTexts)
{
    EXPECT_EQ("Int64", ValueTypeName(int64_t{ 1 }));
    EXPECT_EQ("JsonTypedObject", ValueTypeName(std::static_pointer_cast<TypedObject>(JsonTypedObject::NewInstance())));
    EXPECT_EQ("0.1", ValueToText(0.1f));
    EXPECT_EQ("[1, 2]", ValueToText(std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{ 1, 2 })));
    EXPECT_EQ("[true, false]", ValueToText(std::make_shared<std::vector<bool>>(std::vector<bool>{ true, false })));
    EXPECT_EQ("", ValueToText(std::monostate{}));
}
