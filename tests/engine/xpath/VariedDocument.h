// A small document with the node kinds and spellings that finding nodes must get right: a
// declaration and an internal subset (an entity bringing an element, a defaulted attribute),
// comments and instructions in the prolog, the content and the epilog, default namespaces that
// change, prefixes (two for one namespace), text runs of text, CDATA and entity text (one of them
// opening with CDATA), characters outside the basic plane before the nodes, and elements whose
// shown value is cut.
#pragma once

#include <string>

inline std::u16string VariedXPathDocument() {
    std::u16string big;
    for (int i = 1; i <= 60; ++i) {
        const std::string n = std::to_string(i);
        big += u"<item n=\"" + std::u16string(n.begin(), n.end()) +
               u"\">Gr\u00fc\u00dfe &amp; \U0001F4DA</item>";
    }
    return u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           u"<!DOCTYPE r [\n"
           u"  <!ENTITY e \"ent<i k='1'/>tail\">\n"
           u"  <!ATTLIST d flag CDATA \"on\">\n"
           u"]>\n"
           u"<!--top \u00c6r\u00f8-->\n"
           u"<?start here?>\n"
           u"<r xmlns=\"urn:x\" xmlns:p=\"urn:p\" xmlns:q=\"urn:p\" xml:lang=\"da\">\n"
           u"  \u00c6r\u00f8 \U0001F4DA<a p:at=\"1&amp;2\" plain='v\"&#10;w'><b>x&e;y<![CDATA[z<]]></b>"
           u"<p:b/><q:b/><p:b>two</p:b><!--c1--><?pi d?><?bare?><b/></a>\n"
           u"  <a xmlns=\"urn:y\"><b>other ns</b></a><a><![CDATA[first]]>then<!--c2-->after</a>\n"
           u"  <d/><d flag=\"off\"/>\n"
           u"  <big>" +
           big +
           u"</big>\n"
           u"  <long>" +
           std::u16string(1500, u'\u00e9') +
           u"</long>\n"
           u"  <mixed>a<b>1</b>b<!--m-->c<?m?>d<b>2</b>e</mixed>\n"
           u"</r>\n"
           u"<!--end--><?after it?>\n";
}

// The same without the internal subset (and the entity reference), after a long first child of
// the root: the nodes can be cut out of the text by the check's element index.
inline std::u16string LateVariedXPathDocument() {
    std::u16string text = VariedXPathDocument();
    const std::size_t doctype = text.find(u"<!DOCTYPE");
    text.erase(doctype, text.find(u"]>\n") + 3 - doctype);
    text.erase(text.find(u"&e;"), 3);
    const std::size_t content = text.find(u'>', text.find(u"<r ")) + 1;
    text.insert(content, u"<pad>" + std::u16string(20000, u'.') + u"</pad><a/><p:b/><pad/>");
    return text;
}
