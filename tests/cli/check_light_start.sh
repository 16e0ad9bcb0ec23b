#!/bin/sh
# Fails when the console tool maps, at start-up, a library that only some commands need: libcurl
# (and its TLS stack) is loaded at the first fetch, the signature library only for signing and
# verifying, and Xerces is linked in. Scripts start the tool once per file.
set -eu
libs=$(ldd "$1") || { echo "ldd failed on $1" >&2; exit 1; }
echo "$libs" | grep -q 'libc\.so' || { echo "ldd output lacks the C library: $libs" >&2; exit 1; }
if echo "$libs" | grep -E 'libcurl|libssl|libgnutls|libxml-security-c|libxerces-c'; then
    echo "$1 maps libraries at start-up that only some commands need" >&2
    exit 1
fi
