#!/bin/sh
# Fails when LAppGlue's constructor hands one of its objects to a glue object more than once (as
# two narrow services of the same object, say): a glue object takes what it uses once, through one
# interface for each object it reaches, so its constructor shows its reach. The member initialised
# is named with its line and the object handed twice; what a lambda's body calls does not count.
#
#   tests/check_glue_once.sh [ROOT]     (default: the source tree this script is in)
set -eu
root=${1:-$(dirname "$0")/..}
file=app/ui/LAppGlue.cpp
[ -f "$root/$file" ] || { echo "check_glue_once: no $file in $root" >&2; exit 1; }

awk -v name="$file" '
{ text = text $0 "\n" }
END {
    start = index(text, "LAppGlue::LAppGlue(")
    if (!start) {
        print name ": no constructor LAppGlue::LAppGlue" > "/dev/stderr"
        exit 1
    }
    line = 1
    for (i = 1; i < start; i++)
        if (substr(text, i, 1) == "\n")
            line++
    n = length(text)
    i = start + length("LAppGlue::LAppGlue")
    # The parameters.
    depth = 0
    for (; i <= n; i++) {
        c = substr(text, i, 1)
        if (c == "\n") line++
        if (c == "(") depth++
        if (c == ")" && --depth == 0) { i++; break }
    }
    # The member initialisers, up to the body: a member, then its arguments in () or {}.
    member = ""; parens = 0; braces = 0; base = 0; word = ""; bad = 0
    for (; i <= n; i++) {
        c = substr(text, i, 1)
        if (c ~ /[A-Za-z0-9_]/) { word = word c; continue }
        if (word != "") {
            if (member == "" && word ~ /^m_/ && (c == "(" || c == "{")) {
                member = word; memberLine = line; base = (c == "{"); delete seen
            } else if (member != "" && braces == base && word ~ /^m_/) {
                if (++seen[word] == 2) {
                    printf "%s:%d: %s is handed %s more than once (each glue object takes what it uses once)\n", name, memberLine, member, word
                    bad = 1
                }
            }
            word = ""
        }
        if (c == "\n") line++
        if (member == "") {
            if (c == "{") break # the body
            continue
        }
        if (c == "(") parens++
        else if (c == ")") parens--
        else if (c == "{") braces++
        else if (c == "}") braces--
        # A member ends when its parentheses or braces close; a lambda body inside is skipped.
        if (parens == 0 && braces == 0 && (c == ")" || c == "}")) member = ""
    }
    exit bad
}' "$root/$file"
