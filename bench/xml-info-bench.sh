#!/usr/bin/env bash
# Times the XML information scan on generated files: the root-only scan of a 500 MB file, and
# the peak memory of full scans of 50 MB and 500 MB files (it must not grow with the size).
# Baseline in the same run: xmllint --stream --noout.
# Usage: bench/xml-info-bench.sh [BUILD_DIR]   (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
driver=$build/bin/qv-xml-info
[ -x "$driver" ] || { echo "no driver at $driver; build the project first" >&2; exit 2; }
command -v xmllint >/dev/null || { echo "xmllint is missing (libxml2-utils)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-xml-info-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# One line of 87 bytes per item; the root carries namespaces and a schema location.
generate() { # file megabytes
    local lines=$(($2 * 1000000 / 87))
    {
        printf '<?xml version="1.0" encoding="UTF-8"?>\n'
        printf '<catalog xmlns="urn:bench" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:schemaLocation="urn:bench catalog.xsd">\n'
        (set +o pipefail; yes '  <item id="12345" kind="bench"><name>Some item name</name><price>12.50</price></item>' | head -n "$lines")
        printf '</catalog>\n'
    } >"$1"
}

measure() { # variable label command...: prints, and keeps "seconds kilobytes" in the variable
    local out
    out=$( { /usr/bin/time -f '%e %M' "${@:3}" >/dev/null; } 2>&1 | tail -n 1)
    printf '%-34s %8.2f s  %8d KB max RSS\n' "$2" "${out% *}" "${out#* }"
    printf -v "$1" '%s' "$out"
}

generate "$work/50.xml" 50
generate "$work/500.xml" 500
printf 'files: 50 MB = %s bytes, 500 MB = %s bytes\n' "$(stat -c %s "$work/50.xml")" "$(stat -c %s "$work/500.xml")"

"$driver" --root-only "$work/500.xml"
measure root "root-only scan, 500 MB" "$driver" --root-only "$work/500.xml"
measure full50 "full scan, 50 MB" "$driver" "$work/50.xml"
measure full500 "full scan, 500 MB" "$driver" "$work/500.xml"
measure lint50 "xmllint --stream, 50 MB" xmllint --stream --noout "$work/50.xml"
measure lint500 "xmllint --stream, 500 MB" xmllint --stream --noout "$work/500.xml"
awk -v a="$full500" -v b="$lint500" -v m50="$full50" 'BEGIN {
    split(a, f, " "); split(b, l, " "); split(m50, s, " ");
    printf "full scan / xmllint time, 500 MB:  %.2f\n", f[1] / l[1];
    printf "full scan peak memory 500 MB / 50 MB: %.2f\n", f[2] / s[2] }'
