// A clean current-user hive for each settings test, and short ways to put values into it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/RegistryStore.h"
#include "platform/Utf.h"

namespace qv::test {

// SetUp removes the hive file and ignores any error, such as there being no file yet, so each test
// starts from an empty store. Tests covering several cases call it again between them.
class SettingsHiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::error_code ec;
        std::filesystem::remove(Store().FilePath(), ec);
    }
    static RegistryStore& Store() { return RegistryStore::CurrentUser(); }
    // A failed assertion here returns only from Put; the test still runs on with the failure
    // recorded.
    static void Put(std::u16string_view key, std::u16string_view name, const RegistryValue& value) {
        ASSERT_TRUE(Store().CreateKey(key));
        ASSERT_TRUE(Store().SetValue(key, name, value)) << U8(Store().LastError());
    }
    static bool Has(std::u16string_view key, std::u16string_view name) {
        RegistryValue v;
        return Store().GetValue(key, name, v);
    }
    // A missing value is recorded as a failure, and a default-constructed value is returned.
    static RegistryValue Get(std::u16string_view key, std::u16string_view name) {
        RegistryValue v;
        EXPECT_TRUE(Store().GetValue(key, name, v)) << U8(key) << " " << U8(name);
        return v;
    }
};

} // namespace qv::test
