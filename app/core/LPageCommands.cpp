/*
 * Keeps each main-window page's implementation in a fixed array indexed by the page's enum value;
 * an index past the array is ignored on writes and reads as empty.
 */
#include "app/core/LPageCommands.h"

namespace {

std::size_t Index(LMainTabPage page) {
    return static_cast<std::size_t>(page);
}

} // namespace

void LPageCommandsRegistry::Register(LMainTabPage page, LPageCommands* commands) {
    if (Index(page) < m_pages.size())
        m_pages[Index(page)] = commands;
}

void LPageCommandsRegistry::Unregister(LMainTabPage page, const LPageCommands* commands) {
    // Compared by pointer, so an owner that unregisters late cannot take away a newer owner's
    // implementation.
    if (Index(page) < m_pages.size() && m_pages[Index(page)] == commands)
        m_pages[Index(page)] = nullptr;
}

LPageCommands* LPageCommandsRegistry::For(LMainTabPage page) const {
    LPageCommands* own = Index(page) < m_pages.size() ? m_pages[Index(page)] : nullptr;
    return own ? own : m_fallback;
}

bool LPageCommandsRegistry::HasOwn(LMainTabPage page) const {
    return Index(page) < m_pages.size() && m_pages[Index(page)] != nullptr;
}
