#include "json/schema/LJSONSchemaValidator.h"

#include "platform/LargeStack.h"

#include "json/schema/LJSONSchemaDrafts.h"
#include "json/schema/LJSONSchemaURI.h"
#include "json/schema/validator/ModernValidator.h"
#include "json/schema/validator/SchemaDocuments.h"
#include "json/schema/validator/SchemaMessages.h"
#include "json/schema/validator/SchemaWalker.h"

using namespace qv::jsonschema;

namespace {

LJSONSchemaMessage InvalidSchemaMessage(const SchemaDocument* doc) {
    LJSONSchemaMessage fatal;
    fatal.level = LJSONSchemaLevel::Fatal;
    fatal.domain = u"validation";
    fatal.message = SchemaMessageText(SchemaText::InvalidSchema);
    fatal.schemaURI = doc->uri + u"#";
    return fatal;
}

} // namespace

// The documents and their compiled schemas stay between calls; the walk starts afresh each time.
struct LJSONSchemaValidator::Impl {
    SchemaDocuments docs;
    SchemaWalker walker{docs};
    ModernValidator modern{docs};
};

LJSONSchemaValidator::LJSONSchemaValidator() : m(std::make_unique<Impl>()) {
    m->walker.SetMaxDepth(kDefaultMaxDepth);
    m->modern.SetMaxDepth(kDefaultMaxDepth);
}
LJSONSchemaValidator::~LJSONSchemaValidator() = default;

void LJSONSchemaValidator::SetLoader(Loader loader) {
    m->docs.SetLoader(std::move(loader));
}
void LJSONSchemaValidator::SetMaxDepth(std::uint32_t depth) {
    m->walker.SetMaxDepth(depth);
    m->modern.SetMaxDepth(depth);
}
void LJSONSchemaValidator::SetDefaultDraft(int draft) {
    m->docs.SetDefaultDraft(draft);
}

void LJSONSchemaValidator::Validate(const LJSONValue& schema, std::u16string_view schemaURI,
                                    const LJSONValue& instance, LJSONSchemaReport& report) {
    // Validation recurses per level of the instance and the schema (about 2 KB a level).
    qv::RunWithLargeStack([&] { ValidateOnThisThread(schema, schemaURI, instance, report); });
}

void LJSONSchemaValidator::ValidateOnThisThread(const LJSONValue& schema, std::u16string_view schemaURI,
                                                const LJSONValue& instance, LJSONSchemaReport& report) {
    m->walker.Reset();
    SchemaDocument* doc = m->docs.RootDocument(schema, LJSONSchemaURI::StripFragment(schemaURI));
    FollowCustomMetaSchema(doc);
    if (LJSONSchemaDrafts::IsModern(doc->draft)) {
        if (!m->modern.CheckSchema(doc, report)) {
            report.Add(InvalidSchemaMessage(doc));
            return;
        }
        m->modern.Validate(doc, instance, report);
        return;
    }
    if (!m->docs.Syntax().Check(doc, schema, u"", report)) {
        LJSONSchemaMessage fatal;
        fatal.level = LJSONSchemaLevel::Fatal;
        fatal.domain = u"validation";
        fatal.message = SchemaMessageText(SchemaText::InvalidSchema);
        fatal.schemaURI = doc->uri + u"#";
        report.Add(std::move(fatal));
        return;
    }
    CompiledSchema* root = m->docs.GetSchema(doc, schema, u"", doc->uri);
    m->walker.Apply(root, instance, report);
    if (m->walker.Aborted())
        report.Add(m->walker.TakeFatal());
}

void LJSONSchemaValidator::CheckSchema(const LJSONValue& schema, std::u16string_view schemaURI,
                                       LJSONSchemaReport& report) {
    qv::RunWithLargeStack([&] {
        m->walker.Reset();
        SchemaDocument* doc = m->docs.RootDocument(schema, LJSONSchemaURI::StripFragment(schemaURI));
        FollowCustomMetaSchema(doc);
        if (LJSONSchemaDrafts::IsModern(doc->draft)) {
            m->modern.CheckSchema(doc, report);
            return;
        }
        m->docs.Syntax().Forget();
        m->docs.Syntax().Check(doc, schema, u"", report);
    });
}

// A "$schema" that names no draft but a meta-schema of the newer drafts (one with its own
// vocabularies) makes the document one of that draft; any other stays draft 4.
void LJSONSchemaValidator::FollowCustomMetaSchema(SchemaDocument* doc) {
    LJSONValue root = doc->doc->Root();
    LJSONValue named = root.IsObject() ? root.Find(u"$schema") : LJSONValue();
    if (doc->metaSchemaFollowed || LJSONSchemaDrafts::IsModern(doc->draft) || !named.IsString() ||
        LJSONSchemaDrafts::FromSchemaURI(named.StringValue()) != 0)
        return;
    doc->metaSchemaFollowed = true;
    int draft = m->modern.CustomMetaSchemaDraft(doc);
    if (LJSONSchemaDrafts::IsModern(draft))
        doc->draft = draft;
}

const LJSONSchemaMessage* LJSONSchemaValidator::FindSchemaFault(const LJSONSchemaReport& report) {
    const std::u16string invalid = SchemaMessageText(SchemaText::InvalidSchema);
    const std::u16string unresolvable = SchemaMessageText(SchemaText::UnresolvableReference);
    const std::u16string loop = SchemaMessageText(SchemaText::ReferenceLoop);
    const std::u16string regexLimit = SchemaMessageText(SchemaText::RegexLimit);
    for (const LJSONSchemaMessage& message : report.Messages())
        if (message.level == LJSONSchemaLevel::Fatal &&
            (message.message == invalid || message.message.rfind(unresolvable, 0) == 0 ||
             message.message == loop || message.message == regexLimit))
            return &message;
    return nullptr;
}
