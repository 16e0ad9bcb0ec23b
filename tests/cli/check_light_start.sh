#!/bin/sh
# Fails when the console tool maps, at start-up, a library that only some commands need: libcurl
# (and its TLS stack) is loaded at the first fetch, the signature library only for signing and
# verifying, and Xerces is linked in. Scripts start the tool once per file.
set -eu
libs=$(ldd "$1") || { echo "ldd failed on $1" >&2; exit 1; }
echo "$libs" | grep -q 'libc\.so' || { echo "ldd output lacks the C library: $libs" >&2; exit 1; }
if echo "$libs" | grep -E 'libcurl|libssl|libgnutls|libxml-security-c|libxerces-c'; then
    echo "$1 maps libraries at start-up that only some commands need." >&2
    # xml-security-c exists only as a shared library that needs the shared Xerces: in a program
    # with Xerces linked in it would bring a second Xerces. Commands that sign or verify belong
    # in a program that links both shared (or the static choice must go for this one).
    echo "(xml-security-c and the shared Xerces cannot join the statically linked Xerces.)" >&2
    exit 1
fi
