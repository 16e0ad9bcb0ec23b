#!/bin/sh
# The layering check on small made-up trees: a tree whose includes point down passes, and each
# include moved up a layer (or into a ui folder, or wx into a core) fails naming the file and the
# include.
#   tests/check_layers_test.sh CHECK_SCRIPT
set -eu
check=$1
. "$(dirname "$0")/tree_check_harness.sh"
names_it() { printf '%s\n' "$4" | grep -qF "$1: $2"; }

# A tree that keeps every rule, from the bottom up; each case starts from a copy.
cd "$work/base"
mkdir -p platform engine/util json/tree cli grid/core grid/ui editor/core editor/ui explorer/core \
    explorer/ui app/core app/ui bench/drivers bench/gui
echo '#include <string>' >platform/P.h
echo '#include "platform/P.h"' >engine/util/E.h
printf '#include "engine/util/E.h"\n#include "generated_lexer.h"\n' >json/tree/J.h
printf '#include "json/tree/J.h"\n#include "cli/C.h"\n' >cli/C.cpp
echo '#include "json/tree/J.h"' >grid/core/G.h
printf '#include "grid/core/G.h"\n#include <wx/window.h>\n' >grid/ui/GU.h
echo '#include "grid/core/G.h"' >editor/core/D.h
printf '#include "editor/core/D.h"\n#include "grid/ui/GU.h"\n' >editor/ui/DU.h
printf '#include "editor/core/D.h"\n#include "engine/util/E.h"\n' >explorer/core/X.h
echo '#include "explorer/core/X.h"' >explorer/ui/XU.h
echo '#include "explorer/core/X.h"' >app/core/A.h
printf '#include "app/core/A.h"\n#include "explorer/ui/XU.h"\n#include "editor/ui/DU.h"\n' >app/ui/AU.cpp
printf '#include "editor/ui/DU.h"\n#include "bench/drivers/B.h"\n' >bench/drivers/B.cpp
echo '#include "app/core/A.h"' >bench/gui/BG.cpp
cd - >/dev/null
expect_pass
expect_fail engine/util/E.h '#include "json/tree/J.h"'
expect_fail platform/P.h '#include "engine/util/E.h"'
expect_fail json/tree/J.h '#include "grid/core/G.h"'
expect_fail grid/core/G.h '#include "grid/ui/GU.h"'
expect_fail editor/core/D.h '#include "grid/ui/GU.h"'
expect_fail editor/core/D.h '#include "explorer/core/X.h"'
expect_fail editor/ui/DU.h '#include "explorer/ui/XU.h"'
expect_fail explorer/core/X.h '#include "app/core/A.h"'
expect_fail app/core/A.h '#include "app/ui/AU.h"'
expect_fail app/core/A.h '#include <wx/string.h>'
expect_fail engine/util/E.h '#include <wx/string.h>'
expect_fail cli/C.cpp '#include "editor/core/D.h"'
expect_fail app/ui/AU.cpp '#include "cli/C.h"'
expect_fail bench/drivers/B.cpp '#include "app/ui/AU.h"'
expect_fail engine/util/E.h '#include "tests/support/T.h"'

end_cases
