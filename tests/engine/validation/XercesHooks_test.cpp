// The start-up self-test of the XML library's hooks, in a program as it is linked. Built three
// times: over the shared library, over the static one with every hook, and over the static one
// linked without one hook's --wrap (QV_UNWRAPPED_HOOK), which must refuse every check.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/ExitCodes.h"
#include "cli/QuorvinMain.h"
#include "engine/validation/LXercesValidator.h"
#include "engine/validation/XercesHooks.h"
#include "engine/xml/LXercesPlatform.h"
#include "platform/Utf.h"
#include "tests/support/TestSupport.h"

namespace {

std::vector<XercesHook> ExpectedMissing() {
#ifdef QV_UNWRAPPED_HOOK
    return {XercesHook::QV_UNWRAPPED_HOOK};
#else
    return {};
#endif
}

std::string MissingNames(const std::vector<XercesHook>& hooks) {
    std::string names;
    for (XercesHook hook : hooks)
        names += xerceshooks::Name(hook) + "\n";
    return names;
}

TEST(XercesHooks, EveryHookTakesButOneLeftOutOfTheLink) {
    const xerceshooks::SelfTest& test = xerceshooks::RunSelfTest();
    RecordProperty("self_test_microseconds", static_cast<int>(test.milliseconds * 1000));
    EXPECT_EQ(MissingNames(test.missing), MissingNames(ExpectedMissing()));
    EXPECT_EQ(test.refusal.empty(), ExpectedMissing().empty());
    for (XercesHook hook : ExpectedMissing())
        EXPECT_NE(qv::Utf16ToUtf8(test.refusal).find(xerceshooks::Name(hook)), std::string::npos)
            << qv::Utf16ToUtf8(test.refusal);
    // Once per process: a second call is the first one's result.
    EXPECT_EQ(&xerceshooks::RunSelfTest(), &test);
}

TEST(XercesHooks, NamesAreTheLibrarysOwnWithoutItsVersionNamespace) {
    EXPECT_EQ(xerceshooks::Name(XercesHook::RegexMatches),
              "RegularExpression::matches(char16_t const*, MemoryManager*) const");
    EXPECT_EQ(xerceshooks::Name(XercesHook::ParseDuration), "XMLDateTime::parseDuration()");
}

// The checks of documents, schemas and well-formedness refuse with the self-test's message where
// a hook did not take, and run as usual otherwise.
TEST(XercesHooks, ChecksRefuseExactlyWhenAHookDidNotTake) {
    const qv::test::TempDir dir;
    const std::string document = (dir / "doc.xml").string();
    const std::string schema = (dir / "s.xsd").string();
    qv::test::WriteFileBytes(document, R"(<a xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"
xsi:noNamespaceSchemaLocation="s.xsd"/>)");
    qv::test::WriteFileBytes(schema, R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
<xs:element name="a"/></xs:schema>)");
    const LXercesPlatform::Scope platform;
    LXercesValidator validator;
    ASSERT_TRUE(validator.Init(nullptr, nullptr, false));
    const bool refuses = !ExpectedMissing().empty();
    const std::u16string refusal = xerceshooks::RunSelfTest().refusal;

    const auto wellFormed = validator.CheckWellFormedFile(qv::Utf8ToUtf16(document));
    ASSERT_TRUE(wellFormed);
    EXPECT_EQ(wellFormed->m_wellFormed, !refuses);
    EXPECT_EQ(wellFormed->m_generalMessage, refusal);

    const auto valid = validator.ValidateFile(qv::Utf8ToUtf16(document));
    ASSERT_TRUE(valid);
    EXPECT_EQ(valid->m_valid, !refuses) << qv::Utf16ToUtf8(valid->m_generalMessage);
    EXPECT_EQ(valid->m_done, !refuses);
    EXPECT_EQ(valid->m_generalMessage, refusal);
}

// The console tool says why and ends with its own code before any check; its usage still prints.
TEST(XercesHooks, TheConsoleToolRefusesToCheckWithItsOwnExitCode) {
    const qv::test::TempDir dir;
    const std::string document = (dir / "doc.xml").string();
    qv::test::WriteFileBytes(document, "<a/>");
    QuorvinEnvironment environment;
    environment.workingFolder = qv::Utf8ToUtf16(dir.path().string());
    environment.dataFolder = qv::Utf8ToUtf16(dir.path().string());
    const bool refuses = !ExpectedMissing().empty();
    for (const char* mode : {"-wf", "-v"}) {
        std::ostringstream out, err;
        const int code =
            QuorvinMain(std::vector<std::string>{"quorvin", mode, document}, out, err, environment);
        if (refuses) {
            EXPECT_EQ(code, qv::cli::kExitHooksNotTaken) << mode;
            EXPECT_EQ(out.str(), "");
            EXPECT_EQ(err.str(), "Error: " + qv::Utf16ToUtf8(xerceshooks::RunSelfTest().refusal) + "\n");
        } else {
            EXPECT_EQ(code, mode == std::string("-wf") ? qv::cli::kExitOk : qv::cli::kExitFilesFailed)
                << mode;
            EXPECT_EQ(err.str(), "");
        }
    }
    std::ostringstream out, err;
    EXPECT_EQ(QuorvinMain(std::vector<std::string>{"quorvin", "--help"}, out, err, environment),
              qv::cli::kExitOk);
}

} // namespace
