// The main window's own commands (CMainFrame binds them): Exit at the end of the File menu, the
// View menu's toolbar, status bar and pane toggles, and About.
#include "app/core/CommandRules.h"
#include "app/core/commands/CommandRows.h"

namespace {

using M = LMenu;
using K = LCommandKind;

// Exit and About are the only rows with a rule of their own, when::Always. Every show-or-hide row
// leaves its state to the WindowToggles enabler, which the main window registers as
// OnUpdateViewToggle; that enabler ticks the status bar and toolbar rows by whether they are
// shown. Unlike the view rows, these rows carry a .name, and Results opens a new group after a
// separator.
constexpr LCommandInfo kRows[] = {
    {.id = cmd::kAppExit,
     .name = u"AppExit",
     .menu = M::File,
     .text = u"E&xit",
     .status = u"Quit the application; prompts to save documents",
     .toolTip = u"Exit",
     .accelerator = u"Ctrl+Q",
     .enabled = when::Always},
    {.id = cmd::kViewMainToolbar,
     .name = u"ViewMainToolbar",
     .menu = M::View,
     .text = u"&Main Toolbar",
     .status = u"Show or hide the main toolbar",
     .kind = K::Check,
     .glue = LEnablingGlue::WindowToggles},
    {.id = cmd::kViewCertificatesToolbar,
     .name = u"ViewCertificatesToolbar",
     .menu = M::View,
     .text = u"&Certificates Toolbar",
     .status = u"Show or hide the certificates toolbar",
     .kind = K::Check,
     .glue = LEnablingGlue::WindowToggles},
    {.id = cmd::kViewStatusBar,
     .name = u"ViewStatusBar",
     .menu = M::View,
     .text = u"&Status Bar",
     .status = u"Show or hide the status bar",
     .kind = K::Check,
     .glue = LEnablingGlue::WindowToggles},
    {.id = cmd::kViewResultsPane,
     .name = u"ViewResultsPane",
     .menu = M::View,
     .separatorBefore = true,
     .text = u"&Results",
     .status = u"Show or hide the Results pane",
     .kind = K::Check,
     .glue = LEnablingGlue::WindowToggles},
    {.id = cmd::kViewXPathPane,
     .name = u"ViewXPathPane",
     .menu = M::View,
     .text = u"&XPath Evaluator",
     .status = u"Show or hide the XPath Evaluator pane",
     .kind = K::Check,
     .glue = LEnablingGlue::WindowToggles},
    {.id = cmd::kViewFindReplacePane,
     .name = u"ViewFindReplacePane",
     .menu = M::View,
     .text = u"&Find and Replace",
     .status = u"Show or hide the Find and Replace pane",
     .kind = K::Check,
     .glue = LEnablingGlue::WindowToggles},
    {.id = cmd::kViewQuickAssocPane,
     .name = u"ViewQuickAssocPane",
     .menu = M::View,
     .text = u"&Quick Associations",
     .status = u"Show or hide the Quick Associations pane",
     .kind = K::Check,
     .glue = LEnablingGlue::WindowToggles},
    {.id = cmd::kViewPreviewPane,
     .name = u"ViewPreviewPane",
     .menu = M::View,
     .text = u"&Preview",
     .status = u"Show or hide the Preview pane",
     .kind = K::Check,
     .glue = LEnablingGlue::WindowToggles},
    {.id = cmd::kAppAbout,
     .name = u"AppAbout",
     .menu = M::Help,
     .text = u"&About XML Ostrelin...",
     .status = u"Display program information, version number and copyright",
     .toolTip = u"About",
     .enabled = when::Always},
};

} // namespace

// Returns a read-only view over the static array of ten rows, valid for the whole run. Its length
// follows the array, so a row added to kRows needs no other change.
std::span<const LCommandInfo> WindowCommandRows() {
    return kRows;
}
