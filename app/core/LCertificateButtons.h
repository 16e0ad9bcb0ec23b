// The buttons of the "Certificates" toolbar: one per certificate marked for the toolbar, with
// the ids cmd::kFirstCertificateButton upward, and the one pressed, from which signing takes its
// certificate. The pressed button is remembered by its certificate (title and key identifier), so
// a rebuild after the list changed keeps it on the same certificate, or releases it when that one
// is gone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/dsig/LCertificatesCollection.h"
#include "grid/core/CommandIds.h"

struct LCertificateButton {
    int id;
    std::u16string title;
    std::size_t listIndex; // in the certificate list
};

class LCertificateButtons {
public:
    // At most this many buttons: one per id of their range.
    static constexpr std::size_t kMaxButtons = cmd::kLastCertificateButton - cmd::kFirstCertificateButton + 1;

    // The buttons for the list as it is now.
    const std::vector<LCertificateButton>& Rebuild(const LCertificatesCollection& list);
    const std::vector<LCertificateButton>& GetButtons() const { return m_buttons; }

    // A click: the pressed button is released, another one replaces it. Ids without a button
    // change nothing.
    void Toggle(int id);
    // The id of the pressed button, 0 when none is.
    int GetSelectedId() const;
    // The pressed button's certificate, null when none is pressed.
    const LCertificateID* GetSelectedCertificate(const LCertificatesCollection& list) const;

private:
    struct Identity {
        std::u16string title;
        std::u16string keyId;
    };
    static Identity IdentityOf(const LCertificateID& certificate);

    std::vector<LCertificateButton> m_buttons;
    std::vector<Identity> m_identities; // per button
    bool m_hasSelection = false;
    Identity m_selected;
};
