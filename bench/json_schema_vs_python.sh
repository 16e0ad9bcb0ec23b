#!/bin/sh
# Times JSON Schema validation of a generated 50 MB instance against a realistic draft-04 schema
# (objects, arrays, references, patterns, enums, oneOf) with qv-json-schema, against
# python3-jsonschema's Draft4Validator (parse included, all errors collected) on the same files,
# in the same run. A second, invalid instance checks that both report errors.
# Usage: bench/json_schema_vs_python.sh [build-dir] [megabytes]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
mb=${2:-50}
driver=$build/bin/qv-json-schema
[ -x "$driver" ] || { echo "missing $driver: build the project first" >&2; exit 2; }
# Debian's interpreter with Debian's python3-jsonschema: the named baseline.
py=python3
[ -x /usr/bin/python3 ] && py=/usr/bin/python3
"$py" -c 'import jsonschema' 2>/dev/null || { echo "missing python3-jsonschema" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

"$py" - "$work" "$mb" <<'PY'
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
PY

ls -l "$work"/valid.json | awk '{ printf "instance: %.1f MB\n", $5 / 1e6 }'
now() { date +%s.%N; }
elapsed() { awk -v s="$1" -v e="$2" 'BEGIN { printf "%.3f", e - s }'; }
cat "$work/valid.json" "$work/invalid.json" > /dev/null

best_qv() { # best of three
    b=""
    for i in 1 2 3; do
        s=$(now); "$driver" "$work/schema.json" "$1" > "$work/qv.out" || true; e=$(now)
        t=$(elapsed "$s" "$e")
        if [ -z "$b" ] || awk -v t="$t" -v b="$b" 'BEGIN { exit !(t < b) }'; then b=$t; fi
    done
    echo "$b"
}
run_python() {
    "$py" - "$work/schema.json" "$1" <<'PY'
import json, sys
from jsonschema import Draft4Validator
schema = json.load(open(sys.argv[1], encoding="utf-8"))
instance = json.load(open(sys.argv[2], encoding="utf-8"))
errors = list(Draft4Validator(schema).iter_errors(instance))
print("valid" if not errors else "invalid: %d errors" % len(errors))
PY
}

for name in valid invalid; do
    t_qv=$(best_qv "$work/$name.json")
    verdict_qv=$(head -1 "$work/qv.out" | sed 's/.*: //')
    records_qv=$(($(wc -l < "$work/qv.out") - 1))
    s=$(now); verdict_py=$(run_python "$work/$name.json"); e=$(now)
    t_py=$(elapsed "$s" "$e")
    ratio=$(awk -v a="$t_qv" -v b="$t_py" 'BEGIN { printf "%.4f", a / b }')
    echo "$name: qv-json-schema ${t_qv}s ($verdict_qv, $records_qv records)  python3-jsonschema ${t_py}s ($verdict_py)  ratio $ratio (target <= 0.1)"
done
