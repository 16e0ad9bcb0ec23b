// The accessor of document nodes (JSON nodes and XML nodes): names, value texts and value types
// as the grid reads and edits them.
#pragma once

#include <string>

#include "json/tree/LGridBoxDataAccessorInterface.h"

class LJSON_XMLGridBoxDataAccessorInterface : public LGridBoxDataAccessorInterface {
public:
    // Null means empty.
    virtual void SetName(const char16_t* text) = 0;
    virtual std::u16string GetName() const = 0;
    // Sets the value text (null means empty), then tells the attached sink.
    virtual void SetValue(const char16_t* text) = 0;
    // Copies the value text; nodes without value text leave it unchanged.
    virtual void GetValue(std::u16string& text) const = 0;
    virtual bool HasValue() const = 0;
    virtual void SetValueType(int type) = 0;
    virtual int GetNodeKind() const = 0;
    virtual int GetValueType() const = 0;
    // Short label of the current value type, "" when it has none.
    virtual const char16_t* GetValueTypeLabel() const = 0;
    // The entries of the type list that the grid's type box offers.
    virtual int GetValueTypeCount() const = 0;
    virtual const char16_t* GetValueTypeLabelAt(int index) const = 0;
    virtual int ValueTypeFromIndex(int index) const = 0;
    virtual void SetValueTypeFromIndex(int index) = 0;
    // The name's (or the value's) token as the file wrote it, escapes and all, while the part
    // still holds what that token stands for; null when there is none or the part was changed.
    // The writer puts it back, so that what the user did not edit keeps its bytes.
    virtual const std::u16string* GetReadToken(bool value) const { return nullptr; }
    virtual ~LJSON_XMLGridBoxDataAccessorInterface() = default;
};
