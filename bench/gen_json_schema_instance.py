#!/usr/bin/env python3
# Writes a draft-04 JSON Schema (objects, arrays, references, patterns, enums, oneOf; no
# multipleOf, so that validators with binary numbers agree) and an instance of about MB
# megabytes that it accepts, plus its invalid twin with a few values broken near the end.
# Usage: gen_json_schema_instance.py FOLDER MB   (writes schema.json, valid.json, invalid.json)
import json, random, sys
work, mb = sys.argv[1], int(sys.argv[2])
rng = random.Random(20261214)
schema = {
    "$schema": "http://json-schema.org/draft-04/schema#",
    "type": "object",
    "required": ["generated", "customers", "orders"],
    "properties": {
        "generated": {"type": "string", "pattern": "^[0-9]{4}-[0-9]{2}-[0-9]{2}T"},
        "customers": {"type": "array", "items": {"$ref": "#/definitions/customer"}},
        "orders": {"type": "array", "items": {"$ref": "#/definitions/order"}},
    },
    "definitions": {
        "id": {"type": "string", "pattern": "^[A-Z]{2}-[0-9]{6}$"},
        "money": {"type": "number", "minimum": 0},
        "address": {
            "type": "object", "required": ["street", "city", "country"],
            "properties": {
                "street": {"type": "string", "minLength": 1},
                "city": {"type": "string", "minLength": 1, "maxLength": 60},
                "zip": {"type": "string", "pattern": "^[0-9]{5}$"},
                "country": {"enum": ["DE", "FR", "US", "GB", "JP", "IT"]},
            },
            "additionalProperties": False,
        },
        "customer": {
            "type": "object", "required": ["id", "name", "email", "address"],
            "properties": {
                "id": {"$ref": "#/definitions/id"},
                "name": {"type": "string", "minLength": 1, "maxLength": 100},
                "email": {"type": "string", "pattern": "^[^@\\s]+@[^@\\s]+\\.[a-z]+$"},
                "address": {"$ref": "#/definitions/address"},
                "tags": {"type": "array", "items": {"type": "string"}, "uniqueItems": True, "maxItems": 10},
                "active": {"type": "boolean"},
            },
            "additionalProperties": False,
        },
        "line": {
            "type": "object", "required": ["sku", "quantity", "price"],
            "properties": {
                "sku": {"type": "string", "pattern": "^SKU[0-9]+$"},
                "quantity": {"type": "integer", "minimum": 1, "maximum": 1000},
                "price": {"$ref": "#/definitions/money"},
                "note": {"type": ["string", "null"]},
            },
        },
        "order": {
            "type": "object", "required": ["id", "customer", "status", "lines"],
            "properties": {
                "id": {"$ref": "#/definitions/id"},
                "customer": {"$ref": "#/definitions/id"},
                "status": {"enum": ["new", "paid", "shipped", "cancelled"]},
                "lines": {"type": "array", "minItems": 1, "items": {"$ref": "#/definitions/line"}},
                "total": {"$ref": "#/definitions/money"},
                "shipping": {"oneOf": [{"$ref": "#/definitions/address"}, {"type": "null"}]},
            },
        },
    },
}
json.dump(schema, open(work + "/schema.json", "w"), indent=1)
cities = ["Berlin", "Paris", "New York", "London", "Tōkyō", "Milano", "Köln", "Zürich"]
names = ["Anna Müller", "Jean Dupont", "John Smith", "山田太郎", "Élodie Martin", "Björn Berg"]
def ident():
    return "%s-%06d" % (rng.choice(["AB", "CD", "EF", "XY"]), rng.randrange(1000000))
def address():
    a = {"street": "%d %s" % (rng.randrange(1, 999), rng.choice(["Main St", "Hauptstraße", "Rue Lafayette"])),
         "city": rng.choice(cities), "country": rng.choice(["DE", "FR", "US", "GB", "JP", "IT"])}
    if rng.random() < 0.7:
        a["zip"] = "%05d" % rng.randrange(100000)
    return a
target = mb * 1000 * 1000
customers, orders, size = [], [], 0
while size < target:
    c = {"id": ident(), "name": rng.choice(names), "email": "user%d@example.com" % rng.randrange(10**6),
         "address": address(), "tags": rng.sample(["vip", "new", "b2b", "eu", "us", "newsletter"], rng.randrange(4)),
         "active": rng.random() < 0.8}
    customers.append(c)
    for _ in range(3):
        lines = [{"sku": "SKU%d" % rng.randrange(10**6), "quantity": rng.randrange(1, 50),
                  "price": round(rng.uniform(0.5, 500), 2), "note": rng.choice([None, "gift", "express"])}
                 for _ in range(rng.randrange(1, 6))]
        o = {"id": ident(), "customer": c["id"], "status": rng.choice(["new", "paid", "shipped", "cancelled"]),
             "lines": lines, "total": round(sum(l["price"] * l["quantity"] for l in lines), 2),
             "shipping": address() if rng.random() < 0.6 else None}
        orders.append(o)
        size += 60 * len(lines) + 250
    size += 250
doc = {"generated": "2026-12-14T08:00:00Z", "customers": customers, "orders": orders}
with open(work + "/valid.json", "w") as f:
    json.dump(doc, f, ensure_ascii=False)
# The invalid twin: a few values broken near the end, so that a shallow validator must still walk
# almost everything before it meets them.
orders[-1]["status"] = "lost"
orders[-2]["lines"][0]["quantity"] = 0
customers[-1]["address"]["country"] = "XX"
with open(work + "/invalid.json", "w") as f:
    json.dump(doc, f, ensure_ascii=False)
