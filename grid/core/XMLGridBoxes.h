// The grid over an XML document: its boxes (each with its own LGridBoxXMLDataAccessor), built
// from the parser's events, the XML text written back from the boxes, and the paths between
// boxes and XPath steps.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/xml/XMLEscape.h"

class LGridBox;
class LGridBoxXMLDataAccessor;
class LGridViewBase;
class LMemChunkBuffer;

// A new box of the grid with a new accessor of the type, owned by the box; null when the grid
// makes no box.
LGridBox* NewXMLBox(LGridViewBase* grid, int boxKind, int valueType, std::u16string name,
                    std::u16string value);

// The XML declaration box: "xml" with the pseudo-attributes given (empty ones left out).
LGridBox* NewXMLDeclarationBox(LGridViewBase* grid, const std::u16string& version,
                               const std::u16string& encoding, const std::u16string& standalone);

// What ParseXMLForGrid found: the document box, or the reason the text is not well-formed.
struct LXMLGridLoad {
    std::unique_ptr<LGridBox> root;
    std::int64_t boxCount = 0;
    std::u16string error; // the first well-formedness message
};
// Parses the text (entity references kept as written) and builds the document box: the XML
// declaration box when the text starts with one, then the document's nodes. No root when the
// text is not well-formed XML.
LXMLGridLoad ParseXMLForGrid(std::u16string_view text, LGridViewBase* grid);

// Writes the box and its subtree as XML: depth indent units of indentation (a tab by default;
// none when compact), parent kind the kind of the box it is written in (4 for the root), line
// breaks as newLine (none when compact). Character data and attribute values nobody edited are
// written as they were read (their character references kept).
void WriteXMLBoxes(const LGridBox* box, LMemChunkBuffer& buffer, int depth, int parentKind, bool compact,
                   std::u16string_view newLine, std::u16string_view indentUnit = u"\t");
// The same into a string.
std::u16string WriteXMLText(const LGridBox* box, int parentKind = 4, bool compact = false);

// The attribute boxes of an element and the names they are written with: as they are, unless one
// is empty or given twice (an edit or a move made it so), since a reader takes neither.
class LXMLAttributeNames {
public:
    void Make(const LGridBox* element);
    const std::vector<const LGridBox*>& Attributes() const { return m_attributes; }
    const std::vector<std::u16string_view>& Names() const { return m_names; }

private:
    std::vector<const LGridBox*> m_attributes;
    std::vector<std::u16string_view> m_names;
    std::vector<std::u16string_view> m_sortedNames;
    std::deque<std::u16string> m_copies; // names not held by an XML accessor, or made up
};

// An attribute's value as the grid writes it between double quotes.
void AppendXMLAttributeValue(std::u16string& out, const LGridBox* attribute, LXMLVersion version);
// A box's value as character data (an element's own text, a text box's), as the grid writes it.
void AppendXMLText(std::u16string& out, const LGridBox* box, LXMLVersion version);
// A box that is no element or attribute (text, CDATA, comment, processing instruction, document
// type, notation) as the grid writes it.
void AppendXMLValueNode(std::u16string& out, const LGridBox* box, LXMLVersion version);

// The text as the grid shows it: character references and the five predefined entities
// decoded, references to other entities kept as written and their offsets appended to
// references.
void DecodeXMLText(std::u16string_view raw, std::u16string& text, std::vector<std::uint32_t>* references);

// The version of the document the box stands in, as its XML declaration box says (1.0 without
// one).
LXMLVersion DocumentVersion(const LGridBox* box);
