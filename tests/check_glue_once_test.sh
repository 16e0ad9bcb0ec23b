#!/bin/sh
# The check that each glue object is handed what it uses once, on a small made-up LAppGlue.cpp:
# objects handed once each pass (a lambda's body may call one handed beside it, and a brace
# initialiser counts as one member), and an object handed twice, in parentheses or braces, fails
# naming the member and the object.
#   tests/check_glue_once_test.sh CHECK_SCRIPT
set -eu
check=$1
. "$(dirname "$0")/tree_check_harness.sh"

mkdir -p "$work/base/app/ui"
cat >"$work/base/app/ui/LAppGlue.cpp" <<'GLUE'
#include "app/ui/LAppGlue.h"

// m_editor stands for several services.
LAppGlue::LAppGlue(const LAppGlueContext& context)
    : m_reports(context.settings, m_events,
                [this](const LValidateResults& results) { m_opener.OpenDocument(results.m_path); }),
      m_editor(context, m_events), m_opener(context.settings, m_editor, m_events),
      m_commands{m_editor, m_opener},
      m_conversions(context, m_editor, m_opener, [this] { m_editor.Refresh(m_editor); }) {
    m_helpAndExamples.SetPreviewRefresher([this] { m_preview.RefreshPreview(m_preview); });
}
GLUE

# replace FROM TO: a case's tree, with the member line FROM made TO.
replace() {
    make_tree
    sed "s|$1|$2|" "$work/base/app/ui/LAppGlue.cpp" >"$work/tree/app/ui/LAppGlue.cpp"
}
# expect_refused MEMBER OBJECT LINE
expect_refused() {
    if out=$("$check" "$work/tree" 2>&1); then
        echo "FAIL: $1 handed $2 twice passed"
        failures=$((failures + 1))
    elif ! printf '%s\n' "$out" | grep -q "^app/ui/LAppGlue.cpp:$3: $1 is handed $2 more than once"; then
        echo "FAIL: $1 handed $2 twice: the message does not name it:"
        echo "$out"
        failures=$((failures + 1))
    fi
}

expect_pass
replace 'm_opener(context.settings, m_editor, m_events)' 'm_opener(context.settings, m_editor, m_events, m_editor)'
expect_refused m_opener m_editor 7
replace 'm_commands{m_editor, m_opener}' 'm_commands{m_editor, m_opener, m_opener}'
expect_refused m_commands m_opener 8
replace 'm_conversions(context, m_editor, m_opener,' 'm_conversions(context, m_editor, m_opener, m_opener,'
expect_refused m_conversions m_opener 9

end_cases
