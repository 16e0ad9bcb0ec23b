/*
 * Turns the JSON parser's events into XML text in a buffer or, after SetTreeMode, into a tree of
 * JSON nodes under a document node. In text mode a stack of frames follows the open containers:
 * objects and scalars become elements, and an array writes a tag only at the top or straight
 * inside another array. Invalid member names are rewritten, and objects whose distinct members end
 * up written alike are recorded. A collecting pass (CollectNamesOf) gives the invalid names of
 * chosen objects distinct replacements, which a later pass without collecting hands out in the
 * same order.
 */
#include "json/convert/LJSON_ANTLR_InterfaceImpl.h"

#include <algorithm>

#include <xercesc/util/XMLChar.hpp>

#include "engine/xml/LNestingDepthGuard.h"
#include "platform/Utf.h"
#include "json/convert/JSONToXML.h"
#include "json/parser/JSONParser.h"
#include "json/parser/JSONStrings.h"

namespace {

// Written once, before the first root tag, and only while m_declare is still set; a root tag
// written later does not repeat it.
constexpr std::u16string_view kDeclaration = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
// Names a top-level object, an object whose member name is empty, and the element wrapped around
// the items of a top-level array.
constexpr std::u16string_view kRootName = u"JSON";

std::u16string_view TokenText(const char16_t* text, const LJSONTokenPos* pos) {
    return std::u16string_view(text, static_cast<std::size_t>(pos->length));
}

} // namespace

// Declaring only into an absent or empty buffer keeps a second declaration out of output that
// already has text.
LJSON_ANTLR_InterfaceImpl::LJSON_ANTLR_InterfaceImpl(LMemChunkBuffer* output)
    : LJSON_ANTLR_ImplBase(output), m_writer(output), m_declare(output == nullptr || !output->HasData()) {}

// Objects whose numbers are in the set have their member names gathered in this pass; numbers
// count from 0 in the order the objects start.
void LJSON_ANTLR_InterfaceImpl::CollectNamesOf(std::unordered_set<std::uint64_t> objects) {
    m_collecting = true;
    m_collectObjects = std::move(objects);
}

LJSON_ANTLR_InterfaceImpl::~LJSON_ANTLR_InterfaceImpl() = default;

// Events before this call are written as text. After it they add nodes below the fresh document
// node, where the cursor starts.
void LJSON_ANTLR_InterfaceImpl::SetTreeMode() {
    m_treeMode = true;
    m_tree = std::make_unique<LJSONNodeDoc>();
    MoveTo(m_tree.get());
}

std::unique_ptr<LJSONNodeDoc> LJSON_ANTLR_InterfaceImpl::TakeRoot() {
    // The cursor is cleared before the tree leaves, so the base keeps no pointers into it; m_tree
    // is empty afterwards.
    SetTreeCursor(nullptr, nullptr, nullptr);
    return std::move(m_tree);
}

void LJSON_ANTLR_InterfaceImpl::MoveTo(LJSONNode* node) {
    SetTreeCursor(m_tree.get(), node, node != nullptr ? &node->Name() : nullptr);
}

// ---------------------------------------------------------------------------------------------
// Events

void LJSON_ANTLR_InterfaceImpl::OnPairName(const char16_t* text, const LJSONTokenPos* pos) {
    // Only text mode rewrites names; tree nodes keep the member name with its quotes stripped.
    m_pendingName.assign(StripJSONQuotes(TokenText(text, pos)));
    // An empty name is no name (the value takes the name around it).
    if (!m_treeMode && !m_pendingName.empty())
        m_pendingName = WrittenName(m_pendingName);
}

