/*
 * Runs an XML to JSON conversion task with the fixture's Saxon engine. An XSLT 2.0 stylesheet
 * sorts and upper-cases the items, and the JSON written is that of the stylesheet's result, while
 * the results still name the original input as their path. A second task, using a stylesheet that
 * does not compile, shows the failure path: two error records and no output file.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/util/RunLedger.h"
#include "engine/xslt/LTransformXSL_Saxon.h"
#include "platform/Utf.h"
#include "tests/support/JavaTestEnv.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"
#include "json/convert/LXML2JSONConvertTask.h"

using qv::test::ReadFileBytes;
using qv::test::U16Path;
using qv::test::WriteFileBytes;

// XML to JSON after a transformation in the process's JVM: the stylesheet's result is what gets
// converted, and the input's path still names the results.
using ConversionTasksSaxon = qv::test::SaxonTest;

TEST_F(ConversionTasksSaxon, TransformsFirstThroughSaxon) {
    qv::test::TempDir dir;
    WriteFileBytes(dir / "in.xml", "<list><item n='2'>b</item><item n='1'>a \xC3\xA9</item></list>");
    WriteFileBytes(dir / "sort.xsl",
                   R"xsl(<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:template match="/list">
    <sorted count="{count(item)}">
      <xsl:for-each select="item">
        <xsl:sort select="@n" data-type="number"/>
        <v><xsl:value-of select="upper-case(.)"/></v>
      </xsl:for-each>
    </sorted>
  </xsl:template>
</xsl:stylesheet>)xsl");
    {
        // The engine belongs to the fixture; both tasks borrow it and record into the same ledger.
        LTransformXSL_Saxon& engine = *m_saxon;
        LRunLedger run;
        LXML2JSONConvertTask task;
        task.m_ledger = &run;
        task.SetXSLEngine(&engine);
        task.m_input = U16Path(dir / "in.xml");
        task.m_output = U16Path(dir / "out.json");
        task.m_options.m_transformFirst = true;
        task.m_options.m_stylesheetPath = U16Path(dir / "sort.xsl");
        ASSERT_TRUE(task.Run());
        EXPECT_EQ(task.GetResults().m_path, task.m_input);
        // The count attribute becomes the number 2 and the repeated v elements become one array.
        // The array follows @n order rather than document order, which shows it was the
        // stylesheet's result that was converted.
        EXPECT_EQ(ReadFileBytes(dir / "out.json"),
                  "{\n\t\"sorted\":\n\t{\n\t\t\"count\": 2, \n\t\t\"v\": [ \"A \xC3\x89\", \"B\" ]\n\t}\n}");

        // A stylesheet that does not compile: nothing is written.
        WriteFileBytes(dir / "broken.xsl",
                       "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>");
        LXML2JSONConvertTask broken;
        broken.m_ledger = &run;
        broken.SetXSLEngine(&engine);
        broken.m_input = task.m_input;
        broken.m_output = U16Path(dir / "broken.json");
        // Copies the working task's options, transform first included, so only the stylesheet path
        // differs.
        broken.m_options = task.m_options;
        broken.m_options.m_stylesheetPath = U16Path(dir / "broken.xsl");
        EXPECT_FALSE(broken.Run());
        // Then the stylesheet's own errors say why.
        ASSERT_EQ(broken.GetResults().GetCount(), 2u);
        EXPECT_EQ(qv::U8(broken.GetResults().GetResult(0)->GetDescription()),
                  "Error on transforming input XML with stylesheet " + (dir / "broken.xsl").string());
        EXPECT_FALSE(broken.GetResults().GetResult(1)->GetDescription().empty());
        EXPECT_EQ(broken.GetResults().GetResult(1)->m_type, kResultError);
        EXPECT_FALSE(std::filesystem::exists(dir / "broken.json"));
    }
}
