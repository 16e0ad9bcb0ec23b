// A folder of documents that covers what checks of many files meet: schemas named the same way
// from different folders, a namespace schema with an include and an import, a schema named
// further down the document, a broken schema, a wrong target namespace, a missing schema, DTDs,
// no reference, documents that are not well-formed, and (with a loopback server) remote
// schemas. Valid and invalid documents of each kind, interleaved.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace qv::test {

// Writes the documents under folder and returns their paths relative to it, `copies` of each
// kind, kinds interleaved. remoteBase ("http://127.0.0.1:PORT" of tests/engine/xml/net_peer.py),
// when not empty, adds documents whose schema (an xs:int element "doc") is fetched from there,
// in every fifth copy.
inline std::vector<std::string> WriteCheckFolder(const std::filesystem::path& folder, int copies,
                                                 const std::string& remoteBase = {}) {
    const std::string xsi = " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";
    const std::string xs = "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"";
    auto write = [&](const std::string& name, const std::string& text) {
        WriteFileBytes(folder / name, text);
    };

    // One hint text, two folders, two schemas: a document must get its own folder's schema.
    write("a/s.xsd", xs + "><xs:element name=\"r\"><xs:complexType><xs:sequence>"
                          "<xs:element name=\"v\" type=\"xs:int\" maxOccurs=\"3\"/>"
                          "</xs:sequence></xs:complexType></xs:element></xs:schema>");
    write("b/s.xsd", xs + "><xs:element name=\"r\"><xs:complexType><xs:sequence>"
                          "<xs:element name=\"v\" type=\"xs:boolean\"/>"
                          "</xs:sequence></xs:complexType></xs:element></xs:schema>");
    // A namespace schema that includes a part and imports another namespace; a third namespace
    // is only named by a hint below the root.
    write("ns/x.xsd", xs + " targetNamespace=\"urn:x\" xmlns=\"urn:x\" xmlns:y=\"urn:y\" "
                           "elementFormDefault=\"qualified\">"
                           "<xs:include schemaLocation=\"x-part.xsd\"/>"
                           "<xs:import namespace=\"urn:y\" schemaLocation=\"y.xsd\"/>"
                           "<xs:element name=\"r\"><xs:complexType><xs:sequence>"
                           "<xs:element name=\"item\" type=\"ItemType\" maxOccurs=\"unbounded\"/>"
                           "<xs:element ref=\"y:note\"/>"
                           "<xs:any namespace=\"urn:z\" processContents=\"strict\" minOccurs=\"0\"/>"
                           "</xs:sequence></xs:complexType></xs:element></xs:schema>");
    write("ns/x-part.xsd", xs + " targetNamespace=\"urn:x\" xmlns=\"urn:x\">"
                                "<xs:complexType name=\"ItemType\"><xs:sequence>"
                                "<xs:element name=\"qty\" type=\"xs:positiveInteger\" form=\"qualified\"/>"
                                "</xs:sequence><xs:attribute name=\"code\" use=\"required\">"
                                "<xs:simpleType><xs:restriction base=\"xs:string\">"
                                "<xs:pattern value=\"c[0-9]{3}\"/></xs:restriction></xs:simpleType>"
                                "</xs:attribute></xs:complexType></xs:schema>");
    write("ns/y.xsd",
          xs + " targetNamespace=\"urn:y\"><xs:element name=\"note\" type=\"xs:string\"/></xs:schema>");
    write("ns/z.xsd",
          xs + " targetNamespace=\"urn:z\"><xs:element name=\"extra\" type=\"xs:date\"/></xs:schema>");
    write("broken/broken.xsd", xs + "><xs:element name=\"r\" type=\"xs:nope\"/></xs:schema>");
    write("dtd/d.dtd", "<!ELEMENT r (v+)>\n<!ELEMENT v (#PCDATA)>\n<!ATTLIST v n CDATA #REQUIRED>\n");

    struct Kind {
        std::string name; // with {i} for the copy number
        std::string text;
    };
    auto xdoc = [&](const std::string& items, const std::string& tail) {
        return "<x:r xmlns:x=\"urn:x\" xmlns:y=\"urn:y\"" + xsi + " xsi:schemaLocation=\"urn:x x.xsd\">" +
               items + "<y:note>n</y:note>" + tail + "</x:r>";
    };
    std::vector<Kind> kinds = {
        {"a/ok{i}.xml", "<r" + xsi + " xsi:noNamespaceSchemaLocation=\"s.xsd\"><v>1</v><v>2</v></r>"},
        {"a/bad{i}.xml",
         "<r" + xsi + " xsi:noNamespaceSchemaLocation=\"s.xsd\"><v>x</v><v>1</v><v>2</v><v>3</v></r>"},
        {"b/ok{i}.xml", "<r" + xsi + " xsi:noNamespaceSchemaLocation=\"s.xsd\"><v>true</v></r>"},
        {"b/bad{i}.xml", "<r" + xsi + " xsi:noNamespaceSchemaLocation=\"s.xsd\"><v>1</v><w/></r>"},
        {"ns/ok{i}.xml", xdoc("<x:item code=\"c123\"><x:qty>2</x:qty></x:item>", "")},
        {"ns/bad{i}.xml", xdoc("<x:item code=\"c12\"><x:qty>0</x:qty></x:item><x:item/>", "")},
        {"ns/nested{i}.xml",
         xdoc("<x:item code=\"c001\"><x:qty>1</x:qty></x:item>",
              "<z:extra xmlns:z=\"urn:z\" xsi:schemaLocation=\"urn:z z.xsd\">2026-12-14</z:extra>")},
        {"ns/nested-bad{i}.xml",
         xdoc("<x:item code=\"c001\"><x:qty>1</x:qty></x:item>",
              "<z:extra xmlns:z=\"urn:z\" xsi:schemaLocation=\"urn:z z.xsd\">soon</z:extra>")},
        {"ns/wrongns{i}.xml",
         "<w:r xmlns:w=\"urn:wrong\"" + xsi + " xsi:schemaLocation=\"urn:wrong x.xsd\"/>"},
        {"ns/both{i}.xml",
         "<r" + xsi +
             " xsi:schemaLocation=\"urn:x x.xsd\" xsi:noNamespaceSchemaLocation=\"../a/s.xsd\">"
             "<v>4</v></r>"},
        {"broken/d{i}.xml", "<r" + xsi + " xsi:noNamespaceSchemaLocation=\"broken.xsd\">1</r>"},
        {"missing{i}.xml", "<r" + xsi + " xsi:noNamespaceSchemaLocation=\"nowhere.xsd\"><v>1</v></r>"},
        {"dtd/ok{i}.xml", "<!DOCTYPE r SYSTEM \"d.dtd\">\n<r><v n=\"1\">a</v></r>"},
        {"dtd/bad{i}.xml", "<!DOCTYPE r SYSTEM \"d.dtd\">\n<r><v>a</v><w/></r>"},
        {"noref{i}.xml", "<r><v>1</v></r>"},
        {"notwf{i}.xml", "<r><v>1</r>"},
    };
    const std::string remoteHint = " xsi:noNamespaceSchemaLocation=\"" + remoteBase + "/schema.xsd\"";
    const std::vector<Kind> remoteKinds = {{"remote/ok{i}.xml", "<doc" + xsi + remoteHint + ">7</doc>"},
                                           {"remote/bad{i}.xml", "<doc" + xsi + remoteHint + ">seven</doc>"}};
    std::vector<std::string> names;
    auto add = [&](const Kind& kind, int i) {
        std::string name = kind.name;
        name.replace(name.find("{i}"), 3, std::to_string(i));
        write(name, kind.text);
        names.push_back(name);
    };
    for (int i = 0; i < copies; ++i) {
        for (const Kind& kind : kinds)
            add(kind, i);
        if (!remoteBase.empty() && i % 5 == 0)
            for (const Kind& kind : remoteKinds)
                add(kind, i);
        // A schema file itself is compiled, not validated.
        if (i % 4 == 0)
            names.push_back("ns/x.xsd");
    }
    return names;
}

} // namespace qv::test
