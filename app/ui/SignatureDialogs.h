// The dialogs of signing and verifying: "Select certificate" (the stores of engine/dsig, the
// certificates of the chosen one in a list, "Import..." of a PKCS#12 file), "Sign XML with
// Digital Signature" (key, what is signed, placement, canonicalization, KeyInfo, output names)
// and the key prompt "Please set key". The signing command keeps one signing dialog and one key
// prompt for the run, so the choices stay from one opening to the next; passwords are wiped by
// the command after use.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "app/core/SignCommands.h"
#include "editor/ui/LCentredDialog.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxDataViewEvent;
class wxDataViewListCtrl;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

namespace sigdlg {
// Control ids, as the dialogs' tests find them.
inline constexpr int kStoreCombo = 1010;
inline constexpr int kCertificateList = 1011;
inline constexpr int kImport = 1012;
inline constexpr int kIssuedByLabel = 1002;
inline constexpr int kIssuedForLabel = 1004;
inline constexpr int kDescriptionLabel = 1003;

inline constexpr int kSelectCertificate = 1004;
inline constexpr int kSignIssuedBy = 1005;
inline constexpr int kSignIssuedFor = 1006;
inline constexpr int kPlacementEnveloped = 1007;
inline constexpr int kPlacementEnveloping = 1008;
inline constexpr int kCanonicalFirst = 1009; // 1009 to 1012
inline constexpr int kAddKeyInfo = 1013;
inline constexpr int kOutputAsk = 1014;
inline constexpr int kOutputAutomatic = 1015;
inline constexpr int kPostfix = 1016;
inline constexpr int kAddX509 = 1017;
inline constexpr int kAddKeyName = 1018;
inline constexpr int kKeyName = 1019;
inline constexpr int kPassword = 1021;
inline constexpr int kVerifyPassword = 1022;
inline constexpr int kVerifyFromCertificate = 1025;
inline constexpr int kVerifyFromPassword = 1026;
inline constexpr int kVerifyFromKeyInfo = 1027;
inline constexpr int kKeyType = 1028;
inline constexpr int kHash = 1029;
inline constexpr int kUseCertificate = 1030;
inline constexpr int kUseFile = 1031;
inline constexpr int kPfxFile = 1032;
inline constexpr int kPfxBrowse = 1033;
inline constexpr int kSignWhole = 1034;
inline constexpr int kSignByIds = 1035;
inline constexpr int kAddReference = 1036;
inline constexpr int kRemoveReference = 1037;
inline constexpr int kReferenceList = 1038;
inline constexpr int kAddTransform = 1039;
inline constexpr int kRemoveTransform = 1040;
inline constexpr int kTransformList = 1042;
inline constexpr int kCreateAtElement = 1044;
inline constexpr int kElementId = 1045;
} // namespace sigdlg

// Runs the certificate choice: "Select certificate" over every store; on OK the chosen identity.
// False when there is no store or the user cancelled.
bool ChooseCertificate(wxWindow* parent, LCertificateID& chosen);

class LCertificateSelectDlg : public LCentredDialog {
public:
    LCertificateSelectDlg(wxWindow* parent, std::vector<std::u16string> storeNames,
                          const std::u16string& initialDescription);

    // The chosen certificate: the store's display name and the key identifier.
    LCertificateID m_identity;

    // Shows the store's certificates (the combo's choice).
    void ShowStore(const std::u16string& storeName);
    // The rows shown: "issued to|issued by|expires|friendly name".
    std::vector<std::u16string> GetRows() const;
    // Picks row n as the user does.
    void PickRow(int row);
    // Imports a PKCS#12 (or PEM) file into the shown store; false with the reason shown.
    bool ImportFile(const std::u16string& path, const LSecretText& password, std::u16string& message);

private:
    void OnImport(wxCommandEvent& event);
    void UpdateControls();

    std::vector<std::u16string> m_storeNames;
    std::vector<LCertificateHandle> m_shown;
    std::u16string m_shownStore;
    wxComboBox* m_stores = nullptr;
    wxDataViewListCtrl* m_list = nullptr;
    wxButton* m_import = nullptr;
    wxStaticText* m_issuedBy = nullptr;
    wxStaticText* m_issuedFor = nullptr;
    wxStaticText* m_description = nullptr;
    wxButton* m_ok = nullptr;
};

class LDSIGSignDlg : public LCentredDialog {
public:
    explicit LDSIGSignDlg(wxWindow* parent);

