// The schema text writer: types first, then the scalar keywords in key order, then "required",
// then the section and plain children in their stored order; tabs indent and every object and
// array starts on a line of its own.
#include <array>
#include <vector>

#include "json/schemamodel/LJSONSchemaNode.h"
#include "json/schemamodel/SchemaOutput.h"
#include "json/schemamodel/SchemaTextSink.h"

namespace {

// The order in which types are written. The root bit has no entry, so it never reaches the text.
// Unlike the diagram, the text spells out "boolean".
constexpr std::array<std::pair<std::uint32_t, std::u16string_view>, 7> kTypeOrder{
    {{kJSONTypeObject, u"object"},
     {kJSONTypeArray, u"array"},
     {kJSONTypeString, u"string"},
     {kJSONTypeInteger, u"integer"},
     {kJSONTypeNumber, u"number"},
     {kJSONTypeBoolean, u"boolean"},
     {kJSONTypeNull, u"null"}}};

class SchemaTextWriter {
public:
    // top is written without a label. When top is null, as WriteJSON passes it, the start node is
    // labelled by its own parent like any other node.
    SchemaTextWriter(LMemChunkBuffer& out, const LJSONSchemaNode* top,
                     const LSchemaOutputDrain* drain = nullptr)
        : m_sink(out, drain), m_top(top) {}

    void Write(const LJSONSchemaNode& start, int indent) {
        // A work list of frames: the node, its indent, the index of its next child and whether
        // Open wrote items of the node's own.
        struct Frame {
            const LJSONSchemaNode* m_node;
            int m_indent;
            std::size_t m_next;
            bool m_hadItem;
        };
        std::vector<Frame> stack;
        stack.push_back({&start, indent, 0, Open(start, indent)});
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.m_next < frame.m_node->GetChildCount()) {
                const LJSONSchemaNode* child = frame.m_node->GetChild(frame.m_next);
                // Every child but the first gets a comma before it. The first one gets a comma too
                // when Open wrote types, keywords or required names for the node.
                if (frame.m_hadItem || frame.m_next > 0)
                    Text() += u",\n";
                ++frame.m_next;
                const int childIndent = frame.m_indent + 1;
                const bool hadItem = Open(*child, childIndent);
                stack.push_back({child, childIndent, 0, hadItem});
            } else {
                Close(*frame.m_node, frame.m_indent);
                stack.pop_back();
            }
            m_sink.Step();
        }
    }

private:
    std::u16string& Text() { return m_sink.Text(); }

    // A negative indent writes no tabs.
    void Indent(int tabs) { Text().append(static_cast<std::size_t>(tabs > 0 ? tabs : 0), u'\t'); }

    const LJSONSchemaNode* ParentOf(const LJSONSchemaNode& node) const {
        // The top node counts as parentless, so it gets no name label even when it hangs under a
        // parent.
        return &node == m_top ? nullptr : node.GetParent();
    }

    // Writes the label, the opening and the node's own items; true when an item was written.
    bool Open(const LJSONSchemaNode& node, int indent) {
        const LJSONSchemaNode* parent = ParentOf(node);
        const bool arrayParent = parent != nullptr && parent->GetNodeKind() == kJSONNodeArray;
        bool labelled = false;
        // Sections are labelled by their keyword and plain nodes by their name, except at the top
        // and as items of an array.
        if (node.GetSectionKind() != kSchemaSectionNone) {
            Indent(indent);
            Text() += u'"';
            Text() += SchemaSectionKeyword(node.GetSectionKind());
            Text() += u"\":";
            labelled = true;
        } else if (parent != nullptr && !arrayParent) {
            Indent(indent);
            Text() += u'"';
            Text() += node.Name();
            Text() += u"\":";
            labelled = true;
        }
        switch (node.GetNodeKind()) {
        case kJSONNodeObject:
            // A labelled object or array starts on the next line at the same indent, so
            // "properties": is followed by a line holding {.
            if (labelled)
                Text() += u'\n';
            Indent(indent);
            Text() += u"{\n";
            return WriteOwnItems(node, indent);
        case kJSONNodeValue:
            if (labelled)
                Text() += u' ';
            else
                Indent(indent);
            AppendSchemaValue(node.Value(), node.GetValueType(), Text());
            return false;
        case kJSONNodeArray:
            if (labelled)
                Text() += u'\n';
            Indent(indent);
            Text() += u"[\n";
            // An array has no items of its own, so its first child gets no leading comma.
            return false;
        default:
            return false;
        }
    }

    // Writes types, keywords and the required list, each on its own line one tab deeper and
    // separated by commas. No newline follows the last one: Close or the next child's comma
    // supplies it.
    bool WriteOwnItems(const LJSONSchemaNode& node, int indent) {
        bool hadItem = false;
        auto item = [&] {
            if (hadItem)
                Text() += u",\n";
            hadItem = true;
            Indent(indent + 1);
        };
        int typeCount = 0;
        for (const auto& [bit, name] : kTypeOrder)
            typeCount += (node.GetTypeBits() & bit) != 0 ? 1 : 0;
        // One type is written as a string and several as an array in kTypeOrder: object and null
        // give "type": [ "object", "null" ].
        if (typeCount > 0) {
            item();
            Text() += typeCount == 1 ? u"\"type\": " : u"\"type\": [ ";
            bool first = true;
            for (const auto& [bit, name] : kTypeOrder) {
                if ((node.GetTypeBits() & bit) == 0)
                    continue;
                if (!first)
                    Text() += u", ";
                first = false;
                Text() += u'"';
                Text() += name;
                Text() += u'"';
            }
            if (typeCount > 1)
                Text() += u" ]";
        }
        for (auto it = node.KeywordsBegin(); it != node.KeywordsEnd(); ++it) {
            item();
            Text() += u'"';
            Text() += it->first;
            Text() += u"\": ";
            AppendSchemaValue(it->second.m_value, it->second.m_valueType, Text());
        }
        // The required names come from the properties section's children flagged required, in
        // stored order, followed by the names that match no property. Properties a (required), b
        // and c (required) plus the other name z give [ "a", "c", "z" ].
        std::vector<const std::u16string*> required;
        if (const LJSONSchemaNode* properties = node.GetPropertiesChild()) {
            for (auto it = properties->ChildrenBegin(); it != properties->ChildrenEnd(); ++it)
                if ((*it)->IsRequired())
                    required.push_back(&(*it)->Name());
        }
        for (const std::u16string& name : node.GetOtherRequiredNames())
            required.push_back(&name);
        if (!required.empty()) {
            item();
            Text() += u"\"required\": [ ";
            for (std::size_t i = 0; i < required.size(); ++i) {
                if (i > 0)
                    Text() += u", ";
                Text() += u'"';
                Text() += *required[i];
                Text() += u'"';
            }
            Text() += u" ]";
        }
        return hadItem;
    }

    // Only objects and arrays close, on a new line at the node's indent. A value needs nothing
    // after it.
    void Close(const LJSONSchemaNode& node, int indent) {
        if (node.GetNodeKind() == kJSONNodeObject || node.GetNodeKind() == kJSONNodeArray) {
            Text() += u'\n';
            Indent(indent);
            Text() += node.GetNodeKind() == kJSONNodeObject ? u'}' : u']';
        }
    }

    SchemaTextSink m_sink;
    const LJSONSchemaNode* m_top;
};

} // namespace

