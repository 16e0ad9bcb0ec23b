#include <gtest/gtest.h>

#include <memory>

#include "engine/results/LValidateItem.h"
#include "engine/results/LValidateResult.h"
#include "engine/results/LValidateResults.h"
#include "engine/validation/LValidatorBase.h"
#include "engine/validation/LXercesValidateResult.h"
#include "engine/validation/LXercesValidateResults.h"
#include "engine/xml/LXMLInfo.h"
#include "platform/Utf.h"

namespace {

std::unique_ptr<LValidateResult> MakeRecord(std::int32_t type, const char16_t* text) {
    auto r = std::make_unique<LValidateResult>();
    r->m_type = type;
    r->m_line = 3;
    r->m_column = 7;
    r->SetDescription(text);
    return r;
}

std::unique_ptr<LXercesValidateResult> MakeXercesRecord(std::int32_t type, const char16_t* text,
                                                        std::int64_t offset) {
    auto r = std::make_unique<LXercesValidateResult>();
    r->m_type = type;
    r->SetDescription(text);
    r->m_byteOffset = offset;
    return r;
}

// Flags, texts and a line snippet that every clone must carry over.
void FillCommon(LValidateResults& results) {
    results.m_path = u"/data/a.xml";
    results.m_time = 1700000000;
    results.m_kind = LResultsKind::Validation;
    results.m_done = true;
    results.m_hasSchemaReference = true;
    results.m_generalMessage = u"general";
    results.m_externalSchemaPath = u"/data/a.xsd";
    results.m_lineSnippets[4] = {'a', 'b', 0, 0, 0, 0, 0};
}

} // namespace

TEST(ValidateResult, GetTextCombinations) {
    struct Case {
        const char16_t* xpath;
        const char16_t* instance;
        const char16_t* schema;
        const char16_t* file;
        const char16_t* expected;
    } cases[] = {
        {u"", u"", u"", u"", u"msg"},
        {u"/a/b[1]", u"", u"", u"", u"msg\nXPath: /a/b[1]"},
        {u"/a", u"/0/x", u"/properties/x", u"", u"msg\nXPath: /a"},
        {u"", u"/0/x", u"", u"", u"msg\nPosition: /0/x"},
        {u"", u"", u"/properties/x", u"", u"msg\nAt schema position: /properties/x"},
        {u"", u"/0", u"/type", u"", u"msg\nPosition: /0\nAt schema position: /type"},
        {u"/a", u"/0", u"/type", u"inc.xml", u"msg\nXPath: /a\nIn file: inc.xml"},
        {u"", u"", u"", u"inc.dtd", u"msg\nIn file: inc.dtd"},
    };
    for (const Case& c : cases) {
        LValidateResult r;
        r.SetDescription(u"msg");
        r.m_xpath = c.xpath;
        r.m_instancePointer = c.instance;
        r.m_schemaPointer = c.schema;
        r.m_file = c.file;
        EXPECT_EQ(r.GetText(), c.expected) << qv::U8(c.expected);
    }
    LValidateResult r;
    r.SetDescription(static_cast<const char16_t*>(nullptr));
    EXPECT_EQ(r.GetText(), u"");
}

