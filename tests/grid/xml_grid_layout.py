#!/usr/bin/python3
"""Prints the canonical form (C14N 1.0 with comments) of an XML file after the grid's layout rule,
so that a document and what the grid writes back for it compare equal when the grid kept its
content: the blank texts of element-only content are layout and are dropped. An element's content
is element-only when it holds other nodes than texts, none of its texts is more than white space,
and neither the element nor one around it has xml:space="preserve" or mixed content; every other
character is kept as it is. Entity references of the internal subset are expanded on both sides
alike.

Usage: xml_grid_layout.py FILE
"""
import sys

from lxml import etree

XML_SPACE = "{http://www.w3.org/XML/1998/namespace}space"


def blank(text):
    return text is None or not text.strip(" \n\r\t")


def element_only(node):
    if node.get(XML_SPACE) == "preserve" or len(node) == 0:
        return False
    return blank(node.text) and all(blank(child.tail) for child in node)


def drop_layout(node):
    pending = [node]
    while pending:
        node = pending.pop()
        if not element_only(node):
            continue
        node.text = None
        for child in node:
            child.tail = None
            if isinstance(child.tag, str):
                pending.append(child)


def main():
    parser = etree.XMLParser(remove_blank_text=False, resolve_entities=True, strip_cdata=True,
                             load_dtd=False, no_network=True)
    tree = etree.parse(sys.argv[1], parser)
    drop_layout(tree.getroot())
    sys.stdout.buffer.write(etree.tostring(tree, method="c14n", with_comments=True))


if __name__ == "__main__":
    main()
