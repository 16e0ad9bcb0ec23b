#!/usr/bin/env python3
"""Writes COUNT small order documents (0.5 to 2 KB: namespaces, attributes, entities, comments,
CDATA) f00000.xml ... into FOLDER, and orders.xsd, an XML Schema they follow. Every tenth
document breaks a facet of the schema (a quantity of 0), so that checks print messages too.
Deterministic: the same arguments give the same bytes.
Usage: gen_orders.py FOLDER [COUNT]"""
import os
import random
import sys

SCHEMA = """<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" targetNamespace="urn:example:order"
           xmlns="urn:example:order" elementFormDefault="qualified">
  <xs:element name="order">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="item" maxOccurs="unbounded">
          <xs:complexType>
            <xs:sequence>
              <xs:element name="name" type="xs:string"/>
              <xs:element name="qty" type="xs:positiveInteger"/>
            </xs:sequence>
            <xs:attribute name="n" type="xs:nonNegativeInteger" use="required"/>
            <xs:attribute name="code">
              <xs:simpleType>
                <xs:restriction base="xs:string"><xs:pattern value="c[0-9]{5}"/></xs:restriction>
              </xs:simpleType>
            </xs:attribute>
          </xs:complexType>
        </xs:element>
        <xs:any namespace="##other" processContents="lax" minOccurs="0" maxOccurs="unbounded"/>
      </xs:sequence>
      <xs:attribute name="id" type="xs:integer" use="required"/>
      <xs:anyAttribute namespace="##other" processContents="lax"/>
    </xs:complexType>
  </xs:element>
</xs:schema>
"""

WORDS = ["harbour", "tide", "lantern", "rope", "anchor", "gull", "pier", "ferry", "Ålesund", "naïve"]


def main():
    folder = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "orders.xsd"), "w", encoding="utf-8") as f:
        f.write(SCHEMA)
    rnd = random.Random(1)
    for i in range(count):
        items = "".join(
            '  <item n="%d" code="c%05d"><name>%s &amp; %s</name><qty>%d</qty><!-- note --></item>\n'
            % (k, rnd.randrange(100000), rnd.choice(WORDS), rnd.choice(WORDS),
               0 if i % 10 == 9 and k == 1 else rnd.randrange(1, 99))
            for k in range(rnd.randrange(3, 12)))
        text = ('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<order xmlns="urn:example:order" xmlns:x="urn:example:extra" id="%d" x:flag="true">\n'
                '%s  <x:remark><![CDATA[a < b]]></x:remark>\n</order>\n' % (i, items))
        with open(os.path.join(folder, "f%05d.xml" % i), "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    main()
