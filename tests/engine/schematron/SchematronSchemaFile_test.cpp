// The schema a Schematron check compiles is read by each of its steps: only from a regular file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "engine/results/LValidateItem.h"
#include "engine/results/LValidateResults.h"
#include "engine/schematron/LSchematronSettings.h"
#include "engine/schematron/LSchematron_XSLEngine.h"
#include "platform/Utf.h"
#include "tests/support/FakeXSLEngine.h"
#include "tests/support/TestSupport.h"

namespace {

// A batch unit whose schema is a FIFO: every file's check says why, and no step ever reads it
// (the first would wait for a writer for ever).
TEST(SchematronSchemaFile, AFIFOIsRefusedBeforeAnyStepReadsIt) {
    qv::test::TempDir dir;
    ASSERT_EQ(mkfifo((dir / "rules.sch").c_str(), 0600), 0);
    qv::test::WriteFileBytes(dir / "a.xml", "<a/>");
    qv::test::FakeXSLEngine engine;
    LSchematronSettings settings;
    LSchematron_XSLEngine schematron(&engine, &settings);
    const std::u16string schema = qv::test::U16Path(dir / "rules.sch");
    schematron.SetSchema(schema, true);
    LValidateItem item;
    item.m_path = qv::test::U16Path(dir / "a.xml");
    const std::unique_ptr<LValidateResults> results = schematron.Validate(item);
    ASSERT_NE(results, nullptr);
    EXPECT_FALSE(results->m_done);
    EXPECT_EQ(results->m_generalMessage,
              u"Unable to transform Schematron schema to XSL!\n" + schema + u": not a regular file: a FIFO");
    EXPECT_TRUE(engine.calls.empty());
}

} // namespace
