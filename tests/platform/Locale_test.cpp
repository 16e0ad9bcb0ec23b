#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "platform/Locale.h"

// Started from an environment whose locale is plain "C" (as under cron or a bare container),
// the programs still end up with UTF-8 character classes; the rest of the user's locale stays.
TEST(UseUtf8Locale, SwitchesCharacterClassesOnly) {
    const char* saved = std::getenv("LC_ALL");
    const std::string previous = saved ? saved : "";
    for (const char* environment : {"C", "C.UTF-8"}) {
        setenv("LC_ALL", environment, 1);
        EXPECT_TRUE(qv::UseUtf8Locale()) << environment;
        EXPECT_TRUE(qv::IsUtf8Locale()) << environment;
        EXPECT_EQ(std::string(std::setlocale(LC_MESSAGES, nullptr)), environment);
    }
    // The console's plain form: UTF-8 throughout, whatever the environment says.
    setenv("LC_ALL", "C", 1);
    EXPECT_TRUE(qv::UseUtf8Locale(qv::LocaleUse::Plain));
    EXPECT_TRUE(qv::IsUtf8Locale());
    const std::string messages = std::setlocale(LC_MESSAGES, nullptr);
    EXPECT_TRUE(messages == "C.UTF-8" || messages == "C.utf8") << messages;
    std::setlocale(LC_ALL, "C");
    EXPECT_FALSE(qv::IsUtf8Locale());
    if (saved)
        setenv("LC_ALL", previous.c_str(), 1);
    else
        unsetenv("LC_ALL");
    std::setlocale(LC_ALL, "C.UTF-8");
}
