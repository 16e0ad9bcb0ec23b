/*
 * Answers which schema definition describes the place of the caret in a JSON document. A caret
 * path is a list of steps, innermost first, each with its name packed as UTF-8 bytes, one
 * character per element, last character first. ResolveSchemaPath walks those steps from the
 * outermost inward, one ResolveSchemaStep each. Each step goes through in-document "$ref" targets,
 * property definitions, object-valued additionalProperties, combinators and items.
 * CollectStepDefinitions instead gathers every definition of the innermost name up to a nesting
 * depth, and FormatSchemaDefinitionInfo turns a definition into lines of hover text.
 */
#include "json/schemamodel/JSONSchemaLookup.h"

#include <algorithm>
#include <string>

#include "platform/Utf.h"
#include "json/parser/JSONStrings.h"
#include "json/parser/LJSON_ANTLR_ImplBase.h"
#include "json/schema/LJSONSchemaURI.h"
#include "json/schemamodel/LJSONSchemaNode.h"
#include "json/tree/JSONNodeTree.h"

namespace {

// Returns a reference, so the static empty string gives non-value nodes a result that outlives the
// call.
const std::u16string& ValueText(const LJSONNode* node) {
    static const std::u16string empty;
    return node->GetNodeKind() == kJSONNodeValue ? static_cast<const LJSONNodeValue*>(node)->Value() : empty;
}

// Only objects have members: the items of an array carry the array's name.
const LJSONNode* Member(const LJSONNode* node, std::u16string_view name) {
    return node != nullptr && node->GetNodeKind() == kJSONNodeObject ? node->FindChild(name) : nullptr;
}

bool IsValue(const LJSONNode* node) {
    return node != nullptr && node->GetNodeKind() == kJSONNodeValue;
}

// The target of a "$ref" member: its text (decoded from JSON escapes, then from URI escapes) as
// a pointer into the same document. Anything but "#..." names another document: nothing.
const LJSONNode* ResolveReference(const LJSONNode* ref) {
    const std::u16string text = DecodeJSONEscapes(ValueText(ref));
    if (text.empty() || text[0] != u'#')
        return nullptr;
    std::u16string pointer;
    // When percent-decoding fails, the text is tried as it stands, so a reference with a stray '%'
    // is still resolved rather than dropped.
    if (!LJSONSchemaURI::PercentDecode(text, pointer))
        pointer = text;
    // Resolving only reads the tree.
    return ResolveJSONPointer(const_cast<LJSONNode*>(ref), pointer);
}

// References followed in a row at most: a longer chain leads nowhere (each step reads the
// document, so a chain of many thousands would hold the editor for minutes).
constexpr int kMaxReferenceHops = 1000;

// How a schema with a "$ref" member is searched: the reference's target when it is found and not
// seen yet (then marked seen), else nothing.
const LJSONNode* FollowReference(const LJSONNode* ref, LSchemaVisitedSet& visited) {
    if (!IsValue(ref))
        return nullptr;
    const LJSONNode* target = ResolveReference(ref);
    if (target == nullptr || !visited.insert(target).second)
        return nullptr;
    return target;
}

// Children of a oneOf, allOf or anyOf array, or of a "not" object, stay at their parent's level,
// so passing through a combinator does not use up the depth that CollectSchemaDefinitions is
// given.
bool KeepsDepth(const LJSONNode* node) {
    const std::u16string& name = node->Name();
    if (node->GetNodeKind() == kJSONNodeArray)
        return name == u"oneOf" || name == u"allOf" || name == u"anyOf";
    return node->GetNodeKind() == kJSONNodeObject && name == u"not";
}

// The step's combinators, then its items: what a schema offers when no property matched.
// True when the step is done.
bool ResolveAlternatives(const LJSONNode* schema, std::uint32_t bits, LJSONSchemaDefinition& record) {
    if ((bits & kJSONTypeObject) != 0) {
        static constexpr std::pair<std::u16string_view, std::int32_t> kCombinators[] = {
            {u"oneOf", kSchemaDefinitionOneOf},
            {u"anyOf", kSchemaDefinitionAnyOf},
            {u"allOf", kSchemaDefinitionAllOf}};
        // Only the first combinator present is taken, in the order oneOf, anyOf, allOf: a schema
        // with both anyOf and allOf yields anyOf's children alone.
        for (const auto& [keyword, kind] : kCombinators) {
            if (const LJSONNode* member = Member(schema, keyword)) {
                record.m_kind = kind;
                for (std::size_t i = 0; i < member->GetChildCount(); ++i)
                    record.m_nodes.push_back(member->GetChild(i));
                return true;
            }
        }
    }
    // Items are offered only when the type bits allow an array and no combinator was taken above.
    if ((bits & kJSONTypeArray) != 0) {
        if (const LJSONNode* items = Member(schema, u"items")) {
            record.m_kind = kSchemaDefinitionItems;
            record.m_nodes.push_back(items);
            return true;
        }
    }
    return false;
}

// A step's name: its scanned characters, else its name text, else its bracket.
std::u16string StepName(const LCaretPathStep& step) {
    std::u16string name;
    if (!step.m_scannedChars.empty())
        AppendReversedChars(step.m_scannedChars, name);
    else if (!step.m_nameText.empty())
        name = step.m_nameText;
    else if (step.m_bracket > 0)
        name = qv::U16(std::string(1, static_cast<char>(step.m_bracket & 0x7F)));
    return name;
}

} // namespace

