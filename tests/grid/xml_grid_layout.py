#!/usr/bin/python3
"""Prints the canonical form (C14N 1.0 with comments) of an XML file after the grid's layout rule,
so that a document and what the grid writes back for it compare equal when the grid kept its
content: runs of line feeds, carriage returns and tabs at both ends of every text are dropped
(blanks stay), texts left empty go, and comments lose the white space around their text.
Entity references of the internal subset are expanded on both sides alike.

Usage: xml_grid_layout.py FILE
"""
import sys

from lxml import etree

LINE_SPACE = "\n\r\t"


def trimmed(text):
    if text is None:
        return None
    text = text.strip(LINE_SPACE)
    return text if text.strip(" " + LINE_SPACE) else None


def main():
    parser = etree.XMLParser(remove_blank_text=False, resolve_entities=True, strip_cdata=True,
                             load_dtd=False, no_network=True)
    tree = etree.parse(sys.argv[1], parser)
    for node in tree.getroot().iter():
        if isinstance(node, etree._Comment):
            node.text = (node.text or "").strip(" " + LINE_SPACE)
        elif isinstance(node, etree._ProcessingInstruction):
            node.text = (node.text or "").strip(LINE_SPACE)
        else:
            node.text = trimmed(node.text)
        node.tail = trimmed(node.tail)
    for node in tree.getroot().itersiblings(preceding=True):
        if isinstance(node, etree._Comment):
            node.text = (node.text or "").strip(" " + LINE_SPACE)
    for node in tree.getroot().itersiblings():
        if isinstance(node, etree._Comment):
            node.text = (node.text or "").strip(" " + LINE_SPACE)
    sys.stdout.buffer.write(etree.tostring(tree, method="c14n", with_comments=True))


if __name__ == "__main__":
    main()
