/*
 * Builds the toolbar buttons from the certificate list and tracks the pressed one by title and hex
 * key identifier instead of by id or list index. m_buttons and m_identities are filled together,
 * so entry i of one belongs to entry i of the other, and Toggle and GetSelectedId rely on that
 * pairing. The pressed button's id is worked out again on each call by matching identities, which
 * is how a rebuild keeps the selection on the same certificate.
 */
#include "app/core/LCertificateButtons.h"

#include "app/core/AppCommands.h"

LCertificateButtons::Identity LCertificateButtons::IdentityOf(const LCertificateID& certificate) {
    return {certificate.m_Title, certificate.KeyIdHex()};
}

const std::vector<LCertificateButton>& LCertificateButtons::Rebuild(const LCertificatesCollection& list) {
    m_buttons.clear();
    m_identities.clear();
    // Ids follow the button count, not the list index: with the third and fifth certificates
    // marked, they get kFirstCertificateButton and kFirstCertificateButton + 1, while listIndex
    // keeps 2 and 4. Marked certificates beyond kMaxButtons get no button.
    for (std::size_t i = 0; i < list.m_list.size() && m_buttons.size() < kMaxButtons; ++i) {
        const LCertificateID& certificate = list.m_list[i];
        if (!certificate.m_ShowOnToolbar)
            continue;
        m_buttons.push_back(
            {cmd::kFirstCertificateButton + static_cast<int>(m_buttons.size()), certificate.m_Title, i});
        m_identities.push_back(IdentityOf(certificate));
    }
    // A selection that no rebuilt button matches any more is dropped here.
    if (m_hasSelection && GetSelectedId() == 0) {
        m_hasSelection = false;
        m_selected = {};
    }
    return m_buttons;
}

void LCertificateButtons::Toggle(int id) {
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons[i].id != id)
            continue;
        if (GetSelectedId() == id) {
            m_hasSelection = false;
            m_selected = {};
        } else {
            m_hasSelection = true;
            m_selected = m_identities[i];
        }
        return;
    }
}

int LCertificateButtons::GetSelectedId() const {
    if (!m_hasSelection)
        return 0;
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        if (m_identities[i].title == m_selected.title && m_identities[i].keyId == m_selected.keyId)
            return m_buttons[i].id;
    return 0;
}

const LCertificateID* LCertificateButtons::GetSelectedCertificate(const LCertificatesCollection& list) const {
    if (!m_hasSelection)
        return nullptr;
    // Searches the given list rather than the buttons, matching the same title and key identifier.
    for (const LCertificateID& certificate : list.m_list) {
        if (certificate.m_ShowOnToolbar && certificate.m_Title == m_selected.title &&
            certificate.KeyIdHex() == m_selected.keyId)
            return &certificate;
    }
    return nullptr;
}