// Each element holds one character's UTF-8 bytes, lead byte lowest, so the lead byte gives the
// length. For example, 'é' is bytes C3 A9, packed as 0xA9C3: lead 0xC3 gives length 2, nothing
// lies above the second byte, and it decodes to one unit. Elements are read from the back, undoing
// PackScannedChars' reversal. Any element that is not one whole character becomes U+FFFD.
void AppendReversedChars(const std::vector<std::uint32_t>& chars, std::u16string& out) {
    for (auto it = chars.rbegin(); it != chars.rend(); ++it) {
        const std::uint32_t packed = *it;
        const unsigned lead = packed & 0xFF;
        const std::size_t length = lead < 0x80                    ? 1
                                   : lead >= 0xC2 && lead <= 0xDF ? 2
                                   : lead >= 0xE0 && lead <= 0xEF ? 3
                                   : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                                  : 0;
        std::string bytes;
        for (std::size_t i = 0; i < length; ++i)
            bytes += static_cast<char>((packed >> (8 * i)) & 0xFF);
        // Bytes beyond the character's own length make the element invalid too.
        const bool clean = length == 4 || (length > 0 && (packed >> (8 * length)) == 0);
        const std::u16string decoded = clean ? qv::Utf8ToUtf16(bytes) : std::u16string();
        // One unit other than U+FFFD, or a pair whose first unit is a high surrogate, counts as a
        // single decoded character.
        const bool single = (decoded.size() == 1 && decoded[0] != u'\uFFFD') ||
                            (decoded.size() == 2 && decoded[0] >= 0xD800 && decoded[0] <= 0xDBFF);
        out += single ? decoded : std::u16string(1, u'\uFFFD');
    }
}

// The inverse of AppendReversedChars: a valid surrogate pair is packed as one character, and the
// list is reversed so the last character comes first.
std::vector<std::uint32_t> PackScannedChars(std::u16string_view name) {
    std::vector<std::uint32_t> chars;
    std::string bytes;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const bool pair = name[i] >= 0xD800 && name[i] <= 0xDBFF && i + 1 < name.size() &&
                          name[i + 1] >= 0xDC00 && name[i + 1] <= 0xDFFF;
        bytes = qv::U8(name.substr(i, pair ? 2 : 1));
        if (pair)
            ++i;
        std::uint32_t packed = 0;
        for (std::size_t b = 0; b < bytes.size() && b < 4; ++b)
            packed |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[b])) << (8 * b);
        chars.push_back(packed);
    }
    std::reverse(chars.begin(), chars.end());
    return chars;
}

// Builds steps innermost first from names given outermost first. For example, {"a","b"} gives "b"
// with bracket 0, then "a" with '{', then a nameless '{' for the document's top. ResolveSchemaPath
// drops that last step.
std::vector<LCaretPathStep> CaretPathOfNames(const std::vector<std::u16string>& names) {
    std::vector<LCaretPathStep> steps;
    for (std::size_t i = names.size(); i-- > 0;)
        steps.push_back(
            {i + 1 < names.size() ? static_cast<std::int32_t>(u'{') : 0, PackScannedChars(names[i]), u""});
    steps.push_back({u'{', {}, u""});
    return steps;
}

// Tells a properties map from a property definition named "properties" by the alternation of names
// upward. In {"properties":{"properties":{...}}} the inner node's grandparent is the root, so it
// is a definition (false). One level deeper, the grandparent is named "properties" again, so it is
// a map (true).
bool IsPropertiesMap(const LJSONNode* node) {
    if (node == nullptr || node->Name() != u"properties")
        return false;
    const LJSONNode* parent = node->GetParent();
    if (parent == nullptr || parent->Name() != u"properties")
        return true;
    const LJSONNode* grandparent = parent->GetParent();
    return grandparent == nullptr || grandparent->Name() == u"properties";
}

