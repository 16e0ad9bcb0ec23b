/*
 * Runs JSON Schema checks through a pimpl that keeps the schema documents and the walker across
 * calls. Each public call runs on a large-stack worker, calls Impl::Start to reset the walker and
 * budget, and gets the root document for the schema URI without its fragment. It then stops at
 * once with a Fatal message if the schema nests too deep, adopts a newer draft named by a custom
 * meta-schema, and checks the schema before any instance is walked. Validate collects messages in
 * a budgeted report first, then copies them out and adds a count of the ones dropped.
 */
#include "json/schema/LJSONSchemaValidator.h"

#include "platform/LargeStack.h"

#include "json/schema/LJSONSchemaDrafts.h"
#include "json/schema/LJSONSchemaURI.h"
#include "json/schema/validator/CheckBudget.h"
#include "json/schema/validator/SchemaDocuments.h"
#include "json/schema/validator/SchemaMessages.h"
#include "json/schema/validator/SchemaValues.h"
#include "json/schema/validator/SchemaWalker.h"

using namespace qv::jsonschema;

namespace {

// The schema URI ends in "#", so the message points at the document root. The doc argument must
// not be null.
LJSONSchemaMessage InvalidSchemaMessage(const SchemaDocument* doc) {
    LJSONSchemaMessage fatal;
    fatal.level = LJSONSchemaLevel::Fatal;
    fatal.domain = u"validation";
    fatal.message = SchemaMessageText(SchemaText::InvalidSchema);
    fatal.schemaURI = doc->uri + u"#";
    return fatal;
}

// Reuses the invalid-schema message and replaces only its text, adding a "limit" argument.
LJSONSchemaMessage TooDeepMessage(const SchemaDocument* doc) {
    LJSONSchemaMessage fatal = InvalidSchemaMessage(doc);
    fatal.message = SchemaMessageText(SchemaText::SchemaTooDeep, {Decimal(kMaxSchemaNesting)});
    fatal.arguments.push_back(ArgInt(u"limit", kMaxSchemaNesting));
    return fatal;
}

} // namespace

// The documents and their compiled schemas stay between calls; the walk starts afresh each time.
struct LJSONSchemaValidator::Impl {
    SchemaDocuments docs;
    // The walker is built with a reference to docs, so docs must be declared before it. Reordering
    // the two would bind the walker to an unconstructed member.
    SchemaWalker walker{docs};
    // The walker holds a pointer to this budget, set in the constructor. Because Impl lives behind
    // a unique_ptr, that address does not move.
    CheckBudget budget;
    // Validation recurses per level of the instance and the schema (a few KB a level, at most
    // kMaxEvaluationDepth levels): on a thread with a large stack, kept for the next check.
    qv::LargeStackWorker stack;
    // These are copied into the budget by Start, so a SetDeadline call takes effect at the next
    // check and not at the one running.
    std::chrono::steady_clock::time_point deadline;
    std::int32_t timeoutMs = 0;

    // A new check's budget.
    void Start(const LJSONValue& instance) {
        walker.BeginCheck();
        // The budget is sized by the node count of the value's document, or 1 when the value has
        // no document. CheckSchema passes the schema here in place of an instance.
        budget.Start(instance.Document() ? instance.Document()->NodeCount() : 1);
        // Clearing the deadline first keeps an earlier deadline from applying once timeoutMs has
        // been set to 0 or less.
        budget.deadline.reset();
        budget.timeoutMs = timeoutMs;
        if (timeoutMs > 0)
            budget.deadline = deadline;
    }
};

LJSONSchemaValidator::LJSONSchemaValidator() : m(std::make_unique<Impl>()) {
    m->walker.SetMaxDepth(kDefaultMaxDepth);
    m->walker.SetBudget(&m->budget);
}
LJSONSchemaValidator::~LJSONSchemaValidator() = default;

void LJSONSchemaValidator::SetLoader(Loader loader) {
    m->docs.SetLoader(std::move(loader));
}
void LJSONSchemaValidator::SetMaxDepth(std::uint32_t depth) {
    m->walker.SetMaxDepth(depth);
}
void LJSONSchemaValidator::SetDefaultDraft(int draft) {
    m->docs.SetDefaultDraft(draft);
}

void LJSONSchemaValidator::SetDeadline(std::chrono::steady_clock::time_point deadline,
                                       std::int32_t timeoutMs) {
    m->deadline = deadline;
    m->timeoutMs = timeoutMs;
}
// The pointer goes straight into the budget and is not copied at Start. The caller must keep the
// flag alive while checks run.
void LJSONSchemaValidator::SetStop(const std::atomic<bool>* stop) {
    m->budget.stop = stop;
}

