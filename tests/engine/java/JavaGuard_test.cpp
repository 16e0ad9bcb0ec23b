// The Java side under the engine's limits: hostile documents refused in the engine's own words
// by the transformation and the XPath evaluation alike, a stop and a time limit that end running
// work, and a recursion that runs out told in one message.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "engine/java/LJavaRuntime.h"
#include "engine/results/LValidateResults.h"
#include "engine/validation/LXercesValidator.h"
#include "engine/xml/LEntityExpansionGuard.h"
#include "engine/xml/LNestingDepthGuard.h"
#include "engine/xml/LXercesPlatform.h"
#include "engine/xpath/LXPathEvaluator.h"
#include "engine/xpath/LXPathJavaBridge.h"
#include "engine/xslt/LTransformXSL_Saxon.h"
#include "platform/Utf.h"
#include "tests/support/JavaTestEnv.h"
#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

namespace fs = std::filesystem;
using qv::U16;
using qv::U8;
using qv::test::U16Path;

namespace {

class JavaGuardTest : public qv::test::SaxonTest {
protected:
    static std::u16string Stylesheet(const std::string& body) {
        return U16("<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' "
                   "xmlns:f='urn:f' xmlns:xs='http://www.w3.org/2001/XMLSchema'>" +
                   body + "</xsl:stylesheet>");
    }
    fs::path Write(const std::string& name, const std::string& bytes) {
        qv::test::WriteFileBytes(m_dir / name, bytes);
        return m_dir / name;
    }
    qv::test::TempDir m_dir;
};

std::string Laughs(bool inAttribute) {
    std::string dtd = "<?xml version='1.0'?>\n<!DOCTYPE lolz [\n<!ENTITY lol 'lol'>\n";
    for (int i = 1; i <= 9; ++i) {
        dtd += "<!ENTITY lol" + std::to_string(i) + " '";
        for (int k = 0; k < 10; ++k)
            dtd += "&lol" + (i == 1 ? std::string() : std::to_string(i - 1)) + ";";
        dtd += "'>\n";
    }
    return dtd + "]>\n" + (inAttribute ? "<lolz a='&lol9;'/>\n" : "<lolz>&lol9;</lolz>\n");
}

// 2,000 references to an entity of 10,000 characters: 20 million characters out of 30 kB.
std::string Amplified() {
    std::string text = "<!DOCTYPE r [<!ENTITY e '" + std::string(10000, 'x') + "'>]>\n<r>";
    for (int i = 0; i < 2000; ++i)
        text += "&e;";
    return text + "</r>\n";
}

std::string Deep(int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += "<a>";
    for (int i = 0; i < levels; ++i)
        text += "</a>";
    return text;
}

std::string FirstFailure(const LXSLMessageList& messages) {
    const LXSLMessage* failure = FindFirstFailureMessage(messages);
    return failure ? U8(failure->m_text) : "(no failure message)";
}

const char* const kEndless = "sum(for $i in 1 to 1000000000, $j in 1 to 1000000000 return $j)";

} // namespace

