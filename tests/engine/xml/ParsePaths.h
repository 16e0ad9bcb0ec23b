// The engine's parse paths, for tests that check a rule holds on every one of them: the
// well-formedness check, SAX and DOM validation, the tagged DOM (with and without entity
// references), pretty print, the DOM load and the XML information scan.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/dom/DOMDocuments.h"
#include "engine/validation/LXercesValidator.h"
#include "engine/xml/LXMLInfo.h"
#include "engine/xml/PrettyPrintXML.h"
#include "engine/xml/ScanXMLInfo.h"
#include "tests/support/TestSupport.h"

// What one parse path says about a text: whether it was accepted, and its records (when the
// path keeps records).
struct ParseOutcome {
    bool accepted = false;
    const LValidateResults* results = nullptr;
};

struct ParsePath {
    const char* name;
    bool keepsRecords;
    // Tried on documents at the nesting limit itself too. Pretty print is not: its output grows
    // with the square of the depth (each level is indented further), some 200 M characters at
    // 10000 levels.
    bool atTheLimit;
    // Reads the file's bytes; the others parse the text as UTF-16 in memory.
    bool readsFile;
    // Expands entity references; the other keeps them as they are written.
    bool expandsEntities;
    std::function<ParseOutcome(const std::filesystem::path& file, const std::u16string& text,
                               std::unique_ptr<LValidateResults>& keep)>
        run;
};

inline ParseOutcome ValidateOnPath(const std::filesystem::path& file, bool sax,
                                   std::unique_ptr<LValidateResults>& keep) {
    LXercesValidator validator;
    validator.SetSAXMode(sax);
    EXPECT_TRUE(validator.Init(nullptr, nullptr, false));
    auto r = validator.ValidateFile(qv::test::U16Path(file));
    const bool ok = r->m_valid;
    keep = std::move(r);
    return ParseOutcome{ok, keep.get()};
}

inline const std::vector<ParsePath>& ParsePaths() {
    static const std::vector<ParsePath> paths = {
        {"well-formed check", true, true, true, true,
         [](const auto& file, const auto&, auto& keep) {
             LXercesValidator validator;
             EXPECT_TRUE(validator.Init(nullptr, nullptr, false));
             auto r = validator.CheckWellFormedFile(qv::test::U16Path(file));
             const bool ok = r->m_done && r->m_wellFormed;
             keep = std::move(r);
             return ParseOutcome{ok, keep.get()};
         }},
        {"SAX validation", true, true, true, true,
         [](const auto& file, const auto&, auto& keep) { return ValidateOnPath(file, true, keep); }},
        {"DOM validation", true, true, true, true,
         [](const auto& file, const auto&, auto& keep) { return ValidateOnPath(file, false, keep); }},
        {"tagged DOM", true, true, false, true,
         [](const auto&, const auto& text, auto& keep) {
             std::unique_ptr<LXercesValidateResults> r;
             LNodePositionMap map;
             auto document = ParseTaggedDocument(text, r, &map, true, false, false);
             const bool ok = document && r->m_done && r->GetCount() == 0;
             keep = std::move(r);
             return ParseOutcome{ok, keep.get()};
         }},
        {"tagged DOM keeping entity references", true, true, false, false,
         [](const auto&, const auto& text, auto& keep) {
             std::unique_ptr<LXercesValidateResults> r;
             auto document = ParseTaggedDocument(text, r, nullptr, true, true, false);
             const bool ok = document && r->m_done && r->GetCount() == 0;
             keep = std::move(r);
             return ParseOutcome{ok, keep.get()};
         }},
        {"pretty print", true, false, false, true,
         [](const auto&, const auto& text, auto& keep) {
             std::u16string result, error;
             auto r = PrettyPrintXML(text, result, error);
             const bool ok = r && r->GetCount() == 0 && !result.empty();
             keep = std::move(r);
             return ParseOutcome{ok, keep.get()};
         }},
        {"DOM load", false, true, true, true,
         [](const auto& file, const auto&, auto&) {
             std::u16string error;
             return ParseOutcome{LoadDOMDocument(qv::test::U16Path(file), error) != nullptr};
         }},
        {"information scan", false, true, true, true,
         [](const auto& file, const auto&, auto&) {
             LXMLInfo info;
             return ParseOutcome{ScanXMLInfo(nullptr, qv::test::U16Path(file), info, nullptr, false)};
         }},
    };
    return paths;
}
