#!/usr/bin/env python3
"""Reproducible JSON documents for the bench scripts: records of every kind of value, in turn.

  gen_json.py valid PATH MB        an object holding an array of records, about MB megabytes
  gen_json.py invalid PATH         20 M characters: a sound first half, then a fault every 10 records
  gen_json.py garbage PATH         one line of 20 M bad characters inside brackets
  gen_json.py schema PATH MB       a draft-04 JSON Schema of about MB megabytes (a fraction is
                                   fine): definitions that refer to each other, enums, oneOf,
                                   and every tenth definition nested 60 levels deep
"""
import json, random, sys
rng = random.Random(20261214)
words = ["alpha", "beta", "gamma", "delta", "value", "schema", "node", "record", "café", "Straße",
         "naïve", "Ελληνικά", "русский", "日本語", "中文", "العربية", "😀", "𝔘𝔫𝔦𝔠𝔬𝔡𝔢"]

def text(n):
    return " ".join(rng.choice(words) for _ in range(n))

def record(i):
    return {
        "id": i,
        "name": text(3),
        "price": round(rng.uniform(-1e6, 1e6), 4),
        "ratio": rng.random() * 10 ** rng.randint(-20, 20),
        "active": rng.random() < 0.5,
        "note": None,
        "tags": [text(1) for _ in range(rng.randint(0, 6))],
        "matrix": [[rng.randint(-999, 999) for _ in range(4)] for _ in range(3)],
        "nested": {"level1": {"level2": {"level3": {"deep": [i, {"k": text(2)}]}}}},
        "description": text(rng.randint(10, 120)),
        "escaped": "quote \" backslash \\ tab \t line \n UESC",
    }

# A pool of distinct records, written in turn until the size is reached.
pool = [json.dumps(record(i), ensure_ascii=False, separators=(", ", ": ")).replace("UESC", "\\u00e9 \\ud83d\\ude00")
        for i in range(3000)]


def write_valid(valid_path, mb):
    target = mb * 1000 * 1000
    with open(valid_path, "w", encoding="utf-8") as f:
        f.write("{\"generated\": \"bench\", \"records\": [\n")
        size, i = 40, 0
        while size < target:
            line = ("  " if i == 0 else ",\n  ") + pool[i % len(pool)]
            f.write(line)
            size += len(line.encode("utf-8"))
            i += 1
        f.write("\n]}\n")


faults = ["tru", "\"a\tb\"", "1 2", "01", "-", "{\"x\" 1}"]
chars = 20 * 1000 * 1000


def write_invalid(invalid_path):
    with open(invalid_path, "w", encoding="utf-8") as f:
        f.write("[\n")
        size, i = 2, 0
        while size < chars:
            line = ("  " if i == 0 else ",\n  ") + pool[i % len(pool)]
            if size > chars // 2 and i % 10 == 9:
                line = ",\n  [" + faults[(i // 10) % len(faults)] + "]"
            f.write(line)
            size += len(line)
            i += 1
        f.write("\n]\n")


def write_garbage(garbage_path):
    with open(garbage_path, "w", encoding="utf-8") as f:
        f.write("[" + "#" * (chars - 2) + "]")


def schema_definition(i, count):
    props = {
        "id": {"type": "integer", "minimum": 0, "description": text(4)},
        "name": {"type": "string", "minLength": 1, "maxLength": 80, "pattern": "^[A-Za-z].*$"},
        "kind": {"enum": [text(1) for _ in range(rng.randint(2, 12))], "default": "alpha"},
        "tags": {"type": "array", "items": {"type": "string"}, "uniqueItems": True},
        "link": {"$ref": "#/definitions/d%d" % rng.randrange(count)},
        "either": {"oneOf": [{"$ref": "#/definitions/d%d" % rng.randrange(count)}, {"type": "null"}]},
        "note": {"type": ["string", "null"], "description": "a < b & c " + text(6)},
    }
    if i % 10 == 0:
        deep = {"type": "string", "description": "the innermost level"}
        for level in range(60):
            deep = {"type": "object", "properties": {"level%d" % level: deep}, "required": ["level%d" % level]}
        props["deep"] = deep
    return {"type": "object", "description": text(8), "properties": props, "required": ["id", "name"],
            "additionalProperties": False}


def write_schema(schema_path, mb):
    # The definitions refer to one another at random, so the count is fixed first.
    target = int(mb * 1000 * 1000)
    sample = sum(len(json.dumps(schema_definition(i, 10), ensure_ascii=False, indent=1)) for i in range(10))
    count = max(10, int(target * 10 / sample))
    definitions = {"d%d" % i: schema_definition(i, count) for i in range(count)}
    schema = {"$schema": "http://json-schema.org/draft-04/schema#", "title": "bench", "type": "object",
              "definitions": definitions,
              "properties": {"first": {"$ref": "#/definitions/d0"}, "all": {"type": "array", "items": {"$ref": "#/definitions/d1"}}},
              "required": ["first"]}
    with open(schema_path, "w", encoding="utf-8") as f:
        json.dump(schema, f, ensure_ascii=False, indent=1)
        f.write("\n")


if __name__ == "__main__":
    kind = sys.argv[1]
    if kind == "valid":
        write_valid(sys.argv[2], int(sys.argv[3]))
    elif kind == "invalid":
        write_invalid(sys.argv[2])
    elif kind == "garbage":
        write_garbage(sys.argv[2])
    elif kind == "schema":
        write_schema(sys.argv[2], float(sys.argv[3]))
    else:
        sys.exit("usage: gen_json.py valid PATH MB | invalid PATH | garbage PATH | schema PATH MB")
