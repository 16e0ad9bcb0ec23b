// Every JSON operation over documents at the parser's nesting limit and one level beyond, on a
// thread with a small stack: no listener recurses per level, nothing crashes, and the level
// beyond the limit is an error that loses none of the text.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>

#include "engine/dom/DOMDocuments.h"
#include "engine/results/LValidateResult.h"
#include "engine/util/LMemChunkBuffer.h"
#include "engine/xml/LXercesPlatform.h"
#include "platform/Utf.h"
#include "json/convert/JSONToTree.h"
#include "json/convert/JSONToXML.h"
#include "json/format/JSONFormat.h"
#include "json/parser/JSONParser.h"
#include "json/pointer/LJSON_ANTLR_JSONPointerImpl.h"
#include "json/schemamodel/JSONSchemaLookup.h"
#include "json/schemamodel/LJSONSchemaNode.h"
#include "json/schemamodel/SchemaOutput.h"
#include "json/tree/LJSONNode.h"

namespace {

// The parser alone needs about 1 MB at the limit in an optimised build; the operations may add
// a little per call, but nothing per level.
#if defined(__OPTIMIZE__) && !defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kStackSize = 1536 * 1024;
#else
constexpr std::size_t kStackSize = 4096 * 1024;
#endif

void RunOnSmallStack(const std::function<void()>& work) {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, kStackSize), 0);
    pthread_t thread;
    auto body = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, body, const_cast<std::function<void()>*>(&work)), 0);
    pthread_attr_destroy(&attr);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
}

// levels containers, alternately objects {"k": ...} and arrays [...], around the number 7.
std::u16string Nested(std::size_t levels) {
    std::u16string text;
    for (std::size_t i = 0; i < levels; ++i) {
        text += i % 2 == 0 ? u"{\"k\":" : u"[";
    }
    text += u"7";
    for (std::size_t i = levels; i-- > 0;) {
        text += i % 2 == 0 ? u'}' : u']';
    }
    return text;
}

// Whether the output holds the text once the whitespace between tokens is dropped (the text has
// none of its own).
bool SameBesidesWhitespace(const std::u16string& output, const std::u16string& text) {
    std::size_t at = 0;
    for (char16_t c : output) {
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
            continue;
        }
        if (at == text.size() || text[at] != c) {
            return false;
        }
        ++at;
    }
    return at == text.size();
}

std::u16string Output(LMemChunkBuffer& buffer) {
    std::u16string text;
    buffer.GetText(text, false);
    return text;
}

