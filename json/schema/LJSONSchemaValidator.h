// The JSON Schema engine: validates an instance against a schema of draft 3, 4, 6, 7, 2019-09 or
// 2020-12 as its "$schema" names (draft 4 without one or for an unknown one), and checks a
// schema's own syntax (drafts 6 on: against the draft's meta-schema). Results are reports of
// LJSONSchemaMessage. References are followed within the document (JSON Pointer fragments with
// ~0/~1 and %-escapes, ids) and to other documents through a loader.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "json/schema/LJSONSchemaMessage.h"
#include "json/schema/LJSONValue.h"

namespace qv::jsonschema {
struct SchemaDocument;
}

class LJSONSchemaValidator {
public:
    // Gives the JSON text of an absolute URI (without fragment); false with a reason.
    using Loader =
        std::function<bool(const std::u16string& uri, std::u16string& text, std::u16string& error)>;

    LJSONSchemaValidator();
    ~LJSONSchemaValidator();
    LJSONSchemaValidator(const LJSONSchemaValidator&) = delete;
    LJSONSchemaValidator& operator=(const LJSONSchemaValidator&) = delete;

    void SetLoader(Loader loader);
    // Nesting of the instance beyond which validation stops with an error.
    void SetMaxDepth(std::uint32_t depth);
    // The draft of schema documents without "$schema" (4 unless set).
    void SetDefaultDraft(int draft);
    // Ends a check at the deadline (a time-out of timeoutMs, the number its message gives; a
    // timeoutMs of 0 or less: none), or when the flag (not owned, null: none) turns true: the
    // instance is then not checked.
    void SetDeadline(std::chrono::steady_clock::time_point deadline, std::int32_t timeoutMs);
    void SetStop(const std::atomic<bool>* stop);

    // schemaURI: the absolute URI of the schema document (its file URL), against which its
    // relative references resolve; empty for a schema without a location. The schema value must
    // outlive the validator.
    void Validate(const LJSONValue& schema, std::u16string_view schemaURI, const LJSONValue& instance,
                  LJSONSchemaReport& report);
    // The syntax of the schema document and every schema inside it.
    void CheckSchema(const LJSONValue& schema, std::u16string_view schemaURI, LJSONSchemaReport& report);

    // The message of a report that tells the instance was not checked: the schema could not be
    // applied (it is not a valid schema or nests too deep, a reference of it resolves to nothing
    // or loops, or a pattern's matching was given up at its limit) or a bound of the check was
    // met (nesting, steps, pattern work, the time-out, a stop); null when there is none.
    static const LJSONSchemaMessage* FindSchemaFault(const LJSONSchemaReport& report);

    static constexpr std::uint32_t kDefaultMaxDepth = 1000;

private:
    void Walk(const LJSONValue& schema, std::u16string_view schemaURI, const LJSONValue& instance,
              LJSONSchemaReport& report);
    void FollowCustomMetaSchema(qv::jsonschema::SchemaDocument* doc);
    void ValidateOnThisThread(const LJSONValue& schema, std::u16string_view schemaURI,
                              const LJSONValue& instance, LJSONSchemaReport& report);

    struct Impl;
    std::unique_ptr<Impl> m;
};
