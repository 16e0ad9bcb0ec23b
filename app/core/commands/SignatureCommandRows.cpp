// The XML menu's signature commands (LAppSignatures binds them): sign the active document or the
// selected files, and verify their signatures.
#include "app/core/CommandRules.h"
#include "app/core/commands/CommandRows.h"

#include "app/core/SignCommands.h"

namespace {

using M = LMenu;

constexpr LCommandInfo kRows[] = {
    {.id = cmd::kSignXML,
     .name = u"SignXML",
     .menu = M::XML,
     .separatorBefore = true,
     .text = u"Sign XML with &Digital Signature...",
     .status = u"Sign the active document or the selected files with an XML Signature",
     .toolTip = u"Sign XML with Digital Signature",
     .enabled = when::EditorDocumentNotLarge || when::ExplorerOnlyFiles},
    {.id = cmd::kVerifySignature,
     .name = u"VerifySignature",
     .menu = M::XML,
     .text = u"&Verify XML Digital Signature...",
     .status = u"Verify the XML Signatures of the active document or the selected files",
     .toolTip = u"Verify XML Digital Signature",
     .enabled = (when::EditorDocumentNotLarge && !when::InGridView) || when::ExplorerOnlyFiles},
};

} // namespace

std::span<const LCommandInfo> SignatureCommandRows() {
    return kRows;
}
