// The narrow services through which one glue class reaches another, those that name no window
// type (the others: app/ui/EditorDocumentServices.h). LAppGlue hands each glue class the ones it
// uses; the comment of each says which glue class implements it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/DocumentCommands.h"
#include "editor/core/DocumentChecks.h"

class LCertificateButtons;
class LCertificatesCollection;
class LDocumentInterface;
struct LFileAssociation;

// What the enabling rules read: the selected page and its part, by its page commands
// (LAppDocumentCommands).
class LCommandStateSource {
public:
    virtual ~LCommandStateSource() = default;
    virtual LDocumentCommandState GetCommandState() const = 0;
};

// The checks a command runs on a document it changed, and the checks on open (their results reach
// the panes through the document's PublishResults) (LAppDocumentOpener).
class LDocumentCheckServices {
public:
    virtual ~LDocumentCheckServices() = default;
    // JSON syntax of the Editor page's active document, else the selected page's check.
    virtual void CheckJSONWellFormed() = 0;
    // XML well-formedness of the document.
    virtual void CheckXMLWellFormed(LDocumentInterface* document) = 0;
};

// The checks of the selected page (LAppChecks).
class LPageChecks {
public:
    virtual ~LPageChecks() = default;
    // The check of the selected page.
    virtual void RunCheck(LCheckKind kind) = 0;
};

// Asks about the document when its file changed on disk (LAppChangedOnDisk).
class LChangedOnDiskCheck {
public:
    virtual ~LChangedOnDiskCheck() = default;
    virtual void CheckDocumentChangedOnDisk(LDocumentInterface& document) = 0;
};

// The "Certificates" toolbar's certificate buttons (LAppCertificateToolbar).
class LCertificateToolbar {
public:
    virtual ~LCertificateToolbar() = default;
    // Which button is pressed: signing and verifying take its certificate.
    virtual const LCertificateButtons& GetCertificateButtons() const = 0;
    // One button per certificate marked for the toolbar; the pressed one stays with its
    // certificate, or is released when that one is gone.
    virtual void RebuildCertificateButtons(const LCertificatesCollection& list) = 0;
    // What the certificates settings button does; it is disabled while none is set.
    virtual void SetCertificateSettingsOpener(std::function<void()> opener) = 0;
};

// The associations kept per file (false: none kept for it) (LAppEditor).
class LFileAssociationStore {
public:
    virtual ~LFileAssociationStore() = default;
    virtual bool LoadFileAssociation(const std::u16string& path, LFileAssociation& association) = 0;
};
