#!/bin/sh
# Fails when a library refers to the console: the engine, the JSON engine and the console core
# hand every text to their caller (results, streams, the UI hooks) and never print. Checked on
# the undefined symbols of each archive (a failing nm fails too).
set -eu
status=0
for lib in "$@"; do
    symbols=$(nm -u "$lib") || { echo "nm failed on $lib" >&2; exit 1; }
    [ -n "$symbols" ] || { echo "nm found no symbols in $lib" >&2; exit 1; }
    found=$(echo "$symbols" | awk '{ print $NF }' | grep -E -x \
        '_ZSt4cout|_ZSt4cerr|_ZSt4clog|_ZSt5wcout|_ZSt5wcerr|_ZSt5wclog|stdout|stderr|printf|vprintf|fprintf|vfprintf|dprintf|vdprintf|puts|fputs|putchar|putchar_unlocked|perror|psignal|__printf_chk|__vprintf_chk|__fprintf_chk|__vfprintf_chk|__dprintf_chk|__vdprintf_chk' \
        | sort -u || true)
    if [ -n "$found" ]; then
        echo "$lib prints:" $found >&2
        status=1
    fi
done
exit $status