void LJSON_ANTLR_InterfaceImpl::OnStartObject(const LJSONTokenPos*) {
    if (m_treeMode) {
        StartContainer(kJSONNodeObject);
        return;
    }
    Frame frame;
    // The name comes from the array frame's name inside an array, else from the pending member
    // name, else it is the root name JSON, with the declaration written first while it is due.
    if (!m_stack.empty() && m_stack.back().isArray) {
        frame.name = m_stack.back().name;
    } else if (!m_pendingName.empty()) {
        frame.name = std::move(m_pendingName);
        frame.named = true;
    } else {
        frame.name = kRootName;
        if (m_declare) {
            m_writer.Put(kDeclaration);
            m_declare = false;
        }
    }
    BeginObjectNames();
    // A moved-from string has no set value, so it is emptied to keep the next value from
    // inheriting it.
    m_pendingName.clear();
    m_stack.push_back(std::move(frame));
    m_writer.PutTabs(m_depth);
    ++m_depth;
    WriteStartTag(m_stack.back().name);
    m_writer.Put(u'\n');
}

void LJSON_ANTLR_InterfaceImpl::OnEndObject(const LJSONTokenPos*) {
    if (m_treeMode) {
        EndContainer();
        return;
    }
    if (m_stack.empty()) {
        return;
    }
    EndObjectNames();
    m_writer.Put(u'\n');
    std::u16string name = std::move(m_stack.back().name);
    PopFrame();
    --m_depth;
    m_writer.PutTabs(m_depth);
    WriteEndTag(name);
}

void LJSON_ANTLR_InterfaceImpl::OnStartArray(const LJSONTokenPos*) {
    if (m_treeMode) {
        StartContainer(kJSONNodeArray);
        return;
    }
    if (m_stack.empty()) {
        // The items of a top-level array would be roots side by side: they get one around them.
        if (m_declare) {
            m_writer.Put(kDeclaration);
            m_declare = false;
        }
        m_writer.PutTabs(m_depth);
        ++m_depth;
        WriteStartTag(std::u16string(kRootName));
        m_writer.Put(u'\n');
        m_wrappedTopArray = true;
    } else if (m_stack.back().isArray) {
        m_writer.PutTabs(m_depth);
        WriteStartTag(m_stack.back().name);
        m_writer.Put(u'\n');
    }
    PushArrayFrame();
}

void LJSON_ANTLR_InterfaceImpl::OnEndArray(const LJSONTokenPos*) {
    if (m_treeMode) {
        EndContainer();
        return;
    }
    if (m_stack.empty()) {
        return;
    }
    // The frame is popped first, so the checks below look at the container around this array.
    PopFrame();
    if (m_stack.empty()) {
        // Only a wrapped top array closes the JSON root here, matching the start tag OnStartArray
        // wrote.
        if (m_wrappedTopArray) {
            m_wrappedTopArray = false;
            m_writer.Put(u'\n');
            --m_depth;
            m_writer.PutTabs(m_depth);
            WriteEndTag(std::u16string(kRootName));
        }
    } else if (m_stack.back().isArray) {
        m_writer.Put(u'\n');
        m_writer.PutTabs(m_depth);
        WriteEndTag(m_stack.back().name);
    }
}

void LJSON_ANTLR_InterfaceImpl::OnComma(const LJSONTokenPos*) {
    if (!m_treeMode) {
        // Each comma ends a line, so members and items sit on lines of their own; scalars write no
        // newline themselves.
        m_writer.Put(u'\n');
    }
}

void LJSON_ANTLR_InterfaceImpl::OnString(const char16_t* text, const LJSONTokenPos* pos) {
    // One leading and one trailing quotation mark.
    std::u16string_view body = TokenText(text, pos);
    if (!body.empty() && body.front() == u'"') {
        body.remove_prefix(1);
    }
    if (!body.empty() && body.back() == u'"') {
        body.remove_suffix(1);
    }
    // The body keeps its escapes: text mode hands it to WriteXMLEscapedJSONString, and tree mode
    // stores it as it stands.
    if (m_treeMode) {
        AddScalar(body, kJSONValueString);
    } else {
        WriteScalar(body, true);
    }
}

