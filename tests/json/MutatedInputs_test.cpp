// Every operation over many small damaged documents (a fixed seed): nothing of the text is lost
// by pretty print, and whatever an operation calls a success is sound.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/util/LMemChunkBuffer.h"
#include "platform/Utf.h"
#include "tests/json/JSONTestSupport.h"
#include "json/convert/JSONToTree.h"
#include "json/convert/JSONToXML.h"
#include "json/format/JSONFormat.h"

namespace {

using qv::test::BufferText;

// Drops five whitespace characters, form feed included, so the pretty output and the input can be
// compared apart from layout.
std::u16string WithoutWhitespace(const std::u16string& text) {
    std::u16string out;
    for (char16_t c : text) {
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f') {
            out += c;
        }
    }
    return out;
}

// Applies one to three edits. Each inserts, deletes or replaces one character from kAlphabet at a
// position in 0..size, and a deletion or replacement at the end position leaves the text
// unchanged. The alphabet holds one character that takes two UTF-16 units, and a single unit is
// drawn at a time, so an edit can add a lone surrogate or split a pair.
std::u16string Mutate(std::u16string text, std::mt19937& rng) {
    static const std::u16string kAlphabet = u"{}[]:,\"\\@ \t\n0123456789-.eEtruefalsn\u00e9\U0001F600x";
    int edits = 1 + static_cast<int>(rng() % 3);
    for (int i = 0; i < edits; ++i) {
        std::size_t at = text.empty() ? 0 : rng() % (text.size() + 1);
        char16_t c = kAlphabet[rng() % kAlphabet.size()];
        switch (rng() % 3) {
        case 0:
            text.insert(at, 1, c);
            break;
        case 1:
            if (at < text.size()) {
                text.erase(at, 1);
            }
            break;
        default:
            if (at < text.size()) {
                text[at] = c;
            }
            break;
        }
    }
    return text;
}

TEST(MutatedInputs, PrettyPrintLosesNothingAndSuccessesAreSound) {
    const std::u16string seeds[] = {
        uR"({"a": [1, {"b": "x<y"}], "c\"": -0.5e3, "": {"": null}})",
        uR"([[], {}, "\u0041\ud83d\ude00", true, false, 007])",
        u"{\"k\u00e9\": {\"m\": [[1, 2], [3]], \"s\": \"a\\\\b\\\"\"}}",
        u"  42  ",
    };
    // A fixed seed gives every run the same sequence of inputs, so a failure repeats.
    std::mt19937 rng(20261214);
    int successes = 0;
    for (int round = 0; round < 1500; ++round) {
        const std::u16string& seed = seeds[round % 4];
        // The first four rounds test the seeds unchanged. Each later round mutates a fresh copy of
        // one seed, cycling through the four.
        const std::u16string input = round < 4 ? seed : Mutate(seed, rng);
        SCOPED_TRACE(qv::U8(input));

        LMemChunkBuffer pretty;
        bool prettyOk = PrettyPrintJSON(input, u"", pretty);
        // Pretty print must keep every character of its input even when it reports failure; only
        // whitespace may differ.
        ASSERT_EQ(WithoutWhitespace(BufferText(pretty)), WithoutWhitespace(input));

        LMemChunkBuffer compact;
        bool compactOk = RemoveJSONWhitespace(input, u"", compact);
        LMemChunkBuffer xml;
        bool xmlOk = ConvertJSONToXML(input, u"", xml);
        bool treeOk = false;
        auto tree = ParseJSONToTree(input, false, treeOk);
        ASSERT_NE(tree, nullptr);

        // The non-strict operations agree on what is a valid document.
        ASSERT_EQ(prettyOk, xmlOk);
        ASSERT_EQ(prettyOk, treeOk);
        // Whitespace removal is stricter: its success implies pretty print's. Stripping the pretty
        // output must then reproduce the same compact form exactly.
        if (compactOk) {
            ASSERT_TRUE(prettyOk);
            // Stripping the pretty form gives the same shortest form.
            LMemChunkBuffer again;
            ASSERT_TRUE(RemoveJSONWhitespace(BufferText(pretty), u"", again));
            ASSERT_EQ(BufferText(again), BufferText(compact));
        }
        if (xmlOk) {
            ++successes;
            // XML produced on success must be well-formed to Xerces, and the tree must have
            // exactly one top-level child.
            ASSERT_EQ(qv::test::XercesWellFormedError(BufferText(xml)), "") << qv::U8(BufferText(xml));
            ASSERT_EQ(tree->GetChildCount(), 1u);
        }
    }
    // The mutations leave a fair share of documents valid.
    EXPECT_GT(successes, 50);
}

} // namespace