const LJSONNode* FindPropertyDefinition(const LJSONNode* schema, std::u16string_view name) {
    // A properties map is not a schema, so its own "properties" member is not read as definitions.
    if (schema == nullptr || IsPropertiesMap(schema))
        return nullptr;
    return Member(Member(schema, u"properties"), name);
}

void CollectAllPropertyDefinitions(const LJSONNode* schema, std::vector<const LJSONNode*>& out) {
    const LJSONNode* properties = Member(schema, u"properties");
    if (properties == nullptr)
        return;
    for (std::size_t i = 0; i < properties->GetChildCount(); ++i)
        out.push_back(properties->GetChild(i));
}

// Every node reached is a candidate, so the name is found at any nesting the depth allows.
// Entering a properties map finds nothing itself, but its definitions are entered in turn. A
// schema entered at level 0 still contributes its definitions but is not searched further.
void CollectSchemaDefinitions(std::u16string_view name, const LJSONNode* schema,
                              std::vector<const LJSONNode*>& out, LSchemaVisitedSet& visited, int depth) {
    // A depth-first search: a child is checked against the visited set only when its turn
    // comes, after everything its earlier siblings reached.
    struct Frame {
        const LJSONNode* m_schema;
        int m_depth;
        std::size_t m_next;
    };
    std::vector<Frame> stack;
    auto enter = [&](const LJSONNode* node, int level) {
        // Through references first: a schema with "$ref" stands for its target alone.
        for (int hops = 0; node != nullptr; ++hops) {
            const LJSONNode* ref = Member(node, u"$ref");
            if (ref == nullptr)
                break;
            // FollowReference marks each target seen, so a chain that loops back ends as null
            // after at most kMaxReferenceHops steps.
            node = hops < kMaxReferenceHops ? FollowReference(ref, visited) : nullptr;
        }
        if (node == nullptr)
            return;
        if (!name.empty()) {
            if (const LJSONNode* found = FindPropertyDefinition(node, name))
                out.push_back(found);
        } else {
            CollectAllPropertyDefinitions(node, out);
        }
        if (level > 0)
            stack.push_back({node, level, 0});
    };
    enter(schema, depth);
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.m_next >= frame.m_schema->GetChildCount()) {
            stack.pop_back();
            continue;
        }
        // The frame is read fully before enter is called, since enter's push can reallocate the
        // stack and leave the reference dangling.
        const LJSONNode* child = frame.m_schema->GetChild(frame.m_next++);
        // Each ordinary child costs one level; combinators and "not" cost none.
        const int level = KeepsDepth(frame.m_schema) ? frame.m_depth : frame.m_depth - 1;
        if (visited.insert(child).second)
            enter(child, level);
    }
}

void ResolveSchemaStep(const LJSONNode* schema, std::u16string_view name, LJSONSchemaDefinition& record,
                       LSchemaVisitedSet& visited) {
    // An object-valued "additionalProperties" is searched before the schema's alternatives;
    // the schemas waiting for that answer are kept here instead of on the call stack.
    std::vector<std::pair<const LJSONNode*, std::uint32_t>> waiting;
    const LJSONNode* node = schema;
    int hops = 0;
    // One hop count covers the whole step, including references met after descending into
    // additionalProperties.
    while (node != nullptr) {
        if (const LJSONNode* ref = Member(node, u"$ref")) {
            node = ++hops <= kMaxReferenceHops ? FollowReference(ref, visited) : nullptr;
            continue;
        }
        const std::uint32_t bits = GetJSONTypeBits(node);
        if ((bits & kJSONTypeObject) != 0) {
            if (const LJSONNode* found = FindPropertyDefinition(node, name)) {
                record.m_kind = kSchemaDefinitionProperty;
                record.m_nodes.push_back(found);
                return;
            }
            const LJSONNode* additional = Member(node, u"additionalProperties");
            // A boolean or other non-object additionalProperties is not searched; the schema goes
            // straight to its own alternatives.
            if (additional != nullptr && additional->GetNodeKind() == kJSONNodeObject) {
                waiting.emplace_back(node, bits);
                node = additional;
                continue;
            }
        }
        // Reached when no property matched, or when the node is not an object-typed schema.
        ResolveAlternatives(node, bits, record);
        break;
    }
    // Each waiting schema goes on only when what it waited for found nothing.
    while (!waiting.empty() && record.m_nodes.empty()) {
        auto [pending, bits] = waiting.back();
        waiting.pop_back();
        ResolveAlternatives(pending, bits, record);
    }
}

