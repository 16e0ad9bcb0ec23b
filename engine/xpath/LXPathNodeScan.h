// Finds the nodes that the Java side names by element-index addresses in one pass of the parser
// over the text (or, with an element index, over the elements that hold them, cut out of it),
// without building its DOM. Each node found is copied into a small document of the
// scan's own (an element with as much of its content as its shown value needs, a text node with
// the start of its run of character data), so that LXPathEvaluator::NodeValue shows it as it
// shows the node of the full DOM, and its location path is written as GetNodeXPath writes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <xercesc/dom/DOMNode.hpp>

#include "engine/validation/LXercesValidateResults.h"
#include "engine/xpath/LXPathDocument.h"

class LGuardedSAXParser;

// Where every element of a text lies, recorded by the pass that judges the text: enough to cut
// the few elements an answer names, with their ancestors' start tags, out of a large text, so that
// the scan for them reads only those instead of everything before them.
class LXPathElementIndex {
public:
    LXPathElementIndex();
    ~LXPathElementIndex();
    LXPathElementIndex(const LXPathElementIndex&) = delete;
    LXPathElementIndex& operator=(const LXPathElementIndex&) = delete;

    // Records the parse that parser is about to make (offsets into text).
    void Attach(LGuardedSAXParser& parser, std::u16string_view text);
    // After that parse: complete is whether it read the whole text and found it well-formed.
    void Finish(LGuardedSAXParser& parser, bool complete);
    bool IsComplete() const;

private:
    friend class LXPathNodeScan;
    struct Recorder;
    std::unique_ptr<Recorder> m_recorder;
};

class LXPathNodeScan {
public:
    LXPathNodeScan();
    ~LXPathNodeScan();
    LXPathNodeScan(const LXPathNodeScan&) = delete;
    LXPathNodeScan& operator=(const LXPathNodeScan&) = delete;

    // Asks for a node (any kind but the document node) before Run; gives its slot.
    std::size_t Want(const LXPathNodeAddress& address);
    // One pass over the text with the parser and limits of LXPathDocument::CheckText; it ends
    // as soon as every node asked for is complete. False when the parser refused the text.
    // With a complete index of the same text, the pass reads only the elements that hold the
    // nodes (and their ancestors' start tags) when that is less to read.
    bool Run(std::u16string_view text, const LXPathElementIndex* index = nullptr);
    // How many code units the last Run gave the parser.
    std::size_t ReadLength() const;

    // The copy of a slot's node; null when the text has no such node.
    const xercesc::DOMNode* Node(std::size_t slot) const;
    // The node's location path as the full DOM gives it (GetNodeXPath, names as written).
    const std::u16string& Path(std::size_t slot) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The settings of the parser that judges a text for XPath without a DOM (the DOM parse's
// limits and namespaces, no DTD fetched), its records going to results.
void ConfigureXPathScanParser(LGuardedSAXParser& parser, LXercesValidateResults& results);
