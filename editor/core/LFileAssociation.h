// The files a user associated with a document: stylesheet, Schematron schema, JSON schema, and
// whether the document is itself a JSON schema. One row of the history database per path.
#pragma once

#include <string>

struct LFileAssociation {
    std::u16string m_stylesheetPath;
    std::u16string m_schematronPath;
    std::u16string m_jsonSchemaPath;
    bool m_isJSONSchema = false;

    bool operator==(const LFileAssociation&) const = default;
};
