#!/bin/sh
# Verification of one document of about 2 MB holding N copies (1,000 and 3,000) of one enveloped
# signature over the whole document (Reference URI="", the enveloped-signature transform, then
# exclusive c14n; RSA-SHA256). Each copy's reference covers the whole document but itself, so
# every signature is a pass over the document for both sides. The engine (qv-task "dsigverify",
# the signer's certificate from the user's store) against xmlsec1's library (python3-xmlsec over
# lxml: the file parsed once, every signature verified in the same process), on the same file in
# the same run, each verdict compared. Wall-clock time, peak memory and the ratio.
# Usage: bench/dsig_whole_document_signatures_vs_xmlsec1.sh [build-dir] [N...]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
[ $# -gt 0 ] && shift
counts=${*:-1000 3000}
task=$build/bin/qv-task
cert=$build/bin/qv-cert
python=/usr/bin/python3
for p in "$task" "$cert"; do [ -x "$p" ] || { echo "missing $p: build the project first" >&2; exit 2; }; done
"$python" -c 'import lxml, xmlsec' 2>/dev/null || { echo "missing python3-xmlsec (scripts/setup.sh installs it)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-bench.XXXXXX")
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT INT TERM
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
mkdir -p "$work/data" "$work/config"

. "$here/dsig_bench_signer.sh"

# The document is signed once, the signature copied after every k-th order, so that the copies
# stand all over the document, and one more signs the whole: it is the one valid signature.
"$python" - "$work" $counts <<'PY'
import copy, random, sys
import xmlsec
from lxml import etree
work, counts = sys.argv[1], [int(c) for c in sys.argv[2:]]
rng = random.Random(20261216)
key = xmlsec.Key.from_file(f"{work}/key.pem", xmlsec.constants.KeyDataFormatPem)
items = ["bolt", "nut", "washer", "gear", "spring", "valve"]
def document(orders):
    root = etree.Element("orders")
    for n in range(orders):
        order = etree.SubElement(root, "order", n=str(n))
        for i in range(4):
            line = etree.SubElement(order, "line", item=rng.choice(items), qty=str(rng.randint(1, 50)))
            line.text = f"Part {rng.randint(1, 10**6)} & more"
    return root
def sign_whole(root):
    """Appends a signature over the whole document (enveloped, exclusive c14n) and signs it."""
    signature = xmlsec.template.create(root, xmlsec.constants.TransformExclC14N,
                                       xmlsec.constants.TransformRsaSha256)
    root.append(signature)
    reference = xmlsec.template.add_reference(signature, xmlsec.constants.TransformSha256, uri="")
    xmlsec.template.add_transform(reference, xmlsec.constants.TransformEnveloped)
    xmlsec.template.add_transform(reference, xmlsec.constants.TransformExclC14N)
    context = xmlsec.SignatureContext()
    context.key = key
    context.sign(signature)
    return signature
for count in counts:
    root = document(8000)
    signature = sign_whole(root)
    orders = root.findall("order")
    step = max(1, len(orders) // count)
    for i in range(count - 2):
        orders[(i * step) % len(orders)].addnext(copy.deepcopy(signature))
    # The last one signs the document with the copies: that one is valid.
    sign_whole(root)
    etree.ElementTree(root).write(f"{work}/doc-{count}.xml", xml_declaration=True, encoding="UTF-8")
PY

cat > "$work/xmlsec_verify.py" <<'PY'
import sys
import xmlsec
from lxml import etree
path, cert = sys.argv[1], sys.argv[2]
document = etree.parse(path)
key = xmlsec.Key.from_file(cert, xmlsec.constants.KeyDataFormatCertPem)
for signature in document.iter("{http://www.w3.org/2000/09/xmldsig#}Signature"):
    context = xmlsec.SignatureContext()
    context.key = key
    try:
        context.verify(signature)
        print("valid")
    except xmlsec.Error:
        print("not valid")
PY

measure() { # output file, then the command; a failed signature is no failed run
    out=$1
    shift
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" > "$out" 2>&1 || true
    tail -1 "$work/time"
}

echo "load before: $(uptime | sed 's/.*load average: //')"
for count in $counts; do
    file=$work/doc-$count.xml
    r=$(measure "$work/qv.out" "$task" "$work/verify.xml" "$file") || { echo "the engine failed" >&2; exit 1; }
    set -- $r
    t_qv=$1 m_qv=$2
    r=$(measure "$work/x.out" "$python" "$work/xmlsec_verify.py" "$file" "$work/cert.pem") ||
        { echo "xmlsec1 failed" >&2; exit 1; }
    set -- $r
    t_x=$1 m_x=$2
    # The engine's verdict of each signature, in document order, against xmlsec1's.
    grep -E "^  (error|info)" "$work/qv.out" | sed -e 's/.*The signature is valid\..*/valid/' \
        -e 's/.*The signature is not valid.*/not valid/' > "$work/qv.verdicts" || true
    if cmp -s "$work/qv.verdicts" "$work/x.out"; then same=yes; else same=NO; fi
    echo "signatures: $count in $(du -k "$file" | cut -f1) kB; valid (xmlsec1): $(grep -cx valid "$work/x.out")"
    echo "  engine:  ${t_qv} s  ${m_qv} kB"
    echo "  xmlsec1: ${t_x} s  ${m_x} kB"
    echo "  ratio engine/xmlsec1: $(awk -v a="$t_qv" -v b="$t_x" 'BEGIN { printf "%.2f", a / b }') (target <= 2.0); same verdicts: $same"
done
echo "load after: $(uptime | sed 's/.*load average: //')"