void LJSON_ANTLR_InterfaceImpl::OnInteger(const char16_t* text, const LJSONTokenPos* pos) {
    if (m_treeMode) {
        AddScalar(TokenText(text, pos), kJSONValueInteger);
    } else {
        WriteScalar(TokenText(text, pos), false);
    }
}

void LJSON_ANTLR_InterfaceImpl::OnDouble(const char16_t* text, const LJSONTokenPos* pos) {
    if (m_treeMode) {
        AddScalar(TokenText(text, pos), kJSONValueDouble);
    } else {
        WriteScalar(TokenText(text, pos), false);
    }
}

void LJSON_ANTLR_InterfaceImpl::OnTrue(const LJSONTokenPos*) {
    if (m_treeMode) {
        AddScalar(u"true", kJSONValueBoolean);
    } else {
        WriteScalar(u"true", false);
    }
}

void LJSON_ANTLR_InterfaceImpl::OnFalse(const LJSONTokenPos*) {
    if (m_treeMode) {
        AddScalar(u"false", kJSONValueBoolean);
    } else {
        WriteScalar(u"false", false);
    }
}

void LJSON_ANTLR_InterfaceImpl::OnNull(const LJSONTokenPos*) {
    if (m_treeMode) {
        AddScalar(u"null", kJSONValueNull);
    } else {
        WriteScalar(u"null", false);
    }
}

void LJSON_ANTLR_InterfaceImpl::OnParserError(bool, const char16_t* text, const LJSONTokenPos*) {
    // Errors only set flags. A nesting error also sets m_jsonTooDeep, while the extra-content flag
    // and the position are not used.
    m_parserError = true;
    if (IsJSONNestingError(text))
        m_jsonTooDeep = true;
}

void LJSON_ANTLR_InterfaceImpl::OnLexerError(const char16_t*, const LJSONTokenPos*) {
    m_lexerError = true;
}

// ---------------------------------------------------------------------------------------------
// Text mode: member names

namespace {

bool IsXMLName(const std::u16string& name) {
    return !name.empty() && xercesc::XMLChar1_0::isValidName(name.data(), name.size());
}

std::size_t HashName(std::u16string_view name) {
    return std::hash<std::u16string_view>()(name);
}

// Past this many distinct renamings, the count says "at least".
constexpr std::size_t kCountedRenames = 1u << 20;

} // namespace

std::u16string LJSON_ANTLR_InterfaceImpl::WrittenName(const std::u16string& original) {
    const bool valid = IsXMLName(original);
    // While collecting, a name is recorded only inside a chosen object, and the plain valid form
    // is returned with no suffix.
    if (m_collecting) {
        if (!m_objects.empty() && m_objects.back().collected)
            m_collectedNames.push_back(original);
        return valid ? original : MakeValidXMLName(original);
    }
    if (valid) {
        // A valid name is written unchanged and recorded with equal hashes for the collision
        // check.
        if (!m_objects.empty()) {
            const std::size_t hash = HashName(original);
            m_members.push_back({hash, hash});
        }
        return original;
    }
    std::u16string written;
    bool suffixed = false;
    if (!m_objects.empty()) {
        OpenObject& object = m_objects.back();
        // Assigned names go one per invalid member in arrival order, the order the collecting pass
        // stored them in; suffixed marks a name that differs from the plain valid form.
        if (object.assigned && object.nextAssigned < object.assigned->size()) {
            written = (*object.assigned)[object.nextAssigned++];
            suffixed = written != MakeValidXMLName(original);
        }
    }
    // When no assignment is left, or there is none at all, the plain valid form is used, and it
    // can equal another member's written name.
    if (written.empty())
        written = MakeValidXMLName(original);
    if (!m_objects.empty()) {
        m_objects.back().renamed = true;
        m_members.push_back({HashName(original), HashName(written)});
    }
    NoteRename(original, written, suffixed);
    return written;
}

