# Generates random schemas and instances (seeded) and prints one JSON line per case with the
# verdict of python3-jsonschema: {"schema", "instance", "valid"}. The draft (third argument: 4,
# the default, 7 or 2020) chooses the validator and the keywords (numeric exclusive bounds,
# const, contains, propertyNames, if/then/else; 2020-12 also prefixItems, $defs,
# dependentRequired and unevaluatedProperties).
# multipleOf uses integer divisors only: binary floating point gets fractional divisors wrong.
import json
import random
import sys

import jsonschema._validators
from jsonschema import Draft4Validator, Draft7Validator, Draft202012Validator

rnd = random.Random(int(sys.argv[1]))
count = int(sys.argv[2])
draft = int(sys.argv[3]) if len(sys.argv) > 3 else 4
Validator = {4: Draft4Validator, 7: Draft7Validator, 2020: Draft202012Validator}[draft]
DEFS = "$defs" if draft == 2020 else "definitions"

PATTERNS = ["^a", "b$", "^[a-c]+$", "\\d", "^.{2,4}$", "x|y", "^$", "^(ab)*$"]
STRINGS = ["", "a", "ab", "abc", "b", "xy", "12", "aaaa", "\u00e9", "zz9", "abab"]
NAMES = "abcdef"
TYPES = ["array", "boolean", "integer", "null", "number", "object", "string"]
# 2020-12 patterns take ECMAScript's "u" flag: they see code points, as Python's re does, so
# characters beyond the BMP are compared there (without the flag ECMAScript sees code units).
if draft == 2020:
    PATTERNS += ["^.$", "^[a\U0001F600]+$"]
    STRINGS += ["\U0001F600", "a\U0001F600", "\U0001F600\U0001F600\U0001F600"]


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
        k = rnd.randrange(10 if simple else (22 if draft == 4 else 28))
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
            if draft == 4:
                s["minimum"] = rnd.choice([-3, 0, 1, 2.5])
                if rnd.random() < 0.5:
                    s["exclusiveMinimum"] = True
            else:
                s["minimum" if rnd.random() < 0.5 else "exclusiveMinimum"] = rnd.choice([-3, 0, 1, 2.5])
        elif k == 3:
            if draft == 4:
                s["maximum"] = rnd.choice([-1, 0, 3, 7.5])
                if rnd.random() < 0.5:
                    s["exclusiveMaximum"] = True
            else:
                s["maximum" if rnd.random() < 0.5 else "exclusiveMaximum"] = rnd.choice([-1, 0, 3, 7.5])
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
            elif draft == 2020:
                s["prefixItems"] = [schema(depth + 1, defs) for _ in range(rnd.randrange(1, 3))]
                s["items"] = rnd.choice([False, True]) if rnd.random() < 0.5 else schema(depth + 1, defs)
            else:
                s["items"] = [schema(depth + 1, defs) for _ in range(rnd.randrange(1, 3))]
                s["additionalItems"] = rnd.choice([False, True]) if rnd.random() < 0.5 else schema(depth + 1, defs)
        elif k == 15:
            s["minProperties" if rnd.random() < 0.5 else "maxProperties"] = rnd.randrange(4)
        elif k == 16:
            name = rnd.choice(NAMES)
            if draft == 2020:
                if rnd.random() < 0.5:
                    s["dependentRequired"] = {name: rnd.sample(NAMES, rnd.randrange(1, 3))}
                else:
                    s["dependentSchemas"] = {name: schema(depth + 1, defs)}
            elif rnd.random() < 0.5:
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
            s["$ref"] = "#/" + DEFS + "/" + name
        elif k == 22:
            s["const"] = value(2)
        elif k == 23:
            s["contains"] = schema(depth + 1, defs)
        elif k == 24:
            s["propertyNames"] = schema(2, None)
        elif k == 25:
            s["if"] = schema(depth + 1, defs)
            s["then" if rnd.random() < 0.5 else "else"] = schema(depth + 1, defs)
        elif k in (26, 27) and draft == 2020:
            s["allOf"] = [schema(depth + 1, defs) for _ in range(rnd.randrange(1, 3))]
            s["unevaluatedProperties"] = rnd.choice([False, True]) if rnd.random() < 0.5 else schema(2, None)
        elif k in (26, 27):
            s["const"] = value(1)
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
        sch[DEFS] = defs
    if draft != 4:
        sch["$schema"] = Validator.META_SCHEMA["$schema"] if draft == 7 else Validator.META_SCHEMA["$id"]
    Validator.check_schema(sch)
    validator = Validator(sch)
    for _ in range(3):
        inst = value()
        print(json.dumps({"schema": sch, "instance": inst, "valid": validator.is_valid(inst)}))
