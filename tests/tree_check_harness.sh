# Shared by the self-tests of the tree checks (sourced): the made-up tree is built in
# "$work/base" by the caller, each case runs the check on a fresh copy. The caller defines
# names_it FILE LINE EXTRA OUTPUT: true when the check's message names what the case added.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/base"
failures=0

make_tree() {
    rm -rf "$work/tree"
    cp -R "$work/base" "$work/tree"
}
expect_pass() {
    make_tree
    if ! out=$("$check" "$work/tree" 2>&1); then
        echo "FAIL: a tree that keeps the rules was refused:"
        echo "$out"
        failures=$((failures + 1))
    fi
}
# expect_fail FILE LINE [EXTRA]: with LINE appended to FILE the check fails, naming what it added.
expect_fail() {
    make_tree
    echo "$2" >>"$work/tree/$1"
    if out=$("$check" "$work/tree" 2>&1); then
        echo "FAIL: $1 with $2 passed"
        failures=$((failures + 1))
    elif ! names_it "$1" "$2" "${3:-}" "$out"; then
        echo "FAIL: $1 with $2: the message does not name it:"
        echo "$out"
        failures=$((failures + 1))
    fi
}
end_cases() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures case(s) failed"
        exit 1
    fi
    echo "all cases passed"
}