// Each hostile document fails the transformation, the XPath evaluation and the engine's own
// check with the same words, at once (the time limit of ctest catches a parse that runs on).
TEST_F(JavaGuardTest, HostileDocumentsAreRefusedInTheEnginesWords) {
    const struct {
        const char* name;
        std::string text;
        std::u16string message;
    } cases[] = {
        {"laughs.xml", Laughs(false), LXercesPlatform::kEntityExpansionMessage},
        {"attribute-laughs.xml", Laughs(true), LXercesPlatform::kEntityExpansionMessage},
        {"amplified.xml", Amplified(), LEntityExpansionGuard::kMessage},
        {"deep.xml", Deep(10001), LNestingDepthGuard::kMessage},
    };
    const fs::path xsl =
        Write("count.xsl", U8(Stylesheet("<xsl:template match='/'><n><xsl:value-of select='count(//node())'/>"
                                         "</n></xsl:template>")));
    LXercesValidator engine(nullptr);
    ASSERT_TRUE(engine.Init(nullptr, nullptr, false));
    LXPathJavaBridge bridge(&GetJavaRuntime());
    ASSERT_EQ(bridge.GetProblem(), u"");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = Write(c.name, c.text);
        LValidateItem item;
        item.m_path = U16Path(file);
        std::unique_ptr<LXercesValidateResults> own = engine.CheckWellFormed(item);
        ASSERT_TRUE(own && own->GetCount() > 0);
        EXPECT_EQ(U8(own->GetResult(0)->GetDescription()), U8(c.message)) << "the engine's own words";

        LXSLMessageList messages;
        std::u16string result;
        EXPECT_FALSE(m_saxon->Transform(
            {.stylesheet = {.path = U16Path(xsl)}, .input = {.path = U16Path(file)}, .result = &result},
            messages));
        EXPECT_NE(FirstFailure(messages).find(U8(c.message)), std::string::npos) << FirstFailure(messages);

        LXPathJavaAnswer answer;
        bridge.Evaluate(U16(c.text), {}, u"count(//node())", 10, 100, false, answer);
        EXPECT_TRUE(answer.m_failed);
        EXPECT_NE(U8(answer.m_errorMessage).find(U8(c.message)), std::string::npos)
            << U8(answer.m_errorMessage);
    }
    // Within the limits all is as before: 10,000 levels, entities that stay below the amplification.
    for (const std::string& text :
         {Deep(10000), std::string("<!DOCTYPE r [<!ENTITY e 'xyz'>]><r>&e;&e;</r>")}) {
        LXPathJavaAnswer answer;
        bridge.Evaluate(U16(text), {}, u"string-length(string(/))", 10, 100, false, answer);
        EXPECT_FALSE(answer.m_failed) << U8(answer.m_errorMessage);
    }
}

// Parameter entities nested in an external DTD build values of gigabytes where they are declared:
// the transformation reached 2.9 GB before the library's own limit. The values of the parameter
// entities count in the amplification limit, on the Java side as in the engine's own check, with
// the same words; a DTD within the limit is read as before.
TEST_F(JavaGuardTest, ParameterEntitiesOfAnExternalDTDAreRefusedInTheEnginesWords) {
    // e0 of ten characters, each next one ten references to the one before.
    auto nested = [](int levels) {
        std::string dtd = "<!ELEMENT r (#PCDATA)>\n<!ENTITY % e0 \"aaaaaaaaaa\">\n";
        for (int i = 1; i <= levels; ++i) {
            dtd += "<!ENTITY % e" + std::to_string(i) + " \"";
            for (int k = 0; k < 10; ++k)
                dtd += "%e" + std::to_string(i - 1) + ";";
            dtd += "\">\n";
        }
        return dtd;
    };
    const fs::path xsl = Write("count.xsl", U8(Stylesheet("<xsl:template match='/'><n><xsl:value-of "
                                                          "select='count(//node())'/></n></xsl:template>")));
    const fs::path doc = Write("doc.xml", "<!DOCTYPE r SYSTEM 'nested.dtd'>\n<r>x</r>\n");
    LXercesValidator engine(nullptr);
    ASSERT_TRUE(engine.Init(nullptr, nullptr, false));
    for (const int levels : {6, 4}) {
        // Six levels hold ten million characters (the tenth of the limit is passed at the fifth);
        // four, a hundred thousand.
        const bool refused = levels == 6;
        SCOPED_TRACE(std::to_string(levels) + " levels");
        Write("nested.dtd", nested(levels));
        LXSLMessageList messages;
        std::u16string result;
        const bool transformed = m_saxon->Transform(
            {.stylesheet = {.path = U16Path(xsl)}, .input = {.path = U16Path(doc)}, .result = &result},
            messages);
        EXPECT_EQ(transformed, !refused) << FirstFailure(messages);
        auto own = engine.ValidateFile(U16Path(doc));
        ASSERT_TRUE(own);
        EXPECT_EQ(own->m_valid, !refused);
        if (!refused)
            continue;
        EXPECT_NE(FirstFailure(messages).find(U8(LEntityExpansionGuard::kMessage)), std::string::npos)
            << FirstFailure(messages);
        ASSERT_GT(own->GetCount(), 0u);
        EXPECT_EQ(U8(own->GetResult(0)->GetDescription()), U8(LEntityExpansionGuard::kMessage));
    }
}

