// qv-schema-helpers SCHEMA ELEMENT [PARENT]
// What the editor's entry helpers know of ELEMENT (inside PARENT, when given) from the schema:
// its declaration's facts, the children and attributes it allows, then its call tip. A prefix
// of the names stands for the schema's target namespace. Exit 0 when the element was found, 1
// when not (or the schema gave no grammar), 2 on bad usage.
#include <cstdio>
#include <string>

#include "editor/core/LEntryHelperSchema.h"
#include "engine/xml/LXercesPlatform.h"
#include "platform/AbsolutePath.h"
#include "platform/Utf.h"

namespace {

// Renders min..max with a negative max as unbounded: 1 and -1 give "1..unbounded", 0 and 3 give
// "0..3".
std::string Occurs(const LSchemaElementInfo& info) {
    return std::to_string(info.m_minOccurs) + ".." +
           (info.m_maxOccurs < 0 ? std::string("unbounded") : std::to_string(info.m_maxOccurs));
}

// Puts the separator only between values, so an empty list gives an empty string and the printed
// line ends after its label.
std::string Join(const std::vector<std::u16string>& values, const char* separator) {
    std::string out;
    for (const auto& value : values)
        out += (out.empty() ? "" : separator) + qv::U8(value);
    return out;
}

// Only 1, 2 and 3 have names; every other value prints "none".
const char* CompositorName(std::int32_t compositor) {
    switch (compositor) {
    case 1:
        return "sequence";
    case 2:
        return "choice";
    case 3:
        return "all";
    default:
        return "none";
    }
}

} // namespace

int main(int argc, char** argv) {
    // ELEMENT is required and PARENT is optional, so two or three arguments follow the program
    // name.
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: qv-schema-helpers SCHEMA ELEMENT [PARENT]\n");
        return 2;
    }
    std::u16string error;
    // The parser platform must be up before any schema loads; when it fails to start, the exit
    // code is 1, not 2.
    if (!LXercesPlatform::Initialize(&error)) {
        std::fprintf(stderr, "qv-schema-helpers: %s\n", qv::U8(error).c_str());
        return 1;
    }
    // Stays 1 unless the lookup below succeeds.
    int exitCode = 1;
    {
        // The inner block ends this object's lifetime before Terminate below, so its destructor
        // runs while the platform is still up.
        LEntryHelperSchema schema;
        if (!schema.LoadSchema(qv::AbsolutePath(qv::NativeToPath(argv[1])), nullptr)) {
            std::fprintf(stderr, "qv-schema-helpers: %s gives no schema grammar\n", argv[1]);
        } else {
            LSchemaLookup lookup;
            // Names are pushed in argument order, so back() is PARENT when one is given and
            // ELEMENT otherwise.
            for (int i = 2; i < argc; ++i)
                lookup.m_openElements.push_back({qv::U16(argv[i]), {}});
            // The names' prefix is the target namespace's.
            LOpenElementTag& outermost = lookup.m_openElements.back();
            // With "p:item p:list", the prefix p is taken from p:list and gets "xmlns:p" bound to
            // the target namespace. A name without a colon gets no declaration.
            const std::size_t colon = outermost.m_name.find(u':');
            if (colon != std::u16string::npos)
                outermost.m_attributes.push_back(
                    {u"xmlns:" + outermost.m_name.substr(0, colon), schema.GetTargetNamespace()});
            // When nothing is found, exitCode stays 1.
            if (!schema.Lookup(nullptr, lookup)) {
                std::printf("not found: %s\n", argv[2]);
            } else {
                exitCode = 0;
                const LSchemaElementInfo& element = lookup.m_element;
                std::printf("element: {%s}%s\n", qv::U8(element.m_namespaceURI).c_str(),
                            qv::U8(element.m_name).c_str());
                std::printf("type: %s\n", qv::U8(element.m_typeName).c_str());
                std::printf("documentation: %s\n", qv::U8(element.m_documentation).c_str());
                std::printf("enumeration: %s\n", Join(element.m_enumeration, " | ").c_str());
                std::printf("patterns: %s\n", Join(element.m_patterns, " | ").c_str());
                std::printf("compositor: %s\n", CompositorName(lookup.m_compositor));
                for (const LSchemaElementInfo& child : lookup.m_children)
                    std::printf("child: %s %s\n", qv::U8(child.m_name).c_str(), Occurs(child).c_str());
                // " values: " is printed only when the attribute's type has an enumeration.
                for (const LSchemaAttributeInfo& attribute : lookup.m_attributes)
                    std::printf("attribute: %s%s%s%s\n", qv::U8(attribute.m_name).c_str(),
                                attribute.m_required ? " required" : "",
                                attribute.m_typeEnumeration.empty() ? "" : " values: ",
                                Join(attribute.m_typeEnumeration, " | ").c_str());
                std::printf("schema location: %s\n", qv::U8(lookup.m_schemaLocation).c_str());
                // No newline is added, so the output ends exactly as the formatted tip does.
                std::printf("tip:\n%s", qv::U8(FormatElementCallTip(element)).c_str());
            }
        }
    }
    // Reached on both the found and the not-found paths once the schema object is gone.
    LXercesPlatform::Terminate();
    return exitCode;
}
