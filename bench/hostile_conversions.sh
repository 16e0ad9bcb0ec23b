#!/bin/sh
# Conversions and a batch settings file of hostile sizes against the same work in a friendly
# shape, both sides back to back in one run, RUNS (5) rounds; prints each pair's time and peak
# memory and their ratios, with the load average of each round:
#   csv       qv-json-convert --csv of one object of N members (1,000,000)
#             vs qv-json-convert --pretty of the same file             (targets: 5x time, 3x memory)
#   xml       qv-xml-convert of one element of N attributes
#             vs the same N attributes spread over 1,000 elements      (targets: 3x time, 2x memory)
#   settings  quorvin SETTINGS.xml holding a comment of MB megabytes (100)
#             vs quorvin -wf of the same file                          (target: 1.5x time)
# A run that ends with the conversion's 512 MB budget message is shown as "(refused)" (the
# wide XML of 1,000,000 attributes fits; much wider ones do not).
# With an earlier build folder its conversions run once on the same inputs and every output
# must be byte for byte the same.
# Usage: bench/hostile_conversions.sh [build-dir] [N] [MB] [RUNS] [earlier-build-dir]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
n=${2:-1000000}
mb=${3:-100}
runs=${4:-5}
earlier=${5:-}
for d in qv-json-convert qv-xml-convert quorvin; do
    [ -x "$build/bin/$d" ] || { echo "missing $build/bin/$d: build the project first" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"

/usr/bin/python3 - "$work" "$n" "$mb" <<'PY'
import sys
work, n, mb = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
with open(work + '/wide.json', 'w') as f:
    f.write('[{' + ','.join('"m%d":%d' % (i, i) for i in range(n)) + '}]\n')
with open(work + '/wide.xml', 'w') as f:
    f.write('<r ' + ' '.join('a%d="%d"' % (i, i) for i in range(n)) + '/>\n')
per = max(1, n // 1000)
with open(work + '/spread.xml', 'w') as f:
    f.write('<r>')
    for e in range(0, n, per):
        f.write('<e ' + ' '.join('a%d="%d"' % (i, i) for i in range(e, min(n, e + per))) + '/>')
    f.write('</r>\n')
with open(work + '/settings.xml', 'w') as f:
    f.write('<batch_settings><!--')
    for _ in range(mb):
        f.write('x' * (1 << 20))
    f.write('--><batch_units><log_document path="log.xml"/></batch_units></batch_settings>\n')
PY

# run LABEL COMMAND...: one run; sets secs, kb and status (ok, refused or failed).
run() {
    label=$1
    shift
    status=ok
    /usr/bin/time -f '%e %M' -o "$work/time" "$@" > "$work/out.$label" 2> "$work/err" || status=failed
    if [ "$status" = failed ] && grep -q 'needs more than' "$work/err"; then
        status=refused
    fi
    # A failed command adds a line of its own before the figures.
    read -r secs kb <<EOF
$(tail -n 1 "$work/time")
EOF
}

pair() { # NAME HOSTILE-COMMAND... -- BASELINE-COMMAND...
    name=$1
    shift
    hostile=""
    while [ "$1" != -- ]; do hostile="$hostile $1"; shift; done
    shift
    # shellcheck disable=SC2086
    run "$name" $hostile
    hs=$secs hk=$kb hst=$status
    run "$name.base" "$@"
    [ "$status" = ok ] || { echo "$name baseline failed:" >&2; cat "$work/err" >&2; exit 1; }
    [ "$hst" != failed ] || { echo "$name failed:" >&2; cat "$work/err" >&2; exit 1; }
    note=""
    [ "$hst" = refused ] && note=" (refused)"
    printf '  %-9s %7.2f s %8d KB   base %6.2f s %8d KB   ratio %5.2fx time %5.2fx memory%s\n' \
        "$name" "$hs" "$hk" "$secs" "$kb" \
        "$(echo "$hs $secs" | awk '{ printf "%.2f", ($2 > 0 ? $1 / $2 : 0) }')" \
        "$(echo "$hk $kb" | awk '{ printf "%.2f", ($2 > 0 ? $1 / $2 : 0) }')" "$note"
}

b=$build/bin
printf 'inputs: %s bytes (wide JSON), %s (wide XML), %s (spread XML), %s (settings)\n' \
    "$(stat -c %s "$work/wide.json")" "$(stat -c %s "$work/wide.xml")" "$(stat -c %s "$work/spread.xml")" \
    "$(stat -c %s "$work/settings.xml")"
i=1
while [ "$i" -le "$runs" ]; do
    printf 'round %d, load %s\n' "$i" "$(cut -d' ' -f1-3 /proc/loadavg)"
    pair csv "$b/qv-json-convert" --csv "$work/wide.json" -- "$b/qv-json-convert" --pretty "$work/wide.json"
    pair xml "$b/qv-xml-convert" "$work/wide.xml" -- "$b/qv-xml-convert" "$work/spread.xml"
    pair settings "$b/quorvin" "$work/settings.xml" -- "$b/quorvin" -wf "$work/settings.xml"
    i=$((i + 1))
done

if [ -n "$earlier" ]; then
    e=$(cd "$earlier" && pwd)/bin
    for pairs in "csv:$e/qv-json-convert --csv $work/wide.json" "xml:$e/qv-xml-convert $work/wide.xml" \
        "xml.base:$e/qv-xml-convert $work/spread.xml"; do
        label=${pairs%%:*}
        # A refused conversion wrote nothing to compare.
        [ -s "$work/out.$label" ] || continue
        # shellcheck disable=SC2086
        ${pairs#*:} > "$work/earlier" 2> /dev/null || true
        if cmp -s "$work/earlier" "$work/out.$label"; then
            echo "output of $label: the same as the earlier build's"
        else
            echo "output of $label differs from the earlier build's" >&2
            exit 1
        fi
    done
fi