// A stop raised while the evaluation runs ends it at its next round; the rows say so.
TEST_F(JavaGuardTest, StopEndsARunningEvaluation) {
    LJavaStop stop;
    LXPathEvaluator evaluator(&GetJavaRuntime());
    evaluator.SetStop(&stop);
    LXPathResults rows;
    std::unique_ptr<LXercesValidateResults> parse;
    std::thread evaluation([&] { evaluator.Evaluate(u"<r/>", U16(kEndless), LXPathContext(), rows, parse); });
    // Whenever the evaluation has begun: it would never end by itself.
    while (!GetJavaRuntime().IsRunningWith(stop))
        std::this_thread::yield();
    stop.Request();
    evaluation.join();
    ASSERT_FALSE(rows.m_rows.empty());
    EXPECT_EQ(rows.m_rows.back().m_kind, LXPathResultKind::Error);
    EXPECT_EQ(rows.m_rows.back().m_value, LXPathEvaluator::kStoppedText);

    // The stop belongs to that evaluation: the next one runs to its end.
    stop.Reset();
    evaluator.Evaluate(u"<r><a/></r>", u"count(//a)", LXPathContext(), rows, parse);
    ASSERT_EQ(rows.m_rows.size(), 2u);
    EXPECT_EQ(rows.m_rows[1].m_value, u"1");
}

// A long for over constant ranges ends at the time limit: their types are known without walking
// them while the expression compiles (Saxon's own type check would walk each range, for minutes),
// and each round passes a checkpoint, also one that returns just its variable or a constant.
TEST_F(JavaGuardTest, TimeLimitEndsALongForOverAConstantRange) {
    LXPathEvaluator evaluator(&GetJavaRuntime());
    evaluator.SetTimeout(500);
    LXPathResults rows;
    std::unique_ptr<LXercesValidateResults> parse;
    for (const char16_t* expression :
         {u"sum(for $a in 1 to 2000000000, $b in 1 to 2000000000, $c in 1 to 2000000000, "
          u"$d in 1 to 2000000000 return $a * $b * $c * $d)",
          u"sum(for $i in 1 to 2000000000 return $i)",
          u"count(for $i in 1 to 2000000000, $j in 1 to 2000000000 return 1)",
          u"sum(for $i in 1 to 1000000000, $j in 1 to 1000000000 return $j)"}) {
        SCOPED_TRACE(U8(expression));
        evaluator.Evaluate(u"<r/>", expression, LXPathContext(), rows, parse);
        ASSERT_FALSE(rows.m_rows.empty());
        EXPECT_EQ(rows.m_rows.back().m_kind, LXPathResultKind::Error);
        EXPECT_EQ(U8(rows.m_rows.back().m_value), "The time-out of 500 ms was reached.");
    }

    // Short loops over constant ranges keep their values.
    evaluator.SetTimeout(0);
    evaluator.Evaluate(
        u"<r/>",
        u"string-join(for $i in 1 to 3 return string($i * 2), ','), every $x in 1 to 5 satisfies $x gt 0, "
        u"sum(for $i in 1 to 4 return $i)",
        LXPathContext(), rows, parse);
    ASSERT_EQ(rows.m_rows.size(), 4u);
    EXPECT_EQ(U8(rows.m_rows[1].m_value), "2,4,6");
    EXPECT_EQ(U8(rows.m_rows[2].m_value), "true");
    EXPECT_EQ(U8(rows.m_rows[3].m_value), "10");
}