TEST(ValidateResults, OutcomeAndSummaryTextTable) {
    using Outcome = LValidateResults::Outcome;
    struct Case {
        LResultsKind kind = LResultsKind::Validation;
        bool done = false, valid = false, wellFormed = false;
        bool schemaRef = false, external = false, schemaFile = false;
        bool errorRecord = true; // an error record, counted
        const char16_t* general = u"";
        Outcome outcome;
        const char16_t* summary;
    } cases[] = {
        // validations
        {.outcome = Outcome::NoReference, .summary = u"f.xml: The validation didn't start"},
        {.done = true,
         .outcome = Outcome::FailedWithoutReference,
         .summary = u"f.xml: Unable to locate a schema or DTD reference"},
        {.done = true, .valid = true, .outcome = Outcome::Passed, .summary = u"f.xml"},
        {.done = true, .schemaRef = true, .outcome = Outcome::Failed, .summary = u"f.xml"},
        {.done = true, .external = true, .outcome = Outcome::Failed, .summary = u"f.xml"},
        {.done = true, .schemaFile = true, .outcome = Outcome::Failed, .summary = u"f.xml"},
        {.kind = LResultsKind::Schematron, .done = true, .outcome = Outcome::Failed, .summary = u"f.xml"},
        {.done = true,
         .general = u"Parser exception",
         .outcome = Outcome::FailedWithoutReference,
         .summary = u"f.xml: Parser exception"},
        // Not done: a reason given, or something to validate against, is no missing reference.
        {.general = u"Unreadable", .outcome = Outcome::NotDone, .summary = u"f.xml: Unreadable"},
        {.schemaRef = true, .outcome = Outcome::NotDone, .summary = u"f.xml: The validation didn't start"},
        {.schemaFile = true, .outcome = Outcome::NotDone, .summary = u"f.xml: The validation didn't start"},
        // well-formed checks
        {.kind = LResultsKind::WellFormed,
         .outcome = Outcome::NotDone,
         .summary = u"f.xml: The well-formed check didn't start"},
        {.kind = LResultsKind::WellFormed, .done = true, .outcome = Outcome::Failed, .summary = u"f.xml"},
        {.kind = LResultsKind::WellFormed,
         .done = true,
         .wellFormed = true,
         .errorRecord = false,
         .outcome = Outcome::Passed,
         .summary = u"f.xml"},
        {.kind = LResultsKind::WellFormed,
         .general = u"gone",
         .outcome = Outcome::NotDone,
         .summary = u"f.xml: gone"},
        // JSON: the syntax check answers as a well-formed check, a JSON Schema check as a validation.
        {.kind = LResultsKind::JsonSyntax,
         .done = true,
         .wellFormed = true,
         .errorRecord = false,
         .outcome = Outcome::Passed,
         .summary = u"f.xml"},
        {.kind = LResultsKind::JsonSyntax,
         .outcome = Outcome::NotDone,
         .summary = u"f.xml: The well-formed check didn't start"},
        {.kind = LResultsKind::JsonSchema,
         .done = true,
         .valid = true,
         .external = true,
         .outcome = Outcome::Passed,
         .summary = u"f.xml"},
        {.kind = LResultsKind::JsonSchema,
         .done = true,
         .wellFormed = true,
         .outcome = Outcome::FailedWithoutReference,
         .summary = u"f.xml: Unable to locate a schema or DTD reference"},
        // signature verification
        {.kind = LResultsKind::SignatureVerification, .outcome = Outcome::NotDone, .summary = u"f.xml"},
        {.kind = LResultsKind::SignatureVerification,
         .general = u"bad key",
         .outcome = Outcome::NotDone,
         .summary = u"f.xml: bad key"},
        {.kind = LResultsKind::SignatureVerification,
         .done = true,
         .valid = true,
         .outcome = Outcome::Passed,
         .summary = u"f.xml"},
        {.kind = LResultsKind::SignatureVerification,
         .done = true,
         .outcome = Outcome::Failed,
         .summary = u"f.xml"},
        // other kinds: the path alone
        {.kind = LResultsKind::Conversion,
         .general = u"bad",
         .outcome = Outcome::NotDone,
         .summary = u"f.xml"},
        {.kind = LResultsKind::Signing, .general = u"bad", .outcome = Outcome::NotDone, .summary = u"f.xml"},
        {.kind = LResultsKind::JsonToCsv,
         .general = u"bad",
         .outcome = Outcome::NotDone,
         .summary = u"f.xml"},
        // Conversions pass without error records, signing when done.
        {.kind = LResultsKind::Conversion, .done = true, .outcome = Outcome::Failed, .summary = u"f.xml"},
        {.kind = LResultsKind::JsonToCsv,
         .done = true,
         .errorRecord = false,
         .outcome = Outcome::Passed,
         .summary = u"f.xml"},
        {.kind = LResultsKind::Signing, .done = true, .outcome = Outcome::Passed, .summary = u"f.xml"},
    };
    int row = 0;
    for (const Case& c : cases) {
        LValidateResults r;
        r.m_path = u"f.xml";
        r.m_kind = c.kind;
        r.m_done = c.done;
        r.m_valid = c.valid;
        r.m_wellFormed = c.wellFormed;
        r.m_hasSchemaReference = c.schemaRef;
        r.m_usesExternalSchema = c.external;
        r.m_isSchemaFile = c.schemaFile;
        r.m_generalMessage = c.general;
        // Error records never change the wording.
        if (c.errorRecord)
            r.AddResult(MakeRecord(kResultError, u"e"));
        EXPECT_EQ(r.GetOutcome(), c.outcome) << "row " << row;
        EXPECT_EQ(r.Passed(), c.outcome == Outcome::Passed) << "row " << row;
        std::u16string text = u"stale";
        r.GetSummaryText(text);
        EXPECT_EQ(text, c.summary) << "row " << row;
        ++row;
    }
}

