#!/usr/bin/env python3
# Writes the seed corpus of fuzz_json_schema from the JSON Schema test suite in tests/data: one
# file per test (draft byte, schema, NUL, instance).
# Usage: json_schema_seeds.py OUT-FOLDER
import json, os, sys
here = os.path.dirname(os.path.abspath(__file__))
suite = os.path.join(here, "..", "data", "json-schema-test-suite")
drafts = {"draft6": 2, "draft7": 3, "draft2019-09": 4, "draft2020-12": 5}
out = sys.argv[1]
os.makedirs(out, exist_ok=True)
n = 0
for folder, byte in drafts.items():
    base = os.path.join(suite, folder)
    for name in sorted(os.listdir(base)):
        if not name.endswith(".json"):
            continue
        for group in json.load(open(os.path.join(base, name), encoding="utf-8")):
            schema = json.dumps(group["schema"]).encode()
            for test in group["tests"]:
                with open(os.path.join(out, "seed%05d" % n), "wb") as f:
                    f.write(bytes([byte]) + schema + b"\0" + json.dumps(test["data"]).encode())
                n += 1
print(n, "seeds")