// JSON within its nesting limit converts to XML the engine's own parser reads back, or is refused
// with the reason: the root element and each value's element add levels, so arrays or objects
// nested to the JSON limit would make XML past the XML limit.
TEST(DeepJSONDocuments, XMLFromDeepJSONIsReadBackOrRefusedWithTheReason) {
    LXercesPlatform::Scope xerces;
    ASSERT_TRUE(xerces.ok());
    auto shape = [](std::size_t levels, const std::u16string& open, const std::u16string& close) {
        std::u16string text;
        for (std::size_t i = 0; i < levels; ++i)
            text += open;
        text += u"7";
        for (std::size_t i = 0; i < levels; ++i)
            text += close;
        return text;
    };
    const std::u16string xmlTooDeep =
        u"Not converted: the XML would nest elements more than 10000 levels deep";
    const std::u16string jsonTooDeep = u"Not converted: Nesting depth exceeds the maximum of 10000 levels.";
    const struct {
        const char* name;
        std::u16string text;
        bool converts;
        std::u16string reason; // its start, when refused
    } cases[] = {
        {"arrays at the JSON limit", shape(kJSONMaxNesting, u"[", u"]"), false, xmlTooDeep},
        {"objects at the JSON limit", shape(kJSONMaxNesting, u"{\"k\":", u"}"), false, xmlTooDeep},
        {"arrays two levels within", shape(kJSONMaxNesting - 2, u"[", u"]"), true, {}},
        {"objects and arrays in turn at the JSON limit", Nested(kJSONMaxNesting), true, {}},
        // Past the JSON parser's own limit the reason names that limit.
        {"arrays past the JSON limit",
         std::u16string(kJSONMaxNesting + 1, u'[') + std::u16string(kJSONMaxNesting + 1, u']'), false,
         jsonTooDeep},
        {"objects and arrays in turn past the JSON limit", Nested(kJSONMaxNesting + 1), false, jsonTooDeep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunOnSmallStack([&] {
            LMemChunkBuffer xml;
            std::u16string reason;
            EXPECT_EQ(ConvertJSONToXML(c.text, u"", xml, &reason), c.converts) << qv::U8(reason);
            if (!c.converts) {
                EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << qv::U8(reason);
                return;
            }
            EXPECT_EQ(reason, u"");
            std::unique_ptr<LXercesValidateResults> results;
            LDOMDocumentPtr document = ParseTaggedDocument(Output(xml), results, nullptr, true, false, true);
            ASSERT_TRUE(results);
            EXPECT_TRUE(document);
            EXPECT_EQ(results->GetCount(), 0u)
                << qv::U8(results->GetCount() ? results->GetResult(0)->GetText() : u"");
        });
    }
}

TEST(DeepJSONDocuments, EveryOperationAtAndBeyondTheLimit) {
    for (std::size_t levels : {kJSONMaxNesting, kJSONMaxNesting + 1}) {
        const bool within = levels <= kJSONMaxNesting;
        const std::u16string text = Nested(levels);
        SCOPED_TRACE(levels);
        RunOnSmallStack([&] {
            // Pretty print indents every level with a tab: its output grows with the square of
            // the depth, so it runs once, beyond the limit, where the rest of the text is copied
            // from the refused bracket on.
            if (!within) {
                LMemChunkBuffer pretty;
                EXPECT_FALSE(PrettyPrintJSON(text, u"", pretty));
                EXPECT_TRUE(SameBesidesWhitespace(Output(pretty), text));
            }

            LMemChunkBuffer compact;
            EXPECT_EQ(RemoveJSONWhitespace(text, u"", compact), within);
            if (within) {
                EXPECT_EQ(Output(compact), text);
            }

            LMemChunkBuffer xml;
            EXPECT_EQ(ConvertJSONToXML(text, u"", xml), within);

            bool ok = false;
            std::unique_ptr<LJSONNodeDoc> tree = ParseJSONToTree(text, true, ok);
            EXPECT_EQ(ok, within);
            ASSERT_NE(tree, nullptr);
            std::size_t depth = 0;
            for (const LJSONNode* node = tree->GetChild(0);
                 node != nullptr && node->GetNodeKind() != kJSONNodeValue; node = node->GetChild(0)) {
                ++depth;
            }
            // Beyond the limit the tree holds the containers that were opened.
            EXPECT_EQ(depth, kJSONMaxNesting);

            // The schema model of the tree, its diagram and the caret lookup's nested search.
            // (Its text indents every level, like pretty print, and is left out.)
            std::unique_ptr<LJSONSchemaNode> model = BuildJSONSchemaTree(tree.get());
            ASSERT_NE(model, nullptr);
            int deepest = 0;
            model->GetMaxDepth(0, deepest);
            // One level per container, and the innermost value when the parse got that far.
            EXPECT_EQ(deepest, static_cast<int>(kJSONMaxNesting) + (within ? 1 : 0));
            LMemChunkBuffer page;
            WriteJSONSchemaPage(*model->GetChild(0), page);
            EXPECT_GT(page.GetSize(), kJSONMaxNesting * 100);
            model.reset();
            std::vector<const LJSONNode*> definitions;
            LSchemaVisitedSet visited;
            CollectSchemaDefinitions(u"k", tree->GetChild(0), definitions, visited, static_cast<int>(levels));
            EXPECT_TRUE(definitions.empty());
            tree.reset();

            // The pointer of the innermost value and back.
            std::u16string pointer, message;
            const auto column = static_cast<std::int32_t>(text.find(u'7') + 1);
            EXPECT_EQ(GetJSONPointerAtPosition(text, 1, column, pointer, message), within) << qv::U8(message);
            if (within) {
                std::uint32_t line = 0, found = 0;
                EXPECT_TRUE(LocateJSONPointer(pointer, text, line, found, message));
                EXPECT_EQ(line, 1u);
                EXPECT_EQ(found, static_cast<std::uint32_t>(column));
            }
        });
    }
}

} // namespace