void LJSON_ANTLR_InterfaceImpl::NoteRename(const std::u16string& original, const std::u16string& written,
                                           bool suffixed) {
    // Pairs are told apart only by this combined hash. Once kCountedRenames keys are held, no new
    // pair is counted or shown, and the count becomes a lower bound.
    const std::size_t key = HashName(original) * 31 + HashName(written);
    if (m_renameKeys.size() >= kCountedRenames) {
        m_renames.countIsLowerBound = true;
        return;
    }
    if (!m_renameKeys.insert(key).second)
        return;
    ++m_renames.count;
    if (m_renames.shown.size() < JSONNameRenames::kShown)
        m_renames.shown.push_back({original, written, suffixed});
}

void LJSON_ANTLR_InterfaceImpl::BeginObjectNames() {
    OpenObject object;
    // Numbering runs over the whole parse in start order, nested objects included, matching the
    // numbers CollectNamesOf and m_assignments use.
    object.number = m_objectCount++;
    object.firstMember = m_members.size();
    object.collected = m_collecting && m_collectObjects.count(object.number) > 0;
    object.firstName = m_collectedNames.size();
    if (!m_collecting && !m_assignments.empty()) {
        const auto found = m_assignments.find(object.number);
        if (found != m_assignments.end())
            object.assigned = &found->second;
    }
    m_objects.push_back(object);
}

void LJSON_ANTLR_InterfaceImpl::EndObjectNames() {
    if (m_objects.empty())
        return;
    const OpenObject object = m_objects.back();
    m_objects.pop_back();
    // A collecting pass builds this object's assigned names from its gathered members and then
    // drops them; a writing pass only checks for collisions.
    if (m_collecting) {
        if (!object.collected)
            return;
        // The names of valid members stay; each renamed one takes a name none of them has.
        const std::size_t first = object.firstName;
        std::unordered_set<std::u16string> taken;
        for (std::size_t i = first; i < m_collectedNames.size(); ++i)
            if (IsXMLName(m_collectedNames[i]))
                taken.insert(m_collectedNames[i]);
        // In the order the renamed members come (a repeated one again under its name).
        std::vector<std::u16string>& assigned = m_assignments[object.number];
        std::unordered_map<std::u16string, std::size_t> given;      // original -> in assigned
        std::unordered_map<std::u16string, std::uint64_t> suffixes; // plain name -> next suffix
        for (std::size_t i = first; i < m_collectedNames.size(); ++i) {
            const std::u16string& original = m_collectedNames[i];
            if (IsXMLName(original))
                continue;
            if (const auto known = given.find(original); known != given.end()) {
                assigned.push_back(assigned[known->second]);
                continue;
            }
            const std::u16string plain = MakeValidXMLName(original);
            std::u16string name = plain;
            // Example: two different invalid names whose plain form is P, with no member named P,
            // get P and P_2. With a valid member P they get P_2 and P_3, and a repeat of the first
            // gets its name again.
            if (taken.count(name)) {
                std::uint64_t& n = suffixes.try_emplace(plain, 2).first->second;
                do
                    name = plain + u"_" + qv::Utf8ToUtf16(std::to_string(n++));
                while (taken.count(name));
            }
            taken.insert(name);
            given.emplace(original, assigned.size());
            assigned.push_back(std::move(name));
        }
        // Dropping this object's names lets the enclosing object's list go on after its own
        // earlier names.
        m_collectedNames.resize(first);
        return;
    }
    if (object.renamed) {
        // Two members of different names under one written name would read back as one. Sorted
        // by written name, such members stand side by side.
        const auto first = m_members.begin() + static_cast<std::ptrdiff_t>(object.firstMember);
        // The sort and the comparison use hashes, so members are told apart by hash alone.
        std::sort(first, m_members.end(), [](const Member& a, const Member& b) {
            return a.written != b.written ? a.written < b.written : a.original < b.original;
        });
        for (auto it = first; it != m_members.end() && it + 1 != m_members.end(); ++it)
            if (it->written == (it + 1)->written && it->original != (it + 1)->original) {
                m_collided.insert(object.number);
                break;
            }
    }
    // This object's member records go, leaving those of the enclosing object.
    m_members.resize(object.firstMember);
}