    // The members; read by the command after OK, kept for the next opening.
    LDSIGSignChoices m_choices;
    // The parsed document while the dialog is shown for one open document (its ids are looked
    // up); null otherwise. Not owned.
    xercesc::DOMDocument* m_document = nullptr;
    // Signing the Editor's document: the signed text opens as a new document named with the
    // postfix, so the choice of how files are saved does not apply.
    bool m_editorMode = false;

    int ShowModal() override;
    // Moves the members into the controls and back.
    void ToControls();
    void FromControls();
    void UpdateControls();
    // Wipes the typed password, in the members and in its field.
    void ForgetPassword();
    // Shows the certificate's issuer and subject, or empties the labels.
    void ShowCertificate(const LCertificate* certificate);

    // The references list and its operations, as the user drives them.
    void AddReference(const std::u16string& id);
    void SetReferenceId(int row, const std::u16string& id);
    void RemoveSelectedReference();
    void AddTransform();
    void RemoveSelectedTransform();
    void SetTransform(int row, int kind, const std::u16string& value);
    // The lists' rows as "a|b".
    std::vector<std::u16string> GetReferenceRows() const;
    std::vector<std::u16string> GetTransformRows() const;

private:
    void OnSelectCertificate(wxCommandEvent& event);
    void OnBrowsePfx(wxCommandEvent& event);
    void OnReferenceSelected(wxDataViewEvent& event);
    void OnReferenceEditStart(wxDataViewEvent& event);
    void OnReferenceChanged(wxDataViewEvent& event);
    void OnTransformChanged(wxDataViewEvent& event);
    void OnSign(wxCommandEvent& event);
    void SelectCurrentReference();
    void ShowTransforms(const std::vector<LDSIGTransform>* list);
    std::vector<LDSIGTransform>* ShownTransforms();
    void FillReferenceList();

    int m_currentReference = -1;
    wxRadioButton* m_useCertificate = nullptr;
    wxRadioButton* m_useFile = nullptr;
    wxStaticText* m_issuedBy = nullptr;
    wxStaticText* m_issuedFor = nullptr;
    wxButton* m_selectCertificate = nullptr;
    wxChoice* m_keyType = nullptr;
    wxChoice* m_hash = nullptr;
    wxTextCtrl* m_pfxFile = nullptr;
    wxButton* m_pfxBrowse = nullptr;
    wxTextCtrl* m_password = nullptr;
    wxRadioButton* m_signWhole = nullptr;
    wxRadioButton* m_signByIds = nullptr;
    wxDataViewListCtrl* m_references = nullptr;
    wxButton* m_addReference = nullptr;
    wxButton* m_removeReference = nullptr;
    wxDataViewListCtrl* m_transforms = nullptr;
    wxButton* m_addTransform = nullptr;
    wxButton* m_removeTransform = nullptr;
    wxRadioButton* m_enveloped = nullptr;
    wxRadioButton* m_enveloping = nullptr;
    wxCheckBox* m_createAtElement = nullptr;
    wxTextCtrl* m_elementId = nullptr;
    wxRadioButton* m_canonical[4] = {};
    wxCheckBox* m_addKeyInfo = nullptr;
    wxCheckBox* m_addX509 = nullptr;
    wxCheckBox* m_addKeyName = nullptr;
    wxTextCtrl* m_keyName = nullptr;
    wxRadioButton* m_outputAsk = nullptr;
    wxRadioButton* m_outputAutomatic = nullptr;
    wxTextCtrl* m_postfix = nullptr;
    wxButton* m_sign = nullptr;
    bool m_filling = false;
};

class LDSIGAskPwdDlg : public LCentredDialog {
public:
    explicit LDSIGAskPwdDlg(wxWindow* parent);

    LDSIGVerifyKeyChoices m_choices;
    // The text above the choices, set by the caller.
    std::u16string m_label;

    int ShowModal() override;
    void ToControls();
    void FromControls();
    void UpdateControls();
    void ForgetPassword();

private:
    void ShowCertificate(const LCertificate* certificate);

    wxStaticText* m_labelText = nullptr;
    wxRadioButton* m_modes[3] = {};
    wxStaticText* m_issuedBy = nullptr;
    wxStaticText* m_issuedFor = nullptr;
    wxButton* m_select = nullptr;
    wxTextCtrl* m_password = nullptr;
    wxButton* m_verify = nullptr;
    bool m_filling = false;
};