TEST(ValidateResults, GetResultHandsOutCopiesOrStoredRecords) {
    LValidateResults plain;
    EXPECT_FALSE(plain.GetResult(0));
    plain.Add(MakeXercesRecord(kResultError, u"one", 42));
    EXPECT_TRUE(plain.HandsOutCopies());
    EXPECT_FALSE(plain.GetResult(1));
    {
        LValidateResultRef ref = plain.GetResult(0);
        ASSERT_TRUE(ref);
        EXPECT_TRUE(ref.IsCopy());
        EXPECT_NE(ref.get(), plain.GetRecords()[0].get());
        // The base hands out a plain record whatever the stored class.
        EXPECT_EQ(dynamic_cast<const LXercesValidateResult*>(ref.get()), nullptr);
        EXPECT_EQ(ref->GetDescription(), u"one");
        std::unique_ptr<LValidateResult> kept = ref.ReleaseCopy();
        ASSERT_TRUE(kept);
        EXPECT_FALSE(ref);
    }

    LXercesValidateResults xerces;
    EXPECT_FALSE(xerces.HandsOutCopies());
    EXPECT_FALSE(xerces.GetResult(0));
    xerces.Add(MakeXercesRecord(kResultError, u"one", 42));
    LValidateResultRef ref = xerces.GetResult(0);
    ASSERT_TRUE(ref);
    EXPECT_FALSE(ref.IsCopy());
    EXPECT_EQ(ref.get(), xerces.GetRecords()[0].get());
    EXPECT_EQ(ref.ReleaseCopy(), nullptr);
    EXPECT_FALSE(xerces.GetResult(1));
}

TEST(ValidateResults, CloneLimits) {
    struct Case {
        std::int32_t limit;
        std::uint32_t expected;
    } cases[] = {{-1, 3}, {-7, 3}, {0, 0}, {2, 2}, {3, 3}, {5, 3}};
    for (bool xercesSource : {false, true}) {
        for (const Case& c : cases) {
            std::unique_ptr<LValidateResults> source = xercesSource
                                                           ? std::make_unique<LXercesValidateResults>()
                                                           : std::make_unique<LValidateResults>();
            FillCommon(*source);
            source->AddResult(MakeXercesRecord(kResultError, u"e1", 10));
            source->AddResult(MakeXercesRecord(kResultWarning, u"w", 20));
            source->AddResult(MakeXercesRecord(kResultError, u"e2", 30));

            std::unique_ptr<LValidateResults> clone = source->Clone(c.limit);
            SCOPED_TRACE(testing::Message() << "xerces " << xercesSource << " limit " << c.limit);
            ASSERT_EQ(clone->GetCount(), c.expected);
            EXPECT_EQ(clone->HandsOutCopies(), !xercesSource);
            EXPECT_EQ(dynamic_cast<LXercesValidateResults*>(clone.get()) != nullptr, xercesSource);
            EXPECT_EQ(clone->m_path, u"/data/a.xml");
            EXPECT_EQ(clone->m_time, 1700000000);
            EXPECT_TRUE(clone->m_done);
            EXPECT_TRUE(clone->m_hasSchemaReference);
            EXPECT_EQ(clone->m_generalMessage, u"general");
            EXPECT_EQ(clone->m_externalSchemaPath, u"/data/a.xsd");
            EXPECT_EQ(clone->GetErrorCount(), 2);
            ASSERT_EQ(clone->m_lineSnippets.size(), 1u);
            EXPECT_EQ(clone->m_lineSnippets.at(4).size(), 7u);
            EXPECT_NE(clone->m_lineSnippets.at(4).data(), source->m_lineSnippets.at(4).data());

            // Records are the clone's own: drop the source, then read them.
            std::vector<const LValidateResult*> sourceRecords;
            for (const auto& r : source->GetRecords())
                sourceRecords.push_back(r.get());
            source.reset();
            const char16_t* names[] = {u"e1", u"w", u"e2"};
            for (std::uint32_t i = 0; i < clone->GetCount(); ++i) {
                const LValidateResult* rec = clone->GetRecords()[i].get();
                EXPECT_NE(rec, sourceRecords[i]);
                EXPECT_EQ(rec->GetDescription(), names[i]);
                auto* x = dynamic_cast<const LXercesValidateResult*>(rec);
                // Xerces results keep each record's class; base clones are plain records.
                EXPECT_EQ(x != nullptr, xercesSource);
                if (x) {
                    EXPECT_EQ(x->m_byteOffset, 10 * (static_cast<std::int64_t>(i) + 1));
                }
            }
        }
    }
}

