#!/bin/sh
# Signature verification and signing through the engine (qv-task "dsigverify"/"dsigsign", the
# certificate found in the user's store by its title) against xmlsec1, in the same run:
#   1. 1,000 small documents signed by xmlsec1 (RSA-SHA256, exclusive c14n), verified one call
#      per document by each tool, and one call for all of them by each tool;
#   2. one generated 20 MB document signed (enveloped, whole document) and verified, one call each.
# Every result is checked (all valid) before it is timed; best of three, but the one call for all
# small documents (a third of a second, where one slow or lucky run would decide) is taken nine
# times in turn with xmlsec1's: the medians, and the median of the nine pairs' ratios.
# Usage: bench/dsig_vs_xmlsec1.sh [build-dir] [documents] [MB]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
count=${2:-1000}
mb=${3:-20}
task=$build/bin/qv-task
cert=$build/bin/qv-cert
for p in "$task" "$cert"; do [ -x "$p" ] || { echo "missing $p: build the project first" >&2; exit 2; }; done
command -v xmlsec1 >/dev/null || { echo "missing xmlsec1" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
mkdir -p "$work/small" "$work/data" "$work/config"

# A signer under its own key; the engine finds it in the store by title.
. "$here/dsig_bench_signer.sh"
cat > "$work/sign.xml" <<'XML'
<task type="dsigsign"><parameters certificate_name="bench" canonicalization="http://www.w3.org/2001/10/xml-exc-c14n#" add_keyinfo="false" output_postfix="_qv"/></task>
XML

python3 - "$work" "$count" "$mb" <<'PY'
import random, sys
work, count, mb = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rng = random.Random(20261214)
signature = ('<Signature xmlns="http://www.w3.org/2000/09/xmldsig#"><SignedInfo>'
    '<CanonicalizationMethod Algorithm="http://www.w3.org/2001/10/xml-exc-c14n#"/>'
    '<SignatureMethod Algorithm="http://www.w3.org/2001/04/xmldsig-more#rsa-sha256"/>'
    '<Reference URI=""><Transforms><Transform Algorithm="http://www.w3.org/2000/09/xmldsig#enveloped-signature"/>'
    '</Transforms><DigestMethod Algorithm="http://www.w3.org/2001/04/xmlenc#sha256"/><DigestValue/></Reference>'
    '</SignedInfo><SignatureValue/></Signature>')
items = ["bolt", "nut", "washer", "gear", "spring", "valve"]
def order(n, lines, sign):
    out = [f'<?xml version="1.0" encoding="UTF-8"?>\n<order id="{n}">']
    for i in range(lines):
        out.append(f'  <line n="{i}" item="{rng.choice(items)}" qty="{rng.randint(1, 50)}">Part {rng.randint(1, 10**6)} &amp; more</line>')
    if sign:
        out.append(signature)
    out.append('</order>\n')
    return "\n".join(out)
for n in range(count):
    with open(f"{work}/small/t{n:05d}.xml", "w") as f:
        f.write(order(n, rng.randint(3, 12), True))
lines = mb * 1024 * 1024 // 70
with open(f"{work}/big.xml", "w") as f:
    f.write(order(0, lines, False))
with open(f"{work}/big.tmpl.xml", "w") as f:
    f.write(order(0, lines, True))
PY

# The small documents, signed by xmlsec1.
for t in "$work"/small/t*.xml; do
    xmlsec1 --sign --privkey-pem "$work/key.pem,$work/cert.pem" --output "${t%/t*}/s${t##*/t}" "$t" 2>/dev/null
    rm "$t"
done

now() { date +%s.%N; }
best() { # best of three wall-clock runs of "$@"
    b=""
    for i in 1 2 3; do
        s=$(now); "$@" > /dev/null 2>&1; e=$(now)
        t=$(awk -v s="$s" -v e="$e" 'BEGIN { printf "%.3f", e - s }')
        if [ -z "$b" ] || awk -v t="$t" -v b="$b" 'BEGIN { exit !(t < b) }'; then b=$t; fi
    done
    echo "$b"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# Nine runs of $1 and $2 in turn (A B A B ...): "median-A median-B median-of-pair-ratios".
in_turn() {
    as=""; bs=""; rs=""
    for i in 1 2 3 4 5 6 7 8 9; do
        s=$(now); "$1" > /dev/null 2>&1; m=$(now); "$2" > /dev/null 2>&1; e=$(now)
        a=$(awk -v s="$s" -v e="$m" 'BEGIN { printf "%.3f", e - s }')
        b=$(awk -v s="$m" -v e="$e" 'BEGIN { printf "%.3f", e - s }')
        as="$as $a"; bs="$bs $b"; rs="$rs $(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", a / b }')"
    done
    echo "$(median $as) $(median $bs) $(median $rs)"
}

qv_each() { for f in "$work"/small/s*.xml; do "$task" "$work/verify.xml" "$f" || return 1; done; }
qv_one() { "$task" "$work/verify.xml" "$work"/small/s*.xml; }
xmlsec_one() { xmlsec1 --verify --pubkey-cert-pem "$work/cert.pem" "$work"/small/s*.xml; }
xmlsec_each() { for f in "$work"/small/s*.xml; do xmlsec1 --verify --pubkey-cert-pem "$work/cert.pem" "$f" || return 1; done; }
qv_sign() { "$task" "$work/sign.xml" "$work/big.xml"; }
xmlsec_sign() { xmlsec1 --sign --privkey-pem "$work/key.pem,$work/cert.pem" --output "$work/big_x.xml" "$work/big.tmpl.xml"; }
qv_verify() { "$task" "$work/verify.xml" "$work/big_x.xml"; }
xmlsec_verify() { xmlsec1 --verify --pubkey-cert-pem "$work/cert.pem" "$work/big_x.xml"; }

# Everything must verify before it is timed.
qv_one > "$work/one.log" || { echo "the engine did not verify every document:" >&2; grep -v '^PASS\|^  info' "$work/one.log" | head >&2; exit 1; }
xmlsec_each > /dev/null 2>&1 || { echo "xmlsec1 did not verify every document" >&2; exit 1; }
[ "$(xmlsec_one 2>&1 | grep -c '^OK$')" -eq "$count" ] || { echo "xmlsec1 did not verify every document in one call" >&2; exit 1; }
qv_sign > /dev/null && xmlsec_sign 2>/dev/null || { echo "signing the big document failed" >&2; exit 1; }
qv_verify > /dev/null && xmlsec_verify > /dev/null 2>&1 || { echo "verifying the big document failed" >&2; exit 1; }
xmlsec1 --verify --pubkey-cert-pem "$work/cert.pem" "$work/big_qv.xml" > /dev/null 2>&1 || { echo "xmlsec1 does not verify our signature" >&2; exit 1; }

t_each=$(best qv_each); x_each=$(best xmlsec_each)
set -- $(in_turn qv_one xmlsec_one); t_one=$1; x_one=$2; r_one=$3
t_sign=$(best qv_sign); x_sign=$(best xmlsec_sign)
t_verify=$(best qv_verify); x_verify=$(best xmlsec_verify)
size=$(du -m "$work/big.xml" | cut -f1)
echo "load:                             $(uptime | sed 's/.*load average: //')"
echo "small documents:                  $count"
echo "verify, a call per document:      qv-task ${t_each} s   xmlsec1 ${x_each} s   ratio $(ratio "$t_each" "$x_each") (target <= 2.0)"
echo "verify, one call for all:         qv-task ${t_one} s   xmlsec1 ${x_one} s   ratio ${r_one} (target <= 1.0; medians of nine in turn)"
echo "big document:                     ${size} MB"
echo "sign:                             qv-task ${t_sign} s   xmlsec1 ${x_sign} s   ratio $(ratio "$t_sign" "$x_sign") (target <= 4.0)"
echo "verify:                           qv-task ${t_verify} s   xmlsec1 ${x_verify} s   ratio $(ratio "$t_verify" "$x_verify") (target <= 4.0)"
