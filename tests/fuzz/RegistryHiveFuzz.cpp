// Fuzz target over the registry hive reader: a hive file is text a person may have edited, so any
// file is read without harm. A file that reads is left as it is by reading, every key and value it
// lists can be opened, and a rewrite of it reads back the same. A file that does not read is
// moved aside byte for byte with one warning, and the store starts empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/RegistryStore.h"
#include "tests/fuzz/FuzzFolder.h"
#include "tests/support/FakeUiHooks.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using qv::RegistryStore;
using qv::RegistryValue;

namespace {

fs::path g_folder;

void Put(std::u16string& out, std::u16string_view text) {
    out += static_cast<char16_t>(text.size() >> 16);
    out += static_cast<char16_t>(text.size() & 0xFFFF);
    out += text;
}

// Every key below path with its values, in the store's order; false when a listed key or value
// cannot be opened.
bool Dump(RegistryStore& store, const std::u16string& path, std::u16string& out) {
    std::vector<std::u16string> names;
    if (!store.EnumerateValues(path, names))
        return false;
    Put(out, path);
    for (const std::u16string& name : names) {
        RegistryValue value;
        if (!store.GetValue(path, name, value))
            return false;
        Put(out, name);
        out += static_cast<char16_t>(value.type);
        Put(out, value.text);
        out += static_cast<char16_t>(value.dword >> 16);
        out += static_cast<char16_t>(value.dword & 0xFFFF);
        Put(out, std::u16string(value.bytes.begin(), value.bytes.end()));
    }
    if (!store.EnumerateSubKeys(path, names))
        return false;
    for (const std::u16string& name : names)
        if (!Dump(store, path.empty() ? name : path + u'\\' + name, out))
            return false;
    return true;
}

void Check(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_folder = qv::fuzz::FuzzFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const auto& entry : fs::directory_iterator(g_folder))
        fs::remove(entry.path());
    const fs::path file = g_folder / "hive.reg";
    const std::string input(reinterpret_cast<const char*>(data), size);
    qv::test::WriteFileBytes(file, input);
    qv::test::FakeUiHooks hooks;

    std::u16string before;
    {
        RegistryStore store(file.string());
        const bool listed = Dump(store, u"", before);
        if (!hooks.messages.empty()) {
            Check(hooks.messages.size() == 1 && listed && !fs::exists(file));
            std::vector<std::string> aside = qv::test::FolderEntries(g_folder);
            std::erase(aside, "hive.reg.lock");
            Check(aside.size() == 1 && aside[0].starts_with("hive.reg.corrupt-"));
            Check(qv::test::ReadFileBytes(g_folder / aside[0]) == input);
            return 0;
        }
        Check(listed);
        Check(qv::test::ReadFileBytes(file) == input);
        // Two changes that cancel out make the store write the file from what it read.
        std::u16string scratch = u"qv-fuzz";
        while (store.KeyExists(scratch))
            scratch += u'_';
        Check(store.CreateKey(scratch) && store.DeleteKeyTree(scratch));
    }
    RegistryStore reread(file.string());
    std::u16string after;
    Check(Dump(reread, u"", after) && after == before && hooks.messages.empty());
    return 0;
}
