// The listener behind JSON to XML (text mode: writes an element for every member and array item)
// and behind the JSON node tree (tree mode: builds the nodes). Both modes also hear the lexer, so
// a character that could not be read makes the operation fail instead of vanishing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "json/convert/JSONToXML.h"
#include "json/format/LJSONTextWriter.h"
#include "json/parser/LJSON_ANTLR_ImplBase.h"
#include "json/parser/LJSON_ANTLR_Interface.h"
#include "json/tree/LJSONNode.h"

class LJSON_ANTLR_InterfaceImpl : public LJSON_ANTLR_Interface, public LJSON_ANTLR_ImplBase {
public:
    explicit LJSON_ANTLR_InterfaceImpl(LMemChunkBuffer* output);
    virtual ~LJSON_ANTLR_InterfaceImpl();

    // Text mode: whether the XML declaration comes first (not after earlier output).
    void SetDeclaration(bool declare) { m_declare = declare; }
    // Builds the node tree instead of writing XML.
    void SetTreeMode();
    // The built document; the listener keeps nothing of it.
    std::unique_ptr<LJSONNodeDoc> TakeRoot();

    // Text mode, member names that are no XML names. Objects are numbered in the order they
    // start; the numbers of a text are the same in every pass over it.
    // Objects where a renamed name met another member's (after a pass that wrote).
    const std::unordered_set<std::uint64_t>& CollidedObjects() const { return m_collided; }
    // A pass that writes nothing: keeps every member name of these objects and gives each
    // renamed one a name no member of its object has (TakeAssignments).
    void CollectNamesOf(std::unordered_set<std::uint64_t> objects);
    // Per object, the names of its renamed members in the order they come.
    using Assignments = std::unordered_map<std::uint64_t, std::vector<std::u16string>>;
    Assignments TakeAssignments() { return std::move(m_assignments); }
    // A pass that writes: the renamed names of these objects as given.
    void SetAssignments(Assignments assignments) { m_assignments = std::move(assignments); }
    JSONNameRenames& Renames() { return m_renames; }

    bool HasError() const { return m_parserError || m_lexerError || m_tooDeep; }
    // Text mode: the XML would nest elements deeper than the engine's XML parser reads
    // (LNestingDepthGuard): a JSON text within its own nesting limit can, as the root element
    // and each value's element add a level.
    bool TooDeep() const { return m_tooDeep; }
    bool HasParserError() const { return m_parserError; }
    // The JSON itself nests deeper than the parser reads (its own limit, not the XML's).
    bool JSONTooDeep() const { return m_jsonTooDeep; }
    bool HasLexerError() const { return m_lexerError; }
    // Hands what is written to the output buffer.
    void Flush() { m_writer.Flush(); }
    bool WriteFailed() const { return m_writer.Failed(); }

    void OnPairName(const char16_t* text, const LJSONTokenPos* pos) override;
    void OnStartObject(const LJSONTokenPos* pos) override;
    void OnEndObject(const LJSONTokenPos* pos) override;
    void OnStartArray(const LJSONTokenPos* pos) override;
    void OnEndArray(const LJSONTokenPos* pos) override;
    void OnComma(const LJSONTokenPos* pos) override;
    void OnString(const char16_t* text, const LJSONTokenPos* pos) override;
    void OnInteger(const char16_t* text, const LJSONTokenPos* pos) override;
    void OnDouble(const char16_t* text, const LJSONTokenPos* pos) override;
    void OnTrue(const LJSONTokenPos* pos) override;
    void OnFalse(const LJSONTokenPos* pos) override;
    void OnNull(const LJSONTokenPos* pos) override;
    void OnParserError(bool extraContent, const char16_t* text, const LJSONTokenPos* pos) override;
    void OnLexerError(const char16_t* text, const LJSONTokenPos* pos) override;

private:
    // Text mode.
    void WriteScalar(std::u16string_view text, bool escape);
    const std::u16string& ValidName(const std::u16string& name);
    void WriteStartTag(const std::u16string& name);
    void WriteEndTag(const std::u16string& name);
    // Tree mode.
    void StartContainer(int kind);
    void EndContainer();
    void AddValueNode(std::u16string name, std::u16string_view text, int type);
    void AddScalar(std::u16string_view text, int type);
    void MoveTo(LJSONNode* node);

    // The name a member is written under (text mode), noted for the collision check.
    std::u16string WrittenName(const std::u16string& original);
    void NoteRename(const std::u16string& original, const std::u16string& written, bool suffixed);
    void BeginObjectNames();
    void EndObjectNames();

    LJSONTextWriter m_writer;
    // No output yet: the declaration comes first.
    bool m_declare = true;
    // The open objects (text mode): each one's number, where its members start in m_members,
    // and whether one of them was renamed.
    struct OpenObject {
        std::uint64_t number = 0;
        std::size_t firstMember = 0;
        bool renamed = false;
        bool collected = false;                                // a names-only pass keeps its names
        std::size_t firstName = 0;                             // in m_collectedNames
        const std::vector<std::u16string>* assigned = nullptr; // a writing pass's given names
        std::size_t nextAssigned = 0;
    };
    struct Member {
        std::size_t original; // hashes
        std::size_t written;
    };
    std::vector<OpenObject> m_objects;
    std::vector<Member> m_members;
    std::uint64_t m_objectCount = 0;
    std::unordered_set<std::uint64_t> m_collided;
    bool m_collecting = false;
    std::unordered_set<std::uint64_t> m_collectObjects;
    std::vector<std::u16string> m_collectedNames; // of the open objects being collected
    Assignments m_assignments;
    JSONNameRenames m_renames;
    std::unordered_set<std::size_t> m_renameKeys;
    bool m_parserError = false;
    bool m_lexerError = false;
    bool m_jsonTooDeep = false;
    // Open objects (arrays do not count): the indentation of the written lines.
    int m_depth = 0;
    // Open elements, and whether one went past the XML nesting limit.
    std::size_t m_openElements = 0;
    bool m_tooDeep = false;
    // A top-level array is written inside a "JSON" element, so that the output has one root.
    bool m_wrappedTopArray = false;
    // Element names repeat: each distinct name is made valid once.
    std::unordered_map<std::u16string, std::u16string> m_validNames;
    std::unique_ptr<LJSONNodeDoc> m_tree;
};