// ---------------------------------------------------------------------------------------------
// Text mode

const std::u16string& LJSON_ANTLR_InterfaceImpl::ValidName(const std::u16string& name) {
    auto found = m_validNames.find(name);
    if (found != m_validNames.end()) {
        return found->second;
    }
    // At 4096 entries the cache is emptied whole, which bounds its size. The returned reference
    // points into it, so it is used before the next call.
    if (m_validNames.size() >= 4096) {
        m_validNames.clear();
    }
    return m_validNames.emplace(name, MakeValidXMLName(name)).first->second;
}

void LJSON_ANTLR_InterfaceImpl::WriteStartTag(const std::u16string& name) {
    // Past the nesting limit the flag is set, but the tag is still written.
    if (++m_openElements > LNestingDepthGuard::kMaxDepth)
        m_tooDeep = true;
    m_writer.Put(u'<');
    m_writer.Put(ValidName(name));
    m_writer.Put(u'>');
}

void LJSON_ANTLR_InterfaceImpl::WriteEndTag(const std::u16string& name) {
    if (m_openElements > 0)
        --m_openElements;
    m_writer.Put(u"</");
    m_writer.Put(ValidName(name));
    m_writer.Put(u'>');
}

void LJSON_ANTLR_InterfaceImpl::WriteScalar(std::u16string_view text, bool escape) {
    std::u16string name;
    // TakeValueName supplies the element name; the start tag, the text and the end tag share one
    // line at the current depth.
    TakeValueName(name);
    m_writer.PutTabs(m_depth);
    WriteStartTag(name);
    if (escape) {
        WriteXMLEscapedJSONString(text, m_writer);
    } else {
        m_writer.Put(text);
    }
    WriteEndTag(name);
}

// ---------------------------------------------------------------------------------------------
// Tree mode

void LJSON_ANTLR_InterfaceImpl::StartContainer(int kind) {
    std::unique_ptr<LJSONNode> node = LJSONNode::CreateNode(kind);
    // The pending name is taken even when the node is then dropped, so it cannot name a later
    // value.
    node->SetNameText(std::move(m_pendingName));
    m_pendingName.clear();
    if (m_current == nullptr) {
        return; // nowhere to hang it (only after an unbalanced end)
    }
    LJSONNode* added = node.get();
    node->SetParent(m_current);
    m_current->AddChild(std::move(node));
    MoveTo(added);
}

void LJSON_ANTLR_InterfaceImpl::EndContainer() {
    if (m_current != nullptr) {
        MoveTo(m_current->GetParent());
    }
}

void LJSON_ANTLR_InterfaceImpl::AddScalar(std::u16string_view text, int type) {
    // Items of an array carry the array's name; a member keeps its own, even an empty one.
    std::u16string name;
    if (!m_pendingName.empty()) {
        name = std::move(m_pendingName);
        m_pendingName.clear();
    } else if (m_current != nullptr && m_current->GetNodeKind() == kJSONNodeArray) {
        name = m_current->Name();
    }
    AddValueNode(std::move(name), text, type);
}

void LJSON_ANTLR_InterfaceImpl::AddValueNode(std::u16string name, std::u16string_view text, int type) {
    // Without a cursor the value is dropped; otherwise a node holding a copy of the text is hung
    // under it.
    if (m_current == nullptr) {
        return;
    }
    auto node = std::make_unique<LJSONNodeValue>();
    node->SetNameText(std::move(name));
    node->SetValueTypeRaw(type);
    node->SetValueText(std::u16string(text));
    node->SetParent(m_current);
    m_current->AddChild(std::move(node));
}
