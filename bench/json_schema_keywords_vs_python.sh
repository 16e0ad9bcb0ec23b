#!/bin/sh
# Times the two keywords that compare whole values, on generated inputs of N items (default 30,000
# and 100,000): a schema whose "enum" holds N distinct numbers written in mixed forms (the
# schema's syntax check has to see they are unique; the instance matches the last one by value,
# written another way), and "uniqueItems" over an array of N distinct objects (members in varying
# order). qv-json-schema against python3-jsonschema's Draft4Validator (check_schema, then the
# instance; parse included) on the same files, in the same run, with wall-clock time and peak
# memory of each. Each run gets LIMIT seconds (default 300). With another build folder (an older
# version, say) its driver is timed on the same files too.
# Usage: bench/json_schema_keywords_vs_python.sh [build-dir] ["N1 N2 ..."] [LIMIT] [other-build-dir]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
sizes=${2:-30000 100000}
limit=${3:-300}
other=${4:-}
driver=$build/bin/qv-json-schema
[ -z "$other" ] || [ -x "$other/bin/qv-json-schema" ] || { echo "missing $other/bin/qv-json-schema" >&2; exit 2; }
[ -x "$driver" ] || { echo "missing $driver: build the project first" >&2; exit 2; }
py=python3
[ -x /usr/bin/python3 ] && py=/usr/bin/python3
"$py" -c 'import jsonschema' 2>/dev/null || { echo "missing python3-jsonschema" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time (package time)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

cat > "$work/check.py" <<'PY'
import json, sys
from jsonschema import Draft4Validator
schema = json.load(open(sys.argv[1], encoding="utf-8"))
instance = json.load(open(sys.argv[2], encoding="utf-8"))
Draft4Validator.check_schema(schema)
errors = list(Draft4Validator(schema).iter_errors(instance))
print("valid" if not errors else "invalid: %d errors" % len(errors))
PY

# Runs a command under /usr/bin/time; prints "seconds peak-MB verdict".
measure() {
    out=$1
    shift
    status=0
    /usr/bin/time -f '%e %M' -o "$work/time" "$@" > "$out" 2>&1 || status=$?
    set -- $(tail -1 "$work/time")
    verdict=$(head -1 "$out" | sed 's/^[^:]*: //')
    [ "$status" -eq 124 ] && verdict="(stopped at the time limit)"
    awk -v t="$1" -v m="$2" -v v="$verdict" 'BEGIN { printf "%.2fs %.0fMB %s", t, m / 1024, v }'
}

for n in $sizes; do
    "$py" - "$work" "$n" <<'PY'
import json, random, sys
work, n = sys.argv[1], int(sys.argv[2])
rng = random.Random(n)
# Distinct values, written as integers, decimals with trailing zeros and exponents.
numbers = []
for i in range(n):
    k = i % 3
    numbers.append(str(i) if k == 0 else ("%d.%d0" % (i, i % 7)) if k == 1 else ("%de-%d" % (i * 10, 1)))
last = numbers[-1]
with open(work + "/enum.json", "w") as f:
    f.write('{"$schema":"http://json-schema.org/draft-04/schema#","enum":[' + ",".join(numbers) + "]}")
# The last value by value, written another way.
with open(work + "/enum-instance.json", "w") as f:
    f.write(json.dumps(float(json.loads(last))))
names = ["id", "name", "tags", "price", "active"]
items = []
for i in range(n):
    o = {"id": i, "name": "item %d" % (i % 1000), "tags": ["a", "b"][: i % 3], "price": (i % 500) / 4,
         "active": i % 2 == 0}
    keys = names[:]
    rng.shuffle(keys)
    items.append({k: o[k] for k in keys})
with open(work + "/unique.json", "w") as f:
    f.write('{"$schema":"http://json-schema.org/draft-04/schema#","type":"array","uniqueItems":true}')
with open(work + "/unique-instance.json", "w") as f:
    json.dump(items, f)
PY
    for case in enum unique; do
        q=$(measure "$work/qv.out" timeout "$limit" "$driver" "$work/$case.json" "$work/$case-instance.json")
        p=$(measure "$work/py.out" timeout "$limit" "$py" "$work/check.py" "$work/$case.json" "$work/$case-instance.json")
        line="$case n=$n: qv-json-schema $q | python3-jsonschema $p"
        if [ -n "$other" ]; then
            o=$(measure "$work/other.out" timeout "$limit" "$other/bin/qv-json-schema" "$work/$case.json" \
                "$work/$case-instance.json")
            line="$line | other build $o"
        fi
        echo "$line"
    done
done
