/*
 * Runs the whole path from environment values to language number on given strings, so the results
 * do not depend on the machine's own locale. Only the last check reads the real environment.
 */
#include "Runtime/Core/SystemLanguage.h"

#include <gtest/gtest.h>

TEST(SystemLanguage, LocaleValuesBecomeLanguageNumbers)
{
    struct Case
    {
        const char* language;
        const char* lcAll;
        const char* lang;
        int32_t expected;
    };
    // The rows cover the order of the variables, the Chinese forms, older codes such as "iw", and
    // names that match nothing. "zh" without a region stays 6, while "zh_CN" becomes 40 through
    // its script.
    const Case cases[] = {
        { nullptr, nullptr, "de_DE.UTF-8", 15 },
        { nullptr, nullptr, "zh_CN.UTF-8", 40 },
        { nullptr, nullptr, "zh_SG", 40 },
        { nullptr, nullptr, "zh_TW.Big5", 41 },
        { nullptr, nullptr, "zh_HK", 41 },
        { "zh-Hant", nullptr, nullptr, 41 },
        { nullptr, nullptr, "zh", 6 },
        { "pt_BR:en_US", "fr_FR", "de_DE", 28 }, // LANGUAGE first, its first entry
        { "", "fr_FR.UTF-8", "de_DE", 14 },        // an empty value counts as unset
        { nullptr, nullptr, "iw_IL", 17 },
        { nullptr, nullptr, "nb_NO", 26 },
        { nullptr, nullptr, "sr_RS@latin", 31 },
        { nullptr, nullptr, "vi_VN", 39 },
        { nullptr, nullptr, "C", 42 },
        { nullptr, nullptr, "POSIX", 42 },
        { nullptr, nullptr, "xx_YY", 42 },
        { nullptr, nullptr, nullptr, 42 },
    };
    for (const Case& c : cases)
    {
        // Null values are shown as "-", since a null character pointer must not be streamed.
        SCOPED_TRACE(testing::Message() << (c.language ? c.language : "-") << " " << (c.lcAll ? c.lcAll : "-") << " " << (c.lang ? c.lang : "-"));
        EXPECT_EQ(SystemLanguageFromEnvironment(c.language, c.lcAll, c.lang), c.expected);
    }
    EXPECT_EQ(GetSystemLanguage(), GetSystemLanguage()); // kept after the first call
}