// Strings are quoted around the text as stored, so escapes pass through unchanged. Numbers and
// booleans are written as stored, and any other type writes nothing.
void AppendSchemaValue(std::u16string_view text, std::int32_t valueType, std::u16string& out) {
    switch (valueType) {
    case kJSONValueString:
        out += u'"';
        out += text;
        out += u'"';
        break;
    case kJSONValueInteger:
    case kJSONValueDouble:
    case kJSONValueBoolean:
        out += text;
        break;
    case kJSONValueNull:
        out += u"null";
        break;
    default:
        break;
    }
}

void WriteSchemaValue(std::u16string_view text, std::int32_t valueType, LMemChunkBuffer& out) {
    std::u16string value;
    AppendSchemaValue(text, valueType, value);
    // Nothing is appended when the value text comes out empty, as it does for an unknown type.
    if (!value.empty())
        out.AppendString(value);
}

void DescribeJSONSchemaModel(const LJSONSchemaNode& root, LMemChunkBuffer& out) {
    // One line per node in pre-order, two spaces per depth: the section keyword or the quoted
    // plain name, then the node kind, the value, the types, the required flag, the keywords and
    // the other required names.
    static constexpr std::u16string_view kKinds[] = {u"root", u"document", u"object", u"array", u"value"};
    SchemaTextSink sink(out);
    std::u16string& line = sink.Text();
    std::vector<std::pair<const LJSONSchemaNode*, int>> pending{{&root, 0}};
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        line.append(static_cast<std::size_t>(depth) * 2, u' ');
        if (node->GetSectionKind() != kSchemaSectionNone) {
            line += SchemaSectionKeyword(node->GetSectionKind());
        } else {
            line += u"plain \"";
            line += node->Name();
            line += u'"';
        }
        line += u' ';
        const int kind = node->GetNodeKind();
        // A kind outside 0 to kJSONNodeValue prints as the first entry.
        line += kKinds[kind >= 0 && kind <= kJSONNodeValue ? kind : 0];
        if (kind == kJSONNodeValue) {
            line += u' ';
            AppendSchemaValue(node->Value(), node->GetValueType(), line);
        }
        if (node->GetTypeBits() != 0) {
            line += u" types=";
            bool first = true;
            // The root bit has no entry in kTypeOrder, so it is printed here, before the others.
            if ((node->GetTypeBits() & kJSONTypeRoot) != 0) {
                line += u"root";
                first = false;
            }
            for (const auto& [bit, name] : kTypeOrder) {
                if ((node->GetTypeBits() & bit) == 0)
                    continue;
                if (!first)
                    line += u',';
                line += name;
                first = false;
            }
        }
        if (node->IsRequired())
            line += u" required";
        for (auto it = node->KeywordsBegin(); it != node->KeywordsEnd(); ++it) {
            line += u' ';
            line += it->first;
            line += u'=';
            AppendSchemaValue(it->second.m_value, it->second.m_valueType, line);
        }
        for (const std::u16string& name : node->GetOtherRequiredNames()) {
            line += u" required-name=\"";
            line += name;
            line += u'"';
        }
        line += u'\n';
        sink.Step();
        // Children are pushed last to first, so the first child is printed next.
        for (std::size_t i = node->GetChildCount(); i-- > 0;)
            pending.emplace_back(node->GetChild(i), depth + 1);
    }
}

void LJSONSchemaNode::WriteJSON(LMemChunkBuffer& out, int indent) const {
    // With no top, the start node is labelled whenever it has a parent that is not an array.
    SchemaTextWriter(out, nullptr).Write(*this, indent);
}

void WriteJSONSchemaText(const LJSONSchemaNode& top, LMemChunkBuffer& out, const LSchemaOutputDrain& drain) {
    // Writing from top at indent 0 leaves the document's top value without a label.
    SchemaTextWriter(out, &top, &drain).Write(top, 0);
}
