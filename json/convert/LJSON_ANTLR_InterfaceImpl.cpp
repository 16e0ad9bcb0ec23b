#include "json/convert/LJSON_ANTLR_InterfaceImpl.h"

#include "engine/xml/LNestingDepthGuard.h"
#include "json/convert/JSONToXML.h"
#include "json/parser/JSONParser.h"
#include "json/parser/JSONStrings.h"

namespace {

constexpr std::u16string_view kDeclaration = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
constexpr std::u16string_view kRootName = u"JSON";

std::u16string_view TokenText(const char16_t* text, const LJSONTokenPos* pos) {
    return std::u16string_view(text, static_cast<std::size_t>(pos->length));
}

} // namespace

LJSON_ANTLR_InterfaceImpl::LJSON_ANTLR_InterfaceImpl(LMemChunkBuffer* output)
    : LJSON_ANTLR_ImplBase(output), m_writer(output) {}

LJSON_ANTLR_InterfaceImpl::~LJSON_ANTLR_InterfaceImpl() = default;

void LJSON_ANTLR_InterfaceImpl::SetTreeMode() {
    m_treeMode = true;
    m_tree = std::make_unique<LJSONNodeDoc>();
    MoveTo(m_tree.get());
}

std::unique_ptr<LJSONNodeDoc> LJSON_ANTLR_InterfaceImpl::TakeRoot() {
    SetTreeCursor(nullptr, nullptr, nullptr);
    return std::move(m_tree);
}

void LJSON_ANTLR_InterfaceImpl::MoveTo(LJSONNode* node) {
    SetTreeCursor(m_tree.get(), node, node != nullptr ? &node->Name() : nullptr);
}

// ---------------------------------------------------------------------------------------------
// Events

void LJSON_ANTLR_InterfaceImpl::OnPairName(const char16_t* text, const LJSONTokenPos* pos) {
    m_pendingName.assign(StripJSONQuotes(TokenText(text, pos)));
}

void LJSON_ANTLR_InterfaceImpl::OnStartObject(const LJSONTokenPos*) {
    if (m_treeMode) {
        StartContainer(kJSONNodeObject);
        return;
    }
    Frame frame;
    if (!m_stack.empty() && m_stack.back().isArray) {
        frame.name = m_stack.back().name;
    } else if (!m_pendingName.empty()) {
        frame.name = std::move(m_pendingName);
        frame.named = true;
    } else {
        frame.name = kRootName;
        if (m_writer.IsEmpty()) {
            m_writer.Put(kDeclaration);
        }
    }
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
        if (m_writer.IsEmpty()) {
            m_writer.Put(kDeclaration);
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
    PopFrame();
    if (m_stack.empty()) {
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
    m_parserError = true;
    if (IsJSONNestingError(text))
        m_jsonTooDeep = true;
}

void LJSON_ANTLR_InterfaceImpl::OnLexerError(const char16_t*, const LJSONTokenPos*) {
    m_lexerError = true;
}

// ---------------------------------------------------------------------------------------------
// Text mode

const std::u16string& LJSON_ANTLR_InterfaceImpl::ValidName(const std::u16string& name) {
    auto found = m_validNames.find(name);
    if (found != m_validNames.end()) {
        return found->second;
    }
    if (m_validNames.size() >= 4096) {
        m_validNames.clear();
    }
    return m_validNames.emplace(name, MakeValidXMLName(name)).first->second;
}

void LJSON_ANTLR_InterfaceImpl::WriteStartTag(const std::u16string& name) {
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
