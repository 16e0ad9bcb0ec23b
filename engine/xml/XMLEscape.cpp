#include "engine/xml/XMLEscape.h"

void AppendEscapedXML(std::u16string& out, std::u16string_view text, bool attribute) {
    for (char16_t c : text) {
        switch (c) {
        case u'&':
            out += u"&amp;";
            break;
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += attribute ? u">" : u"&gt;";
            break;
        case u'"':
            out += attribute ? u"&quot;" : u"\"";
            break;
        case u'\t':
        case u'\n':
        case u'\r':
            if (attribute)
                out += c == u'\t' ? u"&#9;" : c == u'\n' ? u"&#10;" : u"&#13;";
            else
                out += c;
            break;
        default:
            out += c;
        }
    }
}
