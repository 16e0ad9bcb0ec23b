"""Checks documents against ISO Schematron schemas with lxml's isoschematron (libxslt), printing
one line per failed assertion or successful report: kind, location and text (diagnostics joined
with a blank, white space collapsed).

usage: lxml_schematron.py SCHEMA DOCUMENT [SCHEMA DOCUMENT]...
"""
import sys

from lxml import etree, isoschematron

SVRL = "{http://purl.oclc.org/dsdl/svrl}"


def kind(element):
    flag = (element.get("flag") or "").lower()
    if flag == "error":
        return 2
    if flag == "warning":
        return 1
    return 2 if element.tag == SVRL + "failed-assert" else 3


def text(element):
    parts = ["".join(t.itertext()) for t in element.findall(SVRL + "text")]
    for reference in element.findall(SVRL + "diagnostic-reference"):
        parts.append("".join(reference.itertext()))
    return " ".join(" ".join(parts).split())


def main(args):
    for schema_path, document_path in zip(args[0::2], args[1::2]):
        schematron = isoschematron.Schematron(etree.parse(schema_path), store_report=True)
        schematron.validate(etree.parse(document_path))
        print("#", document_path)
        for element in schematron.validation_report.getroot().iter():
            if element.tag in (SVRL + "failed-assert", SVRL + "successful-report"):
                print("%d\t%s\t%s" % (kind(element), element.get("location"), text(element)))


if __name__ == "__main__":
    main(sys.argv[1:])
