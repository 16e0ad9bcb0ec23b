// The Certificates toolbar's settings button (CMainFrame binds it; the buttons of the marked
// certificates are made per certificate).
#include "app/core/commands/CommandRows.h"

namespace {

using T = LToolbar;

constexpr LCommandInfo kRows[] = {
    {.id = cmd::kCertificateSettings,
     .name = u"CertificateSettings",
     .text = u"Certificates setup...",
     .status = u"Set up the certificates for signing",
     .toolTip = u"Certificates setup",
     .toolbar = T::Certificates,
     .image = u"emblem-system-symbolic",
     .glue = LEnablingGlue::CertificateSettings},
};

} // namespace

std::span<const LCommandInfo> CertificateCommandRows() {
    return kRows;
}
