#!/bin/sh
# Fails when the program links any wxWidgets library (or when ldd cannot read it).
set -eu
libs=$(ldd "$1") || { echo "ldd failed on $1" >&2; exit 1; }
echo "$libs" | grep -q 'libxerces-c' || { echo "ldd output lacks the XML parser: $libs" >&2; exit 1; }
if echo "$libs" | grep -i 'libwx'; then
    echo "$1 links wxWidgets" >&2
    exit 1
fi
