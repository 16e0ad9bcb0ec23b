/*
 * Limits what a parse may produce from entities. Reset makes this guard the thread's running one
 * and zeroes its counts. EnterEntity and LeaveEntity keep a stack of open entities, so tags inside
 * internal entity text are not counted as the document's own. The document is refused when
 * internal expansion, or declared parameter entity text, passes kFreeCharacters and exceeds
 * kMaxFactor times the document's own characters. External bytes are charged against a budget
 * shared by all threads.
 */
#include "engine/xml/LEntityExpansionGuard.h"

#include <atomic>

#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/framework/XMLElementDecl.hpp>
#include <xercesc/framework/XMLEntityDecl.hpp>
#include <xercesc/util/XMLString.hpp>

#include "engine/xml/ParseRefusal.h"

using namespace xercesc;

namespace {

// The guard of the parse that last started on the thread.
thread_local LEntityExpansionGuard* t_running = nullptr;
// Process-wide: read relaxed at each charge and replaced by SetExternalByteBudget, which returns
// the previous value.
std::atomic<std::size_t> g_externalBudget{LEntityExpansionGuard::kMaxExternalBytes};

} // namespace

LEntityExpansionGuard::~LEntityExpansionGuard() {
    if (t_running == this)
        t_running = nullptr;
}

void LEntityExpansionGuard::endDocument() {
    if (t_running == this)
        t_running = nullptr;
}

// Static: it charges the guard running on the calling thread. With no guard running, the bytes are
// not counted.
void LEntityExpansionGuard::ExternalBytesRead(std::size_t bytes) {
    LEntityExpansionGuard* guard = t_running;
    if (!guard)
        return;
    guard->m_externalBytes += bytes;
    if (guard->m_externalBytes > g_externalBudget.load(std::memory_order_relaxed)) {
        // Refused once: what the parse reads while it ends does not count again.
        t_running = nullptr;
        RefuseDocument(guard->m_reporter, guard->m_locator, kExternalMessage);
    }
}

std::size_t LEntityExpansionGuard::SetExternalByteBudget(std::size_t bytes) {
    return g_externalBudget.exchange(bytes);
}

void LEntityExpansionGuard::Reset() {
    t_running = this;
    m_externalBytes = 0;
    m_expandedCharacters = 0;
    m_parameterCharacters = 0;
    m_ownCharacters = 0;
    m_open.clear();
    m_internalDepth = 0;
}

void LEntityExpansionGuard::EnterEntity(const XMLEntityDecl& entity) {
    // An external entity's text is read from its own file: the document's own.
    const bool internal = !entity.isExternal();
    m_open.push_back(internal);
    if (!internal)
        return;
    ++m_internalDepth;
    m_expandedCharacters += entity.getValueLen();
    // Because of integer division, a refusal needs the count above kFreeCharacters and at least
    // (own + 1) times kMaxFactor. For example, with own 0 it comes at kMaxFactor characters, or at
    // just past kFreeCharacters if that is larger.
    if (m_expandedCharacters > kFreeCharacters && m_expandedCharacters / kMaxFactor > m_ownCharacters)
        RefuseDocument(m_reporter, m_locator, kMessage);
}

void LEntityExpansionGuard::EntityDeclared(const XMLEntityDecl& entity, bool parameter) {
    if (!parameter || entity.isExternal())
        return;
    m_parameterCharacters += entity.getValueLen();
    if (m_parameterCharacters > kFreeCharacters && m_parameterCharacters / kMaxFactor > m_ownCharacters)
        RefuseDocument(m_reporter, m_locator, kMessage);
}

void LEntityExpansionGuard::LeaveEntity() {
    if (m_open.empty())
        return;
    if (m_open.back())
        --m_internalDepth;
    m_open.pop_back();
}

void LEntityExpansionGuard::StartTag(const XMLElementDecl& element, const RefVectorOf<XMLAttr>& attributes,
                                     XMLSize_t count) {
    // Tags written inside internal entity text are expansion, not the document's own characters.
    if (m_internalDepth > 0)
        return;
    // The name twice (start and end tag), each attribute's name and value.
    m_ownCharacters += 2 * XMLString::stringLen(element.getFullName());
    for (XMLSize_t i = 0; i < count; ++i) {
        const XMLAttr* attribute = attributes.elementAt(i);
        m_ownCharacters +=
            XMLString::stringLen(attribute->getQName()) + XMLString::stringLen(attribute->getValue());
    }
}
