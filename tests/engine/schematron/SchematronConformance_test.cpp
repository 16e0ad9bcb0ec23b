// The same failed assertions and reports (kind, location, text) as lxml's isoschematron, run by
// Debian's python3 over the XSLT 1 fixtures. Missing lxml is a failure, not a skip.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/schematron/LSchematronSettings.h"
#include "engine/schematron/LSchematron_XSLEngine.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/xml/LXMLInfo.h"
#include "engine/xml/ScanXMLInfo.h"
#include "engine/xslt/LTransformXSL_Saxon.h"
#include "platform/Utf.h"
#include "tests/support/JavaTestEnv.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

namespace fs = std::filesystem;
using qv::U8;
using qv::test::U16Path;

namespace {

std::string Collapse(const std::u16string& text) {
    std::istringstream words(U8(text));
    std::string word, out;
    while (words >> word)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

std::string RunCommand(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string output;
    char buffer[4096];
    while (pipe && fgets(buffer, sizeof buffer, pipe.get()))
        output += buffer;
    return output;
}

} // namespace

using SchematronConformance = qv::test::SaxonTest;

TEST_F(SchematronConformance, SameFindingsAsLxml) {
    const std::string python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    ASSERT_EQ(std::system((python + " -c 'import lxml.isoschematron' 2>/dev/null").c_str()), 0)
        << "python3-lxml is missing: run scripts/setup.sh";

    qv::test::TempDir dir;
    fs::copy(qv::test::DataPath("schematron"), dir.path(), fs::copy_options::recursive);
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"order.sch", "order-invalid.xml"},    {"order.sch", "order-valid.xml"},
        {"order.sch", "pi-instance.xml"},      {"include-main.sch", "order-invalid.xml"},
        {"abstract.sch", "order-invalid.xml"}, {"abstract.sch", "invoice.xml"},
        {"invoice.sch", "invoice.xml"},        {"invoice.sch", "order-valid.xml"},
    };
    std::string command =
        python + " '" +
        (qv::test::DataDir().parent_path() / "engine/schematron/lxml_schematron.py").string() + "'";
    for (const auto& [schema, document] : pairs)
        command += " '" + (dir / schema).string() + "' '" + (dir / document).string() + "'";
    // One block per pair, each opened by "# <document>".
    std::vector<std::string> expected;
    std::istringstream lines(RunCommand(command));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("# ", 0) == 0)
            expected.emplace_back();
        else if (!expected.empty())
            expected.back() += line + "\n";
    }
    ASSERT_EQ(expected.size(), pairs.size()) << "lxml did not check every pair";

    LAppSettingsData defaults;
    defaults.SetDefaultToolPaths(U16Path(qv::test::BuildDir() / "share/quorvin"), u"");
    LSchematronSettings settings = defaults.m_SchematronSettings;
    int findings = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        LSchematron_XSLEngine engine(m_saxon.get(), &settings);
        engine.m_writeTemporaryStylesheet = true;
        const std::u16string schema = U16Path(dir / pairs[i].first);
        engine.SetSchema(schema, true);
        LXMLInfo info;
        ScanXMLInfo(nullptr, schema, info, nullptr, false);
        engine.SelectSkeletonXSL(info);
        LValidateItem item;
        item.m_path = U16Path(dir / pairs[i].second);
        auto results = engine.Validate(item);
        ASSERT_TRUE(results);
        ASSERT_TRUE(results->m_done) << U8(results->m_generalMessage);
        std::string actual;
        for (const auto& record : results->GetRecords())
            actual += std::to_string(record->m_type) + "\t" + U8(record->m_xpath) + "\t" +
                      Collapse(record->m_description) + "\n";
        EXPECT_EQ(actual, expected[i]) << pairs[i].first << " on " << pairs[i].second;
        EXPECT_EQ(results->m_valid, expected[i].empty());
        findings += static_cast<int>(results->GetCount());
    }
    EXPECT_GE(findings, 10) << "the fixtures must find something";
}
