// What one box of an XML document shows: its name, its value text and its node type. No DOM node
// stays behind it: once the boxes are built, the accessors are the document's content.
//
// Values are held as the user reads them (character and predefined references decoded). A
// reference to any other entity ("&c;") stays in the text as written and is remembered as a
// reference, so that the writer gives it back as the reference it was while every other '&' of
// the text is escaped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "json/tree/LJSON_XMLGridBoxDataAccessorInterface.h"

// Value types: the DOM node types, and the XML declaration.
enum LXMLValueType : int {
    kXMLTypeNone = -1,
    kXMLTypeElement = 1,
    kXMLTypeAttribute = 2,
    kXMLTypeText = 3,
    kXMLTypeCData = 4,
    kXMLTypeEntityReference = 5,
    kXMLTypeProcessingInstruction = 7,
    kXMLTypeComment = 8,
    kXMLTypeDocumentType = 10,
    kXMLTypeNotation = 12,
    kXMLTypeDeclaration = 100,
};

class LGridBoxXMLDataAccessor : public LJSON_XMLGridBoxDataAccessorInterface {
public:
    LGridBoxXMLDataAccessor() = default;
    LGridBoxXMLDataAccessor(int type, std::u16string name, std::u16string value)
        : m_name(std::move(name)), m_value(std::move(value)), m_valueType(type) {}
    ~LGridBoxXMLDataAccessor() override = default;
    LGridBoxXMLDataAccessor(const LGridBoxXMLDataAccessor&) = delete;
    LGridBoxXMLDataAccessor& operator=(const LGridBoxXMLDataAccessor&) = delete;
    // One for each box of a document: from a block pool, as the boxes are.
    static void* operator new(std::size_t size);
    static void operator delete(void* accessor, std::size_t size);

    int GetAccessorKind() const override { return 0; }
    void Release() override { delete this; }
    void AttachEvents(LGridBoxDataAccessorEvents* sink) override { m_events = sink; }
    void DetachEvents(LGridBoxDataAccessorEvents*) override { m_events = nullptr; }
    void SetName(const char16_t* text) override { m_name = text != nullptr ? text : u""; }
    std::u16string GetName() const override { return m_name; }
    // A text the value had before gets its references back; any other keeps as references the
    // "&name;" whose names the value held as references.
    void SetValue(const char16_t* text) override;
    void GetValue(std::u16string& text) const override { text = m_value; }
    bool HasValue() const override { return !m_value.empty(); }
    void SetValueType(int type) override { m_valueType = type; }
    int GetNodeKind() const override { return m_valueType; }
    int GetValueType() const override { return m_valueType; }
    const char16_t* GetValueTypeLabel() const override;
    int GetValueTypeCount() const override { return 7; }
    const char16_t* GetValueTypeLabelAt(int index) const override;
    int ValueTypeFromIndex(int index) const override;
    void SetValueTypeFromIndex(int index) override { m_valueType = ValueTypeFromIndex(index); }

    const std::u16string& Name() const { return m_name; }
    const std::u16string& Value() const { return m_value; }
    // The value and where its entity references start (sorted offsets into the value).
    void SetValueWithReferences(std::u16string value, std::vector<std::uint32_t> references);
    const std::vector<std::uint32_t>& References() const;
    // The text the value was read from, where it differs from what the value shows (character
    // references): given back while the value is what was read, so that a writer keeps it.
    void KeepReadToken(std::u16string token);
    const std::u16string* GetReadToken() const {
        return m_read != nullptr && m_read->value == m_value ? &m_read->token : nullptr;
    }

private:
    // Earlier values that held references, for undo and redo; the latest last.
    struct Held {
        std::u16string value;
        std::vector<std::uint32_t> references;
    };
    static constexpr std::size_t kHistory = 8;
    // Few values hold entity references: what they need is kept apart, made when first needed,
    // so that the many boxes without any stay small.
    struct ReferenceData {
        std::vector<std::uint32_t> current;
        std::vector<Held> history;
    };

    std::u16string m_name;
    std::u16string m_value;
    int m_valueType = kXMLTypeNone;
    LGridBoxDataAccessorEvents* m_events = nullptr;
    std::unique_ptr<ReferenceData> m_references;
    struct ReadToken {
        std::u16string value; // as read
        std::u16string token;
    };
    std::unique_ptr<ReadToken> m_read; // null for the many values read as they show
};

// The length of the reference "&name;" at position (a name of XML name characters); 0 when none
// stands there.
std::size_t XMLReferenceLengthAt(std::u16string_view text, std::size_t position);