void LJSONSchemaValidator::Validate(const LJSONValue& schema, std::u16string_view schemaURI,
                                    const LJSONValue& instance, LJSONSchemaReport& report) {
    m->stack.Run([&] { Walk(schema, schemaURI, instance, report); });
}

// One check: its budget starts afresh; its messages past the budget are counted, then said.
void LJSONSchemaValidator::Walk(const LJSONValue& schema, std::u16string_view schemaURI,
                                const LJSONValue& instance, LJSONSchemaReport& report) {
    CheckBudget& budget = m->budget;
    m->Start(instance);
    LJSONSchemaReport top(&budget.messages, true);
    ValidateOnThisThread(schema, schemaURI, instance, top);
    // The Info message about dropped messages is added after every kept message. For example, 3
    // dropped gives an Info message with count 3.
    const std::uint64_t dropped = top.Dropped();
    for (LJSONSchemaMessage& message : top.TakeMessages())
        report.Add(std::move(message));
    if (dropped) {
        LJSONSchemaMessage more;
        more.level = LJSONSchemaLevel::Info;
        more.domain = u"validation";
        more.message =
            SchemaMessageText(SchemaText::MoreMessages, {Decimal(static_cast<std::int64_t>(dropped))});
        more.arguments.push_back(ArgInt(u"count", static_cast<std::int64_t>(dropped)));
        report.Add(std::move(more));
    }
}

void LJSONSchemaValidator::ValidateOnThisThread(const LJSONValue& schema, std::u16string_view schemaURI,
                                                const LJSONValue& instance, LJSONSchemaReport& report) {
    // Any fragment on schemaURI is ignored, and the document is looked up by the rest of the URI.
    SchemaDocument* doc = m->docs.RootDocument(schema, LJSONSchemaURI::StripFragment(schemaURI));
    if (doc->tooDeep) {
        report.Add(TooDeepMessage(doc));
        return;
    }
    // This must come before CheckSchema, so the schema is checked under the draft that its
    // meta-schema gives.
    FollowCustomMetaSchema(doc);
    if (!m->walker.CheckSchema(doc, report)) {
        // When the walker aborted, its own fatal message is reported. Otherwise the generic
        // invalid-schema message is used.
        report.Add(m->walker.Aborted() ? m->walker.TakeFatal() : InvalidSchemaMessage(doc));
        return;
    }
    m->walker.Validate(doc, instance, report);
}

void LJSONSchemaValidator::CheckSchema(const LJSONValue& schema, std::u16string_view schemaURI,
                                       LJSONSchemaReport& report) {
    // Takes the same steps as Validate without the budgeted top report, so messages go straight
    // into the caller's report. A failed check that did not abort adds no extra message, and the
    // walker's own messages stand.
    m->stack.Run([&] {
        m->Start(schema);
        SchemaDocument* doc = m->docs.RootDocument(schema, LJSONSchemaURI::StripFragment(schemaURI));
        if (doc->tooDeep) {
            report.Add(TooDeepMessage(doc));
            return;
        }
        FollowCustomMetaSchema(doc);
        if (!m->walker.CheckSchema(doc, report, true) && m->walker.Aborted())
            report.Add(m->walker.TakeFatal());
    });
}

// A "$schema" that names no draft but a meta-schema of the newer drafts (one with its own
// vocabularies) makes the document one of that draft; any other stays draft 4.
void LJSONSchemaValidator::FollowCustomMetaSchema(SchemaDocument* doc) {
    // Returns early when the document was already followed, is already of a newer draft, has no
    // string "$schema", or names a draft that FromSchemaURI knows.
    LJSONValue root = doc->doc->Root();
    LJSONValue named = root.IsObject() ? root.Find(u"$schema") : LJSONValue();
    if (doc->metaSchemaFollowed || LJSONSchemaDrafts::IsModern(doc->draft) || !named.IsString() ||
        LJSONSchemaDrafts::FromSchemaURI(named.StringValue()) != 0)
        return;
    // The flag is set before asking the walker. A later call for the same document therefore
    // returns at once, even when no newer draft was found.
    doc->metaSchemaFollowed = true;
    int draft = m->walker.CustomMetaSchemaDraft(doc);
    // A result that is not a newer draft leaves the document's draft as it was.
    if (LJSONSchemaDrafts::IsModern(draft))
        doc->draft = draft;
}

// Searches only the report's top-level messages, in order, and returns the first match. The
// pointer refers into the report and is valid only while its messages are unchanged.
const LJSONSchemaMessage* LJSONSchemaValidator::FindSchemaFault(const LJSONSchemaReport& report) {
    for (const LJSONSchemaMessage& message : report.Messages())
        if (message.level == LJSONSchemaLevel::Fatal && IsNotCheckedText(message.message))
            return &message;
    return nullptr;
}
