#!/usr/bin/env bash
# qv-update-check as a user runs it against the loopback peers of update_peer.py: the version
# file read over https with the run's CA, the announcement decided against --check-date, a
# file: product page refused, a redirect to plain http and an unknown CA refused, bad usage.
set -euo pipefail
driver=$1
python=$2
peer=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

coproc PEER { "$python" "$peer" 60; }
trap 'exec {PEER[1]}>&-; wait' EXIT
read -r -u "${PEER[0]}" ports || fail "the peer did not start"
field() { "$python" -c 'import json,sys; print(json.loads(sys.argv[1])[sys.argv[2]])' "$ports" "$1"; }
https="https://localhost:$(field https)"
ca=$(field ca)

out=$("$driver" --ca "$ca" "$https/version.xml") || fail "version file not read: $out"
[ "$out" = "app: Quorvin
version: 5.5
date: 1700000001
info: Faster checks.
product_url: https://www.example.org/quorvin/
download_url: https://www.example.org/get
announced
product page: opens" ] || fail "fields: $out"

out=$("$driver" --ca "$ca" --check-date 1700000001 "$https/version.xml")
echo "$out" | grep -qx "not newer than the last announced" || fail "same date announced: $out"

out=$("$driver" --ca "$ca" "$https/file-link.xml")
echo "$out" | grep -qx "product page: refused" || fail "file: link: $out"

if out=$("$driver" --ca "$ca" "$https/redirect-http"); then fail "redirect to http followed: $out"; fi
echo "$out" | grep -q "^not read: refused: only https" || fail "redirect to http: $out"

if out=$("$driver" "$https/version.xml"); then fail "a server of an unknown CA trusted: $out"; fi
echo "$out" | grep -q "^not read: the server's certificate was refused" || fail "unknown CA: $out"

set +e
"$driver" --ca 2> /dev/null
[ $? -eq 2 ] || fail "bad usage: not exit 2"
echo "qv-update-check: ok"
