/*
 * Keeps the parse state that listeners share: a stack of frames for the open containers, each with
 * its element name, and the pending member name that waits for its value. The push calls consume
 * the pending name, TakeValueName gives a scalar its name, and CurrentPointer turns the stack plus
 * an optional last name into an RFC 6901 pointer.
 */
#include "json/parser/LJSON_ANTLR_ImplBase.h"

LJSON_ANTLR_ImplBase::LJSON_ANTLR_ImplBase(LMemChunkBuffer* output) : m_output(output) {}

void LJSON_ANTLR_ImplBase::PushObjectFrame() {
    Frame frame;
    // An object inside an array reuses the array's name but stays unnamed; in a pointer, the
    // array's index stands for it.
    if (!m_stack.empty() && m_stack.back().isArray) {
        frame.name = m_stack.back().name;
    } else {
        frame.named = !m_pendingName.empty();
        frame.name = std::move(m_pendingName);
    }
    // Cleared in both branches so that the next value cannot pick up this container's name.
    m_pendingName.clear();
    m_stack.push_back(std::move(frame));
}

void LJSON_ANTLR_ImplBase::PushArrayFrame() {
    Frame frame;
    frame.isArray = true;
    if (m_pendingName.empty()) {
        frame.name = u"array_element";
    } else {
        frame.named = true;
        frame.name = std::move(m_pendingName);
    }
    m_pendingName.clear();
    m_stack.push_back(std::move(frame));
}

void LJSON_ANTLR_ImplBase::PopFrame() {
    if (!m_stack.empty()) {
        m_stack.pop_back();
    }
}

void LJSON_ANTLR_ImplBase::TakeValueName(std::u16string& name) {
    // Order of choice: the pending name, then in tree mode the builder's current name, then the
    // innermost container's name (so array items take the array's name), else empty.
    if (!m_pendingName.empty()) {
        name = std::move(m_pendingName);
        m_pendingName.clear();
    } else if (m_treeMode) {
        if (m_currentName != nullptr) {
            name = *m_currentName;
        } else {
            name.clear();
        }
    } else if (!m_stack.empty()) {
        name = m_stack.back().name;
    } else {
        name.clear();
    }
}

void AppendJSONPointerStep(std::u16string& pointer, std::u16string_view name) {
    for (char16_t c : name) {
        if (c == u'~') {
            pointer += u"~0";
        } else if (c == u'/') {
            pointer += u"~1";
        } else {
            pointer += c;
        }
    }
}

std::u16string LJSON_ANTLR_ImplBase::CurrentPointer(const std::u16string* memberName,
                                                    const void* valueMarker) const {
    std::u16string pointer;
    bool lastWasIndex = false;
    // Example: a root object, then an array named items at index 2. The root gives /, and the
    // array adds items, / and 2, so the result is /items/2. With no tail, a lone / at the root is
    // trimmed to the empty pointer.
    for (std::size_t i = 0; i < m_stack.size(); ++i) {
        const Frame& frame = m_stack[i];
        // The bottom frame and the items of arrays have no name of their own in the pointer.
        if (i > 0 && !m_stack[i - 1].isArray && frame.named) {
            AppendJSONPointerStep(pointer, frame.name);
        }
        pointer += u'/';
        if (frame.isArray && frame.index >= 0) {
            for (char c : std::to_string(frame.index)) {
                pointer += static_cast<char16_t>(c);
            }
            lastWasIndex = true;
        } else {
            lastWasIndex = false;
        }
    }
    const std::u16string* tail = nullptr;
    if (memberName != nullptr) {
        tail = memberName;
    } else if (valueMarker != nullptr) {
        tail = &m_pendingName;
    }
    if (tail == nullptr || tail->empty()) {
        while (!pointer.empty() && pointer.back() == u'/') {
            pointer.pop_back();
        }
    } else if (!lastWasIndex) {
        AppendJSONPointerStep(pointer, *tail);
    }
    return pointer;
}