// A time limit ends a transformation whose stylesheet loops, and one that recurses forever is
// told in one message; tail recursion stays a loop under the checkpoints.
TEST_F(JavaGuardTest, TimeLimitAndRecursion) {
    const fs::path input = Write("in.xml", "<r/>");
    const fs::path endless =
        Write("endless.xsl", U8(Stylesheet(std::string("<xsl:template match='/'><n><xsl:value-of select='") +
                                           kEndless + "'/></n></xsl:template>")));
    LXSLMessageList messages;
    std::u16string result;
    m_saxon->SetTimeout(300);
    EXPECT_FALSE(m_saxon->Transform(
        {.stylesheet = {.path = U16Path(endless)}, .input = {.path = U16Path(input)}, .result = &result},
        messages));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(U8(messages[0].m_text), "The time-out of 300 ms was reached.");
    m_saxon->SetTimeout(0);

    const fs::path tail = Write(
        "tail.xsl",
        U8(Stylesheet("<xsl:function name='f:down' as='xs:integer'><xsl:param name='n' as='xs:integer'/>"
                      "<xsl:sequence select='if ($n le 0) then 0 else f:down($n - 1)'/></xsl:function>"
                      "<xsl:template name='t'><xsl:param name='n'/><xsl:choose>"
                      "<xsl:when test='$n le 0'><done/></xsl:when><xsl:otherwise>"
                      "<xsl:call-template name='t'><xsl:with-param name='n' select='$n - 1'/>"
                      "</xsl:call-template></xsl:otherwise></xsl:choose></xsl:template>"
                      "<xsl:template match='/'><out><xsl:value-of select='f:down(200000)'/>"
                      "<xsl:call-template name='t'><xsl:with-param name='n' select='200000'/>"
                      "</xsl:call-template></out></xsl:template>")));
    ASSERT_TRUE(m_saxon->Transform(
        {.stylesheet = {.path = U16Path(tail)}, .input = {.path = U16Path(input)}, .result = &result},
        messages))
        << FirstFailure(messages);
    EXPECT_NE(U8(result).find(">0<done/></out>"), std::string::npos) << U8(result);

    // In a process of its own, to see its standard error.
    const fs::path recursion = Write(
        "recursion.xsl",
        U8(Stylesheet("<xsl:function name='f:up' as='xs:integer'><xsl:param name='n' as='xs:integer'/>"
                      "<xsl:sequence select='1 + f:up($n + 1)'/></xsl:function>"
                      "<xsl:template match='/'><n><xsl:value-of select='f:up(1)'/></n></xsl:template>")));
    const qv::test::ProgramRun run = qv::test::RunProgram(
        {(qv::test::BuildDir() / "bin/qv-xslt").string(), recursion.string(), input.string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "") << "no stack lines";
    EXPECT_NE(run.out.find("Too many nested function calls"), std::string::npos) << run.out;
    EXPECT_LT(run.out.size(), 1000u) << run.out;
}

// Work on a worker beside the Java thread (documents checked side by side) is ended by its own
// time limit and by the stop of its engine, as the Java thread's is, while another worker and the
// Java thread go on.
TEST_F(JavaGuardTest, TimeLimitAndStopEndWorkOnASecondWorker) {
    const fs::path input = Write("in.xml", "<r><a/></r>");
    const fs::path endless =
        Write("endless.xsl", U8(Stylesheet(std::string("<xsl:template match='/'><n><xsl:value-of select='") +
                                           kEndless + "'/></n></xsl:template>")));
    const fs::path count =
        Write("count.xsl", U8(Stylesheet("<xsl:template match='/'><n><xsl:value-of select='count(//a)'/>"
                                         "</n></xsl:template>")));
    LJavaStop stop;
    m_saxon->SetStop(&stop);
    std::unique_ptr<LXSLEngine> first = m_saxon->NewWorker();
    std::unique_ptr<LXSLEngine> second = m_saxon->NewWorker();
    ASSERT_TRUE(first && second);
    auto transform = [&](LXSLEngine& engine, const fs::path& xsl, std::u16string& result,
                         LXSLMessageList& messages) {
        return engine.Transform(
            {.stylesheet = {.path = U16Path(xsl)}, .input = {.path = U16Path(input)}, .result = &result},
            messages);
    };

    // The time limit of the second worker ends its work; the first has none.
    second->SetTimeout(300);
    LXSLMessageList messages;
    std::u16string result;
    EXPECT_FALSE(transform(*second, endless, result, messages));
    EXPECT_EQ(FirstFailure(messages), "The time-out of 300 ms was reached.");
    second->SetTimeout(0);

    // A stop raised while the second worker runs ends its work; meanwhile the first worker and
    // the Java thread transform as usual.
    bool ended = true;
    LXSLMessageList stopped;
    std::thread running([&] {
        std::u16string output;
        ended = transform(*second, endless, output, stopped);
    });
    while (!GetJavaRuntime().IsRunningWith(stop))
        std::this_thread::yield();
    for (LXSLEngine* engine : {first.get(), static_cast<LXSLEngine*>(m_saxon.get())}) {
        LXSLMessageList beside;
        std::u16string output;
        EXPECT_TRUE(transform(*engine, count, output, beside)) << FirstFailure(beside);
        EXPECT_NE(U8(output).find(">1</n>"), std::string::npos) << U8(output);
    }
    stop.Request();
    running.join();
    EXPECT_FALSE(ended);
    EXPECT_EQ(FirstFailure(stopped), "The transformation was stopped.");

    // The stop belonged to that work: after a reset the worker runs to its end.
    stop.Reset();
    messages.clear();
    EXPECT_TRUE(transform(*second, count, result, messages)) << FirstFailure(messages);
    m_saxon->SetStop(nullptr);
}