TEST(ValidateResults, CloneOfCloneStaysIndependent) {
    LXercesValidateResults source;
    source.AddResult(MakeXercesRecord(kResultError, u"e", 5));
    std::unique_ptr<LValidateResults> first = source.Clone(-1);
    std::unique_ptr<LValidateResults> second = first->Clone(-1);
    first.reset();
    ASSERT_EQ(second->GetCount(), 1u);
    EXPECT_EQ(second->GetResult(0)->GetDescription(), u"e");
}

TEST(ValidateResults, ErrorCountingAndReset) {
    LValidateResults r;
    r.Add(nullptr);
    EXPECT_EQ(r.GetCount(), 0u);
    r.Add(MakeRecord(kResultError, u"added"));
    EXPECT_EQ(r.GetErrorCount(), 0);
    r.AddResult(MakeRecord(kResultError, u"counted"));
    r.AddResult(MakeRecord(kResultWarning, u"w"));
    r.AddResult(MakeRecord(kResultMessage, u"m"));
    r.AddResult(MakeRecord(kResultUndefined, u"u"));
    r.AddResult(nullptr);
    EXPECT_EQ(r.GetErrorCount(), 1);
    EXPECT_EQ(r.GetCount(), 5u);
    r.IncrementErrorCount();
    EXPECT_EQ(r.GetErrorCount(), 2);

    LXercesValidateResults x;
    FillCommon(x);
    x.m_kind = LResultsKind::Signing;
    x.m_valid = x.m_wellFormed = x.m_isSchemaFile = true;
    x.m_usesExternalSchema = true;
    x.m_secondMessage = u"second";
    x.AddResult(MakeXercesRecord(kResultError, u"e", 1));
    x.Reset();
    EXPECT_EQ(x.GetCount(), 0u);
    EXPECT_TRUE(x.m_lineSnippets.empty());
    EXPECT_TRUE(x.HandsOutCopies());
    EXPECT_EQ(x.GetErrorCount(), 0);
    EXPECT_FALSE(x.m_done || x.m_valid || x.m_wellFormed || x.IsWellFormedCheck() || x.IsRulesCheck() ||
                 x.m_isSchemaFile || x.m_usesExternalSchema || x.m_hasSchemaReference);
    EXPECT_TRUE(x.m_generalMessage.empty());
    EXPECT_TRUE(x.m_secondMessage.empty());
    EXPECT_EQ(x.m_path, u"/data/a.xml");
    EXPECT_EQ(x.m_time, 1700000000);
    EXPECT_EQ(x.m_kind, LResultsKind::Signing);
    EXPECT_EQ(x.m_externalSchemaPath, u"/data/a.xsd");
}

TEST(ValidateItem, Defaults) {
    LValidateItem item;
    EXPECT_TRUE(item.m_path.empty());
    EXPECT_EQ(item.m_text, nullptr);
    EXPECT_EQ(item.m_resultLimit, 0);
    EXPECT_EQ(item.m_timeout, -1);
    EXPECT_FALSE(item.m_useCachedGrammars);
    EXPECT_TRUE(item.m_externalSchema.empty());
}

namespace {

class SomeValidator : public LValidatorBase {
public:
    std::unique_ptr<LValidateResults> Validate(LValidateItem&) override { return nullptr; }
};

} // namespace

TEST(ValidatorBase, IsSchemaFileByInfoOrExtension) {
    LXMLInfo schemaRoot;
    schemaRoot.m_declaresXMLSchema = true;
    LXMLInfo plainRoot;
    struct Case {
        const char16_t* path;
        const LXMLInfo* info;
        bool expected;
    } cases[] = {
        {u"/d/a.xsd", nullptr, true},     {u"/d/a.XSD", nullptr, true},      {u"/d/b.rng", &plainRoot, true},
        {u"/d/c.Dtd", nullptr, true},     {u"/d/d.xml", nullptr, false},     {u"/d/d.xml", &plainRoot, false},
        {u"/d/d.xml", &schemaRoot, true}, {u"/d/xsd", nullptr, false},       {u"/d.xsd/e", nullptr, false},
        {u"", &schemaRoot, true},         {u"/d/a.xsd.bak", nullptr, false},
    };
    SomeValidator validator;
    EXPECT_TRUE(validator.Init(nullptr, nullptr, false));
    for (const Case& c : cases) {
        LValidateItem item;
        item.m_path = c.path;
        EXPECT_EQ(validator.IsSchemaFile(item, c.info), c.expected) << qv::U8(c.path);
    }
}
