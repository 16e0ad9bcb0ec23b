#!/bin/sh
# Fails when the program links any wxWidgets library (or when ldd cannot read it).
set -eu
libs=$(ldd "$1") || { echo "ldd failed on $1" >&2; exit 1; }
echo "$libs" | grep -q 'libc\.so' || { echo "ldd output lacks the C library: $libs" >&2; exit 1; }
if echo "$libs" | grep -i 'libwx'; then
    echo "$1 links wxWidgets" >&2
    exit 1
fi
