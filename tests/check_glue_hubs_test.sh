#!/bin/sh
# The glue check on a small made-up app/ui: glue that takes only narrow services and the hubs
# passes (and the owner may name every glue class), and each way of taking another glue class
# (a forward declaration, an include, a member, a parameter) fails naming the file and the class.
#   tests/check_glue_hubs_test.sh CHECK_SCRIPT
set -eu
check=$1
. "$(dirname "$0")/tree_check_harness.sh"
names_it() { printf '%s\n' "$4" | grep -q "^$1:[0-9]*: $3 "; }

# A tree that keeps the rule; each case starts from a copy.
mkdir -p "$work/base/app/ui" "$work/base/app/core"
cd "$work/base"
# A name that starts with a glue class's is not that class.
printf 'class LPageChecks {\n};\nclass LAppChecksView {\n};\n' >app/core/DocumentServices.h
printf 'class LAppReports {\n};\n' >app/ui/LAppReports.h
printf 'class LAppFileExplorer {\n};\n' >app/ui/LAppFileExplorer.h
printf 'class LAppChecks : public LPageChecks {\n    LAppReports& m_reports;\n};\n' >app/ui/LAppChecks.h
printf '#include "app/ui/LAppChecks.h"\n#include "app/ui/LAppReports.h"\n' >app/ui/LAppChecks.cpp
cat >app/ui/LAppExplorerPage.h <<'EOF'
#include "app/core/DocumentServices.h"
class LAppFileExplorer;
class LAppReports;
// LAppChecks answers through LPageChecks: a comment may name any glue class.
class LAppExplorerPage
    : public LPageChecks {
public:
    LAppExplorerPage(LAppFileExplorer& explorer, LAppReports& reports, LPageChecks& checks);
    LAppChecksView* m_view;
};
EOF
printf '#include "app/ui/LAppExplorerPage.h"\n#include "app/ui/LAppFileExplorer.h"\n' >app/ui/LAppExplorerPage.cpp
printf '#include "app/ui/LAppChecks.h"\nclass LAppGlue {\n    LAppChecks m_checks;\n    LAppExplorerPage m_page;\n};\n' \
    >app/ui/LAppGlue.h
printf '#include "app/ui/LAppGlue.h"\n#include "app/ui/LAppExplorerPage.h"\n' >app/ui/LAppGlue.cpp
cd - >/dev/null
expect_pass
expect_fail app/ui/LAppExplorerPage.h 'class LAppChecks;' LAppChecks
expect_fail app/ui/LAppExplorerPage.cpp '#include "app/ui/LAppChecks.h"' LAppChecks
expect_fail app/ui/LAppExplorerPage.h '    LAppChecks& m_checks;' LAppChecks
expect_fail app/ui/LAppExplorerPage.h '    void Run(LAppChecksView& view, LAppChecks* checks);' LAppChecks
expect_fail app/ui/LAppChecks.h '    LAppExplorerPage& m_page;' LAppExplorerPage
# A hub holds no glue either, and no glue holds the owner.
expect_fail app/ui/LAppReports.h '    LAppChecks& m_checks;' LAppChecks
expect_fail app/ui/LAppChecks.cpp '#include "app/ui/LAppGlue.h"' LAppGlue

end_cases
