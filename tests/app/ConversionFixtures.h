// The conversion tests' shared documents and stylesheets, and Saxon's command line as the
// reference for what a stylesheet makes of a file.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/Programs.h"

namespace qv::test::conversions {

inline constexpr const char* kOrder =
    "<?xml version=\"1.0\"?>\n<order id=\"7\"><item qty=\"2\" price=\"1.5\">pen</item>"
    "<item qty=\"1\" price=\"4\">ink</item></order>\n";
// XSLT 2.0 (upper-case, sum over a product) so that a missing transformation shows.
inline constexpr const char* kSummary =
    "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
    "<xsl:template match='/order'><summary order='{@id}' total='{sum(item/(@qty * @price))}'>"
    "<xsl:for-each select='item'><name><xsl:value-of select='upper-case(.)'/></name></xsl:for-each>"
    "</summary></xsl:template></xsl:stylesheet>";
// Over the XML the converter makes of a JSON document.
inline constexpr const char* kJSONPage =
    "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
    "<xsl:output method='html'/>"
    "<xsl:template match='/'><html><body><p><xsl:value-of select='count(//*)'/></p>"
    "<p><xsl:value-of select='upper-case(string-join(//*[not(*)], \",\"))'/></p></body></html></xsl:template>"
    "</xsl:stylesheet>";

// What Saxon's command line writes for the input, without its XML declaration (which names the
// encoding of the bytes, not of a text in memory).
inline std::string SaxonOutput(const std::filesystem::path& stylesheet, const std::filesystem::path& input) {
    const ProgramRun run =
        RunProgram({"java", "-cp", "/usr/share/java/Saxon-HE.jar", "net.sf.saxon.Transform",
                    "-s:" + input.string(), "-xsl:" + stylesheet.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::string out = run.out;
    if (out.rfind("<?xml", 0) == 0)
        out.erase(0, out.find("?>") + 2);
    return out;
}

} // namespace qv::test::conversions
