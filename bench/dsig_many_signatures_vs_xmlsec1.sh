#!/bin/sh
# Verification of one document holding N signatures (10,000): N orders, each signed enveloped
# by id (RSA-SHA256, exclusive c14n, a reference "#oN" with the enveloped-signature transform).
# The engine (qv-task "dsigverify", the signer's certificate from the user's store) against
# xmlsec1's library (python3-xmlsec over lxml: the same file parsed once, every signature
# verified in the same process), on the same file in the same run; and the engine on a tenth of
# the file, to show that its time grows with N, not N squared. Wall-clock time and peak memory;
# every signature must be valid for both.
#
# xmlsec1 canonicalises a reference by walking the whole document, so its time grows with N
# squared: at 10,000 signatures it takes minutes. XMLSEC_LIMIT (seconds, 1800) caps its run.
# Usage: bench/dsig_many_signatures_vs_xmlsec1.sh [build-dir] [N]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
count=${2:-10000}
limit=${XMLSEC_LIMIT:-1800}
task=$build/bin/qv-task
cert=$build/bin/qv-cert
python=/usr/bin/python3
for p in "$task" "$cert"; do [ -x "$p" ] || { echo "missing $p: build the project first" >&2; exit 2; }; done
"$python" -c 'import lxml, xmlsec' 2>/dev/null || { echo "missing python3-xmlsec (scripts/setup.sh installs it)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
mkdir -p "$work/data" "$work/config"

. "$here/dsig_bench_signer.sh"

# Each order is signed on its own (xmlsec1 is quadratic in a shared document too) and the
# signed orders are joined: exclusive c14n of an order does not depend on the root around it.
"$python" - "$work" "$count" <<'PY'
import random, sys
import xmlsec
from lxml import etree
work, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(20261215)
key = xmlsec.Key.from_file(f"{work}/key.pem", xmlsec.constants.KeyDataFormatPem)
items = ["bolt", "nut", "washer", "gear", "spring", "valve"]
def signed_order(n):
    order = etree.Element("order", Id=f"o{n}")
    for i in range(rng.randint(2, 6)):
        line = etree.SubElement(order, "line", n=str(i), item=rng.choice(items), qty=str(rng.randint(1, 50)))
        line.text = f"Part {rng.randint(1, 10**6)} & more"
    xmlsec.tree.add_ids(order, ["Id"])
    signature = xmlsec.template.create(order, xmlsec.constants.TransformExclC14N,
                                       xmlsec.constants.TransformRsaSha256)
    order.append(signature)
    reference = xmlsec.template.add_reference(signature, xmlsec.constants.TransformSha256, uri=f"#o{n}")
    xmlsec.template.add_transform(reference, xmlsec.constants.TransformEnveloped)
    xmlsec.template.add_transform(reference, xmlsec.constants.TransformExclC14N)
    context = xmlsec.SignatureContext()
    context.key = key
    context.sign(signature)
    return etree.tostring(order)
for name, n in (("all", count), ("tenth", max(1, count // 10))):
    with open(f"{work}/{name}.xml", "wb") as f:
        f.write(b'<?xml version="1.0" encoding="UTF-8"?>\n<orders>\n')
        for i in range(n):
            f.write(signed_order(i) + b"\n")
        f.write(b"</orders>\n")
PY

cat > "$work/xmlsec_verify.py" <<'PY'
import sys
import xmlsec
from lxml import etree
path, cert = sys.argv[1], sys.argv[2]
document = etree.parse(path)
xmlsec.tree.add_ids(document.getroot(), ["Id"])
key = xmlsec.Key.from_file(cert, xmlsec.constants.KeyDataFormatCertPem)
valid = invalid = 0
for signature in document.iter("{http://www.w3.org/2000/09/xmldsig#}Signature"):
    context = xmlsec.SignatureContext()
    context.key = key
    try:
        context.verify(signature)
        valid += 1
    except xmlsec.Error:
        invalid += 1
print(valid, invalid)
PY

# Wall-clock seconds and peak KB of a command, its output kept in $work/out.
measure() {
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" > "$work/out" 2>&1 || return 1
    cat "$work/time"
}

n_tenth=$((count / 10))
[ "$n_tenth" -ge 1 ] || n_tenth=1
r=$(measure "$task" "$work/verify.xml" "$work/tenth.xml") || { echo "the engine failed on the tenth" >&2; exit 1; }
set -- $r
t_tenth=$1 m_tenth=$2
[ "$(grep -c 'The signature is valid.' "$work/out")" -eq "$n_tenth" ] || { echo "the engine did not verify every signature of the tenth" >&2; exit 1; }
r=$(measure "$task" "$work/verify.xml" "$work/all.xml") || { echo "the engine failed" >&2; exit 1; }
set -- $r
t_qv=$1 m_qv=$2
[ "$(grep -c 'The signature is valid.' "$work/out")" -eq "$count" ] || { echo "the engine did not verify every signature" >&2; exit 1; }

if r=$(measure timeout "$limit" "$python" "$work/xmlsec_verify.py" "$work/all.xml" "$work/cert.pem"); then
    set -- $r
    t_x=$1 m_x=$2
    [ "$(cat "$work/out")" = "$count 0" ] || { echo "xmlsec1 did not verify every signature: $(cat "$work/out")" >&2; exit 1; }
    ratio=$(awk -v a="$t_qv" -v b="$t_x" 'BEGIN { printf "%.3f", a / b }')
else
    t_x=">$limit" m_x="-" ratio="<$(awk -v a="$t_qv" -v b="$limit" 'BEGIN { printf "%.3f", a / b }')"
fi

echo "load:                 $(uptime | sed 's/.*load average: //')"
echo "signatures:           $count in $(du -k "$work/all.xml" | cut -f1) kB"
echo "engine, N/10:         ${t_tenth} s  ${m_tenth} kB"
echo "engine, N:            ${t_qv} s  ${m_qv} kB  (N/(N/10) time ratio $(awk -v a="$t_qv" -v b="$t_tenth" 'BEGIN { printf "%.1f", a / b }'); linear: about 10)"
echo "xmlsec1 (library), N: ${t_x} s  ${m_x} kB"
echo "ratio engine/xmlsec1: ${ratio} (target <= 2.0)"
