#!/bin/sh
# check_wx_links.sh --no-wx|--wx PROGRAM
# --no-wx fails when the program links any wxWidgets library, --wx when it links none. Either
# fails when ldd cannot read the program or its output lacks the C library (not a program).
set -eu
mode=$1
libs=$(ldd "$2") || { echo "ldd failed on $2" >&2; exit 1; }
echo "$libs" | grep -q 'libc\.so' || { echo "ldd output lacks the C library: $libs" >&2; exit 1; }
case $mode in
--no-wx)
    if echo "$libs" | grep -i 'libwx'; then
        echo "$2 links wxWidgets" >&2
        exit 1
    fi ;;
--wx)
    echo "$libs" | grep -q 'libwx_gtk3u_core' || { echo "$2 does not link wxWidgets: $libs" >&2; exit 1; } ;;
*)
    echo "usage: $0 --no-wx|--wx PROGRAM" >&2
    exit 2 ;;
esac
