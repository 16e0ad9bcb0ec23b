// The diagram page of a sample schema, written by the qv-json-schema-model driver, rendered by
// headless chromium to build/test-artifacts/schemamodel/: the picture must not be one colour.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

qv::test::ProgramRun Driver(std::vector<std::string> args) {
    // The driver is found in the build directory's bin folder and put in front of the arguments.
    // args is taken by value, so the caller's list is untouched.
    args.insert(args.begin(), (qv::test::BuildDir() / "bin" / "qv-json-schema-model").string());
    return qv::test::RunProgram(args);
}

// The browser's path on PATH, empty when it is not installed.
fs::path FindOnPath(const std::string& name) {
    // An unset PATH counts as empty, and entries are split at each colon. The loop runs while
    // start is at most the length, so a last entry after a trailing colon is still visited. Empty
    // entries are skipped rather than taken as the current directory. A candidate must be
    // executable.
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

// Distinct colours of a PNG, by python3's own zlib: the page must not render as one colour.
constexpr const char* kCountColours = R"(
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'\x89PNG\r\n\x1a\n'
pos, idat, width, height, ctype = 8, b'', 0, 0, 0
while pos < len(data):
    n, kind = struct.unpack('>I4s', data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + n]
    if kind == b'IHDR':
        width, height, depth, ctype = struct.unpack('>IIBB', body[:10])
        assert depth == 8 and ctype in (2, 6)
    elif kind == b'IDAT':
        idat += body
    pos += 12 + n
bpp = 4 if ctype == 6 else 3
raw, stride, prev, seen = zlib.decompress(idat), width * bpp, bytearray(width * bpp), set()
for y in range(height):
    f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - bpp] if i >= bpp else 0
        b, c = prev[i], prev[i - bpp] if i >= bpp else 0
        p = a + b - c
        pred = [0, a, b, (a + b) // 2, a if abs(p - a) <= abs(p - b) and abs(p - a) <= abs(p - c) else (b if abs(p - b) <= abs(p - c) else c)][f]
        line[i] = (line[i] + pred) & 0xFF
    seen.update(bytes(line[i:i + bpp]) for i in range(0, stride, bpp))
    prev = line
print(width, height, len(seen))
)";

TEST(JSONSchemaPageRender, SamplePageIsNotOneColour) {
    const fs::path chromium = FindOnPath("chromium");
    if (chromium.empty())
        GTEST_SKIP() << "chromium is not installed (scripts/setup.sh installs it)";
    const fs::path artifacts = qv::test::BuildDir() / "test-artifacts" / "schemamodel";
    fs::create_directories(artifacts);
    const fs::path html = artifacts / "order.schema.html";
    const fs::path png = artifacts / "order.schema.png";
    // A screenshot left by an earlier run is removed, so the exists check below proves this run
    // wrote one.
    fs::remove(png);
    const qv::test::ProgramRun page =
        Driver({"--svg", qv::test::DataPath("schemamodel/order.schema.json").string()});
    ASSERT_EQ(page.exitCode, 0) << page.err;
    qv::test::WriteFileBytes(html, page.out);
    // Each run gets a fresh browser profile in a temporary folder.
    qv::test::TempDir profile;
    qv::test::ProgramOptions options;
    // A few seconds of work, but a loaded machine can stretch a browser start many times over.
    options.timeLimit = std::chrono::seconds(150);
    // The window size fixes the screenshot at 1400 by 1000, the size checked below.
    const qv::test::ProgramRun run = qv::test::RunProgram(
        {chromium.string(), "--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--no-first-run",
         "--user-data-dir=" + profile.path().string(), "--window-size=1400,1000",
         "--screenshot=" + png.string(), "file://" + html.string()},
        options);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_TRUE(fs::exists(png)) << run.err;
    // The script prints the width, the height and the number of distinct pixel colours, and all
    // three must be read.
    const qv::test::ProgramRun colours = qv::test::RunProgram({"python3", "-c", kCountColours, png.string()});
    ASSERT_EQ(colours.exitCode, 0) << colours.err;
    int width = 0, height = 0, count = 0;
    ASSERT_EQ(std::sscanf(colours.out.c_str(), "%d %d %d", &width, &height, &count), 3) << colours.out;
    EXPECT_EQ(width, 1400);
    EXPECT_EQ(height, 1000);
    // More than ten colours shows the page drew more than a plain background.
    EXPECT_GT(count, 10) << "the page rendered as " << count << " colour(s)";
}

} // namespace
