# Generates random draft-04 schemas and instances (seeded) and prints one JSON line per case
# with the verdict of python3-jsonschema's Draft4Validator: {"schema", "instance", "valid"}.
# multipleOf uses integer divisors only: binary floating point gets fractional divisors wrong.
import json
import random
import sys

import jsonschema._validators
from jsonschema import Draft4Validator

rnd = random.Random(int(sys.argv[1]))
count = int(sys.argv[2])

PATTERNS = ["^a", "b$", "^[a-c]+$", "\\d", "^.{2,4}$", "x|y", "^$", "^(ab)*$"]
STRINGS = ["", "a", "ab", "abc", "b", "xy", "12", "aaaa", "\u00e9", "zz9", "abab"]
NAMES = "abcdef"
TYPES = ["array", "boolean", "integer", "null", "number", "object", "string"]


def value(depth=0):
    k = rnd.randrange(8 if depth < 3 else 5)
    if k == 0:
        return None
    if k == 1:
        return rnd.choice([True, False])
    if k == 2:
        return rnd.randint(-10, 10)
    if k == 3:
        return rnd.choice([0.5, -2.5, 1.25, 3.0, 1e2, -0.0])
    if k == 4:
        return rnd.choice(STRINGS)
    if k == 5:
        return [value(depth + 1) for _ in range(rnd.randrange(5))]
    return {rnd.choice(NAMES): value(depth + 1) for _ in range(rnd.randrange(5))}


def schema(depth=0, defs=None):
    s = {}
    simple = depth >= 2
    for _ in range(rnd.randrange(1, 4)):
        k = rnd.randrange(10 if simple else 22)
        if k == 0:
            t = rnd.sample(TYPES, rnd.randrange(1, 3))
            s["type"] = t[0] if len(t) == 1 else t
        elif k == 1:
            s["enum"] = [value(2) for _ in range(rnd.randrange(1, 4))]
            # enum items must be unique
            uniq = []
            for e in s["enum"]:
                if not any(json.dumps(e, sort_keys=True) == json.dumps(u, sort_keys=True) for u in uniq):
                    uniq.append(e)
            s["enum"] = uniq
        elif k == 2:
            s["minimum"] = rnd.choice([-3, 0, 1, 2.5])
            if rnd.random() < 0.5:
                s["exclusiveMinimum"] = True
        elif k == 3:
            s["maximum"] = rnd.choice([-1, 0, 3, 7.5])
            if rnd.random() < 0.5:
                s["exclusiveMaximum"] = True
        elif k == 4:
            s["multipleOf"] = rnd.choice([1, 2, 3, 5])
        elif k == 5:
            s["minLength"] = rnd.randrange(4)
        elif k == 6:
            s["maxLength"] = rnd.randrange(4)
        elif k == 7:
            s["pattern"] = rnd.choice(PATTERNS)
        elif k == 8:
            s["minItems" if rnd.random() < 0.5 else "maxItems"] = rnd.randrange(4)
        elif k == 9:
            s["uniqueItems"] = rnd.choice([True, False])
        elif k == 10:
            s["properties"] = {n: schema(depth + 1, defs) for n in rnd.sample(NAMES, rnd.randrange(1, 3))}
        elif k == 11:
            s["required"] = rnd.sample(NAMES, rnd.randrange(1, 3))
        elif k == 12:
            s["additionalProperties"] = rnd.choice([False, True]) if rnd.random() < 0.5 else schema(depth + 1, defs)
        elif k == 13:
            s["patternProperties"] = {rnd.choice(["^a", "[c-f]", "^b$"]): schema(depth + 1, defs)}
        elif k == 14:
            if rnd.random() < 0.5:
                s["items"] = schema(depth + 1, defs)
            else:
                s["items"] = [schema(depth + 1, defs) for _ in range(rnd.randrange(1, 3))]
                s["additionalItems"] = rnd.choice([False, True]) if rnd.random() < 0.5 else schema(depth + 1, defs)
        elif k == 15:
            s["minProperties" if rnd.random() < 0.5 else "maxProperties"] = rnd.randrange(4)
        elif k == 16:
            name = rnd.choice(NAMES)
            if rnd.random() < 0.5:
                s["dependencies"] = {name: rnd.sample(NAMES, rnd.randrange(1, 3))}
            else:
                s["dependencies"] = {name: schema(depth + 1, defs)}
        elif k in (17, 18, 19):
            key = ["allOf", "anyOf", "oneOf"][k - 17]
            s[key] = [schema(depth + 1, defs) for _ in range(rnd.randrange(1, 4))]
        elif k == 20:
            s["not"] = schema(depth + 1, defs)
        elif k == 21 and defs is not None:
            name = "d%d" % len(defs)
            defs[name] = schema(depth + 1, None)
            s["$ref"] = "#/definitions/" + name
    return s


# Debian's jsonschema 4.10 sorts extra items to word its message, and raises TypeError on a mix
# of types (an int and a string): the verdict never gets made. The wording is not compared here.
def _extras_msg(extras):
    return ", ".join(repr(extra) for extra in extras), ("was" if len(extras) == 1 else "were")


jsonschema._validators.extras_msg = _extras_msg


for _ in range(count):
    defs = {}
    sch = schema(0, defs)
    if defs:
        sch["definitions"] = defs
    Draft4Validator.check_schema(sch)
    validator = Draft4Validator(sch)
    for _ in range(3):
        inst = value()
        print(json.dumps({"schema": sch, "instance": inst, "valid": validator.is_valid(inst)}))