// Record always holds the outcome of the last step tried. The walk goes on only while a step
// yields exactly one property or items schema. The result is true when every step was resolved.
bool ResolveSchemaPath(const LJSONNode* schemaTop, const std::vector<LCaretPathStep>& steps,
                       LJSONSchemaDefinition& record) {
    if (schemaTop == nullptr)
        return false;
    std::size_t count = steps.size();
    // The document's own top-level bracket: the schema's top stands for it.
    if (count > 0) {
        const LCaretPathStep& outermost = steps[count - 1];
        if (outermost.m_scannedChars.empty() && outermost.m_nameText.empty() && outermost.m_bracket > 0)
            --count;
    }
    const LJSONNode* current = schemaTop;
    std::u16string path;
    std::int32_t resolved = -1;
    for (std::size_t i = count; i-- > 0;) {
        path += StepName(steps[i]);
        path += u'/';
        LJSONSchemaDefinition step;
        // A fresh visited set per step lets a later step pass through schemas an earlier one
        // already reached.
        LSchemaVisitedSet visited;
        ResolveSchemaStep(current, StepName(steps[i]), step, visited);
        record.m_kind = step.m_kind;
        record.m_nodes = step.m_nodes;
        record.m_path = path;
        // Every step adds a trailing '/', so trimming turns "a/b/" into "a/b". Empty names leave
        // several slashes, which are trimmed as well.
        while (!record.m_path.empty() && record.m_path.back() == u'/')
            record.m_path.pop_back();
        if ((step.m_kind == kSchemaDefinitionProperty || step.m_kind == kSchemaDefinitionItems) &&
            step.m_nodes.size() == 1) {
            current = step.m_nodes[0];
            ++resolved;
        } else {
            // m_stepIndex is the index of the last resolved step: -1 when the first step already
            // failed, 1 after two resolved steps.
            record.m_stepIndex = resolved;
            return false;
        }
    }
    record.m_stepIndex = resolved;
    return true;
}

// Searches for the innermost step's name only, with the number of steps as the depth. The kind is
// set only when some definition was found.
bool CollectStepDefinitions(const LJSONNode* schema, const std::vector<LCaretPathStep>& steps,
                            LJSONSchemaDefinition& record) {
    record.m_stepIndex = -1;
    if (schema != nullptr && !steps.empty()) {
        std::u16string name;
        AppendReversedChars(steps.front().m_scannedChars, name);
        LSchemaVisitedSet visited;
        CollectSchemaDefinitions(name, schema, record.m_nodes, visited, static_cast<int>(steps.size()));
        if (!record.m_nodes.empty())
            record.m_kind = kSchemaDefinitionProperty;
    }
    return !record.m_nodes.empty();
}

void FormatSchemaDefinitionInfo(const LJSONNode* definition, std::u16string& text) {
    if (definition == nullptr)
        return;
    std::u16string info;
    const LJSONNode* type = Member(definition, u"type");
    if (IsValue(type)) {
        info += u"Type: ";
        info += ValueText(type);
        info += u'\n';
    }
    const LJSONNode* format = Member(definition, u"format");
    if (IsValue(format)) {
        info += u"Format: ";
        info += ValueText(format);
        info += u'\n';
    }
    const LJSONNode* enumeration = Member(definition, u"enum");
    if (enumeration != nullptr && enumeration->GetNodeKind() == kJSONNodeArray) {
        info += u"Enumeration: ";
        for (std::size_t i = 0; i < enumeration->GetChildCount(); ++i) {
            const LJSONNode* item = enumeration->GetChild(i);
            if (IsValue(item)) {
                info += ValueText(item);
                info += u", ";
            }
        }
        // Strips the ", " left after the last value; a value text that itself ends in a comma or
        // space loses those characters too.
        while (!info.empty() && (info.back() == u',' || info.back() == u' '))
            info.pop_back();
        info += u'\n';
    }
    const LJSONNode* description = Member(definition, u"description");
    if (IsValue(description)) {
        info += u"Description: ";
        info += ValueText(description);
        info += u'\n';
    }
    std::u16string parentPointer;
    GetParentJSONPointer(definition, parentPointer);
    info += u"Schema path: ";
    info += parentPointer;
    info += u'/';
    const LJSONNode* parent = definition->GetParent();
    // An array element is named by its index, anything else by its name with JSON escapes decoded.
    // Decoding is skipped when the name has no backslash.
    if (parent != nullptr && parent->GetNodeKind() == kJSONNodeArray) {
        info += qv::U16(std::to_string(parent->IndexOf(definition)));
    } else {
        const std::u16string& name = definition->Name();
        AppendJSONPointerStep(info,
                              name.find(u'\\') == std::u16string::npos ? name : DecodeJSONEscapes(name));
    }
    info += u'\n';
    text += info;
}

// Leaves pointer untouched for a null node or the tree's root.
void GetParentJSONPointer(const LJSONNode* node, std::u16string& pointer) {
    if (node == nullptr || node->GetParent() == nullptr)
        return;
    GetJSONPointerOfNode(node->GetParent(), pointer);
}
